#include "datalog/playstats.h"

#include <algorithm>
#include <numeric>

namespace marlow2::datalog {

namespace {

// name case-folded; an ASCII name (the common case) without the Unicode tables, which fold
// it alike: A to Z to a to z, every other character as it is.
QString caseFolded(const QString &name)
{
    bool ascii = true, upper = false;
    for (const QChar c : name) {
        ascii = ascii && c.unicode() < 0x80;
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    if (!ascii)
        return name.toCaseFolded();
    if (!upper)
        return name;
    QString key(name.size(), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(key.data());
    for (const QChar c : name)
        *to++ = c >= u'A' && c <= u'Z' ? char16_t(c.unicode() + (u'a' - u'A')) : c.unicode();
    return key;
}

} // namespace

PlayStatistics::PlayStatistics(const LogContents &log)
    : m_total(log.playCount)
{
    // Each distinct writing once (the reader has numbered them); then the groups that
    // compare equal.
    m_rawNames.reserve(log.playNames.size());
    for (const Span name : log.playNames)
        m_rawNames.append(log.string(name));

    const auto group = [this](Grouping &grouping, bool withoutNul) {
        // The writings sorted by their compared form (in their own order where it is the
        // same): each run of one form is a group, so the groups are numbered in ascending
        // order of key, each named as its first writing.
        const qsizetype raws = m_rawNames.size();
        QList<Group> forms(raws);
        for (qsizetype r = 0; r < raws; ++r) {
            QString name = m_rawNames.at(r);
            if (withoutNul)
                name.remove(QChar(u'\0'));
            forms[r] = { caseFolded(name), name };
        }
        QList<int> sorted(raws);
        std::iota(sorted.begin(), sorted.end(), 0);
        std::sort(sorted.begin(), sorted.end(), [&forms](int a, int b) {
            const int order = QString::compare(forms.at(a).key, forms.at(b).key);
            return order < 0 || (order == 0 && a < b);
        });
        QList<int> groupOfRaw(raws);
        grouping.groups.reserve(raws);
        for (qsizetype i = 0; i < raws; ++i) {
            const int r = sorted.at(i);
            if (i == 0 || forms.at(r).key != grouping.groups.constLast().key)
                grouping.groups.append(forms.at(r));
            groupOfRaw[r] = int(grouping.groups.size() - 1);
        }
        grouping.order.resize(grouping.groups.size());
        std::iota(grouping.order.begin(), grouping.order.end(), 0);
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

    // The reader has counted the plays of each writing per hour (a cell for the plays of
    // no hour, then one per hour), with the place of its last play; they are folded into
    // the groups, each group listed as its last play there writes it.
    const qsizetype raws = m_rawNames.size();
    std::array<bool, kPlayCells> played {}; // by hour + 1
    for (qsizetype r = 0; r < raws; ++r)
        for (int h = 0; h < kPlayCells; ++h)
            played[h] = played[h] || log.playCell(int(r), h - 1).plays > 0;
    const auto fold = [&](int hour, const QList<int> &groupOf, int *counts, int *lastRaw, int *lastAt) {
        for (qsizetype r = 0; r < raws; ++r) {
            const PlayCell &cell = log.playCell(int(r), hour);
            if (cell.plays == 0)
                continue;
            const int g = groupOf.at(r);
            counts[g] += cell.plays;
            if (cell.last > lastAt[g]) {
                lastAt[g] = cell.last;
                lastRaw[g] = int(r);
            }
        }
    };
    m_dayCounts = QList<int>(m_day.groups.size(), 0);
    QList<int> dayLast(m_day.groups.size(), -1);
    QList<int> dayLastPlay(m_day.groups.size(), -1);
    for (int hour = -1; hour < 24; ++hour)
        fold(hour, dayGroupOfRaw, m_dayCounts.data(), dayLast.data(), dayLastPlay.data());
    QList<int> lastPlay;
    for (int hour = 0; hour < 24; ++hour) {
        if (!played[hour + 1])
            continue;
        m_hourCounts[hour] = QList<int>(m_hour.groups.size(), 0);
        m_hourLast[hour] = QList<int>(m_hour.groups.size(), -1);
        lastPlay.fill(-1, m_hour.groups.size());
        fold(hour, hourGroupOfRaw, m_hourCounts[hour].data(), m_hourLast[hour].data(), lastPlay.data());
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
