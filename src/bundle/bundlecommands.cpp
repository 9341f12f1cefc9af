// The application object's export and import commands, bound by name to the File menu's
// items (ExportPlaylist, ExportSchedule, ImportPlaylist, ImportSchedule).

#include "app/app.h"
#include "app/toolbar1.h"
#include "bundle/bundlerun.h"
#include "bundle/bundlestate.h"
#include "playlist/playlistcolumns.h"
#include "ui/listbox.h"
#include "app/pages.h"
#include "ui/shell.h"

namespace marlow2 {

namespace {

// The page of the document to export, with its toolbar item, marker and title; nothing
// else of the toolbar's page change runs.
void showDocumentPage(Shell *w, int page, const QString &title)
{
    w->setMainPage(page);
    (page == MainPage::Playlist ? w->toolbar()->editPlaylistItem() : w->toolbar()->scheduleItem())
        ->setChecked(true);
    w->moveMarker(page == MainPage::Playlist ? 212 : 287);
    w->setTitle(title + kTitleSuffix);
}

BundleSide sideOf(App &app)
{
    return { app.shell(), &app, app.projectState(), app.playlistState(), app.bundleState(), app.transferState() };
}

} // namespace

void App::_ExportPlaylist_Action()
{
    Shell *w = shell();
    if (bundleState().running())
        return;
    showDocumentPage(w, MainPage::Playlist, pllHeader);
    if (w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Saved) != QLatin1String("Yes")) {
        if (!askToSavePlaylist(3).saved)
            return;
    }
    exportProcessing(sideOf(*this), QStringLiteral("PLL"));
}

void App::_ExportSchedule_Action()
{
    Shell *w = shell();
    if (bundleState().running())
        return;
    showDocumentPage(w, MainPage::Schedule, prjHeader);
    if (!prjSavedBool) {
        if (!askToSaveProject(3).saved)
            return;
    }
    exportProcessing(sideOf(*this), QStringLiteral("PRJ"));
}

void App::_ImportPlaylist_Action()
{
    importProcessing(sideOf(*this), QStringLiteral("PLL"));
}

void App::_ImportSchedule_Action()
{
    importProcessing(sideOf(*this), QStringLiteral("PRJ"));
}

} // namespace marlow2
