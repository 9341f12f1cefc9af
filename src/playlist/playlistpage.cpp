/*
 * Builds and runs the playlist editor page. The constructor takes the shared track list and
 * playlist row list from the shell, lays out the track group, the Play Mode tab, the Tab order and
 * the hidden staging lists, then connects the settings and start-up handlers. A track row is added
 * by appendTrackRow and then filled by addTrackDataToTrackListbox, which always writes the last
 * row, so the two run as a pair. Selection changes go through trackListbox_Change, which updates
 * Remove Track, the settings panel, and the media and control-code pages; removing a track
 * renumbers the rows and counts the sizes again. Row 0 of the playlist row list names the playlist
 * for save marks, and newPLLReset clears the page back to no playlist.
 */
#include "playlist/playlistpage.h"

#include "app/app.h"
#include "app/choosebox.h"
#include "app/pages.h"
#include "ui/shell.h"
#include "controls/controlcodes.h"
#include "core/filetexts.h"
#include "media/mediapage.h"
#include "media/movieplayer.h"
#include "media/volumebrowser.h"
#include "playlist/editorrules.h"
#include "playlist/playlistcolumns.h"
#include "playlist/playlistwidgets.h"
#include "schedule/schedulepage.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

// The page's pictures are compiled into the GUI library; a static library's resources
// must be registered by hand, outside any namespace.
static void initPlaylistPictures()
{
    // The function-local static runs its initializer once, safely across threads by C++ rules, so
    // later pages calling this register nothing again.
    static const bool done = [] {
        Q_INIT_RESOURCE(playlist);
        return true;
    }();
    Q_UNUSED(done);
}

namespace marlow2 {

namespace {

// Matches exact lowercase extensions only, so "JPG" gets no icon; an empty result means the row is
// left without a picture.
QString rowPictureName(const QString &ext)
{
    if (ext == QLatin1String("jpg"))
        return QStringLiteral("PhotoIcon.png");
    if (ext == QLatin1String("mpg") || ext == QLatin1String("mp4") || ext == QLatin1String("ts"))
        return QStringLiteral("MPGicon.png");
    if (ext == QLatin1String("mp3"))
        return QStringLiteral("MP3icon.png");
    if (ext == QLatin1String("avi"))
        return QStringLiteral("AVIicon.png");
    if (ext == QLatin1String("wmv"))
        return QStringLiteral("WMVicon.png");
    if (ext == QLatin1String("mov"))
        return QStringLiteral("MOVicon.png");
    return {};
}

// Captioned group boxes are made bold, and Qt passes a parent's font on to its children, so
// controls inside them take a copy of their own font with bold turned off.
QFont plainFont(const QWidget *w)
{
    QFont f = w->font();
    f.setBold(false);
    return f;
}

template<typename T> T *plain(T *w)
{
    w->setFont(plainFont(w));
    return w;
}

// The box is bold only when it has a caption. It is placed in its parent's anchors and then gets
// anchors of its own from the same rectangle, so children can be placed in it with the same kind
// of coordinates.
QGroupBox *makeGroup(
    Anchors *parent, const char *name, const QString &caption, const QRect &windowRect, Locks locks)
{
    auto *box = new QGroupBox(caption);
    box->setObjectName(QString::fromUtf8(name));
    QFont f = box->font();
    f.setBold(!caption.isEmpty());
    box->setFont(f);
    parent->place(box, windowRect, locks);
    Anchors::attach(box, windowRect.size(), windowRect.topLeft());
    return box;
}

QRadioButton *makeRadio(Anchors *a, const char *name, const QString &caption, const QRect &r, Locks locks)
{
    auto *b = plain(new QRadioButton(caption));
    b->setObjectName(QString::fromUtf8(name));
    a->place(b, r, locks);
    return b;
}

QLabel *makeText(Anchors *a, const char *name, const QString &text, const QRect &r)
{
    auto *l = plain(new QLabel(text));
    l->setObjectName(QString::fromUtf8(name));
    l->setTextFormat(Qt::PlainText);
    a->place(l, r, LockTopLeft);
    return l;
}

// Every number field starts with the text "1".
NumberField *makeField(Anchors *a, const char *name, const QRect &r, Locks locks)
{
    auto *f = plain(new NumberField(QStringLiteral("1")));
    f->setObjectName(QString::fromUtf8(name));
    a->place(f, r, locks);
    return f;
}

// The staging lists are never shown: each is hidden after placing, with fixed column sizes and no
// scroll bars. Widths are applied only when given.
ListBox *makeStagingList(Anchors *a, const char *name, int columns, const QString &widths, const QRect &r,
    bool enabled, Locks locks)
{
    auto *list = new ListBox(columns);
    list->setObjectName(QString::fromUtf8(name));
    list->setHasHeading(true);
    if (!widths.isEmpty())
        list->setColumnWidths(widths);
    list->header()->setSectionResizeMode(QHeaderView::Fixed);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEnabled(enabled);
    a->place(list, r, locks);
    list->hide();
    return list;
}

} // namespace

// The order of steps matters. The lists come from the shell before the build steps use them, the
// Play Mode tab needs TabPanel1 from buildTrackGroup, and setTabChain needs widgets from both
// build steps.
PlaylistPage::PlaylistPage(
    Shell *window, App *app, PlaylistState &playlist, DeployState &deploy, const BundleState &bundle)
    : QObject(window->windowWidget())
    , m_w(window)
    , m_app(app)
    , m_playlist(playlist)
    , m_deploy(deploy)
    , m_bundle(bundle)
{
    initPlaylistPictures();
    trackListbox = m_w->trackListbox();
    storePlaylistListbox = m_w->storePlaylistListbox();
    buildTrackGroup();
    buildPlayModeTab();
    setTabChain();
    buildStagingLists();
    connectSettings();
    connectStartUp();

    // The list over the folded settings panel, the hint and the fold button over the list,
    // the playlist row in front of the start-up panel.
    trackListbox->raise();
    infoStaticText1->raise();
    upDownList->raise();
    storePlaylistListbox->raise();

    // trackListbox_Open: the list takes drops of any file; then its settings (none yet).
    getTrackSetting();
}

PlaylistPage::~PlaylistPage() = default;

// ---- layout ----

void PlaylistPage::buildTrackGroup()
{
    Anchors *g = Anchors::of(m_w->group(QStringLiteral("trackGroupBox")));

    trackListbox->setFont(plainFont(trackListbox));
    setRowLook(trackListbox, 18);
    trackListbox->setColumnWidths(QStringLiteral("15%,65%,25%"));
    // Columns 3 to 9 hold data and are hidden; only the first three show, at 15%, 65% and 25%.
    for (int c = 3; c < 10; ++c)
        trackListbox->setColumnHidden(c, true);
    trackListbox->setHasHeading(false);
    trackListbox->setMultipleSelection(true);
    trackListbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    trackListbox->setIconSize(QSize(16, 16));
    trackListbox->setDragEnabled(true);
    trackListbox->setAcceptDrops(true);
    trackListbox->viewport()->setAcceptDrops(true);
    trackListbox->setDragDropMode(QAbstractItemView::DragDrop);
    // Drops of the list's own rows are handled by the event filter on the viewport, which moves
    // the selected rows itself; dropped files are copied in.
    trackListbox->setDefaultDropAction(Qt::MoveAction);
    trackListbox->setDropIndicatorShown(true);
    trackListbox->setSortingEnabled(false); // trackListbox_SortColumn: never sorted
    // The list stays disabled until a playlist exists; takePlaylistFile enables it.
    trackListbox->setEnabled(false);
    g->place(trackListbox, QRect(17, 257, 403, 310), LockLeft | LockTop | LockBottom);
    trackListbox->show();
    // Drag and drop events reach the viewport, not the list, so the filter watches the viewport
    // for drops and the list for keys.
    m_viewport = trackListbox->viewport();
    m_viewport->installEventFilter(this);
    trackListbox->installEventFilter(this);
    connect(trackListbox, &QTreeWidget::itemSelectionChanged, this, &PlaylistPage::trackListbox_Change);
    connect(trackListbox, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (MediaPage *media = m_w->mediaPage())
            media->MoviePlayer1()->Play();
    });

    infoStaticText1 = makeText(
        g, "infoStaticText1", QStringLiteral("Please drag media to here."), QRect(17, 330, 403, 20));
    infoStaticText1->setAlignment(Qt::AlignCenter);
    // The hint lies over the list, so it lets clicks and drops through to the list beneath.
    infoStaticText1->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette hint = infoStaticText1->palette();
    hint.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    infoStaticText1->setPalette(hint);

    upDownList = new PictureControl;
    upDownList->setObjectName(QStringLiteral("upDownList"));
    upDownList->setPictureName(QStringLiteral("upList.png"));
    g->place(upDownList, QRect(204, 546, 30, 20), LockLeft | LockBottom);
    connect(upDownList, &PictureControl::mouseMove, this, &PlaylistPage::upDownList_MouseMove);
    connect(upDownList, &PictureControl::mouseExit, this, &PlaylistPage::upDownList_MouseExit);
    connect(upDownList, &PictureControl::mouseUp, this, &PlaylistPage::upDownList_MouseUp);

    // The start-up group has no caption, so makeGroup leaves its font plain.
    GroupBox13
        = makeGroup(g, "GroupBox13", QString(), QRect(427, 258, 155, 310), LockLeft | LockTop | LockBottom);
    Anchors *s = Anchors::of(GroupBox13);
    startTrackRadioButton = makeRadio(
        s, "startTrackRadioButton", QStringLiteral("Start track"), QRect(436, 450, 92, 20), LockTopLeft);
    startTrackRadioButton->setChecked(true);
    startTrackRadioButton->setEnabled(false);
    startTrackTextField = makeField(s, "startTrackTextField", QRect(524, 452, 46, 20), LockTopLeft);
    startTrackTextField->setEnabled(false);
    repeatCheckBox = plain(new QCheckBox(QStringLiteral("Repeat")));
    repeatCheckBox->setObjectName(QStringLiteral("repeatCheckBox"));
    s->place(repeatCheckBox, QRect(436, 537, 72, 20));
    repeatCheckBox->setEnabled(false);
    sleepRadioButton
        = makeRadio(s, "sleepRadioButton", QStringLiteral("Sleep"), QRect(436, 482, 100, 20), LockTopLeft);
    sleepRadioButton->setEnabled(false);
    sleepDefPushButton = plain(new QPushButton(QStringLiteral("Button definition")));
    sleepDefPushButton->setObjectName(QStringLiteral("sleepDefPushButton"));
    s->place(sleepDefPushButton, QRect(438, 504, 132, 20));
    sleepDefPushButton->setEnabled(false);
    StaticText1 = makeText(s, "StaticText1", QStringLiteral("Start Up Mode"), QRect(437, 418, 106, 20));
    txttTrackSize = makeText(s, "txttTrackSize", QStringLiteral("Size: 0 byte"), QRect(437, 310, 145, 20));
    TrackText = makeText(s, "TrackText", QStringLiteral("Total: 0 Track"), QRect(436, 292, 146, 20));
    Separator20 = new QFrame;
    Separator20->setObjectName(QStringLiteral("Separator20"));
    Separator20->setFrameShape(QFrame::HLine);
    Separator20->setFrameShadow(QFrame::Sunken);
    s->place(Separator20, QRect(435, 438, 139, 4));
    removeTrackButton = plain(new QPushButton(QStringLiteral("Remove Track")));
    removeTrackButton->setObjectName(QStringLiteral("removeTrackButton"));
    s->place(removeTrackButton, QRect(438, 336, 132, 20));
    removeTrackButton->setEnabled(false);
    connect(removeTrackButton, &QPushButton::clicked, this, &PlaylistPage::deleteTrackProcessing);
    connect(sleepDefPushButton, &QPushButton::clicked, this, [this] {
        if (ControlCodes *codes = m_w->controlCodes())
            codes->sleepDefPushButton_Action();
    });

    TabPanel1
        = new TabPanel({ QStringLiteral("Play Mode"), QStringLiteral("Button"), QStringLiteral("RS-232") },
            QRect(17, 414, 403, 153));
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    QFont bold = TabPanel1->font();
    bold.setBold(true);
    TabPanel1->tabBar()->setFont(bold);
    // Only the tab bar is bold; each page gets a plain font so its controls do not inherit bold.
    for (int i = 0; i < TabPanel1->count(); ++i)
        TabPanel1->page(i)->setFont(plainFont(TabPanel1));
    g->place(TabPanel1, QRect(17, 414, 403, 153), LockLeft | LockBottom);
    TabPanel1->syncPages();
    TabPanel1->setEnabled(false);
    connect(TabPanel1, &TabPanel::currentChanged, TabPanel1, qOverload<>(&QWidget::update));
}

void PlaylistPage::buildPlayModeTab()
{
    Anchors *tab = Anchors::of(TabPanel1->page(SettingsTab::PlayMode));

    GroupBox5 = makeGroup(
        tab, "GroupBox5", QStringLiteral("Preset Volume Level "), QRect(26, 518, 385, 43), LockTopLeft);
    Anchors *v = Anchors::of(GroupBox5);
    // The radio buttons and fields inside the Play Mode groups are locked to the right and bottom.
    const Locks rb = Locks(LockRight) | LockBottom;
    noChangeRadioButton
        = makeRadio(v, "noChangeRadioButton", QStringLiteral("No Change"), QRect(46, 537, 102, 20), rb);
    noChangeRadioButton->setChecked(true);
    levelRadioButton = makeRadio(v, "levelRadioButton", QStringLiteral("Level"), QRect(281, 537, 66, 20), rb);
    muteRadioButton = makeRadio(v, "muteRadioButton", QStringLiteral("Mute"), QRect(185, 537, 61, 20), rb);
    levelComboBox = plain(new QComboBox);
    levelComboBox->setObjectName(QStringLiteral("levelComboBox"));
    // The entries are "1" to "32", so an entry's index is its level minus one.
    for (int level = 1; level <= 32; ++level)
        levelComboBox->addItem(QString::number(level));
    levelComboBox->setCurrentIndex(0);
    levelComboBox->setMaxVisibleItems(16);
    v->place(levelComboBox, QRect(338, 537, 58, 20));
    levelComboBox->setEnabled(false);

    GroupBox6 = makeGroup(tab, "GroupBox6", QStringLiteral("Then"), QRect(226, 443, 185, 75), LockTopLeft);
    Anchors *t = Anchors::of(GroupBox6);
    nextRadioButton = makeRadio(t, "nextRadioButton", QStringLiteral("Next"), QRect(246, 465, 64, 20), rb);
    nextRadioButton->setChecked(true);
    stopRadioButton = makeRadio(t, "stopRadioButton", QStringLiteral("Stop"), QRect(338, 465, 49, 20), rb);
    trackRadioButton = makeRadio(t, "trackRadioButton", QStringLiteral("Track"), QRect(246, 490, 70, 20), rb);
    trackTextField = makeField(t, "trackTextField", QRect(337, 490, 44, 22), rb);
    trackTextField->setEnabled(false);
    trackUpDown = new UpDownArrows;
    trackUpDown->setFocusPolicy(Qt::TabFocus);
    trackUpDown->setObjectName(QStringLiteral("trackUpDown"));
    t->place(trackUpDown, QRect(382, 490, 13, 23));
    trackUpDown->setEnabled(false);

    GroupBox7
        = makeGroup(tab, "GroupBox7", QStringLiteral("Play Time"), QRect(26, 443, 183, 75), LockTopLeft);
    Anchors *p = Anchors::of(GroupBox7);
    timesRadioButton
        = makeRadio(p, "timesRadioButton", QStringLiteral("Time(s)"), QRect(46, 465, 75, 20), rb);
    timesRadioButton->setChecked(true);
    secondsRadioButton
        = makeRadio(p, "secondsRadioButton", QStringLiteral("Second(s)"), QRect(46, 490, 85, 20), rb);
    timesTextField = makeField(p, "timesTextField", QRect(144, 477, 44, 22), rb);
    timesUpDown = new UpDownArrows;
    timesUpDown->setFocusPolicy(Qt::TabFocus);
    timesUpDown->setObjectName(QStringLiteral("timesUpDown"));
    p->place(timesUpDown, QRect(189, 477, 13, 23), rb);
}

// Tab walks the page as it reads: the list and its Remove button, the play settings (play
// time, then, volume), the start-up mode. So Tab from a setting never lands on Remove
// Track, where Return would remove the track.
void PlaylistPage::setTabChain()
{
    const QList<QWidget *> chain { trackListbox, removeTrackButton, timesRadioButton, secondsRadioButton,
        timesTextField, timesUpDown, nextRadioButton, stopRadioButton, trackRadioButton, trackTextField,
        trackUpDown, noChangeRadioButton, muteRadioButton, levelRadioButton, levelComboBox,
        startTrackRadioButton, startTrackTextField, sleepRadioButton, sleepDefPushButton, repeatCheckBox };
    // Each pair sets one link, so the whole list becomes one Tab chain in the order given.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void PlaylistPage::buildStagingLists()
{
    // The staging lists sit in GroupBox23 and hold data only; makeStagingList hides them.
    Anchors *a = Anchors::of(m_w->group(QStringLiteral("GroupBox23")));
    tempStorePllListbox
        = makeStagingList(a, "tempStorePllListbox", 4, QString(), QRect(20, 218, 54, 57), false, LockTopLeft);
    tempStorePllListbox->setColumnWidths(QStringLiteral("*,*,*,*"));
    tempTrackListbox = makeStagingList(a, "tempTrackListbox", 5, QStringLiteral("40%,*,*,*,*"),
        QRect(20, 74, 61, 45), false, LockLeft | LockTop | LockBottom);
    tempTrackListbox->setMultipleSelection(true);
    tempCopyFileListbox = makeStagingList(
        a, "tempCopyFileListbox", 2, QStringLiteral("30%"), QRect(20, 143, 61, 46), true, LockTopLeft);
}

// ---- track list and playlist row ----

QString PlaylistPage::playlistName() const
{
    return storePlaylistListbox->cell(0, PlaylistRowColumn::Name);
}

bool PlaylistPage::volumeBrowserEnabled() const
{
    // The answer is also true when the media page has not been built yet.
    return !m_w->mediaPage() || m_w->mediaPage()->volumeBrowser()->isEnabled();
}

void PlaylistPage::enableBrowser()
{
    if (m_w->mediaPage())
        m_w->mediaPage()->enableLists();
}

int PlaylistPage::currentRow() const
{
    return trackListbox->listIndex();
}

void PlaylistPage::needSaveMark()
{
    m_app->needSaveMark(playlistName());
}

bool PlaylistPage::seriesKipra() const
{
    return m_app->chooseBox()->kiprabol;
}

bool PlaylistPage::seriesLurna() const
{
    return m_app->chooseBox()->lurnabol;
}

int PlaylistPage::appendTrackRow()
{
    const int row = trackListbox->addRow();
    // A row is moved by dragging, never dropped onto (which would make it a child row).
    trackListbox->row(row)->setFlags(
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren);
    return row;
}

void PlaylistPage::addTrackDataToTrackListbox(
    const QString &name, const QString &path, const QString &ext, qint64 size)
{
    // Fills the last row. For example, after appendTrackRow on a list of 3 rows, row is 3 and the
    // number cell reads "4". On an empty list it does nothing.
    const int row = trackListbox->rowCount() - 1;
    if (row < 0)
        return;
    const QString picture = rowPictureName(ext);
    if (!picture.isEmpty())
        trackListbox->setRowPicture(row, Pictures::get(picture));
    trackListbox->setCell(row, TrackListColumn::Number, QString::number(row + 1));
    trackListbox->setCell(row, TrackListColumn::Name, name);
    trackListbox->setCell(row, TrackListColumn::SizeText, sizeCount(double(size)));
    trackListbox->setCell(row, TrackListColumn::Path, path);
    // SizeText is for display, while Size keeps the plain number that trackSizeCount adds up.
    trackListbox->setCell(row, TrackListColumn::Size, numberText(double(size)));
}

void PlaylistPage::renewTrackNo()
{
    for (int row = 0; row < trackListbox->rowCount(); ++row)
        trackListbox->setCell(row, TrackListColumn::Number, QString::number(row + 1));
}

// Sums the plain Size cells; a missing file's row counts as 0.
void PlaylistPage::trackSizeCount()
{
    if (trackListbox->rowCount() == 0) {
        txttTrackSize->setText(QStringLiteral("Size: 0 byte"));
        return;
    }
    double sum = 0;
    for (int row = 0; row < trackListbox->rowCount(); ++row)
        sum += trackListbox->cell(row, TrackListColumn::Size).toDouble();
    txttTrackSize->setText(QStringLiteral("Size: ") + sizeCount(sum));
}

void PlaylistPage::AddToStorePlaylistListbox(const QString &name, const QString &path)
{
    startTrackRadioButton->setEnabled(true);
    startTrackTextField->setEnabled(true);
    // The new row starts with flags "0", start track "1" and sleep count "8", and the track list
    // is emptied to match.
    const int row = storePlaylistListbox->addRow(
        { name, path, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("8") });
    storePlaylistListbox->setRowPicture(row, Pictures::get(QStringLiteral("pll.png")));
    sleepRadioButton->setEnabled(true);
    select(startTrackRadioButton);
    setFieldText(startTrackTextField, QStringLiteral("1"));
    repeatCheckBox->setEnabled(true);
    setRepeat(false);
    trackListbox->deleteAllRows();
    TrackText->setText(trackCountText(trackListbox->rowCount()));
    infoStaticText1->setVisible(trackListbox->rowCount() == 0);
}

void PlaylistPage::foldSettingsPanel(bool fold)
{
    // The list is made taller when the panel is folded. For example, with a frame height of 700
    // the list is 410 high when folded and 253 when not. The fold button sits at height + 236 in
    // window coordinates, moved into the group's own coordinates.
    const int height = m_w->frame()->height() - (fold ? 290 : 447);
    QRect list = trackListbox->geometry();
    list.setHeight(height);
    trackListbox->setGeometry(list);
    const int originY = Anchors::of(m_w->group(QStringLiteral("trackGroupBox")))->windowOrigin().y();
    upDownList->move(upDownList->x(), height + 236 - originY);
    upDownList->setPictureName(fold ? QStringLiteral("upList.png") : QStringLiteral("downList.png"));
    TabPanel1->setEnabled(!fold);
}

bool PlaylistPage::isSettingsPanelFolded() const
{
    // Matches both "upList.png" and its hovered form "OnupList.png", so hovering never changes the
    // answer.
    return upDownList->pictureName().contains(QLatin1String("upList"));
}

// Returns the page to no playlist: it stops media, folds the panel, clears tracks and rows, sets
// the play settings back to their defaults, and disables the start-up controls.
void PlaylistPage::newPLLReset()
{
    // The order matters: the start-up handlers run while no playlist row exists, and the
    // hint depends on the rows left.
    m_playlist.addTrackSettingBool = false;
    if (MediaPage *media = m_w->mediaPage())
        media->stopmovie();
    if (m_w->mediaPage())
        m_w->mediaPage()->closeMediaDetails();
    foldSettingsPanel(true);
    trackListbox->deleteAllRows();
    trackSizeCount();
    select(timesRadioButton);
    setFieldText(timesTextField, QStringLiteral("1"));
    select(nextRadioButton);
    setFieldText(trackTextField, QStringLiteral("1"));
    levelComboBox->setCurrentIndex(0);
    select(noChangeRadioButton);
    TrackText->setText(QStringLiteral("Total: 0 Track"));
    storePlaylistListbox->deleteAllRows();
    // A Schedule page not built yet has its Clear All disabled as laid out.
    if (SchedulePage *schedule = m_w->builtSchedulePage())
        schedule->clearAllPushButton->setEnabled(false);
    startTrackRadioButton->setEnabled(false);
    select(startTrackRadioButton);
    startTrackTextField->setEnabled(false);
    setFieldText(startTrackTextField, QStringLiteral("1"));
    repeatCheckBox->setEnabled(false);
    setRepeat(false);
    sleepRadioButton->setEnabled(false);
    storePlaylistListbox->deleteAllRows();
    m_w->deployFileListbox()->deleteAllRows();
    m_w->localPortListbox()->deleteAllRows();
    if (m_deploy.showBool && m_links.pushShowFLButton)
        m_links.pushShowFLButton();
    if (ControlCodes *codes = m_w->controlCodes()) // push-button and direct-track tabs
        codes->resetCodeTabs();
    // The sleep array is set back to kSleepButtonSlots zeros, the size that takePlaylistFile later
    // copies into.
    m_playlist.sleepButArray = QList<int>(PlaylistState::kSleepButtonSlots, 0);
    if (volumeBrowserEnabled())
        infoStaticText1->setVisible(trackListbox->rowCount() == 0);
    // The rows were all deleted above, so this always resets the total size.
    if (trackListbox->rowCount() == 0) {
        m_deploy.totalSizeDob = 0;
        m_w->setTotalSizeText(QStringLiteral("Total Files Size: 0 byte"));
    }
}

// ---- selection, removal, fold button ----

void PlaylistPage::trackListbox_Change()
{
    // removeRow fires a selection change, and deleteTrackProcessing sets this flag so that change
    // does nothing partway through a removal.
    if (deleteTrackBool)
        return;
    const int row = currentRow();
    const bool current = row >= 0;
    const int rows = trackListbox->rowCount();
    // Time(s) is disabled when the current name contains ".jpg" anywhere, in any case.
    timesRadioButton->setEnabled(!(current
        && trackListbox->cell(row, TrackListColumn::Name)
               .contains(QLatin1String(".jpg"), Qt::CaseInsensitive)));
    removeTrackButton->setEnabled(current);
    // Making Remove Track the default lets the page's event filter turn Return in the list into a
    // removal, but only while a row is current.
    removeTrackButton->setDefault(current);
    if (MediaPage *media = m_w->mediaPage())
        media->detailPushButton()->setEnabled(current);
    if (volumeBrowserEnabled())
        infoStaticText1->setVisible(rows == 0);
    // The Play Mode tab shows the selected track also while another tab is on show, so
    // that it never shows, nor starts an edit from, another track's values.
    if (current)
        getTrackSetting();
    if (ControlCodes *codes = m_w->controlCodes())
        codes->codeTabsSelectionChanged(current, rows);
    if (current)
        renewTrackNo();
    if (MediaPage *media = m_w->mediaPage())
        media->filePreview();
}

// Removes only the current row, even when several rows are selected, and does nothing while a drop
// is busy. When the last row goes, the deploy and port lists are emptied too.
void PlaylistPage::deleteTrackProcessing()
{
    const int row = currentRow();
    if (row < 0 || m_busy)
        return;
    deleteTrackBool = true;
    trackListbox->removeRow(row);
    removeTrackButton->setEnabled(false);
    removeTrackButton->setDefault(false);
    deleteTrackBool = false;
    const int rows = trackListbox->rowCount();
    if (rows == 0) {
        infoStaticText1->show();
        m_w->deployFileListbox()->deleteAllRows();
        m_w->localPortListbox()->deleteAllRows();
    }
    renewTrackNo();
    TrackText->setText(trackCountText(rows));
    if (ControlCodes *codes = m_w->controlCodes())
        codes->codeTabsTrackRemoved(rows);
    needSaveMark();
    trackSizeCount();
}

// Hovering swaps in the "On" picture, but only while the list is enabled.
void PlaylistPage::upDownList_MouseMove()
{
    upDownList->setToolTip(QStringLiteral("Track Setting"));
    if (!trackListbox->isEnabled())
        return;
    if (upDownList->pictureName() == QLatin1String("downList.png"))
        upDownList->setPictureName(QStringLiteral("OndownList.png"));
    else if (upDownList->pictureName() == QLatin1String("upList.png"))
        upDownList->setPictureName(QStringLiteral("OnupList.png"));
}

void PlaylistPage::upDownList_MouseExit()
{
    if (!trackListbox->isEnabled())
        return;
    if (upDownList->pictureName() == QLatin1String("OndownList.png"))
        upDownList->setPictureName(QStringLiteral("downList.png"));
    else if (upDownList->pictureName() == QLatin1String("OnupList.png"))
        upDownList->setPictureName(QStringLiteral("upList.png"));
}

// Acts only on the hovered pictures, so a click while the list is disabled, when no "On" picture
// is shown, does not fold or unfold the panel.
void PlaylistPage::upDownList_MouseUp()
{
    if (upDownList->pictureName() == QLatin1String("OnupList.png"))
        foldSettingsPanel(false);
    else if (upDownList->pictureName() == QLatin1String("OndownList.png"))
        foldSettingsPanel(true);
}

} // namespace marlow2
