#pragma once

// The rules of export and import that need no window: where a bundle folder goes, which
// file of a bundle an import may take, where each row of a copy list lands, and the
// closing summary.
//
// A bundle is a plain folder: the playlist (or the project file with its playlists and
// INI files) and every media file, side by side. An export writes the operator's own
// files into it; an import takes files out of it only: every name it reads is a plain
// file name, every source lies inside the bundle (after symbolic links), and every
// destination stays inside its document folder.

#include "playlistfile/playlistfile.h"
#include "project/projectrules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace marlow2::bundle {

// The bundle folder of an export is a project's location (projectLocation) with the
// export's own suffix: beside the chosen file, named by it without its suffix.
using BundleLocation = ProjectLocation;

// What a row of a copy list is: it chooses the row's destination folder.
enum class RowKind {
    Media, // a track's file: the content folder (import) or the bundle (export)
    Companion, // a playlist's .bcf: the playlist folder (import)
    Ini, // a project's INI file: the new project folder (import)
};

struct BundleRow
{
    RowKind kind = RowKind::Media;
    QString name; // the file name the copy gets
    QString source; // the file copied; empty when the row is refused or missing
    QString destination; // the copy's full path; empty when refused
    QString refusal; // why nothing is copied for this row; empty when it is copied
};

// Export: a row from a file of this computer into the bundle under name.
BundleRow exportRow(RowKind kind, const QString &name, const QString &source, const QString &bundleFolder);

// Import: a row for name from the bundle into destinationFolder. The source is the
// bundle's file of that name (letter case ignored), else storedPath when it lies inside
// the bundle; a name that is no plain file name, a file outside the bundle and a file the
// bundle lacks are refused with the reason.
BundleRow importRow(RowKind kind, const QString &name, const QString &storedPath, const QString &bundleFolder,
    const QString &destinationFolder);

// The regular file of the bundle for name (or storedPath inside the bundle), as its
// canonical path; empty with refusal set otherwise.
QString fileInBundle(
    const QString &bundleFolder, const QString &name, const QString &storedPath, QString *refusal);

// One media row per distinct track name (the last track of a name wins, as the staging
// reader lists them).
QList<BundleRow> exportMediaRows(const QList<pll::CopyFileEntry> &files, const QString &bundleFolder);
QList<BundleRow> importMediaRows(
    const QList<pll::CopyFileEntry> &files, const QString &bundleFolder, const QString &contentFolder);

// The media of an import, for the tracks of the playlists it stages: one row per name, letter
// case ignored, as importMediaRows gives; but where two different files of the bundle have
// names that differ only in letter case (which a player's card takes as one name, and one
// copy would serve both tracks), neither is copied: each is a refused row, and the staging
// list (the copy list handed to the staging writer) names each under its own name, so that
// no track is pointed at the other's copy.
struct ImportMedia
{
    QList<BundleRow> rows;
    QList<pll::CopyFileEntry> staging;
};
ImportMedia importMedia(const QList<pll::TrackData> &tracks, const QString &bundleFolder, const QString &contentFolder);
// The reason given for such a file, naming the other.
QString caseTwinRefusal(const QString &other);

// Of the folders chosen (clean paths), the nearest that is folder or holds it; empty when none
// does.
QString folderChosenFor(const QStringList &chosen, const QString &folder);

// The progress task line: prefix ("Export File... " or "Import File... ") + k + " of " + n.
QString taskText(QStringView prefix, int k, int n);
// "Copying " + the name between double quotation marks.
QString copyingText(const QString &name);

// The closing summary of an export or an import.
struct Summary
{
    bool exporting = true;
    bool cancelled = false;
    QString stopReason; // why a cancelled run was stopped, when not by its Cancel
    int written = 0; // files written or copied
    QStringList notCopied; // "name: reason" of each file that was not copied or written
    // The unfinished (hidden) files that the medium would not let go, by their paths: the
    // operator finds them nowhere else.
    QStringList leftBehind;
    QStringList notes; // further lines (the clear-text password note)
};
QString summaryText(const Summary &summary);
// The heading of the list of files not copied or written, which the summary's box shows
// under its text, then the unfinished files left behind (leftBehindHeading), then the notes.
QString notCopiedHeading(const Summary &summary);

// The note of a project export whose VIRIZU.INI carries a sync-server password: it is readable.
QString clearPasswordNote();

} // namespace marlow2::bundle
