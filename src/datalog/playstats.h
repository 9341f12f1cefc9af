#pragma once

// Play statistics of an open play datalog: how often each track was played within one
// hour of the day or over the whole day. The plays are sorted once when the statistics are
// made, so each count (one per step of the hour slider) is a single pass.
//
// Track names compare and sort ignoring letter case (the players' cards ignore it too);
// counts are taken over runs of equal names in that order, so the result is in ascending
// order of name. The whole-day count compares names without their NUL characters and lists
// them so; an hour's count compares and lists them as they stand.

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
    explicit PlayStatistics(const QList<Play> &plays);

    bool isEmpty() const { return m_total == 0; }
    qsizetype playCount() const { return m_total; }

    // hour 0 to 23: the plays whose hour key begins with the hour in two digits;
    // kWholeDay: every play.
    QList<TrackCount> count(int hour) const;

private:
    struct Entry
    {
        QString key; // the compared form of the name
        QString name;
    };
    static QList<TrackCount> runs(const QList<Entry> &sorted);

    qsizetype m_total = 0;
    QList<Entry> m_day;
    std::array<QList<Entry>, 24> m_hours;
};

// The hour filter as text: "09:00 to 09:59" for 9, "00:00 to 23:59" for the whole day.
QString hourFilterText(int hour);

} // namespace marlow2::datalog
