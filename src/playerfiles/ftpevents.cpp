// The main window's FTP connection: its creation, the login, the two file-control modes,
// the Disconnect button, the handlers of the connection's events with the pending
// operation QueueID, and the FTP side of the progress window's Cancel. The handlers run in
// the connection's slots: what they report goes through ftpReports, which shows it once they
// have returned.

#include "app/window1.h"
#include "deploy/deploycolumns.h"
#include "playerfiles/filecontrolrules.h"
#include "playerfiles/ftpreports.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/progresswin.h"
#include "playerfiles/uploadrun.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace marlow2 {

void Window1::createFtpConnection()
{
    m_transfers.ftpReports = new FtpReports(this);
    m_transfers.mySocket = new FTPSocket(this);
    m_transfers.mySocket->setObjectName(QStringLiteral("mySocket"));
    connect(m_transfers.mySocket, &FTPSocket::LoggedIn, this, &Window1::mySocket_LoggedIn);
    connect(m_transfers.mySocket, &FTPSocket::LoginFailed, this, &Window1::mySocket_LoginFailed);
    connect(
        m_transfers.mySocket, &FTPSocket::OperationCompleted, this, &Window1::mySocket_OperationCompleted);
    connect(m_transfers.mySocket, &FTPSocket::FileComplete, this, &Window1::mySocket_FileComplete);
    connect(m_transfers.mySocket, &FTPSocket::DirectoryComplete, this, &Window1::mySocket_DirectoryComplete);
    connect(m_transfers.mySocket, &FTPSocket::TransferProgress, this, &Window1::mySocket_TransferProgress);
    connect(m_transfers.mySocket, &FTPSocket::ProgressChange, this, &Window1::mySocket_ProgressChange);
    connect(m_transfers.mySocket, &FTPSocket::TimedOut, this, &Window1::mySocket_TimedOut);
    connect(m_transfers.mySocket, &FTPSocket::ProtocolError, this, &Window1::mySocket_ProtocolError);
    connect(m_transfers.mySocket, &FTPSocket::TCPError, this, &Window1::mySocket_TCPError);
    connect(m_transfers.mySocket, &FTPSocket::AbortSuccess, this, &Window1::mySocket_AbortSuccess);
    connect(m_transfers.mySocket, &FTPSocket::AbortUnanswered, this, &Window1::mySocket_AbortUnanswered);

    m_shellHooks.mySocketIsConnected = [this] { return m_transfers.mySocket->IsConnected(); };
    m_shellHooks.mySocketDisconnect = [this] { m_transfers.mySocket->Disconnect(); };
}

bool Window1::Start(const QString &host, int port, const QString &user, const QString &password, bool secure)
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

void Window1::endPending()
{
    m_transfers.QueueID = QueueNone;
    m_transfers.QueueOperation = 0;
}

bool Window1::performQueue(const FTPQueue &queue, int pending)
{
    const quint64 id = m_transfers.mySocket->Perform(queue);
    if (!id)
        return false;
    m_transfers.QueueID = pending;
    m_transfers.QueueOperation = id;
    return true;
}

void Window1::disconnectFTPButton_Action()
{
    // Also while work runs, whatever the server does: the work ends with the connection, an
    // upload with its report.
    if (m_playerFilesPage)
        m_playerFilesPage->disconnecting();
    m_transfers.mySocket->Disconnect();
    CloseProgress();
    deleteTempFolder();
    // Nothing pending outlives the connection.
    endPending();
    if (datalogPage())
        openingStaticText->hide();
    if (FileList)
        FileList->deleteAllRows();
    setMainPage(MainPage::Deploy);
    Toolbar1->deployItem()->setChecked(true);
}

// ---- the two file-control modes ----

int Window1::rebootScan()
{
    for (int row = 0; row < localPortListbox->rowCount(); ++row) {
        if (filecontrol::isRebootName(localPortListbox->cell(row, DeployListColumn::Name))) {
            m_transfers.rebootFileBool = true;
            return row;
        }
        m_transfers.rebootFileBool = false;
    }
    return -1;
}

void Window1::zkRemotePlayerSetting()
{
    m_transfers.ftpModeBool = false;
    if (Canvas4)
        Canvas4->setPixmap(Pictures::get(QStringLiteral("fileControlBar")));
    if (ftpHeadingText)
        ftpHeadingText->setText(QStringLiteral("Player:"));
    if (playerPortStaticText)
        playerPortStaticText->setText(QStringLiteral("Player Port: "));
    if (loginSetButton)
        loginSetButton->setVisible(true);
    if (autoRebootCheckBox)
        autoRebootCheckBox->setVisible(true);
    if (rebootOrClearAllButton)
        rebootOrClearAllButton->setText(QStringLiteral("Reboot Now"));
    if (localPortListbox->rowCount() > 0) {
        const int row = rebootScan();
        if (row >= 0)
            localPortListbox->removeRow(row);
    }
    AllListboxListCount();
}

void Window1::viRizuFTPSetting()
{
    m_transfers.ftpModeBool = true;
    if (Canvas4)
        Canvas4->setPixmap(Pictures::get(QStringLiteral("ftpBar")));
    if (ftpHeadingText)
        ftpHeadingText->setText(QStringLiteral("FTP Server:"));
    if (playerPortStaticText)
        playerPortStaticText->setText(QStringLiteral("Server Port: "));
    if (loginSetButton)
        loginSetButton->setVisible(false);
    if (autoRebootCheckBox) {
        autoRebootCheckBox->setVisible(false);
        autoRebootCheckBox->setChecked(false);
    }
    if (rebootOrClearAllButton)
        rebootOrClearAllButton->setText(QStringLiteral("Clear All"));
    if (localPortListbox->rowCount() == 0)
        m_transfers.rebootFileBool = false;
    if (rebootScan() < 0)
        addRebootRow();
    AllListboxListCount();
}

void Window1::addRebootRow()
{
    const int row = localPortListbox->addRow({ filecontrol::rebootName() });
    localPortListbox->setRowPicture(row, Pictures::get(QStringLiteral("INIicon")));
    if (UploadButton)
        UploadButton->setEnabled(true);
}

// ---- events of the connection ----

void Window1::mySocket_LoggedIn()
{
    m_transfers.mySocket->ListFiles(true);
}

void Window1::mySocket_LoginFailed(const FTPResponse &response)
{
    endPending();
    CloseProgress();
    m_transfers.ftpReports->sheet(QStringLiteral("Login Failure"), response.Text);
}

quint64 Window1::listUploadFolder()
{
    // ServerMode uploads go into the folder last listed, and come back to it.
    return m_transfers.mySocket->ListFiles(
        m_transfers.ftpModeBool ? m_transfers.myPath : QStringLiteral("/media/"), false);
}

void Window1::mySocket_OperationCompleted(const FTPQueue &finished)
{
    if (m_transfers.mySocket->IsIdle())
        CloseProgress();
    // A download from the remote list names what did not arrive, as an upload does; the
    // connection stays.
    if (m_playerFilesPage) {
        QString text;
        QList<Dialogs::NameList> lists;
        if (m_playerFilesPage->downloadReport(finished, &text, &lists))
            m_transfers.ftpReports->message(text, QString(), lists, QStringLiteral("\n\n"));
        // A cancelled delete: the folder is listed again and what is gone is told.
        if (m_playerFilesPage->deleteStepCompleted(finished))
            return;
    }
    // A completion finishes the pending operation only when it is that operation's own.
    const bool own = m_transfers.QueueOperation == 0 || finished.id() == m_transfers.QueueOperation;
    const int pending = own ? m_transfers.QueueID : int(QueueNone);
    if (own)
        endPending();
    // An upload goes on from here (the REBOOT file or the reboot request it held back, the
    // listing of its folder) and ends with its report: the page's upload decides.
    if (m_playerFilesPage && m_playerFilesPage->uploadRun()->stepCompleted(finished, pending == QueueUpload))
        return;
    const bool ok = finished.succeeded();
    // A refused operation of the connection itself has had its sheet (ProtocolError).
    // A datalog fetch whose files could not be kept on this computer is told by its page.
    const bool toldByDatalogPage = pending == QueueDatalog && !finished.localError().isEmpty();
    if (!ok && pending != QueueNone && !finished.startedOnConnection() && !toldByDatalogPage)
        m_transfers.ftpReports->sheet(QStringLiteral("Protocol Error"), finished.failedItems());

    switch (pending) {
    case QueueLoginChange:
        if (!ok)
            break;
        // The connection ends once the operator has read why.
        m_transfers.ftpReports->notice(
            QStringLiteral("The username and password have changed. Please login again."), [this] {
                m_transfers.mySocket->Disconnect();
                if (FileList)
                    FileList->deleteAllRows();
            });
        break;
    case QueueDelete:
        m_transfers.mySocket->ListFiles(QString(), false);
        break;
    case QueueDatalog:
        // The logs are opened once this handler has returned: reading them may report.
        QMetaObject::invokeMethod(this, &Window1::openDatalogFromNet, Qt::QueuedConnection);
        if (datalogPage()) {
            netFolderBtn->setDefault(false);
            openingStaticText->hide();
        }
        break;
    case QueueNewDirectory:
        if (m_playerFilesPage)
            m_playerFilesPage->closeNewDirWin();
        m_transfers.mySocket->ListFiles(QString(), false);
        break;
    default:
        break;
    }
}

void Window1::mySocket_FileComplete(
    const QString &, const QString &, const QByteArray &, bool, bool, bool upload, bool)
{
    if (upload)
        m_transfers.mySocket->ListFiles(m_transfers.myPath, false);
}

void Window1::mySocket_DirectoryComplete(const QString &, const QString &, bool, bool, bool upload)
{
    if (upload)
        m_transfers.mySocket->ListFiles(m_transfers.myPath, false);
}

void Window1::mySocket_TransferProgress(double done, double total, double third)
{
    ShowProgress();
    m_transfers.myProgress->Transfer(done, total, third);
}

void Window1::mySocket_ProgressChange(const QString &task, const QString &detail)
{
    ShowProgress();
    m_transfers.myProgress->Update(task, detail);
}

void Window1::mySocket_TimedOut(const QString &, const FTPResponse &)
{
    QString text
        = QStringLiteral("The server exceeded the %1 second timeout.").arg(m_transfers.mySocket->Timeout());
    UploadRun::CutOff cut;
    if (m_playerFilesPage)
        cut = m_playerFilesPage->uploadRun()->cutOff();
    endPending();
    CloseProgress();
    m_transfers.ftpReports->sheet(QStringLiteral("Connection closed"), text + cut.note, cut.lists);
}

void Window1::mySocket_ProtocolError(const FTPResponse &response)
{
    dropProgress();
    // A refused step of an upload (its listing, its reboot request) is told in its report.
    if (m_playerFilesPage && m_playerFilesPage->uploadRun()->takeRefusal())
        return;
    m_transfers.ftpReports->sheet(QStringLiteral("Protocol Error"), response.Text);
}

void Window1::mySocket_TCPError(int code)
{
    const QString text = QStringLiteral("A TCP Error %1 was encountered.").arg(code);
    // An upload cut off: what is and what is not on the other side.
    UploadRun::CutOff cut;
    if (m_playerFilesPage)
        cut = m_playerFilesPage->uploadRun()->cutOff();
    endPending();
    CloseProgress();
    m_transfers.ftpReports->sheet(QStringLiteral("Connection Lost"), text + cut.note, cut.lists);
}

void Window1::mySocket_AbortSuccess()
{
    CloseProgress();
}

void Window1::mySocket_AbortUnanswered()
{
    // The connection is closed: the operator may connect again at once.
    const QString text = QStringLiteral("The server did not answer the cancel, so the connection was closed.");
    UploadRun::CutOff cut;
    if (m_playerFilesPage)
        cut = m_playerFilesPage->uploadRun()->cutOff();
    endPending();
    CloseProgress();
    // The operator asked for the cancel: the sheet's window says so, not "Error".
    m_transfers.ftpReports->sheet(
        QStringLiteral("Connection closed"), text + cut.note, cut.lists, QStringLiteral("Cancelled - Marlow 2"));
}

// ---- Cancel of FTP work (the progress window) ----

void Window1::AbortTransfer()
{
    if (m_transfers.mySocket->isLoggedIn()) {
        m_transfers.mySocket->Abort(true);
        return;
    }
    CloseProgress();
    m_transfers.mySocket->Disconnect();
}

} // namespace marlow2
