/*
 * Works out, row by row, what an export or import of a bundle copies: each BundleRow carries a
 * kind, a trimmed name and either a source and destination or a refusal. Export rows only join the
 * name inside the bundle folder. Import rows resolve the name to a file in the bundle, by the
 * bundle's own file of that name or else by the stored absolute path, and accept it only when its
 * canonical path lies inside the bundle's canonical folder and it passes the copy's source
 * judgement. Media imports list the bundle once and fall back to that full lookup for names the
 * listing cannot resolve; importMedia also refuses names that differ only in letter case. The
 * remaining functions build the progress and summary texts.
 */
#include "bundle/bundleplan.h"

#include "core/safefile.h"
#include "core/sourcefile.h"
#include "core/visiblename.h"
#include "project/projectfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace marlow2::bundle {

namespace {

// An empty canonical folder, as canonicalFilePath gives for a folder that does not exist, holds
// nothing. The added '/' keeps "/a/bc/x" out of "/a/b" and keeps the folder itself from counting
// as inside.
bool liesInside(const QString &canonicalFolder, const QString &canonicalFile)
{
    return !canonicalFolder.isEmpty() && canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

// Why name cannot be copied, as every list gives the reason.
QString refusedName(const QString &name)
{
    return refusedNameReason(name);
}

} // namespace

// When joinInside gives no destination, the refusal is set and the source stays empty, so no row
// holds both a refusal and a source.
BundleRow exportRow(RowKind kind, const QString &name, const QString &source, const QString &bundleFolder)
{
    BundleRow row;
    row.kind = kind;
    row.name = name.trimmed();
    row.destination = joinInside(bundleFolder, row.name);
    if (row.destination.isEmpty())
        row.refusal = refusedName(row.name);
    else
        row.source = source.trimmed();
    return row;
}

namespace {

// Why the bundle's file canonical is no file to take, in the copy's words ("the source ( PATH )
// is a folder"); empty when it is one. Whether a media file may be empty is the copy's to tell.
QString notAFile(const QString &canonical)
{
    const SourceJudgement judgement = judgeSourceAt(canonical, EmptyFiles::Sent);
    if (judgement.sendable())
        return {};
    return sourceRefusal(canonical, judgement);
}

// fileInBundle with the bundle's canonical path (worked out once for many files).
QString fileInCanonicalBundle(const QString &bundleFolder, const QString &folder, const QString &name,
    const QString &storedPath, QString *refusal)
{
    // Writes the reason only when the caller asked for it, and returns an empty path, so callers
    // test the result for emptiness.
    auto refuse = [&](const QString &why) {
        if (refusal)
            *refusal = why;
        return QString();
    };
    if (!isPlainFileName(name))
        return refuse(refusedName(name));
    // The bundle's own file of that name first, then the stored path when it is in the
    // bundle; a symbolic link counts where it points.
    const QFileInfo own(findCaseInsensitive(bundleFolder, name));
    // A file found by name, letter case ignored, is judged by its canonical path, so a link inside
    // the bundle that resolves outside it is refused.
    if (own.exists()) {
        const QString canonical = own.canonicalFilePath();
        if (!liesInside(folder, canonical))
            return refuse(
                QStringLiteral("\"") + visibleName(name) + QStringLiteral("\" points outside the bundle"));
        if (const QString why = notAFile(canonical); !why.isEmpty())
            return refuse(why);
        return canonical;
    }
    const QFileInfo stored(storedPath.trimmed());
    // Only an absolute stored path that exists is tried; a relative one is refused as not in the
    // bundle, even when such a file exists.
    if (!storedPath.trimmed().startsWith(u'/') || !stored.exists())
        return refuse(QStringLiteral("\"") + visibleName(name) + QStringLiteral("\" is not in the bundle"));
    const QString canonical = stored.canonicalFilePath();
    if (!liesInside(folder, canonical))
        return refuse(QStringLiteral("\"") + visibleName(storedPath.trimmed())
            + QStringLiteral("\" lies outside the bundle"));
    if (const QString why = notAFile(canonical); !why.isEmpty())
        return refuse(why);
    return canonical;
}

// The destination is set only when a source was found; otherwise row.refusal holds the reason
// given by fileInCanonicalBundle.
BundleRow importRowIn(RowKind kind, const QString &name, const QString &storedPath,
    const QString &bundleFolder, const QString &canonicalFolder, const QString &destinationFolder)
{
    BundleRow row;
    row.kind = kind;
    row.name = name.trimmed();
    row.source = fileInCanonicalBundle(bundleFolder, canonicalFolder, row.name, storedPath, &row.refusal);
    if (!row.source.isEmpty())
        row.destination = joinInside(destinationFolder, row.name);
    return row;
}

// The regular files that stand directly in a bundle (not through a symbolic link), listed
// once, so that a bundle of thousands of media files is not looked up file by file.
class BundleListing
{
public:
    // An empty canonical folder leaves both sets empty, so find returns empty for every name and
    // callers fall back to the per-file lookup.
    explicit BundleListing(const QString &canonicalFolder)
        : m_folder(canonicalFolder)
    {
        if (m_folder.isEmpty())
            return;
        QDirIterator it(m_folder, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // Links and non-regular files are left out, so they reach the checks of
            // fileInCanonicalBundle instead of being taken as they stand.
            if (info.isSymLink() || !info.isFile())
                continue;
            m_exact.insert(info.fileName());
            // With two files differing only in case, such as "Song.mp4" and "song.MP4", the folded
            // key keeps whichever the iterator listed last.
            m_folded.insert(info.fileName().toCaseFolded(), info.fileName());
        }
    }

    // The canonical path of name's plain file in the bundle (letter case ignored, the
    // exact name first); empty when the listing cannot tell.
    QString find(const QString &name) const
    {
        if (!isPlainFileName(name))
            return {};
        // The exact name wins: with both "Intro.mp4" and "intro.mp4" present, "Intro.mp4" finds
        // itself.
        if (m_exact.contains(name))
            return m_folder + QLatin1Char('/') + name;
        const auto it = m_folded.constFind(name.toCaseFolded());
        return it == m_folded.constEnd() ? QString() : m_folder + QLatin1Char('/') + *it;
    }

private:
    QString m_folder;
    QSet<QString> m_exact;
    QHash<QString, QString> m_folded;
};

} // namespace

// Works out the bundle's canonical path on each call; importMediaRows works it out once for all
// its files.
QString fileInBundle(
    const QString &bundleFolder, const QString &name, const QString &storedPath, QString *refusal)
{
    return fileInCanonicalBundle(
        bundleFolder, QFileInfo(bundleFolder).canonicalFilePath(), name, storedPath, refusal);
}

BundleRow importRow(RowKind kind, const QString &name, const QString &storedPath, const QString &bundleFolder,
    const QString &destinationFolder)
{
    return importRowIn(
        kind, name, storedPath, bundleFolder, QFileInfo(bundleFolder).canonicalFilePath(), destinationFolder);
}

QList<BundleRow> exportMediaRows(const QList<pll::CopyFileEntry> &files, const QString &bundleFolder)
{
    QList<BundleRow> rows;
    rows.reserve(files.size());
    for (const pll::CopyFileEntry &file : files)
        rows.append(exportRow(RowKind::Media, file.name, file.path, bundleFolder));
    return rows;
}

QList<BundleRow> importMediaRows(
    const QList<pll::CopyFileEntry> &files, const QString &bundleFolder, const QString &contentFolder)
{
    const QString canonicalFolder = QFileInfo(bundleFolder).canonicalFilePath();
    const BundleListing listing(canonicalFolder);
    QList<BundleRow> rows;
    rows.reserve(files.size());
    for (const pll::CopyFileEntry &file : files) {
        BundleRow row;
        row.kind = RowKind::Media;
        row.name = file.name.trimmed();
        // A listing hit is taken at once; a miss, such as a link or a file found only by its
        // stored path, goes through importRowIn with every check.
        row.source = listing.find(row.name);
        if (row.source.isEmpty())
            row = importRowIn(
                RowKind::Media, file.name, file.path, bundleFolder, canonicalFolder, contentFolder);
        else
            row.destination = joinInside(contentFolder, row.name);
        rows.append(row);
    }
    return rows;
}

QString caseTwinRefusal(const QString &other)
{
    return QStringLiteral("the bundle holds another file, ") + other
        + QStringLiteral(", whose name differs only in letter case and which a player's card takes as the same "
                         "name; neither is imported");
}

ImportMedia importMedia(const QList<pll::TrackData> &tracks, const QString &bundleFolder, const QString &contentFolder)
{
    const BundleListing listing(QFileInfo(bundleFolder).canonicalFilePath());
    // Each name, letter case ignored, with the distinct names of the bundle's distinct files.
    QHash<QString, QStringList> byFolded;
    QHash<QString, QStringList> sourcesByFolded;
    // Fills byFolded with the names whose case-folded key maps to distinct bundle files. Tracks
    // "A.mp4" and "a.mp4" with both files present give ["A.mp4", "a.mp4"]; the same name twice
    // finds the same source and is counted once.
    for (const pll::TrackData &t : tracks) {
        const QString name = t.name.trimmed();
        const QString source = listing.find(name);
        if (source.isEmpty())
            continue;
        const QString key = name.toCaseFolded();
        QStringList &sources = sourcesByFolded[key];
        if (!sources.contains(source)) {
            sources << source;
            byFolded[key] << name;
        }
    }
    QList<pll::CopyFileEntry> files;
    pll::addCopyFiles(files, tracks);
    ImportMedia media;
    QList<pll::CopyFileEntry> copied;
    QList<BundleRow> refused;
    for (const pll::CopyFileEntry &file : std::as_const(files)) {
        const QStringList twins = byFolded.value(file.name.trimmed().toCaseFolded());
        // Fewer than two distinct files under a folded name means no case clash, and the file is
        // copied as listed.
        if (twins.size() < 2) {
            copied << file;
            continue;
        }
        for (const QString &name : twins) {
            BundleRow row;
            row.kind = RowKind::Media;
            row.name = name;
            QStringList others = twins;
            others.removeOne(name);
            row.refusal = caseTwinRefusal(others.join(QStringLiteral(", ")));
            refused << row;
            // Each refused twin is still staged, with an empty path.
            media.staging.append({ name, QString() });
        }
    }
    // Copied rows come first and refusals after; staging likewise lists the copied entries before
    // the refused names.
    media.rows = importMediaRows(copied, bundleFolder, contentFolder) + refused;
    media.staging = copied + media.staging;
    return media;
}

// Returns the longest chosen root that equals or holds the cleaned folder, or empty when none
// does. With chosen ["/media", "/media/usb"], "/media/usb/x/" gives "/media/usb". The root "/" is
// matched without adding a second slash.
QString folderChosenFor(const QStringList &chosen, const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    QString nearest;
    for (const QString &root : chosen) {
        const bool holds = clean == root || clean.startsWith(root == u"/" ? root : root + u'/');
        if (holds && root.size() > nearest.size())
            nearest = root;
    }
    return nearest;
}

// ("File ", 2, 5) gives "File 2 of 5".
QString taskText(QStringView prefix, int k, int n)
{
    return prefix.toString() + QString::number(k) + QStringLiteral(" of ") + QString::number(n);
}

QString copyingText(const QString &name)
{
    return QStringLiteral("Copying \"") + name + QLatin1Char('"');
}

// A cancel with stop reason "disk full" and one file written, on export, gives "Export stopped,
// disk full: 1 file written."; a cancel with no reason and nothing written, on import, gives
// "Import cancelled: 0 files written."
QString summaryText(const Summary &summary)
{
    const QString what = summary.exporting ? QStringLiteral("Export") : QStringLiteral("Import");
    QString how = summary.cancelled ? QStringLiteral(" cancelled: ") : QStringLiteral(" finished: ");
    if (summary.cancelled && !summary.stopReason.isEmpty())
        how = QStringLiteral(" stopped, ") + summary.stopReason + QStringLiteral(": ");
    const QString files
        = summary.written == 1 ? QStringLiteral(" file written.") : QStringLiteral(" files written.");
    return what + how + QString::number(summary.written) + files;
}

QString notCopiedHeading(const Summary &summary)
{
    return summary.exporting ? QStringLiteral("Not exported:") : QStringLiteral("Not imported:");
}

QString clearPasswordNote()
{
    return QStringLiteral("VIRIZU.INI in the bundle holds the sync server passwords as plain text, "
                          "as the players read them: keep the bundle where only you can read it.");
}

} // namespace marlow2::bundle
