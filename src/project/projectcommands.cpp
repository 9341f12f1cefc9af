// The Schedule menu's project commands: New, Open, Save and Save As, with the
// unsaved-project question, the reset to an untitled project and the project folder.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/chosenseries.h"
#include "app/filetypes.h"
#include "app/window1.h"
#include "playlist/playlistpage.h"
#include "project/projectcompanions.h"
#include "project/projectrules.h"
#include "schedule/schedulepage.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace marlow2 {

namespace {

// The unsaved-project question before New and Open; true when the command may go on.
bool askAboutUnsavedProject(App &app)
{
    return !app.projectUnsaved() || app.askToSaveProject(1).mayGoOn();
}

// Writes the project file at filePath, named after prjTempHeader, and its companion files
// beside it, all from what is gathered once here. False when any of them could not be
// written (its message was shown).
bool writeProject(App &app, Window1 &w, const QString &filePath)
{
    const deploy::GeneratedSources sources = projectSaveSources(w, app.prjTempHeader);
    keepSavedProject(w, sources);
    return w.saveProjectFile(filePath, sources)
        && saveProjectCompanions(
            w, QFileInfo(filePath).absolutePath(), chosenSeries(&app) == PlayerSeries::Kipra, sources);
}

// Asks before Save As replaces the files of a project already there; true for Yes. No,
// Escape and a closed box keep them.
bool mayReplace(Window1 &w, const QString &name)
{
    Dialogs::MessageRequest request;
    request.title = QStringLiteral("Save");
    request.text = name + QStringLiteral(" already exists.\nDo you want to replace it?");
    request.icon = Dialogs::Icon::Caution;
    request.buttons = { QStringLiteral("Yes"), QStringLiteral("No") };
    request.defaultButton = 1;
    request.escapeButton = 1;
    return Dialogs::instance().showMessage(w.dialogParent(), request) == 0;
}

// The project's files as they are now, after this window opened or saved them.
void recordProjectFiles(App &app, Window1 &w)
{
    if (SchedulePage *page = w.schedulePage()) {
        page->projectFilesOnDisk.clear();
        if (!app.prjFullPath.isEmpty())
            page->projectFilesOnDisk.record(
                projectFilePaths(app.prjFullPath, chosenSeries(&app) == PlayerSeries::Kipra));
    }
}

} // namespace

void App::_NewPRJFile_Action()
{
    if (askAboutUnsavedProject(*this))
        newPRJProcessing();
}

void App::PRJOpen()
{
    if (askAboutUnsavedProject(*this))
        openPRJProcessing();
}

void App::newPRJProcessing()
{
    Window1 *w = window1();
    prjHeader = kUntitledProject;
    prjTempHeader = kUntitledProject;
    prjFullPath.clear();
    recordProjectFiles(*this, *w);
    w->setWindowTitle(prjHeader + kTitleSuffix);
    w->deployFileListbox->deleteAllRows();
    w->localPortListbox->deleteAllRows();
    if (w->showBool) {
        if (w->showFLButton)
            w->showFLButton->click(); // hides the deploy page's file list
    }
    // The start-up popup, the playlist list with its hint, the task list, the applied
    // state, the task buttons and the editor's choices.
    if (SchedulePage *page = w->schedulePage())
        page->newProjectReset();
    else
        w->schListbox->deleteAllRows();
    w->directTrackCodes.clear();
    if (QLineEdit *field = w->deployPathTextField)
        field->clear();
}

void App::openPRJProcessing()
{
    Window1 *w = window1();
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Open");
    request.folder = w->prjFolder;
    request.filter = FileTypes::pprjFiles().filter();
    const QString chosen = Dialogs::instance().openFile(w->dialogParent(), request);
    if (chosen.isEmpty())
        return;

    const QFileInfo file(chosen);
    fprj = file.absoluteFilePath();
    w->copyPathStr = file.absolutePath() + QLatin1Char('/');
    newPRJProcessing();
    if (SchedulePage *page = w->schedulePage())
        page->addPlaylistText->hide();
    // What the reader says about the file (rejected, or not read whole) is said under the
    // name of the project being opened.
    w->setWindowTitle(file.fileName() + kTitleSuffix);
    w->openProjectFile(file.absoluteFilePath());
    if (w->errorPRJBool) {
        // The untitled project stays.
        w->errorPRJBool = false;
        w->setWindowTitle(prjHeader + kTitleSuffix);
        return;
    }
    prjTempHeader = file.fileName();
    prjHeader = prjTempHeader;
    prjFullPath = file.absoluteFilePath();
    w->setWindowTitle(prjHeader + kTitleSuffix);
    if (PlaylistPage *playlists = w->playlistPage())
        playlists->storeToPllNamePathArray();
    prjSavedBool = true;
    recordProjectFiles(*this, *w);
    if (SchedulePage *page = w->schedulePage())
        page->addPushButton->setEnabled(true);
}

void App::PRJSave()
{
    Window1 *w = window1();
    if (prjFullPath.isEmpty()) {
        prjSavedBool = false;
        PRJSaveAs();
        return;
    }
    // Another window or program may have saved over the project since this window read or
    // wrote it: its work is not replaced without a question.
    const SchedulePage *page = w->schedulePage();
    if (page && !page->projectFilesOnDisk.changed().isEmpty()
        && !mayReplaceChangedDocument(*w, QStringLiteral("project"), QFileInfo(prjFullPath).fileName())) {
        prjSavedBool = false;
        return;
    }
    if (!writeProject(*this, *w, prjFullPath)) {
        // The project stays unsaved: whoever waits for the save does not go on.
        prjSavedBool = false;
        return;
    }
    prjHeader = prjTempHeader;
    w->setWindowTitle(prjHeader + kTitleSuffix);
    prjSavedBool = true;
    recordProjectFiles(*this, *w);
}

void App::PRJSaveAs()
{
    Window1 *w = window1();
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Save");
    request.folder = w->prjFolder;
    request.filter = FileTypes::pprjFiles().filter();
    request.suggestedName = offeredProjectFileName(prjHeader, prjTempHeader);
    // A typed name of a project's folder names that project, which the question below
    // asks about; no other folder is a name.
    request.documentFolder = [](const QString &folder) { return isProjectFolder(folder); };
    const QString chosen = Dialogs::instance().saveFile(w->dialogParent(), request);
    if (chosen.isEmpty() || prjSavedBool)
        return;

    const SaveAsTarget target = projectSaveAsTarget(chosen);
    const std::optional<ProjectLocation> &location = target.location;
    const QString name = QFileInfo(location ? location->filePath : chosen).fileName();
    const QString refusal = projectFileNameError(name, chosenFileNameRule(this));
    if (!refusal.isEmpty()) {
        Dialogs::instance().message(w->dialogParent(), refusal);
        prjSavedBool = false;
        return;
    }

    // The dialog sees only the chosen file beside the project folder, never the files of
    // an existing project inside it: ask before they are replaced.
    if (location) {
        QString replaced = projectFilesReplaced(*location, chosenSeries(this) == PlayerSeries::Kipra);
        if (!replaced.isEmpty() && target.folderChosen)
            replaced = QFileInfo(location->folderPath).fileName(); // as the operator named it
        if (!replaced.isEmpty() && !mayReplace(*w, replaced)) {
            prjSavedBool = false;
            return;
        }
    }
    QString error;
    if (!target.enclosingProject.isEmpty()) {
        error = QStringLiteral("The project folder ( ") + target.enclosingProject
            + QStringLiteral(" ) cannot hold another project.");
    } else if (!location) {
        error = QStringLiteral("The filename ( ") + name + QStringLiteral(" ) cannot name a project folder.");
    } else if (!createProjectFolder(location->folderPath, &error)) {
        if (error.isEmpty())
            error = QStringLiteral("The folder ") + location->folderPath
                + QStringLiteral(" could not be created.");
    }
    if (!error.isEmpty()) {
        Dialogs::instance().message(w->dialogParent(), error, {}, Dialogs::Icon::Caution);
        prjSavedBool = false;
        return;
    }

    // The project file writer names the project after prjTempHeader; a failed save puts
    // back the name and the file of the project as it was.
    const QString previousName = prjTempHeader;
    const QString previousFile = fprj;
    prjTempHeader = name;
    fprj = location->filePath;
    if (!writeProject(*this, *w, fprj)) {
        prjTempHeader = previousName;
        fprj = previousFile;
        prjSavedBool = false;
        return;
    }
    w->copyPathStr = location->folderPath + QLatin1Char('/');
    prjSavedBool = true;
    prjFullPath = fprj;
    prjTempHeader = name;
    prjHeader = name;
    w->setWindowTitle(prjHeader + kTitleSuffix);
    recordProjectFiles(*this, *w);
}

} // namespace marlow2
