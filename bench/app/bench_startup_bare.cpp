// The anchor of the start-up benchmark: a bare Qt window, built alone and linked with Qt
// Widgets only, so that it pays no library of the program. bench_startup launches it; it
// prints when its window was painted and its peak memory.

#include "app/paintclock.h"

#include <QWidget>

int main(int argc, char **argv)
{
    paintclock::TimedApplication application(argc, argv);
    QWidget window;
    window.resize(400, 300);
    window.show();
    paintclock::reportPainted("chooser", application.waitPainted(&window));
    paintclock::reportPeakMemory();
    std::fflush(stdout);
    return 0;
}
