// The project file as the pages hold it: the writer and the taking in of the schedule page's
// project (projectFileWrite, takeProjectFile), what a project save writes from, and the
// codes a save keeps. The file format is the core's (project/projectfile.h); these functions
// collect the pages' state and fill it.

#include "ui/shell.h"
#include "controls/controlcodes.h"
#include "core/visiblename.h"
#include "project/projectcompanions.h"
#include "project/projectfile.h"
#include "schedule/schedulepage.h"
#include "ui/listbox.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QFileInfo>

namespace marlow2 {

namespace {

// The schedule page's playlists that the project file lists, and its start-up number.
PlaylistSelection projectSelection(Shell &w)
{
    const SchedulePage *page = w.schedulePage();
    if (!page)
        return {};
    return selectProjectPlaylists(page->projectPlaylists(), page->taskActions(), page->startupPlaylist());
}

} // namespace

QString projectFileWriteFailure(const QString &path)
{
    return QStringLiteral("The project file ( ") + visibleName(QFileInfo(path).fileName())
        + QStringLiteral(" ) could not be written.");
}

deploy::GeneratedSources projectSaveSources(Shell &w, const QString &projectFileName)
{
    deploy::GeneratedSources sources = projectSaveSourcesWithoutCodes(w, projectFileName);
    QStringList refusals;
    const QList<BcfReadStatus> statuses = readProjectCodes(sources, &refusals);
    w.controlCodes()->sayUnreadableBcfFiles(statuses, refusals);
    return sources;
}

deploy::GeneratedSources projectSaveSourcesWithoutCodes(Shell &w, const QString &projectFileName)
{
    deploy::GeneratedSources sources;
    sources.mode = deploy::DeployMode::Schedule;
    sources.selection = projectSelection(w);
    sources.projectFileName = projectFileName;
    sources.commandKeys = w.controlCodes()->commandKeys();
    return sources;
}

QList<BcfReadStatus> readProjectCodes(deploy::GeneratedSources &sources, QStringList *refusals)
{
    // Each playlist's direct-track codes go to its own table position.
    QStringList paths;
    for (const ProjectPlaylist &playlist : std::as_const(sources.selection.playlists))
        paths.append(playlist.path);
    return openProjectBcfFiles(paths, sources.projectCodes, refusals);
}

void keepSavedProject(ControlsState &controls, const deploy::GeneratedSources &sources)
{
    controls.directTrackCodes = sources.projectCodes;
}

DocumentWrite projectFileWrite(QWidget *parent, const QString &path, const deploy::GeneratedSources &sources)
{
    return { [path, sources] {
                QString reason;
                if (!deploy::writeGeneratedFile(deploy::GeneratedKind::Project, path, sources, &reason))
                    return ConfigWriteResult::failure(projectFileWriteFailure(path), reason);
                return ConfigWriteResult::success();
            },
        [parent](const ConfigWriteResult &result) {
            if (!result)
                Dialogs::instance().message(parent, result.message, result.reason, Dialogs::Icon::Caution);
        } };
}

void takeProjectFile(Shell &w, ProjectState &project, ControlsState &controls, const TransferState &transfers,
    const ProjectFolderRead &folderRead)
{
    const ProjectFileReadResult &read = folderRead.project;
    if (read.error != ProjectFileReadError::CannotOpen && !transfers.ftpModeBool)
        w.localPortListbox()->deleteAllRows();
    if (!read.ok()) {
        // A rejected file stops here: no companion file of its folder is loaded.
        Dialogs::instance().message(w.dialogParent(), read.message(), read.refusal);
        project.errorPRJBool = true;
        return;
    }

    // A table cut short lists the playlists it holds whole, and no guessed start-up entry.
    const QList<ProjectPlaylist> playlists = read.keptPlaylists();
    const int startupNumber = read.keptStartupNumber();
    SchedulePage *page = w.schedulePage();
    if (page)
        page->setProjectPlaylists(playlists);

    QList<DamagedProjectFile> damaged;
    if (std::optional<DamagedProjectFile> table = damagedProjectTable(folderRead))
        damaged.append(*table);
    damaged += loadProjectCompanions(w, controls, folderRead);
    // A save over these files asks first, naming what it leaves out.
    project.projectLeftOut.clear();
    for (const DamagedProjectFile &file : std::as_const(damaged))
        project.projectLeftOut << file.leftOut;

    if (page) {
        const std::optional<int> index
            = startupSelectionIndex(startupNumber, page->startUPplaylistComboBox->count());
        page->setStartupPlaylistIndex(index.value_or(-1));
    }
    // Said as the project opens, before anything can be saved over what was not read.
    for (const DamagedProjectFile &file : damaged)
        sayDamagedProjectFile(w.dialogParent(), file);
}

} // namespace marlow2
