#pragma once

// Play statistics of an open play datalog: how often each track was played within one
// hour of the day or over the whole day. The plays are grouped once, when the statistics
// are made, so each count (one per step of the hour slider) is a pass over the tracks.
//
// Track names compare and sort ignoring letter case (the players' cards ignore it too),
// in ascending order of name; a track whose name is written in several ways is listed as
// its last play writes it. The whole-day count compares and lists names without their NUL
// characters; an hour's count takes them as they stand.

#include "datalog/logreaders.h"

#include <QList>
#include <QString>

#include <array>

namespace marlow2::datalog {

struct TrackCount
{
    QString name;
    int count = 0;
    bool operator==(const TrackCount &) const = default;
};

// The hour filter's value for the whole day.
constexpr int kWholeDay = 24;

class PlayStatistics
{
public:
    PlayStatistics() = default;
    // The plays of log (a play datalog as readPlayDatalog gives it).
    explicit PlayStatistics(const LogContents &log);

    bool isEmpty() const { return m_total == 0; }

    // hour 0 to 23: the plays of that hour; kWholeDay: every play.
    QList<TrackCount> count(int hour) const;

private:
    struct Group
    {
        QString key; // the compared form of the name
        QString name; // as its last play writes it
    };
    // One way of counting: groups in ascending order of key, and per hour (0-23, and 24
    // for the day) the plays of each group and the writing of its last play there.
    struct Grouping
    {
        QList<Group> groups;
        QList<int> order; // group indices in ascending order of key
    };

    qsizetype m_total = 0;
    Grouping m_day; // names without NULs
    Grouping m_hour; // names as they stand
    QList<int> m_dayCounts; // by day group
    std::array<QList<int>, 24> m_hourCounts; // by hour group; empty for an hour without plays
    std::array<QList<int>, 24> m_hourLast; // the writing (raw name index) of each group's last play
    QList<QString> m_rawNames; // the distinct writings of the names
};

// The hour filter as text: "09:00 to 09:59" for 9, "00:00 to 23:59" for the whole day.
QString hourFilterText(int hour);

} // namespace marlow2::datalog
