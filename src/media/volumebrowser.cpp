/*
 * Shows a tree of mounted volumes or of one folder's entries, filled as background readers answer.
 * VolumeReader and FolderLister report through signals wired in the constructor: rows arrive in
 * batches, greyed placeholders are later replaced in place, and zero-byte files are checked
 * off-thread and relabelled. The m_quiet timer restarts on each sign of progress, so waiting()
 * fires only after a full quiet interval with the listing still running. listingStarted() and
 * listingFinished() bracket each run of listings, and every row carries its absolute path in a
 * hidden fifth column that selection, drag and lookup all match on.
 */
#include "media/volumebrowser.h"

#include "core/clock.h"
#include "core/filetexts.h"
#include "media/mediatexts.h"
#include "media/places.h"
#include "ui/pictures.h"

#include <QDir>
#include <QHeaderView>
#include <QMimeData>
#include <QTreeWidgetItemIterator>
#include <QUrl>

namespace marlow2 {

namespace {
constexpr int kColumnCount = 5;
constexpr int kPathColumn = 4;
} // namespace

VolumeBrowser::VolumeBrowser(QWidget *parent)
    : ListBox(kColumnCount, parent)
    , m_folderIcon(Pictures::icon(QStringLiteral("folder.png")))
    , m_documentIcon(Pictures::icon(QStringLiteral("document.png")))
{
    setHasHeading(true);
    setHeadings({ QStringLiteral("File Name "), QStringLiteral("Type"), QStringLiteral("Size"),
        QStringLiteral("Date Modified"), QString() });
    // The four shown columns share the whole width; the path column has none.
    setColumnWidths(QStringLiteral("45%,15%,15%,25%"));
    // The path column stays in the model so rows can be found by path and dragged, but it is never
    // shown.
    setColumnHidden(kPathColumn, true);
    setHierarchical(true);
    setExpandsOnDoubleClick(true);
    setMultipleSelection(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setSectionsClickable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);

    connect(this, &QTreeWidget::itemExpanded, this, &VolumeBrowser::Event_ExpandRow);
    connect(this, &QTreeWidget::itemCollapsed, this, &VolumeBrowser::Event_CollapseRow);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &VolumeBrowser::playRequested);
    // When the folder opens, any waiting notice is withdrawn and the quiet interval starts again,
    // now timing the wait for the first batch.
    connect(&m_lister, &FolderLister::opened, this, [this] {
        m_waitingShown = false;
        m_quiet.start();
        Q_EMIT pathShown(m_lister.folder());
    });
    connect(&m_lister, &FolderLister::cannotOpen, this, &VolumeBrowser::listingCannotOpen);
    connect(&m_lister, &FolderLister::entriesFound, this, &VolumeBrowser::addEntries);
    connect(&m_lister, &FolderLister::finished, this, &VolumeBrowser::endListing);
    connect(&m_lister, &FolderLister::entryAnswered, this, &VolumeBrowser::entryAnswered);
    connect(&m_volumes, &media::VolumeReader::volumesRead, this, &VolumeBrowser::addVolumes);
    connect(&m_volumes, &media::VolumeReader::volumeAnswered, this, &VolumeBrowser::volumeAnswered);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(1000);
    // A stale timeout after the lister has stopped must not announce a wait, so the lister is
    // checked before setting m_waitingShown.
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (!m_lister.isRunning())
            return;
        m_waitingShown = true;
        Q_EMIT waiting(m_lister.folder());
    });
}

void VolumeBrowser::OpenList()
{
    // PathColumn must be 4 before makeVolumeRow writes any path, or the path would overwrite the
    // name cell in column 0.
    PathColumn = kPathColumn;
    m_volumes.start();
}

QTreeWidgetItem *VolumeBrowser::makeVolumeRow(const media::Volume &volume) const
{
    auto *row = new QTreeWidgetItem;
    row->setText(NameColumn, volume.name);
    row->setText(PathColumn, volume.path);
    row->setIcon(NameColumn, Pictures::icon(QStringLiteral("devices.png")));
    if (volume.answering) {
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    } else {
        // Shown, greyed, until its mount answers: nothing to open, select or drag.
        row->setText(KindColumn, media::notAnsweringText());
        // NoItemFlags also marks the row as a placeholder: volumeAnswered looks for exactly these
        // flags.
        row->setFlags(Qt::NoItemFlags);
    }
    return row;
}

void VolumeBrowser::addVolumes(const QList<media::Volume> &volumes)
{
    QList<QTreeWidgetItem *> rows;
    for (const media::Volume &volume : volumes) {
        rows.append(makeVolumeRow(volume));
        // After the loop, f holds the last volume's path; with three volumes, pathShown gets the
        // third one's mount point.
        f = volume.path;
    }
    addTopLevelItems(rows);
    if (!volumes.isEmpty())
        Q_EMIT pathShown(f);
}

void VolumeBrowser::volumeAnswered(const QString &mountPoint, bool browsable, const media::Volume &volume)
{
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QTreeWidgetItem *row = topLevelItem(r);
        // Only a greyed placeholder with the same mount point matches, so an already browsable row
        // with that path is never replaced.
        if (row->flags() != Qt::NoItemFlags || row->text(kPathColumn) != mountPoint)
            continue;
        delete takeTopLevelItem(r);
        // A volume that answers as not browsable loses its row; otherwise the new row takes the
        // same position r.
        if (browsable)
            insertTopLevelItem(r, makeVolumeRow(volume));
        return;
    }
}

void VolumeBrowser::listVolumes()
{
    // Recorded before cancel() so a listing cut short still gets its listingFinished(), pairing
    // the earlier listingStarted().
    const bool wasListing = m_lister.isRunning();
    m_lister.cancel();
    m_quiet.stop();
    // Dropping the handles drops the pending empty-file looks, so their results cannot mark rows
    // of a listing that is being cleared.
    m_emptyLooks.clear();
    clear();
    OpenList();
    if (wasListing)
        endListing();
}

void VolumeBrowser::listFolder(const QString &path)
{
    const bool wasListing = m_lister.isRunning();
    m_lister.cancel();
    m_volumes.cancel();
    m_emptyLooks.clear();
    clear();
    PathColumn = kPathColumn;
    // Passing wasListing keeps listingStarted() from being emitted again while a run is already
    // bracketed.
    startListing(path, nullptr, wasListing);
}

void VolumeBrowser::startListing(const QString &folder, QTreeWidgetItem *parentRow, bool wasListing)
{
    // The answer comes later: the path line follows once the folder has opened.
    m_lister.start(folder);
    m_waitingShown = false;
    m_quiet.start();
    // One timestamp per listing, so every row's relative date is judged against the same moment.
    m_now = Clock::instance().now();
    m_listIntoTop = parentRow == nullptr;
    // A persistent index follows the parent row through inserts and becomes invalid if the row is
    // deleted, which addEntries checks.
    m_listParent = parentRow ? QPersistentModelIndex(indexFromItem(parentRow)) : QPersistentModelIndex();
    if (!wasListing)
        Q_EMIT listingStarted();
}

void VolumeBrowser::listingCannotOpen(const QString &reason)
{
    const QString folder = m_lister.folder();
    // The folder is read before endListing, and cannotOpen() comes after listingFinished().
    endListing();
    Q_EMIT cannotOpen(folder, reason);
}

QTreeWidgetItem *VolumeBrowser::makeRow(const FolderEntry &entry) const
{
    auto *row = new QTreeWidgetItem;
    row->setText(NameColumn, entry.name);
    row->setText(kPathColumn, entry.path);
    if (!entry.answering) {
        // A mount in the folder that has not answered: shown, greyed, until it answers.
        row->setIcon(NameColumn, m_folderIcon);
        row->setText(KindColumn, media::notAnsweringText());
        row->setFlags(Qt::NoItemFlags);
        return row;
    }
    row->setText(KindColumn, media::kindText(entry.isFolder));
    // Folders show the fixed folder size text instead of a byte count.
    row->setText(SizeColumn, entry.isFolder ? media::folderSizeText() : sizeCount(double(entry.size)));
    row->setText(DateColumn, dateText(entry.modified, m_now));
    if (entry.isFolder) {
        row->setIcon(NameColumn, m_folderIcon);
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    } else {
        row->setIcon(NameColumn, m_documentIcon);
    }
    return row;
}

void VolumeBrowser::addEntries(const QList<FolderEntry> &entries)
{
    // Each batch restarts the quiet interval, so waiting() means a full interval with no batch.
    m_quiet.start();
    if (m_waitingShown) {
        m_waitingShown = false;
        // Once a batch arrives after waiting() was emitted, the path line is given back the folder
        // itself.
        Q_EMIT pathShown(m_lister.folder());
    }
    QTreeWidgetItem *parentRow = nullptr;
    if (!m_listIntoTop) {
        parentRow = itemFromIndex(m_listParent);
        // If the parent row was collapsed or removed meanwhile, its index is invalid; the listing
        // is abandoned rather than added at the top level.
        if (!parentRow) { // the row went away meanwhile
            m_lister.cancel();
            endListing();
            return;
        }
    }
    QList<QTreeWidgetItem *> rows;
    rows.reserve(entries.size());
    for (const FolderEntry &entry : entries)
        rows.append(makeRow(entry));
    if (parentRow)
        parentRow->addChildren(rows);
    else
        addTopLevelItems(rows);
    judgeEmptyFiles(entries);
}

void VolumeBrowser::judgeEmptyFiles(const QList<FolderEntry> &entries)
{
    QStringList paths;
    for (const FolderEntry &entry : entries) {
        // Only answering, non-folder entries of zero bytes are checked; a mount that has not
        // answered is left alone.
        if (entry.answering && !entry.isFolder && entry.size == 0)
            paths << entry.path;
    }
    if (paths.isEmpty())
        return;
    // Without a thread for the look the rows stay as listed.
    m_emptyLooks.push_back(askMedium(
        this,
        [paths] {
            QList<QPair<QString, SourceJudgement>> found;
            for (const QString &path : paths) {
                const SourceJudgement judgement = judgeSourceAt(path, EmptyFiles::Sent);
                // Files that look sendable, have vanished or turned out to be folders keep their
                // listed text; only the rest are relabelled.
                if (!judgement.sendable() && judgement.fault != SourceFault::Missing
                    && judgement.fault != SourceFault::Folder)
                    found.append({ path, judgement });
            }
            return found;
        },
        [](VolumeBrowser *browser, const QList<QPair<QString, SourceJudgement>> &found) {
            browser->markSpecialFiles(found);
        }));
}

void VolumeBrowser::markSpecialFiles(const QList<QPair<QString, SourceJudgement>> &found)
{
    // Each found path scans the whole tree, and every row carrying that path is relabelled, not
    // only the first.
    for (const auto &[path, judgement] : found) {
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            QTreeWidgetItem *row = *it;
            if (row->text(kPathColumn) != path)
                continue;
            row->setText(KindColumn, media::specialKindText(judgement.fault));
            row->setText(SizeColumn, media::folderSizeText()); // it has no size of its own
            const QString said = refusalSentence(path, judgement);
            // The refusal goes on all four visible columns so the tooltip shows wherever the
            // pointer rests.
            for (int c = NameColumn; c <= DateColumn; ++c)
                row->setToolTip(c, said);
        }
    }
}

void VolumeBrowser::entryAnswered(const FolderEntry &entry)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem *row = *it;
        // Only greyed placeholders are replaced; the search stops at the first match.
        if (row->flags() != Qt::NoItemFlags || row->text(kPathColumn) != entry.path)
            continue;
        QTreeWidgetItem *parentRow = row->parent();
        // The position is taken before deleting, so the new row lands where the placeholder was.
        // If the entry still does not answer, makeRow makes another placeholder.
        const int at = parentRow ? parentRow->indexOfChild(row) : indexOfTopLevelItem(row);
        delete row;
        if (parentRow)
            parentRow->insertChild(at, makeRow(entry));
        else
            insertTopLevelItem(at, makeRow(entry));
        return;
    }
}

void VolumeBrowser::endListing()
{
    m_quiet.stop();
    m_waitingShown = false;
    // Clearing the parent index keeps a later addEntries or collapse from matching a finished
    // listing.
    m_listParent = QPersistentModelIndex();
    Q_EMIT listingFinished();
}

void VolumeBrowser::Event_ExpandRow(QTreeWidgetItem *item)
{
    if (!item)
        return;
    QString folder = item->text(PathColumn);
    // Rows with no path cell get one from drPath and the row name, stored so the next expansion
    // reuses it.
    if (folder.isEmpty()) {
        folder = QDir(drPath).filePath(item->text(NameColumn));
        item->setText(PathColumn, folder);
    }
    f = folder;
    // Every expansion reads the folder anew.
    const QList<QTreeWidgetItem *> old = item->takeChildren();
    qDeleteAll(old);
    // If a listing is already running, this one continues the same started bracket.
    startListing(folder, item, m_lister.isRunning());
}

void VolumeBrowser::Event_CollapseRow(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Collapsing the row that is being filled cancels its listing, since its children are about to
    // be deleted.
    if (m_lister.isRunning() && !m_listIntoTop && itemFromIndex(m_listParent) == item) {
        m_lister.cancel();
        endListing();
    }
    f = item->text(PathColumn);
    const QList<QTreeWidgetItem *> old = item->takeChildren();
    qDeleteAll(old);
    Q_EMIT pathShown(f);
}

QString VolumeBrowser::rowPath(const QTreeWidgetItem *item) const
{
    return item ? item->text(kPathColumn) : QString();
}

QList<QTreeWidgetItem *> VolumeBrowser::shownRows() const
{
    QList<QTreeWidgetItem *> rows;
    for (QTreeWidgetItemIterator it(const_cast<VolumeBrowser *>(this)); *it; ++it) {
        QTreeWidgetItem *item = *it;
        bool shown = true;
        // A row counts as shown only if every ancestor is expanded: with A open holding a closed B
        // that holds C, the result is A, B but not C.
        for (QTreeWidgetItem *up = item->parent(); up && shown; up = up->parent())
            shown = up->isExpanded();
        if (shown)
            rows.append(item);
    }
    return rows;
}

int VolumeBrowser::ListIndex() const
{
    // Returns the first selected row in shown order, which is the topmost on screen.
    const QList<QTreeWidgetItem *> rows = shownRows();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r)->isSelected())
            return r;
    }
    return -1;
}

QTreeWidgetItem *VolumeBrowser::currentRow() const
{
    const int row = ListIndex();
    // shownRows() is built a second time here, so the index found by ListIndex is applied to an
    // identical fresh list.
    return row < 0 ? nullptr : shownRows().at(row);
}

QStringList VolumeBrowser::selectedPaths() const
{
    QStringList paths;
    const QList<QTreeWidgetItem *> rows = shownRows();
    for (QTreeWidgetItem *row : rows) {
        // Rows with an empty path cell are left out, so the list can be shorter than the
        // selection.
        if (row->isSelected() && !rowPath(row).isEmpty())
            paths.append(rowPath(row));
    }
    return paths;
}

QStringList VolumeBrowser::mimeTypes() const
{
    return { QStringLiteral("text/uri-list") };
}

QMimeData *VolumeBrowser::mimeData(const QList<QTreeWidgetItem *> &) const
{
    // Every selected row, in row order, whichever row the drag started on.
    return dragMimeData();
}

QMimeData *VolumeBrowser::dragMimeData() const
{
    const QStringList paths = selectedPaths();
    // Returning nullptr when nothing has a path leaves the drag with no data.
    if (paths.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

} // namespace marlow2
