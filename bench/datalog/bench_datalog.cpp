// The datalog reader on generated play datalogs and a folder of 20,000 logs. Goals:
//  - the first opening of a 20 MB log on the Datalog Reader tab, as the operator waits for
//    it, in at most half the time awk takes to count the same plays on the same file. Each
//    side is timed the same way, as a whole process from its start to its end, on the log
//    and on an empty log: ours bench_datalog_driver (beside this program: the program's
//    window on that tab painted, then the log opened, waited for until the line table has
//    every row and the plays are counted, the table painted), awk with the program below.
//    What the operator waits for is ours from the window painted to the table painted, as
//    the driver times it; what awk takes to count is what the log adds to its process (the
//    run on the log less the run on the empty log of the same round); the medians of five
//    rounds, each going first in every other round, are compared. The whole processes are
//    printed beside them (ours includes the program's start and end, which bench_startup
//    judges), and what the log adds to ours as a whole process too. Its peak memory above that of the same
//    driver opening an empty log is at most 2 x the file's size;
//  - every (hour, track) count on the page the same as awk's: any difference fails the bench;
//  - the line table of a log of 100,000 lines filled and shown in under 300 ms;
//  - one step of the hour slider (a recount of 100,000 plays) in under 20 ms;
//  - a scan of 20,000 log files in nested folders in under 2 s;
//  - opening a log of up to 60 MB, of ASCII or UTF-8, takes at most 2 x the file's size
//    above the program's base, and no event holds the window 50 ms or more while the page
//    opens it (--memory: these figures alone).
// Every goal printed and missed ("MISSED"), and every count that differs, ends the bench with
// exit status 1; --opening and --memory judge the goals they print.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "common/benchsupport.h"
#include "datalog/datalogpage.h"
#include "datalog/logreaders.h"
#include "datalog/logscan.h"
#include "datalog/logtable.h"
#include "datalog/playstats.h"
#include "ui/anchors.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace marlow2;
using namespace marlow2::datalog;

namespace {

constexpr int kLines = 100000;
constexpr int kLogs = 20000;
constexpr int kRuns = 5; // the runs of each timed goal: the median or the best of five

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

// A field of /proc/self/status, in KiB.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The resident memory now, with the peak set back to it.
qint64 restartPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    return statusKb("VmRSS:");
}

// A play datalog of about megabytes MB, with the lines of makeLog's kind; utf8: one line in
// 5,000 names a track with an accented letter (two bytes of UTF-8).
void writeLogOf(const QString &path, int megabytes, bool utf8)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    const qint64 size = qint64(megabytes) << 20;
    QByteArray block = "HEADER-1,00:00:00 [GMT+08:00]\n";
    for (qint64 i = 1; f.size() + block.size() < size; ++i) {
        const int second = int(i * 7 % 86400);
        block += "TRACK" + QByteArray::number(i * 7919 % 250) + (utf8 && i % 5000 == 0 ? "\xc3\x89" : "")
            + ".MPG,"
            + QString::asprintf("%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60).toLatin1()
            + "\n";
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}

// The Datalog Reader tab of a main window shown for the Nerka series.
DatalogPage *openPage(App &app)
{
    app.chooseBox()->nerkaBol = true;
    Window1 *w = app.window1();
    w->show();
    w->Win1Activate();
    w->setMainPage(MainPage::Tools);
    w->setToolsTab(2);
    QCoreApplication::processEvents();
    // A window shown or resized lays its pictures out again once its size has stayed put a
    // moment (its Resized event): that is let happen first, or on a busy machine it lands in
    // the middle of what is measured next (a new picture of nearly 1 MB in the memory of a
    // 2 MB log's opening).
    QEventLoop settle;
    QObject::connect(Anchors::of(w->centralWidget()), &Anchors::resized, &settle, &QEventLoop::quit);
    QTimer::singleShot(5000, &settle, &QEventLoop::quit);
    settle.exec();
    return w->datalogPage();
}

// The application, timing each event it delivers on the GUI thread while measuring: the
// longest time the window was held by one event (events delivered inside another count
// with it).
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    void startMeasuring()
    {
        m_measuring = true;
        m_longestMs = 0;
        m_longestWhat.clear();
    }
    // A hold that did not come through an event (a call of the bench's own), cpuMs of it
    // on this thread's CPU time.
    void hold(double ms, double cpuMs, const QByteArray &what)
    {
        if (ms > m_longestMs) {
            m_longestMs = ms;
            m_longestCpuMs = cpuMs;
            m_longestWhat = what;
        }
    }
    double longestMs() const { return m_longestMs; }
    double longestCpuMs() const { return m_longestCpuMs; }
    QByteArray longestWhat() const { return m_longestWhat; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_measuring || m_depth > 0 || QThread::currentThread() != thread()) {
            ++m_depth;
            const bool done = QApplication::notify(receiver, event);
            --m_depth;
            return done;
        }
        const int type = event->type();
        const QByteArray what = receiver->metaObject()->className();
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        ++m_depth;
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        hold(t.nsecsElapsed() / 1e6, cpuMs() - cpu, what + " event " + QByteArray::number(type));
        return done;
    }

    // The CPU time of this thread.
    static double cpuMs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

private:
    bool m_measuring = false;
    int m_depth = 0;
    double m_longestMs = 0;
    double m_longestCpuMs = 0;
    QByteArray m_longestWhat;
};

// Run as a child: the peak memory of opening one log (by the reader alone, or on the page),
// in KiB above what the process held before; on the page also the longest hold of the
// window from the call that opens it to the table shown whole, and again while the same
// log is opened in place of the one on show, and the time the first opening took whole.
int peakChild(const QString &path, const QString &mode)
{
    if (mode == QLatin1String("reader")) {
        const qint64 base = restartPeak();
        const ReadLog read = readLogFile(path, LogKind::Play);
        const PlayStatistics stats(read.log);
        std::printf("%lld %lld\n", statusKb("VmHWM:") - base, qlonglong(read.log.rowCount()));
        return 0;
    }
    auto *timed = static_cast<TimedApplication *>(QCoreApplication::instance());
    App app;
    DatalogPage *page = openPage(app);
    const qint64 base = restartPeak();
    timed->startMeasuring();
    QElapsedTimer t, whole;
    double cpu = TimedApplication::cpuMs();
    t.start();
    whole.start();
    page->FilterFile(path);
    timed->hold(t.nsecsElapsed() / 1e6, TimedApplication::cpuMs() - cpu, "the opening call");
    // Opened until the view has every row, and painted.
    const auto opened = [&] {
        while (
            page->isReading() || page->TrackInfoList->model()->rowCount() < page->TrackInfoList->rowCount())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        cpu = TimedApplication::cpuMs();
        t.restart();
        page->TrackInfoList->repaint();
        timed->hold(t.nsecsElapsed() / 1e6, TimedApplication::cpuMs() - cpu, "a repaint of the table");
    };
    opened();
    const double wholeMs = whole.nsecsElapsed() / 1e6;
    const qint64 peak = statusKb("VmHWM:") - base;
    // Opened again, in place of the log on show, which is let go meanwhile.
    cpu = TimedApplication::cpuMs();
    t.restart();
    page->FilterFile(path);
    timed->hold(t.nsecsElapsed() / 1e6, TimedApplication::cpuMs() - cpu, "the opening call");
    opened();
    std::printf("%lld %d %.1f %s %.1f %.1f\n", peak, page->TrackInfoList->rowCount(), timed->longestMs(),
        timed->longestWhat().replace(' ', '_').constData(), timed->longestCpuMs(), wholeMs);
    return 0;
}

// Prints a time against its goal; true when the goal is met.
bool report(const char *what, double ms, double goal)
{
    const bool met = ms >= 0 && ms < goal;
    std::printf("%-44s %9.3f ms   goal < %.0f ms   %s\n", what, ms, goal, met ? "ok" : "MISSED");
    return met;
}

// The peak memory of opening a log, and on the page the window's longest hold; the number
// of goals missed (a child that gives no figures misses its goals).
int memoryFigures(const QTemporaryDir &dir)
{
    int missed = 0;
    // The peak memory of opening a log of 2, 20 and 60 MB, above what the program held
    // before, each in a process of its own: by the reader alone (the file read, its records
    // and plays counted) and on the page (with the line table), for a log of ASCII and for
    // one of UTF-8 (one line in 5,000 with an accented name). Goal: at most 2 x the file. On
    // the page also the longest time one event held the window, from the call that opens the
    // log to the table shown whole, with the window thread's CPU time in it (the rest: waiting
    // for a CPU on a busy machine). Goal: under 50 ms.
    std::printf("peak memory of opening a log, above the program's base: goal <= 2.0 x the file;\n"
                "on the page the longest hold of the window while it opens: goal < 50 ms\n");
    for (const int megabytes : { 2, 20, 60 }) {
        for (const bool utf8 : { false, true }) {
            const QString path = dir.filePath(QStringLiteral("00A0C1234567%1.txt").arg(1200 + megabytes));
            writeLogOf(path, megabytes, utf8);
            const double file = QFileInfo(path).size() / 1024.0;
            for (const char *mode : { "reader", "page" }) {
                QProcess child;
                child.start(QCoreApplication::applicationFilePath(),
                    { QStringLiteral("--peak"), path, QString::fromLatin1(mode) });
                child.waitForFinished(-1);
                const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
                const bool answered = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                    && out.size() >= (qstrcmp(mode, "page") == 0 ? 6 : 2);
                const double peak = out.value(0).toDouble();
                const bool memoryMet = answered && peak / file <= 2.0;
                missed += memoryMet ? 0 : 1;
                std::printf("  %2d MB log, %-5s %-6s %8.1f MB peak / %6.1f MB file = %.2f x (%s rows)   %s\n",
                    megabytes, utf8 ? "UTF-8" : "ASCII", mode, peak / 1024, file / 1024, peak / file,
                    out.value(1).constData(),
                    memoryMet      ? "ok"
                        : answered ? "MISSED"
                                   : "MISSED (no figures)");
                if (answered && out.size() >= 5) {
                    const double hold = out.value(2).toDouble();
                    missed += hold < 50 ? 0 : 1;
                    std::printf(
                        "  %2d MB log, %-5s longest hold of the window %7.1f ms, %.1f ms of it on the CPU "
                        "(%s)   goal < 50 ms   %s\n",
                        megabytes, utf8 ? "UTF-8" : "ASCII", hold, out.value(4).toDouble(),
                        out.value(3).replace('_', ' ').constData(), hold < 50 ? "ok" : "MISSED");
                    std::printf("  %2d MB log, %-5s from the opening call to the table whole and painted %7.1f ms\n",
                        megabytes, utf8 ? "UTF-8" : "ASCII", out.value(5).toDouble());
                }
            }
            QFile::remove(path);
        }
    }
    return missed;
}

// A process run whole: its wall time from its start to its end, and its peak memory.
using Run = benchsupport::WholeRun;

// Runs program with args, its output into outPath (its error output beside it, printed
// when it fails), and waits for its end.
Run runWhole(const QString &program, const QStringList &args, const QString &outPath)
{
    const Run run = benchsupport::runWholeProcess(program, args, outPath);
    if (!run.ok) {
        QFile errors(outPath + QStringLiteral(".err"));
        errors.open(QIODevice::ReadOnly);
        std::printf("%s failed:\n%s\n", qPrintable(program), errors.readAll().constData());
    }
    return run;
}

// The milliseconds from the window painted to the table painted, as the driver printed them
// into path; -1 when it did not.
double paintedToPainted(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("painted to painted ms\t"))
                return line.mid(line.indexOf('\t') + 1).toDouble();
        }
    }
    return -1;
}

// Each "HH TRACK<tab>COUNT" line of a file, by its key.
QMap<QString, int> countsIn(const QString &path)
{
    QMap<QString, int> counts;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const qsizetype tab = line.lastIndexOf('\t');
            if (tab >= 0)
                counts.insert(QString::fromUtf8(line.first(tab)), line.mid(tab + 1).toInt());
        }
    }
    return counts;
}

// The first opening of a 20 MB log on the page against awk, each a whole process, with the
// peak memory of ours and every count compared with awk's; the number of goals missed, and
// differences counted into differences.
int openingFigures(const QTemporaryDir &dir, int &differences)
{
    const QString driver = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_datalog_driver");
    if (!QFileInfo(driver).isExecutable()) {
        std::printf("%s is missing   FAILED\n", qPrintable(driver));
        ++differences;
        return 1;
    }
    const QString logPath = dir.filePath(QStringLiteral("00A0C12345671220.txt"));
    const QString emptyPath = dir.filePath(QStringLiteral("00A0C12345671221.txt"));
    writeLogOf(logPath, 20, false);
    QFile(emptyPath).open(QIODevice::WriteOnly);
    const double fileKb = QFileInfo(logPath).size() / 1024.0;
    const QString ourOut = dir.filePath(QStringLiteral("ours.out"));
    const QString awkOut = dir.filePath(QStringLiteral("awk.out"));

    // awk: plays per hour and track (lines that are plays: a comma, no marker), each line
    // upper-cased once and matched once against the markers.
    const QStringList awkArgs = { QStringLiteral(
                                      "index($0, \",\") { u = toupper($0); if (u !~ /-|ERR|DAY|VIRIZU/) { "
                                      "split($0, f, \",\"); n[substr(f[2], 1, 2) \" \" f[1]]++ } } "
                                      "END { for (k in n) print k \"\\t\" n[k] }"),
        logPath };

    // Once each untimed first, which also compares the counts: the file in the page cache,
    // the programs' own files read once, the driver's home made.
    const Run countedOurs = runWhole(driver, { logPath, QStringLiteral("--counts") }, ourOut);
    const Run countedAwk = runWhole(QStringLiteral("awk"), awkArgs, awkOut);
    const QMap<QString, int> ours = countsIn(ourOut), awk = countsIn(awkOut);
    int differ = 0;
    {
        QStringList keys = awk.keys() + ours.keys();
        keys.removeDuplicates();
        std::sort(keys.begin(), keys.end());
        for (const QString &key : std::as_const(keys)) {
            const int a = awk.value(key, -1), o = ours.value(key, -1);
            if (a == o)
                continue;
            if (++differ <= 10)
                std::printf("count differs for \"%s\": awk %d, ours %d (-1: none)\n", qPrintable(key), a, o);
        }
    }
    const bool counted = countedOurs.ok && countedAwk.ok && !awk.isEmpty() && differ == 0;
    std::printf("%lld (hour, track) counts of a %.1f MB log compared with awk's: %d differ   %s\n",
        qlonglong(awk.size()), fileKb / 1024, differ, counted ? "ok" : "FAILED");
    differences += counted ? 0 : 1;

    // Ours and awk in turn, each going first in every other round, so that both meet the
    // same load of the machine; each on the log and on the empty log.
    QList<double> ourMs, awkMs, ourBaseMs, awkBaseMs, ourAdded, awkAdded, ourOpening, ourEmptyOpening;
    QList<double> ourPeak, basePeak;
    bool ran = true;
    const QStringList awkEmptyArgs = { awkArgs.constFirst(), emptyPath };
    for (int r = 0; r < kRuns; ++r) {
        Run o, a, b, e;
        double opening = -1, emptyOpening = -1;
        const auto runOurs = [&] {
            o = runWhole(driver, { logPath }, ourOut);
            opening = paintedToPainted(ourOut);
            b = runWhole(driver, { emptyPath }, ourOut);
            emptyOpening = paintedToPainted(ourOut);
        };
        if (r % 2 == 0) {
            runOurs();
            a = runWhole(QStringLiteral("awk"), awkArgs, awkOut);
            e = runWhole(QStringLiteral("awk"), awkEmptyArgs, awkOut);
        } else {
            a = runWhole(QStringLiteral("awk"), awkArgs, awkOut);
            e = runWhole(QStringLiteral("awk"), awkEmptyArgs, awkOut);
            runOurs();
        }
        ran = ran && o.ok && a.ok && b.ok && e.ok && opening >= 0 && emptyOpening >= 0;
        ourOpening.append(opening);
        ourEmptyOpening.append(emptyOpening);
        ourMs.append(o.ms);
        awkMs.append(a.ms);
        ourBaseMs.append(b.ms);
        awkBaseMs.append(e.ms);
        ourAdded.append(o.ms - b.ms);
        awkAdded.append(a.ms - e.ms);
        ourPeak.append(o.peakKb);
        basePeak.append(b.peakKb);
    }
    const double ours50 = benchsupport::median(ourOpening), awk50 = benchsupport::median(awkAdded);
    const double ratio = ours50 / awk50;
    const bool fast = ran && ratio <= 0.5;
    std::printf("first opening of the %.1f MB log, whole processes, median (min - max) of %d rounds:\n",
        fileKb / 1024, kRuns);
    const auto line = [](const char *what, const QList<double> &runs) {
        std::printf("  %-46s %8.1f ms  (%.1f - %.1f)\n", what, benchsupport::median(runs),
            *std::min_element(runs.begin(), runs.end()), *std::max_element(runs.begin(), runs.end()));
    };
    line("ours on the log (start, open, end)", ourMs);
    line("ours on an empty log (start and end)", ourBaseMs);
    line("awk on the log", awkMs);
    line("awk on an empty log", awkBaseMs);
    line("ours: window painted to table painted, log", ourOpening);
    line("ours: window painted to table painted, empty", ourEmptyOpening);
    line("ours: what the log adds to the whole process", ourAdded);
    line("awk: the log's counting", awkAdded);
    std::printf("  %-46s %8.2f x      goal <= 0.50 x   %s; load %s\n", "ratio ours (painted to painted) / awk",
        ratio, fast ? "ok" : ran ? "MISSED" : "MISSED (a run failed)", qPrintable(benchsupport::lastMinuteLoad()));
    std::printf("  %-46s %8.2f x      (not a goal)\n", "ratio of the whole processes on the log",
        benchsupport::median(ourMs) / benchsupport::median(awkMs));
    const double above = benchsupport::median(ourPeak) - benchsupport::median(basePeak);
    const bool small = ran && above / fileKb <= 2.0;
    std::printf("  %-46s %8.1f MB - %.1f MB = %.1f MB = %.2f x the file   goal <= 2.00 x   %s\n",
        "peak memory, above the driver on an empty log", benchsupport::median(ourPeak) / 1024,
        benchsupport::median(basePeak) / 1024, above / 1024, above / fileKb, small ? "ok" : "MISSED");
    QFile::remove(logPath);
    return (fast ? 0 : 1) + (small ? 0 : 1);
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
    TimedApplication qapp(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--peak") == 0)
        return peakChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QTemporaryDir dir;
    if (qapp.arguments().contains(QStringLiteral("--memory")))
        return memoryFigures(dir) == 0 ? 0 : 1;
    int differences = 0;
    int missed = openingFigures(dir, differences);
    if (qapp.arguments().contains(QStringLiteral("--opening")))
        return differences == 0 && missed == 0 ? 0 : 1;

    const QString logPath = dir.filePath(QStringLiteral("00A0C12345671231.txt"));
    {
        QFile f(logPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeLog()) < 0)
            return 2;
    }

    // The page: the table filled and shown.
    App app;
    DatalogPage *page = openPage(app);
    const double tableMs = bestMs([&] {
        page->FilterFile(logPath);
        while (page->isReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        page->TrackInfoList->repaint();
        QCoreApplication::processEvents();
    });
    if (page->TrackInfoList->rowCount() != kLines) {
        std::printf("table holds %d rows, not %d   FAILED\n", page->TrackInfoList->rowCount(), kLines);
        ++differences;
    }
    missed += report("table filled and shown, 100,000 lines", tableMs, 300) ? 0 : 1;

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
    missed += report("slider step and chart drawn, 100,000 plays", worstStep, 20) ? 0 : 1;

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
    missed += report("scan of 20,000 log files", scanMs, 2000) ? 0 : 1;

    missed += memoryFigures(dir);
    std::printf("goals missed: %d; counts that differ: %d\n", missed, differences);
    return differences == 0 && missed == 0 ? 0 : 1;
}
