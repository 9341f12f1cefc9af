#pragma once

// "Now" as an input: code that shows or stores the time asks a Clock, so tests can
// set the time.

#include <QDateTime>

namespace marlow2 {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }

    // The clock in use; tests replace it with setInstance and restore it with nullptr.
    static Clock &instance()
    {
        static Clock system;
        return s_current ? *s_current : system;
    }
    static void setInstance(Clock *clock) { s_current = clock; }

private:
    static inline Clock *s_current = nullptr;
};

class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime when) : m_when(std::move(when)) {}
    QDateTime now() const override { return m_when; }
    void set(QDateTime when) { m_when = std::move(when); }

private:
    QDateTime m_when;
};

} // namespace marlow2
