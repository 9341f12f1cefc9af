// The application object's export and import commands, bound by name to the File menu's
// items (ExportPlaylist, ExportSchedule, ImportPlaylist, ImportSchedule).

#include "app/app.h"
#include "app/window1.h"
#include "playlist/playlistcolumns.h"

namespace marlow2 {

namespace {

// The page of the document to export, with its toolbar item, marker and title; nothing
// else of the toolbar's page change runs.
void showDocumentPage(Window1 *w, int page, const QString &title)
{
    w->setMainPage(page);
    (page == MainPage::Playlist ? w->Toolbar1->editPlaylistItem() : w->Toolbar1->scheduleItem())
        ->setChecked(true);
    w->moveMarker(page == MainPage::Playlist ? 212 : 287);
    w->setWindowTitle(title + kTitleSuffix);
}

} // namespace

void App::_ExportPlaylist_Action()
{
    Window1 *w = window1();
    if (w->bundleRunning())
        return;
    showDocumentPage(w, MainPage::Playlist, pllHeader);
    if (w->storePlaylistListbox->cell(0, PlaylistRowColumn::Saved) != QLatin1String("Yes")) {
        if (!askToSavePlaylist(3).saved)
            return;
    }
    w->exportProcessing(QStringLiteral("PLL"));
}

void App::_ExportSchedule_Action()
{
    Window1 *w = window1();
    if (w->bundleRunning())
        return;
    showDocumentPage(w, MainPage::Schedule, prjHeader);
    if (!prjSavedBool) {
        if (!askToSaveProject(3).saved)
            return;
    }
    w->exportProcessing(QStringLiteral("PRJ"));
}

void App::_ImportPlaylist_Action()
{
    window1()->importProcessing(QStringLiteral("PLL"));
}

void App::_ImportSchedule_Action()
{
    window1()->importProcessing(QStringLiteral("PRJ"));
}

} // namespace marlow2
