// Start-up to the player-series chooser shown, against a bare Qt window shown by the same
// machine in the same run. Goal: the warm start within 3 times the bare window.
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

#include <QApplication>
#include <QElapsedTimer>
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
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marlow2"));
    QApplication::setOrganizationName(QStringLiteral("marlow2"));
    if (bare) {
        QWidget window;
        window.resize(400, 300);
        window.show();
        waitShown(&window);
        return 0;
    }
    marlow2::App app;
    app.start();
    waitShown(app.chooseBox());
    return 0;
}

// Milliseconds from the launch of a child start to its end (it ends at its first paint).
qint64 timeStart(const QString &program, const char *mode, const QByteArray &cache)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromUtf8(cache));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, { QString::fromLatin1(mode) });
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return -1;
    return clock.elapsed();
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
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
    for (int i = 0; i < runs; ++i) {
        bareWarm.push_back(timeStart(program, "--bare", warmCache));
        appWarm.push_back(timeStart(program, "--app", warmCache));
        const QByteArray empty = root + "/.cache-empty-" + QByteArray::number(i);
        bareCold.push_back(timeStart(program, "--bare", empty + "-bare"));
        appCold.push_back(timeStart(program, "--app", empty + "-app"));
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
    const bool met = warm > 0 && warm <= 3.0;
    std::printf("goal: warm start within 3 times the bare window: %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
