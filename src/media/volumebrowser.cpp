#include "media/volumebrowser.h"

#include "core/clock.h"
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
    connect(&m_lister, &media::FolderLister::entriesFound, this, &VolumeBrowser::addEntries);
    connect(&m_lister, &media::FolderLister::finished, this, &VolumeBrowser::endListing);
}

void VolumeBrowser::OpenList()
{
    PathColumn = kPathColumn;
    const QList<media::Volume> volumes = media::mountedVolumes();
    QList<QTreeWidgetItem *> rows;
    for (const media::Volume &volume : volumes) {
        auto *row = new QTreeWidgetItem;
        row->setText(NameColumn, volume.name);
        row->setText(PathColumn, volume.path);
        row->setIcon(NameColumn, Pictures::icon(QStringLiteral("devices.png")));
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        rows.append(row);
        f = volume.path;
    }
    addTopLevelItems(rows);
    if (!volumes.isEmpty())
        Q_EMIT pathShown(f);
}

void VolumeBrowser::listVolumes()
{
    const bool wasListing = m_lister.isRunning();
    m_lister.cancel();
    clear();
    OpenList();
    if (wasListing)
        endListing();
}

bool VolumeBrowser::listFolder(const QString &path)
{
    const bool wasListing = m_lister.isRunning();
    m_lister.cancel();
    clear();
    PathColumn = kPathColumn;
    return startListing(path, nullptr, wasListing);
}

bool VolumeBrowser::startListing(const QString &folder, QTreeWidgetItem *parentRow, bool wasListing)
{
    if (!m_lister.start(folder)) {
        if (wasListing)
            endListing();
        Q_EMIT cannotOpen(folder);
        return false;
    }
    m_now = Clock::instance().now();
    m_listIntoTop = parentRow == nullptr;
    m_listParent = parentRow ? QPersistentModelIndex(indexFromItem(parentRow)) : QPersistentModelIndex();
    Q_EMIT pathShown(folder);
    if (!wasListing)
        Q_EMIT listingStarted();
    return true;
}

QTreeWidgetItem *VolumeBrowser::makeRow(const media::FolderEntry &entry) const
{
    auto *row = new QTreeWidgetItem;
    row->setText(NameColumn, entry.name);
    row->setText(KindColumn, media::kindText(entry.isFolder));
    row->setText(SizeColumn, entry.isFolder ? media::folderSizeText() : media::sizeCount(double(entry.size)));
    row->setText(DateColumn, media::dateText(entry.modified, m_now));
    row->setText(kPathColumn, entry.path);
    if (entry.isFolder) {
        row->setIcon(NameColumn, m_folderIcon);
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    } else {
        row->setIcon(NameColumn, m_documentIcon);
    }
    return row;
}

void VolumeBrowser::addEntries(const QList<media::FolderEntry> &entries)
{
    QTreeWidgetItem *parentRow = nullptr;
    if (!m_listIntoTop) {
        parentRow = itemFromIndex(m_listParent);
        if (!parentRow) { // the row went away meanwhile
            m_lister.cancel();
            endListing();
            return;
        }
    }
    QList<QTreeWidgetItem *> rows;
    rows.reserve(entries.size());
    for (const media::FolderEntry &entry : entries)
        rows.append(makeRow(entry));
    if (parentRow)
        parentRow->addChildren(rows);
    else
        addTopLevelItems(rows);
}

void VolumeBrowser::endListing()
{
    m_listParent = QPersistentModelIndex();
    Q_EMIT listingFinished();
}

void VolumeBrowser::Event_ExpandRow(QTreeWidgetItem *item)
{
    if (!item)
        return;
    QString folder = item->text(PathColumn);
    if (folder.isEmpty()) {
        folder = QDir(drPath).filePath(item->text(NameColumn));
        item->setText(PathColumn, folder);
    }
    f = folder;
    // Every expansion reads the folder anew.
    const QList<QTreeWidgetItem *> old = item->takeChildren();
    qDeleteAll(old);
    startListing(folder, item, m_lister.isRunning());
}

void VolumeBrowser::Event_CollapseRow(QTreeWidgetItem *item)
{
    if (!item)
        return;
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
        for (QTreeWidgetItem *up = item->parent(); up && shown; up = up->parent())
            shown = up->isExpanded();
        if (shown)
            rows.append(item);
    }
    return rows;
}

int VolumeBrowser::ListIndex() const
{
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
    return row < 0 ? nullptr : shownRows().at(row);
}

QStringList VolumeBrowser::selectedPaths() const
{
    QStringList paths;
    const QList<QTreeWidgetItem *> rows = shownRows();
    for (QTreeWidgetItem *row : rows) {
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
