#pragma once

// Window1: the main window, the program's one document window. It is the frame: the
// toolbar, the page panel PagePanel1 with its five pages, the bottom bar, the menus; and
// it holds the shared state every subsystem works on: the list boxes that are the data
// model of the documents, and each subsystem's state struct (projectState() ...
// transferState()), which it hands to the pages that use it.
//
// Pages (MainPage, the value of PagePanel1): 0 Edit Playlist, 1 Schedule, 2 Tools,
// 3 player files over FTP, 4 Deploy. The frame builds each page's group boxes (named as in
// the layout, reached by group()); the controls inside a group belong to the subsystem
// that owns the page and are that page's members. A subsystem's page is a class of its own
// in its folder, created in Window1::createPages(); its constructor takes the shell (the
// window as ui/shell.h names what a page may do to it) and the subsystem states it uses,
// and fills its groups, placing controls in window coordinates through the group's
// anchoring:
//
//     Anchors::of(w->group(QStringLiteral("GroupBox23")))->place(todayPushButton, QRect(565, 14, 58, 19));
//
// and registers its series rule (addSeriesRule), its open step (addOpenStep) and its part
// of the relayout (the shell's events()).
//
// The shared list boxes (trackListbox, storePlaylistListbox, schListbox,
// bcCodeStoreListbox, deployFileListbox, localPortListbox) exist from the window's
// creation on, since the shell's rules read them; their owning pages place and configure
// them. The window has no public data: what the window's own rules need of a later page
// they reach through that page, once it is built.

#include "app/pages.h"
#include "app/shellhooks.h"
#include "app/toolbar1.h"
#include "bundle/bundlestate.h"
#include "controls/controlsstate.h"
#include "datalog/datalogstate.h"
#include "deploy/deploystate.h"
#include "media/mediastate.h"
#include "network/networkstate.h"
#include "playerfiles/transferstate.h"
#include "playlist/playliststate.h"
#include "project/options.h"
#include "project/projectstate.h"
#include "schedule/schedulestate.h"
#include "ui/listbox.h"
#include "ui/mediumwait.h"
#include "ui/pagepanel.h"
#include "ui/shell.h"

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <optional>
#include <future>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace marlow2 {

class App;
class PlaylistPage;
class SchedulePage;
class ControlCodes;
class IniFileQueue;
class UsbUpdateTab;
class VirizuTab;
class MediaPage;
class DeviceTools;
class DatalogPage;
class DeployPage;
class PlayerFilesPage;
class RemoteFileList;
class ErrorWin;
class FTPQueue;
struct FTPResponse;
struct ProjectFolderRead;
struct BcfRead;
class FTPListing;
namespace deploy {
struct GeneratedSources;
}

class Window1 : public QMainWindow, public Shell
{
    Q_OBJECT
public:
    // Whole: the window is built with every page but those built on first need (below).
    // ShownPageFirst, the start-up's: the Deploy page and the player-file page, which the
    // window does not show at first, wait for buildHiddenPages(), which the start-up calls
    // once the window's first picture is on the screen.
    enum class Building { Whole, ShownPageFirst };
    explicit Window1(App *app, QWidget *parent = nullptr, Building building = Building::Whole);
    ~Window1() override;

    // ---- the frame ----
    // The page panel PagePanel1 (MainPage), the Tools page's tab panel TabPanel2 (ToolsTab),
    // and the bottom bar's labels: the total line and the player line.
    PagePanel *pagePanel() const { return PagePanel1; }
    TabPanel *toolsPanel() const { return TabPanel2; }
    QLabel *totalSizeLabel() const { return totalSizeText; }
    QLabel *playerTextLabel() const { return playerText; }
    QWidget *page(int mainPage) const override { return PagePanel1->page(mainPage); }
    QWidget *toolsTab(int tab) const override { return TabPanel2->page(tab); }
    // The playlist editor of MainPage 0 (track list, playlist commands' page side).
    PlaylistPage *playlistPage() const override { return m_playlistPage; }

    // ---- pages of the subsystems ----
    // The pages that the chooser does not show, the Schedule page (MainPage 1) and the
    // Tools page's tabs (MainPage 2: USB Update, VIRIZU Tool, Datalog Reader, IP Locator,
    // ZK Remote), are built when first needed: their accessors build them on first use,
    // and so does showing them (setMainPage, setToolsTab, and the page and tab changes).
    // The same holds for the Deploy and player-file pages of a window built
    // Building::ShownPageFirst until buildHiddenPages(). A page built late then takes the
    // open steps, the options read at start-up and the chosen series that it registers,
    // and the window's relayout, as if it had been there from the start.
    SchedulePage *schedulePage() const override; // MainPage 1
    DatalogPage *datalogPage() const override; // ToolsTab 2
    // The Schedule page when it is built, else null: for code that only brings the page's
    // controls back to their layout state, which a page not built yet has anyway.
    SchedulePage *builtSchedulePage() const override { return m_schedulePage; }
    // Builds the Tools page's five tabs (once).
    void buildToolsTabs();
    // Builds the Deploy page and the player-file page when the window was built without
    // them (Building::ShownPageFirst); once.
    void buildHiddenPages();
    bool toolsTabsBuilt() const { return m_toolsTabsBuilt; }

    // ---- the shell (ui/shell.h) ----
    QWidget *frame() const override { return m_frame; }
    ListBox *trackListbox() const override { return m_trackListbox; }
    ListBox *storePlaylistListbox() const override { return m_storePlaylistListbox; }
    ListBox *schListbox() const override { return m_schListbox; }
    ListBox *bcCodeStoreListbox() const override { return m_bcCodeStoreListbox; }
    ListBox *deployFileListbox() const override { return m_deployFileListbox; }
    ListBox *localPortListbox() const override { return m_localPortListbox; }
    marlow2::Toolbar1 *toolbar() const override { return Toolbar1; }
    // The document's name leads the title ("Show.pll - Marlow 2", "Show.pll * - Marlow 2"):
    // it is shown as every name from outside is (visibleName), the program's words after it
    // as they are.
    void setTitle(const QString &title) override;
    bool shown() const override { return isVisible(); }
    void setTotalSizeText(const QString &text) override { totalSizeText->setText(text); }
    void showTotalSizeText(bool shown) override { totalSizeText->setVisible(shown); }
    QWidget *windowWidget() override { return this; }
    QWidget *pagesArea() const override { return centralWidget(); }
    QWidget *menus() const override { return menuWidget(); }
    ShellEvents *events() override { return &m_events; }
    QGroupBox *group(const QString &name) const override;

    // ---- the state of the subsystems ----
    // Each subsystem's state is a plain struct in its own folder, owned here and handed by
    // reference to the pages that use it (in their constructors); the shell and the tests
    // reach it here.
    ProjectState &projectState() { return m_project; }
    PlaylistState &playlistState() { return m_playlist; }
    ScheduleState &scheduleState() { return m_schedule; }
    ControlsState &controlsState() { return m_controls; }
    MediaState &mediaState() { return m_media; }
    DatalogState &datalogState() { return m_datalog; }
    NetworkState &networkState() { return m_network; }
    DeployState &deployState() { return m_deploy; }
    BundleState &bundleState() { return m_bundle; }
    TransferState &transferState() { return m_transfers; }

    // ---- pages ----
    int MainPage() const override { return PagePanel1->currentIndex(); }
    void setMainPage(int mainPage) override
    {
        buildPage(mainPage);
        PagePanel1->setCurrentIndex(mainPage);
    }
    int ToolsTab() const override { return TabPanel2->currentIndex(); }
    void setToolsTab(int tab) override
    {
        buildToolsTabs();
        TabPanel2->setCurrentIndex(tab);
    }
    // Builds the page mainPage when it is one built on first need and not built yet.
    void buildPage(int mainPage);
    // Moves the page marker under a toolbar item (212, 287, 345 or 398).
    void moveMarker(int left) override;

    // ---- events ----
    void Event_Open();
    // The quit guard: true keeps the window open. While a copy runs (copyRunning) it asks
    // only whether to stop the copy and quit: No keeps the window, with the copy's progress
    // in view; Yes stops the copy, which reports what it did not write, and the window then
    // closes through the guard's save questions. Once the window may close it closes the
    // chooser, the connect dialog and the discovery socket.
    bool Event_CancelClose();
    // The desktop session's logout: refused while a copy runs (the copy goes on); with
    // interaction allowed, the quit guard's questions, asked now and closing nothing; true
    // when the logout may go on. The close with which the session then ends the program
    // asks nothing more, unless a document changed in between; any other close, and the
    // next logout (the logout did not happen), ask again.
    bool approveSessionEnd(bool allowsInteraction);
    // A document changed: a close approved at a logout asks again.
    void withdrawCloseApproval() override { m_closeApproved = false; }
    // The parent of a message box or file dialog: the window while it is shown, else none.
    QWidget *dialogParent() override { return isVisible() ? this : nullptr; }
    void Event_Close();
    void Event_Resizing();
    void Event_Resized();
    void allResizing();

    // ---- methods ----
    // Creates the work folder Marlow2 in Documents with PRJ, Contents and PLL, and reads the
    // options file with it, on a medium task waited for as a document command waits (the
    // home may lie on a share that does not answer): one wait for what the start-up needs
    // of the home. Not waited for to the end: the work folder's problem is not known and
    // the options file counts as unreadable (it is neither read nor overwritten at close).
    void createDefaultFolder();
    // Why the work folder cannot be used, as the start-up found it (empty: it can, or it
    // was not known).
    QString workFolderProblem() const { return m_workFolderProblem; }
    // Applies the chosen series to the controls that depend on it: runs every series rule.
    void Win1Activate();
    void addSeriesRule(SeriesRule rule) override { m_seriesRules.push_back(std::move(rule)); }
    // Steps that pages add to the open event (run after the window was widened).
    void addOpenStep(std::function<void()> step) override { m_openSteps.push_back(std::move(step)); }

    // The options file, read at start-up and written at close. fileName is taken in the
    // program's options folder. A file that exists but cannot be read is reported and
    // then left alone: it is not overwritten at close. The write is made on a medium task,
    // with then after it on the same task, and waited for a bounded time (the event loop
    // turning): a medium that does not answer by then is said, and the program goes on.
    void openDatFile(const QString &fileName);
    void saveDatFile(const QString &fileName, std::function<void()> then = {});
    // A page whose controls hold settings of the options file registers how to set them
    // from the options read (read) and how to put their values back (write). Settings of
    // controls that do not exist are kept as read, so they survive the run unchanged.
    void addOptionsRule(std::function<void(const Options &)> read, std::function<void(Options &)> write) override
    {
        m_optionsRules.push_back({ std::move(read), std::move(write) });
    }
    // The settings as read at start-up (or the initial values).
    const Options &options() const override { return m_options; }
    // A password that the secret store delivers after start-up (the keyring answers late):
    // it becomes the start-up value of its setting, and its field takes it only while the
    // field still shows the value it had at start-up. Nothing else changes.
    void passwordLoaded(const QString &key);
    bool optionsUnreadable() const { return m_optionsUnreadable; }

    // ---- Tools page: the USB Update and VIRIZU Tool tabs (playerconfig/) ----
    UsbUpdateTab *usbUpdateTab() const override;
    VirizuTab *virizuTab() const override;
    // The deploy and upload lists as the settings tabs and the schedule page queue and
    // withdraw their INI files: the Deploy page, which sets itself here when the window
    // creates it (null before).
    IniFileQueue *iniFileQueue() const override;
    void setIniFileQueue(IniFileQueue *queue) override;
    // The tabs' files taken in for the project's Open (the project's Save writes them on
    // its medium task, through the tabs' DocumentWrite).
    void openUSBupdateFile(const QString &folderPath);
    void openVIRizuFile(const QString &path);
    // Removes the datalog fetch's folder of this program (any thread).
    void deleteTempDatalogFolder();

    // Toolbar and page changes (their handlers grow with the toolbar's own rules).
    void Toolbar1_Action(QAction *item);
    void PagePanel1_Change() override;
    void TabPanel2_Change();
    // Sums column 4 of list (the upload or the deploy list) into totalSizeDob and shows it
    // in the total line.
    void showTotalSize(const ListBox *list) override;

    // The media browser and preview of MainPage 0.
    MediaPage *mediaPage() const override { return m_mediaPage; }
    // Previews the track list's selected current row (the last step of its selection change).
    void filePreview();
    void stopmovie();
    void setMoviePlayerControllerStyle(int style) override;
    int moviePlayerControllerStyle() const override { return m_controllerStyle; }

    // The IP Locator and ZK Remote tabs (network/devicetools.h).
    DeviceTools *deviceTools() const override;

    // Control buttons and command codes (controls/controlcodes.h; defined there).
    ControlCodes *controlCodes() const override { return m_controlCodes; }
    bool saveBcfFile(const QString &path, QString *error = nullptr);
    bool takeBcfFile(const QString &path, const BcfRead &read);
    DirectTrackCodeStore openProjectBcfFiles(const QStringList &pllPaths);
    bool openBarcodeFile(const QString &folder);
    void sleepDefPushButton_Action();
    // What the shell's rules call in subsystems whose pages come later (shellhooks.h).
    ShellHooks &shellHooks() override { return m_shellHooks; }
    // The FTP connection and its events (playerfiles/ftpcontroller.h).
    FtpController *ftp() const override { return m_ftp; }
    const ShellHooks &shellHooks() const { return m_shellHooks; }
    // The Deploy page of MainPage 4 (deploy/deploypage.h).
    DeployPage *deployPage() const override;
    // The player-file page of MainPage 3 (playerfiles/playerfilespage.h).
    PlayerFilesPage *playerFilesPage() const override;
    // The deploy and upload lists' counts and the total size (deploy/); every change of
    // either list ends with it.
    void AllListboxListCount() override;
    // Shows an FTP error as a new ErrorWin sheet on this window, at once (the connection's
    // handlers report through ftpReports, which calls this from the event loop).
    ErrorWin *ShowError(const QString &title, const QString &message, const QList<Dialogs::NameList> &lists = {},
        const QString &gap = QStringLiteral("\n")) override;

    // ---- export and import (src/bundle) ----
    // kind "PLL": the editor's playlist, "PRJ": the schedule project, as a bundle folder
    // (export), or such a bundle into the document folders (import). Both copy on a worker
    // thread and return once the copy has started; exportBool or importBool stays true
    // until it has ended.
    void exportProcessing(const QString &kind);
    void importProcessing(const QString &kind);
    bool bundleRunning() const { return m_bundle.exportBool || m_bundle.importBool; }
    // A deployment into a folder is running.
    bool deployBusy() const;
    // A deployment into a folder, an export or an import is copying: the commands wait,
    // and every way of closing the window passes the guard's copy question.
    bool copyRunning() const override { return deployBusy() || bundleRunning(); }

Q_SIGNALS:
    // The enabling rule set the preview's controller style (2 full controller, 0 none).
    void moviePlayerControllerStyleChanged(int style);
    // After each relayout on a resize of the window, and once a resize has ended.
    void resizing();
    void resized();
    // The window was shown or hidden.
    void visibilityChanged(bool visible);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildFrame();
    void buildPages();
    void buildSharedLists();
    void createPages();
    void createHiddenPages();
    void createSettingsTabs();
    // Builds a page after start-up (build), then gives it what the start-up gave the
    // pages built with the window: the open steps, options rules and series rules it
    // registered, and the relayout.
    void buildLate(const std::function<void()> &build);
    // During a live resize the player-file page's splitter follows the remote file list.
    void putSplitterOnFileList();

    void applyOptions();
    // The quit guard's questions: true when the window may close.
    bool askToSaveBeforeClosing();
    // The quit guard's step while a copy runs: true keeps the window open.
    bool holdCloseForCopy();
    // While FTP work runs: asks whether to stop it and quit; true keeps the window open.
    bool holdCloseForTransfer();
    // Brings the running copy's progress to the front: the Deploy page, or the progress
    // window of an export or import.
    void showCopyProgress();
    // The sync tab's password field of option takes value while it still shows startText.
    void takeLatePassword(QString Options::*option, const QString &startText, const QString &value);

    struct OptionsRule
    {
        std::function<void(const Options &)> read;
        std::function<void(Options &)> write;
    };

    // ---- the frame's controls, named as laid out ----
    class Toolbar1 *Toolbar1 = nullptr;
    PagePanel *PagePanel1 = nullptr;
    QFrame *Separator1 = nullptr;
    QFrame *Separator26 = nullptr;
    QLabel *totalSizeText = nullptr;
    QFrame *Separator18 = nullptr;
    QLabel *playerText = nullptr;
    QLabel *Canvas1 = nullptr; // page marker under the pushed toolbar item (hidden)
    // The group boxes of the pages (group()), each with an Anchors in window coordinates.
    // MainPage 0, Edit Playlist
    QGroupBox *GroupBox15 = nullptr; // "Source"
    QGroupBox *trackGroupBox = nullptr; // "Playlist"
    QGroupBox *GroupBox1 = nullptr; // "Preview"
    // MainPage 1, Schedule
    QGroupBox *GroupBox23 = nullptr; // frame of the schedule editor
    QGroupBox *GroupBox14 = nullptr; // the column of task buttons
    // MainPage 2, Tools
    QGroupBox *GroupBox8 = nullptr;
    TabPanel *TabPanel2 = nullptr; // ToolsTab 0 USB Update ... 4 ZK Remote
    // MainPage 3, player files
    QGroupBox *GroupBox12 = nullptr;
    // MainPage 4, Deploy
    QGroupBox *GroupBox17 = nullptr;
    QGroupBox *SelectDirvesGroupBox = nullptr;
    QGroupBox *GroupBox24 = nullptr;

    App *m_app;
    ShellEvents m_events;
    QWidget *m_frame = nullptr; // the content area; window coordinates are its coordinates
    ListBox *m_trackListbox = nullptr;
    ListBox *m_storePlaylistListbox = nullptr;
    ListBox *m_schListbox = nullptr;
    ListBox *m_bcCodeStoreListbox = nullptr;
    ListBox *m_deployFileListbox = nullptr;
    ListBox *m_localPortListbox = nullptr;
    ProjectState m_project;
    PlaylistState m_playlist;
    ScheduleState m_schedule;
    ControlsState m_controls;
    MediaState m_media;
    DatalogState m_datalog;
    NetworkState m_network;
    DeployState m_deploy;
    BundleState m_bundle;
    TransferState m_transfers;
    SchedulePage *m_schedulePage = nullptr;
    MediaPage *m_mediaPage = nullptr;
    DatalogPage *m_datalogPage = nullptr;
    PlaylistPage *m_playlistPage = nullptr;
    ControlCodes *m_controlCodes = nullptr;
    DeployPage *m_deployPage = nullptr;
    PlayerFilesPage *m_playerFilesPage = nullptr;
    std::vector<SeriesRule> m_seriesRules;
    std::vector<OptionsRule> m_optionsRules;
    Options m_options;
    std::vector<std::function<void()>> m_openSteps;
    bool m_opened = false; // the open event ran its steps
    bool m_optionsApplied = false; // options read from the file were applied
    PlayerSeries m_series = PlayerSeries::None; // the series Win1Activate applied
    bool m_schedulePageBuilt = false;
    bool m_toolsTabsBuilt = false;
    bool m_hiddenPagesBuilt = false;
    int m_controllerStyle = 2;
    bool m_closing = false;
    bool m_stopForClose = false; // a copy is stopping: the window closes once it has ended
    bool m_closeApproved = false; // the questions were answered at a logout
    bool m_sessionEnding = false; // the session's quit event is being handled
    bool m_optionsUnreadable = false;
    QString m_workFolderProblem;
    std::optional<OptionsFileBytes> m_startupOptions; // read with the work folder, taken once
    bool m_homeAnswered = true; // false: the start-up's wait for the home was cancelled
    IniFileQueue *m_iniFileQueue = nullptr;
    UsbUpdateTab *m_usbUpdateTab = nullptr;
    VirizuTab *m_virizuTab = nullptr;
    DeviceTools *m_deviceTools = nullptr;
    ShellHooks m_shellHooks;
    FtpController *m_ftp = nullptr;
};

} // namespace marlow2
