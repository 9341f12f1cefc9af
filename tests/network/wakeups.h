#pragma once

// WakeUps: counts how often the main thread's event loop wakes up while it lives. A loop
// that sleeps between events wakes once or a few times per timer tick or socket event; a
// loop that polls without sleeping wakes thousands of times a second. Wait with a loop that
// sleeps (QSignalSpy::wait), so that the test's own waiting adds no wake-ups.

#include <QAbstractEventDispatcher>
#include <QObject>

namespace marlow2::test {

class WakeUps
{
public:
    WakeUps()
    {
        m_connection = QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [this] { ++m_count; });
    }
    ~WakeUps() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

} // namespace marlow2::test
