#include "app/app.h"

#include "app/aboutbox.h"
#include "app/choosebox.h"
#include "app/filetypes.h"
#include "app/menubar1.h"
#include "app/startupprofile.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "core/folders.h"
#include "core/threadstart.h"
#include "playlist/playlistcolumns.h"
#include "project/options.h"
#include "ui/dialogs.h"
#include "ui/digitmask.h"
#include "ui/keyringsecretstore.h"
#include "ui/mediumwait.h"
#include "ui/pictures.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QSessionManager>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace marlow2 {

namespace {
App *g_app = nullptr;

// The pictures the start-up shows, in the order it needs them: the chooser's, the main
// window's (toolbar, menus, page marker, the Edit Playlist page and the Deploy page's
// buttons) and the About box's. A worker reads them while the windows are built; a name
// missing here is read when it is first needed, as every other picture is.
const QStringList &startupPictures()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char *name :
            { "marlowLogo100.png", "macBG.jpg", "openPLLB.png", "addPllicon.png", "editplaylist2.png",
                "schedule.png", "tools1.png", "depoly.png", "Newpll", "Openpll", "Savepll", "SaveAspll",
                "Newprj", "Openprj", "addpll", "Saveprj", "SaveAsprj", "USBupdateS", "mrlS", "logReaderS",
                "ipLocatorS", "zkremoteS", "options", "triangle1.png", "folder.png", "document.png",
                "devices.png", "desktop.png", "documents.png", "content.png", "movie.png", "photo.png",
                "music.png", "CFCards", "USBdr", "zkPlayerS", "viRizuS", "pll.png", "MRL2Logos", "werra" })
            list.append(QLatin1String(name));
        return list;
    }();
    return names;
}

// The system's font list is read at the first use of a font, the chooser's first caption,
// and takes some milliseconds. A worker reads it while the chooser is built; the database
// guards its own filling, so the first caption either finds it read or waits for the rest
// of it. Once per run; when no thread can be had, the first caption reads it. The font
// database lives only as long as the application object of the toolkit, so the read (with
// the rest of the work aside) ends before the App that started it goes.
bool g_fontsAsked = false;

void readFontsMeanwhile()
{
    if (g_fontsAsked)
        return;
    g_fontsAsked = true;
    if (!startWorkAside("fonts", [] { QFontDatabase::families(); }))
        g_fontsAsked = false;
}
} // namespace

App::App(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(!g_app);
    // The toolkit's pool has its threads before anything draws.
    keepToolkitPoolThreads();
    readFontsMeanwhile();
    Pictures::readMeanwhile(startupPictures());
    // The file types every dialog filters by exist before anything else.
    FileTypes::all();
    startupprofile::mark("file types");
    // Remembered passwords live in the desktop keyring (or in memory for this run).
    m_keyring = installSecretStore(this);
    if (m_keyring)
        m_keyring->preload({ contentPasswordSecretKey(), datalogPasswordSecretKey() });
    startupprofile::mark("keyring");
    // The application object: document defaults (above) and the bindings. The menu bar is
    // made at its first use, by the main window that shows it (menuBar1()).
    g_app = this;

    bind(QStringLiteral("FileQuit"), &App::_FileQuit_Action);
    // A quit asked for while a document command waits on its medium ends that wait; the
    // close then asks the closing questions.
    setQuitAfterMediumWait([this] { _FileQuit_Action(); });
    bind(QStringLiteral("AboutMarlow2"), &App::_AboutMarlow2_Action);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!commitData(manager.allowsInteraction()))
            manager.cancel();
        manager.release();
    });
    bind(QStringLiteral("OpenPRJFile"), &App::_OpenPRJFile_Action);
    bind(QStringLiteral("SavePRJFile"), &App::_SavePRJFile_Action);
    bind(QStringLiteral("AddOpenPlaylist"), &App::_AddOpenPlaylist_Action);
    bind(QStringLiteral("AddNewPlaylist"), &App::_AddNewPlaylist_Action);
    bind(QStringLiteral("SaveAsPlaylist"), &App::_SaveAsPlaylist_Action);
    bind(QStringLiteral("SavePlaylist"), &App::_SavePlaylist_Action);
    bind(QStringLiteral("ToolsUSBUpdate"), &App::_ToolsUSBUpdate_Action);
    bind(QStringLiteral("ToolsVIRIZUTool"), &App::_ToolsVIRIZUTool_Action);
    bind(QStringLiteral("ToolsDatalogReader"), &App::_ToolsDatalogReader_Action);
    bind(QStringLiteral("ToolsIPLocator"), &App::_ToolsIPLocator_Action);
    bind(QStringLiteral("ToolsZKRemote"), &App::_ToolsZKRemote_Action);
    bind(QStringLiteral("ToolsOption"), &App::_ToolsOption_Action);
    bind(QStringLiteral("OpenPlaylist"), &App::_OpenPlaylist_Action);
    bind(QStringLiteral("NewPRJFile"), &App::_NewPRJFile_Action);
    bind(QStringLiteral("SaveAsPRJFile"), &App::_SaveAsPRJFile_Action);
    bind(QStringLiteral("ExportPlaylist"), &App::_ExportPlaylist_Action);
    bind(QStringLiteral("ExportSchedule"), &App::_ExportSchedule_Action);
    bind(QStringLiteral("ImportPlaylist"), &App::_ImportPlaylist_Action);
    bind(QStringLiteral("ImportSchedule"), &App::_ImportSchedule_Action);
    startupprofile::mark("command bindings");
}

App::~App()
{
    setQuitAfterMediumWait({});
    closeWindows();
    delete m_menuBar.data();
    // The fonts and pictures read meanwhile, and what the windows let go of aside.
    waitForWorkAside();
    if (g_app == this)
        g_app = nullptr;
}

App *App::instance()
{
    return g_app;
}

void App::closeWindows()
{
    delete m_aboutBox.data();
    delete m_chooseBox.data();
    delete m_window1.data(); // takes the menu bar with it
}

void App::start()
{
    // The chooser is the window the operator answers first: it is on the screen, painted,
    // before its open event builds the main window behind it.
    ChooseBox *chooser = chooseBox();
    chooser->show();
    waitPainted(chooser);
    startupprofile::mark("chooser: painted");
    // The main window is painted with the page it shows; its pages out of sight follow.
    m_starting = true;
    chooser->Event_Open();
    m_starting = false;
    Event_Open();
    if (m_window1) {
        waitPainted(m_window1);
        startupprofile::mark("main window: painted");
        m_window1->buildHiddenPages();
        // Projects, playlists and media have no place while the work folder cannot be
        // made or written: said once the windows are up, before the operator needs it.
        if (const QString problem = m_window1->workFolderProblem(); !problem.isEmpty())
            Dialogs::instance().message(chooser, problem,
                QStringLiteral("Projects, playlists and media cannot be kept until it can."),
                Dialogs::Icon::Caution);
    }
}

void App::waitPainted(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    if (!handle || handle->isExposed())
        return;
    // The first expose paints the window; the loop ends just after it has been handled.
    // No input is taken meanwhile, and a window system that never exposes the window
    // (another desktop, a minimised start) holds the start-up a tenth of a second at most.
    QEventLoop loop;
    struct ExposeWatch : QObject
    {
        QEventLoop *loop = nullptr;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
                QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
            return false;
        }
    } watch;
    watch.loop = &loop;
    handle->installEventFilter(&watch);
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&watch);
}

// ---- windows ----

bool App::hasWindow1() const
{
    return !m_window1.isNull();
}
bool App::hasChooseBox() const
{
    return !m_chooseBox.isNull();
}
bool App::hasAboutBox() const
{
    return !m_aboutBox.isNull();
}
bool App::hasMenuBar1() const
{
    return !m_menuBar.isNull();
}
MenuBar1 *App::menuBar1()
{
    if (!m_menuBar) {
        m_menuBar = new MenuBar1;
        connect(m_menuBar, &MenuBar1::commandTriggered, this, &App::runCommand);
        connect(m_menuBar, &MenuBar1::menuAboutToShow, this, &App::Event_EnableMenuItems);
        Event_EnableMenuItems();
        startupprofile::mark("menu bar");
    }
    return m_menuBar;
}

Window1 *App::window1()
{
    if (!m_window1) {
        m_window1 = new Window1(
            this, nullptr, m_starting ? Window1::Building::ShownPageFirst : Window1::Building::Whole);
        connect(m_window1, &Window1::visibilityChanged, this, &App::Event_EnableMenuItems);
        connect(m_window1->trackListbox(), &ListBox::rowCountChanged, this, &App::Event_EnableMenuItems);
        connect(m_window1->schListbox(), &ListBox::rowCountChanged, this, &App::Event_EnableMenuItems);
        m_window1->Event_Open();
        Event_EnableMenuItems();
        startupprofile::mark("main window: open event");
    }
    return m_window1;
}

Shell *App::shell()
{
    return window1();
}

ProjectState &App::projectState()
{
    return window1()->projectState();
}

PlaylistState &App::playlistState()
{
    return window1()->playlistState();
}

ScheduleState &App::scheduleState()
{
    return window1()->scheduleState();
}

ControlsState &App::controlsState()
{
    return window1()->controlsState();
}

DeployState &App::deployState()
{
    return window1()->deployState();
}

BundleState &App::bundleState()
{
    return window1()->bundleState();
}

TransferState &App::transferState()
{
    return window1()->transferState();
}

ChooseBox *App::chooseBox()
{
    if (!m_chooseBox) {
        m_chooseBox = new ChooseBox(this);
        startupprofile::mark("chooser");
    }
    return m_chooseBox;
}

AboutBox *App::aboutBox()
{
    if (!m_aboutBox) {
        m_aboutBox = new AboutBox(this, m_window1);
        m_aboutBox->Event_Open();
        startupprofile::mark("About box");
    }
    return m_aboutBox;
}

// ---- command binding ----

void App::bind(const QString &name, void (App::*handler)())
{
    m_commands.insert(name, [this, handler] { (this->*handler)(); });
    m_commandOrder.append(name);
}

bool App::runCommand(const QString &name)
{
    const auto it = m_commands.constFind(name);
    if (it == m_commands.constEnd())
        return false;
    // While a deployment, an export or an import runs only the About box may open.
    if (m_window1 && m_window1->copyRunning() && name != QLatin1String("AboutMarlow2"))
        return true;
    // A command chosen with its key finds the typing in a field ended, as a click on the
    // menu (which takes the focus) does: the field shows the value the command takes.
    finishTypingInFocusField();
    (*it)();
    return true;
}

// ---- events ----

void App::Event_Open()
{
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void App::Event_EnableMenuItems()
{
    MenuBar1 *mb = m_menuBar;
    if (!mb)
        return;
    // Automatic enabling: everything is enabled unless the rule below switches it off.
    for (const QString &name : mb->itemNames())
        mb->setItemEnabled(name, true);
    mb->setMenuEnabled(QStringLiteral("toolsMenu"), true);
    mb->setMenuEnabled(QStringLiteral("HelpMenu"), true);

    Window1 *w = m_window1;
    if (!w || !w->isVisible()) {
        mb->setMenuEnabled(QStringLiteral("ScheduleMenu"), false);
        mb->setMenuEnabled(QStringLiteral("PlaylistMenu"), false);
        mb->setMenuEnabled(QStringLiteral("toolsMenu"), false);
    } else {
        const int page = w->MainPage();
        mb->setMenuEnabled(QStringLiteral("PlaylistMenu"), page == MainPage::Playlist);
        mb->setMenuEnabled(QStringLiteral("ScheduleMenu"), page == MainPage::Schedule);
        const bool tracks = w->trackListbox()->rowCount() > 0;
        mb->setItemEnabled(QStringLiteral("SavePlaylist"), tracks);
        mb->setItemEnabled(QStringLiteral("SaveAsPlaylist"), tracks);
        const bool tasks = w->schListbox()->rowCount() > 0;
        mb->setItemEnabled(QStringLiteral("SavePRJFile"), tasks);
        mb->setItemEnabled(QStringLiteral("SaveAsPRJFile"), tasks);
    }
    // While an export or import copies, no document command and no deployment runs.
    if (w) {
        const bool bundle = w->bundleRunning();
        if (bundle) {
            mb->setMenuEnabled(QStringLiteral("PlaylistMenu"), false);
            mb->setMenuEnabled(QStringLiteral("ScheduleMenu"), false);
        }
        for (QAction *item :
            { w->toolbar()->openPlaylistItem(), w->toolbar()->addPlaylistItem(), w->toolbar()->deployItem() }) {
            // Held items get back the state they had before.
            const QVariant held = item->property("heldByBundle");
            if (bundle) {
                if (!held.isValid() || item->isEnabled())
                    item->setProperty("heldByBundle", item->isEnabled());
                item->setEnabled(false);
            } else if (held.isValid()) {
                item->setEnabled(held.toBool());
                item->setProperty("heldByBundle", QVariant());
            }
        }
    }
    // Export and import need the main window, and wait while a copy runs.
    for (const char *name : { "ExportPlaylist", "ExportSchedule", "ImportPlaylist", "ImportSchedule" }) {
        mb->setItemEnabled(QLatin1String(name), w && w->isVisible() && !w->copyRunning());
    }
    // Quit waits for a running copy too: its item and key are off until the copy ends.
    mb->setItemEnabled(QStringLiteral("FileQuit"), !w || !w->copyRunning());
    if (w && w->deployBusy()) {
        // Nothing may change what a running deployment writes.
        for (const QString &menu :
            { QStringLiteral("PlaylistMenu"), QStringLiteral("ScheduleMenu"), QStringLiteral("toolsMenu") })
            mb->setMenuEnabled(menu, false);
    }
    if (w)
        w->setMoviePlayerControllerStyle(w->MainPage() == MainPage::Playlist ? 2 : 0);
}

// ---- menu command handlers of the shell ----

void App::_FileQuit_Action()
{
    if (hasWindow1())
        window1()->close();
    else
        quit();
}

bool App::commitData(bool allowsInteraction)
{
    return !hasWindow1() || window1()->approveSessionEnd(allowsInteraction);
}

void App::_AboutMarlow2_Action()
{
    AboutBox *about = aboutBox();
    about->show();
    about->raise();
    about->activateWindow();
}

void App::showToolsTab(int tab)
{
    Window1 *w = window1();
    w->stopmovie();
    w->setMainPage(MainPage::Tools);
    if (w->ToolsTab() == tab)
        w->TabPanel2_Change(); // the tab shown already: its change handling runs all the same
    else
        w->setToolsTab(tab);
    w->moveMarker(345);
    w->deployState().passDeployBool = false;
}

void App::_ToolsUSBUpdate_Action()
{
    showToolsTab(ToolsTab::UsbUpdate);
}
void App::_ToolsVIRIZUTool_Action()
{
    showToolsTab(ToolsTab::VirizuTool);
}
void App::_ToolsDatalogReader_Action()
{
    showToolsTab(ToolsTab::DatalogReader);
}
void App::_ToolsIPLocator_Action()
{
    showToolsTab(ToolsTab::IpLocator);
}
void App::_ToolsZKRemote_Action()
{
    showToolsTab(ToolsTab::Remote);
}

void App::_ToolsOption_Action()
{
    Window1 *w = window1();
    w->stopmovie();
    runSetupBox();
    w->deployState().passDeployBool = false;
}

// ---- menu command handlers that run document commands ----

void App::_OpenPRJFile_Action()
{
    PRJOpen();
}
void App::_SavePRJFile_Action()
{
    PRJSave();
}
void App::_AddOpenPlaylist_Action()
{
    addPlaylistFile();
}
void App::_AddNewPlaylist_Action()
{
    newPlaylistOpen();
}
void App::_SavePlaylist_Action()
{
    PlaylistSave();
}
void App::_OpenPlaylist_Action()
{
    PlaylistOpen();
}

void App::_SaveAsPlaylist_Action()
{
    saveButtonBol = true;
    PlaylistSaveAs();
}

void App::_SaveAsPRJFile_Action()
{
    prjSavedBool = false;
    PRJSaveAs();
}

// ---- documents ----

int App::saveMsgBox(const QString &message, int kind)
{
    QString explanation;
    switch (kind) {
    case 1:
        explanation = QStringLiteral("If you don't save, your changes will be lost.");
        break;
    case 2:
        explanation = QStringLiteral("If you don't save, your cannot deploy the contents.");
        break;
    case 3:
        explanation = QStringLiteral("If you don't save, your cannot export the contents.");
        break;
    default:
        break;
    }
    QWidget *parent = m_window1 ? m_window1->dialogParent() : nullptr;
    if (kind == 1)
        return Dialogs::instance().saveDontSaveCancel(parent, message, explanation);
    return Dialogs::instance().saveDontSave(parent, message, explanation);
}

bool App::playlistUnsaved()
{
    const Window1 *w = window1();
    return w->trackListbox()->rowCount() > 0
        && w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Saved) != QLatin1String("Yes");
}

bool App::projectUnsaved()
{
    return window1()->schListbox()->rowCount() > 0 && !prjSavedBool;
}

App::SaveAnswer App::askToSavePlaylist(int kind, bool saveAs, const QString &message)
{
    Window1 *w = window1();
    SaveAnswer result;
    result.answer = saveMsgBox(message.isNull()
            ? QStringLiteral("Do you want to save the changes you made in the playlist \"")
                + w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Name) + QStringLiteral("\" ?")
            : message,
        kind);
    if (result.answer != 1)
        return result;
    saveButtonBol = true;
    if (saveAs)
        PlaylistSaveAs();
    else
        PlaylistSave();
    result.saved = !saveButtonBol;
    return result;
}

App::SaveAnswer App::askToSaveProject(int kind, const QString &message)
{
    SaveAnswer result;
    result.answer = saveMsgBox(message.isNull()
            ? QStringLiteral("Do you want to save the changes you made in the schedule playlist \"")
                + prjTempHeader + QStringLiteral("\" ?")
            : message,
        kind);
    if (result.answer != 1)
        return result;
    prjSavedBool = false;
    PRJSave();
    result.saved = prjSavedBool;
    return result;
}

// ---- quitting ----

void App::quit()
{
    m_quitRequested = true;
    Q_EMIT quitting();
    QCoreApplication::quit();
}

} // namespace marlow2
