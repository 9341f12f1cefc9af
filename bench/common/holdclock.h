#pragma once

// The application of a benchmark that measures how long the window is held: while it
// measures, it times each event it delivers on the GUI thread (events delivered inside
// another count with it) and keeps the longest, with the receiver's class and the event's
// type, and the time the thread was on a processor meanwhile (on a machine loaded past its
// processors the rest is mostly a wait for one).

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <time.h>

namespace benchsupport {

class HoldClock : public QApplication
{
public:
    using QApplication::QApplication;

    // Starts (true) or stops measuring; starting forgets what was measured before.
    void measure(bool on)
    {
        m_on = on;
        if (on) {
            m_longest = 0;
            m_longestRan = 0;
            m_what.clear();
        }
    }
    double longestMs() const { return m_longest; }
    // Of the longest, the thread's time on a processor.
    double longestRanMs() const { return m_longestRan; }
    // The receiver's class and the event's type of the longest hold.
    QByteArray what() const { return m_what; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_on || m_depth > 0 || QThread::currentThread() != thread()) {
            ++m_depth;
            const bool done = QApplication::notify(receiver, event);
            --m_depth;
            return done;
        }
        // named before: the event may delete its receiver
        const char *className = receiver->metaObject()->className();
        const int type = event->type();
        const double ranBefore = threadCpuMs();
        QElapsedTimer t;
        t.start();
        ++m_depth;
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (ms > m_longest) {
            m_longest = ms;
            m_longestRan = threadCpuMs() - ranBefore;
            m_what = QByteArray(className) + " event " + QByteArray::number(type);
        }
        return done;
    }

private:
    static double threadCpuMs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    bool m_on = false;
    int m_depth = 0;
    double m_longest = 0;
    double m_longestRan = 0;
    QByteArray m_what;
};

} // namespace benchsupport
