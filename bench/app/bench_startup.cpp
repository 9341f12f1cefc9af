// Start-up to the player-series chooser painted, and to the main window painted behind it,
// against a Qt window of a line of text and a button started on the same machine in the same
// run. Goals: the chooser within 1.3 times that window, the main window within 2 times, under
// an X server, where an operator sees the window; the offscreen figures are printed beside
// them and judge nothing. The bench ends with exit status 1 when a goal is missed, no start
// of a kind could be timed, or there is no X server to judge them under.
//
//     build/bench/bench_startup [runs]
//
// The anchor is a program of its own (bench_startup_bare, beside this one), linked with Qt
// Widgets only, so that it pays no library of ours. It shows a line of text and a button: the
// least a window that says anything pays, since the toolkit reads the system's fonts before it
// can draw a letter, which the chooser, like any window with text, pays too. The same
// program's bare window, without text, is timed beside it and printed for comparison. Every
// start is a fresh process, timed from its launch to the paint of the window waited for: the
// end of that window's first expose, when all its widgets are painted and the picture is
// handed to the window system. What the process spends after that on its way out is not
// start-up and is printed apart. Starts of the kinds take turns, each round beginning with the
// kind after the one the round before began with, so that each kind goes first as often as
// the others and a machine that gets busier or quieter during the run weighs on all alike. Each platform has two rounds: with the user's
// caches warm (a cache folder that earlier starts filled) and as a first run (an empty cache
// folder for every start). The spread of the warm starts of the anchor and of the chooser is
// printed too: the anchor's take 25 to 55 ms, and on a machine shared with other work a few of
// them took several times the least, so a chooser's ratio near its goal says as much of the
// machine as of the program. Beside them are printed the page faults each start took up to
// each paint and what a page fault costs on the machine, measured in the same run: a window's
// first paint writes its whole picture into memory the process has not touched, so the main
// window, far larger than the anchor, pays a fault for each of its pages, which on a virtual
// machine can cost tens of times what a host's does. The X server is the one DISPLAY names, or
// an Xvfb this benchmark starts when none is named (installed first from the system's
// packages when missing and the bench runs as root); without either the goals are not
// judged. Runs in a temporary home: the real home is never touched.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/paintclock.h"
#include "app/startupprofile.h"
#include "app/window1.h"
#include "common/benchsupport.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>

namespace {

int childMain(int argc, char **argv)
{
    using namespace marlow2;
    startupprofile::enable();
    paintclock::TimedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marlow2"));
    QApplication::setOrganizationName(QStringLiteral("marlow2"));
    startupprofile::mark("QApplication");
    App app;
    app.start();
    startupprofile::mark("start");
    const qint64 chooserPainted = application.waitPainted(app.chooseBox());
    paintclock::reportPainted("chooser", chooserPainted, application.faultsToPaint(app.chooseBox()));
    const qint64 mainWindowPainted = application.waitPainted(app.window1());
    paintclock::reportPainted("main window", mainWindowPainted, application.faultsToPaint(app.window1()));
    for (const auto &[part, ms] : startupprofile::marks())
        std::printf("%s\t%.3f\n", part.constData(), ms);
    paintclock::reportPeakMemory();
    std::fflush(stdout);
    return 0;
}

// One start: milliseconds from the launch of the child to the chooser's paint (the bare
// window's for a bare start) and to the main window's, from the later of the two to the
// end of the process, its peak memory, and the parts as the child reported them.
struct Start
{
    double chooserMs = -1;
    double mainWindowMs = -1;
    double exitMs = -1;
    double peakMiB = -1;
    double chooserFaults = -1; // the page faults up to the chooser's paint
    double mainWindowFaults = -1; // and up to the main window's
    QList<std::pair<QByteArray, double>> parts;
};

Start timeStart(
    const QString &program, const QStringList &arguments, QProcessEnvironment env, const QByteArray &cache)
{
    QProcess child;
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromUtf8(cache));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 launched = paintclock::monotonicNs();
    child.start(program, arguments);
    Start start;
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return start;
    const qint64 ended = paintclock::monotonicNs();
    qint64 chooser = -1;
    qint64 mainWindow = -1;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        const QByteArray name = line.left(tab);
        const QByteArray value = line.mid(tab + 1);
        if (name == "chooser painted at")
            chooser = value.toLongLong();
        else if (name == "main window painted at")
            mainWindow = value.toLongLong();
        else if (name == "peak memory KiB")
            start.peakMiB = value.toDouble() / 1024;
        else if (name == "chooser page faults")
            start.chooserFaults = value.toDouble();
        else if (name == "main window page faults")
            start.mainWindowFaults = value.toDouble();
        else
            start.parts.append({ name, value.toDouble() });
    }
    if (chooser < launched || chooser > ended)
        return start;
    start.chooserMs = double(chooser - launched) / 1e6;
    if (mainWindow >= launched && mainWindow <= ended)
        start.mainWindowMs = double(mainWindow - launched) / 1e6;
    start.exitMs = double(ended - std::max(chooser, mainWindow)) / 1e6;
    return start;
}

// The medians of a set of starts, failed starts left out.
struct Medians
{
    double chooserMs = -1;
    double mainWindowMs = -1;
    double exitMs = -1;
    double peakMiB = -1;
    double chooserFaults = -1;
    double mainWindowFaults = -1;
    int failed = 0;
};

Medians mediansOf(const QList<Start> &starts)
{
    QList<double> chooser, mainWindow, exits, peaks, chooserFaults, mainWindowFaults;
    Medians m;
    for (const Start &start : starts) {
        if (start.chooserMs < 0) {
            ++m.failed;
            continue;
        }
        chooser.append(start.chooserMs);
        if (start.mainWindowMs >= 0)
            mainWindow.append(start.mainWindowMs);
        exits.append(start.exitMs);
        peaks.append(start.peakMiB);
        chooserFaults.append(start.chooserFaults);
        if (start.mainWindowFaults >= 0)
            mainWindowFaults.append(start.mainWindowFaults);
    }
    m.chooserMs = benchsupport::median(chooser);
    m.mainWindowMs = benchsupport::median(mainWindow);
    m.exitMs = benchsupport::median(exits);
    m.peakMiB = benchsupport::median(peaks);
    m.chooserFaults = benchsupport::median(chooserFaults);
    m.mainWindowFaults = benchsupport::median(mainWindowFaults);
    return m;
}

double ratio(double app, double bare)
{
    return bare > 0 && app > 0 ? app / bare : 0.0;
}

// The parts of the program's warm starts, in the order of the first start, with medians:
// those up to the chooser's paint, then those of the main window built after it.
void reportParts(const QList<Start> &starts)
{
    QList<QByteArray> order;
    QHash<QByteArray, QList<double>> values;
    QList<double> beforeMain;
    for (const Start &start : starts) {
        if (start.chooserMs < 0)
            continue;
        double counted = 0;
        bool chooserPainted = false;
        for (const auto &[part, ms] : start.parts) {
            if (!values.contains(part))
                order.append(part);
            values[part].append(ms);
            if (!chooserPainted)
                counted += ms;
            chooserPainted = chooserPainted || part == "chooser: painted";
        }
        beforeMain.append(start.chooserMs - counted);
    }
    std::printf("  where the warm start-up of the program goes (medians, ms):\n");
    std::printf("    %-40s %7.1f\n", "launch before main", benchsupport::median(beforeMain));
    for (const QByteArray &part : order) {
        std::printf("    %-40s %7.1f\n", part.constData(), benchsupport::median(values.value(part)));
        if (part == "chooser: painted")
            std::printf("    then, with the chooser on the screen:\n");
    }
}

// What a page fault costs on this machine, in microseconds: a fresh mapping the size of the
// main window's picture (1000 x 684 pixels of 4 bytes) written a byte a page, the median of
// nine, less the same pages written again; printed with its parts.
double pageFaultMicroseconds()
{
    constexpr size_t kBytes = size_t(1000) * 684 * 4;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t pages = (kBytes + page - 1) / page;
    QList<double> fresh, again;
    for (int i = 0; i < 9; ++i) {
        void *map = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            return 0;
        volatile char *bytes = static_cast<char *>(map);
        for (int pass = 0; pass < 2; ++pass) {
            const qint64 begun = paintclock::monotonicNs();
            for (size_t at = 0; at < kBytes; at += page)
                bytes[at] = char(pass + 1);
            (pass == 0 ? fresh : again).append(double(paintclock::monotonicNs() - begun) / 1e3);
        }
        ::munmap(map, kBytes);
    }
    const double freshUs = benchsupport::median(fresh), againUs = benchsupport::median(again);
    const double each = std::max(0.0, freshUs - againUs) / double(pages);
    std::printf("a page fault here: %.1f us (%zu fresh pages written in %.2f ms, written again in %.3f ms)\n",
        each, pages, freshUs / 1e3, againUs / 1e3);
    return each;
}

constexpr double kChooserGoal = 1.3;
constexpr double kMainWindowGoal = 2.0;

// Times runs starts of each kind on one platform and prints them, with the goals' verdict when
// judged; true when both goals hold.
bool measurePlatform(const char *platform, const QProcessEnvironment &env, const QString &program,
    const QString &bare, const QByteArray &root, int runs, double faultMicroseconds, bool judged)
{
    const QStringList app { QStringLiteral("--app") };
    const QStringList text { QStringLiteral("--text") };
    // Warm: one cache folder, filled by a first start of each kind that is not counted.
    const QByteArray warmCache = root + "/.cache-" + platform;
    timeStart(bare, {}, env, warmCache);
    timeStart(program, app, env, warmCache);
    timeStart(bare, text, env, warmCache);
    QList<Start> bareWarm, appWarm, textCold, appCold, textWarm;
    for (int i = 0; i < runs; ++i) {
        const QByteArray empty = root + "/.cache-" + platform + "-empty-" + QByteArray::number(i);
        const std::function<void()> kinds[] = {
            [&] { textWarm.append(timeStart(bare, text, env, warmCache)); },
            [&] { appWarm.append(timeStart(program, app, env, warmCache)); },
            [&] { bareWarm.append(timeStart(bare, {}, env, warmCache)); },
            [&] { textCold.append(timeStart(bare, text, env, empty + "-text")); },
            [&] { appCold.append(timeStart(program, app, env, empty + "-app")); },
        };
        const int count = int(std::size(kinds));
        for (int k = 0; k < count; ++k)
            kinds[(i + k) % count]();
    }
    const Medians tw = mediansOf(textWarm), aw = mediansOf(appWarm);
    const Medians tc = mediansOf(textCold), ac = mediansOf(appCold);
    const Medians bw = mediansOf(bareWarm);
    // The anchor: the window with a line of text and a button.
    const double chooser = ratio(aw.chooserMs, tw.chooserMs);
    const double mainWindow = ratio(aw.mainWindowMs, tw.chooserMs);
    std::printf("%s: %d starts of each kind, each a fresh process, the kinds in turn; medians; load %s\n",
        platform, runs, qPrintable(benchsupport::lastMinuteLoad()));
    std::printf(
        "  caches warm: Qt window with text and a button %.1f ms, chooser painted %.1f ms, ratio %.2f "
        "(goal %.1f)\n",
        tw.chooserMs, aw.chooserMs, chooser, kChooserGoal);
    std::printf("  caches warm: Qt window with text and a button %.1f ms, main window painted %.1f ms, ratio "
                "%.2f (goal %.1f)\n",
        tw.chooserMs, aw.mainWindowMs, mainWindow, kMainWindowGoal);
    std::printf(
        "  first run, empty cache: Qt window with text and a button %.1f ms, chooser painted %.1f ms, "
        "ratio %.2f\n",
        tc.chooserMs, ac.chooserMs, ratio(ac.chooserMs, tc.chooserMs));
    std::printf(
        "  for comparison, caches warm: bare Qt window without text %.1f ms; the window with text and "
        "a button takes %.2f times that\n",
        bw.chooserMs, ratio(tw.chooserMs, bw.chooserMs));
    {
        // The machine's own spread: how far the anchor's warm starts lie apart in this run.
        QList<double> anchorMs, chooserMs;
        for (const Start &start : std::as_const(textWarm))
            if (start.chooserMs >= 0)
                anchorMs.append(start.chooserMs);
        for (const Start &start : std::as_const(appWarm))
            if (start.chooserMs >= 0)
                chooserMs.append(start.chooserMs);
        const benchsupport::Spread anchor = benchsupport::spreadOf(anchorMs), ours = benchsupport::spreadOf(chooserMs);
        std::printf("  spread over the warm starts (the machine's own): Qt window with text and a button "
                    "%.1f-%.1f ms (%.2f x its least), chooser painted %.1f-%.1f ms (%.2f x)\n",
            anchor.least, anchor.most, anchor.times(), ours.least, ours.most, ours.times());
    }
    std::printf("  peak memory: Qt window with text and a button %.1f MiB, program %.1f MiB\n", tw.peakMiB,
        aw.peakMiB);
    std::printf(
        "  page faults up to the paint: Qt window with text and a button %.0f, chooser %.0f, main window "
        "%.0f (%.0f more than the chooser; at %.1f us each, as measured above, %.1f ms)\n",
        tw.chooserFaults, aw.chooserFaults, aw.mainWindowFaults, aw.mainWindowFaults - aw.chooserFaults,
        faultMicroseconds, (aw.mainWindowFaults - aw.chooserFaults) * faultMicroseconds / 1e3);
    std::printf("  not counted: from the last paint to the end of the process %.1f ms\n", aw.exitMs);
    if (const int failed = tw.failed + aw.failed + tc.failed + ac.failed + bw.failed)
        std::printf("  %d starts failed\n", failed);
    reportParts(appWarm);
    const bool met
        = chooser > 0 && chooser <= kChooserGoal && mainWindow > 0 && mainWindow <= kMainWindowGoal;
    if (judged)
        std::printf("  goals (chooser %.1f x, main window %.1f x the window with text and a button): %s; load %s\n",
            kChooserGoal, kMainWindowGoal, met ? "met" : "NOT met", qPrintable(benchsupport::lastMinuteLoad()));
    else
        std::printf("  offscreen: printed only, the goals are judged under an X server; load %s\n",
            qPrintable(benchsupport::lastMinuteLoad()));
    return met;
}

// An X server of this run's own: Xvfb on the first free display, told by -displayfd.
class OwnXServer
{
public:
    std::optional<QString> start(const QString &installLog)
    {
        const QString xvfb
            = benchsupport::programInstalledIfMissing(QStringLiteral("Xvfb"), QStringLiteral("xvfb"), installLog);
        if (xvfb.isEmpty())
            return std::nullopt;
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(xvfb,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp") });
        QByteArray display;
        while (!display.contains('\n') && m_server.waitForReadyRead(10000))
            display += m_server.readAllStandardOutput();
        if (!display.contains('\n'))
            return std::nullopt;
        return QStringLiteral(":") + QString::fromLatin1(display.trimmed());
    }
    ~OwnXServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

private:
    QProcess m_server;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--app") == 0)
        return childMain(argc, argv);

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/marlow2-bench-XXXXXX"));
    benchsupport::isolateHome(home);
    const QByteArray root = home.path().toUtf8();
    const QByteArray display = qgetenv("DISPLAY");
    QCoreApplication application(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_bare");
    if (!QFileInfo(bare).isExecutable()) {
        std::printf("%s is missing: build the target bench_startup_bare\n", qPrintable(bare));
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const double faultUs = pageFaultMicroseconds();
    measurePlatform("offscreen", offscreen, program, bare, root, runs, faultUs, false);
    bool met = false;

    OwnXServer ownServer;
    std::optional<QString> x;
    if (!display.isEmpty())
        x = QString::fromLocal8Bit(display);
    else
        x = ownServer.start(home.path() + QStringLiteral("/apt.log"));
    if (x) {
        QProcessEnvironment xcb = QProcessEnvironment::systemEnvironment();
        xcb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        xcb.insert(QStringLiteral("DISPLAY"), *x);
        std::printf("X server %s%s\n", qPrintable(*x), display.isEmpty() ? " (an Xvfb of this run)" : "");
        met = measurePlatform("X server", xcb, program, bare, root, runs, faultUs, true);
    } else {
        std::printf("X server: none named, and no Xvfb found nor installed: the goals are not judged   "
                    "NOT met\n");
    }
    return met ? 0 : 1;
}
