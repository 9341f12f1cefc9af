// The main window's FTP connection (playerfiles/ftpcontroller.h): its creation, the login,
// the two file-control modes, the Disconnect button, the handlers of the connection's events
// with the pending operation QueueID, the progress window with the FTP side of its Cancel,
// and the upload's staging folder. The handlers run in the connection's slots: what they
// report goes through ftpReports, which shows it once they have returned.

#include "playerfiles/ftpcontroller.h"

#include "app/toolbar1.h"
#include "core/folders.h"
#include "core/mediumtask.h"
#include "datalog/datalogfetch.h"
#include "datalog/datalogpage.h"
#include "deploy/deploycolumns.h"
#include "playerfiles/filecontrolrules.h"
#include "playerfiles/ftpreports.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/progresswin.h"
#include "playerfiles/remotefilelist.h"
#include "playerfiles/uploadrun.h"
#include "ui/listbox.h"
#include "ui/pictures.h"
#include "app/pages.h"
#include "app/shellhooks.h"
#include "ui/shell.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace marlow2 {

FtpController::FtpController(Shell &shell, TransferState &transfers, std::function<bool()> bundleRunning)
    : QObject(shell.windowWidget())
    , m_shell(shell)
    , m_transfers(transfers)
    , m_bundleRunning(std::move(bundleRunning))
{
    setObjectName(QStringLiteral("ftpController"));
    m_transfers.ftpReports = new FtpReports(&shell);
    m_transfers.mySocket = new FTPSocket(shell.windowWidget());
    m_transfers.mySocket->setObjectName(QStringLiteral("mySocket"));
    connect(m_transfers.mySocket, &FTPSocket::LoggedIn, this, &FtpController::mySocket_LoggedIn);
    connect(m_transfers.mySocket, &FTPSocket::LoginFailed, this, &FtpController::mySocket_LoginFailed);
    connect(
        m_transfers.mySocket, &FTPSocket::OperationCompleted, this, &FtpController::mySocket_OperationCompleted);
    connect(m_transfers.mySocket, &FTPSocket::FileComplete, this, &FtpController::mySocket_FileComplete);
    connect(m_transfers.mySocket, &FTPSocket::DirectoryComplete, this, &FtpController::mySocket_DirectoryComplete);
    connect(m_transfers.mySocket, &FTPSocket::TransferProgress, this, &FtpController::mySocket_TransferProgress);
    connect(m_transfers.mySocket, &FTPSocket::ProgressChange, this, &FtpController::mySocket_ProgressChange);
    connect(m_transfers.mySocket, &FTPSocket::TimedOut, this, &FtpController::mySocket_TimedOut);
    connect(m_transfers.mySocket, &FTPSocket::ProtocolError, this, &FtpController::mySocket_ProtocolError);
    connect(m_transfers.mySocket, &FTPSocket::TCPError, this, &FtpController::mySocket_TCPError);
    connect(m_transfers.mySocket, &FTPSocket::AbortSuccess, this, &FtpController::mySocket_AbortSuccess);
    connect(m_transfers.mySocket, &FTPSocket::AbortUnanswered, this, &FtpController::mySocket_AbortUnanswered);
    connect(
        m_transfers.mySocket, &FTPSocket::LeftBehindLater, this, &FtpController::mySocket_LeftBehindLater);

    m_shell.shellHooks().mySocketIsConnected = [this] { return m_transfers.mySocket->IsConnected(); };
    m_shell.shellHooks().mySocketDisconnect = [this] { m_transfers.mySocket->Disconnect(); };
}

bool FtpController::Start(const QString &host, int port, const QString &user, const QString &password, bool secure)
{
    if (secure)
        m_transfers.mySocket->setConnectionType(3);
    if (m_transfers.mySocket->Login(host, port, user, password))
        return true;
    m_transfers.ftpReports->sheet(QStringLiteral("Login Failure"),
        m_transfers.mySocket->lastRefusal() == FTPSocket::Refusal::BadArgument
            ? QStringLiteral("The address, port, user name or password cannot be used.")
            : QStringLiteral("The connection could not be started."));
    return false;
}

void FtpController::endPending()
{
    m_transfers.QueueID = QueueNone;
    m_transfers.QueueOperation = 0;
}

bool FtpController::performQueue(const FTPQueue &queue, int pending)
{
    const quint64 id = m_transfers.mySocket->Perform(queue);
    if (!id)
        return false;
    m_transfers.QueueID = pending;
    m_transfers.QueueOperation = id;
    return true;
}

void FtpController::disconnectFTPButton_Action()
{
    // Also while work runs, whatever the server does: the work ends with the connection, an
    // upload with its report.
    if (m_page)
        m_page->disconnecting();
    m_transfers.mySocket->Disconnect();
    CloseProgress();
    deleteTempFolder();
    // Nothing pending outlives the connection.
    endPending();
    if (DatalogPage *datalog = m_shell.datalogPage()) {
        datalog->openingStaticText->hide();
        datalog->fetch()->disconnected();
    }
    if (m_page && m_page->FileList)
        m_page->FileList->deleteAllRows();
    m_shell.setMainPage(MainPage::Deploy);
    m_shell.toolbar()->deployItem()->setChecked(true);
}

// ---- the two file-control modes ----

int FtpController::rebootScan()
{
    for (int row = 0; row < m_shell.localPortListbox()->rowCount(); ++row) {
        if (filecontrol::isRebootName(m_shell.localPortListbox()->cell(row, DeployListColumn::Name))) {
            m_transfers.rebootFileBool = true;
            return row;
        }
        m_transfers.rebootFileBool = false;
    }
    return -1;
}

void FtpController::zkRemotePlayerSetting()
{
    m_transfers.ftpModeBool = false;
    if (m_page && m_page->Canvas4)
        m_page->Canvas4->setPixmap(Pictures::get(QStringLiteral("fileControlBar")));
    if (m_page && m_page->ftpHeadingText)
        m_page->ftpHeadingText->setText(QStringLiteral("Player:"));
    if (m_page && m_page->playerPortStaticText)
        m_page->playerPortStaticText->setText(QStringLiteral("Player Port: "));
    if (m_page && m_page->loginSetButton)
        m_page->loginSetButton->setVisible(true);
    if (m_page && m_page->autoRebootCheckBox)
        m_page->autoRebootCheckBox->setVisible(true);
    if (m_page && m_page->rebootOrClearAllButton)
        m_page->rebootOrClearAllButton->setText(QStringLiteral("Reboot Now"));
    if (m_shell.localPortListbox()->rowCount() > 0) {
        const int row = rebootScan();
        if (row >= 0)
            m_shell.localPortListbox()->removeRow(row);
    }
    m_shell.AllListboxListCount();
}

void FtpController::viRizuFTPSetting()
{
    m_transfers.ftpModeBool = true;
    if (m_page && m_page->Canvas4)
        m_page->Canvas4->setPixmap(Pictures::get(QStringLiteral("ftpBar")));
    if (m_page && m_page->ftpHeadingText)
        m_page->ftpHeadingText->setText(QStringLiteral("FTP Server:"));
    if (m_page && m_page->playerPortStaticText)
        m_page->playerPortStaticText->setText(QStringLiteral("Server Port: "));
    if (m_page && m_page->loginSetButton)
        m_page->loginSetButton->setVisible(false);
    if (m_page && m_page->autoRebootCheckBox) {
        m_page->autoRebootCheckBox->setVisible(false);
        m_page->autoRebootCheckBox->setChecked(false);
    }
    if (m_page && m_page->rebootOrClearAllButton)
        m_page->rebootOrClearAllButton->setText(QStringLiteral("Clear All"));
    if (m_shell.localPortListbox()->rowCount() == 0)
        m_transfers.rebootFileBool = false;
    if (rebootScan() < 0)
        addRebootRow();
    m_shell.AllListboxListCount();
}

void FtpController::addRebootRow()
{
    const int row = m_shell.localPortListbox()->addRow({ filecontrol::rebootName() });
    m_shell.localPortListbox()->setRowPicture(row, Pictures::get(QStringLiteral("INIicon")));
    if (m_page && m_page->UploadButton)
        m_page->UploadButton->setEnabled(true);
}

// ---- events of the connection ----

void FtpController::mySocket_LoggedIn()
{
    m_transfers.mySocket->ListFiles(true);
}

void FtpController::mySocket_LoginFailed(const FTPResponse &response)
{
    endPending();
    CloseProgress();
    m_transfers.ftpReports->replySheet(QStringLiteral("Login Failure"), response);
}

quint64 FtpController::listUploadFolder()
{
    // ServerMode uploads go into the folder last listed, and come back to it.
    return m_transfers.mySocket->ListFiles(
        m_transfers.ftpModeBool ? m_transfers.myPath : QStringLiteral("/media/"), false);
}

void FtpController::mySocket_OperationCompleted(const FTPQueue &finished)
{
    if (m_transfers.mySocket->IsIdle())
        CloseProgress();
    // A download from the remote list names what did not arrive, as an upload does; the
    // connection stays.
    if (m_page) {
        QString text;
        QList<Dialogs::NameList> lists;
        if (m_page->downloadReport(finished, &text, &lists))
            m_transfers.ftpReports->message(text, QString(), lists, QStringLiteral("\n\n"));
        // A cancelled delete: the folder is listed again and what is gone is told.
        if (m_page->deleteStepCompleted(finished))
            return;
    }
    // A completion finishes the pending operation only when it is that operation's own.
    const bool own = m_transfers.QueueOperation == 0 || finished.id() == m_transfers.QueueOperation;
    const int pending = own ? m_transfers.QueueID : int(QueueNone);
    if (own)
        endPending();
    // An upload goes on from here (the REBOOT file or the reboot request it held back, the
    // listing of its folder) and ends with its report: the page's upload decides.
    if (m_page && m_page->uploadRun()->stepCompleted(finished, pending == QueueUpload))
        return;
    const bool ok = finished.succeeded();
    // A refused operation of the connection itself has had its sheet (ProtocolError).
    // A datalog fetch whose files could not be kept on this computer is told by its page.
    const bool toldByDatalogPage = pending == QueueDatalog && !finished.localError().isEmpty();
    if (!ok && pending != QueueNone && !finished.startedOnConnection() && !toldByDatalogPage)
        m_transfers.ftpReports->sheet(
            QStringLiteral("Protocol Error"), finished.failedItems(), leftBehindLists(finished));

    switch (pending) {
    case QueueLoginChange:
        if (!ok)
            break;
        // The connection ends once the operator has read why.
        m_transfers.ftpReports->notice(
            QStringLiteral("The username and password have changed. Please login again."), [this] {
                m_transfers.mySocket->Disconnect();
                if (m_page && m_page->FileList)
                    m_page->FileList->deleteAllRows();
            });
        break;
    case QueueDelete:
        m_transfers.mySocket->ListFiles(QString(), false);
        break;
    case QueueDatalog:
        // The logs are opened once this handler has returned and the reports before have been
        // answered: reading them may say so in a box of its own, which is not to cover them.
        m_transfers.ftpReports->then([self = QPointer<FtpController>(this)] {
            if (self)
                self->openDatalogFromNet();
        });
        if (DatalogPage *datalog = m_shell.datalogPage()) {
            datalog->netFolderBtn->setDefault(false);
            datalog->openingStaticText->hide();
        }
        break;
    case QueueNewDirectory:
        if (m_page)
            m_page->closeNewDirWin();
        m_transfers.mySocket->ListFiles(QString(), false);
        break;
    default:
        break;
    }
}

void FtpController::mySocket_FileComplete(
    const QString &, const QString &, const QByteArray &, bool, bool, bool upload, bool)
{
    if (upload)
        m_transfers.mySocket->ListFiles(m_transfers.myPath, false);
}

void FtpController::mySocket_DirectoryComplete(const QString &, const QString &, bool, bool, bool upload)
{
    if (upload)
        m_transfers.mySocket->ListFiles(m_transfers.myPath, false);
}

void FtpController::mySocket_TransferProgress(double done, double total, double third)
{
    ShowProgress();
    m_transfers.myProgress->Transfer(done, total, third);
}

void FtpController::mySocket_ProgressChange(const QString &task, const QString &detail)
{
    ShowProgress();
    m_transfers.myProgress->Update(task, detail);
}

void FtpController::mySocket_TimedOut(const QString &, const FTPResponse &)
{
    const QString text
        = QStringLiteral("The server exceeded the %1 second timeout.").arg(m_transfers.mySocket->Timeout());
    UploadRun::CutOff cut;
    if (m_page)
        cut = m_page->uploadRun()->cutOff();
    endPending();
    CloseProgress();
    m_transfers.ftpReports->sheet(QStringLiteral("Connection closed"), text + cut.note, cut.lists);
}

void FtpController::mySocket_ProtocolError(const FTPResponse &response)
{
    dropProgress();
    // A refused step of an upload (its listing, its reboot request) is told in its report.
    if (m_page && m_page->uploadRun()->takeRefusal())
        return;
    if (m_transfers.mySocket->IsConnected())
        return m_transfers.ftpReports->replySheet(QStringLiteral("Protocol Error"), response);
    // The client has ended the connection (a reply it could not read on, a transfer it gave
    // up on a server that did not answer the abort): as after any other close, the sheet is
    // the one report, nothing stays pending, and its OK shows the page disconnected.
    UploadRun::CutOff cut;
    if (m_page)
        cut = m_page->uploadRun()->cutOff();
    endPending();
    if (cut.note.isEmpty() && cut.lists.isEmpty())
        m_transfers.ftpReports->replySheet(QStringLiteral("Protocol Error"), response);
    else
        m_transfers.ftpReports->sheet(QStringLiteral("Protocol Error"), response.Text + cut.note, cut.lists);
}

void FtpController::mySocket_TCPError(int code)
{
    const QString text = QStringLiteral("A TCP Error %1 was encountered.").arg(code);
    // An upload cut off: what is and what is not on the other side.
    UploadRun::CutOff cut;
    if (m_page)
        cut = m_page->uploadRun()->cutOff();
    endPending();
    CloseProgress();
    m_transfers.ftpReports->sheet(QStringLiteral("Connection Lost"), text + cut.note, cut.lists);
}

void FtpController::mySocket_AbortSuccess()
{
    CloseProgress();
}

void FtpController::mySocket_AbortUnanswered()
{
    // The connection is closed: the operator may connect again at once.
    const QString text = QStringLiteral("The server did not answer the cancel, so the connection was closed.");
    UploadRun::CutOff cut;
    if (m_page)
        cut = m_page->uploadRun()->cutOff();
    endPending();
    CloseProgress();
    // The operator asked for the cancel: the sheet's window says so, not "Error".
    m_transfers.ftpReports->sheet(
        QStringLiteral("Connection closed"), text + cut.note, cut.lists, QStringLiteral("Cancelled - Marlow 2"));
}

void FtpController::mySocket_LeftBehindLater(const QStringList &paths)
{
    // The download's own report has been given already (or is on its way without them).
    m_transfers.ftpReports->message(
        QStringLiteral("A stopped download left unfinished files on this computer."), QString(),
        leftBehindLists(paths));
}

// ---- Cancel of FTP work (the progress window) ----

void FtpController::AbortTransfer()
{
    if (m_transfers.mySocket->isLoggedIn()) {
        m_transfers.mySocket->Abort(true);
        return;
    }
    CloseProgress();
    m_transfers.mySocket->Disconnect();
}

// ---- the progress window ----

void FtpController::ShowProgress()
{
    if (m_transfers.myProgress)
        return;
    m_transfers.myProgress = new ProgressWin(m_shell.windowWidget());
    m_transfers.myProgress->Set(&m_shell, this);
}

void FtpController::CloseProgress()
{
    if (m_transfers.myProgress)
        m_transfers.myProgress->Hide();
}

void FtpController::dropProgress()
{
    if (!m_transfers.myProgress)
        return;
    ProgressWin *progress = m_transfers.myProgress;
    m_transfers.myProgress = nullptr;
    progress->setProperty("closing", true);
    progress->close();
    progress->deleteLater();
}

// ---- the upload's staging folder ----

void FtpController::deleteTempFolder()
{
    // Nothing to remove before this program's own folder is made (a press that is making it
    // now removes what it made once it is no longer wanted).
    if (!folders::hasInstanceFolder())
        return;
    const StagingTurn turn = nextStagingTurn();
    if (!runOnMediumThread([turn] {
            turn.waitForBefore();
            removeTempFolderNow();
        })) {
        // No thread for it: the folder goes with the program's own folder at its end.
    }
}

void FtpController::removeTempFolderNow()
{
    // The folder of this program's own (nothing to remove before it is made).
    if (folders::hasInstanceFolder())
        folders::removePrivateFolder(folders::tempFolder());
}

FtpController::StagingTurn FtpController::nextStagingTurn()
{
    struct End
    {
        std::promise<void> ended;
        ~End() { ended.set_value(); }
    };
    auto end = std::make_shared<End>();
    StagingTurn turn;
    turn.before = std::exchange(m_stagingTurn, end->ended.get_future().share());
    turn.end = std::move(end);
    return turn;
}

// ---- the datalog tab's download ----

void FtpController::openDatalogFromNet()
{
    m_shell.datalogPage()->fetch()->openFetched();
}

} // namespace marlow2
