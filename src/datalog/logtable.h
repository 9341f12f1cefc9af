#pragma once

// The datalog page's line table and summary list: a view of three text columns over a
// model that a reader fills in one reset, rows 18 pixels high with grid lines between rows
// and columns. The rows of a long log reach the view in slices, one per turn of the event
// loop, as the view's own record of each row would hold the window for a log of millions
// of lines given at once; each slice is as many rows as the view took in a few
// milliseconds of the window thread's time, measured on the slices before it. Rows added
// below those on show only lengthen the scroll bar: the view's own layout after each slice
// repaints the table at a cost that grows with the rows it has, so that the last slices of
// a log of millions of lines held the window several times as long as the first. The
// table's cells and its row count are the whole log's from the start. A table view rather
// than a tree: a log of millions of lines costs it a few bytes a row, where a tree view
// keeps an item of its own for each. A row's highlight colour is kept per row when the log
// is set (the last highlight pair naming a row with a colour decides it), so painting
// never scans the highlight record. The lists never sort.
//
// FileDropFilter makes a view accept dropped files: dropped() gives their paths ("" for an
// item that is no local file).

#include "datalog/logreaders.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace marlow2 {

class LogTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LogTableModel(QObject *parent = nullptr);

    void setHeadings(const QStringList &headings);
    // rows: cells that point into source.
    void setLog(const QString &source, QList<datalog::LogRow> rows,
        const QList<datalog::HighlightPair> &highlights = {});
    // The rows of a log's line table (its cells taken from the log as they are shown).
    void setLog(datalog::LogContents log);
    void clear() { setLog({}, {}); }
    // The text of a cell (column 0 the row's number), of any row of the log.
    QString cellText(int row, int column) const;
    // The same as the views show it (the display role): cut as shownText cuts it.
    QString shownCellText(int row, int column) const;
    // The log's rows, and those of them the views have been given so far.
    int logRowCount() const { return rows(); }
    int shownRowCount() const { return m_shown; }
    // Gives the views every row up to row at once.
    void showUpTo(int row);
    // The rows a view is given with the log, the rows of the first slice after them, and the
    // window thread's CPU time a later slice is sized to take, by what the slices before it
    // took a row (within the bounds). A log of up to kFirstRows rows reaches a view whole:
    // the view's row header, given its rows in steps, grows its record of them step by step,
    // and on the heap each step left the one before it behind (a 2 MB log took 2.2 times its
    // size to open, where whole it takes 1.8). The cost of a row varies from slice to slice
    // on a busy machine: a slice took up to six times the budget, hence a small one.
    static constexpr int kFirstRows = 100000;
    static constexpr int kFirstSliceRows = 20000;
    static constexpr qint64 kSliceBudgetNs = 1000000;
    static constexpr int kMinSliceRows = 1000;
    static constexpr int kMaxSliceRows = 1000000;
    // The clock the slices are timed by, in nanoseconds: the CPU time of the calling
    // thread unless set (tests set their own).
    void setSliceClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // A log's text from this size on is let go off the window's thread.
    static constexpr qsizetype kReleaseAsideFrom = 1024 * 1024;
    // The highlight kind that colours row (0 none).
    int rowHighlight(int row) const { return m_kinds.value(row, 0); }
    static QColor highlightColour(int kind);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int rows() const { return int(m_log.rowCount()); }
    // Row row of the log. A view asks for several roles of each cell of a row in turn, and
    // a play datalog's row is found anew in its line (the whole line scanned): the row last
    // asked for is kept at hand.
    datalog::LogRow logRow(int row) const;
    void showMore();

    QStringList m_headings;
    datalog::LogContents m_log;
    mutable int m_rowAtHand = -1;
    mutable datalog::LogRow m_row;
    QHash<int, int> m_kinds; // of the coloured rows
    int m_shown = 0; // the rows the views have: the first of the log
    QTimer m_slices; // gives the views the next slice
    std::function<qint64()> m_clock;
    double m_nsPerRow = 0; // what a row is taken to cost the views, from the slices timed
};

class LogTable : public QTableView
{
    Q_OBJECT
public:
    explicit LogTable(QWidget *parent = nullptr);
    LogTableModel *logModel() const { return m_model; }
    // The log's rows (those not yet shown included).
    int rowCount() const { return m_model->logRowCount(); }
    QString cell(int row, int column) const;
    // Widths as a ListBox takes them ("20%,25%,55%").
    void setColumnWidths(const QString &spec);
    QString columnWidths() const { return m_widths; }
    // The selected row, -1 when none.
    int listIndex() const;
    // Scrolls so that row is the top visible row.
    void setScrollPosition(int row);
    int scrollPosition() const;

    // Lays out the rows; after rows added below those on show alone, only the scroll bar.
    void doItemsLayout() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Home and End go to the first and the last line, as in a list.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void applyWidths();
    // The last row the viewport can show at its scroll position.
    int lastRowInView() const;
    // Sets the vertical scroll bar's range for the rows the view has, laying nothing out.
    void fitScrollBar();
    LogTableModel *m_model;
    QString m_widths;
    // What changed in the model since the rows were last laid out.
    enum class Changed { Nothing, RowsBelow, More };
    Changed m_changed = Changed::Nothing;
};

class FileDropFilter : public QObject
{
    Q_OBJECT
public:
    // Accepts drops of files on view (its viewport).
    explicit FileDropFilter(QAbstractItemView *view);

Q_SIGNALS:
    void dropped(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace marlow2
