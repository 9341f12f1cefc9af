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
        markProjectChanged(name);
    }
}

void App::needProjectSaveMark()
{
    if (!hasWindow1())
        return;
    window1()->withdrawCloseApproval();
    markProjectChanged(prjTempHeader);
}

void App::markProjectChanged(const QString &name)
{
    Window1 *w = window1();
    prjHeader = name + QStringLiteral(" * ");
    if (w->MainPage() == MainPage::Schedule)
        w->setWindowTitle(prjHeader + QStringLiteral("- Marlow 2"));
    prjSavedBool = false;
}

} // namespace marlow2
