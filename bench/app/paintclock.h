#pragma once

// When a window's first picture reached the window system, on the machine's monotonic
// clock, which every process reads alike. Shared by the program's timed start and the bare
// window's: both time the same event, so the two figures compare. Qt Widgets only.

#include <QApplication>
#include <QHash>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace paintclock {

inline qint64 monotonicNs()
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

    // The page faults of the process (the pages the system had to hand it) up to the paint of
    // the widget's window, once waitPainted has returned for it.
    long faultsToPaint(QWidget *widget) const { return m_faultsAt.value(widget->windowHandle(), -1); }

    bool notify(QObject *receiver, QEvent *event) override
    {
        // The receiver can be gone after its event (a deferred delete): look at it before.
        QWindow *window = event->type() == QEvent::Expose && receiver->isWindowType()
            ? static_cast<QWindow *>(receiver)
            : nullptr;
        const bool done = QApplication::notify(receiver, event);
        if (window && window->isExposed() && !m_paintedAt.contains(window)) {
            m_paintedAt.insert(window, monotonicNs());
            rusage usage {};
            m_faultsAt.insert(window, ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : -1);
        }
        return done;
    }

private:
    QHash<QWindow *, qint64> m_paintedAt;
    QHash<QWindow *, long> m_faultsAt;
};

// Tells the parent when a window was painted, and how many page faults the process had taken
// by then.
inline void reportPainted(const char *window, qint64 at, long faults)
{
    std::printf("%s painted at\t%lld\n", window, static_cast<long long>(at));
    std::printf("%s page faults\t%ld\n", window, faults);
}

// Tells the parent the process's peak resident memory so far, in KiB (VmHWM).
inline void reportPeakMemory()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::printf("peak memory KiB\t%ld\n", std::stol(line.substr(6)));
            return;
        }
    }
}

} // namespace paintclock
