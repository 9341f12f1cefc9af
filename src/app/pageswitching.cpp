// The toolbar's page switching: Window1::Toolbar1_Action for every item, the totals line
// of the upload and deploy pages (PagePanel1_Change) and the toolbar on the Tools tabs
// (TabPanel2_Change).

#include "app/app.h"
#include "app/choosebox.h"
#include "app/shellhooks.h"
#include "app/window1.h"
#include "datalog/datalogpage.h"
#include "deploy/deploypage.h"
#include "core/clock.h"
#include "core/filetexts.h"
#include "core/textnumber.h"
#include "deploy/deploycolumns.h"
#include "schedule/schedulepage.h"
#include "ui/digitmask.h"
#include "ui/listbox.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace marlow2 {

namespace {

void closeUDPSocket1(Window1 &w)
{
    if (w.shellHooks().closeUDPSocket1)
        w.shellHooks().closeUDPSocket1();
}

// The item of a page; MainPage 3 keeps the Deploy item pushed.
QAction *pageItem(const Window1 &w, int mainPage)
{
    switch (mainPage) {
    case MainPage::Playlist:
        return w.toolbar()->editPlaylistItem();
    case MainPage::Schedule:
        return w.toolbar()->scheduleItem();
    case MainPage::Tools:
        return w.toolbar()->toolsItem();
    default:
        return w.toolbar()->deployItem();
    }
}

void editPlaylistItem_Action(Window1 &w, App &app)
{
    w.deployState().passDeployBool = false;
    w.toolbar()->openPlaylistItem()->setEnabled(true);
    w.toolbar()->addPlaylistItem()->setEnabled(false);
    w.moveMarker(212);
    w.setMainPage(MainPage::Playlist);
    w.setTitle(app.pllHeader + kTitleSuffix);
    w.setMoviePlayerControllerStyle(2);
    w.stopmovie();
    closeUDPSocket1(w);
    w.totalSizeLabel()->hide();
    w.toolbar()->editPlaylistItem()->setChecked(true);
}

void scheduleItem_Action(Window1 &w, App &app)
{
    const bool resetEditor = app.doubleClickBool;
    // The playlist opened from the project is saved, or its changes dropped, first.
    if (resetEditor && app.playlistUnsaved() && !app.askToSavePlaylist(1).mayGoOn()) {
        // The switch is abandoned: the page shown, its pushed item, the marker and the deploy
        // lists' flag stay as they were (the click itself pushed the Schedule item).
        pageItem(w, w.MainPage())->setChecked(true);
        return;
    }

    // The Schedule switch.
    w.deployState().passDeployBool = false;
    w.toolbar()->openPlaylistItem()->setEnabled(false);
    w.toolbar()->addPlaylistItem()->setEnabled(true);
    w.moveMarker(287);
    w.setMoviePlayerControllerStyle(0);
    w.stopmovie();
    // getDate becomes now, the editor's time fields take the current time.
    if (SchedulePage *page = w.schedulePage())
        page->scheduleItemShown();
    else
        w.scheduleState().getDate = Clock::instance().now();
    w.setMainPage(MainPage::Schedule);
    if (SchedulePage *page = w.schedulePage())
        page->openPlayListBox->setFocus(Qt::OtherFocusReason);
    w.setTitle(app.prjHeader + kTitleSuffix);
    closeUDPSocket1(w);
    w.totalSizeLabel()->hide();

    if (resetEditor) {
        // Runs while doubleClickBool is still true: the untitled playlist keeps its number
        // and the title set above stays.
        app.newPLLProcessing();
        app.doubleClickBool = false;
    }
    w.toolbar()->scheduleItem()->setChecked(true);
}

void toolsItem_Action(Window1 &w, App &app)
{
    w.deployState().passDeployBool = false;
    w.toolbar()->openPlaylistItem()->setEnabled(false);
    w.toolbar()->addPlaylistItem()->setEnabled(false);
    w.moveMarker(345);
    w.setMoviePlayerControllerStyle(0);
    w.stopmovie();
    w.setMainPage(MainPage::Tools);
    if (w.shellHooks().discoverIP)
        w.shellHooks().discoverIP();
    if (QPushButton *netFolderBtn = w.datalogPage() ? w.datalogPage()->netFolderBtn : nullptr) {
        const bool connected = w.shellHooks().mySocketIsConnected && w.shellHooks().mySocketIsConnected();
        netFolderBtn->setText(connected && !w.transferState().ftpModeBool
                ? QStringLiteral("Open From Player")
                : QStringLiteral("Connect To Network"));
        netFolderBtn->setVisible(!(connected && w.transferState().ftpModeBool));
        const ChooseBox *box = app.hasChooseBox() ? app.chooseBox() : nullptr;
        if (box && (box->kiprabol || box->lurnabol))
            netFolderBtn->setVisible(false);
    }
    w.totalSizeLabel()->hide();
    w.toolbar()->toolsItem()->setChecked(true);
}

void deployItem_Action(Window1 &w)
{
    w.toolbar()->deployItem()->setChecked(true);
    if (!w.deployState().passDeployBool) {
        if (w.shellHooks().deployProcessing)
            w.shellHooks().deployProcessing();
        if (auto *wheel = w.findChild<QWidget *>(QStringLiteral("ProgressWheel2")))
            wheel->hide();
    }
    QPushButton *showFLButton = w.deployPage() ? w.deployPage()->showFLButton : nullptr;
    if (w.deployFileListbox()->rowCount() == 0) {
        w.deployFileListbox()->setHeading(DeployListColumn::Name, QStringLiteral("File Name"));
        if (showFLButton)
            showFLButton->setEnabled(false);
    } else if (showFLButton) {
        showFLButton->setEnabled(true);
        if (w.deployState().showBool)
            showFLButton->click(); // its action hides the list and clears showBool
    }
}

} // namespace

void Window1::Toolbar1_Action(QAction *item)
{
    if (!item)
        return;
    // The toolbar takes no focus: the typing in a field ends here, before the item acts.
    finishTypingInFocusField();
    const QString name = item->objectName();
    if (name == QLatin1String("openPlaylistItem")) {
        m_app->PlaylistOpen();
        setMainPage(MainPage::Playlist);
        moveMarker(212);
    } else if (name == QLatin1String("addPlaylistItem")) {
        m_app->addPlaylistFile();
    } else if (name == QLatin1String("editPlaylistItem")) {
        editPlaylistItem_Action(*this, *m_app);
    } else if (name == QLatin1String("scheduleItem")) {
        scheduleItem_Action(*this, *m_app);
    } else if (name == QLatin1String("toolsItem")) {
        toolsItem_Action(*this, *m_app);
    } else if (name == QLatin1String("deployItem")) {
        deployItem_Action(*this);
    }
}

void Window1::PagePanel1_Change()
{
    ListBox *list = MainPage() == MainPage::PlayerFiles ? m_localPortListbox
        : MainPage() == MainPage::Deploy                ? m_deployFileListbox
                                                        : nullptr;
    if (list)
        showTotalSize(list);
    m_app->Event_EnableMenuItems();
}

void Window1::showTotalSize(const ListBox *list)
{
    m_deploy.totalSizeDob = 0;
    for (int i = 0; i < list->rowCount(); ++i)
        m_deploy.totalSizeDob += leadingNumber(list->cell(i, DeployListColumn::Length));
    totalSizeText->setText(QStringLiteral("Total Files Size: ") + sizeCount(m_deploy.totalSizeDob));
}

void Window1::TabPanel2_Change()
{
    TabPanel2->update();
    // The sync tool tab's Apply is its page's default button from the tab's creation on
    // (playerconfig), so choosing the tab has nothing more to do for it.
    if (ToolsTab() == ToolsTab::IpLocator) {
        if (m_shellHooks.discoverIP)
            m_shellHooks.discoverIP();
    } else {
        closeUDPSocket1(*this);
    }
    Toolbar1->toolsItem()->setChecked(true);
    Toolbar1->openPlaylistItem()->setEnabled(false);
    Toolbar1->addPlaylistItem()->setEnabled(false);
}

} // namespace marlow2
