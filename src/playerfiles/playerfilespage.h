#pragma once

// PlayerFilesPage: the player-file page (MainPage 3) of the main window. It fills the
// page's frame GroupBox12: the heading and header picture, "Go Back", the count line and
// "Disconnect"; the remote file list FileList (remotefilelist.h); the splitter horizSplit;
// the upload list
// localPortListbox (placed and configured here; the deploy page fills it); and the bottom
// row (count label, Login Setup, Auto Reboot, Upload, Remove, Reboot Now / Clear All).
//
// It holds the handlers of these controls: the remote list (listing, opening folders, Go
// Back, the context menu with Download, Delete and Create directory), the upload list
// (drops from a file manager or the deploy list, Remove, the button rule, the hint), the
// reboot request, Clear All, and the login setup. The upload from its press to its report
// (UploadRun, uploadrun.h), the connect dialog, the login setup dialog and the
// create-directory dialog are classes of their own.
//
// Files written for an upload or a login change go to the private staging folder (the
// per-user "temp" folder, owner-only); it is removed when the work ends, fails or is
// aborted, and at start-up when a run left one behind.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <unordered_map>

class QCheckBox;
class QMenu;
class QPushButton;
class QToolButton;

#include "core/mediumtask.h"
#include "ui/dialogs.h"
#include "network/networkstate.h"
#include "playerfiles/ftplisting.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/remotefilelist.h"
#include "playerfiles/transferstate.h"
#include "ui/listbox.h"

namespace marlow2 {

class Shell;
class ConnectWin;
class LoginSetupBox;
class newDIRwin;
struct DroppedItem;
class UploadRun;

// The bar between the two lists: drawn with a grip, dragged up and down to share the
// height between the remote list above and the upload list below.
class HorizSplit : public QWidget
{
    Q_OBJECT
public:
    HorizSplit(Shell *window, QWidget *parent);

    // The drag rule for a pointer at windowY (window coordinates).
    void dragTo(int windowY);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Shell *m_w;
    bool m_dragging = false;
};

class PlayerFilesPage : public QObject
{
    Q_OBJECT
public:
    PlayerFilesPage(Shell *window, TransferState &transfers, NetworkState &network);
    ~PlayerFilesPage() override;

    // ---- controls (layout names) ----
    QPushButton *disconnectFTPButton = nullptr;
    QLabel *localPorInfo = nullptr;
    HorizSplit *horizSplit = nullptr;
    QLabel *Canvas4 = nullptr;
    QWidget *Separator5 = nullptr;
    QLabel *ftpHeadingText = nullptr;
    QLabel *playerPortStaticText = nullptr;
    QToolButton *UpButton = nullptr;
    RemoteFileList *FileList = nullptr;
    QLabel *localPortStaticText = nullptr;
    QPushButton *UploadButton = nullptr;
    QPushButton *removeItemButton = nullptr;
    QPushButton *rebootOrClearAllButton = nullptr;
    QPushButton *loginSetButton = nullptr;
    QCheckBox *autoRebootCheckBox = nullptr;

    // ---- the connect dialog (one at a time) ----
    // The open dialog, created when missing (its opening runs then).
    ConnectWin *connectWin();
    ConnectWin *openConnectWin() const;
    void closeConnectWin();
    // The deploy page's Player (false) and FTP-server (true) targets, when not connected:
    // the dialog with that mode's radio on, Connect disabled, shown as a sheet.
    void openConnectWinFor(bool serverMode);

    // ---- remote file list ----
    // The list is emptied at once when a listing comes (its rows belong to the folder before)
    // and filled a slice at a time, the event loop turning between slices: a slice adds at
    // most this many rows.
    static constexpr int listSliceRows = 1000;
    // True once the list shows the whole of the listing last received.
    bool listShown() const { return !m_filling; }
    // Fills the list from a listing: one row per visible entry, the count line.
    void mySocket_ListReceived(const FTPListing &listing, bool allFiles);
    void UpButton_Action();
    void FileList_DoubleClick();
    // Opens a folder or link entry (a plain file is left alone).
    void TakeAction(const FTPListItem &item);
    // The context menu's captions for the list as it stands ("-" a separator); empty while
    // not connected.
    QStringList contextMenuItems() const;
    // Shows the context menu at a global position and carries out the choice.
    void DoContextualClick(const QPoint &globalPos);
    // Carries out a context-menu choice by its caption.
    void contextMenuAction(const QString &caption);
    // The report of the context menu's last Download, once finished is its queue, when it
    // was cancelled or not all of it arrived: what was received into the chosen folder, and
    // each file and folder that was not (with the reason when one was given). False when
    // finished is not that download's or it arrived whole.
    bool downloadReport(const FTPQueue &finished, QString *text, QList<Dialogs::NameList> *lists) const;
    // The context menu's last Delete, at each completion of the connection: once it was
    // cancelled, the folder is listed again and what is gone and what is not is told. True
    // when finished was a step of that delete's cancel.
    bool deleteStepCompleted(const FTPQueue &finished);
    // Picks a menu caption (tests replace it; by default the menu pops up and waits).
    std::function<QString(const QStringList &items, const QPoint &globalPos)> menuChooser;

    // ---- upload list ----
    // Adds dropped files and folders (server mode only): names checked, one row each,
    // then the REBOOT row, the total and the count. An item that is neither a folder nor a
    // file that opens is a row that says why, as the deploy list's rows of a track do.
    // The items are looked at off the GUI thread; their rows come once that has answered.
    void localPortListbox_DropObject(const QStringList &paths);
    // A drop's items are still being looked at.
    bool dropChecking() const;
    // A Download waits for its folder to say which of its names it holds already.
    bool downloadChecking() const;
    void localPortListbox_Change();
    void removeItemButton_Action();
    void rebootOrClearAllButton_Action();
    // The sum of column 4 of the upload list, shown in the total line.
    void updateTotalSize();
    // Each row's tooltip: the full local path it is sent from.
    void showLocalPaths();
    // Scans for the REBOOT row (rebootFileBool); adds one, enabling Upload, when there is
    // none.
    void ensureRebootRow();

    // ---- upload and reboot request ----
    // The upload from its press to its report.
    UploadRun *uploadRun() const { return m_uploadRun; }
    // The page's Disconnect, before the connection is closed: the upload under way ends with
    // its report (UploadRun::disconnected); a Download still looking at its folder is dropped.
    void disconnecting();
    // The request that makes a player restart: the delete of "/.Reboot".
    void rebootRequest();

    // ---- login setup ----
    void loginSetButton_Action();
    // Writes usr.kp4 and pwd.kp4 into the staging folder and sends them to "/". False,
    // after a message, when the change cannot be made now (nothing is pending then).
    bool ChangeLoginSetup();
    LoginSetupBox *loginSetupBox() const;

    // ---- create-directory dialog ----
    newDIRwin *newDirWin() const;
    newDIRwin *showNewDirWin();
    void closeNewDirWin();
    // Asks the server to make the folder name (refused, with a message, when the name holds
    // a line break).
    void createDirectory(const QString &name);

private:
    void buildControls();
    // Fills the remote list from the listing last received, a slice at a time.
    void fillFileList();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The staging folder goes once the work that uses it has ended, however it ended.
    void stagingWorkEnded();
    void dropOnUploadList(QDropEvent *event);
    void addDropped(quint64 serial, const QList<DroppedItem> &items);

    Shell *m_w;
    TransferState &m_transfers;
    NetworkState &m_network; // handed to the connect dialog
    QPointer<QWidget> m_upload, m_uploadViewport, m_fileListViewport;
    quint64 m_stagingOperation = 0;
    // The context menu's Download: each entry chosen and the local path it goes to (none
    // when its name cannot be a file's here).
    struct DownloadTarget
    {
        FTPListItem item;
        QString local;
    };
    // The chosen folder has said which names it holds (present): the operator is asked
    // whether to replace them, then the queue starts.
    void startDownload(const QString &folder, const QList<DownloadTarget> &targets, const QStringList &present);
    // The Download is no longer wanted (Cancel, Disconnect): the look at its folder is dropped.
    void dropDownloadCheck();
    TaskHandle<MediumTask<PlayerFilesPage>> m_downloadCheck; // the look at the chosen folder
    QString m_downloadCheckFolder; // the folder it looks at
    QTimer m_downloadWaitTimer; // then the progress names that folder
    quint64 m_downloadOperation = 0; // the queue of the context menu's last Download
    QString m_downloadFolder; // the folder it goes into
    QList<DownloadTarget> m_downloadTargets; // its rows, those not fetched with no local path
    quint64 m_deleteOperation = 0; // the queue of the context menu's last Delete
    quint64 m_deleteListing = 0; // the listing after that delete was cancelled
    QList<FTPQueue::Operation> m_deleted; // what that delete did
    UploadRun *m_uploadRun = nullptr;
    // the drops whose items are being looked at, by their numbers
    std::unordered_map<quint64, TaskHandle<MediumTask<PlayerFilesPage>>> m_dropChecks;
    quint64 m_dropSerial = 0;
    QPointer<QLabel> m_localPorInfo;
    QPointer<ConnectWin> m_connectWin;
    QPointer<LoginSetupBox> m_loginSetupBox;
    QPointer<newDIRwin> m_newDirWin;
    QTimer m_localPathsTimer;
    // The listing last received is the remote list's (RemoteFileModel::listing), also while
    // the list is filled: what the steps of an upload and a delete read of the folder it lists.
    int m_filled = 0; // the rows filled from it
    bool m_filling = false; // the list is being filled from it
    QTimer m_fillTimer; // the next slice, at the next turn of the event loop
};

} // namespace marlow2
