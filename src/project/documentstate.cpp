// The change marker that every editor calls after a change (the save prompt
// App::saveMsgBox is with the application object, in app.cpp).

#include "app/app.h"
#include "app/pages.h"
#include "ui/listbox.h"
#include "ui/shell.h"
#include "playlist/playlistcolumns.h"

namespace marlow2 {

namespace {

// The pages whose title names the project as it is marked or unmarked: the Schedule page,
// and the Tools page, whose settings are the project's.
bool showsProjectTitle(const Shell &w)
{
    return w.MainPage() == MainPage::Schedule || w.MainPage() == MainPage::Tools;
}

} // namespace

void App::needSaveMark(const QString &name)
{
    if (!hasWindow1())
        return;
    Shell *w = shell();
    w->withdrawCloseApproval();
    const int page = w->MainPage();
    if (page == MainPage::Playlist && w->trackListbox()->rowCount() > 0) {
        w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Saved, QString());
        pllHeader = name + QStringLiteral(" * ");
        w->setTitle(pllHeader + QStringLiteral("- Marlow 2"));
    } else if (page == MainPage::Schedule) {
        markProjectChanged(name);
    }
}

void App::needProjectSaveMark(const QObject *by)
{
    if (!hasWindow1())
        return;
    // Only a mark made on a project as its files hold it can go again by the settings alone.
    QList<const QObject *> marks = prjSavedBool ? QList<const QObject *>() : m_settingsMarks;
    if ((prjSavedBool || !marks.isEmpty()) && !marks.contains(by))
        marks.append(by);
    shell()->withdrawCloseApproval();
    markProjectChanged(prjTempHeader);
    m_settingsMarks = marks;
}

void App::withdrawProjectSaveMark(const QObject *by)
{
    if (!hasWindow1() || prjSavedBool || !m_settingsMarks.removeOne(by) || !m_settingsMarks.isEmpty())
        return;
    Shell *w = shell();
    prjHeader = prjTempHeader;
    if (showsProjectTitle(*w))
        w->setTitle(prjHeader + kTitleSuffix);
    prjSavedBool = true;
}

void App::markProjectChanged(const QString &name)
{
    Shell *w = shell();
    prjHeader = name + QStringLiteral(" * ");
    if (showsProjectTitle(*w))
        w->setTitle(prjHeader + QStringLiteral("- Marlow 2"));
    prjSavedBool = false;
    m_settingsMarks.clear();
}

} // namespace marlow2
