/*
 * Writes each generated file of a deployment from one GeneratedSources, found in a single static
 * table of kind, fixed name and folder rule. writeGeneratedFile picks the bytes by kind and mode
 * and hands them to writeBytes, which writes the whole file either straight to the path or through
 * a TargetFolder. The playlist goes through the playlist saver instead, with the same folder.
 * GETLOG.INI is the one kind that may be removed rather than written. A failure comes back as
 * false, with the reason in error and, through a folder, the system's error number in code.
 */
#include "deploy/generatedfiles.h"

#include "controls/barcodeini.h"
#include "controls/bcffile.h"
#include "core/safefile.h"
#include "core/targetfolder.h"
#include "playlistfile/playlistfile.h"
#include "project/projectrules.h"
#include "schedule/schedulefile.h"

#include <QDir>
#include <QFileInfo>

namespace marlow2::deploy {

const QList<GeneratedFile> &generatedFiles()
{
    // Built once on the first call and never changed, so the references and pointers the lookups
    // below hand out stay valid for the whole run; each of the seven kinds has exactly one row.
    static const QList<GeneratedFile> table {
        { GeneratedKind::Project, kProjectFileName, FolderRule::MediaFolder },
        { GeneratedKind::Barcode, kProjectBarcodeIni, FolderRule::MediaFolder },
        { GeneratedKind::Playlist, {}, FolderRule::MediaFolder },
        { GeneratedKind::Schedule, kProjectScheduleIni, FolderRule::MediaFolder },
        { GeneratedKind::Update, kProjectUpdateIni, FolderRule::Root },
        { GeneratedKind::Getlog, kProjectGetlogIni, FolderRule::Root },
        { GeneratedKind::Virizu, kProjectVirizuIni, FolderRule::MediaFolder },
    };
    return table;
}

const GeneratedFile &generatedFile(GeneratedKind kind)
{
    for (const GeneratedFile &file : generatedFiles()) {
        if (file.kind == kind)
            return file;
    }
    // Every GeneratedKind has a row in the table, so the loop returns for any value of the enum.
    Q_UNREACHABLE();
}

const GeneratedFile *generatedFileNamed(const QString &name)
{
    const QString trimmed = name.trimmed();
    for (const GeneratedFile &file : generatedFiles()) {
        // The playlist row's name is empty and skipped here, so no name, not even an empty one,
        // finds it.
        if (!file.name.isEmpty() && trimmed.compare(file.name, Qt::CaseInsensitive) == 0)
            return &file;
    }
    return nullptr;
}

DirectTrackCodeStore projectDirectTrackCodes(const PlaylistSelection &selection)
{
    QStringList paths;
    // The paths are gathered in the selection's order and handed over in one call.
    for (const ProjectPlaylist &playlist : selection.playlists)
        paths.append(playlist.path);
    DirectTrackCodeStore store;
    openProjectBcfFiles(paths, store);
    return store;
}

namespace {

bool fail(QString *error, const QString &why)
{
    // Stores why only when the caller asked for a reason, and returns false so that a failing
    // branch can end with return fail(...).
    if (error)
        *error = why;
    return false;
}

// An INI file or the project file: its bytes, written whole or not at all, through folder
// when given.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, const TargetFolder *folder,
    int *code)
{
    // Through a folder only the file name is used, since the folder already stands for path's
    // directory; a path ending in a separator gives an empty name and is refused.
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    QString why;
    if (!folder)
        return writeFileAtomically(path, bytes, &why) || fail(error, why);
    if (!folder->writeFile(name, bytes, false, &why)) {
        // errno is read right after the folder's write fails, before anything else can change it.
        if (code)
            *code = errno;
        return fail(error, why);
    }
    return true;
}

// GETLOG.INI taken back from folder's door: deleted in any letter case, as the reader finds it
// in any.
void withdrawGetlog(const TargetFolder &folder, const QString &name)
{
    // Hidden and system entries are listed too, so a copy the listing would otherwise skip is
    // still found; every entry matching in any letter case is removed, e.g. both getlog.ini and
    // GETLOG.INI.
    const QStringList entries = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            folder.remove(entry);
    }
}

} // namespace

bool writeGeneratedFile(GeneratedKind kind, const QString &path, const GeneratedSources &sources, QString *error,
    const TargetFolder *folder, int *code)
{
    // Cleared first, so a success, or a failure that is not the system's, leaves 0.
    if (code)
        *code = 0;
    const bool schedule = sources.mode == DeployMode::Schedule;
    switch (kind) {
    case GeneratedKind::Project: {
        // Playlist mode writes the editor's playlist row; schedule mode writes the selection, and
        // for an export the written path is passed so that each playlist's path is moved beside
        // it.
        const ProjectFileData data = !schedule ? singlePlaylistModeData(sources.editorPlaylists)
            : sources.exportMode               ? exportModeData(sources.selection, path)
                                               : scheduleModeData(sources.selection, sources.projectFileName);
        const std::optional<QByteArray> bytes = encodeProjectFile(data);
        // encodeProjectFile gives nothing when the project holds more playlists than it can
        // encode, the only reason reported here.
        if (!bytes)
            return fail(
                error, QStringLiteral("A project holds at most %1 playlists.").arg(kMaxProjectPlaylists));
        return writeBytes(path, *bytes, error, folder, code);
    }
    case GeneratedKind::Barcode:
        return writeBytes(path,
            schedule ? barcodeIniData(
                sources.projectCodes, int(sources.selection.playlists.size()), sources.commandKeys)
                     : barcodeIniData(sources.editorTrackCodes, sources.commandKeys),
            error, folder, code);
    case GeneratedKind::Playlist: {
        pll::SaveOptions options;
        options.deployON = true; // no .bcf beside it
        options.exportBool = sources.exportMode;
        options.folder = folder;
        const pll::SaveResult result = pll::savePlaylistFile(path, sources.playlist, options);
        // The saver's own code is passed on whether or not it failed.
        if (code)
            *code = result.code;
        return result.ok || fail(error, result.error);
    }
    case GeneratedKind::Schedule:
        return writeBytes(path, scheduleFileBytes(sources.tasks), error, folder, code);
    case GeneratedKind::Update:
        return writeBytes(path, updateIniBytes(sources.usbUpdate), error, folder, code);
    case GeneratedKind::Getlog:
        if (sources.getDatalog)
            return writeBytes(path, getlogIniBytes(), error, folder, code);
        // With getDatalog clear the file is taken away, not written, and the result is true even
        // when there was nothing to remove.
        if (folder)
            withdrawGetlog(*folder, QFileInfo(path).fileName());
        else
            saveGetlogFile(path, false); // the request is taken back: deleted in any letter case
        return true;
    case GeneratedKind::Virizu:
        return writeBytes(path, virizuIniBytes(withNormalizedSyncPaths(sources.sync)), error, folder, code);
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace marlow2::deploy
