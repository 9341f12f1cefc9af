#pragma once

// The file browser of the Source group: one row per visible entry of the chosen place's
// folder (name, kind, size, date, and the absolute path in a column without width);
// folder rows open in place and list their own entries below them, in name order. Folders
// are listed without waiting on them (a mount in a folder that has not answered is listed
// as not answering, and completed when it answers): entries arrive in batches while listingStarted() …
// listingFinished() bracket the work, and a folder that has not answered for a second is
// said to be being read (waiting()). The mounted volumes are read the same way; a volume
// that has not answered within a second is listed as not answering, and completed when it
// answers. Rows dragged out carry their files as local-file URLs, in row order.

#include "core/folderlister.h"
#include "core/mediumtask.h"
#include "core/sourcefile.h"
#include "media/places.h"
#include "ui/listbox.h"

#include <QDateTime>
#include <QPersistentModelIndex>
#include <QTimer>

#include <vector>

namespace marlow2 {

class VolumeBrowser : public ListBox
{
    Q_OBJECT
public:
    explicit VolumeBrowser(QWidget *parent = nullptr);

    enum Column { NameColumn = 0, KindColumn = 1, SizeColumn = 2, DateColumn = 3 };

    // The column of a row's absolute path (4 once the browser has opened).
    int PathColumn = 0;
    // The folder of the place last chosen other than Devices.
    QString drPath;
    // The folder of the row last expanded or collapsed, or the volume last listed.
    QString f;

    // Reads the mounted volumes and adds one row per volume once they have answered (rows
    // are not deleted first).
    void OpenList();
    // Ends a listing in progress, deletes all rows and lists the mounted volumes.
    void listVolumes();
    // Deletes all rows and lists path's folder. When the folder cannot be opened,
    // cannotOpen() is emitted and the browser stays empty.
    void listFolder(const QString &path);
    bool isListing() const { return m_lister.isRunning(); }
    // Between OpenList() and the volume rows.
    bool isReadingVolumes() const { return m_volumes.isReading(); }
    media::VolumeReader *volumeReader() { return &m_volumes; }
    // How long a listing waits for its folder before waiting() (1 s unless set).
    void setQuietTime(int milliseconds) { m_quiet.setInterval(milliseconds); }

    // The absolute path of a row, from its path cell.
    QString rowPath(const QTreeWidgetItem *item) const;
    // The rows as they are shown (children of an open folder row after it), in order.
    QList<QTreeWidgetItem *> shownRows() const;
    // The lowest selected row as a number in shownRows(), -1 when none is selected.
    int ListIndex() const;
    QTreeWidgetItem *currentRow() const;
    // The paths of the selected rows, in row order.
    QStringList selectedPaths() const;
    // What a drag of the selected rows carries: their local-file URLs, in row order.
    QMimeData *dragMimeData() const;

    // Row expansion and collapse (also run by the tree when the operator opens a row).
    void Event_ExpandRow(QTreeWidgetItem *item);
    void Event_CollapseRow(QTreeWidgetItem *item);

Q_SIGNALS:
    void listingStarted();
    void listingFinished();
    // The path line should show this folder.
    void pathShown(const QString &path);
    // The folder being listed has not answered for a while.
    void waiting(const QString &path);
    // The folder of a place or a row cannot be opened; reason says why.
    void cannotOpen(const QString &path, const QString &reason);
    // A row was double-clicked: the preview should play.
    void playRequested();

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;

private:
    void startListing(const QString &folder, QTreeWidgetItem *parentRow, bool wasListing);
    void addEntries(const QList<FolderEntry> &entries);
    void entryAnswered(const FolderEntry &entry);
    void listingCannotOpen(const QString &reason);
    void endListing();
    // Files listed with no bytes may be no files at all (a pipe, a device): each batch's are
    // judged off this thread and their rows then say what they are.
    void judgeEmptyFiles(const QList<FolderEntry> &entries);
    void markSpecialFiles(const QList<QPair<QString, SourceJudgement>> &found);
    QTreeWidgetItem *makeRow(const FolderEntry &entry) const;
    QTreeWidgetItem *makeVolumeRow(const media::Volume &volume) const;
    void addVolumes(const QList<media::Volume> &volumes);
    void volumeAnswered(const QString &mountPoint, bool browsable, const media::Volume &volume);

    FolderLister m_lister;
    media::VolumeReader m_volumes;
    QTimer m_quiet; // a listing's wait for its folder
    bool m_waitingShown = false;
    bool m_listIntoTop = true;
    QPersistentModelIndex m_listParent;
    QDateTime m_now;
    QIcon m_folderIcon;
    QIcon m_documentIcon;
    // The looks at the current listing's empty files, dropped with it.
    std::vector<TaskHandle<MediumTask<VolumeBrowser>>> m_emptyLooks;
};

} // namespace marlow2
