#pragma once

// The project file (.prj): a fixed 89-byte header, a playlist table of zero-ended texts
// (all names, then all paths) and a trailer with the project's name. The same layout is
// written as "DEFAULT.PRJ" by deployments and uploads, and read and rewritten by the
// project import.
//
// Layout (single-byte numbers, no length fields):
//   0  "QX-FILE-PROJECT"  15 | 00 02 02 00 | N | 00 02 00 | S | 40 x 00
//   64 "SCHEDULE.INI" 00 "BARCODE.INI" 00                               (89 bytes)
//   89 N names, each + 00; N paths, each + 00 (an unknown path is the 00 alone)
//      02 02 00 04, project name, 00 up to 16 bytes of name, AA 55
// N is the number of playlists, S the 1-based position of the start-up playlist (0 none).
// Texts are written as UTF-8; a name of 16 bytes or more is written whole, unpadded.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace marlow2 {
class TargetFolder;
}

namespace marlow2 {

// Largest table there can be: 40 tasks playing 40 playlists, plus the start-up playlist.
inline constexpr int kMaxProjectPlaylists = 41;
inline constexpr int kProjectHeaderSize = 89;

// The one message for every project file the reader rejects.
QString notScheduleFileMessage(); // "The selected file is not a Marlow 2 schedule file."

// "1 playlist" or "3 playlists".
QString playlistsText(int n);

// One playlist of a project: its file name (e.g. "A.pll") and absolute path ("" when the
// playlist has no file yet).
struct ProjectPlaylist
{
    QString name;
    QString path;
    friend bool operator==(const ProjectPlaylist &, const ProjectPlaylist &) = default;
};

// What a project file holds, in table order.
struct ProjectFileData
{
    QList<ProjectPlaylist> playlists; // N = playlists.size(), at most kMaxProjectPlaylists
    int startupNumber = 0; // S: 1-based position in playlists, 0 = none
    QString projectName; // the trailer's name (not read back)
};

// ---- Writing ------------------------------------------------------------------------------

// The file's bytes. Nothing when data holds more than kMaxProjectPlaylists playlists or S
// does not fit in one byte (no reader would accept such a file).
std::optional<QByteArray> encodeProjectFile(const ProjectFileData &data);

// Writes the file at path atomically: the old file stays in place when any byte could not
// be written. False (and error set) on failure.
// With folder (the door of path's folder, as an import writes it), the file is written
// through it and a link in its place is refused; without, path is the file chosen.
bool writeProjectFile(const QString &path, const ProjectFileData &data, QString *error = nullptr,
    const TargetFolder *folder = nullptr);
bool writeProjectFile(QIODevice *device, const ProjectFileData &data, QString *error = nullptr);

// ---- What the writer puts in the file --------------------------------------------------------

// The playlists of a schedule project and its start-up number:
//  - every project playlist (top to bottom, as listed) whose name some task plays, once;
//  - then the start-up playlist when the schedule has tasks and none of them plays it,
//    with the path of the first project playlist of that name ("" when none);
//  - S = the start-up playlist's position in that table, 0 when it has none.
// With no task the table is empty and S = 0. Names are matched ignoring letter case (the
// players' cards ignore it). taskActions: each task's action (a playlist's file name, or
// "Display ON" / "Display OFF"). startupPlaylist: the selected start-up entry, empty when
// none is selected (then nothing is appended).
struct PlaylistSelection
{
    QList<ProjectPlaylist> playlists;
    int startupNumber = 0;
};
PlaylistSelection selectProjectPlaylists(const QList<ProjectPlaylist> &projectPlaylists,
    const QStringList &taskActions, const QString &startupPlaylist);

// Schedule mode: the selection, named after the project's file name (prjTempHeader) with
// its first ".prj" removed.
ProjectFileData scheduleModeData(const PlaylistSelection &selection, const QString &projectFileName);

// Export mode: the selection with each path replaced by the folder of targetFilePath
// followed by the playlist's name; named after targetFilePath's file name with its first
// ".prj" removed.
ProjectFileData exportModeData(const PlaylistSelection &selection, const QString &targetFilePath);

// Single-playlist mode (a playlist deployment): the editor's playlist rows (name, path),
// S = 1, named after the first row's name with its first ".pll" removed.
ProjectFileData singlePlaylistModeData(const QList<ProjectPlaylist> &playlistRows);

// ---- Reading ------------------------------------------------------------------------------

enum class ProjectFileReadError {
    None,
    CannotOpen, // the file could not be opened or read
    NotProjectFile, // wrong magic, or the file is too large to be a project file
    Truncated, // the file ends inside the 89-byte header
    NoScheduleFile, // the byte at offset 65 is 00
    TooManyPlaylists, // the header announces more than kMaxProjectPlaylists playlists
    UnsafeName, // a playlist name is not a plain file name
};

struct ProjectFileReadResult
{
    ProjectFileReadError error = ProjectFileReadError::None;
    int playlistCount = 0; // N as the header gives it
    int startupNumber = 0; // S as the header gives it
    // The table: N entries, or none when the byte at offset 89 is 00 or missing. Names and
    // paths are stripped of surrounding blanks; an entry the table does not hold (the file
    // or the table ends first) is empty. Every non-empty name is a plain file name.
    QList<ProjectPlaylist> playlists;
    QString unsafeName; // UnsafeName: the name that was refused
    // CannotOpen: why, as a sentence that names the file ("/a/b.prj is a pipe.").
    QString refusal;
    // Where the table does not hold the N playlists its count names, whole: one sentence for
    // the place it ends (inside a name or a path, or before one), one for each playlist
    // without a name, one for a start-up playlist that was not kept. Empty for every file
    // this program writes. An empty path field is no fault: a playlist never saved has none.
    QStringList tableFaults;
    int namesRead = 0; // name fields the table holds whole, from the first
    int pathsRead = 0; // path fields the table holds whole, from the first

    bool ok() const { return error == ProjectFileReadError::None; }
    // notScheduleFileMessage() for every rejection, empty when accepted.
    QString message() const;
    // The playlists to list: those whose names the table holds whole, in table order (all
    // of them when the table is whole). A kept playlist whose path field is missing has an
    // empty path; keptWithoutPath() counts them.
    QList<ProjectPlaylist> keptPlaylists() const;
    // The 0-based table position of each of keptPlaylists(), in the same order.
    QList<int> keptIndexes() const;
    int keptWithoutPath() const;
    // S as a position in keptPlaylists(): S itself when the table is whole; otherwise the
    // kept position of the start-up playlist, 0 when it was not kept.
    int keptStartupNumber() const;
};

// Reads a whole project file and parses it in memory. A rejected file gives an error and no
// playlists; the caller must then stop (no companion file of its folder is loaded).
ProjectFileReadResult decodeProjectFile(const QByteArray &bytes);
ProjectFileReadResult readProjectFile(QIODevice *device);
ProjectFileReadResult readProjectFile(const QString &path);

// The start-up entry to select once the entries have been listed: entry S - 1, none for
// S = 0, the first entry when S is greater than entryCount (none when there is none).
std::optional<int> startupSelectionIndex(int startupNumber, int entryCount);

// ---- Import -------------------------------------------------------------------------------

// The project file that an import writes for a bundle's project file it has read: the
// playlists whose names it read whole (keptPlaylists(), in table order) with S as a position
// among them (keptStartupNumber()), so N and S as read for a whole table; each path
// playlistFolder followed by the name; named after bundleFileName with its first ".prj"
// removed. A playlist the table does not hold whole is left out, never written empty.
ProjectFileData importedProjectData(
    const ProjectFileReadResult &read, const QString &playlistFolder, const QString &bundleFileName);

// ---- Names --------------------------------------------------------------------------------

// text with the first occurrence of suffix removed, ignoring letter case ("Show.PRJ" -> "Show").
QString removeFirstIgnoringCase(const QString &text, QStringView suffix);

} // namespace marlow2
