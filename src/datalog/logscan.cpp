/*
 * Decides from a file's name alone whether the folder scan lists it, skips it or flags it as
 * wrongly named, then walks a folder gathering the listed files. judgeName applies the series'
 * length and extension test first, then the date and player filters; only the unfiltered setting
 * turns a failed test into WrongName. Walk::visit sorts each folder's entries by name and recurses
 * into real folders, so rows come out depth first. In the unfiltered setting it also collects the
 * distinct players and dates that feed the filters.
 */
#include "datalog/logscan.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace marlow2::datalog {

using namespace Qt::StringLiterals;

bool hasTxt(const QString &name)
{
    return name.contains(".txt"_L1, Qt::CaseInsensitive);
}

bool hasVirizu(const QString &name)
{
    return name.contains(".virizu"_L1, Qt::CaseInsensitive);
}

bool hasSystem(const QString &name)
{
    return name.contains(".system"_L1, Qt::CaseInsensitive);
}

// A 4-character ID series gives a date only for a 12-character name, e.g. "K1230512.txt" gives
// "0512"; a MAC series takes characters 12 to 15 of a name of at least 16.
QString dateOfName(const QString &name, LogFamily family)
{
    if (family == LogFamily::PlayerId)
        return name.size() == 12 ? name.mid(4, 4) : QString();
    if (family == LogFamily::PlayerMac)
        return name.size() >= 16 ? name.mid(12, 4) : QString();
    return {};
}

QString playerOfName(const QString &name, LogFamily family)
{
    if (family == LogFamily::PlayerId)
        return name.size() > 4 ? name.left(4) : QString();
    if (family == LogFamily::PlayerMac)
        return name.size() > 12 ? name.left(12) : QString();
    return {};
}

bool isUnfiltered(const ScanSettings &s)
{
    // An ID series reads play datalogs only, so its unfiltered type row is PlayDatalogs, not
    // AllTypes.
    const int unfilteredType = s.family == LogFamily::PlayerId ? PlayDatalogs : AllTypes;
    return s.family != LogFamily::None && s.typeRow == unfilteredType && !s.dateChosen && !s.playerChosen;
}

namespace {

bool passesNameTest(const QString &name, const ScanSettings &s)
{
    const qsizetype n = name.size();
    // An ID series passes only 12-character play datalogs, whatever type row is chosen.
    if (s.family == LogFamily::PlayerId)
        return s.typeRow == PlayDatalogs && hasTxt(name) && n == 12;
    switch (s.typeRow) {
    case AllTypes:
        // A 19-character system file name carries no date, so once a date is chosen it can never
        // match and is left out.
        return (hasTxt(name) || hasVirizu(name) || hasSystem(name))
            && (n == 20 || n == 23 || (n == 19 && !s.dateChosen));
    case PlayDatalogs:
        return hasTxt(name) && n == 20;
    case SyncLogs:
        return hasVirizu(name) && n == 23;
    case SystemFiles:
        return hasSystem(name) && n == 19 && !s.dateChosen;
    default:
        return false;
    }
}

// Dates and players compare ignoring letter case, as every text of the datalog page.
bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void addUnique(QStringList &list, const QString &value)
{
    if (value.isEmpty())
        return;
    // A linear, case-insensitive search keeps the list in the order values were first met.
    for (const QString &v : std::as_const(list)) {
        if (sameText(v, value))
            return;
    }
    list.append(value);
}

struct Walk
{
    const ScanSettings &settings;
    const bool unfiltered;
    const std::atomic<bool> *stop;
    ScanResult result;

    bool stopped() const { return stop && stop->load(); }

    void visit(const QString &folder, const QString &prefix)
    {
        QList<QFileInfo> items;
        // Entries are gathered before sorting; a stop while listing ends the loop below at once.
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        while (it.hasNext() && !stopped()) {
            it.next();
            items.append(it.fileInfo());
        }
        // QString's operator< compares UTF-16 units, so upper case sorts before lower case ("B"
        // before "a").
        std::sort(items.begin(), items.end(),
            [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
        for (const QFileInfo &item : std::as_const(items)) {
            if (stopped())
                return;
            const QString name = item.fileName();
            const QString relative = prefix.isEmpty() ? name : prefix + u'/' + name;
            // Checked before isDir, which follows the link, so that a link to a folder is never
            // entered.
            if (item.isSymLink() && item.isDir())
                continue;
            if (item.isDir()) {
                visit(item.filePath(), relative);
                continue;
            }
            // Anything other than a plain file is passed over, neither listed nor flagged.
            if (!item.isFile())
                continue;
            switch (judgeName(name, settings)) {
            case NameVerdict::Listed:
                result.rows.append(relative);
                if (unfiltered) {
                    addUnique(result.players, playerOfName(name, settings.family));
                    // For a 19-character MAC system file, characters 12 to 15 fall on ".sys", not
                    // a date.
                    if (!hasSystem(name))
                        addUnique(result.dates, dateOfName(name, settings.family));
                }
                break;
            case NameVerdict::WrongName:
                result.wrongName = true;
                break;
            case NameVerdict::Skipped:
                break;
            }
        }
    }
};

} // namespace

NameVerdict judgeName(const QString &name, const ScanSettings &s)
{
    if (s.family == LogFamily::None)
        return NameVerdict::Skipped;
    // A name failing the rule is reported only in the unfiltered setting; a filter that leaves it
    // out is not a fault of the name.
    if (!passesNameTest(name, s))
        return isUnfiltered(s) ? NameVerdict::WrongName : NameVerdict::Skipped;
    if (s.dateChosen && !sameText(dateOfName(name, s.family), s.date))
        return NameVerdict::Skipped;
    if (s.playerChosen && !sameText(playerOfName(name, s.family), s.player))
        return NameVerdict::Skipped;
    return NameVerdict::Listed;
}

ScanResult scanLogFolder(const QString &folder, const ScanSettings &settings, const std::atomic<bool> *stop)
{
    Walk walk { settings, isUnfiltered(settings), stop, {} };
    // With no series chosen, or no folder at the path, the result stays empty.
    if (settings.family != LogFamily::None && QFileInfo(folder).isDir())
        walk.visit(folder, QString());
    return std::move(walk.result);
}

} // namespace marlow2::datalog
