// Start-up to the player-series chooser shown: the goal is under one second.
//
//     build/bench/bench_startup [runs]
//
// The first figure is a cold start inside a fresh process (the application object, the
// main window, the options file, the chooser, first paint); the others start the
// application object again in the same process. Runs in a temporary home (the real home
// is never touched) and offscreen unless a display is set.

#include "app/app.h"
#include "app/choosebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs the event loop until the chooser is on screen.
qint64 startOnce(QElapsedTimer &clock)
{
    marlow2::App app;
    app.start();
    marlow2::ChooseBox *box = app.chooseBox();
    while (!(box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the first paint
    return clock.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/marlow2-bench-XXXXXX"));
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("MARLOW2_NO_KEYRING", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marlow2"));
    QApplication::setOrganizationName(QStringLiteral("marlow2"));
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    const qint64 cold = startOnce(clock);
    std::vector<qint64> warm;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        warm.push_back(startOnce(t));
    }
    std::sort(warm.begin(), warm.end());
    const qint64 median = warm[warm.size() / 2];
    std::printf("start-up to chooser shown: cold %lld ms (from the start of main), warm median %lld ms, "
                "worst %lld ms over %d runs; goal under 1000 ms: %s\n",
        static_cast<long long>(cold), static_cast<long long>(median), static_cast<long long>(warm.back()),
        runs, cold < 1000 ? "met" : "NOT met");
    return cold < 1000 ? 0 : 1;
}
