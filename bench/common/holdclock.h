#pragma once

// The application of a benchmark that measures how long the window is held: while it
// measures, it times each event it delivers on the GUI thread (events delivered inside
// another count with it) and keeps the longest, with the receiver's class and the event's
// type.

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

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
            m_what.clear();
        }
    }
    double longestMs() const { return m_longest; }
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
        QElapsedTimer t;
        t.start();
        ++m_depth;
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (ms > m_longest) {
            m_longest = ms;
            m_what = QByteArray(className) + " event " + QByteArray::number(type);
        }
        return done;
    }

private:
    bool m_on = false;
    int m_depth = 0;
    double m_longest = 0;
    QByteArray m_what;
};

} // namespace benchsupport
