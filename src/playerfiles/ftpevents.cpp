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
    ftpReports = new FtpReports(this);
    mySocket = new FTPSocket(this);
    mySocket->setObjectName(QStringLiteral("mySocket"));
    connect(mySocket, &FTPSocket::LoggedIn, this, &Window1::mySocket_LoggedIn);
    connect(mySocket, &FTPSocket::LoginFailed, this, &Window1::mySocket_LoginFailed);
    connect(mySocket, &FTPSocket::OperationCompleted, this, &Window1::mySocket_OperationCompleted);
    connect(mySocket, &FTPSocket::FileComplete, this, &Window1::mySocket_FileComplete);
    connect(mySocket, &FTPSocket::DirectoryComplete, this, &Window1::mySocket_DirectoryComplete);
    connect(mySocket, &FTPSocket::TransferProgress, this, &Window1::mySocket_TransferProgress);
    connect(mySocket, &FTPSocket::ProgressChange, this, &Window1::mySocket_ProgressChange);
    connect(mySocket, &FTPSocket::TimedOut, this, &Window1::mySocket_TimedOut);
    connect(mySocket, &FTPSocket::ProtocolError, this, &Window1::mySocket_ProtocolError);
    connect(mySocket, &FTPSocket::TCPError, this, &Window1::mySocket_TCPError);
    connect(mySocket, &FTPSocket::AbortSuccess, this, &Window1::mySocket_AbortSuccess);
    connect(mySocket, &FTPSocket::AbortUnanswered, this, &Window1::mySocket_AbortUnanswered);

    m_shellHooks.mySocketIsConnected = [this] { return mySocket->IsConnected(); };
    m_shellHooks.mySocketDisconnect = [this] { mySocket->Disconnect(); };
}

bool Window1::Start(const QString &host, int port, const QString &user, const QString &password, bool secure)
{
    if (secure)
        mySocket->setConnectionType(3);
    if (mySocket->Login(host, port, user, password))
        return true;
    ftpReports->sheet(QStringLiteral("Login Failure"),
        mySocket->lastRefusal() == FTPSocket::Refusal::BadArgument
            ? QStringLiteral("The address, port, user name or password cannot be used.")
            : QStringLiteral("The connection could not be started."));
    return false;
}

void Window1::endPending()
{
    QueueID = QueueNone;
    QueueOperation = 0;
}

bool Window1::performQueue(const FTPQueue &queue, int pending)
{
    const quint64 id = mySocket->Perform(queue);
    if (!id)
        return false;
    QueueID = pending;
    QueueOperation = id;
    return true;
}

void Window1::disconnectFTPButton_Action()
{
    // Also while work runs, whatever the server does: the work ends with the connection, an
    // upload with its report.
    if (m_playerFilesPage)
        m_playerFilesPage->disconnecting();
    mySocket->Disconnect();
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
            rebootFileBool = true;
            return row;
        }
        rebootFileBool = false;
    }
    return -1;
}

void Window1::zkRemotePlayerSetting()
{
    ftpModeBool = false;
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
    ftpModeBool = true;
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
        rebootFileBool = false;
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
    mySocket->ListFiles(true);
}

void Window1::mySocket_LoginFailed(const FTPResponse &response)
{
    endPending();
    CloseProgress();
    ftpReports->sheet(QStringLiteral("Login Failure"), response.Text);
}

quint64 Window1::listUploadFolder()
{
    // ServerMode uploads go into the folder last listed, and come back to it.
    return mySocket->ListFiles(ftpModeBool ? myPath : QStringLiteral("/media/"), false);
}

void Window1::mySocket_OperationCompleted(const FTPQueue &finished)
{
    if (mySocket->IsIdle())
        CloseProgress();
    // A download from the remote list names what did not arrive, as an upload does; the
    // connection stays.
    if (m_playerFilesPage) {
        QString text, informative;
        if (m_playerFilesPage->downloadReport(finished, &text, &informative))
            ftpReports->message(text, informative);
        // A cancelled delete: the folder is listed again and what is gone is told.
        if (m_playerFilesPage->deleteStepCompleted(finished))
            return;
    }
    // A completion finishes the pending operation only when it is that operation's own.
    const bool own = QueueOperation == 0 || finished.id() == QueueOperation;
    const int pending = own ? QueueID : int(QueueNone);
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
        ftpReports->sheet(QStringLiteral("Protocol Error"), finished.failedItems().join(QLatin1Char('\n')));

    switch (pending) {
    case QueueLoginChange:
        if (!ok)
            break;
        // The connection ends once the operator has read why.
        ftpReports->notice(
            QStringLiteral("The username and password have changed. Please login again."), [this] {
                mySocket->Disconnect();
                if (FileList)
                    FileList->deleteAllRows();
            });
        break;
    case QueueDelete:
        mySocket->ListFiles(QString(), false);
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
        mySocket->ListFiles(QString(), false);
        break;
    default:
        break;
    }
}

void Window1::mySocket_FileComplete(
    const QString &, const QString &, const QByteArray &, bool, bool, bool upload, bool)
{
    if (upload)
        mySocket->ListFiles(myPath, false);
}

void Window1::mySocket_DirectoryComplete(const QString &, const QString &, bool, bool, bool upload)
{
    if (upload)
        mySocket->ListFiles(myPath, false);
}

void Window1::mySocket_TransferProgress(double done, double total, double third)
{
    ShowProgress();
    myProgress->Transfer(done, total, third);
}

void Window1::mySocket_ProgressChange(const QString &task, const QString &detail)
{
    ShowProgress();
    myProgress->Update(task, detail);
}

void Window1::mySocket_TimedOut(const QString &, const FTPResponse &)
{
    QString text = QStringLiteral("The server exceeded the %1 second timeout.").arg(mySocket->Timeout());
    if (m_playerFilesPage)
        text += m_playerFilesPage->uploadRun()->cutOff();
    endPending();
    CloseProgress();
    ftpReports->sheet(QStringLiteral("Connection closed"), text);
}

void Window1::mySocket_ProtocolError(const FTPResponse &response)
{
    dropProgress();
    // A refused step of an upload (its listing, its reboot request) is told in its report.
    if (m_playerFilesPage && m_playerFilesPage->uploadRun()->takeRefusal())
        return;
    ftpReports->sheet(QStringLiteral("Protocol Error"), response.Text);
}

void Window1::mySocket_TCPError(int code)
{
    QString text = QStringLiteral("A TCP Error %1 was encountered.").arg(code);
    // An upload cut off: what is and what is not on the other side.
    if (m_playerFilesPage)
        text += m_playerFilesPage->uploadRun()->cutOff();
    endPending();
    CloseProgress();
    ftpReports->sheet(QStringLiteral("Connection Lost"), text);
}

void Window1::mySocket_AbortSuccess()
{
    CloseProgress();
}

void Window1::mySocket_AbortUnanswered()
{
    // The connection is closed: the operator may connect again at once.
    QString text = QStringLiteral("The server did not answer the cancel, so the connection was closed.");
    if (m_playerFilesPage)
        text += m_playerFilesPage->uploadRun()->cutOff();
    endPending();
    CloseProgress();
    // The operator asked for the cancel: the sheet's window says so, not "Error".
    ftpReports->sheet(QStringLiteral("Connection closed"), text, QStringLiteral("Cancelled - Marlow 2"));
}

// ---- Cancel of FTP work (the progress window) ----

void Window1::AbortTransfer()
{
    if (mySocket->isLoggedIn()) {
        mySocket->Abort(true);
        return;
    }
    CloseProgress();
    mySocket->Disconnect();
}

} // namespace marlow2
