#include "datalog/playstats.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace marlow2::datalog {

PlayStatistics::PlayStatistics(const LogContents &log)
    : m_total(log.plays.size())
{
    // Each distinct writing once (the reader has numbered them); then the groups that
    // compare equal.
    m_rawNames.reserve(log.playNames.size());
    for (const Span name : log.playNames)
        m_rawNames.append(log.string(name));

    const auto group = [this](Grouping &grouping, bool withoutNul) {
        QHash<QString, int> ids;
        ids.reserve(m_rawNames.size());
        grouping.groups.reserve(m_rawNames.size());
        QList<int> groupOfRaw(m_rawNames.size());
        for (int r = 0; r < m_rawNames.size(); ++r) {
            QString name = m_rawNames.at(r);
            if (withoutNul)
                name.remove(QChar(u'\0'));
            const QString key = name.toCaseFolded();
            auto it = ids.constFind(key);
            if (it == ids.constEnd()) {
                it = ids.insert(key, int(grouping.groups.size()));
                grouping.groups.append({ key, name });
            }
            groupOfRaw[r] = it.value();
        }
        grouping.order.resize(grouping.groups.size());
        std::iota(grouping.order.begin(), grouping.order.end(), 0);
        std::sort(grouping.order.begin(), grouping.order.end(),
            [&grouping](int a, int b) { return grouping.groups.at(a).key < grouping.groups.at(b).key; });
        return groupOfRaw;
    };
    const QList<int> hourGroupOfRaw = group(m_hour, false);
    // Without a NUL in any name, the whole day groups the names as an hour does.
    const bool nul = std::any_of(m_rawNames.cbegin(), m_rawNames.cend(),
        [](const QString &name) { return name.contains(QChar(u'\0')); });
    QList<int> dayGroupOfRaw;
    if (nul) {
        dayGroupOfRaw = group(m_day, true);
    } else {
        m_day = m_hour;
        dayGroupOfRaw = hourGroupOfRaw;
    }

    // First the plays of each writing per hour (a row for the plays of no hour, then one
    // per hour), with the place of its last play; then those folded into the groups, each
    // group listed as its last play there writes it.
    struct Cell
    {
        int plays = 0;
        int last = -1; // index of the last play
    };
    const qsizetype raws = m_rawNames.size();
    QList<Cell> cells((24 + 1) * raws);
    Cell *byHour = cells.data() + raws; // byHour[hour * raws + raw], hour -1 to 23
    std::array<bool, 24 + 1> played {}; // by hour + 1
    const Play *plays = log.plays.constData();
    for (qsizetype i = 0; i < log.plays.size(); ++i) {
        const int hour = plays[i].hour;
        Cell &cell = byHour[hour * raws + plays[i].nameId];
        ++cell.plays;
        cell.last = int(i);
        played[hour + 1] = true;
    }
    const auto fold
        = [&](const Cell *row, const QList<int> &groupOf, int *counts, int *lastRaw, int *lastAt) {
              for (qsizetype r = 0; r < raws; ++r) {
                  if (row[r].plays == 0)
                      continue;
                  const int g = groupOf.at(r);
                  counts[g] += row[r].plays;
                  if (row[r].last > lastAt[g]) {
                      lastAt[g] = row[r].last;
                      lastRaw[g] = int(r);
                  }
              }
          };
    m_dayCounts = QList<int>(m_day.groups.size(), 0);
    QList<int> dayLast(m_day.groups.size(), -1);
    QList<int> dayLastPlay(m_day.groups.size(), -1);
    for (int hour = -1; hour < 24; ++hour)
        fold(byHour + hour * raws, dayGroupOfRaw, m_dayCounts.data(), dayLast.data(), dayLastPlay.data());
    QList<int> lastPlay;
    for (int hour = 0; hour < 24; ++hour) {
        if (!played[hour + 1])
            continue;
        m_hourCounts[hour] = QList<int>(m_hour.groups.size(), 0);
        m_hourLast[hour] = QList<int>(m_hour.groups.size(), -1);
        lastPlay.fill(-1, m_hour.groups.size());
        fold(byHour + hour * raws, hourGroupOfRaw, m_hourCounts[hour].data(), m_hourLast[hour].data(),
            lastPlay.data());
    }
    for (int g = 0; g < m_day.groups.size(); ++g) {
        m_day.groups[g].name = m_rawNames.at(dayLast.at(g));
        m_day.groups[g].name.remove(QChar(u'\0'));
    }
}

QList<TrackCount> PlayStatistics::count(int hour) const
{
    QList<TrackCount> counts;
    if (hour == kWholeDay) {
        counts.reserve(m_day.order.size());
        for (const int g : m_day.order)
            counts.append({ m_day.groups.at(g).name, m_dayCounts.at(g) });
        return counts;
    }
    if (hour < 0 || hour > 23 || m_hourCounts[hour].isEmpty())
        return counts;
    counts.reserve(m_hour.order.size());
    for (const int g : m_hour.order) {
        if (const int n = m_hourCounts[hour].at(g))
            counts.append({ m_rawNames.at(m_hourLast[hour].at(g)), n });
    }
    return counts;
}

QString hourFilterText(int hour)
{
    if (hour < 0 || hour > 23)
        return QStringLiteral("00:00 to 23:59");
    const QString hh = QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    return hh + QStringLiteral(":00 to ") + hh + QStringLiteral(":59");
}

} // namespace marlow2::datalog
