// The anchor of the start-up benchmark, built alone and linked with Qt Widgets only, so that
// it pays no library of the program. bench_startup launches it; it prints when its window
// was painted and its peak memory. With --text the window shows a line of text and a button,
// the least a window that says anything pays (the toolkit reads the system's fonts before it
// can draw a letter): that window is the anchor of the goals. Without it the window is bare,
// timed for comparison only.

#include "app/paintclock.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char **argv)
{
    paintclock::TimedApplication application(argc, argv);
    QWidget window;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Select the series of the player")));
        layout->addWidget(new QPushButton(QStringLiteral("OK")));
    }
    window.resize(400, 300);
    window.show();
    const qint64 painted = application.waitPainted(&window);
    paintclock::reportPainted("chooser", painted, application.faultsToPaint(&window));
    paintclock::reportPeakMemory();
    std::fflush(stdout);
    return 0;
}
