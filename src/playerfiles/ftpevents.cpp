// The main window's FTP connection: its creation, the login, the two file-control modes,
// the Disconnect button, the handlers of the connection's events with the pending
// operation QueueID, and the FTP side of the progress window's Cancel.

#include "app/window1.h"
#include "deploy/deploycolumns.h"
#include "playerfiles/filecontrolrules.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/progresswin.h"
#include "ui/dialogs.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace marlow2 {

namespace {

// What a cancelled or dropped upload leaves on the other side.
QString partFileText(bool serverMode)
{
    return serverMode ? QStringLiteral("The server holds only part of this file:")
                      : QStringLiteral("The player holds only part of this file:");
}

} // namespace

void Window1::createFtpConnection()
{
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

    m_shellHooks.mySocketIsConnected = [this] { return mySocket->IsConnected(); };
    m_shellHooks.mySocketDisconnect = [this] { mySocket->Disconnect(); };
}

bool Window1::Start(const QString &host, int port, const QString &user, const QString &password, bool secure)
{
    if (secure)
        mySocket->setConnectionType(3);
    if (mySocket->Login(host, port, user, password))
        return true;
    ShowError(QStringLiteral("Login Failure"),
        mySocket->lastRefusal() == FTPSocket::Refusal::BadArgument
            ? QStringLiteral("The address, port, user name or password cannot be used.")
            : QStringLiteral("The connection could not be started."));
    return false;
}

void Window1::endPending()
{
    QueueID = QueueNone;
    QueueOperation = 0;
    uploadLeftRowsOut = false;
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
    mySocket->Disconnect();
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
    ShowError(QStringLiteral("Login Failure"), response.Text);
}

void Window1::listUploadFolder()
{
    // ServerMode uploads go into the folder last listed, and come back to it.
    mySocket->ListFiles(ftpModeBool ? myPath : QStringLiteral("/media/"), false);
}

void Window1::mySocket_OperationCompleted(const FTPQueue &finished)
{
    if (mySocket->IsIdle())
        CloseProgress();
    QStringList cut;
    for (int i = 0; i < finished.Count(); ++i) {
        if (finished.Item(i).result == FTPQueue::Result::Aborted && !finished.Item(i).cutShort.isEmpty())
            cut << finished.Item(i).cutShort;
    }
    if (!cut.isEmpty()) {
        // A cancelled upload: the file it was sending is only partly on the other side. The
        // list under the message shows nothing until the folder is listed again.
        if (FileList)
            FileList->deleteAllRows();
        listUploadFolder();
        Dialogs::instance().message(this,
            QStringLiteral("The upload was cancelled. ") + partFileText(ftpModeBool),
            cut.join(QLatin1Char('\n')));
    }
    // A download from the remote list names what did not arrive, as an upload does.
    if (m_playerFilesPage) {
        const QStringList failed = m_playerFilesPage->downloadFailures(finished);
        if (!failed.isEmpty())
            ShowError(QStringLiteral("Protocol Error"), failed.join(QLatin1Char('\n')));
    }
    // A completion finishes the pending operation only when it is that operation's own.
    if (QueueOperation != 0 && finished.id() != QueueOperation)
        return;
    const int pending = QueueID;
    const bool rowsLeftOut = uploadLeftRowsOut;
    endPending();
    const bool ok = finished.succeeded();
    // A refused operation of the connection itself has had its sheet (ProtocolError).
    if (!ok && pending != QueueNone && !finished.startedOnConnection())
        ShowError(QStringLiteral("Protocol Error"), finished.failedItems().join(QLatin1Char('\n')));

    const bool autoReboot = autoRebootCheckBox && autoRebootCheckBox->isChecked();
    switch (pending) {
    case QueueUpload:
        // The server's REBOOT file goes up last, after a whole upload only.
        if (m_playerFilesPage && m_playerFilesPage->sendRebootMarker(finished, ok && !rowsLeftOut))
            break;
        // The player restarts only on a whole upload: every row sent and taken.
        if (ok && autoReboot && !rowsLeftOut) {
            mySocket->Delete(QStringLiteral("/.Reboot"), false);
            break;
        }
        listUploadFolder();
        if (UploadButton)
            UploadButton->setEnabled(true);
        break;
    case QueueLoginChange:
        if (!ok)
            break;
        Dialogs::instance().message(
            this, QStringLiteral("The username and password have changed. Please login again."));
        mySocket->Disconnect();
        if (FileList)
            FileList->deleteAllRows();
        break;
    case QueueDelete:
        mySocket->ListFiles(QString(), false);
        break;
    case QueueDatalog:
        openDatalogFromNet();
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
    endPending();
    CloseProgress();
    ShowError(QStringLiteral("Connection closed"),
        QStringLiteral("The server exceeded the %1 second timeout.").arg(mySocket->Timeout()));
}

void Window1::mySocket_ProtocolError(const FTPResponse &response)
{
    dropProgress();
    ShowError(QStringLiteral("Protocol Error"), response.Text);
}

void Window1::mySocket_TCPError(int code)
{
    endPending();
    CloseProgress();
    QString text = QStringLiteral("A TCP Error %1 was encountered.").arg(code);
    const QStringList cut = mySocket->cutShortFiles();
    if (!cut.isEmpty()) {
        // The connection dropped in the middle of a file: it is only partly on the other side.
        text += QLatin1Char(' ') + partFileText(ftpModeBool) + QLatin1Char('\n') + cut.join(QLatin1Char('\n'));
    }
    ShowError(QStringLiteral("Connection Lost"), text);
}

void Window1::mySocket_AbortSuccess()
{
    CloseProgress();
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
