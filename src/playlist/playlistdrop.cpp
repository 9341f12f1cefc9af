#include "playlist/playlistpage.h"

#include "ui/shell.h"
#include "core/filetexts.h"
#include "playlist/editorrules.h"
#include "playlist/playlistcolumns.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/mediumwait.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

#include <optional>

namespace marlow2 {

// ---- media drop ----

bool PlaylistPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->source() == trackListbox)
                return false; // a reorder: the list shows where the rows go
            if (drag->mimeData()->hasUrls()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->source() == trackListbox) {
                moveSelectedTracks(dropRow(drop->position().toPoint()));
                // Reported as a copy, so that the list does not remove the dragged rows.
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                return true;
            }
            if (!drop->mimeData()->hasUrls()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Processed once the drag has ended, so that its message boxes do not run
            // inside the drag.
            m_pendingDrops.append(drop->mimeData()->urls());
            QMetaObject::invokeMethod(this, &PlaylistPage::runPendingDrops, Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
    } else if (watched == levelComboBox) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::Wheel)
            m_levelBefore = levelComboBox->currentIndex();
    } else if (watched == trackListbox && event->type() == QEvent::KeyPress) {
        // trackListbox_KeyDown: forward delete removes the current track; the list still
        // gets the key.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && currentRow() >= 0 && !m_busy)
            deleteTrackProcessing();
        // Return presses Remove Track, the default button while a track is current, from the
        // list alone (and on the button itself): any other control of the page keeps Return
        // to itself (a field ends its typing with it, a pop-up chooses), and none of them
        // removes a track with it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && removeTrackButton->isEnabled()
            && removeTrackButton->isDefault()) {
            removeTrackButton->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

int PlaylistPage::dropRow(const QPoint &viewportPos) const
{
    QTreeWidgetItem *item = trackListbox->itemAt(viewportPos);
    if (!item)
        return trackListbox->rowCount();
    const int row = trackListbox->indexOfTopLevelItem(item);
    const QRect rect = trackListbox->visualItemRect(item);
    return viewportPos.y() >= rect.center().y() ? row + 1 : row;
}

void PlaylistPage::moveSelectedTracks(int targetRow)
{
    QList<QTreeWidgetItem *> moving;
    int before = 0; // moving rows above the target
    for (int row = 0; row < trackListbox->rowCount(); ++row) {
        if (trackListbox->selected(row)) {
            moving.append(trackListbox->row(row));
            if (row < targetRow)
                ++before;
        }
    }
    if (moving.isEmpty())
        return;
    QList<QTreeWidgetItem *> order;
    for (int row = 0; row < trackListbox->rowCount(); ++row)
        order.append(trackListbox->row(row));
    // The selection changes once, when the moved rows are selected again below.
    QSignalBlocker blocker(trackListbox);
    for (QTreeWidgetItem *item : std::as_const(moving))
        trackListbox->takeTopLevelItem(trackListbox->indexOfTopLevelItem(item));
    int at = qBound(0, targetRow - before, trackListbox->rowCount());
    for (QTreeWidgetItem *item : std::as_const(moving))
        trackListbox->insertTopLevelItem(at++, item);
    bool moved = false;
    for (int row = 0; row < order.size() && !moved; ++row)
        moved = trackListbox->row(row) != order.at(row);
    blocker.unblock();
    trackListbox->clearSelection();
    for (QTreeWidgetItem *item : std::as_const(moving))
        item->setSelected(true);
    trackListbox->setCurrentItem(moving.first(), 0, QItemSelectionModel::NoUpdate);
    // A new order is an edit: the playlist file keeps its tracks in list order.
    if (moved)
        needSaveMark();
}

void PlaylistPage::runPendingDrops()
{
    if (m_busy || m_pendingDrops.isEmpty())
        return;
    trackListbox_DropObject(m_pendingDrops.takeFirst());
}

namespace {

// What the drop needs of one dropped file, as its medium answered.
struct DroppedFile
{
    QString path; // absolute
    QString name;
    bool folder = false;
    qint64 size = 0; // the file's length; 0 for anything but a file
};

// The dropped files at paths, in their order, asked of their media on the medium's task as
// far as the track list has room: once room of them are accepted, the next item ends the
// drop, so neither it nor any after it is asked. Nothing when the operator gave up waiting
// (said).
std::optional<QList<DroppedFile>> askDroppedFiles(
    QWidget *parent, const QStringList &paths, DropSeries series, int room)
{
    // The box names the file, or the folder of the first of several.
    const QString waitedFor = paths.size() == 1 ? paths.first() : QFileInfo(paths.first()).path();
    return waitForMediumResult(parent, waitedFor, MediumAccess::Read, [paths, series, room] {
        QList<DroppedFile> files;
        int accepted = 0;
        for (const QString &path : paths) {
            if (accepted >= room || !mediumWorkWanted())
                break;
            const QFileInfo info(path);
            files.append(
                { info.absoluteFilePath(), info.fileName(), info.isDir(), info.isFile() ? info.size() : 0 });
            if (checkDroppedFile(files.last().name, series, files.last().folder).accepted)
                ++accepted;
        }
        return files;
    });
}

} // namespace

void PlaylistPage::trackListbox_DropObject(const QList<QUrl> &urls)
{
    if (m_busy) {
        m_pendingDrops.append(urls);
        return;
    }
    m_busy = true;
    const DropSeries series = dropSeries(seriesKipra(), seriesLurna());

    // The items that carry a file. Their media are asked once, for all of them, on a task:
    // the loop below reads what it found and asks nothing itself. Not when nothing would be
    // read: a disabled list passes every item over, a full one stops at the first; and no
    // further than the item at which the list fills up.
    QStringList paths;
    if (trackListbox->isEnabled()) {
        for (const QUrl &url : urls) {
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                paths.append(QDir::cleanPath(url.toLocalFile()));
        }
    }
    QList<DroppedFile> files;
    if (!paths.isEmpty() && trackListbox->rowCount() < kMaxPlaylistTracks) {
        std::optional<QList<DroppedFile>> asked
            = askDroppedFiles(m_w->windowWidget(), paths, series, kMaxPlaylistTracks - trackListbox->rowCount());
        if (!asked) {
            // The operator gave up on the medium: the drop adds nothing.
            endDrop();
            return;
        }
        files = std::move(*asked);
    }

    for (qsizetype item = 0; item < paths.size(); ++item) {
        if (trackListbox->rowCount() >= kMaxPlaylistTracks) {
            Dialogs::instance().message(m_w->windowWidget(), trackLimitMessage());
            break;
        }
        if (item >= files.size())
            break; // not asked: the list had no room for it
        const DroppedFile &file = files.at(item);
        const DropVerdict verdict = checkDroppedFile(file.name, series, file.folder);
        if (!verdict.accepted) {
            Dialogs::instance().message(m_w->windowWidget(), verdict.message);
            continue;
        }
        const int row = appendTrackRow();
        addTrackDataToTrackListbox(file.name, file.path, verdict.extension, file.size);
        m_deploy.totalSizeDob += double(file.size);
        m_w->setTotalSizeText(QStringLiteral("Total Files Size: ") + sizeCount(m_deploy.totalSizeDob));
        trackListbox->setCell(row, TrackListColumn::PlayTime, defaultPlayTime(verdict.extension));
        trackListbox->setCell(row, TrackListColumn::ThenAction, QStringLiteral("Next"));
        trackListbox->setCell(row, TrackListColumn::Volume, QStringLiteral("NoChange"));
        showDropDefaults(verdict.extension);
        infoStaticText1->hide();
        TrackText->setText(trackCountText(trackListbox->rowCount()));
        if (m_links.AllListboxListCount)
            m_links.AllListboxListCount();
    }
    needSaveMark();
    trackSizeCount();
    endDrop();
}

void PlaylistPage::endDrop()
{
    m_busy = false;
    Q_EMIT dropFinished();
    if (!m_pendingDrops.isEmpty())
        QMetaObject::invokeMethod(this, &PlaylistPage::runPendingDrops, Qt::QueuedConnection);
}

} // namespace marlow2
