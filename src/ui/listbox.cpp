/*
 * Implements ListBox as a QTreeWidget whose top-level items are the rows, plus helpers that other
 * tree views share. Every ListBox starts with setFlatListLook and a ShownTextDelegate, which
 * passes string cells through visibleName before display. setRowLook swaps in a RowLookDelegate
 * that also fixes the row height and draws grid lines. Column widths are kept as a spec string and
 * recomputed from the viewport width on each resize. Cell tags live in each item under kTagRole,
 * and rowCountChanged is forwarded from the model's top-level insert, remove and reset signals.
 */
#include "ui/listbox.h"

#include "core/visiblename.h"

#include <QItemSelectionModel>

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QResizeEvent>
#include <QScrollBar>

namespace marlow2 {

namespace {

// Role for a cell's tag, apart from the display text and icon roles.
constexpr int kTagRole = Qt::UserRole + 1;

class RowLookDelegate : public ShownTextDelegate
{
public:
    RowLookDelegate(QTreeView *view, int height, GridLines grid)
        : ShownTextDelegate(view)
        , m_view(view)
        , m_height(height)
        , m_grid(grid)
    { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Keeps the style's width and replaces only the height with the fixed one.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_height);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (m_grid == GridLines::None)
            return;
        // The colour a table draws its grid in.
        const QColor colour = QColor::fromRgba(
            QRgb(m_view->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, m_view)));
        // Saved and restored so the pen change does not carry into later painting.
        painter->save();
        painter->setPen(colour);
        const QRect r = option.rect;
        // The bottom edge of each cell draws the line between rows; the right edge, added for
        // RowsAndColumns, draws the line between columns.
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        if (m_grid == GridLines::RowsAndColumns)
            painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
        painter->restore();
    }

private:
    QTreeView *m_view;
    int m_height;
    GridLines m_grid;
};

} // namespace

QString ShownTextDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Only string values go through visibleName; numbers, dates and other types are formatted as
    // usual.
    if (value.userType() == QMetaType::QString)
        return QStyledItemDelegate::displayText(visibleName(value.toString()), locale);
    return QStyledItemDelegate::displayText(value, locale);
}

void setRowLook(QTreeView *view, int height, GridLines grid)
{
    QAbstractItemDelegate *old = view->itemDelegate();
    view->setItemDelegate(new RowLookDelegate(view, height, grid));
    // The old delegate is deleted, later rather than at once, only when the view is its parent; a
    // delegate with another parent is left to that parent.
    if (old && old->parent() == view)
        old->deleteLater();
}

ListBox::ListBox(int columnCount, QWidget *parent)
    : QTreeWidget(parent)
{
    // At least one column, even for a count of 0 or less.
    setColumnCount(qMax(1, columnCount));
    setHeaderHidden(true);
    setFlatListLook(this);
    setItemDelegate(new ShownTextDelegate(this));
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &under) {
        // Only inserts at the top level change the row count; rows added under an item in
        // hierarchical mode are ignored.
        if (!under.isValid())
            Q_EMIT rowCountChanged();
    });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &under) {
        if (!under.isValid())
            Q_EMIT rowCountChanged();
    });
    // A model reset, as from clear(), changes the count too.
    connect(model(), &QAbstractItemModel::modelReset, this, &ListBox::rowCountChanged);
}

ListBox::~ListBox()
{
    // The model empties itself after this destructor: no more signals from here.
    disconnect(model(), nullptr, this, nullptr);
}

QString ListBox::heading(int column) const
{
    return headerItem()->text(column);
}

void ListBox::setHeading(int column, const QString &text)
{
    // Out-of-range columns are ignored, so texts beyond columnCount in setHeadings are dropped.
    if (column >= 0 && column < columnCount())
        headerItem()->setText(column, text);
}

void ListBox::setHeadings(const QStringList &texts)
{
    for (int c = 0; c < texts.size(); ++c)
        setHeading(c, texts.at(c));
}

void ListBox::setColumnWidths(const QString &spec)
{
    // The spec is stored so that resizeEvent can recompute the widths for each new viewport width.
    m_columnWidths = spec;
    applyColumnWidths();
}

void setFlatListLook(QTreeView *view)
{
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideRight);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// For example, spec "100,25%,*" with 3 columns and total 400 gives 100, then 100, and the star
// takes the rest, 400-200=200. Two stars would share that rest equally, integer division dropping
// the remainder.
QList<int> columnWidthsFor(const QString &spec, int columnCount, int total)
{
    const QStringList parts = spec.split(QLatin1Char(','));
    QList<int> widths(columnCount, 0);
    int used = 0;
    int stars = 0;
    // Parts beyond columnCount are ignored; columns without a part keep width 0.
    for (int c = 0; c < columnCount && c < parts.size(); ++c) {
        const QString p = parts.at(c).trimmed();
        if (p == QLatin1String("*")) {
            // -1 marks a star until the rest is known; stars add nothing to used.
            widths[c] = -1;
            ++stars;
            continue;
        }
        bool ok = false;
        if (p.endsWith(QLatin1Char('%'))) {
            const double percent = p.chopped(1).toDouble(&ok);
            // Text that does not parse gives width 0; a percentage is truncated toward zero.
            widths[c] = ok ? int(total * percent / 100.0) : 0;
        } else {
            widths[c] = p.toInt(&ok);
            if (!ok)
                widths[c] = 0;
        }
        used += widths[c];
    }
    // When the fixed widths exceed total, star columns get 0 rather than a negative width.
    const int rest = qMax(0, total - used);
    for (int c = 0; c < columnCount; ++c)
        widths[c] = qMax(0, widths[c] < 0 ? rest / qMax(1, stars) : widths[c]);
    return widths;
}

void ListBox::applyColumnWidths()
{
    // An empty spec leaves the column widths as the view already has them.
    if (m_columnWidths.isEmpty())
        return;
    const QList<int> widths = columnWidthsFor(m_columnWidths, columnCount(), viewport()->width());
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, widths.at(c));
}

void ListBox::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    applyColumnWidths();
}

int ListBox::addRow(const QStringList &cells)
{
    return insertRow(rowCount(), cells);
}

int ListBox::insertRow(int row, const QStringList &cells)
{
    // Any out-of-range row, negative included, appends at the end.
    if (row < 0 || row > rowCount())
        row = rowCount();
    insertTopLevelItem(row, makeRow(cells));
    return row;
}

QTreeWidgetItem *ListBox::makeRow(const QStringList &cells) const
{
    auto *item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemNeverHasChildren);
    for (int c = 0; c < cells.size() && c < columnCount(); ++c)
        item->setText(c, cells.at(c));
    return item;
}

void ListBox::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // takeTopLevelItem removes the item from the list and hands its ownership back, so it is
    // deleted here.
    delete takeTopLevelItem(row);
}

void ListBox::deleteAllRows()
{
    // clear() removes every row and the selection, while the header item with its headings stays.
    clear();
}

bool ListBox::validCell(int row, int column) const
{
    return row >= 0 && row < rowCount() && column >= 0 && column < columnCount();
}

QString ListBox::cell(int row, int column) const
{
    return validCell(row, column) ? topLevelItem(row)->text(column) : QString();
}

void ListBox::setCell(int row, int column, const QString &text)
{
    if (validCell(row, column))
        topLevelItem(row)->setText(column, text);
}

QStringList ListBox::rowCells(int row) const
{
    QStringList cells;
    if (row < 0 || row >= rowCount())
        return cells;
    for (int c = 0; c < columnCount(); ++c)
        cells.append(topLevelItem(row)->text(c));
    return cells;
}

QVariant ListBox::cellTag(int row, int column) const
{
    return validCell(row, column) ? topLevelItem(row)->data(column, kTagRole) : QVariant();
}

void ListBox::setCellTag(int row, int column, const QVariant &tag)
{
    if (validCell(row, column))
        topLevelItem(row)->setData(column, kTagRole, tag);
}

void ListBox::setItemTag(QTreeWidgetItem *row, int column, const QVariant &tag)
{
    row->setData(column, kTagRole, tag);
}

void ListBox::setRowPicture(int row, const QPixmap &picture)
{
    // A null picture removes the icon.
    if (validCell(row, 0))
        topLevelItem(row)->setIcon(0, picture.isNull() ? QIcon() : QIcon(picture));
}

int firstSelectedRow(const QItemSelectionModel *selection)
{
    int first = -1;
    // Ranges in a flat list cover whole rows, so the lowest top among the ranges at the top level
    // is the first selected row; ranges under an item are skipped.
    for (const QItemSelectionRange &range : selection->selection()) {
        if (!range.parent().isValid() && (first < 0 || range.top() < first))
            first = range.top();
    }
    return first;
}

int ListBox::listIndex() const
{
    return firstSelectedRow(selectionModel());
}

void ListBox::setListIndex(int row)
{
    // Cleared first so that exactly one row, or none when row is out of range, ends up selected.
    clearSelection();
    if (row < 0 || row >= rowCount())
        return;
    setCurrentItem(topLevelItem(row));
    topLevelItem(row)->setSelected(true);
}

bool ListBox::selected(int row) const
{
    return row >= 0 && row < rowCount() && topLevelItem(row)->isSelected();
}

void ListBox::setSelected(int row, bool on)
{
    if (row >= 0 && row < rowCount())
        topLevelItem(row)->setSelected(on);
}

void ListBox::setMultipleSelection(bool on)
{
    // Extended selection lets Shift and Ctrl extend the selection; false goes back to one row.
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListBox::setHierarchical(bool on)
{
    // Both flags change together: setFlatListLook turns off both the decorations and expandable
    // items.
    setRootIsDecorated(on);
    setItemsExpandable(on);
}

} // namespace marlow2
