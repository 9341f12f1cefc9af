// The Schedule menu's project commands: New, Open, Save and Save As, with the
// unsaved-project question, the reset to an untitled project and the project folder.
// What they read or write of the chosen path is read or written on a medium's task
// (ui/mediumwait.h): the GUI thread gathers what is written and takes in what was read.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/chosenseries.h"
#include "app/filetypes.h"
#include "deploy/deploypage.h"
#include "ui/listbox.h"
#include "ui/shell.h"
#include "playerconfig/usbupdatetab.h"
#include "playerconfig/virizutab.h"
#include "project/projectcompanions.h"
#include "project/projectrules.h"
#include "schedule/schedulepage.h"
#include "ui/dialogs.h"
#include "ui/mediumwait.h"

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

bool kipraSeries(App &app)
{
    return chosenSeries(&app) == PlayerSeries::Kipra;
}

// What a save writes from but the codes, and the codes read from the playlists' .bcf files
// on the medium's task with the save's first look at the disk (readProjectCodes).
struct ReadCodes
{
    deploy::GeneratedSources sources;
    QList<BcfReadStatus> statuses;
    QStringList refusals; // of the unreadable ones

    void read() { statuses = readProjectCodes(sources, &refusals); }
};

// Writes the project file at filePath, named after prjTempHeader, and its companion files
// beside it, all from sources (with their codes, read before), on the medium's task. False
// when any of them could not be written (its message was shown) or the medium did not
// answer (said); files: the project's files as written.
bool writeProject(
    App &app, Shell &w, const QString &filePath, ReadCodes codes, QHash<QString, FileFingerprint> *files)
{
    deploy::GeneratedSources &sources = codes.sources;
    sources.projectFileName = app.prjTempHeader;
    w.controlCodes()->sayUnreadableBcfFiles(codes.statuses, codes.refusals);
    keepSavedProject(app.controlsState(), sources);

    const bool kipra = kipraSeries(app);
    const DocumentWrite project = projectFileWrite(w.dialogParent(), filePath, sources);
    const QList<DocumentWrite> companions
        = projectCompanionWrites(w, QFileInfo(filePath).absolutePath(), kipra, sources);
    QList<std::function<ConfigWriteResult()>> companionWrites;
    for (const DocumentWrite &companion : companions)
        companionWrites << companion.write;
    struct Outcome
    {
        ConfigWriteResult project;
        QList<ConfigWriteResult> companions;
        QHash<QString, FileFingerprint> files;
    };
    const std::optional<Outcome> outcome
        = waitForMediumResult(w.dialogParent(), filePath, MediumAccess::Write,
            [projectWrite = project.write, companionWrites, paths = projectFilePaths(filePath, kipra)] {
                Outcome done;
                done.project = projectWrite();
                if (!done.project)
                    return done;
                // Every file that can be written is, so the new project file never stands
                // beside companions of an older save where only one of them failed.
                bool written = true;
                for (const auto &write : companionWrites) {
                    // A save the operator gave up begins no other file.
                    if (!mediumWorkWanted())
                        return done;
                    done.companions << write();
                    written = written && done.companions.constLast().ok;
                }
                if (written)
                    done.files = FilesOnDisk::fingerprints(paths);
                return done;
            });
    if (!outcome)
        return false;
    project.after(outcome->project);
    if (!outcome->project)
        return false;
    bool written = true;
    for (qsizetype i = 0; i < companions.size(); ++i) {
        companions.at(i).after(outcome->companions.at(i));
        written = written && outcome->companions.at(i).ok;
    }
    if (written && files)
        *files = outcome->files;
    return written;
}

// Asks before Save As replaces the files of a project already there; true for Yes. No,
// Escape and a closed box keep them.
bool mayReplace(Shell &w, const QString &name)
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

// The project's files as they were found after this window opened or saved them (none for
// an untitled project), and the settings they hold, which the settings tabs now show.
void recordProjectFiles(App &app, Shell &w, const QHash<QString, FileFingerprint> &files = {})
{
    if (SchedulePage *page = w.schedulePage()) {
        page->projectFilesOnDisk.clear();
        page->projectFilesOnDisk.record(files);
    }
    // The Kipra series' project keeps no USB update settings.
    const bool titled = !app.prjFullPath.isEmpty();
    UsbUpdateTab *usb = w.usbUpdateTab();
    usb->setProjectSettings(
        titled && !kipraSeries(app) ? std::optional<UsbUpdateSettings>(usb->settings()) : std::nullopt);
    VirizuTab *sync = w.virizuTab();
    sync->setProjectSettings(titled ? std::optional<SyncSettings>(sync->settings()) : std::nullopt);
}

// Asks before a save writes over the files of a project that opened without some of what
// they held, naming what it leaves out; true for Yes. No (the default), Escape and a closed
// box keep the files as they are.
bool mayLeaveOut(Shell &w, const ProjectState &project, const QString &name)
{
    if (project.projectLeftOut.isEmpty())
        return true;
    QStringList lines;
    for (const QString &what : std::as_const(project.projectLeftOut))
        lines << what.left(1).toUpper() + what.mid(1) + u'.';
    Dialogs::MessageRequest request;
    request.title = QStringLiteral("Save");
    request.text = QStringLiteral("The project ( %1 ) could not be read whole when it was opened: saving it "
                                  "over its files leaves out what was not read.\nDo you want to save it?")
                       .arg(name);
    request.informative = lines.join(u'\n');
    request.icon = Dialogs::Icon::Caution;
    request.buttons = { QStringLiteral("Yes"), QStringLiteral("No") };
    request.defaultButton = 1;
    request.escapeButton = 1;
    return Dialogs::instance().showMessage(w.dialogParent(), request) == 0;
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
    Shell *w = shell();
    prjHeader = kUntitledProject;
    prjTempHeader = kUntitledProject;
    prjFullPath.clear();
    m_settingsMarks.clear();
    recordProjectFiles(*this, *w);
    projectState().projectLeftOut.clear();
    w->setTitle(prjHeader + kTitleSuffix);
    w->deployFileListbox()->deleteAllRows();
    w->localPortListbox()->deleteAllRows();
    if (deployState().showBool) {
        if (w->deployPage()->showFLButton)
            w->deployPage()->showFLButton->click(); // hides the deploy page's file list
    }
    // The start-up popup, the playlist list with its hint, the task list, the applied
    // state, the task buttons and the editor's choices.
    if (SchedulePage *page = w->schedulePage())
        page->newProjectReset();
    else
        w->schListbox()->deleteAllRows();
    controlsState().directTrackCodes.clear();
    if (QLineEdit *field = w->deployPage()->deployPathTextField)
        field->clear();
}

void App::openPRJProcessing()
{
    Shell *w = shell();
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Open");
    request.folder = projectState().prjFolder;
    request.filter = FileTypes::pprjFiles().filter();
    const QString chosen = Dialogs::instance().openFile(w->dialogParent(), request);
    if (chosen.isEmpty())
        return;

    // Everything the opening reads is read first; a medium that does not answer leaves the
    // project as it was.
    const QFileInfo file(chosen);
    const QString path = file.absoluteFilePath();
    const std::optional<ProjectFolderRead> read = waitForMediumResult(w->dialogParent(), path,
        MediumAccess::Read,
        [path, kipra = kipraSeries(*this), usbUpdate = w->usbUpdateTab()->settings(),
            sync = w->virizuTab()->settings()] { return readProjectFolder(path, kipra, usbUpdate, sync); });
    if (!read)
        return;

    fprj = path;
    newPRJProcessing();
    if (SchedulePage *page = w->schedulePage())
        page->addPlaylistText->hide();
    // What the reader says about the file (rejected, or not read whole) is said under the
    // name of the project being opened.
    w->setTitle(file.fileName() + kTitleSuffix);
    takeProjectFile(*w, projectState(), controlsState(), transferState(), *read);
    if (projectState().errorPRJBool) {
        // The untitled project stays.
        projectState().errorPRJBool = false;
        w->setTitle(prjHeader + kTitleSuffix);
        return;
    }
    prjTempHeader = file.fileName();
    prjHeader = prjTempHeader;
    prjFullPath = file.absoluteFilePath();
    w->setTitle(prjHeader + kTitleSuffix);
    prjSavedBool = true;
    recordProjectFiles(*this, *w, read->files);
    if (SchedulePage *page = w->schedulePage())
        page->addPushButton->setEnabled(true);
}

void App::PRJSave()
{
    Shell *w = shell();
    // A save tried may have written some of the files: no Apply makes the project saved again.
    m_settingsMarks.clear();
    if (prjFullPath.isEmpty()) {
        prjSavedBool = false;
        PRJSaveAs();
        return;
    }
    if (!mayLeaveOut(*w, projectState(), QFileInfo(prjFullPath).fileName())) {
        prjSavedBool = false;
        return;
    }
    // Another window or program may have saved over the project since this window read or
    // wrote it: its work is not replaced without a question.
    const SchedulePage *page = w->schedulePage();
    struct Look
    {
        QStringList changed;
        ReadCodes codes;
    };
    const std::optional<Look> look = waitForMediumResult(w->dialogParent(), prjFullPath, MediumAccess::Read,
        [recorded = page ? page->projectFilesOnDisk : FilesOnDisk(),
            codes = ReadCodes { projectSaveSourcesWithoutCodes(*w, prjTempHeader), {}, {} }]() mutable {
            codes.read();
            return Look { recorded.changed(), codes };
        });
    if (!look) {
        prjSavedBool = false;
        return;
    }
    if (!look->changed.isEmpty()
        && !mayReplaceChangedDocument(*w, QStringLiteral("project"), QFileInfo(prjFullPath).fileName())) {
        prjSavedBool = false;
        return;
    }
    QHash<QString, FileFingerprint> files;
    if (!writeProject(*this, *w, prjFullPath, look->codes, &files)) {
        // The project stays unsaved: whoever waits for the save does not go on.
        prjSavedBool = false;
        return;
    }
    prjHeader = prjTempHeader;
    w->setTitle(prjHeader + kTitleSuffix);
    prjSavedBool = true;
    recordProjectFiles(*this, *w, files);
    projectState().projectLeftOut.clear(); // the files hold what the window holds
}

void App::PRJSaveAs()
{
    Shell *w = shell();
    m_settingsMarks.clear(); // as for Save
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Save");
    request.folder = projectState().prjFolder;
    request.filter = FileTypes::pprjFiles().filter();
    request.suggestedName = offeredProjectFileName(prjHeader, prjTempHeader);
    // A typed name of a project's folder names that project, which the question below
    // asks about; no other folder is a name.
    request.documentFolder = [](const QString &folder) { return isProjectFolder(folder); };
    // The series' name rule is said in the dialog, which stays open for another name.
    request.nameRefusal = [rule = chosenFileNameRule(this)](const QString &name) {
        return projectFileNameError(name, rule);
    };
    const QString chosen = Dialogs::instance().saveFile(w->dialogParent(), request);
    if (chosen.isEmpty() || prjSavedBool)
        return;

    // What the chosen path holds, and the playlists' codes, read at once.
    struct Look
    {
        SaveAsTarget target;
        QString replaced;
        ReadCodes codes;
    };
    const std::optional<Look> look = waitForMediumResult(w->dialogParent(), chosen, MediumAccess::Read,
        [chosen, kipra = kipraSeries(*this),
            codes = ReadCodes { projectSaveSourcesWithoutCodes(*w, prjTempHeader), {}, {} }]() mutable {
            Look found { projectSaveAsTarget(chosen), {}, {} };
            if (found.target.location)
                found.replaced = projectFilesReplaced(*found.target.location, kipra);
            codes.read();
            found.codes = codes;
            return found;
        });
    if (!look) {
        prjSavedBool = false;
        return;
    }
    const SaveAsTarget &target = look->target;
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
        QString replaced = look->replaced;
        if (!replaced.isEmpty() && target.folderChosen)
            replaced = QFileInfo(location->folderPath).fileName(); // as the operator named it
        if (!replaced.isEmpty() && !mayReplace(*w, replaced)) {
            prjSavedBool = false;
            return;
        }
        if (location->filePath == prjFullPath && !mayLeaveOut(*w, projectState(), name)) {
            prjSavedBool = false;
            return;
        }
    }
    QString error;
    if (!target.enclosingProject.isEmpty()) {
        error = QStringLiteral("The project folder ( ") + target.enclosingProject
            + QStringLiteral(" ) cannot hold another project.");
    } else if (!location) {
        error = projectFolderNameError(name);
    } else {
        const QString folder = location->folderPath;
        const std::optional<std::pair<bool, QString>> made
            = waitForMediumResult(w->dialogParent(), folder, MediumAccess::Write, [folder] {
                  QString why;
                  const bool ok = createProjectFolder(folder, &why);
                  return std::pair { ok, why };
              });
        if (!made) {
            prjSavedBool = false;
            return;
        }
        if (!made->first) {
            error = made->second;
            if (error.isEmpty())
                error = QStringLiteral("The folder ") + folder + QStringLiteral(" could not be created.");
        }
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
    QHash<QString, FileFingerprint> files;
    if (!writeProject(*this, *w, fprj, look->codes, &files)) {
        prjTempHeader = previousName;
        fprj = previousFile;
        prjSavedBool = false;
        return;
    }
    prjSavedBool = true;
    prjFullPath = fprj;
    prjTempHeader = name;
    prjHeader = name;
    w->setTitle(prjHeader + kTitleSuffix);
    recordProjectFiles(*this, *w, files);
    projectState().projectLeftOut.clear(); // the files hold what the window holds
}

} // namespace marlow2
