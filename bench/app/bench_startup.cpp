// Start-up to the player-series chooser shown, against a bare Qt window shown by the same
// machine in the same run. Goal: the warm start within 2 times the bare window (1.5 times
// the mark to aim at). Printed as well: the start-up to the main window shown (it is built
// behind the chooser once the chooser is on the screen), and where the warm start's time
// goes: the parts of start-up as the program marks them (startupprofile), medians.
//
//     build/bench/bench_startup [runs]
//
// Every start is a fresh process of this program (a start of the application object, or
// of a bare QApplication with one empty window), timed from its launch to the paint of the
// window waited for: the end of that window's first expose, when all its widgets are
// painted and the picture is handed to the window system. What the process spends after
// that on its way out is not start-up and is printed apart. Starts of the two kinds take
// turns, so a machine that gets busier or quieter during the run weighs on both alike.
// Two rounds: with the user's caches warm (a cache folder that earlier starts filled) and
// as a first run (an empty cache folder for every start). Runs in a temporary home (the
// real home is never touched) and offscreen unless a display is set.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/startupprofile.h"
#include "app/window1.h"

#include <QApplication>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Nanoseconds on the machine's monotonic clock, which every process reads alike.
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The application of a timed start: it notes when each window's first expose has been
// handled, which paints the window.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // Runs the event loop until the widget's window has been painted; returns when that was.
    qint64 waitPainted(QWidget *widget)
    {
        while (!(widget->windowHandle() && m_paintedAt.contains(widget->windowHandle())))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return m_paintedAt.value(widget->windowHandle());
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        // The receiver can be gone after its event (a deferred delete): look at it before.
        QWindow *window = event->type() == QEvent::Expose && receiver->isWindowType()
            ? static_cast<QWindow *>(receiver)
            : nullptr;
        const bool done = QApplication::notify(receiver, event);
        if (window && window->isExposed() && !m_paintedAt.contains(window))
            m_paintedAt.insert(window, monotonicNs());
        return done;
    }

private:
    QHash<QWindow *, qint64> m_paintedAt;
};

// Tells the parent when a window was painted.
void reportPainted(const char *window, qint64 at)
{
    std::printf("%s painted at\t%lld\n", window, static_cast<long long>(at));
}

int childMain(int argc, char **argv, bool bare)
{
    using namespace marlow2;
    startupprofile::enable();
    TimedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marlow2"));
    QApplication::setOrganizationName(QStringLiteral("marlow2"));
    startupprofile::mark("QApplication");
    if (bare) {
        QWidget window;
        window.resize(400, 300);
        window.show();
        reportPainted("chooser", application.waitPainted(&window));
        std::fflush(stdout);
        return 0;
    }
    App app;
    app.start();
    startupprofile::mark("start");
    reportPainted("chooser", application.waitPainted(app.chooseBox()));
    reportPainted("main window", application.waitPainted(app.window1()));
    for (const auto &[part, ms] : startupprofile::marks())
        std::printf("%s\t%.3f\n", part.constData(), ms);
    std::fflush(stdout);
    return 0;
}

// One start: milliseconds from the launch of the child to the chooser's paint (the bare
// window's for a bare start) and to the main window's, from the later of the two to the
// end of the process, and the parts as the child reported them (a start of the program).
struct Start
{
    double chooserMs = -1;
    double mainWindowMs = -1;
    double exitMs = -1;
    QList<std::pair<QByteArray, double>> parts;
};

Start timeStart(const QString &program, const char *mode, const QByteArray &cache)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromUtf8(cache));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 launched = monotonicNs();
    child.start(program, { QString::fromLatin1(mode) });
    Start start;
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return start;
    const qint64 ended = monotonicNs();
    qint64 chooser = -1;
    qint64 mainWindow = -1;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        const QByteArray name = line.left(tab);
        if (name == "chooser painted at")
            chooser = line.mid(tab + 1).toLongLong();
        else if (name == "main window painted at")
            mainWindow = line.mid(tab + 1).toLongLong();
        else
            start.parts.append({ name, line.mid(tab + 1).toDouble() });
    }
    if (chooser < launched || chooser > ended)
        return start;
    start.chooserMs = double(chooser - launched) / 1e6;
    if (mainWindow >= launched && mainWindow <= ended)
        start.mainWindowMs = double(mainWindow - launched) / 1e6;
    start.exitMs = double(ended - std::max(chooser, mainWindow)) / 1e6;
    return start;
}

double median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double best(const std::vector<double> &values)
{
    double least = -1;
    for (double v : values) {
        if (v >= 0 && (least < 0 || v < least))
            least = v;
    }
    return least;
}

// The parts of the program's warm starts, in the order of the first start, with medians:
// those up to the chooser's paint, then those of the main window built after it.
void reportParts(const std::vector<Start> &starts)
{
    QList<QByteArray> order;
    QHash<QByteArray, std::vector<double>> values;
    std::vector<double> beforeMain;
    for (const Start &start : starts) {
        if (start.chooserMs < 0)
            continue;
        double counted = 0;
        bool chooserPainted = false;
        for (const auto &[part, ms] : start.parts) {
            if (!values.contains(part))
                order.append(part);
            values[part].push_back(ms);
            if (!chooserPainted)
                counted += ms;
            chooserPainted = chooserPainted || part == "chooser: painted";
        }
        beforeMain.push_back(start.chooserMs - counted);
    }
    std::printf("where the warm start-up of the program goes (medians, ms):\n");
    std::printf("  %-40s %7.1f\n", "launch before main", median(beforeMain));
    for (const QByteArray &part : order) {
        std::printf("  %-40s %7.1f\n", part.constData(), median(values.value(part)));
        if (part == "chooser: painted")
            std::printf("  then, with the chooser on the screen:\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--bare") == 0 || std::strcmp(argv[1], "--app") == 0))
        return childMain(argc, argv, std::strcmp(argv[1], "--bare") == 0);

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/marlow2-bench-XXXXXX"));
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("MARLOW2_NO_KEYRING", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    // Warm: one cache folder, filled by a first start of each kind that is not counted.
    const QByteArray warmCache = root + "/.cache";
    timeStart(program, "--bare", warmCache);
    timeStart(program, "--app", warmCache);
    std::vector<double> bareWarm, appWarm, mainWarm, exits, bareCold, appCold;
    std::vector<Start> appWarmStarts;
    for (int i = 0; i < runs; ++i) {
        bareWarm.push_back(timeStart(program, "--bare", warmCache).chooserMs);
        appWarmStarts.push_back(timeStart(program, "--app", warmCache));
        appWarm.push_back(appWarmStarts.back().chooserMs);
        mainWarm.push_back(appWarmStarts.back().mainWindowMs);
        exits.push_back(appWarmStarts.back().exitMs);
        const QByteArray empty = root + "/.cache-empty-" + QByteArray::number(i);
        bareCold.push_back(timeStart(program, "--bare", empty + "-bare").chooserMs);
        appCold.push_back(timeStart(program, "--app", empty + "-app").chooserMs);
    }
    const auto ratio = [](double app, double bare) { return bare > 0 && app > 0 ? app / bare : 0.0; };
    std::printf("%d starts of each kind, each a fresh process; medians (best of the starts)\n", runs);
    const double warm = ratio(median(appWarm), median(bareWarm));
    std::printf("caches warm: bare Qt window %.1f ms (%.1f), start-up to chooser shown %.1f ms (%.1f), "
                "ratio %.2f (%.2f)\n",
        median(bareWarm), best(bareWarm), median(appWarm), best(appWarm), warm,
        ratio(best(appWarm), best(bareWarm)));
    std::printf("first run, empty cache: bare Qt window %.1f ms (%.1f), start-up to chooser shown %.1f ms "
                "(%.1f), ratio %.2f (%.2f)\n",
        median(bareCold), best(bareCold), median(appCold), best(appCold),
        ratio(median(appCold), median(bareCold)), ratio(best(appCold), best(bareCold)));
    std::printf("caches warm, to the main window shown behind the chooser: %.1f ms (%.1f), ratio %.2f\n",
        median(mainWarm), best(mainWarm), ratio(median(mainWarm), median(bareWarm)));
    reportParts(appWarmStarts);
    std::printf("not counted: from the last paint to the end of the process %.1f ms\n", median(exits));
    const bool met = warm > 0 && warm <= 2.0;
    std::printf("goal: warm start within 2 times the bare window (aim: 1.5): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
