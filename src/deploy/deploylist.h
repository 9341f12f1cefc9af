#pragma once

// The deploy list as plain data: one DeployRow per file that a deployment writes or copies
// (the project file, the barcode, schedule and settings INI files, the playlists and their
// media files), the rule that builds it for a playlist or a project, and the plan that
// turns its rows into the steps of a deployment into a folder.
//
// The window's two lists (deployFileListbox and localPortListbox) are filled from the rows
// built here; a row's cells are, in order: file name, size text, modification date, source
// path (empty for a file generated at deployment and for a missing file), length in bytes.

#include "core/sourcefile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace marlow2 {

struct ProjectPlaylist;

namespace deploy {

// Names of the generated files, as their rows spell them (the INI files are named by
// project/projectrules.h).
inline constexpr char16_t kProjectFileName[] = u"DEFAULT.PRJ";
inline constexpr char16_t kMediaFolderName[] = u"media";

enum class DeployMode { None, Playlist, Schedule };

struct DeployRow
{
    QString name; // cell 0: the row's key
    QString sizeText; // cell 1
    QString date; // cell 2
    QString path; // cell 3: the file to copy; empty for a generated or a missing file
    QString length; // cell 4: bytes as decimal text
    QString picture; // the row picture's name in the resources; empty for none
    bool upload = true; // the row goes into the upload list as well
    QString missingName; // a missing-file row: the name of the file the track names
    QString missingReason; // a missing-file row: why its file was not taken, in the row's words

    QStringList cells() const { return { name, sizeText, date, path, length }; }
};

// The picture of a media file's row by the text after the first "." of its name.
QString mediaPicture(const QString &fileName);
// A modification date as the list shows it: "2009-03-05 14:07:09", local time.
QString dateText(const QDateTime &modified);

// Where a track's media file was found: the path taken with what the system told of it, or
// none (found empty) and why: the first reason other than its absence, so that a folder or
// an emptied file in the track's place is named as such.
struct TrackFileLook
{
    QString found;
    SourceIdentity identity;
    SourceJudgement refused { SourceFault::Missing };
};

// Looks for a track's media file. Under project lookup (projectFolder not empty) the file of
// the same name in that folder wins over the stored path; a file is taken when the rule of
// core/sourcefile.h sends it (no empty file) and it opens to be read. A path that reachable refuses is not looked
// at: missing.
TrackFileLook lookForTrackFile(const QString &storedPath, const QString &projectFolder,
    const std::function<bool(const QString &path)> &reachable = {});

// The rows of one list while it is built, with an index of names so that the same-name
// rule (a file replaces the earlier row of its name) costs no search.
class DeployRows
{
public:
    // The rows' dates are in the time zone as it is when the rows are begun.
    DeployRows();
    void reserve(qsizetype rows);
    // Appends a row (the generated files and playlists).
    DeployRow &append(DeployRow row);

    // One media file of a playlist, looked for by lookForTrackFile. A found file takes out
    // the first earlier row of its name (letter case ignored) and is appended; a missing one
    // is appended as a missing-file row. A found file whose name holds a control character is
    // refused: no row, and the message that names it is returned (empty otherwise). A
    // missing-file row for a path that holds something else (a folder, a pipe, an empty file)
    // carries that reason.
    QString addTrackFile(const QString &storedPath, const QString &projectFolder,
        const std::function<bool(const QString &path)> &reachable = {});
    // The same with the file already looked for (look is lookForTrackFile's answer for the
    // same track).
    // knownName names the file of a track that has no path (one the editor found missing):
    // its row's report names that file.
    QString addTrackFile(const QString &storedPath, const QString &projectFolder, const TrackFileLook &look,
        const QString &knownName = {});

    // The rows left, in order.
    QList<DeployRow> rows() const;

private:
    void takeOut(const QString &name);

    std::vector<DeployRow> m_rows;
    std::vector<bool> m_removed;
    QHash<QString, QList<int>> m_byName; // case-folded name -> rows still in the list
};

// A track's media file to look for: the path the playlist stores, and the project's folder
// under project lookup (empty otherwise).
struct TrackFileAsk
{
    QString storedPath;
    QString projectFolder;
};

// What the builder reads of the window.
struct DeployBuildInput
{
    DeployMode mode = DeployMode::None;
    bool kipra = false, lurna = false;
    // Playlist deploy: the editor's playlist file name and each track's path.
    QString editorPlaylistName;
    QStringList trackPaths;
    // Per track, the name of its file as the playlist file stores it: a track the editor found
    // missing has an empty path but keeps that name, which the deployment's report gives.
    QStringList trackNames;
    // Schedule deploy: the project's playlists as its file lists them, and the project file
    // (its folder is where a missing playlist or media file is looked for).
    QList<ProjectPlaylist> playlists;
    QString projectFilePath;
    bool schedulePage = false; // MainPage 1: SCHEDULE.INI may join
    bool scheduleApplied = false, usbApplied = false, getDatalog = false, virizuApplied = false;
    // Asked before a track's file or a project's playlist is looked at, on the builder's
    // thread: false takes it as missing, untouched (its medium does not answer and the
    // operator went on without it). Empty: every file is looked at.
    std::function<bool(const QString &path)> reachable;
    // When given, looks for the media files of a playlist's tracks in place of the builder
    // (asks in the playlist's order): each answer as lookForTrackFile gives it, in the same
    // order; reachable is then asked of the playlists alone.
    std::function<QList<TrackFileLook>(const QList<TrackFileAsk> &asks)> lookForTrackFiles;
};

struct DeployBuild
{
    QList<DeployRow> rows; // the deploy list; the upload list is the rows with upload set
    double totalSize = 0; // the rows' lengths before the settings files
    QStringList messages; // the playlist reader's messages, in order
};

DeployBuild buildDeployList(const DeployBuildInput &input);

// ---- the run into a folder ----

enum class GeneratedKind;

struct DeployStep
{
    enum Kind {
        Copy, // copy source to target
        Generated, // written by the writer of its entry in the table of generated files
        Missing, // nothing to copy: listed in the warning
        Refused, // the name is no plain file name: listed in the warning
        PassedOver, // UPDATE.INI and GETLOG.INI for the Kipra series
    };
    Kind kind = PassedOver;
    GeneratedKind generated {}; // for Generated
    QString name; // the row's name
    QString source;
    QString target; // full path of the file in the target (empty for the last three kinds)
    QString reason; // for Missing and Refused
    QString reportName; // the file the warning names (the row's name unless the row names none)
};

struct DeployPlanInput
{
    QList<QStringList> rows; // each row's cells as the deploy list holds them
    QStringList missingNames; // per row: the missing file's name (DeployRow::missingName)
    QStringList missingReasons; // per row: why it is missing (DeployRow::missingReason)
    QString root; // the folder chosen
    bool kipra = false;
    DeployMode mode = DeployMode::None;
    QString editorPlaylistName; // the editor's playlist file name
};

// The folder that takes every file but UPDATE.INI and GETLOG.INI.
QString mediaFolder(const QString &root, bool kipra);
QList<DeployStep> planDeployment(const DeployPlanInput &input);

} // namespace deploy
} // namespace marlow2
