// The datalog reader on a generated play datalog of 100,000 lines and a folder of 20,000
// logs. Goals:
//  - reading the log and counting the plays of every hour at least 10 times faster than awk
//    counting the same on the same file, measured in the same run (the median of eleven
//    runs, awk's and ours in turn, with each part of ours and the spread of the runs). On a
//    machine shared with other work a run now and then takes twice its time; with eleven
//    runs rather than five, two or three such runs on either side leave the median where it
//    is;
//  - the line table filled and shown in under 300 ms;
//  - one step of the hour slider (a recount of 100,000 plays) in under 20 ms;
//  - a scan of 20,000 log files in nested folders in under 2 s;
//  - every (hour, track) count the same as awk's: any difference fails the bench;
//  - opening a log of up to 60 MB, of ASCII or UTF-8, takes at most 2 x the file's size
//    above the program's base, and no event holds the window 50 ms or more while the page
//    opens it (--memory: these figures alone).
// Every goal printed and missed ("MISSED"), and every count that differs, ends the bench with
// exit status 1; --reading and --memory judge the goals they print.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "common/benchsupport.h"
#include "datalog/datalogpage.h"
#include "datalog/linescan.h"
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
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

using namespace marlow2;
using namespace marlow2::datalog;

namespace {

constexpr int kLines = 100000;
constexpr int kLogs = 20000;
constexpr int kRuns = 5; // the page's goals: the best of five
constexpr int kReadRuns = 11;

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

struct Spread
{
    double median = 0, min = 0, max = 0;
};

Spread spread(const QList<double> &runs)
{
    const auto [least, most] = std::minmax_element(runs.begin(), runs.end());
    return { benchsupport::median(runs), *least, *most };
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
    const QString logPath = dir.filePath(QStringLiteral("00A0C12345671231.txt"));
    {
        QFile f(logPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeLog()) < 0)
            return 2;
    }

    // awk: plays per hour and track (lines that are plays: a comma, no marker), each line
    // upper-cased once and matched once against the markers.
    const QString awkProgram = QStringLiteral(
        "index($0, \",\") { u = toupper($0); if (u !~ /-|ERR|DAY|VIRIZU/) { split($0, f, \",\"); "
        "n[substr(f[2], 1, 2) \" \" f[1]]++ } } "
        "END { for (k in n) print k \"\\t\" n[k] }");
    // Each (hour, track) key with its count of plays, as awk printed them and as ours.
    using Counts = QMap<QString, int>;
    Counts awkCounts, ourCounts;

    // Ours, part by part: the file read into text, the text read as a play datalog (lines
    // split and classed, cells and plays taken, hours parsed; a large log in parts, on
    // threads of the pool), the plays counted for every hour. Shown beside them, not counted:
    // the splitting alone and the whole reading on this thread only.
    struct Run
    {
        double reading, splitting, oneThread, parsing, counting;
        double total() const { return reading + parsing + counting; }
    };
    qsizetype records = 0;
    qsizetype oneThreadRows = 0;
    const auto ours = [&] {
        Run run {};
        QElapsedTimer t;
        t.start();
        const LoadedLog loaded = loadLogFile(logPath);
        run.reading = t.nsecsElapsed() / 1e6;
        t.restart();
        records = 0;
        const auto count = [&](const ScannedLine &line) { records += line.comma >= 0; };
        if (loaded.text.isBytes())
            scanLines(loaded.text.bytes(), count);
        else
            scanLines(loaded.text.utf16(), count);
        run.splitting = t.nsecsElapsed() / 1e6;
        t.restart();
        const LogContents log = readPlayDatalog(loaded.text);
        run.parsing = t.nsecsElapsed() / 1e6;
        t.restart();
        const PlayStatistics stats(log);
        QList<QList<TrackCount>> hours;
        for (int h = 0; h < 24; ++h)
            hours.append(stats.count(h));
        run.counting = t.nsecsElapsed() / 1e6;
        ourCounts.clear();
        for (int h = 0; h < 24; ++h)
            for (const TrackCount &track : std::as_const(hours.at(h)))
                ourCounts.insert(
                    QStringLiteral("%1 ").arg(h, 2, 10, QLatin1Char('0')) + track.name, track.count);
        // After the parts measured, so that they find the memory and caches as before.
        t.restart();
        oneThreadRows = readPlayDatalogInParts(loaded.text, 1, 1).rowCount();
        run.oneThread = t.nsecsElapsed() / 1e6;

        return run;
    };
    // awk is started by posix_spawn, which shares this process's memory with the new one
    // only until it runs awk (a fork would leave every page of ours to be copied on its next
    // write), so that a run of ours may follow a run of awk at once.
    const QString awkOutPath = dir.filePath(QStringLiteral("awk.out"));
    const auto awk = [&] {
        QElapsedTimer t;
        t.start();
        const QByteArray program = awkProgram.toUtf8(), path = QFile::encodeName(logPath),
                         out = QFile::encodeName(awkOutPath);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char *const args[] = { const_cast<char *>("awk"), const_cast<char *>(program.constData()),
            const_cast<char *>(path.constData()), nullptr };
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "awk", &actions, nullptr, args, environ) == 0)
            waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        const double ms = t.nsecsElapsed() / 1e6;
        QFile result(awkOutPath);
        awkCounts.clear();
        if (result.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : result.readAll().split('\n')) {
                const qsizetype tab = line.lastIndexOf('\t');
                if (tab >= 0)
                    awkCounts.insert(QString::fromUtf8(line.first(tab)), line.mid(tab + 1).toInt());
            }
        }
        return ms;
    };
    // A run of awk and one of ours in turn, so that both meet the same load of the machine;
    // each side once untimed first: the file in the page cache, the memory in use once.
    QList<double> awkRuns, reading, splitting, oneThread, parsing, counting, totals;
    awk();
    ours();
    for (int r = 0; r < kReadRuns; ++r) {
        awkRuns.append(awk());
        const Run run = ours();
        reading.append(run.reading);
        splitting.append(run.splitting);
        oneThread.append(run.oneThread);
        parsing.append(run.parsing);
        counting.append(run.counting);
        totals.append(run.total());
    }
    // Every count compared with awk's: a key that one side lacks or counts otherwise fails
    // the bench.
    int differences = 0;
    {
        QStringList keys = awkCounts.keys() + ourCounts.keys();
        keys.removeDuplicates();
        std::sort(keys.begin(), keys.end());
        for (const QString &key : std::as_const(keys)) {
            const int a = awkCounts.value(key, -1), o = ourCounts.value(key, -1);
            if (a == o)
                continue;
            if (++differences <= 10)
                std::printf("count differs for \"%s\": awk %d, ours %d (-1: none)\n", qPrintable(key), a, o);
        }
    }
    std::printf("%lld (hour, track) counts compared with awk's: %d differ   %s\n",
        qlonglong(awkCounts.size()), differences, differences == 0 && !awkCounts.isEmpty() ? "ok" : "FAILED");
    if (awkCounts.isEmpty())
        differences = 1;
    if (records != kLines || oneThreadRows != kLines) {
        std::printf("%lld records split, %lld read on this thread, not %d   FAILED\n", qlonglong(records),
            qlonglong(oneThreadRows), kLines);
        ++differences;
    }
    std::printf("read + per-hour counts of %d lines, %d runs, %d threads in the pool: median (min - max)\n",
        kLines, kReadRuns, QThreadPool::globalInstance()->maxThreadCount());
    const auto part = [](const char *what, const QList<double> &runs) {
        const Spread s = spread(runs);
        std::printf("  %-42s %8.3f ms  (%.3f - %.3f)\n", what, s.median, s.min, s.max);
    };
    part("reading: the file to text", reading);
    part("(splitting: lines, commas, markers)", splitting);
    part("(parsing on this thread only)", oneThread);
    part("parsing: split, classed, cells, plays, hours", parsing);
    part("counting: names grouped, 24 hours counted", counting);
    part("ours, total (reading + parsing + counting)", totals);
    part("awk, the same counts", awkRuns);
    QList<double> ratios;
    for (int r = 0; r < kReadRuns; ++r)
        ratios.append(awkRuns.at(r) / totals.at(r));
    const Spread ratio = spread(ratios);
    const double medianRatio = spread(awkRuns).median / spread(totals).median;
    std::printf("  %-42s %8.1fx     (%.1fx - %.1fx per run)   goal >= 10x   %s\n", "ratio awk / ours",
        medianRatio, ratio.min, ratio.max, medianRatio >= 10 ? "ok" : "MISSED");
    // Every goal printed and missed, and every count that differs, fails the bench.
    int missed = medianRatio >= 10 ? 0 : 1;

    if (qapp.arguments().contains(QStringLiteral("--reading")))
        return differences == 0 && missed == 0 ? 0 : 1;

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
