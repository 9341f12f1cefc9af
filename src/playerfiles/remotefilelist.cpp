/*
 * Serves the player-file page's remote listing as a flat three-column table. RemoteFileModel keeps
 * the whole listing plus a list of row-to-entry numbers and builds each cell's text, icon and font
 * only when the view asks. Rows arrive through repeated addRows calls after setListing, which must
 * come first so that m_next starts at the new listing's first entry. RemoteFileList shows the
 * model, resizes its three columns whenever its own size changes, and turns row numbers into model
 * indexes for selection.
 */
#include "playerfiles/remotefilelist.h"

#include "core/filetexts.h"
#include "core/threadstart.h"
#include "playerfiles/filecontrolrules.h"
#include "playerfiles/playerfilescolumns.h"
#include "ui/fonts.h"
#include "ui/listbox.h"
#include "ui/pictures.h"

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace marlow2 {

RemoteFileModel::RemoteFileModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

int RemoteFileModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: only the invisible root has children, so any valid parent gets zero rows and
    // zero columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RemoteFileModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant RemoteFileModel::data(const QModelIndex &index, int role) const
{
    // Judged by the rows held, not by rowCount(): a row this model does not hold has nothing.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || index.row() >= m_rows.size())
        return {};
    // The row number is looked up in m_rows to find the listing entry it shows.
    const FTPListItem &item = m_listing.Item(m_rows.at(index.row()));
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == RemoteListColumn::Name)
            return filecontrol::remoteNameText(item.Name);
        if (column == RemoteListColumn::Size)
            return sizeCount(item.Size);
        // Any column other than Name and Size falls through to the date modified.
        return item.LastModified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Qt::DecorationRole: {
        if (column != RemoteListColumn::Name)
            return {};
        const QString picture = item.IsDirectory || item.IsLink ? QStringLiteral("folder")
                                                                : filecontrol::rowPictureName(item.Name);
        // Icons are cached by picture name in the mutable hash. Each picture is loaded on its
        // first use only, so thousands of rows share a few icons.
        auto found = m_icons.constFind(picture);
        if (found == m_icons.cend())
            found = m_icons.insert(picture, QIcon(Pictures::get(picture)));
        return *found;
    }
    case Qt::FontRole: {
        if (column != RemoteListColumn::Name || !(item.IsDirectory || item.IsLink))
            return {};
        // Only the weight or the slant is set: the rest is the list's own font.
        QFont font;
        (item.IsDirectory ? font.setBold(true) : font.setItalic(true));
        return font;
    }
    default:
        return {};
    }
}

QVariant RemoteFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case RemoteListColumn::Name:
        return QStringLiteral("File Name ");
    case RemoteListColumn::Size:
        return QStringLiteral("Size");
    case RemoteListColumn::Modified:
        return QStringLiteral("Date Modified");
    default:
        return {};
    }
}

Qt::ItemFlags RemoteFileModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void RemoteFileModel::setListing(const FTPListing &listing)
{
    // The rows go while the entries they show are still there.
    clear();
    // The listing shown before is let go on a thread of its own, or here without one.
    (void)startWorkAside("listing let go", [before = std::exchange(m_listing, listing)] {});
    // addRows starts again from the new listing's first entry.
    m_next = 0;
}

int RemoteFileModel::addRows(int most)
{
    QList<int> slice;
    // Skipped dot entries advance m_next but do not count toward most. With most 2 and entries
    // ".a", "b", ".c", "d", the slice is {1, 3} and m_next ends at 4.
    while (m_next < m_listing.Count() && int(slice.size()) < most) {
        const int entry = m_next++;
        if (!m_listing.Item(entry).Name.startsWith(QLatin1Char('.')))
            slice << entry;
    }
    if (slice.isEmpty())
        return 0;
    const int first = int(m_rows.size());
    // The new rows go after those held. With 5 rows and a slice of 3, rows 5 to 7 are announced.
    beginInsertRows({}, first, first + int(slice.size()) - 1);
    m_rows += slice;
    endInsertRows();
    return int(slice.size());
}

void RemoteFileModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_rows.size()) - 1);
    m_rows = QList<int>();
    endRemoveRows();
}

FTPListItem RemoteFileModel::item(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_listing.Item(m_rows.at(row)) : FTPListItem();
}

// ---- the view ----

RemoteFileList::RemoteFileList(QWidget *parent)
    : QTreeView(parent)
    , m_rows(new RemoteFileModel(this))
{
    setModel(m_rows);
    setFlatListLook(this);
    header()->setSectionsClickable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Every row has one height: a long list is laid out without measuring each row.
    setUniformRowHeights(true);
    setRowLook(this, 18);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setPixelFont(this, 13);
    applyColumnWidths();
}

QString RemoteFileList::cell(int row, int column) const
{
    // Out of range, the index is invalid, data() returns an empty QVariant, and this gives "".
    return m_rows->index(row, column).data().toString();
}

int RemoteFileList::listIndex() const
{
    return firstSelectedRow(selectionModel());
}

void RemoteFileList::setListIndex(int row)
{
    // Cleared first, so at most one row stays selected. A row of -1 or past the end leaves the
    // list with no selection.
    clearSelection();
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex index = m_rows->index(row, 0);
    setCurrentIndex(index);
    // The Rows flag selects every column of the row, not just the Name cell.
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool RemoteFileList::selected(int row) const
{
    return row >= 0 && row < rowCount() && selectionModel()->isSelected(m_rows->index(row, 0));
}

void RemoteFileList::setSelected(int row, bool on)
{
    if (row < 0 || row >= rowCount())
        return;
    selectionModel()->select(m_rows->index(row, 0),
        (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void RemoteFileList::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // The base class resizes first, so the viewport width read by applyColumnWidths is the new
    // one.
    applyColumnWidths();
}

void RemoteFileList::applyColumnWidths()
{
    const QList<int> widths = columnWidthsFor(QStringLiteral("50%,15%,*"), 3, viewport()->width());
    for (int c = 0; c < 3; ++c)
        setColumnWidth(c, widths.at(c));
}

} // namespace marlow2
