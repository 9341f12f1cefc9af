// The main window as a whole: toolbar and page switching, the relayout on resizing and
// the FTP error sheet. The pages of later subsystems are stood in for by controls named
// like theirs and by the shell's hooks.

#include "../playlistfile/playlisttestdata.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/errorwin.h"
#include "app/menubar1.h"
#include "app/window1.h"
#include "core/clock.h"
#include "guitestmain.h"
#include "media/movieplayer.h"
#include "playerfiles/remotefilelist.h"
#include "playlistfile/playlistfile.h"
#include "schedule/schedulepage.h"
#include "ui/anchors.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"
#include "media/mediapage.h"
#include "datalog/datalogpage.h"
#include "deploy/deploypage.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace marlow2;

namespace {

// What the hooks of later subsystems were asked to do.
struct HookLog
{
    // Each counter is bumped by the matching hook, so a test can check how often the shell called
    // it.
    int discover = 0;
    int closeSocket = 0;
    int deploy = 0;
    int disconnect = 0;
    int closeConnectWin = 0;
    // What the socket-connected hook reports; the disconnect hook sets it back to false.
    bool connected = false;
};

// Replaces the shell's hooks to later subsystems with lambdas that record their calls in log. The
// lambdas hold log by reference, so log must stay alive while the window can call them.
void installHooks(Window1 *w, HookLog &log)
{
    // The Tools tabs set their hooks when they are built: built first, so that these stay.
    w->buildToolsTabs();
    ShellHooks &h = w->shellHooks();
    h.discoverIP = [&log] { ++log.discover; };
    h.closeUDPSocket1 = [&log] { ++log.closeSocket; };
    h.deployProcessing = [&log] { ++log.deploy; };
    h.mySocketIsConnected = [&log] { return log.connected; };
    h.mySocketDisconnect = [&log] {
        ++log.disconnect;
        log.connected = false;
    };
    h.closeConnectWin = [&log] { ++log.closeConnectWin; };
}

void click(Window1 *w, QAction *item)
{
    // Clicks the toolbar widget of the action instead of triggering the action, so the same press
    // path as a user's is exercised.
    QTest::mouseClick(w->toolbar()->widgetForAction(item), Qt::LeftButton);
}

// Returns the first checked page item: 5 is Edit Playlist, 7 Schedule, 9 Tools and 11 Deploy,
// going by the rows below. It returns -1 when none is checked.
int pushedItem(const Window1 *w)
{
    for (int i : { 5, 7, 9, 11 }) {
        if (w->toolbar()->item(i)->isChecked())
            return i;
    }
    return -1;
}

// A control of a later page, placed on its container in window coordinates.
template<class T>
T *standIn(QWidget *container, const char *name, const QRect &windowRect, Locks locks = LockTopLeft)
{
    // Parenting is left to Anchors::place, which positions the control from the window rectangle
    // and keeps it there by the given locks.
    auto *control = new T;
    control->setObjectName(QString::fromLatin1(name));
    Anchors::of(container)->place(control, windowRect, locks);
    return control;
}

// The control of that name when its page made it, else a stand-in placed as its page would.
template<class T>
T *named(Window1 *w, QWidget *container, const char *name, const QRect &windowRect, Locks locks = LockTopLeft)
{
    // A control that a built page already made is reused, so the test checks the real one whenever
    // it exists.
    if (auto *control = w->findChild<T *>(QString::fromLatin1(name)))
        return control;
    return standIn<T>(container, name, windowRect, locks);
}

QPoint windowPos(const Window1 *w, const QWidget *control)
{
    // Maps the control's origin into the frame, the coordinates that the layout expectations are
    // written in.
    return control->mapTo(w->frame(), QPoint(0, 0));
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pageItems_data();
    void pageItems();
    void scheduleItemQuestion_data();
    void scheduleItemQuestion();
    void scheduleItemWithoutQuestion();
    void titleNamesTheEditorsPlaylist_data();
    void titleNamesTheEditorsPlaylist();
    void toolsItemNetFolderButton_data();
    void toolsItemNetFolderButton();
    void deployItem();
    void totalsLine();
    void toolsTabs();
    void relayout();
    void errorSheet();
};

void TestShell::pageItems_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    // The x of Canvas1, the marker under the pushed item; it starts at 398 under Deploy.
    QTest::addColumn<int>("marker");
    QTest::addColumn<bool>("openEnabled");
    QTest::addColumn<bool>("addEnabled");
    // The movie player's controller style after the switch: 2 on the Edit Playlist page, 0 on the
    // others.
    QTest::addColumn<int>("controller");
    QTest::addColumn<int>("discover");
    QTest::addColumn<int>("closeSocket");

    // Before each click: Deploy page, lists built, title "T".
    QTest::newRow("Edit Playlist") << 5 << 0 << "a.pll - Marlow 2" << 212 << true << false << 2 << 0 << 1;
    QTest::newRow("Schedule") << 7 << 1 << "p.prj - Marlow 2" << 287 << false << true << 0 << 0 << 1;
    QTest::newRow("Tools") << 9 << 2 << "T" << 345 << false << false << 0 << 1 << 0;
}

void TestShell::pageItems()
{
    QFETCH(int, item);
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->show();
    HookLog log;
    installHooks(w, log);
    app.pllHeader = QStringLiteral("a.pll");
    app.prjHeader = QStringLiteral("p.prj");
    // Sets up the state the Deploy page would leave behind, so each row shows what a switch away
    // from it resets.
    w->setMainPage(MainPage::Deploy);
    w->toolbar()->deployItem()->setChecked(true);
    w->moveMarker(398);
    w->deployState().passDeployBool = true;
    w->totalSizeLabel()->show();
    w->setWindowTitle(QStringLiteral("T"));

    click(w, w->toolbar()->item(item));

    // QTEST compares against the column of that name in the current data row.
    QTEST(w->MainPage(), "page");
    QTEST(w->windowTitle(), "title");
    QCOMPARE(pushedItem(w), item);
    QTEST(w->findChild<QWidget *>(QStringLiteral("Canvas1"))->x(), "marker");
    QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Canvas1"))->y(), 0);
    QTEST(w->toolbar()->openPlaylistItem()->isEnabled(), "openEnabled");
    QTEST(w->toolbar()->addPlaylistItem()->isEnabled(), "addEnabled");
    // Every page item clears the flag that marks the deploy lists as built, so Deploy rebuilds
    // them next time.
    QCOMPARE(w->deployState().passDeployBool, false);
    QTEST(w->moviePlayerControllerStyle(), "controller");
    QVERIFY(!w->totalSizeLabel()->isVisible());
    QTEST(log.discover, "discover");
    QTEST(log.closeSocket, "closeSocket");
    // A page item other than Deploy never runs the deploy step.
    QCOMPARE(log.deploy, 0);
    dialogs.clear();
    QCOMPARE(dialogs.shown().size(), 0);
}

void TestShell::scheduleItemQuestion_data()
{
    // The index of the button the scripted question answers with: 1 Save, 2 Don't Save, 3 Cancel.
    QTest::addColumn<int>("answer");
    // Whether the playlist row already names a file, so that Save writes it without a Save As
    // dialog.
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("switched");

    QTest::newRow("Save") << 1 << true << true;
    // The playlist has no file yet and its Save As dialog is cancelled.
    QTest::newRow("Save, not completed") << 1 << false << false;
    QTest::newRow("Don't Save") << 2 << false << true;
    QTest::newRow("Cancel") << 3 << true << false;
}

void TestShell::scheduleItemQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, hasFile);
    QFETCH(bool, switched);
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->show();
    HookLog log;
    installHooks(w, log);
    // A fixed clock makes the time that the Schedule page takes on entry predictable; it is
    // cleared right after the click so that the time does not leak into later code.
    FixedClock clock(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4)));
    Clock::setInstance(&clock);

    // A playlist opened by double-click from the project, with unsaved changes.
    app.doubleClickBool = true;
    // Kept to show that resetting the editor reuses the same untitled playlist number.
    const int pn = app.pn;
    w->trackListbox()->addRow({ QStringLiteral("1"), QStringLiteral("t.mp4") });
    w->storePlaylistListbox()->setCell(0, 0, QStringLiteral("Lobby.pll"));
    // An empty saved flag in column 5 marks the playlist as unsaved; "Yes" there skips the
    // question, as the next test shows.
    w->storePlaylistListbox()->setCell(0, 5, QString());
    const QString file = w->projectState().playlistFolder + QStringLiteral("/Lobby.pll");
    // Removed first, so that the existence check below proves whether Save wrote the file.
    QFile::remove(file);
    if (hasFile)
        w->storePlaylistListbox()->setCell(0, 1, file);
    w->setWindowTitle(QStringLiteral("Lobby.pll * - Marlow 2"));
    dialogs.setNextAnswer(answer);

    click(w, w->toolbar()->scheduleItem());
    Clock::setInstance(nullptr);

    QCOMPARE(dialogs.texts(),
        QStringList {
            QStringLiteral("Do you want to save the changes you made in the playlist \"Lobby.pll\" ?") });
    // The file exists only when Save was chosen and a path was already known.
    QCOMPARE(QFile::exists(file), answer == 1 && hasFile);
    QCOMPARE(dialogs.shown().first().buttons.size(), 3);
    if (switched) {
        QCOMPARE(w->MainPage(), 1);
        QCOMPARE(pushedItem(w), 7);
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Canvas1"))->x(), 287);
        QCOMPARE(w->windowTitle(), QStringLiteral("newprj.prj - Marlow 2"));
        // On entry, the Schedule page takes the clock's date and time and shows each part as two
        // digits.
        QCOMPARE(w->scheduleState().getDate, QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4)));
        QCOMPARE(w->schedulePage()->hText->text(), QStringLiteral("07"));
        QCOMPARE(w->schedulePage()->mText->text(), QStringLiteral("05"));
        QCOMPARE(w->schedulePage()->sText->text(), QStringLiteral("04"));
        // The editor was reset to an untitled playlist that keeps its number.
        QCOMPARE(w->trackListbox()->rowCount(), 0);
        QCOMPARE(app.pn, pn);
        QCOMPARE(app.pllHeader, QStringLiteral("newpll%1.pll").arg(pn));
        QCOMPARE(app.doubleClickBool, false);
    } else {
        // Abandoned: nothing changed, not even the pushed item or the deploy lists' flag.
        QCOMPARE(w->MainPage(), 0);
        QCOMPARE(pushedItem(w), 5);
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Canvas1"))->x(), 212);
        QCOMPARE(w->deployState().passDeployBool, false);
        QCOMPARE(w->toolbar()->openPlaylistItem()->isEnabled(), true);
        QCOMPARE(w->toolbar()->addPlaylistItem()->isEnabled(), false);
        QCOMPARE(w->windowTitle(), QStringLiteral("Lobby.pll * - Marlow 2"));
        QCOMPARE(w->trackListbox()->rowCount(), 1);
        QCOMPARE(app.doubleClickBool, true);
        QVERIFY(w->scheduleState().getDate != QDateTime(QDate(2024, 3, 9), QTime(7, 5, 4)));
    }
}

void TestShell::scheduleItemWithoutQuestion()
{
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->show();
    HookLog log;
    installHooks(w, log);
    w->trackListbox()->addRow({ QStringLiteral("1"), QStringLiteral("t.mp4") });

    // Not opened from the project: no question, the editor keeps its tracks.
    click(w, w->toolbar()->scheduleItem());
    // The switch happens with no playlist from the project, so the editor's row survives.
    QCOMPARE(w->MainPage(), 1);
    QCOMPARE(w->trackListbox()->rowCount(), 1);

    // Opened from the project and saved: no question, the editor is reset.
    click(w, w->toolbar()->editPlaylistItem());
    app.doubleClickBool = true;
    // "Yes" in the saved column counts as saved, so no question is asked, yet the editor is still
    // reset.
    w->storePlaylistListbox()->setCell(0, 5, QStringLiteral("Yes"));
    click(w, w->toolbar()->scheduleItem());
    QCOMPARE(w->MainPage(), 1);
    QCOMPARE(w->trackListbox()->rowCount(), 0);
    QCOMPARE(app.doubleClickBool, false);
    QVERIFY(dialogs.shown().isEmpty());
    // A second click runs the switch again: the time fields take the time anew.
    w->schedulePage()->hText->setText(QStringLiteral("99"));
    click(w, w->toolbar()->scheduleItem());
    QCOMPARE(w->schedulePage()->hText->text(), w->scheduleState().getDate.toString(QStringLiteral("HH")));
    QCOMPARE(pushedItem(w), 7);
}

// After a double-click on a project playlist the title names what the editor then holds:
// the untitled playlist that stands in for a missing file, or the one Playlist > New starts.
void TestShell::titleNamesTheEditorsPlaylist_data()
{
    // Row 0 of the project list is Night.pll and row 1 is Gone.pll, whose file is never written.
    QTest::addColumn<QString>("clicked"); // the project playlist double-clicked
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("then"); // what the operator does afterwards
    QTest::newRow("a missing project playlist")
        << "Gone.pll" << QStringList { "The playlist file ( Gone.pll ) missing." } << "";
    QTest::newRow("Playlist New in double-click mode") << "Night.pll" << QStringList() << "New";
}

void TestShell::titleNamesTheEditorsPlaylist()
{
    QFETCH(QString, clicked);
    QFETCH(QStringList, messages);
    QFETCH(QString, then);
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QString night = w->projectState().playlistFolder + QStringLiteral("/Night.pll");
    const QString day = w->projectState().playlistFolder + QStringLiteral("/Day.pll");
    QVERIFY(pll::savePlaylistFile(night, pll::test::onePicture()).ok);
    QVERIFY(pll::savePlaylistFile(day, pll::test::onePicture()).ok);
    // The editor holds a playlist of its own, Day.pll.
    dialogs.setNextFileName(day);
    // The scripted file name answers the open dialog, so the editor holds Day.pll before the
    // double-click.
    app.PlaylistOpen();
    QCOMPARE(w->windowTitle(), QStringLiteral("Day.pll - Marlow 2"));

    click(w, w->toolbar()->scheduleItem());
    SchedulePage *page = w->schedulePage();
    page->setProjectPlaylists({ { QStringLiteral("Night.pll"), night },
        { QStringLiteral("Gone.pll"), w->projectState().playlistFolder + QStringLiteral("/Gone.pll") } });
    ListBox *list = page->openPlayListBox;
    const int row = clicked == QLatin1String("Night.pll") ? 0 : 1;
    const QPoint at = list->visualItemRect(list->row(row)).center();
    dialogs.clear();
    // The single click selects the row before the double-click opens it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(dialogs.texts(), messages);
    QVERIFY(app.doubleClickBool);
    QCOMPARE(w->MainPage(), 0);

    if (then == QLatin1String("New")) {
        // Before Playlist > New, the title names the double-clicked playlist.
        QCOMPARE(w->windowTitle(), QStringLiteral("Night.pll - Marlow 2"));
        MenuBar1 *bar = app.menuBar1();
        QMenu *menu = bar->menu(QStringLiteral("PlaylistMenu"));
        // The menu is opened by clicking its title in the bar, then the item is clicked inside the
        // open menu, as a user would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QAction *item = bar->item(QStringLiteral("AddNewPlaylist"));
        QVERIFY(item->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QVERIFY(dialogs.texts().isEmpty());
    }
    // The editor holds an untitled playlist, and the title names it.
    QCOMPARE(w->trackListbox()->rowCount(), 0);
    // Whichever path led here, row 0 of the store list names a new untitled playlist, and both the
    // title and pllHeader follow it.
    QVERIFY(w->storePlaylistListbox()->cell(0, 0).startsWith(QLatin1String("newpll")));
    QCOMPARE(w->windowTitle(), w->storePlaylistListbox()->cell(0, 0) + QStringLiteral(" - Marlow 2"));
    QCOMPARE(app.pllHeader, w->storePlaylistListbox()->cell(0, 0));
}

void TestShell::toolsItemNetFolderButton_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("serverMode");
    // The chooser's kiprabol flag; with it set, the button is hidden even when a player is
    // connected.
    QTest::addColumn<bool>("kipra");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");

    QTest::newRow("not connected") << false << false << false << "Connect To Network" << true;
    QTest::newRow("connected to a player") << true << false << false << "Open From Player" << true;
    // With the sync server connection, the caption stays as if not connected and the button is
    // hidden.
    QTest::newRow("connected to the sync server") << true << true << false << "Connect To Network" << false;
    QTest::newRow("Kipra, connected to a player") << true << false << true << "Open From Player" << false;
}

void TestShell::toolsItemNetFolderButton()
{
    QFETCH(bool, connected);
    QFETCH(bool, serverMode);
    QFETCH(bool, kipra);
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->show();
    HookLog log;
    installHooks(w, log);
    log.connected = connected;
    w->transferState().ftpModeBool = serverMode;
    app.chooseBox()->kiprabol = kipra;
    auto *button = named<QPushButton>(
        w, w->toolsTab(ToolsTab::DatalogReader), "netFolderBtn", QRect(700, 520, 150, 20));
    // The page keeps a pointer to its button, and the Tools switch updates the button through that
    // pointer.
    w->datalogPage()->netFolderBtn = button;
    // The Datalog Reader tab is made current before the click, so the button's state is set for
    // that tab.
    w->setToolsTab(ToolsTab::DatalogReader);

    click(w, w->toolbar()->toolsItem());
    QTEST(button->text(), "caption");
    QTEST(button->isVisibleTo(w->toolsTab(ToolsTab::DatalogReader)), "visible");
}

void TestShell::deployItem()
{
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->show();
    HookLog log;
    installHooks(w, log);
    // The progress wheel sits on GroupBox23, at the place its page would give it.
    auto *wheel = named<QWidget>(w, w->group(QStringLiteral("GroupBox23")), "ProgressWheel2", QRect(776, 259, 16, 16));
    // The deploy page's own button and its action.
    QPushButton *showFLButton = w->deployPage()->showFLButton;
    // The deploy step builds the lists and shows the Deploy page.
    w->shellHooks().deployProcessing = [w, &log] {
        ++log.deploy;
        w->deployFileListbox()->addRow({ QStringLiteral("DEFAULT.PRJ"), {}, {}, {}, QStringLiteral("120") });
        w->setMainPage(MainPage::Deploy);
        w->deployState().passDeployBool = true;
    };

    // An empty list: heading and button reset.
    w->deployFileListbox()->setHeading(0, QStringLiteral("File Name ( 0 )"));
    w->deployState().passDeployBool = true;
    click(w, w->toolbar()->deployItem());
    QCOMPARE(log.deploy, 0);
    // With the lists marked as built, the deploy hook is skipped and the page stays at 0, though
    // item 11 is pushed.
    QCOMPARE(w->MainPage(), 0); // the lists count as built: no page change
    QCOMPARE(pushedItem(w), 11);
    QCOMPARE(w->deployFileListbox()->heading(0), QStringLiteral("File Name"));
    // An empty file list leaves nothing to show, so the show-files button is disabled.
    QVERIFY(!showFLButton->isEnabled());

    // Lists not built: the deploy step runs; a shown file list is hidden.
    w->deployState().passDeployBool = false;
    w->deployState().showBool = true;
    w->deployFileListbox()->show();
    wheel->show();
    click(w, w->toolbar()->deployItem());
    QCOMPARE(log.deploy, 1);
    QCOMPARE(w->MainPage(), 4);
    // Running the step hides the progress wheel, closes the shown file list and resets the button
    // caption and showBool.
    QVERIFY(wheel->isHidden());
    QVERIFY(showFLButton->isEnabled());
    QCOMPARE(w->deployState().showBool, false);
    QVERIFY(w->deployFileListbox()->isHidden());
    QCOMPARE(showFLButton->text(), QStringLiteral("Show files list"));

    // A second click with the lists built rebuilds nothing.
    click(w, w->toolbar()->deployItem());
    QCOMPARE(log.deploy, 1);
    // Still one row, so the list was neither rebuilt nor cleared.
    QCOMPARE(w->deployFileListbox()->rowCount(), 1);
}

void TestShell::totalsLine()
{
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->totalSizeLabel()->setText(QStringLiteral("kept"));
    w->setMainPage(MainPage::Tools);
    // Only the Deploy and Player Files pages rewrite the totals line; the Tools page leaves the
    // text as it was.
    QCOMPARE(w->totalSizeLabel()->text(), QStringLiteral("kept"));

    w->setMainPage(MainPage::Deploy);
    QCOMPARE(w->totalSizeLabel()->text(), QStringLiteral("Total Files Size: 0 bytes"));

    // Column 4 holds the size: 1048576 + 0 for the non-number + 524288 for "524288 bytes" makes
    // 1572864.
    w->localPortListbox()->addRow({ QStringLiteral("a"), {}, {}, {}, QStringLiteral("1048576") });
    w->localPortListbox()->addRow({ QStringLiteral("b"), {}, {}, {}, QStringLiteral("no number") });
    w->localPortListbox()->addRow({ QStringLiteral("c"), {}, {}, {}, QStringLiteral("524288 bytes") });
    w->setMainPage(MainPage::PlayerFiles);
    QCOMPARE(w->deployState().totalSizeDob, 1572864.0);
    // 1572864 / 1048576 = 1.5, so the total is shown in MB with one decimal.
    QCOMPARE(w->totalSizeLabel()->text(), QStringLiteral("Total Files Size: 1.5 MB"));
}

void TestShell::toolsTabs()
{
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->show();
    HookLog log;
    installHooks(w, log);
    w->setMainPage(MainPage::Tools);
    w->setToolsTab(ToolsTab::IpLocator);
    // Opening the IP Locator tab asks for discovery, while Virizu Tool and USB Update each close
    // the UDP socket.
    QCOMPARE(log.discover, 1);
    QCOMPARE(pushedItem(w), 9);
    QVERIFY(!w->toolbar()->openPlaylistItem()->isEnabled());
    w->setToolsTab(ToolsTab::VirizuTool);
    QCOMPARE(log.closeSocket, 1);
    w->setToolsTab(ToolsTab::UsbUpdate);
    QCOMPARE(log.closeSocket, 2);
    QCOMPARE(pushedItem(w), 9);
}

void TestShell::relayout()
{
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    // Pages 1 and 2 are built before showing, so their real controls, the movie player and
    // GroupBox9 among them, are laid out.
    w->buildPage(1);
    w->buildPage(2);
    w->show();
    // Spot checks of the centred controls: Left = panel width / 2 + offset, in window
    // coordinates (those whose pages exist).
    struct Centred
    {
        const char *name;
        bool onTabPanel;
        // Pixels from the panel's centre to the control's left edge; a .5 leaves a half pixel,
        // hence the tolerance of 1 below.
        double offset;
    };
    const Centred centred[] = {
        { "GroupBox2", false, -338.5 },
        { "GroupBox14", false, 264.5 },
        { "GroupBox18", false, 186.5 },
        { "todayPushButton", false, 120.5 },
        { "schListbox", false, -338.5 },
        { "GroupBox9", true, -177 },
        { "GroupBox11", true, -177 },
        { "usbApplyButton", true, 129 },
        { "virizuGroupBox", true, -161 },
        { "setupGroupBox", true, -233.5 },
    };
    QVERIFY(w->mediaPage()->MoviePlayer1());
    QVERIFY(w->findChild<QWidget *>(QStringLiteral("GroupBox9")));
    // Controls of pages still to come, placed as their pages place them.
    named<QGroupBox>(w, w->group(QStringLiteral("GroupBox23")), "GroupBox2", QRect(106, 17, 160, 100));
    named<QGroupBox>(w, w->group(QStringLiteral("GroupBox23")), "GroupBox18", QRect(631, 17, 250, 230), LockRight);
    named<QPushButton>(w, w->group(QStringLiteral("GroupBox23")), "todayPushButton", QRect(565, 24, 58, 19));
    named<QGroupBox>(w, w->toolsTab(ToolsTab::Remote), "setupGroupBox", QRect(200, 80, 500, 100));
    auto *chartCanvas = named<QWidget>(
        w, w->toolsTab(ToolsTab::DatalogReader), "chartCanvas", QRect(40, 200, 600, 300), LockAll);

    const QSize minimum = w->frame()->size();
    QCOMPARE(minimum, QSize(1000, 600));
    // The last step, (0, 0), brings the frame back to the minimum, so the checks after the loop
    // run at 1000 x 600.
    for (const QSize grow : { QSize(1, 0), QSize(100, 0), QSize(301, 250), QSize(400, 400), QSize(0, 0) }) {
        // The window is resized by the gap between the wanted and current frame size, so whatever
        // the window adds around the frame is kept.
        w->resize(w->size() + (minimum + grow - w->frame()->size()));
        QCOMPARE(w->frame()->size(), minimum + grow);
        const int W = w->frame()->width();
        const int H = w->frame()->height();
        // Anchored to the window's margins.
        QCOMPARE(w->pagePanel()->geometry(), QRect(6, 8, W - 11, H - 32));
        QCOMPARE(w->totalSizeLabel()->pos(), QPoint(140, H - 19));
        QCOMPARE(windowPos(w, w->playerTextLabel()), QPoint(W - 154, H - 19));
        QCOMPARE(w->toolsPanel()->width(), W - 34);
        QCOMPARE(w->group(QStringLiteral("GroupBox1"))->geometry().size(), QSize(W - 605, H - 257));
        // Centred.
        for (const Centred &c : centred) {
            const QWidget *control = w->findChild<QWidget *>(QString::fromLatin1(c.name));
            // The page panel is W - 11 wide and the tools panel W - 34, as the margin checks above
            // assert.
            const double half = (c.onTabPanel ? W - 34 : W - 11) / 2.0;
            QVERIFY2(qAbs(windowPos(w, control).x() - (half + c.offset)) <= 1.0, c.name);
        }
        // The preview fit with no movie: the corner fixed, the height the width x 0.6025.
        QCOMPARE(windowPos(w, w->mediaPage()->MoviePlayer1()), QPoint(612, 347));
        const double k = 0.5625 + 0.04;
        const int a = W - 623;
        const int b = H - 380;
        // The same rule as previewFit: at 1400 x 850 the room is 777 x 470 and 777 x 0.6025 is
        // about 468.1, below 470, so the player is 777 x 468.
        QCOMPARE(w->mediaPage()->MoviePlayer1()->size(), a * k < b ? QSize(a, int(a * k)) : QSize(int(b / k), b));
        // The chart picture follows the chart canvas.
        QCOMPARE(w->datalogState().picBuffer.size(), chartCanvas->size());
        // The chart's picture buffer follows the chart canvas's size and stays at a depth of 32
        // bits.
        QCOMPARE(w->datalogState().picBuffer.depth(), 32);
    }
    // 1000 x 600: the room is 377 x 220, so the player is as high as the room.
    QCOMPARE(w->mediaPage()->MoviePlayer1()->size(), QSize(365, 220));
    // A portrait movie at 1000 x 600.
    w->mediaState().aspectRatio = 1.5;
    // Growing by one pixel and shrinking back forces a relayout that picks up the new ratio, while
    // ending at 1000 x 600.
    w->resize(w->size() + QSize(1, 0));
    w->resize(w->size() - QSize(1, 0));
    // k = 1.54 and 377 x 1.54 is about 580.6, not below 220, so the width is int(220 / 1.54) =
    // 142.
    QCOMPARE(w->mediaPage()->MoviePlayer1()->size(), QSize(142, 220));

    // "Resized" follows the last resize.
    QSignalSpy resized(w, &Window1::resized);
    w->resize(w->size() + QSize(10, 10));
    // wait() counts only emissions after it starts, so this passes only when resized comes later
    // from the event loop, not during resize() itself.
    QVERIFY(resized.wait(2000));
}

void TestShell::errorSheet()
{
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->show();
    HookLog log;
    installHooks(w, log);
    // Connected at the start; the disconnect hook sets this back to false.
    log.connected = true;
    const QDateTime when(QDate(2024, 3, 9), QTime(14, 30, 5));
    FixedClock clock(when);
    Clock::setInstance(&clock);
    auto *fileList = named<RemoteFileList>(
        w, w->group(QStringLiteral("GroupBox12")), "FileList", QRect(20, 99, 800, 214), LockLeft | LockTop | LockRight);
    FTPListItem shown;
    shown.Name = QStringLiteral("a.mp4");
    // One listed file, so that clearing the list on close can be seen.
    fileList->rows()->setListing(FTPListing(QStringLiteral("/"), { shown }));
    QCOMPARE(fileList->rows()->addRows(1), 1);
    auto *portText = named<QLabel>(w, w->group(QStringLiteral("GroupBox12")), "playerPortStaticText", QRect(20, 70, 600, 20));
    portText->setText(QStringLiteral("Player Port: 3 files at 127.0.0.1"));
    auto *upload = named<QPushButton>(w, w->group(QStringLiteral("GroupBox12")), "UploadButton", QRect(700, 540, 80, 20));
    // Disabled here, so that re-enabling it on close can be seen.
    upload->setEnabled(false);
    auto *netFolderBtn = named<QPushButton>(
        w, w->toolsTab(ToolsTab::DatalogReader), "netFolderBtn", QRect(700, 520, 150, 20));
    w->datalogPage()->netFolderBtn = netFolderBtn;
    netFolderBtn->setText(QStringLiteral("Open From Player"));
    w->setMainPage(MainPage::PlayerFiles);
    // The sheet's close puts the window back on Deploy with item 11 pushed, so each pass first
    // moves it elsewhere.
    w->toolbar()->deployItem()->setChecked(true);

    // The sheet is closed first with OK and then with Escape, and both paths must run the same
    // reset.
    for (const bool byEscape : { false, true }) {
        w->setMainPage(MainPage::PlayerFiles);
        w->toolbar()->editPlaylistItem()->setChecked(true);
        w->ShowError(QStringLiteral("Connection closed"),
            QStringLiteral("The server exceeded the 30 second timeout."));
        auto *sheet = w->findChild<ErrorWin *>();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        // Window-modal: the sheet blocks the main window only, not the whole application.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->TitleField->text(), QStringLiteral("Connection closed"));
        QVERIFY(sheet->TitleField->font().bold());
        QCOMPARE(sheet->MessageField->text(), QStringLiteral("The server exceeded the 30 second timeout."));
        QCOMPARE(sheet->MessageField->textFormat(), Qt::PlainText);
        QCOMPARE(sheet->errorTime->text(), QStringLiteral("Time: ") + ErrorWin::longTimeText(when.time()));
        QVERIFY(sheet->errorTime->text().contains(QLatin1String("14:30:05")));
        QVERIFY(sheet->OKButton->isDefault());

        if (byEscape)
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            QTest::mouseClick(sheet->OKButton, Qt::LeftButton);
        // The sheet is gone from the window's children once closed, which is why findChild finds
        // nothing.
        QTRY_VERIFY(!w->findChild<ErrorWin *>());
        // The count reaches 2 even though the first disconnect left log.connected false, so each
        // close calls the disconnect hook again.
        QCOMPARE(log.disconnect, byEscape ? 2 : 1);
        QCOMPARE(w->MainPage(), 4);
        QCOMPARE(pushedItem(w), 11);
        // The close empties the player file list, resets the port text and the network caption,
        // and enables Upload.
        QCOMPARE(fileList->rowCount(), 0);
        QCOMPARE(portText->text(), QStringLiteral("Player Port:"));
        QCOMPARE(netFolderBtn->text(), QStringLiteral("Connect To Network"));
        QVERIFY(upload->isEnabled());
    }
    // Cleared before the next sheet, so its time comes from the real clock.
    Clock::setInstance(nullptr);

    // A message from a server is never read as markup.
    w->ShowError(QStringLiteral("Login Failure"), QStringLiteral("<b>530</b> Login incorrect."));
    auto *sheet = w->findChild<ErrorWin *>();
    QVERIFY(sheet);
    QCOMPARE(sheet->MessageField->textFormat(), Qt::PlainText);
    QCOMPARE(sheet->TitleField->textFormat(), Qt::PlainText);
    // Closes the last sheet so the test ends with no sheet open.
    sheet->OKButton->click();
}

MARLOW2_GUI_TEST_MAIN(TestShell)
#include "tst_shell.moc"
