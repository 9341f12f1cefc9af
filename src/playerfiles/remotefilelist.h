#pragma once

// The remote file list of the player-file page: RemoteFileModel holds its rows, one for each
// entry of the listing last received whose name does not begin with "." (dot files never
// show), in the listing's order; RemoteFileList is the view that shows them (the layout's
// FileList). A row is the number of its entry in the listing, and its cells are made when
// they are shown, so a folder of 100,000 entries costs the list a few bytes a row.
//
// The rows come a slice at a time (addRows), each slice one change of the model, and go all
// at once (setListing, clear), as one change too.

#include "playerfiles/ftplisting.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QTreeView>

namespace marlow2 {

class RemoteFileModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RemoteFileModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // Name (remoteNameText, with the entry's picture; a folder bold, a link italic), size and
    // date modified, as text.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The rows go, then listing is the one whose entries addRows shows; the listing before is
    // let go off the GUI thread (a long one takes a while).
    void setListing(const FTPListing &listing);
    // Adds the listing's next entries, at most most rows of them, as one change; the rows
    // added.
    int addRows(int most);
    // Every entry of the listing has been looked at by addRows.
    bool atEnd() const { return m_next >= m_listing.Count(); }
    // The rows go; the listing stays.
    void clear();

    const FTPListing &listing() const { return m_listing; }
    // The entry a row shows (an empty one for a row out of range).
    FTPListItem item(int row) const;

private:
    FTPListing m_listing;
    QList<int> m_rows; // each row's entry in m_listing
    int m_next = 0; // the listing's next entry to look at
    mutable QHash<QString, QIcon> m_icons; // by picture name
};

class RemoteFileList : public QTreeView
{
    Q_OBJECT
public:
    explicit RemoteFileList(QWidget *parent = nullptr);

    RemoteFileModel *rows() const { return m_rows; }
    int rowCount() const { return m_rows->rowCount(); }
    // The text of a cell ("" out of range).
    QString cell(int row, int column) const;
    FTPListItem item(int row) const { return m_rows->item(row); }
    void deleteAllRows() { m_rows->clear(); }

    // The lowest selected row, -1 when none is selected.
    int listIndex() const;
    // Selects exactly row (none for -1) and makes it current.
    void setListIndex(int row);
    bool selected(int row) const;
    void setSelected(int row, bool on);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumnWidths();

    RemoteFileModel *m_rows;
};

} // namespace marlow2
