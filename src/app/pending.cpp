// Document commands of subsystems that are not built yet, in their least form: each one
// does what the shell relies on and nothing more. The owning subsystem replaces its
// functions here with the real ones in its own folder.

#include "app/app.h"
#include "app/window1.h"
#include "ui/pictures.h"

namespace marlow2 {

// ---- playlist editor ----

// Starts a new untitled playlist "newpll<pn>.pll" in the editor.
void App::newPLLProcessing()
{
    Window1 *w = window1();
    if (!doubleClickBool && !w->errorPLLBool)
        ++pn;
    pllHeader = QStringLiteral("newpll") + QString::number(pn) + QStringLiteral(".pll");
    if (!doubleClickBool)
        w->setWindowTitle(pllHeader + QStringLiteral(" - Marlow 2"));
    w->trackListbox->deleteAllRows();
    w->storePlaylistListbox->deleteAllRows();
    const int row = w->storePlaylistListbox->addRow(
        {pllHeader, QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("8"), QString()});
    w->storePlaylistListbox->setRowPicture(row, Pictures::get(QStringLiteral("pll")));
}

void App::PlaylistOpen()
{
    doubleClickBool = false;
}

void App::PlaylistSave() {}
void App::PlaylistSaveAs() {}
void App::openPLLProcessing() {}
void App::addPlaylistFile() {}
void App::doubleClickOpenPLL() {}

// ---- project documents ----

void App::PRJOpen() {}
void App::openPRJProcessing() {}
void App::PRJSave() {}
void App::PRJSaveAs() {}
void App::newPRJProcessing() {}
void App::_NewPRJFile_Action() {}

// ---- import and export ----

void App::_ExportPlaylist_Action() {}
void App::_ExportSchedule_Action() {}
void App::_ImportPlaylist_Action() {}
void App::_ImportSchedule_Action() {}

} // namespace marlow2
