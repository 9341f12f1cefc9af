#include "deploy/generatedfiles.h"

#include "controls/barcodeini.h"
#include "controls/bcffile.h"
#include "core/safefile.h"
#include "playlistfile/playlistfile.h"
#include "project/projectrules.h"
#include "schedule/schedulefile.h"

#include <QFileInfo>

namespace marlow2::deploy {

const QList<GeneratedFile> &generatedFiles()
{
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
    Q_UNREACHABLE();
}

const GeneratedFile *generatedFileNamed(const QString &name)
{
    const QString trimmed = name.trimmed();
    for (const GeneratedFile &file : generatedFiles()) {
        if (!file.name.isEmpty() && trimmed.compare(file.name, Qt::CaseInsensitive) == 0)
            return &file;
    }
    return nullptr;
}

DirectTrackCodeStore projectDirectTrackCodes(const PlaylistSelection &selection)
{
    QStringList paths;
    for (const ProjectPlaylist &playlist : selection.playlists)
        paths.append(playlist.path);
    DirectTrackCodeStore store;
    openProjectBcfFiles(paths, store);
    return store;
}

namespace {

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// An INI file or the project file: its bytes, written whole or not at all.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, bool ownerOnly = false)
{
    if (QFileInfo(path).fileName().isEmpty())
        return fail(error, QStringLiteral("no file name"));
    QString why;
    if (!writeFileAtomically(path, bytes, &why, ownerOnly))
        return fail(error, why);
    return true;
}

} // namespace

bool writeGeneratedFile(
    GeneratedKind kind, const QString &path, const GeneratedSources &sources, QString *error)
{
    const bool schedule = sources.mode == DeployMode::Schedule;
    switch (kind) {
    case GeneratedKind::Project: {
        const ProjectFileData data = !schedule ? singlePlaylistModeData(sources.editorPlaylists)
            : sources.exportMode               ? exportModeData(sources.selection, path)
                                               : scheduleModeData(sources.selection, sources.projectFileName);
        const std::optional<QByteArray> bytes = encodeProjectFile(data);
        if (!bytes)
            return fail(
                error, QStringLiteral("A project holds at most %1 playlists.").arg(kMaxProjectPlaylists));
        return writeBytes(path, *bytes, error);
    }
    case GeneratedKind::Barcode:
        return writeBytes(path,
            schedule ? barcodeIniData(
                sources.projectCodes, int(sources.selection.playlists.size()), sources.commandKeys)
                     : barcodeIniData(sources.editorTrackCodes, sources.commandKeys),
            error);
    case GeneratedKind::Playlist: {
        pll::SaveOptions options;
        options.deployON = true; // no .bcf beside it
        options.exportBool = sources.exportMode;
        const pll::SaveResult result = pll::savePlaylistFile(path, sources.playlist, options);
        return result.ok || fail(error, result.error);
    }
    case GeneratedKind::Schedule:
        return writeBytes(path, scheduleFileBytes(sources.tasks), error);
    case GeneratedKind::Update:
        return writeBytes(path, updateIniBytes(sources.usbUpdate), error);
    case GeneratedKind::Getlog:
        if (sources.getDatalog)
            return writeBytes(path, getlogIniBytes(), error);
        saveGetlogFile(path, false); // the request is taken back: deleted in any letter case
        return true;
    case GeneratedKind::Virizu:
        return writeBytes(
            path, virizuIniBytes(withNormalizedSyncPaths(sources.sync)), error, /*ownerOnly=*/true);
    }
    return false;
}

} // namespace marlow2::deploy
