/*
 * One process-wide profile: enable() resets it and starts its clock, each later mark() appends the
 * time since the previous one, and marks() returns the list; marks made before enable() are
 * dropped.
 */
#include "app/startupprofile.h"

#include <QElapsedTimer>

namespace marlow2::startupprofile {

namespace {
struct Profile
{
    bool on = false;
    QElapsedTimer clock;
    qint64 last = 0;
    QList<std::pair<QByteArray, double>> marks;
};

Profile &profile()
{
    static Profile p;
    return p;
}
} // namespace

void enable()
{
    Profile &p = profile();
    p.on = true;
    p.clock.start();
    p.last = 0;
    p.marks.clear();
}

bool enabled()
{
    return profile().on;
}

void mark(const char *part)
{
    Profile &p = profile();
    if (!p.on)
        return;
    const qint64 now = p.clock.nsecsElapsed();
    // Nanoseconds become milliseconds: a mark 2,500,000 ns after the last one records 2.5.
    p.marks.append({ QByteArray(part), double(now - p.last) / 1e6 });
    p.last = now;
}

QList<std::pair<QByteArray, double>> marks()
{
    return profile().marks;
}

} // namespace marlow2::startupprofile
