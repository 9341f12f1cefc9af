// The playlist commands of the application object: New, Open, Save, Save As, the opening
// of a project playlist by a double-click on the Schedule page, and Add Playlist.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/chosenseries.h"
#include "app/filetypes.h"
#include "app/pages.h"
#include "app/toolbar1.h"
#include "ui/shell.h"
#include "controls/bcffile.h"
#include "core/visiblename.h"
#include "playlist/playlistcolumns.h"
#include "playlist/playlistpage.h"
#include "playlistfile/playlistfile.h"
#include "project/projectcompanions.h"
#include "project/projectrules.h"
#include "schedule/schedulecolumns.h"
#include "schedule/schedulepage.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/mediumwait.h"
#include "ui/pictures.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace marlow2 {

namespace {

Dialogs::FileRequest playlistDialog(const ProjectState &project, const QString &title)
{
    Dialogs::FileRequest request;
    request.title = title;
    request.folder = project.playlistFolder;
    request.filter = FileTypes::ppllFiles().filter();
    return request;
}

// The project's playlist list on the Schedule page (column 0 name, column 1 path).
ListBox *projectPlaylistList(const Shell *w)
{
    return w->schedulePage() ? w->schedulePage()->openPlayListBox : nullptr;
}

// A failed write leaves the playlist unsaved and says so: which file (the playlist file or
// its .bcf) could not be written, and why.
void showSaveFailure(Shell *w, const QString &name, const QString &failedFile, const QString &reason)
{
    Dialogs::instance().message(w->windowWidget(),
        QStringLiteral("The playlist ( ") + name + QStringLiteral(" ) could not be saved."),
        visibleName(QFileInfo(failedFile).fileName()) + QStringLiteral(": ") + reason,
        Dialogs::Icon::Caution);
}

// The playlist's files as they were read on the medium's task, after this window opened or
// saved them.
void recordPlaylistFiles(PlaylistPage &page, const QHash<QString, FileFingerprint> &files)
{
    page.playlistFilesOnDisk.clear();
    page.playlistFilesOnDisk.record(files);
}

// Writes the playlist file at path and its .bcf from the editor on the medium's task, and
// records them as written. False when they could not be written (said, naming name) or the
// medium did not answer (said).
bool writePlaylist(Shell *w, PlaylistPage &page, const QString &path, const QString &name)
{
    struct Written
    {
        pll::SaveResult result;
        QHash<QString, FileFingerprint> files;
    };
    const std::optional<Written> written
        = waitForMediumResult(w->windowWidget(), path, MediumAccess::Write, [path, write = page.playlistFileWrite(path)] {
              Written done { write(), {} };
              if (done.result.ok)
                  done.files = FilesOnDisk::fingerprints({ path, bcfPathFor(path) });
              return done;
          });
    if (!written)
        return false;
    if (!written->result.ok) {
        showSaveFailure(w, name, written->result.failedPath, written->result.error);
        return false;
    }
    recordPlaylistFiles(page, written->files);
    return true;
}

} // namespace

void App::newPlaylistOpen()
{
    Shell *w = shell();
    PlaylistPage *page = w->playlistPage();
    if (page->busy())
        return;
    // The title names the new playlist, also in double-click mode; the reset itself leaves
    // the title alone.
    const auto startNew = [this, w] {
        newPLLProcessing();
        w->setTitle(pllHeader + kTitleSuffix);
    };
    if (w->trackListbox()->rowCount() > 0) {
        if (playlistUnsaved()) {
            // Save here always asks for a file, also for a playlist that has one.
            if (askToSavePlaylist(1, true).mayGoOn())
                startNew();
        } else {
            startNew();
        }
    } else {
        if (w->storePlaylistListbox()->rowCount() == 0)
            pn = 0;
        startNew();
    }
    page->trackSizeCount();
}

void App::newPLLProcessing()
{
    Shell *w = shell();
    PlaylistPage *page = w->playlistPage();
    if (!doubleClickBool && !playlistState().errorPLLBool)
        ++pn;
    const QString name = QStringLiteral("newpll") + QString::number(pn) + QStringLiteral(".pll");
    page->enableBrowser();
    w->trackListbox()->setEnabled(true);
    pllHeader = name;
    page->newPLLReset();
    page->playlistFilesOnDisk.clear();
    page->AddToStorePlaylistListbox(name, QString());
    if (page->links().clearDeployPath)
        page->links().clearDeployPath();
}

void App::PlaylistOpen()
{
    Shell *w = shell();
    if (w->playlistPage()->busy())
        return;
    doubleClickBool = false;
    if (!playlistUnsaved()) {
        openPLLProcessing();
        return;
    }
    if (askToSavePlaylist(1, true).mayGoOn())
        openPLLProcessing();
}

void App::openPLLProcessing()
{
    Shell *w = shell();
    PlaylistPage *page = w->playlistPage();
    QString path;
    if (doubleClickBool) {
        const ListBox *list = projectPlaylistList(w);
        const int row = list ? list->listIndex() : -1;
        if (row < 0)
            return;
        path = list->cell(row, ProjectPlaylistColumn::Path);
    } else {
        path = Dialogs::instance().openFile(
            w->windowWidget(), playlistDialog(projectState(), QStringLiteral("Open Play List")));
        if (path.isEmpty())
            return;
    }
    if (!path.isEmpty())
        path = QFileInfo(path).absoluteFilePath();
    // The playlist, its tracks' places and its .bcf are read on the medium's task; the editor
    // is left as it was when the medium is not waited for.
    struct Read
    {
        pll::OpenPlaylistResult playlist;
        BcfRead codes;
        QHash<QString, FileFingerprint> files;
    };
    const std::optional<Read> read = waitForMediumResult(w->windowWidget(), path, MediumAccess::Read, [path] {
        Read done { pll::openPlaylistFile(path), {}, {} };
        if (done.playlist.ok) {
            done.codes = readBcfFile(bcfPathFor(path));
            done.files = FilesOnDisk::fingerprints({ path, bcfPathFor(path) });
        }
        return done;
    });
    if (!read)
        return;
    page->newPLLReset();
    page->takePlaylistFile(read->playlist);
    if (playlistState().errorPLLBool) {
        newPLLProcessing();
        playlistState().errorPLLBool = false;
        // The editor holds the untitled playlist, also after a double-click (the reset
        // leaves the title alone).
        w->setTitle(pllHeader + kTitleSuffix);
        return;
    }
    page->takeBcfFile(bcfPathFor(path), read->codes);
    recordPlaylistFiles(*page, read->files);
    pllHeader = QFileInfo(path).fileName();
    w->setTitle(pllHeader + kTitleSuffix);
    w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Saved, QStringLiteral("Yes"));
}

void App::PlaylistSave()
{
    Shell *w = shell();
    PlaylistPage *page = w->playlistPage();
    if (page->busy())
        return;
    const QString path = w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Path);
    if (path.isEmpty()) {
        saveButtonBol = true;
        PlaylistSaveAs();
        return;
    }
    // Another window or program may have saved over the playlist since this window read or
    // wrote it: its work is not replaced without a question.
    const std::optional<QStringList> changed = waitForMediumResult(
        w->windowWidget(), path, MediumAccess::Read, [recorded = page->playlistFilesOnDisk] { return recorded.changed(); });
    if (!changed)
        return;
    if (!changed->isEmpty()
        && !mayReplaceChangedDocument(*w, QStringLiteral("playlist"), QFileInfo(path).fileName()))
        return;
    if (!writePlaylist(w, *page, path, page->playlistName()))
        return;
    w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Saved, QStringLiteral("Yes"));
    pllHeader = w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Name);
    w->setTitle(pllHeader + kTitleSuffix);
    saveButtonBol = false;
}

void App::PlaylistSaveAs()
{
    Shell *w = shell();
    PlaylistPage *page = w->playlistPage();
    if (page->busy())
        return;
    Dialogs::FileRequest request = playlistDialog(projectState(), QStringLiteral("Save Play List"));
    request.suggestedName = page->playlistName();
    // The series' name rule is said in the dialog, which stays open for another name.
    request.nameRefusal = [rule = chosenFileNameRule(this)](const QString &name) {
        return projectFileNameError(name, rule);
    };
    fnpll = Dialogs::instance().saveFile(w->windowWidget(), request);
    if (fnpll.isEmpty() || !saveButtonBol)
        return;
    const QFileInfo chosen(fnpll);
    const QString name = chosen.fileName();
    const QString nameError = projectFileNameError(name, chosenFileNameRule(this));
    if (!nameError.isEmpty()) {
        Dialogs::instance().message(w->windowWidget(), nameError);
        return;
    }
    const QString path = chosen.absoluteFilePath();
    if (!writePlaylist(w, *page, path, name))
        return;
    w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Name, name);
    w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Path, path);
    w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Saved, QStringLiteral("Yes"));
    pllHeader = name;
    w->setTitle(pllHeader + kTitleSuffix);
    saveButtonBol = false;
}

void App::doubleClickOpenPLL()
{
    Shell *w = shell();
    PlaylistPage *page = w->playlistPage();
    // Without a selected project playlist there is nothing to open.
    const ListBox *list = projectPlaylistList(w);
    if (!list || list->listIndex() < 0 || page->busy())
        return;
    w->setMainPage(MainPage::Playlist);
    w->toolbar()->editPlaylistItem()->setChecked(true);
    w->moveMarker(212);
    w->toolbar()->openPlaylistItem()->setEnabled(true);
    w->toolbar()->addPlaylistItem()->setEnabled(false);
    w->setTitle(pllHeader + kTitleSuffix);
    doubleClickBool = true;
    if (!playlistUnsaved()) {
        openPLLProcessing();
        return;
    }
    // Save here is the Save command: a playlist that has a file is written there.
    if (askToSavePlaylist(1).mayGoOn())
        openPLLProcessing();
}

void App::addPlaylistFile()
{
    Shell *w = shell();
    Dialogs::FileRequest request = playlistDialog(projectState(), QStringLiteral("Add Play List"));
    request.acceptLabel = QStringLiteral("Add");
    const QString chosen = Dialogs::instance().openFile(w->windowWidget(), request);
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    const QString name = file.fileName();
    SchedulePage *schedule = w->schedulePage();
    if (schedule && schedule->refuseExistingPlaylist(name))
        return;
    const QString path = file.absoluteFilePath();
    const std::optional<pll::CheckResult> check
        = waitForMediumResult(w->windowWidget(), path, MediumAccess::Read, [path] { return pll::checkPlaylistError(path); });
    if (!check)
        return;
    if (!check->ok) {
        Dialogs::instance().message(w->windowWidget(), check->message, check->refusal);
        return;
    }
    // The popup item, the hint, the chooser row and Add: the Schedule page's part, which
    // also refuses a name with control characters.
    if (schedule)
        schedule->addPlaylist(name, file.absoluteFilePath());
}

} // namespace marlow2
