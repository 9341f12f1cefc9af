// The datalog reader on a generated play datalog of 100,000 lines and a folder of 20,000
// logs. Goals:
//  - reading the log and counting the plays of every hour at least 5 times faster than awk
//    counting the same on the same file, measured in the same run;
//  - the line table filled and shown in under 300 ms;
//  - one step of the hour slider (a recount of 100,000 plays) in under 20 ms;
//  - a scan of 20,000 log files in nested folders in under 2 s.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "datalog/datalogpage.h"
#include "datalog/logreaders.h"
#include "datalog/logscan.h"
#include "datalog/logtable.h"
#include "datalog/playstats.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace marlow2;
using namespace marlow2::datalog;

namespace {

constexpr int kLines = 100000;
constexpr int kLogs = 20000;
constexpr int kRuns = 5;

QByteArray makeLog()
{
    QByteArray log = "HEADER-1,00:00:00 [GMT+08:00]\n";
    for (int i = 1; i < kLines; ++i) {
        const int second = int(qint64(i) * 86399 / kLines);
        log += "TRACK" + QByteArray::number(i * 7919 % 250) + ".MPG,"
            + QString::asprintf("%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60).toLatin1()
            + "\n";
    }
    return log;
}

template<typename F> double bestMs(F &&run)
{
    double best = 1e12;
    for (int r = 0; r < kRuns; ++r) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

void report(const char *what, double ms, double goal)
{
    std::printf("%-44s %9.3f ms   goal < %.0f ms   %s\n", what, ms, goal, ms < goal ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("MARLOW2_NO_KEYRING", "1");
    QApplication qapp(argc, argv);

    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("00A0C12345671231.txt"));
    {
        QFile f(logPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeLog()) < 0)
            return 2;
    }

    // awk: plays per hour and track (lines that are plays: a comma, no marker).
    const QString awkProgram = QStringLiteral(
        "index($0, \",\") && !index($0, \"-\") && !index(toupper($0), \"ERR\") && !index(toupper($0), "
        "\"DAY\") "
        "&& !index(toupper($0), \"VIRIZU\") { split($0, f, \",\"); n[substr(f[2], 1, 2) \" \" f[1]]++ } "
        "END { for (k in n) c++; print c }");
    QString awkOut;
    const double awkMs = bestMs([&] {
        QProcess awk;
        awk.start(QStringLiteral("awk"), { awkProgram, logPath });
        awk.waitForFinished(-1);
        awkOut = QString::fromUtf8(awk.readAllStandardOutput()).trimmed();
    });

    qsizetype ourKeys = 0;
    const double oursMs = bestMs([&] {
        const LoadedLog loaded = loadLogFile(logPath);
        const PlayStatistics stats(readPlayDatalog(loaded.text));
        ourKeys = 0;
        for (int h = 0; h < 24; ++h)
            ourKeys += stats.count(h).size();
    });
    if (awkOut != QString::number(ourKeys))
        std::printf("counts differ: awk %s, ours %lld\n", qPrintable(awkOut), qlonglong(ourKeys));
    std::printf("%-44s %9.2f ms\n", "awk, per-hour counts", awkMs);
    std::printf("%-44s %9.2f ms   ratio %.1fx   goal >= 5x   %s\n", "read + per-hour counts", oursMs,
        awkMs / oursMs, awkMs / oursMs >= 5 ? "ok" : "MISSED");

    // The page: the table filled and shown.
    App app;
    ChooseBox *box = app.chooseBox();
    box->nerkaBol = true;
    Window1 *w = app.window1();
    w->show();
    w->Win1Activate();
    w->setMainPage(MainPage::Tools);
    w->setToolsTab(2);
    DatalogPage *page = w->datalogPage();
    QCoreApplication::processEvents();
    const double tableMs = bestMs([&] {
        page->FilterFile(logPath);
        page->TrackInfoList->repaint();
        QCoreApplication::processEvents();
    });
    if (page->TrackInfoList->rowCount() != kLines)
        std::printf("table holds %d rows\n", page->TrackInfoList->rowCount());
    report("table filled and shown, 100,000 lines", tableMs, 300);

    // A step of the hour slider on the chart page: the recount and the chart drawn.
    page->chartButton->click();
    double worstStep = 0;
    for (int h = 0; h <= 24; ++h) {
        worstStep = std::max(worstStep, bestMs([&] {
            page->clockSlider->setValue(h);
            page->chartCanvas->repaint();
        }));
        page->clockSlider->setValue(24);
    }
    report("slider step and chart drawn, 100,000 plays", worstStep, 20);

    // 20,000 logs: 20 players x 10 months x 100 files, nested by player and month.
    const QString root = dir.filePath(QStringLiteral("logs"));
    for (int player = 0; player < 20; ++player) {
        for (int month = 1; month <= 10; ++month) {
            const QString folder = QStringLiteral("%1/P%2/M%3").arg(root).arg(player).arg(month);
            QDir().mkpath(folder);
            for (int i = 0; i < 100; ++i) {
                const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
                QFile f(folder + QStringLiteral("/00A0C1") + two(player)
                    + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) + two(month) + two(i % 28 + 1)
                    + QStringLiteral(".txt"));
                if (!f.open(QIODevice::WriteOnly))
                    return 2;
            }
        }
    }
    qsizetype listed = 0;
    const ScanSettings all { LogFamily::PlayerMac, AllTypes, false, {}, false, {} };
    const double scanMs = bestMs([&] { listed = scanLogFolder(root, all).rows.size(); });
    std::printf("(%lld of %d files listed)\n", qlonglong(listed), kLogs);
    report("scan of 20,000 log files", scanMs, 2000);
    return 0;
}
