#include "datalog/logtable.h"

#include "core/threadstart.h"
#include "core/visiblename.h"
#include "ui/listbox.h"

#include <QColor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <memory>

#include <time.h>

namespace marlow2 {

namespace {

// The table's vertical scroll bar: a change of its range or steps that leaves it looking as
// it did (rows added far below, its handle at its least length) repaints nothing.
class RowScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        const Look look = currentLook();
        if ((change == SliderRangeChange || change == SliderStepsChange) && look == m_look)
            return;
        m_look = look;
        QScrollBar::sliderChange(change);
    }

private:
    struct Look
    {
        QRect handle;
        bool atFirst = false, atLast = false, empty = false;
        bool operator==(const Look &) const = default;
    };
    Look currentLook() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return { style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum(), minimum() == maximum() };
    }
    Look m_look;
};

} // namespace

LogTableModel::LogTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_clock([] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    })
{
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &LogTableModel::showMore);
}

void LogTableModel::setHeadings(const QStringList &headings)
{
    m_headings = headings;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 2);
}

void LogTableModel::setLog(
    const QString &source, QList<datalog::LogRow> rows, const QList<datalog::HighlightPair> &highlights)
{
    datalog::LogContents log;
    log.source = source;
    log.rows = std::move(rows);
    log.highlights = highlights;
    setLog(std::move(log));
}

void LogTableModel::setLog(datalog::LogContents log)
{
    m_slices.stop();
    beginResetModel();
    // The log on show is let go on a thread of its own: the memory of a large one takes a
    // while to give back. Without a thread, it goes here.
    if (m_log.source.size() > kReleaseAsideFrom)
        (void)startWorkAside("log let go", [old = std::make_shared<datalog::LogContents>(std::move(m_log))] {});
    // A view that had many rows lets go of its record of them at once when it is left
    // with none, where keeping some it lets go of the others one by one.
    if (m_shown > kFirstRows) {
        m_shown = 0;
        endResetModel();
        beginResetModel();
    }
    m_log = std::move(log);
    m_rowAtHand = -1;
    m_shown = qMin(rows(), kFirstRows);
    m_kinds.clear();
    for (const datalog::HighlightPair &pair : std::as_const(m_log.highlights)) {
        if (pair.row >= 0 && pair.row < rows() && pair.kind >= 1 && pair.kind <= 3)
            m_kinds.insert(pair.row, pair.kind);
    }
    endResetModel();
    if (m_shown < rows())
        m_slices.start();
}

void LogTableModel::showMore()
{
    // As many rows as the budget buys at the cost of a row measured last.
    const qint64 slice = m_nsPerRow > 0 ? qint64(double(kSliceBudgetNs) / m_nsPerRow) : kFirstSliceRows;
    const int count = int(qBound(qint64(kMinSliceRows), slice, qint64(kMaxSliceRows)));
    const int before = m_shown;
    const qint64 start = m_clock();
    showUpTo(int(qMin<qint64>(rows(), qint64(m_shown) + count)) - 1);
    const qint64 spent = m_clock() - start;
    // A slice that went fast (its rows' memory at hand, the machine idle a moment) lowers
    // the cost taken for the next by half at most, so that one such slice does not make the
    // next many times the budget.
    if (m_shown > before && spent > 0)
        m_nsPerRow = qMax(double(spent) / (m_shown - before), m_nsPerRow / 2);
    if (m_shown < rows())
        m_slices.start();
}

void LogTableModel::showUpTo(int row)
{
    row = qMin(row, rows() - 1);
    if (row < m_shown)
        return;
    beginInsertRows({}, m_shown, row);
    m_shown = row + 1;
    endInsertRows();
}

QColor LogTableModel::highlightColour(int kind)
{
    switch (kind) {
    case datalog::ErrorHighlight:
        return QColor(QRgb(0xFF0000));
    case datalog::HeaderHighlight:
        return QColor(QRgb(0xFFFFA2));
    case datalog::SyncHighlight:
        return QColor(QRgb(0x00FFFF));
    default:
        return {};
    }
}

datalog::LogRow LogTableModel::logRow(int row) const
{
    if (row != m_rowAtHand) {
        m_rowAtHand = row;
        m_row = m_log.row(row);
    }
    return m_row;
}

QString LogTableModel::cellText(int row, int column) const
{
    if (row < 0 || row >= rows())
        return {};
    const datalog::LogRow r = logRow(row);
    if (column == 0)
        return QString::number(r.number);
    return m_log.string(column == 1 ? r.time : r.text);
}

QString LogTableModel::shownCellText(int row, int column) const
{
    if (column == 0 || row < 0 || row >= rows())
        return cellText(row, column);
    // No more of a long cell is taken out of the log than can be shown.
    const datalog::LogRow r = logRow(row);
    datalog::Span span = column == 1 ? r.time : r.text;
    span.length = qMin<qint32>(span.length, kMaxShownText + 1);
    return shownText(m_log.string(span));
}

int LogTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int LogTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant LogTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return shownCellText(index.row(), index.column());
    case Qt::FontRole:
        if (logRow(index.row()).bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole: {
        const QColor colour = highlightColour(m_kinds.value(index.row()));
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default:
        return {};
    }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return {};
}

LogTable::LogTable(QWidget *parent)
    : QTableView(parent)
    , m_model(new LogTableModel(this))
{
    setModel(m_model);
    setItemDelegate(new ShownTextDelegate(this));
    // The view's own links to the scroll bar it replaces: the scroll area's come again with
    // the new bar, the item view's are made here.
    auto *bar = new RowScrollBar(Qt::Vertical, this);
    setVerticalScrollBar(bar);
    connect(bar, &QScrollBar::actionTriggered, this, &LogTable::verticalScrollbarAction);
    connect(bar, &QScrollBar::valueChanged, this, &LogTable::verticalScrollbarValueChanged);
    // Rows added below the last one the viewport can show change nothing on show but the
    // scroll bar, which takes them at once (a scroll to one of them follows at once); any
    // other change lays the rows out anew.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int) {
        const bool below = first > lastRowInView();
        if (below)
            fitScrollBar();
        if (m_changed == Changed::Nothing && below)
            m_changed = Changed::RowsBelow;
        else if (!below)
            m_changed = Changed::More;
    });
    const auto more = [this] { m_changed = Changed::More; };
    // A new log laid out at once, so that it is painted once, not again after a turn.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_changed = Changed::More;
        if (isVisible() && m_model->rowCount() > 0)
            executeDelayedItemsLayout();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, more);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, more);
    // Looks and acts as the program's other lists: whole rows selected one at a time, Tab
    // leaves the list, headings on the left.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    setShowGrid(true);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSortingEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *headings = horizontalHeader();
    headings->setSortIndicatorShown(false);
    headings->setSectionsClickable(false);
    headings->setSectionsMovable(false);
    headings->setHighlightSections(false);
    headings->setStretchLastSection(false);
    headings->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString LogTable::cell(int row, int column) const
{
    return m_model->cellText(row, column);
}

void LogTable::setColumnWidths(const QString &spec)
{
    m_widths = spec;
    applyWidths();
}

void LogTable::applyWidths()
{
    if (m_widths.isEmpty())
        return;
    const QList<int> widths = columnWidthsFor(m_widths, 3, viewport()->width());
    for (int c = 0; c < 3; ++c)
        setColumnWidth(c, widths.at(c));
}

void LogTable::resizeEvent(QResizeEvent *event)
{
    // The columns fitted first, so that the scroll bars are set for the widths they take.
    applyWidths();
    QTableView::resizeEvent(event);
}

QModelIndex LogTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    if (action == MoveEnd) // the log's last line, also before the view has every row
        m_model->showUpTo(rowCount() - 1);
    return QTableView::moveCursor(action, modifiers);
}

void LogTable::doItemsLayout()
{
    const Changed changed = std::exchange(m_changed, Changed::Nothing);
    if (changed == Changed::RowsBelow)
        fitScrollBar();
    else
        QTableView::doItemsLayout();
}

void LogTable::fitScrollBar()
{
    // As the view sets it for rows of one height: up to the row that leaves the last one at
    // the viewport's bottom.
    const int height = qMax(1, verticalHeader()->defaultSectionSize());
    const int rows = m_model->rowCount();
    QScrollBar *bar = verticalScrollBar();
    if (verticalScrollMode() == ScrollPerItem) {
        const int inView = qMax(1, viewport()->height() / height);
        bar->setRange(0, qMax(0, rows - inView));
        bar->setPageStep(inView);
    } else {
        bar->setRange(0, qMax(0, rows * height - viewport()->height()));
    }
}

int LogTable::lastRowInView() const
{
    // Rows of one height, none hidden: the top row is the scroll bar's value (in rows, or
    // in pixels when the view scrolls by pixels).
    const int height = qMax(1, verticalHeader()->defaultSectionSize());
    const int top = verticalScrollMode() == ScrollPerItem ? verticalScrollBar()->value()
                                                          : verticalScrollBar()->value() / height;
    return top + viewport()->height() / height + 1;
}

int LogTable::listIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void LogTable::setScrollPosition(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The row and those that fill the view below it.
    m_model->showUpTo(row + viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize()) + 1);
    scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
}

int LogTable::scrollPosition() const
{
    return indexAt(QPoint(1, 1)).row();
}

FileDropFilter::FileDropFilter(QAbstractItemView *view)
    : QObject(view)
{
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
}

bool FileDropFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        QStringList paths;
        for (const QUrl &url : drop->mimeData()->urls())
            paths.append(url.isLocalFile() ? url.toLocalFile() : QString());
        drop->acceptProposedAction();
        Q_EMIT dropped(paths);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace marlow2
