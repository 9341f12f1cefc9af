#pragma once

// ListBox: the program's list control. Its cells hold strings and are the data model of
// the page that owns the list (tracks, tasks, files to deploy); code reads and writes them
// by row and column, counted from 0.
//
// - Columns: a fixed count (setColumnCount); a column can be hidden (setColumnHidden) and
//   still holds its cells. Headings are shown only when hasHeading() is true.
// - Column widths: setColumnWidths("8%,17%,35%,15%,25%") gives each column in turn a share
//   of the list's width ("n%") or pixels ("n"); "*" shares the rest. Columns beyond the
//   list get no width. The widths follow the list's size.
// - Rows: addRow, insertRow, removeRow, deleteAllRows, rowCount. Rows have an optional
//   picture in front of column 0 (setRowPicture) and each cell a tag (any value, not
//   shown). Out-of-range rows and columns read as empty and are ignored when written.
//   Rows are the style's height unless setRowLook fixes it (with grid lines if asked).
// - Selection: single row by default (setMultipleSelection for more). listIndex() is the
//   lowest selected row, -1 when none. selected(row) / setSelected(row, on).
// - Flat list: no tree decorations, unless setHierarchical(true).
//
// rowCountChanged() is emitted after rows were added or removed, whatever the cause.

#include <QStyledItemDelegate>
#include <QTreeWidget>

class QItemSelectionModel;

namespace marlow2 {

// The delegate of the program's lists and tables (every ListBox has one, and so has a list
// that sets its row look): a cell's text is laid out as visibleName (core/visiblename.h)
// shows a name from outside: a name of megabytes from a listing, a log or a project shows
// cut, with an ellipsis, where it would hold the window at each paint; its control and
// direction characters are written out and a right-to-left name keeps its direction to
// itself. The cell keeps its whole text, as it came.
class ShownTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
};

// The look of a flat list: no tree decorations, one selected row, whole rows selected,
// cells not editable, columns fixed in their order.
void setFlatListLook(QTreeView *view);

// Rows exactly height pixels high with grid lines between the rows and, with
// RowsAndColumns, between the columns too. The list's item delegate becomes one that sizes
// and draws its rows so; cells are painted as the style paints them, their texts as a
// ShownTextDelegate gives them.
enum class GridLines { None, Rows, RowsAndColumns };
void setRowLook(QTreeView *view, int height, GridLines grid = GridLines::None);

// The widths in pixels that a width spec ("15%,47%,*", see ListBox) gives columnCount
// columns of a list total pixels wide.
QList<int> columnWidthsFor(const QString &spec, int columnCount, int total);

// The first row of a flat list that selection holds, or -1: from the selection's ranges,
// not row by row, as this is asked often of long lists.
int firstSelectedRow(const QItemSelectionModel *selection);

class ListBox : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ListBox(int columnCount = 1, QWidget *parent = nullptr);
    ~ListBox() override;

    // Headings: shown only with hasHeading true (the default is false).
    bool hasHeading() const { return !isHeaderHidden(); }
    void setHasHeading(bool on) { setHeaderHidden(!on); }
    QString heading(int column) const;
    void setHeading(int column, const QString &text);
    void setHeadings(const QStringList &texts);

    QString columnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QString &spec);

    int rowCount() const { return topLevelItemCount(); }
    // Appends a row with these cells (missing cells are empty); returns its index.
    int addRow(const QStringList &cells = {});
    // Inserts a row before row (at the end when row is out of range); returns its index.
    int insertRow(int row, const QStringList &cells = {});
    void removeRow(int row);
    void deleteAllRows();

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    QStringList rowCells(int row) const;
    QVariant cellTag(int row, int column) const;
    void setCellTag(int row, int column, const QVariant &tag);
    // A row of these cells made apart from the list, to be added with others as one change
    // (addTopLevelItems). It never has rows of its own, and says so, which spares the view a
    // look-up of each row each time it lays out its rows (a long list, at each paint while
    // it is filled).
    QTreeWidgetItem *makeRow(const QStringList &cells) const;
    // The tag of a row made apart from the list, to be added with others as one change
    // (addTopLevelItems): read back with cellTag once it is in.
    static void setItemTag(QTreeWidgetItem *row, int column, const QVariant &tag);
    void setRowPicture(int row, const QPixmap &picture);

    // The lowest selected row, -1 when none is selected.
    int listIndex() const;
    // Selects exactly row (none for -1) and makes it current.
    void setListIndex(int row);
    bool selected(int row) const;
    void setSelected(int row, bool on);
    void setMultipleSelection(bool on);

    bool isHierarchical() const { return rootIsDecorated(); }
    void setHierarchical(bool on);

    QTreeWidgetItem *row(int index) const { return topLevelItem(index); }

Q_SIGNALS:
    void rowCountChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumnWidths();
    bool validCell(int row, int column) const;

    QString m_columnWidths;
};

} // namespace marlow2
