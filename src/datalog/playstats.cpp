#include "datalog/playstats.h"

#include <algorithm>

namespace marlow2::datalog {

namespace {

QString withoutNul(QString name)
{
    return name.remove(QChar(u'\0'));
}

// The hour a key counts for, or -1 when its first two characters are not 00 to 23.
int hourOfKey(const QString &key)
{
    if (key.size() < 2 || !key.at(0).isDigit() || !key.at(1).isDigit() || key.at(0).unicode() > u'9'
        || key.at(1).unicode() > u'9')
        return -1;
    const int hour = (key.at(0).unicode() - u'0') * 10 + (key.at(1).unicode() - u'0');
    return hour < 24 ? hour : -1;
}

} // namespace

PlayStatistics::PlayStatistics(const QList<Play> &plays)
    : m_total(plays.size())
{
    // The whole day sorts by the names as they stand and compares them without NULs.
    struct Sortable
    {
        QString order;
        Entry entry;
    };
    QList<Sortable> day;
    day.reserve(plays.size());
    for (const Play &p : plays) {
        day.append({ p.name.toCaseFolded(), { withoutNul(p.name).toCaseFolded(), withoutNul(p.name) } });
        const int hour = hourOfKey(p.hourKey);
        if (hour >= 0) {
            const QString key = p.name.toCaseFolded();
            m_hours[hour].append({ key, p.name });
        }
    }
    std::stable_sort(
        day.begin(), day.end(), [](const Sortable &a, const Sortable &b) { return a.order < b.order; });
    m_day.reserve(day.size());
    for (Sortable &s : day)
        m_day.append(std::move(s.entry));
    for (QList<Entry> &hour : m_hours)
        std::stable_sort(
            hour.begin(), hour.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
}

QList<TrackCount> PlayStatistics::runs(const QList<Entry> &sorted)
{
    QList<TrackCount> counts;
    const QString *previous = nullptr;
    for (const Entry &e : sorted) {
        if (previous && *previous == e.key) {
            ++counts.last().count;
            counts.last().name = e.name; // the run shows its last row's writing
        } else {
            counts.append({ e.name, 1 });
        }
        previous = &e.key;
    }
    return counts;
}

QList<TrackCount> PlayStatistics::count(int hour) const
{
    if (hour == kWholeDay)
        return runs(m_day);
    if (hour < 0 || hour > 23)
        return {};
    return runs(m_hours[hour]);
}

QString hourFilterText(int hour)
{
    if (hour < 0 || hour > 23)
        return QStringLiteral("00:00 to 23:59");
    const QString hh = QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    return hh + QStringLiteral(":00 to ") + hh + QStringLiteral(":59");
}

} // namespace marlow2::datalog
