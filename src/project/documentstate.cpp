// The change marker that every editor calls after a change (the save prompt
// App::saveMsgBox is with the application object, in app.cpp).

#include "app/app.h"
#include "app/window1.h"
#include "playlist/playlistcolumns.h"

namespace marlow2 {

void App::needSaveMark(const QString &name)
{
    if (!hasWindow1())
        return;
    Window1 *w = window1();
    w->withdrawCloseApproval();
    const int page = w->MainPage();
    if (page == MainPage::Playlist && w->trackListbox->rowCount() > 0) {
        w->storePlaylistListbox->setCell(0, PlaylistRowColumn::Saved, QString());
        pllHeader = name + QStringLiteral(" * ");
        w->setWindowTitle(pllHeader + QStringLiteral("- Marlow 2"));
    } else if (page == MainPage::Schedule) {
        prjHeader = name + QStringLiteral(" * ");
        w->setWindowTitle(prjHeader + QStringLiteral("- Marlow 2"));
        prjSavedBool = false;
    }
}

} // namespace marlow2
