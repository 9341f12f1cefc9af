#include "datalog/datalogpage.h"

#include "app/app.h"
#include "app/choosebox.h"
#include "app/filetypes.h"
#include "app/pages.h"
#include "ui/shell.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "core/visiblename.h"
#include "datalog/chartgeometry.h"
#include "datalog/csvexport.h"
#include "datalog/datalogcolumns.h"
#include "datalog/datalogfetch.h"
#include "datalog/logscan.h"
#include "datalog/logtable.h"
#include "core/mediumtask.h"
#include "core/mediumwrite.h"
#include "playerconfig/tabcontrols.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace marlow2 {

using namespace datalog;
using namespace tabcontrols;

namespace {

constexpr Locks kTopRight = Locks(LockTop) | LockRight;
constexpr Locks kRightBottom = Locks(LockRight) | LockBottom;
constexpr Locks kTopRightBottom = Locks(LockTop) | LockRight | LockBottom;

QPushButton *pushButton(QWidget *parent, const QString &caption, const QRect &geometry, Locks locks)
{
    auto *button = new QPushButton(caption, parent);
    place(parent, button, geometry, locks);
    return button;
}

QComboBox *filterBox(QWidget *parent, const QRect &geometry)
{
    auto *box = new QComboBox(parent);
    box->setEditable(false);
    setTextSize(box, 10);
    place(parent, box, geometry, kTopRight);
    return box;
}

LogTable *logTable(
    QWidget *parent, const QStringList &headings, const QString &widths, const QRect &geometry, Locks locks)
{
    auto *table = new LogTable(parent);
    table->logModel()->setHeadings(headings);
    table->setColumnWidths(widths);
    place(parent, table, geometry, locks);
    return table;
}

const QString kIdSeriesMessage
    = QStringLiteral("The selected file is not a Kipra/Lurna series datalog file.");
const QString kMacSeriesMessage
    = QStringLiteral("The selected file is not a Nerka/Rokta series datalog file.");

// Puts caption ("File: NAME", with "  (in FOLDER/)" for a log in a sub-folder) on label,
// whole when it fits the label's place, else with the folder part shortened at its start so
// that the name and the closing bracket show; the whole caption is the label's tool tip.
void setFileCaption(QLabel *label, const QString &caption)
{
    const QFontMetrics metrics = label->fontMetrics();
    const int width = label->contentsRect().width();
    QString shown = caption;
    if (metrics.horizontalAdvance(caption) > width) {
        const QLatin1StringView in("  (in ");
        const qsizetype at = caption.indexOf(in);
        shown = metrics.elidedText(caption, Qt::ElideMiddle, width);
        if (at >= 0 && caption.endsWith(u')')) {
            const QString before = caption.left(at + in.size());
            const QString folder = caption.mid(before.size(), caption.size() - before.size() - 1);
            const QString fitted = metrics.elidedText(folder, Qt::ElideLeft,
                width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(u')'));
            if (fitted.size() > 1)
                shown = before + fitted + u')';
        }
    }
    label->setText(shown);
    label->setToolTip(caption == QLatin1String("File:") ? QString() : caption);
}

// The folder's own name, from its path alone: the medium it lies on is not asked.
QString folderName(const QString &folder)
{
    const QString name = QDir(folder).dirName();
    return name.isEmpty() ? QDir::toNativeSeparators(folder) : name;
}

} // namespace

DatalogPage::DatalogPage(Shell *window, DatalogState &datalog, TransferState &transfers)
    : QObject(window->windowWidget())
    , w(window)
    , m_datalog(datalog)
{
    m_logReading = new LogReading(this);
    m_folderScan = new FolderScan(this,
        [this](const FolderScan::Request &request, bool found, const ScanResult &result) {
            scanAnswered(request, found, result);
        });
    build();
    m_fetch = new DatalogFetch(w, transfers, openingStaticText,
        {
            .open = [this](const QString &folder) { openFolder(folder); },
            .noThread = [this] { sayNoThread(); },
        },
        this);

    w->addOpenStep([this] {
        moveToWindowLeft(clockText, w->frame(), 300);
        moveToWindowLeft(clockSlider, w->frame(), 430);
    });
    connect(w->events(), &ShellEvents::resizing, this, &DatalogPage::fitChartScrollBar);
    connect(w->events(), &ShellEvents::mainPageChanged, this, &DatalogPage::leftTab);
    connect(w->events(), &ShellEvents::toolsTabChanged, this, &DatalogPage::leftTab);
    connect(w->events(), &ShellEvents::visibilityChanged, this, &DatalogPage::leftTab);
    w->addSeriesRule([this](PlayerSeries series) {
        if (series == PlayerSeries::Kipra || series == PlayerSeries::Lurna) {
            MACorIDtxt->setText(QStringLiteral("ID:"));
            TZLabel->hide();
            FilterList->setCurrentIndex(PlayDatalogs);
            FilterList->setEnabled(false);
        } else if (series != PlayerSeries::None) {
            MACorIDtxt->setText(QStringLiteral("MAC:"));
        }
    });
}

DatalogPage::~DatalogPage() = default;

void DatalogPage::leftTab()
{
    // Leaving the tab (another tab, another page, the window hidden) ends a reading.
    if (isReading()
        && (w->MainPage() != MainPage::Tools || w->ToolsTab() != ToolsTab::DatalogReader || !w->shown()))
        cancelReading();
}

void DatalogPage::build()
{
    QWidget *page = w->toolsTab(ToolsTab::DatalogReader);
    OpenFileBtn = pushButton(page, QStringLiteral("Open"), QRect(33, 47, 70, 20), LockTopLeft);
    csvPushbutton = pushButton(page, QStringLiteral("Save As CSV"), QRect(114, 47, 110, 20), LockTopLeft);
    csvPushbutton->setEnabled(false);
    OpenFileNameText = staticText(page, QStringLiteral("File:"), QRect(263, 48, 311, 20), LockTopLeft, 12);
    // Wider than laid out, up to the date label, so that "Datalog:" shows whole at this
    // platform's fonts.
    StaticText23 = staticText(page, QStringLiteral("Datalog:"), QRect(33, 73, 86, 20), LockTopLeft, 16, true);
    DateText = staticText(page, QStringLiteral("Date:"), QRect(121, 75, 140, 20), LockTopLeft, 12);
    TZLabel = staticText(page, QStringLiteral("Time Zone:"), QRect(263, 75, 260, 20), LockTopLeft, 12);
    openingStaticText = staticText(page, QStringLiteral("Opening ..."), QRect(529, 73, 87, 20), kTopRight);
    openingStaticText->hide();
    Canvas7 = canvas(page, QStringLiteral("logReaderBar.png"), QRect(614, 50, 250, 48), kTopRight);
    Separator24 = separator(page, QRect(33, 95, 831, 4), Locks(LockLeft) | LockTop | LockRight);

    dataButton = pushButton(page, QStringLiteral("Data"), QRect(33, 105, 70, 20), LockTopLeft);
    chartButton = pushButton(page, QStringLiteral("Chart"), QRect(114, 105, 70, 20), LockTopLeft);
    chartButton->setEnabled(false);
    printButton = pushButton(page, QStringLiteral("Print"), QRect(194, 105, 70, 20), LockTopLeft);
    printButton->hide();
    clockText = staticText(page, hourFilterText(kWholeDay), QRect(231, 106, 123, 20), LockTopLeft);
    clockText->hide();
    clockSlider = new QSlider(Qt::Horizontal, page);
    clockSlider->setRange(0, kWholeDay);
    clockSlider->setValue(kWholeDay);
    clockSlider->setSingleStep(1);
    clockSlider->setPageStep(1);
    clockSlider->setTracking(true);
    clockSlider->setTickPosition(QSlider::TicksBelow);
    place(page, clockSlider, QRect(360, 111, 119, 16), LockTopLeft);
    clockSlider->hide();

    MACorIDtxt = staticText(page, QStringLiteral("MAC:"), QRect(490, 105, 35, 20), kTopRight);
    MacFilter = filterBox(page, QRect(529, 105, 123, 20));
    // The captions and the type filter are wider than laid out, towards the left, so that
    // "Date:", "Type:" and "*.system" show whole at this platform's fonts.
    StaticText41 = staticText(page, QStringLiteral("Date:"), QRect(654, 105, 37, 20), kTopRight);
    DateFilter = filterBox(page, QRect(691, 106, 58, 20));
    StaticText40 = staticText(page, QStringLiteral("Type:"), QRect(754, 105, 34, 20), kTopRight);
    FilterList = filterBox(page, QRect(788, 105, 76, 20));
    FilterList->addItem(QStringLiteral("All"));
    for (const QString &extension : FileTypes::Text().extensions)
        FilterList->addItem(u'*' + extension);
    MacFilter->addItem(QStringLiteral("All"));
    DateFilter->addItem(QStringLiteral("All"));

    const QRect panelGeometry(30, 136, 454, 422);
    PagePanel2 = new PagePanel(2, panelGeometry, page);
    place(page, PagePanel2, panelGeometry, LockAll);
    PagePanel2->setCurrentIndex(LogView::Table);
    TrackInfoList = logTable(PagePanel2->page(LogView::Table),
        { QStringLiteral("Line"), QStringLiteral("Time"), QStringLiteral("Track Name") },
        QStringLiteral("15%,47%,38%"), QRect(31, 137, 452, 420), LockAll);
    chartCanvas = new ChartCanvas(PagePanel2->page(LogView::Chart));
    place(PagePanel2->page(LogView::Chart), chartCanvas, QRect(32, 138, 448, 418), LockAll);
    ScrollBar1 = new QScrollBar(Qt::Vertical, PagePanel2->page(LogView::Chart));
    ScrollBar1->setRange(0, 100);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(20);
    ScrollBar1->setTracking(false);
    place(PagePanel2->page(LogView::Chart), ScrollBar1, QRect(466, 138, 20, 418), kTopRightBottom);
    chartCanvas->setScrollBar(ScrollBar1);

    // Shown over the line table while a large log is read.
    readingPanel = new QFrame(page);
    readingPanel->setFrameShape(QFrame::StyledPanel);
    readingPanel->setAutoFillBackground(true);
    readingText = new QLabel(readingPanel);
    readingText->setTextFormat(Qt::PlainText);
    readingText->setGeometry(10, 8, 280, 18);
    readingBar = new QProgressBar(readingPanel);
    readingBar->setRange(0, 0); // busy: how long it takes is not known ahead
    readingBar->setTextVisible(false);
    readingBar->setGeometry(10, 32, 280, 14);
    place(page, readingPanel, QRect(107, 300, 300, 56), LockTopLeft);
    readingPanel->hide();
    // A log read in less time than this shows without the panel flickering up.
    m_readingShows = new QTimer(this);
    m_readingShows->setSingleShot(true);
    m_readingShows->setInterval(kShowReadingAfterMs);
    connect(m_readingShows, &QTimer::timeout, this, [this] {
        if (isReading() || isScanning()) {
            readingPanel->show();
            readingPanel->raise();
        }
    });

    logFilelist = new ListBox(1, page);
    logFilelist->setHasHeading(true);
    logFilelist->setHeading(LogFileColumn::Name, QStringLiteral("Log File List: 0 File"));
    logFilelist->setColumnWidths(QStringLiteral("100%"));
    setRowLook(logFilelist, 18, GridLines::Rows);
    logFilelist->setSortingEnabled(false);
    logFilelist->header()->setSectionsClickable(false);
    place(page, logFilelist, QRect(490, 137, 374, 220), kTopRightBottom);
    netFolderBtn
        = pushButton(page, QStringLiteral("Connect To Network"), QRect(550, 363, 154, 20), kRightBottom);
    // Not the default button at start; Connect makes it one, a completed fetch no longer.
    addDefaultButtonKeys(page, netFolderBtn);
    FolderBtn
        = pushButton(page, QStringLiteral("Open Datalog Folder"), QRect(710, 363, 154, 20), kRightBottom);
    Separator25 = separator(page, QRect(490, 387, 374, 4), kRightBottom);
    SummaryList
        = logTable(page, { QStringLiteral("Line"), QStringLiteral("Time"), QStringLiteral("Message") },
            QStringLiteral("15%,25%,*"), QRect(490, 394, 374, 163), kRightBottom);

    const struct
    {
        QWidget *control;
        const char *name;
    } names[] = { { OpenFileBtn, "OpenFileBtn" }, { csvPushbutton, "csvPushbutton" },
        { OpenFileNameText, "OpenFileNameText" }, { StaticText23, "StaticText23" }, { DateText, "DateText" },
        { TZLabel, "TZLabel" }, { openingStaticText, "openingStaticText" }, { Canvas7, "Canvas7" },
        { dataButton, "dataButton" }, { chartButton, "chartButton" }, { printButton, "printButton" },
        { clockText, "clockText" }, { clockSlider, "clockSlider" }, { MACorIDtxt, "MACorIDtxt" },
        { MacFilter, "MacFilter" }, { DateFilter, "DateFilter" }, { FilterList, "FilterList" },
        { PagePanel2, "PagePanel2" }, { TrackInfoList, "TrackInfoList" }, { chartCanvas, "chartCanvas" },
        { ScrollBar1, "ScrollBar1" }, { logFilelist, "logFilelist" }, { netFolderBtn, "netFolderBtn" },
        { FolderBtn, "FolderBtn" }, { SummaryList, "SummaryList" }, { readingPanel, "readingPanel" } };
    for (const auto &n : names)
        n.control->setObjectName(QString::fromLatin1(n.name));

    connect(OpenFileBtn, &QPushButton::clicked, this, &DatalogPage::OpenFileBtn_Action);
    connect(csvPushbutton, &QPushButton::clicked, this, &DatalogPage::csvPushbutton_Action);
    connect(dataButton, &QPushButton::clicked, this, &DatalogPage::dataButton_Action);
    connect(chartButton, &QPushButton::clicked, this, &DatalogPage::chartButton_Action);
    connect(printButton, &QPushButton::clicked, this, &DatalogPage::printButton_Action);
    connect(FolderBtn, &QPushButton::clicked, this, &DatalogPage::FolderBtn_Action);
    connect(netFolderBtn, &QPushButton::clicked, this, &DatalogPage::netFolderBtn_Action);
    connect(clockSlider, &QSlider::valueChanged, this, &DatalogPage::clockSlider_ValueChanged);
    connect(ScrollBar1, &QScrollBar::valueChanged, chartCanvas, qOverload<>(&QWidget::update));
    connect(ScrollBar1, &QScrollBar::sliderMoved, chartCanvas, qOverload<>(&QWidget::update));
    connect(chartCanvas, &ChartCanvas::paintChart, this, &DatalogPage::drawChartProcessing);
    connect(logFilelist, &QTreeWidget::itemSelectionChanged, this, &DatalogPage::logFilelist_Change);
    connect(logFilelist, &QTreeWidget::itemDoubleClicked, this, &DatalogPage::logFilelist_DoubleClick);
    connect(SummaryList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &DatalogPage::SummaryList_Change);
    connect(FilterList, &QComboBox::currentIndexChanged, this, &DatalogPage::FilterList_Change);
    connect(DateFilter, &QComboBox::currentIndexChanged, this, &DatalogPage::DateFilter_Change);
    connect(MacFilter, &QComboBox::currentIndexChanged, this, &DatalogPage::MacFilter_Change);
    connect(new FileDropFilter(TrackInfoList), &FileDropFilter::dropped, this,
        &DatalogPage::TrackInfoList_DropObject);
    connect(new FileDropFilter(logFilelist), &FileDropFilter::dropped, this,
        &DatalogPage::logFilelist_DropObject);
}

LogFamily DatalogPage::family() const
{
    App *app = App::instance();
    if (!app || !app->hasChooseBox())
        return LogFamily::None;
    const ChooseBox *box = app->chooseBox();
    if (box->kiprabol || box->lurnabol)
        return LogFamily::PlayerId;
    if (box->nerkaBol || box->roktaBol)
        return LogFamily::PlayerMac;
    return LogFamily::None;
}

// ---- one log file ----

void DatalogPage::reportLoadError(const QString &path, const ReadLog &read)
{
    const qint64 size = read.size;
    // In megabytes of 1,000,000 bytes, as a file manager gives the size; in bytes where a
    // file just over the limit would read as the limit itself.
    const auto megabytes = [](qint64 bytes, bool down) {
        const qint64 tenths = down ? bytes / 100000 : (bytes + 50000) / 100000;
        return QStringLiteral("%1.%2 MB").arg(tenths / 10).arg(tenths % 10);
    };
    const auto sizes = [&](qint64 bytes) -> std::pair<QString, QString> {
        const QString held = megabytes(bytes, false), limit = megabytes(kMaxLogSize, true);
        if (bytes / 100000 > kMaxLogSize / 100000 && held != limit)
            return { held, limit };
        const QLocale c(QLocale::English, QLocale::UnitedStates);
        return { c.toString(bytes) + QStringLiteral(" bytes"),
            c.toString(kMaxLogSize) + QStringLiteral(" bytes") };
    };
    switch (read.error) {
    case LogLoadError::None:
    case LogLoadError::Stopped:
        return;
    case LogLoadError::CannotOpen:
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("The selected file could not be opened."),
            read.refusal.isEmpty() ? QDir::toNativeSeparators(path) : read.refusal, Dialogs::Icon::Caution);
        return;
    case LogLoadError::NotText:
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("The selected file is not a log file."),
            QStringLiteral("A log is a text file."), Dialogs::Icon::Caution);
        return;
    case LogLoadError::TooLarge: {
        const auto [held, limit] = sizes(size);
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("The selected log is too large."),
            QStringLiteral("It holds %1; a log of at most %2 can be read.").arg(held, limit),
            Dialogs::Icon::Caution);
        return;
    }
    }
}

void DatalogPage::setColumns(const QString &widths, const QString &heading1, const QString &heading2)
{
    TrackInfoList->setColumnWidths(widths);
    TrackInfoList->logModel()->setHeadings({ QStringLiteral("Line"), heading1, heading2 });
    const bool play = heading2 == QLatin1String("Track Name");
    SummaryList->logModel()->setHeadings(
        { QStringLiteral("Line"), heading1, play ? QStringLiteral("Message") : heading2 });
}

void DatalogPage::FilterFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    const LogFamily f = family();
    if (f == LogFamily::PlayerId) {
        if (name.size() != 12) {
            Dialogs::instance().message(w->windowWidget(), kIdSeriesMessage);
            return;
        }
        readLog(path, LogKind::Play);
    } else if (f == LogFamily::PlayerMac) {
        if (hasTxt(name)) {
            if (name.size() != 20) {
                Dialogs::instance().message(w->windowWidget(), kMacSeriesMessage);
                return;
            }
            readLog(path, LogKind::Play);
        } else if (hasVirizu(name)) {
            readLog(path, LogKind::Sync);
        } else if (hasSystem(name)) {
            readLog(path, LogKind::System);
        }
    }
}

void DatalogPage::readLog(const QString &path, LogKind kind)
{
    // A new log ends the reading of the one before: its result is dropped.
    cancelReading();
    // A reading that has not ended soon shows whose it is; leaving the page or opening
    // another log stops it.
    sayReading(QFileInfo(path).fileName());
    m_readingShows->start();
    // A row of the list that has become a folder since the scan is passed over in silence.
    const bool fromList = m_choosingFromList;
    const bool started = m_logReading->start(
        path, kind, fromList, [this, path, kind, fromList](LogReading::Result &result) {
            endReading();
            if (result.folder)
                selectShownLog(fromList);
            else
                showRead(path, kind, result, fromList);
        });
    if (!started) {
        // No thread to read it with: the log is not opened, and the operator is told.
        endReading();
        sayNoThread();
    }
}

void DatalogPage::sayNoThread()
{
    QMetaObject::invokeMethod(
        this, [this] { Dialogs::instance().message(w->windowWidget(), mediumThreadRefusedText()); }, Qt::QueuedConnection);
}

void DatalogPage::cancelReading()
{
    m_logReading->cancel();
    endReading();
}

void DatalogPage::endReading()
{
    m_readingShows->stop();
    readingPanel->hide();
    // A folder scan still waited for says so again, after the same delay.
    if (isScanning()) {
        sayReading(folderName(m_folderScan->waited()->folder));
        m_readingShows->start();
    }
}

void DatalogPage::sayReading(const QString &name)
{
    readingText->setText(QStringLiteral("Reading ") + visibleName(name) + QStringLiteral(" ..."));
}

void DatalogPage::showRead(const QString &path, LogKind kind, LogReading::Result &result, bool keepCurrent)
{
    if (result.read.error != LogLoadError::None) {
        reportLoadError(path, result.read);
        selectShownLog(keepCurrent);
        return;
    }
    const QString playWidths = QStringLiteral("20%,25%,55%");
    switch (kind) {
    case LogKind::Play:
        setColumns(playWidths, QStringLiteral("Time"), QStringLiteral("Track Name"));
        LoadDatalogFile(path, std::move(result.read.log), std::move(result.plays));
        if (family() == LogFamily::PlayerId)
            TZLabel->hide();
        break;
    case LogKind::Sync:
        setColumns(playWidths, QStringLiteral("Time"), QStringLiteral("Message"));
        LoadVIrizuFile(path, std::move(result.read.log));
        break;
    case LogKind::System:
        setColumns(QStringLiteral("18%,44%,38%"), QStringLiteral("Item(s)"), QStringLiteral("Value(s)"));
        LoadSystemFile(path, std::move(result.read.log));
        break;
    }
    selectShownLog(keepCurrent);
}

void DatalogPage::OpenFileBtn_Action()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Open Datalog File");
    request.filter = FileTypes::Text().filter();
    Dialogs::instance().chooseFileSheet(w->windowWidget(), Dialogs::FileMode::Open, request, [this](const QString &path) {
        if (!path.isEmpty())
            FilterFile(path);
    });
}

QString DatalogPage::fileListPath(int row) const
{
    return m_datalog.FolderAbsPath + logFilelist->cell(row, LogFileColumn::Name);
}

void DatalogPage::logFilelist_Change()
{
    const int row = logFilelist->listIndex();
    if (row < 0)
        return;
    // A file gone since the scan is reported by the reading, as one that cannot be opened.
    {
        const QScopedValueRollback<bool> choosing(m_choosingFromList, true);
        FilterFile(fileListPath(row));
    }
    // A refused file leaves the log on show, and the list shows that one selected: once the
    // key or click that chose the row has been handled, as the view's key handling selects
    // the row a second time, which would read and report the file again. The current row
    // stays where the keys put it, so the next press goes on past a refused file.
    QMetaObject::invokeMethod(
        this, [this] { selectShownLog(true); }, Qt::QueuedConnection);
}

void DatalogPage::TrackInfoList_DropObject(const QStringList &paths)
{
    if (!paths.isEmpty() && !paths.first().isEmpty())
        FilterFile(QFileInfo(paths.first()).absoluteFilePath());
}

void DatalogPage::setLog(const QString &path, LogContents log)
{
    LogContents summary;
    summary.source = log.source;
    summary.rows = log.summary;
    TrackInfoList->logModel()->setLog(std::move(log));
    SummaryList->logModel()->setLog(std::move(summary));
    // A new log starts at its first line, whatever was scrolled before.
    TrackInfoList->scrollToTop();
    SummaryList->scrollToTop();
    m_shownPath = QFileInfo(path).absoluteFilePath();
}

void DatalogPage::selectShownLog(bool keepCurrent)
{
    if (m_choosingFromList)
        return; // done once the row's opening has ended
    // The log being read counts as shown: it replaces the one on show when it is read.
    const QString shownPath = m_logReading->isReading() ? m_logReading->path() : m_shownPath;
    const int selected = logFilelist->listIndex();
    if (selected >= 0 && QFileInfo(fileListPath(selected)).absoluteFilePath() == shownPath)
        return;
    int shown = -1;
    for (int r = 0; r < logFilelist->rowCount() && shown < 0; ++r) {
        if (QFileInfo(fileListPath(r)).absoluteFilePath() == shownPath)
            shown = r;
    }
    const QSignalBlocker blocker(logFilelist);
    if (keepCurrent && shown >= 0)
        logFilelist->selectionModel()->select(logFilelist->model()->index(shown, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        logFilelist->setListIndex(shown);
}

void DatalogPage::refreshLogListHeading()
{
    const int n = logFilelist->rowCount();
    logFilelist->setHeading(LogFileColumn::Name,
        QStringLiteral("Log File List: ") + QString::number(n)
            + (n > 1 ? QStringLiteral(" Files") : QStringLiteral(" File")));
}

void DatalogPage::showTableOnly()
{
    PagePanel2->setCurrentIndex(LogView::Table);
    chartButton->setEnabled(false);
    printButton->hide();
    clockSlider->hide();
    clockText->hide();
    SummaryList->show();
}

QString DatalogPage::fileCaption(const QString &path) const
{
    // The folder it lies in within the open folder, when it is not the open folder itself:
    // logs of one name in several folders (the datalog folders fetched from a player, say)
    // tell apart so.
    const QFileInfo file(path);
    QString caption = QStringLiteral("File: ") + file.fileName();
    if (!m_datalog.FolderAbsPath.isEmpty()) {
        const QString relative = QDir(m_datalog.FolderAbsPath).relativeFilePath(file.absolutePath());
        if (relative != QLatin1String(".") && !relative.startsWith(QLatin1String("..")))
            caption += QStringLiteral("  (in ") + relative + QStringLiteral("/)");
    }
    return caption;
}

void DatalogPage::LoadDatalogFile(const QString &path, LogContents log, PlayStatistics plays)
{
    const QString name = QFileInfo(path).fileName();
    DateText->show();
    TZLabel->hide();
    setFileCaption(OpenFileNameText, fileCaption(path));
    csvPushbutton->setEnabled(true);
    m_datalog.csvName = name;
    const LogFamily f = family();
    if (f != LogFamily::None)
        DateText->setText(
            QStringLiteral("Date: ") + ConvertMonthDate(name.mid(f == LogFamily::PlayerId ? 4 : 12, 4)));

    if (log.timeZone) {
        TZLabel->setText(QStringLiteral("Time Zone: ") + shownText(*log.timeZone));
        TZLabel->show();
    }
    const bool played = log.playCount > 0;
    setLog(path, std::move(log));
    m_plays = std::move(plays);
    m_trackTimes.clear();
    if (played) {
        chartButton->setEnabled(true);
        m_datalog.chartColorBool = true;
    }
    refreshLogListHeading();
    calTrackProcessing(clockSlider->value());
}

void DatalogPage::LoadVIrizuFile(const QString &path, LogContents log)
{
    const QString name = QFileInfo(path).fileName();
    TZLabel->hide();
    setFileCaption(OpenFileNameText, fileCaption(path));
    csvPushbutton->setEnabled(true);
    m_datalog.csvName = name;
    showTableOnly();
    DateText->setText(QStringLiteral("Date: ") + ConvertMonthDate(name.mid(12, 4)));
    setLog(path, std::move(log));
    refreshLogListHeading();
}

void DatalogPage::LoadSystemFile(const QString &path, LogContents log)
{
    DateText->show();
    TZLabel->hide();
    setFileCaption(OpenFileNameText, fileCaption(path));
    csvPushbutton->setEnabled(false);
    showTableOnly();
    const std::optional<QString> date = log.date;
    const std::optional<QString> zone = log.timeZone;
    setLog(path, std::move(log));
    if (date) {
        DateText->setText(QStringLiteral("Date: ") + shownText(*date));
        DateText->show();
        TZLabel->setText(QStringLiteral("Time Zone: ") + shownText(zone.value_or(QString())));
        TZLabel->show();
    }
    refreshLogListHeading();
}

// ---- page switching and the summary ----

void DatalogPage::dataButton_Action()
{
    PagePanel2->setCurrentIndex(LogView::Table);
    if (TrackInfoList->rowCount() > 0)
        csvPushbutton->setEnabled(true);
    printButton->hide();
    clockSlider->hide();
    clockText->hide();
    SummaryList->show();
    PagePanel2->update();
}

void DatalogPage::chartButton_Action()
{
    PagePanel2->setCurrentIndex(LogView::Chart);
    csvPushbutton->setEnabled(false);
    clockSlider->show();
    clockText->show();
    printButton->show(); // the chart's print operation is reached from here
    SummaryList->hide();
}

void DatalogPage::SummaryList_Change()
{
    if (SummaryList->rowCount() == 0)
        return;
    const int row = SummaryList->listIndex();
    if (row < 0)
        return;
    TrackInfoList->setScrollPosition(SummaryList->cell(row, LogLineColumn::Line).toInt() - 1);
    if (SummaryList->listIndex() == row)
        dataButton->click();
}

void DatalogPage::logFilelist_DoubleClick()
{
    chartButton->click();
}

// ---- statistics and chart ----

void DatalogPage::clockSlider_ValueChanged()
{
    const int hour = clockSlider->value();
    clockText->setText(hourFilterText(hour));
    calTrackProcessing(hour);
}

void DatalogPage::calTrackProcessing(int hour)
{
    m_trackTimes.clear();
    if (!m_plays.isEmpty())
        m_trackTimes = m_plays.count(hour);
    fitChartScrollBar();
    if (!m_plays.isEmpty())
        chartCanvas->update();
}

void DatalogPage::fitChartScrollBar()
{
    // Decided before the chart is drawn, as the counts or the window's height change: a
    // scroll bar shown or hidden by the drawing itself would leave its place to a drawing
    // after it, so that the first drawing on show would not be whole.
    const int rows = int(m_trackTimes.size());
    const int height = w->frame()->height();
    if (chartScrolls(rows, height)) {
        ScrollBar1->setMaximum(chartScrollMaximum(rows, height));
        ScrollBar1->show();
    } else {
        ScrollBar1->setValue(0);
        ScrollBar1->hide();
    }
}

void DatalogPage::drawChartProcessing(QPainter &g)
{
    // A picture made before the canvas had its size (the tab is built at its laid-out size
    // and stretched to the window's afterwards) would leave part of the canvas unpainted,
    // showing what was there before: it is made anew, 100 wider than the canvas, as when
    // the canvas opens.
    const QSize canvas = chartCanvas->size();
    if (m_datalog.picBuffer.isNull() || m_datalog.picBuffer.width() < canvas.width()
        || m_datalog.picBuffer.height() < canvas.height()) {
        m_datalog.picBuffer = QImage(canvas.width() + 100, canvas.height(), DatalogState::kPicBufferFormat);
        m_datalog.picBuffer.fill(Qt::white);
    }
    fitChartScrollBar();
    const int rows = int(m_trackTimes.size());
    if (m_datalog.chartColorBool)
        m_colours.pick(rows);
    ChartInput input;
    input.counts = m_trackTimes;
    input.clockText = clockText->text();
    input.fileNameText = QStringLiteral("File: ") + QFileInfo(m_shownPath).fileName();
    input.dateText = DateText->text();
    input.family = family();
    // The window's content area: what the layout calls the window's size.
    input.windowWidth = w->frame()->width();
    input.windowHeight = w->frame()->height();
    const bool scrolls = chartScrolls(rows, input.windowHeight);
    // The scroll bar, when shown, covers the canvas's right edge: the chart's texts keep left
    // of it.
    input.canvasWidth
        = scrolls ? qMin(chartCanvas->width(), ScrollBar1->x() - chartCanvas->x()) : chartCanvas->width();
    input.offset = -ScrollBar1->sliderPosition(); // follows the thumb while it is dragged
    drawChart(m_datalog.picBuffer, input, m_colours);
    g.drawImage(0, 0, m_datalog.picBuffer);
    m_datalog.chartColorBool = false;
}

void DatalogPage::printButton_Action()
{
    // On a printer, or into a PDF file: asked first, so that a PDF file never meets the
    // printing system (which looks at its settings in the home folder) or the toolkit's
    // dialogs (which look at files on the window's thread). Return means the printer.
    Dialogs::MessageRequest choice;
    choice.text = QStringLiteral("Print the chart on a printer or into a PDF file?");
    choice.icon = Dialogs::Icon::Question;
    choice.buttons = { QStringLiteral("Printer\u2026"), QStringLiteral("PDF File\u2026"), QStringLiteral("Cancel") };
    choice.defaultButton = 0;
    choice.escapeButton = 2;
    const int chosen = Dialogs::instance().showMessage(w->windowWidget(), choice);
    if (chosen == 0) {
        // The printer dialog (or the one a test set) is asked; the chart is drawn at (20, 20),
        // a screen pixel to a point of 1/96 inch, made smaller for a narrower page.
        if (printPicture(m_datalog.picBuffer, w->windowWidget(), m_printDialog) == PrintResult::Failed)
            Dialogs::instance().message(w->windowWidget(), QStringLiteral("The chart could not be printed."), QString(), Dialogs::Icon::Caution);
        return;
    }
    if (chosen != 1)
        return;
    // The PDF file is made of the chart as it is now, then its name is asked for in our own
    // chooser and it is saved as every other file, off the window's thread: a failure is
    // said once the medium has answered, the old file kept.
    QByteArray pdf = pictureAsPdf(m_datalog.picBuffer);
    if (pdf.isEmpty()) {
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("The chart could not be printed."), QString(), Dialogs::Icon::Caution);
        return;
    }
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Print to PDF File");
    request.suggestedName = QStringLiteral("chart.pdf");
    request.filter = QStringLiteral("PDF file (*.pdf *.PDF)");
    // Where the last PDF file went, not where another chooser was last (a datalog folder).
    request.folder = m_pdfFolder.isEmpty() ? folders::documentsFolder() : m_pdfFolder;
    Dialogs::instance().chooseFileSheet(w->windowWidget(), Dialogs::FileMode::Save, request,
        [page = QPointer<DatalogPage>(this), pdf = std::move(pdf)](const QString &path) {
            if (path.isEmpty() || !page)
                return;
            const QString name = visibleName(QFileInfo(path).fileName());
            const QString folder = QFileInfo(path).absolutePath();
            page->saveFile(path, pdf, [name, folder](DatalogPage *p, bool written, const QString &reason) {
                if (written)
                    p->m_pdfFolder = folder;
                else
                    Dialogs::instance().message(p->w->windowWidget(), QStringLiteral("The chart could not be printed."),
                        name + QStringLiteral(": ") + reason, Dialogs::Icon::Caution);
            });
        });
}

// ---- folders and filters ----

void DatalogPage::FolderBtn_Action()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Open Datalog Folder");
    Dialogs::instance().chooseFileSheet(w->windowWidget(), Dialogs::FileMode::Folder, request, [this](const QString &path) {
        if (path.isEmpty())
            return;
        openFolder(path);
        m_openingChosen = true;
    });
}

void DatalogPage::logFilelist_DropObject(const QStringList &paths)
{
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    // Whether the path is there is asked by the scan, off the window's thread: the folder
    // opens once it is found, and a path that is not there changes nothing. Until then the
    // page stays as it is; the scan has the filters the opening gives, both at "All".
    auto request = std::make_shared<FolderScan::Request>(scanRequest(paths.first()));
    request->settings.dateChosen = request->settings.playerChosen = false;
    request->settings.date.clear();
    request->settings.player.clear();
    request->dropped = true;
    request->replaced = m_folderScan->waited();
    startScan(std::move(request));
}

void DatalogPage::openFolder(const QString &path)
{
    resetFolderFilters();
    m_openingChosen = false;
    FilterFolder(path);
}

void DatalogPage::resetFolderFilters()
{
    // The date and player filters rescan nothing until the opening's scan has fed them.
    ListControl = 0;
    for (QComboBox *filter : { MacFilter, DateFilter }) {
        filter->clear();
        filter->addItem(QStringLiteral("All"));
        filter->setCurrentIndex(0);
    }
}

FolderScan::Request DatalogPage::scanRequest(const QString &path) const
{
    FolderScan::Request request;
    request.path = path;
    request.folder = QFileInfo(path).absoluteFilePath();
    if (!request.folder.endsWith(u'/'))
        request.folder += u'/';
    ScanSettings &settings = request.settings;
    settings.family = family();
    settings.typeRow = FilterList->currentIndex();
    settings.dateChosen = DateFilter->currentIndex() > 0;
    if (settings.dateChosen)
        settings.date = DateList.value(DateFilter->currentIndex() - 1);
    settings.playerChosen = MacFilter->currentIndex() > 0;
    if (settings.playerChosen)
        settings.player = MacID.value(MacFilter->currentIndex() - 1);
    return request;
}

void DatalogPage::FilterFolder(const QString &path)
{
    if (path.isEmpty())
        return;
    auto request = std::make_shared<FolderScan::Request>(scanRequest(path));
    beginList(request->folder);
    startScan(std::move(request));
}

void DatalogPage::beginList(const QString &folder)
{
    m_datalog.FolderAbsPath = folder;
    logFilelist->deleteAllRows();
    refreshLogListHeading();
    DateFilter->setEnabled(true);
    // The log being read is of the list before: the scan's first log replaces it.
    cancelReading();
}

void DatalogPage::startScan(std::shared_ptr<const FolderScan::Request> request)
{
    // The folder is walked on a thread of its own (FolderScan); a scan that has not answered
    // soon shows whose it is, as a reading does.
    sayReading(folderName(request->folder));
    readingPanel->hide();
    m_readingShows->start();
    // No thread for it: the folder is not read, and the operator is told.
    if (!m_folderScan->start(std::move(request)))
        sayNoThread();
}

void DatalogPage::scanAnswered(const FolderScan::Request &request, bool found, const ScanResult &result)
{
    if (isReading()) {
        sayReading(QFileInfo(m_logReading->path()).fileName());
    } else {
        m_readingShows->stop();
        readingPanel->hide();
    }
    if (request.dropped) {
        if (!found) {
            if (request.replaced)
                startScan(request.replaced);
            return;
        }
        resetFolderFilters();
        m_openingChosen = true;
        beginList(request.folder);
    }
    showScan(request, result);
}

void DatalogPage::showScan(const FolderScan::Request &request, const ScanResult &result)
{
    const ScanSettings &settings = request.settings;
    // A scan begun meanwhile lists in place of this one.
    const auto newerScan = [this, &request] { return m_folderScan->latest() != &request; };
    {
        const QSignalBlocker blocker(logFilelist);
        for (const QString &row : result.rows)
            logFilelist->addRow({ row });
    }
    refreshLogListHeading(); // the rows listed, while their first log is still to be read
    const bool opening = ListControl == 0;
    if (opening) {
        // The first scan feeds the filters: each new value at the next entry of its list.
        const auto feed = [](QComboBox *filter, QStringList &list, const QStringList &values) {
            for (const QString &value : values) {
                const int n = filter->count() - 1;
                bool listed = false;
                for (int k = 0; k < n && !listed; ++k)
                    listed = list.value(k).compare(value, Qt::CaseInsensitive) == 0;
                if (listed)
                    continue;
                while (list.size() <= n)
                    list.append(QString());
                list[n] = value;
                filter->addItem(value);
            }
        };
        feed(MacFilter, MacID, result.players);
        feed(DateFilter, DateList, result.dates);
    }
    // A wrongly named file is reported once, after the scan; the logs found stay listed.
    if (result.wrongName && !m_datalog.inLogErrorBool) {
        m_datalog.inLogErrorBool = true;
        Dialogs::instance().message(w->windowWidget(), settings.family == LogFamily::PlayerId ? kIdSeriesMessage : kMacSeriesMessage);
        // A folder opened while the message was up (a fetch that ended) lists in place of
        // this one.
        if (newerScan())
            return;
    }

    if (FilterList->currentIndex() == SystemFiles) {
        DateFilter->setCurrentIndex(0); // system files carry no date
        DateFilter->setEnabled(false);
    }
    if (opening) {
        // The folder is open: the date and player filters rescan it from now on.
        ListControl = 1;
        if (std::exchange(m_openingChosen, false))
            m_datalog.inLogErrorBool = false;
    }
    // The date filter set back to "All" rescans the folder: that scan lists it.
    if (newerScan())
        return;
    if (logFilelist->rowCount() == 0) {
        TrackInfoList->logModel()->clear();
        SummaryList->logModel()->clear();
        setFileCaption(OpenFileNameText, QStringLiteral("File:"));
        csvPushbutton->setEnabled(false);
        DateText->setText(QStringLiteral("Date:"));
        TZLabel->setText(QString());
        logFilelist->setHeading(LogFileColumn::Name, QStringLiteral("Log File List: 0 File"));
        cancelReading();
        m_shownPath.clear();
        return;
    }
    {
        const QSignalBlocker blocker(logFilelist);
        logFilelist->setListIndex(0);
    }
    logFilelist->scrollToTop();
    FilterFile(fileListPath(0));
    selectShownLog();
}

void DatalogPage::rescan()
{
    if (!m_datalog.FolderAbsPath.isEmpty())
        FilterFolder(m_datalog.FolderAbsPath);
}

void DatalogPage::FilterList_Change()
{
    rescan();
}

void DatalogPage::DateFilter_Change()
{
    if (ListControl != 0)
        rescan();
}

void DatalogPage::MacFilter_Change()
{
    if (ListControl != 0)
        rescan();
}

// ---- CSV ----

void DatalogPage::saveAsCSV()
{
    Dialogs::FileRequest request;
    request.filter = FileTypes::pCSVfile().filter();
    request.suggestedName = csvSuggestedName(m_datalog.csvName);
    Dialogs::instance().chooseFileSheet(w->windowWidget(), Dialogs::FileMode::Save, request, [this](const QString &path) {
        if (path.isEmpty())
            return;
        QList<QStringList> rows;
        rows.reserve(TrackInfoList->rowCount());
        for (int r = 0; r < TrackInfoList->rowCount(); ++r)
            rows.append({ TrackInfoList->cell(r, LogLineColumn::Time),
                TrackInfoList->cell(r, LogLineColumn::Message) });
        const QString name = visibleName(QFileInfo(path).fileName());
        saveFile(path, csvBytes(rows), [name](DatalogPage *page, bool written, const QString &reason) {
            if (!written) {
                Dialogs::instance().message(page->w->windowWidget(), QStringLiteral("The file could not be created!"),
                    name + QStringLiteral(": ") + reason, Dialogs::Icon::Caution);
                return;
            }
            Dialogs::instance().message(page->w->windowWidget(), QStringLiteral("File save completed."));
        });
    });
}

void DatalogPage::saveFile(const QString &path, QByteArray bytes,
    std::function<void(DatalogPage *page, bool written, const QString &reason)> done)
{
    writeFileOnMedium(this, &DatalogPage::m_saves, path, std::move(bytes), std::move(done));
}

// ---- fetching a player's datalog folder ----

void DatalogPage::netFolderBtn_Action()
{
    m_fetch->press();
}

} // namespace marlow2
