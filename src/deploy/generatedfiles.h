#pragma once

// The files a deployment generates, in one table: each one's name, the writer that makes it
// and the folder of the target it lands in. The run into a folder, the upload to a player or
// server and the export all look their generated files up here; each keeps only its own rule
// for which rows it writes.
//
// Every writer takes what it writes from a GeneratedSources, gathered once before the files
// are written, so the files do not depend on one another or on the order they are written in.
// A writer reports its failure with the reason and shows nothing itself.

#include "controls/codestore.h"
#include "controls/commandkeys.h"
#include "deploy/deploylist.h"
#include "playerconfig/usbupdatefiles.h"
#include "playerconfig/virizufile.h"
#include "playlistfile/playlistdata.h"
#include "project/projectfile.h"
#include "schedule/scheduletask.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace marlow2 {
class TargetFolder;
}

namespace marlow2::deploy {

enum class GeneratedKind { Project, Barcode, Playlist, Schedule, Update, Getlog, Virizu };

// UPDATE.INI and GETLOG.INI: written for a card or drive only, and never for the Kipra series.
inline bool isUpdateFile(GeneratedKind kind)
{
    return kind == GeneratedKind::Update || kind == GeneratedKind::Getlog;
}

// Where a generated file lands: the media folder (the chosen folder itself for the Kipra
// series) or the chosen folder.
enum class FolderRule { MediaFolder, Root };

struct GeneratedFile
{
    GeneratedKind kind;
    QStringView name; // the fixed name; empty for the playlist, which takes its row's name
    FolderRule folder;
};

// The table, in the order a project's own folder lists its files.
const QList<GeneratedFile> &generatedFiles();
const GeneratedFile &generatedFile(GeneratedKind kind);
// The entry whose fixed name is name (surrounding blanks and letter case ignored); null when
// none is (a playlist's row is found by each path's own rule).
const GeneratedFile *generatedFileNamed(const QString &name);

// What the writers write from, as the document stood when gathered.
struct GeneratedSources
{
    DeployMode mode = DeployMode::Playlist;
    // DEFAULT.PRJ: in schedule mode the project's playlists and start-up number, named after
    // projectFileName; with exportMode each playlist's path is moved beside the written file.
    PlaylistSelection selection;
    QString projectFileName;
    bool exportMode = false;
    // in playlist mode: the editor's playlist row (name, path)
    QList<ProjectPlaylist> editorPlaylists;
    // BARCODE.INI: the command keys, and the direct-track codes: of every project playlist in
    // schedule mode (read from their .bcf files), of the editor's tracks otherwise.
    QList<CommandKey> commandKeys;
    DirectTrackCodeStore projectCodes;
    QStringList editorTrackCodes;
    // the editor's playlist
    pll::PlaylistData playlist;
    QList<ScheduleTask> tasks;
    UsbUpdateSettings usbUpdate;
    bool getDatalog = false;
    SyncSettings sync;
};

// The direct-track codes of a schedule project's playlists, read from their .bcf files.
DirectTrackCodeStore projectDirectTrackCodes(const PlaylistSelection &selection);

// Writes the file of kind at path (the full path). GETLOG.INI is written while getDatalog is
// set and deleted (in any letter case) while it is not. False with the reason in error when
// the file could not be written. With folder (the door of path's folder inside a target: a
// deployment's staging and target, an export's bundle), the file is made, replaced or
// removed through it, and a link in its place is refused; without, path is the file the
// operator chose (a project's Save), a link there followed. With folder, a failure of the
// system's gives its error number in code (else 0).
bool writeGeneratedFile(GeneratedKind kind, const QString &path, const GeneratedSources &sources,
    QString *error = nullptr, const TargetFolder *folder = nullptr, int *code = nullptr);

} // namespace marlow2::deploy
