#pragma once

// FtpController: the main window's FTP connection (TransferState::mySocket) and what hangs
// on it: the login, the pending operation (QueueID) that a completion finishes, the two
// file-control modes, the Disconnect button, the handlers of the connection's events, the
// progress window (TransferState::myProgress) with the FTP side of its Cancel, and the
// upload's staging folder. The window creates it once and hands it to the pages through the
// shell (Shell::ftp()). The handlers run in the connection's slots: what they report goes
// through ftpReports, which shows it once they have returned.

#include "playerfiles/transferstate.h"

#include <QObject>
#include <QString>

#include <functional>
#include <future>
#include <memory>

class QByteArray;

namespace marlow2 {

class FTPQueue;
class PlayerFilesPage;
class Shell;
struct FTPResponse;

class FtpController : public QObject
{
    Q_OBJECT
public:
    // The operation a completion of the connection finishes (TransferState::QueueID).
    enum PendingFtpOperation {
        QueueNone = 0,
        QueueUpload = 1,
        QueueLoginChange = 2,
        QueueDelete = 3,
        QueueDatalog = 4,
        QueueNewDirectory = 5
    };

    // Creates mySocket and wires its events to the handlers below. bundleRunning tells
    // whether an export or import is copying: the progress window is then theirs.
    FtpController(Shell &shell, TransferState &transfers, std::function<bool()> bundleRunning);

    // The player-file page, once it is built (it sets itself here).
    void setPlayerFilesPage(PlayerFilesPage *page) { m_page = page; }
    PlayerFilesPage *playerFilesPage() const { return m_page; }
    bool bundleRunning() const { return m_bundleRunning && m_bundleRunning(); }

    // Begins a login on mySocket; the outcome arrives as its events. False (after an
    // error sheet) when the client refused the values.
    bool Start(const QString &host, int port, const QString &user, const QString &password, bool secure);
    // Hands queue to mySocket and records pending (QueueUpload ...) as the operation its
    // completion finishes. False, with QueueID left alone, when the client did not take it
    // (busy, not connected, empty queue).
    bool performQueue(const FTPQueue &queue, int pending);
    // Nothing pending any more: QueueID back to QueueNone, QueueOperation to 0.
    void endPending();
    // Lists the folder an upload goes into: "/media/" for a player, else the folder last
    // listed. The number of the listing, 0 when the connection did not take it.
    quint64 listUploadFolder();
    void disconnectFTPButton_Action();
    void zkRemotePlayerSetting();
    void viRizuFTPSetting();
    // The REBOOT scan of the upload list: sets rebootFileBool, answers the REBOOT row or -1.
    int rebootScan();
    // Adds the REBOOT row (the INI picture) at the end of the upload list and enables Upload.
    void addRebootRow();

    // The progress window: ShowProgress creates and shows it once; CloseProgress hides it
    // and clears it for the next use; dropProgress closes it for good (after a protocol
    // error). AbortTransfer is the FTP side of its Cancel.
    void ShowProgress();
    void CloseProgress();
    void dropProgress();
    void AbortTransfer();

    // The staging folder temp of uploads and login changes: removed off the GUI thread (its
    // medium, the home's, may not answer), in its turn (below).
    void deleteTempFolder();
    // The work on that staging folder off the GUI thread goes in turns, each once the one
    // asked for before it has ended, so that a removal and the next upload's staging never
    // overlap. A turn ends when the last copy of it goes (its work has run, or never will).
    struct StagingTurn
    {
        std::shared_future<void> before; // the turn before it
        std::shared_ptr<void> end; // this turn's end, at its last copy
        // The work's thread, before its work: waits until the turn before has ended.
        void waitForBefore() const
        {
            if (before.valid())
                before.wait();
        }
    };
    StagingTurn nextStagingTurn();
    // Any thread: the removal itself.
    static void removeTempFolderNow();

    // The connection's events.
    void mySocket_LoggedIn();
    void mySocket_LoginFailed(const FTPResponse &response);
    void mySocket_OperationCompleted(const FTPQueue &finished);
    void mySocket_FileComplete(const QString &remotePath, const QString &localFile, const QByteArray &data,
        bool customMode, bool isText, bool upload, bool resumed);
    void mySocket_DirectoryComplete(
        const QString &remotePath, const QString &localFolder, bool customMode, bool isText, bool upload);
    void mySocket_TransferProgress(double done, double total, double third);
    void mySocket_ProgressChange(const QString &task, const QString &detail);
    void mySocket_TimedOut(const QString &command, const FTPResponse &response);
    void mySocket_ProtocolError(const FTPResponse &response);
    void mySocket_TCPError(int code);
    void mySocket_AbortSuccess();
    void mySocket_AbortUnanswered();
    void mySocket_LeftBehindLater(const QStringList &paths);

private:
    // The datalog tab's end of its download: it opens the fetched logs.
    void openDatalogFromNet();

    Shell &m_shell;
    TransferState &m_transfers;
    std::function<bool()> m_bundleRunning;
    PlayerFilesPage *m_page = nullptr;
    std::shared_future<void> m_stagingTurn; // the end of the last turn asked for
};

} // namespace marlow2
