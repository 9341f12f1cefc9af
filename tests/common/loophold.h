#pragma once

// The longest gap between the ticks of a 10 ms timer: how long the event loop was held.
// Printed by the tests next to what they prove otherwise; never asserted on, since a loaded
// machine stretches it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace marlow2::test {

class LoopHold
{
public:
    LoopHold()
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    qint64 longestMs() const { return qMax(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace marlow2::test
