/*
 * Builds and runs the main window: a 900 by 600 design frame with its toolbar and status strip,
 * five main pages with their group boxes, the lists several pages share, and the page objects. The
 * Edit Playlist pages are built at once. The Deploy and player-file pages are built with the
 * window or on first need, and the Schedule page and Tools tabs on first access through their
 * getters. Each late build goes through buildLate, so it catches up with the open steps, options
 * rules and series rules that already ran. The window also handles open and close, reads the
 * options file at start and writes it at quit on a time-bounded task.
 */
#include "app/window1.h"

#include "app/aboutbox.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/menubar1.h"
#include "app/startupprofile.h"
#include "bundle/bundlerun.h"
#include "controls/controlcodes.h"
#include "controls/controlwidgets.h"
#include "core/folders.h"
#include "core/mediumtask.h"
#include "core/secretstore.h"
#include "core/visiblename.h"
#include "datalog/datalogpage.h"
#include "deploy/deploypage.h"
#include "media/mediapage.h"
#include "network/devicetools.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/playerfilespage.h"
#include "playlist/playlistpage.h"
#include "project/options.h"
#include "schedule/schedulepage.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/keyringsecretstore.h"
#include "ui/mediumwait.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>

#include <mutex>
#include <utility>

namespace marlow2 {

namespace {

// Design size of the frame: every rectangle placed below is in these coordinates. It is handed to
// Anchors for the frame and is also the frame's minimum size.
constexpr QSize kDesignSize(900, 600);

// How long the program's end waits for the options file's medium (the home may be on a share
// that stopped answering) before it ends all the same. MARLOW2_END_WAIT_MS sets another
// bound: the tests', whose machine may be loaded.
int endWaitMs()
{
    bool set = false;
    const int ms = qEnvironmentVariableIntValue("MARLOW2_END_WAIT_MS", &set);
    // An unset, unparsable, zero or negative value falls back to 1500 ms. A value of 4000 gives
    // 4000; 0 or abc gives 1500.
    return set && ms > 0 ? ms : 1500;
}

QFont boldFont(const QWidget *w)
{
    QFont f = w->font();
    f.setBold(true);
    return f;
}

QFrame *separator(QFrame::Shape shape)
{
    auto *line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A group box whose children are placed in window coordinates.
QGroupBox *groupBox(
    Anchors *parent, const char *name, const QString &caption, const QRect &windowRect, Locks locks)
{
    auto *box = new QGroupBox(caption);
    box->setObjectName(QString::fromUtf8(name));
    // Only captioned boxes get a bold title; the uncaptioned page frames keep the default font.
    if (!caption.isEmpty())
        box->setFont(boldFont(box));
    parent->place(box, windowRect, locks);
    // The box's window-space top-left is passed with its size, which is what lets its children be
    // given window rectangles as well.
    Anchors::attach(box, windowRect.size(), windowRect.topLeft());
    return box;
}

} // namespace

Window1::Window1(App *app, QWidget *parent, Building building)
    : QMainWindow(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("Window1"));
    // A single blank until Event_Open sets the playlist title through setTitle.
    setWindowTitle(QStringLiteral(" "));

    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setAutoFillBackground(true);
    QPalette palette = m_frame->palette();
    palette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    m_frame->setPalette(palette);
    m_frame->setMinimumSize(kDesignSize);
    m_frame->setMaximumSize(32000, 21333);
    setCentralWidget(m_frame);

    // The member has the class's name, so the type has to be named with its namespace.
    Toolbar1 = new marlow2::Toolbar1(this);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    connect(Toolbar1, &QToolBar::actionTriggered, this, &Window1::Toolbar1_Action);
    setMenuBar(app->menuBar1());

    Anchors *anchors = Anchors::attach(m_frame, kDesignSize);
    connect(anchors, &Anchors::resizing, this, &Window1::Event_Resizing);
    connect(anchors, &Anchors::resized, this, &Window1::Event_Resized);

    startupprofile::mark("main window: toolbar");
    // The order matters: buildFrame creates PagePanel1, buildPages fills its pages with group
    // boxes and TabPanel2, and buildSharedLists parents lists into trackGroupBox, GroupBox12,
    // GroupBox17 and the USB Update tab made before it.
    buildFrame();
    buildPages();
    buildSharedLists();
    // The events pages follow, through the shell.
    connect(this, &Window1::resizing, &m_events, &ShellEvents::resizing);
    connect(this, &Window1::resized, &m_events, &ShellEvents::resized);
    connect(this, &Window1::visibilityChanged, &m_events, &ShellEvents::visibilityChanged);
    connect(this, &Window1::moviePlayerControllerStyleChanged, &m_events,
        &ShellEvents::moviePlayerControllerStyleChanged);
    // These connections need PagePanel1 and TabPanel2, which exist only after buildFrame and
    // buildPages.
    connect(PagePanel1, &PagePanel::currentChanged, &m_events, &ShellEvents::mainPageChanged);
    connect(TabPanel2, &TabPanel::currentChanged, &m_events, &ShellEvents::toolsTabChanged);
    // The lambda asks bundleRunning() at each call rather than once here.
    m_ftp = new FtpController(*this, m_transfers, [this] { return bundleRunning(); });
    startupprofile::mark("main window: m_frame and page groups");
    createPages();
    // Building::Whole builds the Deploy and player-file pages now; otherwise buildHiddenPages
    // builds them on first need.
    if (building == Building::Whole)
        createHiddenPages();

    // These are connected after the m_events forwarding above. Direct connections run in the order
    // made, so on a switch, handlers of mainPageChanged and toolsTabChanged run before
    // PagePanel1_Change and TabPanel2_Change.
    connect(PagePanel1, &PagePanel::currentChanged, this, &Window1::PagePanel1_Change);
    connect(TabPanel2, &TabPanel::currentChanged, this, &Window1::TabPanel2_Change);

    // The window is at least the design width: a hint of 950 by 700 stays, while one of 800 by 650
    // becomes 900 by 650.
    resize(minimumSizeHint().expandedTo(QSize(kDesignSize.width(), 0)));
    startupprofile::mark("main window: size");
}

Window1::~Window1() = default;

bool Window1::deployBusy() const
{
    // Returns false while the Deploy page is not built, and does not build it.
    return m_deployPage && m_deployPage->isCopying();
}

void Window1::buildFrame()
{
    Anchors *a = Anchors::of(m_frame);
    PagePanel1 = new PagePanel(5, QRect(6, 8, 889, 568), m_frame);
    PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
    a->place(PagePanel1, QRect(6, 8, 889, 568), LockAll);

    Separator1 = separator(QFrame::HLine);
    Separator1->setObjectName(QStringLiteral("Separator1"));
    a->place(Separator1, QRect(0, 579, 900, 4), LockLeft | LockRight | LockBottom);

    Separator26 = separator(QFrame::VLine);
    Separator26->setObjectName(QStringLiteral("Separator26"));
    a->place(Separator26, QRect(132, 585, 4, 12), LockLeft | LockBottom);

    totalSizeText = new QLabel(QStringLiteral("Total Files Size: 0 byte"));
    totalSizeText->setObjectName(QStringLiteral("totalSizeText"));
    totalSizeText->setFont(boldFont(totalSizeText));
    a->place(totalSizeText, QRect(140, 581, 359, 20), LockLeft | LockBottom);
    totalSizeText->hide();

    Separator18 = separator(QFrame::VLine);
    Separator18->setObjectName(QStringLiteral("Separator18"));
    a->place(Separator18, QRect(736, 585, 4, 12), LockRight | LockBottom);

    playerText = new QLabel(QStringLiteral("Player :"));
    playerText->setObjectName(QStringLiteral("playerText"));
    playerText->setFont(boldFont(playerText));
    a->place(playerText, QRect(746, 581, 147, 20), LockRight | LockBottom);

    Canvas1 = new QLabel;
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setPixmap(Pictures::get(QStringLiteral("triangle1.png")));
    a->place(Canvas1, QRect(212, 0, 16, 10), LockTopLeft);
    Canvas1->hide();
}

void Window1::buildPages()
{
    // MainPage 0, Edit Playlist
    Anchors *p0 = Anchors::of(page(MainPage::Playlist));
    GroupBox15 = groupBox(
        p0, "GroupBox15", QStringLiteral("Source"), QRect(9, 9, 883, 223), LockLeft | LockTop | LockRight);
    trackGroupBox = groupBox(p0, "trackGroupBox", QStringLiteral("Playlist"), QRect(8, 233, 582, 343),
        LockLeft | LockTop | LockBottom);
    GroupBox1 = groupBox(p0, "GroupBox1", QStringLiteral("Preview"), QRect(597, 233, 295, 343), LockAll);

    // MainPage 1, Schedule
    Anchors *p1 = Anchors::of(page(MainPage::Schedule));
    GroupBox23 = groupBox(p1, "GroupBox23", QString(), QRect(8, 10, 884, 566), LockAll);

    // MainPage 2, Tools
    Anchors *p2 = Anchors::of(page(MainPage::Tools));
    GroupBox8 = groupBox(p2, "GroupBox8", QString(), QRect(8, 10, 884, 566), LockAll);
    const QStringList tabs { QStringLiteral("USB Update"), QStringLiteral("VIRIZU Tool"),
        QStringLiteral("Datalog Reader"), QStringLiteral("IP Locator"), QStringLiteral("ZK Remote") };
    const QRect tabRect(17, 16, 866, 550);
    TabPanel2 = new TabPanel(tabs, tabRect, nullptr);
    TabPanel2->setObjectName(QStringLiteral("TabPanel2"));
    TabPanel2->tabBar()->setFont(boldFont(TabPanel2));
    Anchors::of(GroupBox8)->place(TabPanel2, tabRect, LockAll);
    TabPanel2->syncPages();

    // MainPage 3, player files
    Anchors *p3 = Anchors::of(page(MainPage::PlayerFiles));
    GroupBox12 = groupBox(p3, "GroupBox12", QString(), QRect(8, 10, 884, 566), LockAll);

    // MainPage 4, Deploy
    Anchors *p4 = Anchors::of(page(MainPage::Deploy));
    GroupBox17 = groupBox(p4, "GroupBox17", QString(), QRect(8, 10, 884, 461), LockAll);
    SelectDirvesGroupBox = groupBox(
        p4, "SelectDirvesGroupBox", QString(), QRect(8, 476, 652, 73), LockLeft | LockRight | LockBottom);
    GroupBox24 = groupBox(p4, "GroupBox24", QString(), QRect(666, 476, 226, 97), LockRight | LockBottom);
}

void Window1::buildSharedLists()
{
    // The track list: its page places and configures it.
    m_trackListbox = new ListBox(10, trackGroupBox);
    m_trackListbox->setObjectName(QStringLiteral("trackListbox"));
    m_trackListbox->hide();

    // The playlist row: a one-row strip showing the playlist's name.
    m_storePlaylistListbox = new ListBox(6);
    m_storePlaylistListbox->setObjectName(QStringLiteral("storePlaylistListbox"));
    m_storePlaylistListbox->setColumnWidths(QStringLiteral("100%"));
    m_storePlaylistListbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_storePlaylistListbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_storePlaylistListbox->setEnabled(false);
    Anchors::of(page(MainPage::Playlist))->place(m_storePlaylistListbox, QRect(433, 268, 143, 20));

    // The schedule's task list, on the page itself, over the schedule editor's frame.
    m_schListbox = new ListBox(6);
    m_schListbox->setObjectName(QStringLiteral("schListbox"));
    m_schListbox->setHasHeading(true);
    m_schListbox->setHeadings(
        { QStringLiteral("Task"), QStringLiteral("Playlist Mode"), QStringLiteral("Start Date"),
            QStringLiteral("Start Time"), QStringLiteral("Action"), QStringLiteral("RealDate") });
    m_schListbox->setColumnWidths(QStringLiteral("8%,17%,35%,15%,25%"));
    m_schListbox->header()->setSectionResizeMode(QHeaderView::Fixed);
    Anchors::of(page(MainPage::Schedule))
        ->place(m_schListbox, QRect(106, 259, 597, 309), LockLeft | LockTop | LockBottom);
    GroupBox14 = groupBox(Anchors::of(page(MainPage::Schedule)), "GroupBox14", QString(),
        QRect(709, 259, 86, 310), LockLeft | LockTop | LockBottom);

    // The command keys: a hidden list on the USB Update tab; eight keys at first.
    m_bcCodeStoreListbox = new ListBox(2, toolsTab(ToolsTab::UsbUpdate));
    m_bcCodeStoreListbox->setObjectName(QStringLiteral("bcCodeStoreListbox"));
    m_bcCodeStoreListbox->hide();
    // These are default rows until applyOptions shows the options file's keys: i = 1 gives 0001
    // and 1, i = 8 gives 0008 and 8. saveDatFile reads the rows back into the options.
    for (int i = 1; i <= 8; ++i)
        m_bcCodeStoreListbox->addRow({ QStringLiteral("000%1").arg(i), QString::number(i) });

    m_deployFileListbox = new ListBox(5, GroupBox17);
    m_deployFileListbox->setObjectName(QStringLiteral("deployFileListbox"));
    m_deployFileListbox->setHeadings({ QStringLiteral("File Name "), QStringLiteral("Size"),
        QStringLiteral("Date Modified"), QStringLiteral("Path"), QStringLiteral("Length") });
    m_deployFileListbox->hide();

    m_localPortListbox = new ListBox(5, GroupBox12);
    m_localPortListbox->setObjectName(QStringLiteral("localPortListbox"));
    m_localPortListbox->hide();
}

void Window1::createPages()
{
    // The pages of the Edit Playlist page, which the window shows first; the Deploy page and
    // the player-file page come next (createHiddenPages), with the window or just after its
    // first paint; the Schedule page and the Tools tabs are built when first needed
    // (buildPage).
    m_mediaPage = new MediaPage(*this, m_media, m_project);
    startupprofile::mark("page: media");
    // The playlist page must exist first, because the control codes build their tabs into its
    // TabPanel1.
    m_playlistPage = new PlaylistPage(this, m_app, m_playlist, m_deploy, m_bundle);
    startupprofile::mark("page: playlist");
    m_controlCodes = new ControlCodes(this, m_app, m_controls, m_playlist, m_project);
    m_controlCodes->buildTabs(m_playlistPage->TabPanel1);
    startupprofile::mark("page: control codes");
}

void Window1::createHiddenPages()
{
    // The flag is set before the pages are made, so a page constructor that calls deployPage() or
    // playerFilesPage() gets the pointer as it stands (still null) instead of starting a second
    // build.
    m_hiddenPagesBuilt = true;
    m_deployPage = new DeployPage(this, m_app, m_deploy, m_bundle, m_transfers);
    startupprofile::mark("page: deploy");
    m_playerFilesPage = new PlayerFilesPage(this, m_transfers, m_network);
    startupprofile::mark("page: player files");
}

void Window1::buildHiddenPages()
{
    if (m_hiddenPagesBuilt)
        return;
    // This goes through buildLate, so the new pages' open steps, options rules and series rules
    // run for stages already passed.
    buildLate([this] { createHiddenPages(); });
    // The window has been resized since it was built: the splitter takes its place as a
    // resize puts it.
    putSplitterOnFileList();
}

void Window1::buildLate(const std::function<void()> &build)
{
    // The sizes are taken before the build, so only the steps and rules the build adds are
    // replayed; those added earlier have already run.
    const size_t steps = m_openSteps.size();
    const size_t optionsRules = m_optionsRules.size();
    const size_t seriesRules = m_seriesRules.size();
    build();
    // In the order of the start-up: the open event, the options file, the series.
    if (m_opened) {
        for (size_t i = steps; i < m_openSteps.size(); ++i) {
            // The step is copied, and the index re-checks size(), because a step may add steps,
            // which can move the vector's storage. The added steps run too.
            const auto step = m_openSteps[i];
            step();
        }
    }
    if (m_optionsApplied) {
        for (size_t i = optionsRules; i < m_optionsRules.size(); ++i) {
            const auto read = m_optionsRules[i].read;
            // Rules with only a write part are skipped here; saveDatFile calls those.
            if (read)
                read(m_options);
        }
    }
    if (m_series != PlayerSeries::None) {
        for (size_t i = seriesRules; i < m_seriesRules.size(); ++i) {
            const auto rule = m_seriesRules[i];
            rule(m_series);
        }
    }
    allResizing();
}

void Window1::buildPage(int mainPage)
{
    // The flag is set before the build, so a getter called during the build does not build again.
    if (mainPage == MainPage::Schedule && !m_schedulePageBuilt) {
        m_schedulePageBuilt = true;
        buildLate([this] { m_schedulePage = new SchedulePage(this, m_schedule); });
        startupprofile::mark("page: schedule (built late)");
    } else if (mainPage == MainPage::Tools) {
        buildToolsTabs();
    } else if (mainPage == MainPage::Deploy || mainPage == MainPage::PlayerFiles) {
        buildHiddenPages();
    }
}

void Window1::buildToolsTabs()
{
    if (m_toolsTabsBuilt)
        return;
    // The settings tabs queue their files with the Deploy page.
    buildHiddenPages();
    // The flag is set after buildHiddenPages and before the build, so a tab constructor that
    // reaches a Tools getter gets the pointer as it stands.
    m_toolsTabsBuilt = true;
    buildLate([this] {
        createSettingsTabs();
        m_deviceTools = new DeviceTools(this, m_network);
        m_datalogPage = new DatalogPage(this, m_datalog, m_transfers);
    });
    startupprofile::mark("page: Tools tabs (built late)");
    // The chooser's label of the remote tab, for a series chosen before the tab existed.
    if (m_series != PlayerSeries::None)
        m_deviceTools->playerLabel->setText(ChooseBox::playerLabelText(m_series));
}

SchedulePage *Window1::schedulePage() const
{
    // Each getter builds its page on its first call, which is why these const getters cast const
    // away; later calls only return the pointer.
    const_cast<Window1 *>(this)->buildPage(MainPage::Schedule);
    return m_schedulePage;
}

DeployPage *Window1::deployPage() const
{
    const_cast<Window1 *>(this)->buildHiddenPages();
    return m_deployPage;
}

PlayerFilesPage *Window1::playerFilesPage() const
{
    const_cast<Window1 *>(this)->buildHiddenPages();
    return m_playerFilesPage;
}

DatalogPage *Window1::datalogPage() const
{
    const_cast<Window1 *>(this)->buildToolsTabs();
    return m_datalogPage;
}

DeviceTools *Window1::deviceTools() const
{
    const_cast<Window1 *>(this)->buildToolsTabs();
    return m_deviceTools;
}

UsbUpdateTab *Window1::usbUpdateTab() const
{
    const_cast<Window1 *>(this)->buildToolsTabs();
    return m_usbUpdateTab;
}

VirizuTab *Window1::virizuTab() const
{
    const_cast<Window1 *>(this)->buildToolsTabs();
    return m_virizuTab;
}

QGroupBox *Window1::group(const QString &name) const
{
    // Searches all of the frame's descendants and returns the first group box with that name, or
    // nullptr.
    return m_frame->findChild<QGroupBox *>(name);
}

void Window1::exportProcessing(const QString &kind)
{
    marlow2::exportProcessing({ this, m_app, m_project, m_playlist, m_bundle, m_transfers }, kind);
}

void Window1::importProcessing(const QString &kind)
{
    marlow2::importProcessing({ this, m_app, m_project, m_playlist, m_bundle, m_transfers }, kind);
}

void Window1::AllListboxListCount()
{
    // Builds the Deploy page first if it is not built yet.
    deployPage()->AllListboxListCount();
}

void Window1::moveMarker(int left)
{
    // Only the x position changes; the marker stays on the top edge.
    Canvas1->move(left, 0);
}

void Window1::setTitle(const QString &title)
{
    // The program's words: "- Marlow 2", after a blank or the " * " of a changed document.
    static const QString suffix = QStringLiteral("- Marlow 2");
    // Titles without the suffix are shown as they are.
    if (!title.endsWith(suffix)) {
        setWindowTitle(title);
        return;
    }
    // The suffix has 10 characters. A 15-character title of Show, a blank and the suffix gives end
    // 5; the blank makes end 4, so visibleName is applied to Show. With Show * before the suffix
    // there are 17 characters and end is 7; dropping the three marker characters gives end 4, and
    // the marker is kept after the name.
    qsizetype end = title.size() - suffix.size();
    if (title.left(end).endsWith(QLatin1String(" * ")))
        end -= 3;
    else if (end > 0 && title.at(end - 1) == u' ')
        --end;
    setWindowTitle(visibleName(title.left(end)) + title.mid(end));
}

// ---- events ----

void Window1::Event_Open()
{
    // The remote countdown exists only once the Tools tabs are built.
    if (m_deviceTools)
        m_deviceTools->remoteCountdown().stop();
    m_network.pauseBool = false;
    m_network.repeatBool = false;
    m_network.muteBool = false;
    setTitle(m_app->pllHeader + kTitleSuffix);
    // The minimum width is raised before the resize, so the window cannot later be made narrower
    // than 1000.
    m_frame->setMinimumWidth(1000);
    resize(1000, height()); // no side docks: the window is as wide as its content
    // This is the same index loop as in buildLate, since a step may add steps.
    for (size_t i = 0; i < m_openSteps.size(); ++i) {
        const auto step = m_openSteps[i];
        step();
    }
    // Set after the steps, so buildLate replays open steps only for pages built from now on.
    m_opened = true;
    m_app->newPlaylistOpen();
    // This also reads the options file's bytes, which openDatFile then uses without a second wait
    // on the medium.
    createDefaultFolder();
    // What programs that were killed left behind (a large movie's local copy among their
    // staged files) goes now, not at the next program's Quit; on a thread of its own, as its
    // medium may not answer, and nothing waits for it.
    if (!runOnMediumThread([] { folders::removeFoldersOfEndedInstances(); })) {
        // No thread for it: the next program's start removes them.
    }
}

void Window1::Event_Close()
{
    // This program's own temporary files only: another program running for the same user
    // keeps its own (a deployment's staged files, an upload's, fetched datalogs). The
    // folders of programs that ended without removing theirs go too. Removed after the
    // options file is written, on its task.
    saveDatFile(QStringLiteral("options.dat"), [] {
        folders::removeInstanceFolder();
        folders::removeFoldersOfEndedInstances();
    });
    if (m_app->hasChooseBox())
        m_app->chooseBox()->closeForQuit();
    m_app->aboutBox()->close();
    // The options write was given up to endWaitMs inside saveDatFile before quitting.
    m_app->quit();
}

void Window1::closeEvent(QCloseEvent *event)
{
    // Once closing has started, any further close event is accepted at once, without asking or
    // saving again.
    if (m_closing) {
        event->accept();
        return;
    }
    if (Event_CancelClose()) {
        event->ignore();
        return;
    }
    // Set before Event_Close, so a close event raised while it runs takes the first branch.
    m_closing = true;
    event->accept();
    Event_Close();
}

void Window1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    Q_EMIT visibilityChanged(true);
}

void Window1::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // Sends the visibility Qt reports after the hide, rather than a fixed false.
    Q_EMIT visibilityChanged(isVisible());
}

// ---- methods ----

void Window1::createDefaultFolder()
{
    // Holds the two results of the single wait on the home's medium.
    struct StartupFiles
    {
        QString workFolderProblem;
        OptionsFileBytes options;
    };
    const QString optionsPath = folders::optionsFilePath();
    // When the choose box is on screen the wait is parented to it; otherwise it uses the usual
    // dialog parent.
    QWidget *parent = m_app->hasChooseBox() && m_app->chooseBox()->isVisible() ? m_app->chooseBox() : dialogParent();
    const std::optional<StartupFiles> files = waitForMediumResult(
        parent, folders::workFolder(), MediumAccess::Read, [optionsPath] {
            StartupFiles found;
            folders::ensureWorkFolder();
            found.workFolderProblem = folders::workFolderProblem();
            found.options = readOptionsFile(optionsPath);
            return found;
        });
    // No value means the home did not answer. openDatFile then skips its own wait and treats the
    // options as unreadable.
    m_homeAnswered = files.has_value();
    m_workFolderProblem = files ? files->workFolderProblem : QString();
    if (files)
        m_startupOptions = files->options;
    m_project.prjFolder = folders::prjFolder();
    m_project.contentFolder = folders::contentsFolder();
    m_project.playlistFolder = folders::pllFolder();
}

void Window1::Win1Activate()
{
    ChooseBox *box = m_app->chooseBox();
    PlayerSeries series = PlayerSeries::None;
    // The first flag set, in this order, wins. With none set, the method returns and m_series and
    // the rules stay as they were.
    if (box->kiprabol)
        series = PlayerSeries::Kipra;
    else if (box->lurnabol)
        series = PlayerSeries::Lurna;
    else if (box->nerkaBol)
        series = PlayerSeries::Nerka;
    else if (box->roktaBol)
        series = PlayerSeries::Rokta;
    if (series == PlayerSeries::None)
        return;
    // Stored before the rules run, so buildLate applies the same series to pages built later.
    m_series = series;
    for (size_t i = 0; i < m_seriesRules.size(); ++i) {
        const SeriesRule rule = m_seriesRules[i];
        rule(series);
    }
}

void Window1::openDatFile(const QString &fileName)
{
    const QString path = folders::optionsFolder() + QLatin1Char('/') + fileName;
    std::optional<OptionsFileBytes> file;
    // The start-up bytes serve only the options file's own path, and only once: exchange empties
    // them, so a second open reads the medium again.
    if (m_startupOptions && path == folders::optionsFilePath())
        file = std::exchange(m_startupOptions, std::nullopt);
    else if (m_homeAnswered)
        file = waitForMediumResult(dialogParent(), path, MediumAccess::Read, [path] { return readOptionsFile(path); });
    if (!file) {
        // The home did not answer (said as the wait was cancelled): the file is left alone.
        m_optionsUnreadable = true;
        return;
    }
    const OptionsReadResult result = optionsFromFile(*file, m_project.contentFolder, SecretStore::instance());
    switch (result.state) {
    case OptionsFileState::Missing:
        // With no file, the defaults stay: applyOptions is not called and m_optionsApplied stays
        // as it was.
        m_project.contentFolderStr = m_project.contentFolder;
        m_optionsUnreadable = false;
        return;
    case OptionsFileState::Unreadable:
        m_optionsUnreadable = true;
        // The file's refusal text goes into the message, and m_options is left unchanged.
        Dialogs::instance().beep();
        Dialogs::instance().message(
            dialogParent(), QStringLiteral("There was an error loading the file."), file->refusal);
        return;
    case OptionsFileState::Read:
        break;
    }
    m_optionsUnreadable = false;
    m_options = result.options;
    applyOptions();
    // Passwords kept in the keyring arrive later; they take their place when they come.
    if (KeyringSecretStore *keyring = m_app->keyring())
        connect(keyring, &KeyringSecretStore::loaded, this, &Window1::passwordLoaded, Qt::UniqueConnection);
}

void Window1::applyOptions()
{
    m_project.contentFolderStr = m_options.contentFolderStr;
    showCommandKeys(m_bcCodeStoreListbox, m_options.commandKeys);
    m_app->chooseBox()->showAbortBool = m_options.showAbortBool;
    // Set before the rules run, so rules that late-built pages register later get these options
    // through buildLate.
    m_optionsApplied = true;
    for (const OptionsRule &rule : m_optionsRules) {
        if (rule.read)
            rule.read(m_options);
    }
}

void Window1::passwordLoaded(const QString &key)
{
    const QString secret = SecretStore::instance().read(key);
    // Points at the option the key belongs to; an unknown key leaves it null and nothing changes.
    QString Options::*option = nullptr;
    if (key == contentPasswordSecretKey())
        option = &Options::txtSyncContentPassword;
    else if (key == datalogPasswordSecretKey())
        option = &Options::txtSyncDatalogUserPassword;
    // Only an empty option takes a non-empty secret, so a password already entered stays.
    if (!option || !(m_options.*option).isEmpty() || secret.isEmpty())
        return;
    // Every other setting keeps what the operator or an opened project gave it since.
    const QString startText = m_options.*option;
    m_options.*option = secret;
    takeLatePassword(option, startText, secret);
}

void Window1::saveDatFile(const QString &fileName, std::function<void()> then)
{
    const QString path = folders::optionsFolder() + QLatin1Char('/') + fileName;
    // A file that could not be read at start-up stays as it is; the operator is told.
    const bool write = !m_optionsUnreadable;
    // Even in this case, then still runs on the task below, so the temporary folders are removed
    // at quit.
    if (!write) {
        Dialogs::instance().message(nullptr,
            QStringLiteral("The settings of this run were not saved: the settings file could not be read at "
                           "start-up and is kept as it is."),
            path);
    }
    QByteArray bytes;
    if (write) {
        // An empty content folder string is saved as the content folder itself.
        if (m_project.contentFolderStr.isEmpty())
            m_project.contentFolderStr = m_project.contentFolder;
        // This is a copy: the write rules fill it, and m_options keeps what was read.
        Options options = m_options;
        options.contentFolderStr = m_project.contentFolderStr;
        options.commandKeys = commandKeyRows(m_bcCodeStoreListbox);
        for (const OptionsRule &rule : m_optionsRules) {
            if (rule.write)
                rule.write(options);
        }
        // The about box's check box overrides whatever the options held.
        options.showAbortBool = m_app->aboutBox()->showAbortCheckBox->isChecked();
        storeOptionSecrets(options, SecretStore::instance());
        bytes = formatOptions(options, m_project.contentFolder).toUtf8();
    }

    // The file is written on a task of its own: the options folder's medium (a home on a
    // share) may not answer. What the write gave, when it answered in time.
    struct Written
    {
        std::mutex mutex;
        bool answered = false;
        bool ok = false;
        QString error;
    };
    // Shared with the task, which may still be running after this method returns if the medium is
    // slow. The mutex guards the fields against that task's thread.
    const auto written = std::make_shared<Written>();
    // Tells whether a thread took the task at all.
    bool started = false;
    waitForMediumWithin(endWaitMs(), [write, path, bytes, written, then = std::move(then)] {
        if (write) {
            QString error;
            const bool ok = writeOptionsFile(path, bytes, &error);
            const std::lock_guard lock(written->mutex);
            written->answered = true;
            written->ok = ok;
            written->error = error;
        }
        // then runs after the write, or on its own when nothing is written.
        if (then)
            then();
    }, &started);
    if (!write)
        return;
    QString failure;
    {
        const std::lock_guard lock(written->mutex);
        // Three failures are checked in order: no thread, no answer within the wait, then the
        // write's own error, or a general text when it gave none.
        if (!started)
            failure = mediumThreadRefusedText();
        else if (!written->answered)
            failure = QStringLiteral("The medium of ") + folders::optionsFolder() + QStringLiteral(" did not answer.");
        else if (!written->ok)
            failure = written->error.isEmpty() ? QStringLiteral("The file could not be written.") : written->error;
    }
    if (!failure.isEmpty()) {
        Dialogs::instance().message(dialogParent(),
            QStringLiteral("The options could not be saved in ") + fileName + QStringLiteral("."), failure,
            Dialogs::Icon::Caution);
    }
}

void Window1::deleteTempDatalogFolder()
{
    // Runs only when this program has an instance folder; otherwise nothing is removed.
    if (folders::hasInstanceFolder())
        folders::removePrivateFolder(folders::datalogFolder());
}

void Window1::filePreview()
{
    m_mediaPage->filePreview();
}

void Window1::stopmovie()
{
    m_mediaPage->stopmovie();
}

void Window1::setMoviePlayerControllerStyle(int style)
{
    // The signal is emitted only when the style changes.
    if (m_controllerStyle == style)
        return;
    m_controllerStyle = style;
    Q_EMIT moviePlayerControllerStyleChanged(style);
}

} // namespace marlow2
