// Start-up to the player-series chooser shown, against a bare Qt window shown by the same
// machine in the same run. Goal: the warm start within 2 times the bare window (1.5 times
// the mark to aim at). Then where the warm start's time goes: the parts of start-up as
// the program marks them (startupprofile), medians over the starts.
//
//     build/bench/bench_startup [runs]
//
// Every start is a fresh process of this program (a start of the application object, or
// of a bare QApplication with one empty window), timed from its launch to its first paint.
// Two rounds: with the user's caches warm (a cache folder that earlier starts filled) and
// as a first run (an empty cache folder for every start). Runs in a temporary home (the
// real home is never touched) and offscreen unless a display is set.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/startupprofile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Runs the event loop until the widget is on screen and painted once.
void waitShown(QWidget *widget)
{
    while (!(widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the first paint
}

int childMain(int argc, char **argv, bool bare)
{
    using namespace marlow2;
    startupprofile::enable();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marlow2"));
    QApplication::setOrganizationName(QStringLiteral("marlow2"));
    startupprofile::mark("QApplication");
    if (bare) {
        QWidget window;
        window.resize(400, 300);
        window.show();
        waitShown(&window);
        return 0;
    }
    App app;
    app.start();
    startupprofile::mark("start");
    waitShown(app.chooseBox());
    startupprofile::mark("event loop to the chooser painted");
    for (const auto &[part, ms] : startupprofile::marks())
        std::printf("%s\t%.3f\n", part.constData(), ms);
    std::fflush(stdout);
    return 0;
}

// One start: milliseconds from the launch of the child to its end (it ends at its first
// paint), and what its parts cost as the child reported them (a start of the program only).
struct Start
{
    qint64 ms = -1;
    QList<std::pair<QByteArray, double>> parts;
};

Start timeStart(const QString &program, const char *mode, const QByteArray &cache)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromUtf8(cache));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, { QString::fromLatin1(mode) });
    Start start;
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return start;
    start.ms = clock.elapsed();
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            start.parts.append({ line.left(tab), line.mid(tab + 1).toDouble() });
    }
    return start;
}

template<typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T(-1) : values[values.size() / 2];
}

// The parts of the program's warm starts, in the order of the first start, with medians.
void reportParts(const std::vector<Start> &starts)
{
    QList<QByteArray> order;
    QHash<QByteArray, std::vector<double>> values;
    std::vector<double> totals, counted;
    for (const Start &start : starts) {
        if (start.ms < 0)
            continue;
        double sum = 0;
        for (const auto &[part, ms] : start.parts) {
            if (!values.contains(part))
                order.append(part);
            values[part].push_back(ms);
            sum += ms;
        }
        totals.push_back(double(start.ms));
        counted.push_back(sum);
    }
    std::printf("where the warm start-up of the program goes (medians, ms):\n");
    for (const QByteArray &part : order)
        std::printf("  %-40s %7.1f\n", part.constData(), median(values.value(part)));
    std::vector<double> rest;
    for (size_t i = 0; i < totals.size(); ++i)
        rest.push_back(totals[i] - counted[i]);
    std::printf("  %-40s %7.1f\n", "launch before main, and the exit", median(rest));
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
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    // Warm: one cache folder, filled by a first start of each kind that is not counted.
    const QByteArray warmCache = root + "/.cache";
    timeStart(program, "--bare", warmCache);
    timeStart(program, "--app", warmCache);
    std::vector<qint64> bareWarm, appWarm, bareCold, appCold;
    std::vector<Start> appWarmStarts;
    for (int i = 0; i < runs; ++i) {
        bareWarm.push_back(timeStart(program, "--bare", warmCache).ms);
        appWarmStarts.push_back(timeStart(program, "--app", warmCache));
        appWarm.push_back(appWarmStarts.back().ms);
        const QByteArray empty = root + "/.cache-empty-" + QByteArray::number(i);
        bareCold.push_back(timeStart(program, "--bare", empty + "-bare").ms);
        appCold.push_back(timeStart(program, "--app", empty + "-app").ms);
    }
    const auto report = [](const char *round, qint64 bare, qint64 app) {
        const double ratio = bare > 0 ? double(app) / double(bare) : 0.0;
        std::printf("%s: bare Qt window %lld ms, start-up to chooser shown %lld ms, ratio %.2f\n", round,
            static_cast<long long>(bare), static_cast<long long>(app), ratio);
        return ratio;
    };
    std::printf("medians over %d starts of each kind, each a fresh process\n", runs);
    const double warm = report("caches warm", median(bareWarm), median(appWarm));
    report("first run, empty cache", median(bareCold), median(appCold));
    reportParts(appWarmStarts);
    const bool met = warm > 0 && warm <= 2.0;
    std::printf("goal: warm start within 2 times the bare window (aim: 1.5): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
