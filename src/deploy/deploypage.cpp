// The Deploy page: its controls, the Deploy item's command, the list builder's window
// side, the counts and the withdrawal of queued INI files, the show/hide of the list and
// the four targets. The run into a folder is in deployrun.cpp.

#include "deploy/deploypage.h"

#include "app/app.h"
#include "app/chosenseries.h"
#include "app/shellhooks.h"
#include "app/toolbar1.h"
#include "bundle/bundlestate.h"
#include "deploy/deployrun.h"
#include "media/mediapage.h"
#include "playerfiles/playerfilespage.h"
#include "app/pages.h"
#include "ui/shell.h"
#include "controls/codetabshost.h"
#include "core/filetexts.h"
#include "core/visiblename.h"
#include "controls/controlwidgets.h"
#include "deploy/copyengine.h"
#include "deploy/deploycolumns.h"
#include "deploy/trackfilereach.h"
#include "media/progresswheel.h"
#include "playerconfig/usbupdatetab.h"
#include "playerconfig/virizutab.h"
#include "playerfiles/filecontrolrules.h"
#include "playlist/playlistcolumns.h"
#include "playlist/playlistpage.h"
#include "project/projectfile.h"
#include "schedule/schedulepage.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/listbox.h"
#include "ui/pictures.h"
#include "playerfiles/ftpcontroller.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace marlow2 {

using namespace deploy;

namespace {

// The width of the progress text's place in the layout, enough for "Copying ... 1000 of 1000".
constexpr int kCopyingTextWidth = 159;

// Sets the widget's object name from Latin-1 text and returns the same pointer with its own type,
// so a control can be made, named and kept in one expression.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Makes a named label whose text is shown as plain text, so a name with "<" or "&" in it is never
// read as markup, in a pixel-sized font that is bold only when asked.
QLabel *label(const QString &text, const char *name, int pixelSize, bool bold = false)
{
    auto *l = named(new QLabel(text), name);
    l->setTextFormat(Qt::PlainText);
    setPixelFont(l, pixelSize, bold);
    return l;
}

// The four target buttons share this look: a 32×32 picture from the resources with the caption
// beside it.
QToolButton *targetButton(const QString &caption, const char *picture, const char *name)
{
    auto *b = named(new QToolButton, name);
    b->setText(caption);
    b->setIcon(QIcon(Pictures::get(QString::fromLatin1(picture))));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

// "n File" for 0 and 1, "n Files" above.
QString fileCount(int count)
{
    // Only counts above one take the plural: 0 gives "0 File", 1 gives "1 File", 2 gives "2
    // Files".
    return QString::number(count) + (count > 1 ? QStringLiteral(" Files") : QStringLiteral(" File"));
}

// Where the folder dialog starts: the removable media's mount points when present. It asks
// the file system, which may not answer there: off the GUI thread.
QString removableMediaFolder()
{
    // The user name is taken as the last part of the home folder's path. With a home of /home/ann
    // the candidates are /media/ann and then /run/media/ann; the first that is a folder wins, and
    // home is the answer when neither is.
    const QString user = QDir::home().dirName();
    const QStringList mountPoints { QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user };
    for (const QString &folder : mountPoints) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

// The row of a queued INI file: its name and the INI picture, nothing else.
DeployRow iniRow(const QString &name)
{
    // Size, date, path and length stay empty and upload keeps its default, so the row appears in
    // both lists when each list is given it.
    DeployRow row;
    row.name = name;
    row.picture = QStringLiteral("INIicon");
    return row;
}

} // namespace

// A build may still be looking at files when the page goes away; stopping the shared looker ends
// its waits.
DeployPage::~DeployPage()
{
    if (m_reach)
        m_reach->stop();
}

// Gathers what the generated files are written from. The project's playlist selection, and the
// project track codes when projectCodes asks for them, are read only in Schedule mode. The
// schedule's tasks are read whenever a schedule page exists, and the editor's playlists come from
// every row of the store list as name and path pairs.
GeneratedSources generatedSourcesOf(Shell *w, DeployMode mode, bool exportMode, bool projectCodes)
{
    GeneratedSources sources;
    sources.mode = mode;
    sources.projectFileName = App::instance()->prjTempHeader;
    sources.exportMode = exportMode;
    if (const SchedulePage *schedule = w->schedulePage()) {
        if (mode == DeployMode::Schedule) {
            sources.selection = selectProjectPlaylists(
                schedule->projectPlaylists(), schedule->taskActions(), schedule->startupPlaylist());
            if (projectCodes)
                sources.projectCodes = projectDirectTrackCodes(sources.selection);
        }
        sources.tasks = schedule->tasks();
    }
    for (int row = 0; row < w->storePlaylistListbox()->rowCount(); ++row)
        sources.editorPlaylists.append({ w->storePlaylistListbox()->cell(row, PlaylistRowColumn::Name),
            w->storePlaylistListbox()->cell(row, PlaylistRowColumn::Path) });
    sources.commandKeys = commandKeyRows(w->bcCodeStoreListbox());
    sources.editorTrackCodes = trackCodes(w->trackListbox());
    if (const PlaylistPage *editor = w->playlistPage())
        sources.playlist = editor->collectPlaylistData();
    if (const UsbUpdateTab *usb = w->usbUpdateTab()) {
        sources.usbUpdate = usb->settings();
        sources.getDatalog = usb->getDatalogCheckBox->isChecked();
    }
    if (const VirizuTab *virizu = w->virizuTab())
        sources.sync = virizu->settings();
    return sources;
}

// The mode is Schedule only when the last build with a mode was a schedule build; anything else,
// None included, is treated as a playlist deploy. The bundle's exportBool is passed as the export
// flag.
GeneratedSources DeployPage::generatedSources() const
{
    return generatedSourcesOf(w, m_builtMode == DeployMode::Schedule ? DeployMode::Schedule : DeployMode::Playlist,
        m_bundle.exportBool);
}

// The work runs through askMedium and returns a function; the answer handler only calls that
// function, so the work itself decides what happens on the page once it is done.
TaskHandle<DeployPage::Task> DeployPage::offThread(std::function<std::function<void()>()> work)
{
    return askMedium(this, std::move(work), [](DeployPage *, const std::function<void()> &then) { then(); });
}

// These members only forward to the DeployRun made at the end of the constructor, so none of them
// may be called before it exists.
void DeployPage::CopyProgressing(const QString &root)
{
    m_run->start(root);
}

bool DeployPage::isCopying() const
{
    return m_run->isRunning();
}

void DeployPage::stopRun(const QString &reason)
{
    m_run->stop(reason);
}

CopyEngine *DeployPage::copyEngine() const
{
    return m_run->engine();
}

// The page is parented to the window's widget, so it is deleted along with it. The controls are
// built first because the hooks and connections below refer to them.
DeployPage::DeployPage(
    Shell *window, App *app, DeployState &deploy, const BundleState &bundle, const TransferState &transfers)
    : QObject(window->windowWidget())
    , w(window)
    , m_app(app)
    , m_deploy(deploy)
    , m_bundle(bundle)
    , m_transfers(transfers)
{
    buildControls();

    // The window's Deploy command reaches the page through this hook.
    w->shellHooks().deployProcessing = [this] { deployProcessing(); };
    if (PlaylistPage *editor = w->playlistPage()) {
        editor->links().AllListboxListCount = [this] { AllListboxListCount(); };
        // A click is sent only while the list is shown. The button's action toggles showBool, so
        // this click hides the list.
        editor->links().pushShowFLButton = [this] {
            if (m_deploy.showBool)
                showFLButton->click();
        };
        editor->links().clearDeployPath = [this] { deployPathTextField->clear(); };
    }
    // The window's INI file queue is this page.
    w->setIniFileQueue(this);

    // The counts and the total follow every change of either list (New, Open, a removed
    // track empty them without counting).
    for (ListBox *list : { w->deployFileListbox(), w->localPortListbox() })
        connect(list, &ListBox::rowCountChanged, this, &DeployPage::recountSoon);

    connect(showFLButton, &QPushButton::clicked, this, &DeployPage::showFLButton_Action);
    connect(toCFSDButton, &QToolButton::clicked, this, &DeployPage::toCFSDButton_Action);
    connect(toUSBDirveButton, &QToolButton::clicked, this, &DeployPage::toUSBDirveButton_Action);
    connect(toZKPlayButton, &QToolButton::clicked, this, &DeployPage::toZKPlayButton_Action);
    connect(toVIRizuButton, &QToolButton::clicked, this, &DeployPage::toVIRizuButton_Action);
    connect(cancelDeployCopyButton, &QPushButton::clicked, this, &DeployPage::cancelDeployCopyButton_Action);

    // The run is made last, from the finished page, and its end is reported through runFinished.
    m_run = new DeployRun(*this, w, app, m_deploy);
    connect(m_run, &DeployRun::finished, this, &DeployPage::runFinished);
}

void DeployPage::buildControls()
{
    // Everything from here to the separator and the list is placed in GroupBox17. The captions,
    // the check box and the list start hidden.
    Anchors *upper = Anchors::of(w->group(QStringLiteral("GroupBox17")));
    expFileStaticText = label(QStringLiteral("Files List:"), "expFileStaticText", 12);
    upper->place(expFileStaticText, QRect(23, 22, 93, 20));
    expFileStaticText->hide();
    launchCheckBox = named(
        new QCheckBox(QStringLiteral("Show result of files in the selected drive")), "launchCheckBox");
    setPixelFont(launchCheckBox, 10);
    upper->place(launchCheckBox, QRect(92, 22, 153, 20));
    launchCheckBox->hide();
    deployFileStatic = label(QStringLiteral("Deploy Playlist:"), "deployFileStatic", 16);
    // Ends a little before the name field, and is as wide as the longer caption needs in
    // the font in use (wider than its place in the layout with some fonts).
    const QFontMetrics captionFont(deployFileStatic->font());
    // The caption must hold either text in the current font. If both measure under 138 pixels the
    // width is 140, so the label spans 341 to 481 and ends 4 pixels before the name field at 485.
    const int captionWidth
        = std::max({ 138, captionFont.horizontalAdvance(QStringLiteral("Deploy Schedule:")),
              captionFont.horizontalAdvance(QStringLiteral("Deploy Playlist:")) })
        + 2;
    deployFileStatic->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    upper->place(deployFileStatic, QRect(481 - captionWidth, 32, captionWidth, 20));
    deployPathTextField = named(new QLineEdit, "deployPathTextField");
    deployPathTextField->setReadOnly(true);
    upper->place(deployPathTextField, QRect(485, 31, 171, 22));
    StaticText53 = label(QStringLiteral(" To Destination:"), "StaticText53", 16);
    upper->place(StaticText53, QRect(433, 67, 135, 20));
    toCFSDButton = targetButton(QStringLiteral("CF / SD card"), "CFCards", "toCFSDButton");
    upper->place(toCFSDButton, QRect(186, 103, 150, 40));
    toUSBDirveButton = targetButton(QStringLiteral("USB flash drive"), "USBdr", "toUSBDirveButton");
    upper->place(toUSBDirveButton, QRect(347, 103, 150, 40));
    toZKPlayButton = targetButton(QStringLiteral("Player"), "zkPlayerS", "toZKPlayButton");
    upper->place(toZKPlayButton, QRect(508, 103, 150, 40));
    toVIRizuButton = targetButton(QStringLiteral("FTP server"), "viRizuS", "toVIRizuButton");
    upper->place(toVIRizuButton, QRect(669, 103, 150, 40));
    showFLButton = named(new QPushButton(QStringLiteral("Show files list")), "showFLButton");
    showFLButton->setAutoDefault(false);
    showFLButton->setEnabled(false);
    upper->place(showFLButton, QRect(15, 122, 108, 20));
    Separator21 = named(new QFrame, "Separator21");
    Separator21->setFrameShape(QFrame::HLine);
    Separator21->setFrameShadow(QFrame::Sunken);
    upper->place(Separator21, QRect(9, 157, 882, 4), Locks(LockLeft) | LockTop | LockRight);

    ListBox *list = w->deployFileListbox();
    upper->place(list, QRect(15, 164, 870, 300), LockAll);
    list->setHasHeading(true);
    // The four percentages add up to 100.
    list->setColumnWidths(QStringLiteral("22%,9%,17%,52%"));
    setPixelFont(list, 13);
    list->setSortingEnabled(false); // a click on a heading never reorders the rows
    list->header()->setSortIndicatorShown(false);
    list->header()->setSectionsMovable(false);
    list->setDragEnabled(false);
    list->setUniformRowHeights(true);
    list->setIconSize(QSize(16, 16));
    // An 18-pixel row height leaves room for the 16-pixel icons set just above.
    list->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->hide();
    // The upload list holds the same rows: the same five columns.
    w->localPortListbox()->setHeadings({ QStringLiteral("File Name "), QStringLiteral("Size"),
        QStringLiteral("Date Modified"), QStringLiteral("Path"), QStringLiteral("Length") });

    // The status lines and the two buttons for a file that does not answer belong to
    // SelectDirvesGroupBox. The buttons stay hidden until the timer below fires.
    Anchors *status = Anchors::of(w->group(QStringLiteral("SelectDirvesGroupBox")));
    CopyFromStaticText = label(QStringLiteral("Copy File:"), "CopyFromStaticText", 13, true);
    status->place(CopyFromStaticText, QRect(15, 489, 435, 20), Locks(LockLeft) | LockTop | LockRight);
    skipFileButton = named(new QPushButton(QStringLiteral("Go On Without It")), "skipFileButton");
    stopCheckingButton = named(new QPushButton(QStringLiteral("Cancel")), "stopCheckingButton");
    for (QPushButton *button : { skipFileButton, stopCheckingButton }) {
        setPixelFont(button, 12);
        button->setAutoDefault(false);
    }
    status->place(skipFileButton, QRect(455, 486, 120, 24), Locks(LockRight) | LockTop);
    status->place(stopCheckingButton, QRect(580, 486, 72, 24), Locks(LockRight) | LockTop);
    skipFileButton->hide();
    stopCheckingButton->hide();
    // Started again by checkWaitsOn for each file the build waits on. When it fires while that
    // same file is still awaited, the file is named and the operator may skip it or cancel.
    m_notAnswering = new QTimer(this);
    m_notAnswering->setSingleShot(true);
    m_notAnswering->setInterval(kNotAnsweringMs);
    connect(m_notAnswering, &QTimer::timeout, this, [this] {
        // A timeout that comes after the build ended, or after the wait was cleared, shows
        // nothing.
        if (!m_building || m_checkWaitsOn.isEmpty())
            return;
        CopyFromStaticText->setText(
            QStringLiteral("Not answering: ") + visibleName(QFileInfo(m_checkWaitsOn).fileName()));
        CopyFromStaticText->setToolTip(visibleName(m_checkWaitsOn));
        skipFileButton->show();
        stopCheckingButton->show();
    });
    connect(skipFileButton, &QPushButton::clicked, this, &DeployPage::goOnWithoutFile);
    connect(stopCheckingButton, &QPushButton::clicked, this, &DeployPage::cancelChecking);
    ToStaticText = label(QStringLiteral("To:"), "ToStaticText", 13, true);
    status->place(ToStaticText, QRect(15, 518, 639, 20), Locks(LockLeft) | LockTop | LockRight);

    // One button serves both purposes: it reads "Deploy" until a run starts, then "Cancel". It
    // stays disabled until a folder is chosen and there are rows to deploy.
    cancelDeployCopyButton = named(new QPushButton(QStringLiteral("Deploy")), "cancelDeployCopyButton");
    setPixelFont(cancelDeployCopyButton, 14, true);
    cancelDeployCopyButton->setAutoDefault(false);
    cancelDeployCopyButton->setEnabled(false);
    Anchors::of(w->group(QStringLiteral("GroupBox24")))
        ->place(cancelDeployCopyButton, QRect(725, 505, 101, 40), Locks(LockRight) | LockBottom);

    Anchors *page = Anchors::of(w->page(MainPage::Deploy));
    ProgressBar1 = named(new QProgressBar, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    page->place(ProgressBar1, QRect(8, 556, 465, 20), Locks(LockLeft) | LockRight | LockBottom);
    ProgressBar1->hide();
    copyingProgressWheel = named(new ProgressWheel, "copyingProgressWheel");
    page->place(copyingProgressWheel, QRect(482, 557, 21, 16), Locks(LockRight) | LockBottom);
    copyingProgressWheel->hide();
    // The label starts out with its longest expected text; setCopyingText changes both the text
    // and the width.
    copyingText = label(QStringLiteral("Copying ... 1000 of 1000"), "copyingText", 12, true);
    page->place(copyingText, QRect(507, 555, kCopyingTextWidth, 20), Locks(LockRight) | LockBottom);
    copyingText->hide();
}

// The label grows to the left and never narrows below kCopyingTextWidth. For a text measuring 200
// pixels the width is 204 and grow is 204 − 159 = 45, so the label's left edge, the wheel and the
// progress bar's right end all move 45 pixels left. A later shorter text gives a negative grow
// that moves them back. Because grow is measured from the current width, repeated calls do not
// pile up.
void DeployPage::setCopyingText(const QString &text)
{
    copyingText->setText(text);
    const int width = std::max(kCopyingTextWidth, copyingText->fontMetrics().horizontalAdvance(text) + 4);
    const int grow = width - copyingText->width();
    if (grow == 0)
        return;
    copyingText->setGeometry(copyingText->geometry().adjusted(-grow, 0, 0, 0));
    copyingProgressWheel->move(copyingProgressWheel->pos() - QPoint(grow, 0));
    ProgressBar1->resize(ProgressBar1->width() - grow, ProgressBar1->height());
}

bool DeployPage::kipra() const
{
    return chosenSeries(m_app) == PlayerSeries::Kipra;
}

// ---- the Deploy item ----

void DeployPage::clearLists()
{
    // A build whose checks are still under way no longer fills them.
    dropBuild();
    // Dropping the build first keeps a late answer from refilling the lists that are about to be
    // emptied.
    showChecking(false);
    w->deployFileListbox()->deleteAllRows();
    w->localPortListbox()->deleteAllRows();
}

// Only the Playlist page with tracks, the Schedule page with tasks, and the Tools page with
// neither rebuild the lists. When both are empty the lists are only emptied. A mismatched page,
// such as Schedule with tracks but no tasks, shows the Deploy page with the other kind's name and
// keeps the lists as they were. Nothing happens while a run is under way.
void DeployPage::deployProcessing()
{
    if (m_run->isRunning())
        return;
    const int page = w->MainPage();
    const bool tracks = w->trackListbox()->rowCount() > 0;
    const bool tasks = w->schListbox()->rowCount() > 0;
    SchedulePage *schedule = w->schedulePage();

    if (page == MainPage::Playlist && tracks) {
        // A playlist is unsaved when row 0's Saved cell is not "Yes". During the question the
        // toolbar shows the editor again. Any answer other than 1 clears passDeployBool, and if
        // nothing was saved the command ends with the list left untouched.
        if (w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Saved) != QLatin1String("Yes")) {
            w->toolbar()->deployItem()->setChecked(false);
            w->toolbar()->editPlaylistItem()->setChecked(true);
            const App::SaveAnswer saved = m_app->askToSavePlaylist(2);
            if (saved.answer != 1)
                m_deploy.passDeployBool = false;
            if (!saved.saved) {
                closingSteps();
                return;
            }
        }
        clearLists();
        // The build only starts here; its rows arrive later through listBuilt, which checks the
        // passDeployBool that showDeployPage sets at the end of this branch.
        addINIandTrackFileToDeploylist();
        // A playlist deploy drops any pending schedule edits, while the schedule branch applies
        // them before building so that the build reads the applied schedule.
        if (schedule)
            schedule->schCancelButton_Action();
        AllListboxListCount();
        showDeployPage(m_app->pllHeader, QStringLiteral("Deploy Playlist:"), true);
    } else if (page == MainPage::Schedule && tasks) {
        if (!m_app->prjSavedBool) {
            w->toolbar()->deployItem()->setChecked(false);
            w->toolbar()->scheduleItem()->setChecked(true);
            const App::SaveAnswer saved = m_app->askToSaveProject(2);
            if (saved.answer != 1)
                m_deploy.passDeployBool = false;
            if (!saved.saved) {
                closingSteps();
                return;
            }
        }
        clearLists();
        if (schedule)
            schedule->schApplyButton_Action();
        addINIandTrackFileToDeploylist();
        AllListboxListCount();
        showDeployPage(m_app->prjHeader, QStringLiteral("Deploy Schedule:"), true);
    } else if (page == MainPage::Tools && !tracks && !tasks) {
        clearLists();
        addINIandTrackFileToDeploylist();
        if (schedule)
            schedule->schCancelButton_Action();
        AllListboxListCount();
        showDeployPage(QString(), QString(), false);
    } else if (!tracks && !tasks) {
        clearLists();
        AllListboxListCount();
        showDeployPage(QString(), QString(), false);
    } else if (page == MainPage::Schedule && tracks) {
        showDeployPage(m_app->pllHeader, QStringLiteral("Deploy Playlist:"), true);
    } else if (page == MainPage::Playlist && tasks) {
        showDeployPage(m_app->prjHeader, QStringLiteral("Deploy Schedule:"), true);
    } else {
        showDeployPage(QString(), QString(), false);
    }
    closingSteps();
}

// The movie stops and the playlist open/add items are disabled before the page is switched. The
// title, the name field and the caption change only when setLabels is set, so a Tools or empty
// deploy keeps the old ones.
void DeployPage::showDeployPage(const QString &name, const QString &caption, bool setLabels)
{
    w->toolbar()->openPlaylistItem()->setEnabled(false);
    w->toolbar()->addPlaylistItem()->setEnabled(false);
    w->setMoviePlayerControllerStyle(0);
    if (MediaPage *media = w->mediaPage())
        media->stopmovie();
    w->setMainPage(MainPage::Deploy);
    w->toolbar()->deployItem()->setChecked(true);
    if (setLabels) {
        w->setTitle(name + kTitleSuffix);
        deployPathTextField->setText(name);
        deployFileStatic->setText(caption);
    }
    w->moveMarker(398);
    if (w->shellHooks().closeUDPSocket1)
        w->shellHooks().closeUDPSocket1();
    w->showTotalSizeText(true);
    m_deploy.passDeployBool = true;
}

// The heading is rewritten only when there are rows. The player files page's Upload button is
// enabled exactly when the upload list has rows.
void DeployPage::closingSteps()
{
    if (w->deployFileListbox()->rowCount() != 0)
        setDeployListHeading();
    if (PlayerFilesPage *files = w->ftp()->playerFilesPage(); files && files->UploadButton)
        files->UploadButton->setEnabled(w->localPortListbox()->rowCount() > 0);
}

// ---- the list builder ----

void DeployPage::addINIandTrackFileToDeploylist()
{
    // The mode comes from the page being shown and whether its list has rows; the Tools page and
    // empty lists leave it at None.
    DeployBuildInput in;
    const int page = w->MainPage();
    if (page == MainPage::Playlist && w->trackListbox()->rowCount() > 0)
        in.mode = DeployMode::Playlist;
    else if (page == MainPage::Schedule && w->schListbox()->rowCount() > 0)
        in.mode = DeployMode::Schedule;
    in.kipra = kipra();
    in.lurna = chosenSeries(m_app) == PlayerSeries::Lurna;
    SchedulePage *schedule = w->schedulePage();

    if (in.mode == DeployMode::Playlist) {
        in.editorPlaylistName = w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Name);
        in.trackPaths.reserve(w->trackListbox()->rowCount());
        in.trackNames.reserve(w->trackListbox()->rowCount());
        for (int i = 0; i < w->trackListbox()->rowCount(); ++i) {
            in.trackPaths.append(w->trackListbox()->cell(i, TrackListColumn::Path));
            // The Name cell's tag holds the stored file name, which a track the editor found
            // missing keeps even though its path is empty.
            in.trackNames.append(w->trackListbox()->cellTag(i, TrackListColumn::Name).toString());
        }
        m_builtPlaylistName = in.editorPlaylistName;
    } else if (in.mode == DeployMode::Schedule) {
        // The schedule's wheel is shown here; nothing on this page hides it.
        if (schedule)
            schedule->ProgressWheel2->show();
        // The playlists the project file lists: those its tasks play, then the start-up one.
        if (schedule) {
            in.playlists = selectProjectPlaylists(
                schedule->projectPlaylists(), schedule->taskActions(), schedule->startupPlaylist())
                               .playlists;
        }
        // The project being deployed, never one opened or imported before it.
        in.projectFilePath = m_app->prjFullPath;
        m_builtPlaylistName.clear();
    }
    // A None build leaves m_builtMode as it was, so generatedSources still follows the last
    // playlist or schedule build.
    if (in.mode != DeployMode::None)
        m_builtMode = in.mode;

    in.schedulePage = page == MainPage::Schedule;
    in.scheduleApplied = schedule && schedule->scheduleApplied();
    if (UsbUpdateTab *usb = w->usbUpdateTab()) {
        // A disabled Apply button is read as settings already applied; the same holds for the FTP
        // tab below.
        in.usbApplied = !usb->usbApplyButton->isEnabled();
        in.getDatalog = usb->getDatalogCheckBox->isChecked();
    }
    if (VirizuTab *virizu = w->virizuTab())
        in.virizuApplied = !virizu->virizuApplyButton->isEnabled();

    startBuild(in);
}

// The lambda owns a copy of the input and a share of the looker, so both outlive this call. The
// reachable and lookForTrackFiles hooks are filled inside the task and send each awaited file back
// to the page through checkWaitsOn. After the build the looker is stopped, and the answer drops
// the page's handles before listBuilt fills the lists.
void DeployPage::startBuild(const DeployBuildInput &input)
{
    // The media may lie on a card, a share or a mount that does not answer: they are looked
    // at off the GUI thread, one at a time, and the lists are filled once every answer is in.
    // A file that does not answer is named, and the operator may go on without it.
    dropBuild();
    showChecking(true);
    m_reach = std::make_shared<TrackFileReach>();
    m_buildTask = makeTask<Task>(this);
    const bool started
        = startMediumTask(m_buildTask, [input = DeployBuildInput(input), reach = m_reach](Task &task) mutable {
              const TrackFileReach::Waiting waiting = [&task](const QString &file) {
                  task.answer([file](DeployPage *page) { page->checkWaitsOn(file); });
              };
              input.reachable = [reach, waiting](const QString &path) { return reach->reach(path, waiting); };
              input.lookForTrackFiles = [reach, waiting](const QList<TrackFileAsk> &asks) {
                  return reach->lookFor(asks, waiting);
              };
              const DeployBuild result = buildDeployList(input);
              reach->stop(); // its looker ends
              task.answer([result](DeployPage *page) {
                  page->dropBuild();
                  page->listBuilt(result);
              });
          });
    // When the task could not start, the message is queued so that it opens after this call has
    // returned.
    if (!started) {
        // No thread to look with: the lists are not built.
        dropBuild();
        showChecking(false);
        QMetaObject::invokeMethod(
            this, [this] { Dialogs::instance().message(w->windowWidget(), mediumThreadRefusedText()); }, Qt::QueuedConnection);
    }
}

// Clears the task handle and stops and releases the looker. Clearing the awaited file also hides
// the skip and cancel buttons and stops the timer.
void DeployPage::dropBuild()
{
    m_buildTask.reset();
    if (m_reach)
        m_reach->stop();
    m_reach.reset();
    checkWaitsOn(QString());
}

// Each new file hides the buttons and restarts the timer, so they appear only when a single file
// takes longer than kNotAnsweringMs. An empty name stops the timer. The checking text is restored
// only while a build runs, which undoes the "Not answering" text.
void DeployPage::checkWaitsOn(const QString &file)
{
    m_checkWaitsOn = file;
    skipFileButton->hide();
    stopCheckingButton->hide();
    if (m_building)
        CopyFromStaticText->setText(QStringLiteral("Checking the files to deploy ..."));
    if (file.isEmpty())
        m_notAnswering->stop();
    else
        m_notAnswering->start();
}

// The looker is told to go on past the file it waits on, and the wait display is cleared.
void DeployPage::goOnWithoutFile()
{
    if (m_reach)
        m_reach->goOn();
    checkWaitsOn(QString());
}

// Clearing passDeployBool and disabling the show button leave the page as if no list existed; the
// heading loses its count.
void DeployPage::cancelChecking()
{
    // Nothing is listed: the next Deploy builds the lists anew.
    dropBuild();
    showChecking(false);
    m_deploy.passDeployBool = false;
    w->deployFileListbox()->setHeading(DeployListColumn::Name, QStringLiteral("File Name"));
    showFLButton->setEnabled(false);
}

// Does nothing when the state does not change, so saving and restoring happen once per check. On
// entry it saves the status text and the Deploy button's enabled state and restores them on exit.
// The four targets stay disabled throughout.
void DeployPage::showChecking(bool checking)
{
    if (checking == m_building)
        return;
    m_building = checking;
    for (QToolButton *target : { toCFSDButton, toUSBDirveButton, toZKPlayButton, toVIRizuButton })
        target->setEnabled(!checking);
    if (checking) {
        m_copyFromText = CopyFromStaticText->text();
        m_deployButtonEnabled = cancelDeployCopyButton->isEnabled();
        cancelDeployCopyButton->setEnabled(false);
        CopyFromStaticText->setText(QStringLiteral("Checking the files to deploy ..."));
        copyingProgressWheel->show();
    } else {
        CopyFromStaticText->setText(m_copyFromText);
        CopyFromStaticText->setToolTip(QString());
        cancelDeployCopyButton->setEnabled(m_deployButtonEnabled);
        copyingProgressWheel->hide();
        skipFileButton->hide();
        stopCheckingButton->hide();
    }
}

void DeployPage::listBuilt(const DeployBuild &build)
{
    // Ends the checking state before the passDeployBool test, so the controls come back even when
    // the rows are thrown away.
    showChecking(false);
    // The operator went to another page meanwhile: the lists stay empty, and the next Deploy
    // builds them anew.
    if (!m_deploy.passDeployBool)
        return;
    // The reader's messages are shown one at a time, in order, before any row is added.
    for (const QString &message : build.messages)
        Dialogs::instance().message(w->windowWidget(), message);
    fillLists(build);
    m_deploy.totalSizeDob = build.totalSize;
    w->setTotalSizeText(QStringLiteral("Total Files Size: ") + sizeCount(m_deploy.totalSizeDob));
    AllListboxListCount();
    // What the command and the Deploy item do after the build, now that the rows are there.
    closingSteps();
    // An empty build puts back the heading without a count and disables the show button. Otherwise
    // the list is hidden again if it was shown, so each build starts with it hidden.
    if (w->deployFileListbox()->rowCount() == 0) {
        w->deployFileListbox()->setHeading(DeployListColumn::Name, QStringLiteral("File Name"));
        showFLButton->setEnabled(false);
    } else {
        showFLButton->setEnabled(true);
        if (m_deploy.showBool)
            showFLButton->click(); // its action hides the list and clears showBool
    }
}

namespace {

// A row of list, made apart from it, with its picture's icon.
QTreeWidgetItem *rowItem(const ListBox *list, const DeployRow &row, const QIcon &icon)
{
    // Tags carry what the cells do not show: the name of a missing file on the Name column and the
    // reason it is left out on the Path column.
    QTreeWidgetItem *item = list->makeRow(row.cells());
    if (!row.missingName.isEmpty())
        ListBox::setItemTag(
            item, DeployListColumn::Name, row.missingName); // the warning of a run names the file
    if (!row.missingReason.isEmpty())
        ListBox::setItemTag(item, DeployListColumn::Path, row.missingReason); // and why it is left out
    if (!row.picture.isEmpty())
        item->setIcon(0, icon);
    return item;
}

} // namespace

void DeployPage::appendRow(ListBox *list, const DeployRow &row)
{
    // Used for single rows; the picture's icon is looked up again for each call.
    list->addTopLevelItem(rowItem(list, row, Pictures::icon(row.picture)));
}

// Icons are cached by picture name, the empty name included, though rowItem sets an icon only when
// a picture is named. A row going to both lists gets a separate item from each list.
void DeployPage::fillLists(const DeployBuild &build)
{
    // Each list takes its rows as one change, and the rows of one picture share its icon:
    // added one by one, thousands of rows took longer than finding their files.
    QHash<QString, QIcon> icons;
    QList<QTreeWidgetItem *> deployRows, uploadRows;
    deployRows.reserve(build.rows.size());
    uploadRows.reserve(build.rows.size());
    for (const DeployRow &row : build.rows) {
        auto icon = icons.constFind(row.picture);
        if (icon == icons.constEnd())
            icon = icons.insert(row.picture, Pictures::icon(row.picture));
        deployRows.append(rowItem(w->deployFileListbox(), row, *icon));
        if (row.upload)
            uploadRows.append(rowItem(w->localPortListbox(), row, *icon));
    }
    w->deployFileListbox()->addTopLevelItems(deployRows);
    w->localPortListbox()->addTopLevelItems(uploadRows);
}

// ---- counts and withdrawal ----

void DeployPage::AllListboxListCount()
{
    // Both captions count their list's own rows. The upload caption is written only when the
    // player files page and its label exist.
    expFileStaticText->setText(QStringLiteral("Files List: ") + fileCount(w->deployFileListbox()->rowCount()));
    if (PlayerFilesPage *files = w->ftp()->playerFilesPage(); files && files->localPortStaticText)
        files->localPortStaticText->setText(
            QStringLiteral("Local Port: ") + fileCount(w->localPortListbox()->rowCount()));
}

// In each list, only the first row whose name matches without regard to letter case is removed, so
// a name listed twice loses one row per call. The list's index is moved to every row visited,
// ending on the removed row or the last one.
void DeployPage::Cancel_ini_item(const QString &name)
{
    for (ListBox *list : { w->localPortListbox(), w->deployFileListbox() }) {
        for (int i = 0; i < list->rowCount(); ++i) {
            list->setListIndex(i);
            if (list->cell(i, DeployListColumn::Name).compare(name, Qt::CaseInsensitive) == 0) {
                list->removeRow(i);
                break;
            }
        }
    }
    AllListboxListCount();
    setDeployListHeading();
}

void DeployPage::appendToDeployList(const QString &name)
{
    appendRow(w->deployFileListbox(), iniRow(name));
}

void DeployPage::appendToUploadList(const QString &name)
{
    appendRow(w->localPortListbox(), iniRow(name));
}

// The count follows the list itself, e.g. "File Name ( 12 )".
void DeployPage::setDeployListHeading()
{
    // The list's own row count, so that the heading is right whether or not the lists
    // were counted since their last change.
    w->deployFileListbox()->setHeading(DeployListColumn::Name,
        QStringLiteral("File Name ( ") + QString::number(w->deployFileListbox()->rowCount())
            + QStringLiteral(" )"));
}

// Any number of rowCountChanged signals in one turn of the event loop lead to a single count. The
// page panel is refreshed only while the Player Files or Deploy page is shown.
void DeployPage::recountSoon()
{
    if (m_recountPending)
        return;
    m_recountPending = true;
    QTimer::singleShot(0, this, [this] {
        m_recountPending = false;
        AllListboxListCount();
        if (w->MainPage() == MainPage::PlayerFiles || w->MainPage() == MainPage::Deploy)
            w->PagePanel1_Change();
    });
}

// ---- the page's own controls ----

void DeployPage::showFLButton_Action()
{
    if (m_deploy.showBool) {
        w->deployFileListbox()->hide();
        showFLButton->setText(QStringLiteral("Show files list"));
    } else {
        w->deployFileListbox()->show();
        showFLButton->setText(QStringLiteral("Hide files list"));
    }
    m_deploy.showBool = !m_deploy.showBool;
}

// ---- the card and USB drive targets ----

void DeployPage::toCFSDButton_Action()
{
    chooseFolder(false);
}

void DeployPage::toUSBDirveButton_Action()
{
    chooseFolder(true);
}

// The search runs through offThread; the chooser opens at home at once when the task reports it is
// not wanted, or after kMediaFolderWaitMs without an answer.
void DeployPage::chooseFolder(bool usb)
{
    if (m_run->isRunning())
        return;
    // The removable media's folders may lie on a mount that does not answer: they are looked
    // for off the GUI thread, and the chooser opens at home when no answer came soon.
    m_folderTask = offThread([this, usb]() -> std::function<void()> {
        const QString folder = removableMediaFolder();
        return [this, usb, folder] {
            m_folderTask.reset();
            openChooser(folder, usb);
        };
    });
    if (!m_folderTask->wanted()) {
        m_folderTask.reset();
        openChooser(QDir::homePath(), usb);
        return;
    }
    QTimer::singleShot(kMediaFolderWaitMs, this, [this, usb, task = m_folderTask.weak()] {
        // The comparison with the task handle held at scheduling time keeps this timer from
        // cutting short a later click's task.
        if (!m_folderTask || m_folderTask.get() != task.lock().get())
            return;
        m_folderTask.reset();
        openChooser(QDir::homePath(), usb);
    });
}

// The QPointer drops the answer if the page is gone by the time the sheet answers. The run is
// checked both here and again when the folder arrives.
void DeployPage::openChooser(const QString &startFolder, bool usb)
{
    if (m_run->isRunning())
        return;
    Dialogs::FileRequest request;
    request.folder = startFolder;
    QPointer<DeployPage> self(this);
    Dialogs::instance().chooseFileSheet(
        w->windowWidget(), Dialogs::FileMode::Folder, request, [self, usb](const QString &folder) {
            if (self)
                self->folderChosen(folder, usb);
        });
}

void DeployPage::folderChosen(const QString &folder, bool usb)
{
    if (m_run->isRunning())
        return;
    // A cancelled chooser gives an empty folder and changes nothing, not even the remembered path.
    const QString copyPath = folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath();
    if (copyPath.isEmpty())
        return;
    // Remembered so that the Deploy button can start a run into the same folder later.
    tempCopyPath = copyPath;
    ToStaticText->setText(QStringLiteral("To: ") + visibleName(mediaFolder(copyPath, kipra())));

    if (w->deployFileListbox()->rowCount() == 0) {
        cancelDeployCopyButton->setEnabled(false);
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("No contents to deploy."));
        return;
    }
    cancelDeployCopyButton->setEnabled(true);
    // A USB deploy first applies any USB settings still waiting behind an enabled Apply button.
    if (usb && w->usbUpdateTab() && w->usbUpdateTab()->usbApplyButton->isEnabled())
        w->usbUpdateTab()->usbApplyButton->click();

    w->showTotalSize(w->deployFileListbox());
    const double total = m_deploy.totalSizeDob;
    Dialogs::MessageRequest question;
    question.title = QStringLiteral("Marlow 2");
    question.icon = Dialogs::Icon::Question;
    // The question on a line of its own, so that its "?" never stands alone on a line.
    question.text = QStringLiteral("Deploy this playlist files require ") + sizeCount(total)
        + QStringLiteral(" of space.\nDo you want to proceed ?");
    question.buttons = { QStringLiteral("OK"), QStringLiteral("Cancel") };
    question.defaultButton = 0;
    question.escapeButton = 1;
    // Only OK (button 0) goes on. The run is checked again because one may have started while the
    // question was open.
    if (Dialogs::instance().showMessage(w->windowWidget(), question) != 0 || m_run->isRunning())
        return;
    cancelDeployCopyButton->setText(QStringLiteral("Cancel"));
    CopyProgressing(copyPath);
}

void DeployPage::cancelDeployCopyButton_Action()
{
    // While idle the button deploys into the last chosen folder and does nothing when none has
    // been chosen. During a run it cancels.
    if (!m_run->isRunning()) {
        if (tempCopyPath.isEmpty())
            return;
        if (w->deployFileListbox()->rowCount() == 0) {
            cancelDeployCopyButton->setEnabled(false);
            Dialogs::instance().message(w->windowWidget(), QStringLiteral("No contents to deploy."));
            return;
        }
        cancelDeployCopyButton->setText(QStringLiteral("Cancel"));
        CopyProgressing(tempCopyPath);
        return;
    }
    m_run->cancel();
}

// ---- the player and FTP-server targets ----

void DeployPage::toZKPlayButton_Action()
{
    sendToServer(false);
}

void DeployPage::toVIRizuButton_Action()
{
    sendToServer(true);
}

// Switches to Player Files first and opens the connect window for the chosen kind when the socket
// is not connected or the check hook is missing. serverMode is true for the FTP server and false
// for the player.
void DeployPage::sendToServer(bool serverMode)
{
    if (m_run->isRunning())
        return;
    w->setMainPage(MainPage::PlayerFiles);
    const ShellHooks &hooks = w->shellHooks();
    const bool connected = hooks.mySocketIsConnected && hooks.mySocketIsConnected();
    if (!connected && hooks.openConnectWinFor)
        hooks.openConnectWinFor(serverMode);

    w->ftp()->rebootScan(); // an empty list leaves rebootFileBool as it was
    // A reboot row is added only in FTP mode and only when the scan left rebootFileBool unset.
    if (!m_transfers.rebootFileBool && m_transfers.ftpModeBool) {
        w->ftp()->addRebootRow();
    }
}

} // namespace marlow2
