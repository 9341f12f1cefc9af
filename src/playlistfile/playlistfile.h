#pragma once

// The playlist file's writers, readers and check at the level of paths: what the main
// window's playlist methods call. Each takes and returns plain data; the window method of
// the same name fills its lists from the result, shows the message and sets its flags.
//
//   Window1.savePlaylistFile   -> pll::savePlaylistFile   (editor's Save, deployment, export)
//   Window1.openPlaylistFile   -> pll::openPlaylistFile   (editor's Open)
//   Window1.openTrackData      -> pll::openTrackData      (a track's file, for the editor)
//   Window1.readPlaylistData   -> pll::readPlaylistData   (project playlist during deployment)
//   Window1.loadPlaylistData   -> pll::loadPlaylistData   (staging reader of export and import)
//   Window1.savePlaylistData   -> pll::savePlaylistData   (staging writer of export and import)
//   Window1.checkPlaylistError -> pll::checkPlaylistError (Add Playlist, playlist import)

#include "playlistfile/playlistcodec.h"
#include "playlistfile/playlistdata.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace marlow2 {
class TargetFolder;
}

namespace marlow2::pll {

// ---- Messages ------------------------------------------------------------------------

// "The playlist file ( " + fileName + " ) missing.", the name as visibleName shows it.
QString missingMessage(const QString &fileName);
// "The selected file is not a Marlow 2 playlist file."
QString notPlaylistMessage();

// ---- Names and paths that come from files --------------------------------------------

// The file name part of a stored path: for a path that begins with "/" the text after its
// last "/", otherwise the text after its last "/" or ":" (a colon path written on a Mac is
// looked up by its name).
QString storedFileName(const QString &storedPath);

// The path stored for a track relocated into folder (export and import): the folder's
// absolute path, "/", then the base name of the track's name (text after its last "/")
// without blanks at either end. Empty when that is no plain file name.
QString relocatedTrackPath(const QString &folder, const QString &name);

// ---- Writers -------------------------------------------------------------------------

struct WriteResult
{
    bool ok = false;
    QString error; // why the write failed (the old file, if any, is left in place)
    int code = 0; // the system's error number when the failure was the system's, else 0
};

struct SaveOptions
{
    bool deployON = false;   // a deployment or upload regenerates the file: no .bcf
    bool exportBool = false; // an export: every track path is relocated into the file's folder
    // The door of the file's folder inside a target (an export's bundle): the files are
    // written through it, a link in their place refused. None: the path chosen, as it is.
    const TargetFolder *folder = nullptr;
};

// The editor's writer. Writes data at path atomically; with exportBool every track's path
// becomes relocatedTrackPath(folder of path, name), under the name of the track's copy there
// (the last track of its name, letter case ignored). Unless deployON, bcfPath below is the
// companion's path (bcfPathFor(path); empty while deployON), and given bcfData (the .bcf's
// bytes) it writes them there together with the playlist file: both files replace the old
// pair, or neither does. Without bcfData it writes no .bcf. Neither writer writes a track
// whose name holds a control character: nothing is written, and the error names the track
// (controlCharacterEntry).
struct SaveResult : WriteResult
{
    QString bcfPath;
    QString failedPath; // the file that could not be written
};
SaveResult savePlaylistFile(const QString &path, const PlaylistData &data, const SaveOptions &options = {},
                            const QByteArray *bcfData = nullptr);

// tempCopyFileListbox: one entry per distinct media file name (letter case ignored), with
// the path of its last occurrence, ordered by last occurrence.
struct CopyFileEntry
{
    QString name;
    QString path;
    friend bool operator==(const CopyFileEntry &, const CopyFileEntry &) = default;
};
void addCopyFiles(QList<CopyFileEntry> &list, const QList<TrackData> &tracks);

struct StagingOptions
{
    bool importBool = false;  // an import: tracks are relocated into contentFolderStr
    QString contentFolderStr; // the content folder (must exist while importBool)
    const TargetFolder *folder = nullptr; // as SaveOptions::folder
};

// The staging writer of export and import: writes data at path atomically with every
// track's path relocated into the content folder (import) or the folder of path
// (export), under the name of its copy there, which may differ from its own in letter
// case only. copyFiles: the media copied into that folder by the whole run (the playlists
// of a project); empty: the playlist's own. No .bcf.
WriteResult savePlaylistData(const QString &path, const PlaylistData &data, const StagingOptions &options = {},
                             const QList<CopyFileEntry> &copyFiles = {});

// ---- Editor's reader -----------------------------------------------------------------

// Where a track's media file is: first the stored name beside the playlist file (only
// when it is a plain file name), then the stored path (only when it begins with "/").
struct TrackLocation
{
    bool missing = true;
    QString fileName;  // column 1: the found file's name, or stored name + " - file missing"
    QString fullPath;  // column 3: where it was found; empty when missing
    qint64 size = 0;   // column 4 and the size text: the file's length; 0 when missing or no file
    QString extension; // lower-cased text after the first "." of fileName (row picture);
                       // empty when missing. A found file keeps its columns whatever this is.
};
TrackLocation openTrackData(const QString &playlistPath, const QString &name, const QString &storedPath);

struct OpenPlaylistResult
{
    bool ok = false;  // false: show message, set errorPLLBool; the editor stays as reset
    QString message;
    QString refusal; // under message: why a file that is there was not read, naming it
    QString fileName; // playlist row column 0
    QString path;     // playlist row column 1: the path given
    // Columns 2 .. 4 of the playlist row, the sleep buttons (sleepButArray(i) for
    // i < sleepCount) and per track columns 5, 6, 7 and 9. A missing track keeps its stored
    // name and path here: the row shows locations[i], saving writes these back.
    PlaylistData data;
    QList<TrackLocation> locations; // one per track: columns 0 .. 4 and the row picture
};
OpenPlaylistResult openPlaylistFile(const QString &path);

// ---- Deployment's reader -------------------------------------------------------------

struct DeployPlaylistResult
{
    // false: show message (when not empty) and make the playlist's row a missing-file row;
    // never regenerate the file from the editor's playlist.
    bool ok = false;
    QString message;
    // Columns 1 .. 4 of the playlist's row (both lists) when ok: the path read from (the
    // argument or the fallback beside the project file), its length and modification time.
    QString path;
    qint64 size = 0;
    QDateTime modified;
    // Each track's stored path, in track order, for the deploy list builder (which lists a
    // track as missing unless its path names a regular file that is not empty). After a
    // malformed file these are the tracks read before the fault.
    QStringList trackPaths;
};
// projectFilePath: App.fprj's path, empty while no project file is known.
DeployPlaylistResult readPlaylistData(const QString &path, const QString &projectFilePath);

// ---- Staging reader of export and import ---------------------------------------------

struct LoadPlaylistResult
{
    bool ok = false;  // false: show message; the caller skips or stops and says so
    QString message;
    QString path;     // the file read (the argument, or the fallback beside fdnew)
    QString fileName; // tempStorePllListbox column 0: that file's name
    // Columns 1 .. 3 of tempStorePllListbox, tempTrackListbox's rows (name, PlayTime,
    // ThenAction, VolumeLevel, push buttons) with each track's stored path, and the
    // playlist's own sleep buttons (the editor's sleepButArray is never touched).
    PlaylistData data;
};
// fallbackFolder: the folder that holds fdnew, where a playlist not at path is looked for.
LoadPlaylistResult loadPlaylistData(const QString &path, const QString &fallbackFolder);

// ---- Check ---------------------------------------------------------------------------

struct CheckResult
{
    bool ok = false; // false: show message, set errorPLLBool
    QString message;
    QString refusal; // under message: why a file that is there was not read, naming it
};
// Accepts exactly the files the readers accept: a missing file gets the missing message,
// anything else that does not read as a playlist file the "not a playlist file" message.
CheckResult checkPlaylistError(const QString &path);

} // namespace marlow2::pll
