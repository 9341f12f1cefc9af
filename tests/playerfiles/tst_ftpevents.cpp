// The main window's FTP handlers and pending operations against a real FTP server on
// loopback, and the two file-control modes.

#include "app/app.h"
#include "app/errorwin.h"
#include "app/window1.h"
#include "ftpreportskit.h"
#include "ftptestkit.h"
#include "guitestmain.h"
#include "playerfiles/ftpreports.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/progresswin.h"
#include "playerfiles/remotefilelist.h"
#include "ui/scripteddialogs.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/playerfilespage.h"
#include "datalog/datalogpage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace marlow2;
using namespace marlow2::test;

// Runs the main window's FTP handlers and queued operations against one loopback FTP server and
// one App, both shared by every case. init puts the transfer state back between cases, so a case
// may leave the connection open or closed. Cases read outcomes from the event log, from sheets
// taken off the window with takeSheets, from scripted dialogs and from the member controls below.
class TestFtpEvents : public QObject
{
    Q_OBJECT

    std::unique_ptr<PyFtpServer> server;
    // Destroyed explicitly in cleanupTestCase, after the page pointers to the controls below are
    // cleared and before the server goes.
    std::unique_ptr<App> app;
    Window1 *w = nullptr;
    // initTestCase points the pages' file list, Upload button, Auto Reboot box and the two labels
    // at these members, so a case can set them and read what the handlers did to them.
    RemoteFileList fileList;
    QPushButton upload;
    QCheckBox autoReboot;
    QLabel opening;
    QLabel portText;

    // Logs in as op with the right password. Returns true only once two completions have come, the
    // login's and then the first listing's, and the socket reports being logged in. A refused
    // Start or a failed wait gives false.
    bool connectAndList()
    {
        // Made before Start so that no completion of this login can come while nothing is
        // recording.
        FtpEventLog log(w->transferState().mySocket);
        if (!w->ftp()->Start(QStringLiteral("127.0.0.1"), server->port, QStringLiteral("op"),
                QStringLiteral("secret"), false))
            return false;
        // the login's completion, then the first listing's
        return log.waitCompletion() && log.waitCompletion() && w->transferState().mySocket->isLoggedIn();
    }

    // Writes data as a file at name under the server's root, making its folders first so that a
    // nested name such as /datalog/d.txt works. QVERIFY here returns from this helper only, so the
    // calling case keeps running after a failed open. The file is closed when f leaves scope.
    void writeServerFile(const QString &name, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(server->root() + name).absolutePath());
        QFile f(server->root() + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

private Q_SLOTS:
    void initTestCase()
    {
        server = std::make_unique<PyFtpServer>();
        QVERIFY(server->port > 0);
        app = std::make_unique<App>();
        w = app->window1();
        w->show();
        w->buildToolsTabs(); // before its controls are replaced by the stand-ins
        w->playerFilesPage()->FileList = &fileList;
        w->playerFilesPage()->UploadButton = &upload;
        w->playerFilesPage()->autoRebootCheckBox = &autoReboot;
        w->datalogPage()->openingStaticText = &opening;
        w->playerFilesPage()->playerPortStaticText = &portText;
    }

    // Undoes initTestCase in reverse. The pages are unhooked from the member controls before the
    // App and its window are destroyed, and the server is stopped last, once nothing can still be
    // connected to it.
    void cleanupTestCase()
    {
        w->playerFilesPage()->FileList = nullptr;
        w->playerFilesPage()->UploadButton = nullptr;
        w->playerFilesPage()->autoRebootCheckBox = nullptr;
        w->datalogPage()->openingStaticText = nullptr;
        w->playerFilesPage()->playerPortStaticText = nullptr;
        app.reset();
        server.reset();
    }

    // Each case starts disconnected, with no operation pending, in player mode (ftpModeBool false)
    // and with Auto Reboot unticked. takeSheets drops any sheet a previous case left on the
    // window, so a case's own count of sheets starts at zero.
    void init()
    {
        w->transferState().mySocket->Disconnect();
        w->transferState().QueueID = 0;
        w->transferState().QueueOperation = 0;
        w->transferState().ftpModeBool = false;
        autoReboot.setChecked(false);
        takeSheets(w);
    }

    // Records the progress window's task text on each ProgressChange, so the first entry shows
    // what the login put up first. After the listing the window still exists but is hidden.
    void loginShowsProgressThenLists()
    {
        QStringList tasks;
        connect(w->transferState().mySocket, &FTPSocket::ProgressChange, this, [&] {
            if (w->transferState().myProgress)
                tasks << w->transferState().myProgress->TaskField->text();
        });
        QVERIFY(connectAndList());
        QCOMPARE(tasks.first(), QStringLiteral("Logging In..."));
        QVERIFY(w->transferState().myProgress && !w->transferState().myProgress->isVisible());
        QVERIFY(w->shellHooks().mySocketIsConnected());
        // The shell hooks act on the same socket: disconnecting through them closes the connection
        // the controller opened.
        w->shellHooks().mySocketDisconnect();
        QVERIFY(!w->transferState().mySocket->IsConnected());
        // The lambda holds tasks by reference; without this, a ProgressChange in a later case
        // would write into a list that no longer exists.
        disconnect(w->transferState().mySocket, &FTPSocket::ProgressChange, this, nullptr);
    }

    // Each error path here shows one sheet: a refused password, a port out of range, a time-out, a
    // TCP error and a protocol error. The refused password, the time-out and the TCP error are
    // also seen to clear a pending operation. The last three handlers are called on the controller
    // directly, so no server is involved.
    void refusedLoginAndErrorTexts()
    {
        w->transferState().QueueID = FtpController::QueueUpload;
        FtpEventLog log(w->transferState().mySocket);
        QVERIFY(w->ftp()->Start(
            QStringLiteral("127.0.0.1"), server->port, QStringLiteral("op"), QStringLiteral("nope"), false));
        QVERIFY(log.waitCompletion());
        const QStringList sheets = takeSheets(w);
        QCOMPARE(sheets.size(), 1);
        // The sheet keeps the server's reply after the prefix, so only its start, with the code
        // 530, is compared.
        QVERIFY2(sheets[0].startsWith(QStringLiteral("Login Failure: 530 ")), qPrintable(sheets[0]));
        QCOMPARE(w->transferState().QueueID, 0); // an error ends the pending operation

        // 70000 is beyond the 16-bit port range; Start refuses it and still shows a sheet.
        QVERIFY(
            !w->ftp()->Start(QStringLiteral("127.0.0.1"), 70000, QStringLiteral("op"), QStringLiteral("x"), false));
        QCOMPARE(takeSheets(w).size(), 1);

        w->transferState().QueueID = FtpController::QueueDelete;
        w->ftp()->mySocket_TimedOut(QStringLiteral("LIST"), FTPResponse());
        w->ftp()->mySocket_TCPError(102);
        QCOMPARE(takeSheets(w),
            QStringList({ QStringLiteral("Connection closed: The server exceeded the 30 second timeout."),
                QStringLiteral("Connection Lost: A TCP Error 102 was encountered.") }));
        QCOMPARE(w->transferState().QueueID, 0);
        // A progress window is put up so that the protocol error can be seen to take it away:
        // myProgress is null afterwards. The reply text reaches the sheet as it came, markup
        // included.
        w->ftp()->ShowProgress();
        w->ftp()->mySocket_ProtocolError(FTPResponse { 550, QStringLiteral("550 <b>No</b>") });
        QVERIFY(!w->transferState().myProgress);
        QCOMPARE(takeSheets(w), QStringList({ QStringLiteral("Protocol Error: 550 <b>No</b>") }));
    }

    // Three uploads run with a /.Reboot file on the server: Auto Reboot unticked and done, ticked
    // with a failed item, and ticked and done. Only the last one deletes /.Reboot and leaves
    // Upload disabled.
    void uploadThenAutoReboot()
    {
        QVERIFY(connectAndList());
        QTemporaryDir local;
        QFile f(local.path() + QStringLiteral("/A.PLL"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("pll");
        f.close();
        // An empty /.Reboot, so the last part can show it deleted and the failed part can show it
        // kept; /media must exist for the good upload.
        writeServerFile(QStringLiteral("/.Reboot"), "");
        QDir(server->root()).mkpath(QStringLiteral("media"));

        // Auto Reboot not ticked: the completion lists /media/ and enables Upload
        ScriptedDialogs dialogs;
        FTPQueue q;
        q.UploadFile(f.fileName(), QStringLiteral("/media/A.PLL"));
        upload.setEnabled(false);
        FtpEventLog log(w->transferState().mySocket);
        QVERIFY(w->ftp()->performQueue(q, FtpController::QueueUpload));
        QCOMPARE(w->transferState().QueueID, int(FtpController::QueueUpload));
        // busy: the next one is refused and sets nothing
        QVERIFY(!w->ftp()->performQueue(q, FtpController::QueueDelete));
        QCOMPARE(w->transferState().QueueID, int(FtpController::QueueUpload));
        QVERIFY(log.waitCompletion());
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(upload.isEnabled());
        QVERIFY(log.waitCompletion()); // the listing of /media/
        QCOMPARE(log.listing.Path, QStringLiteral("/media"));
        QVERIFY(takeSheets(w).isEmpty());

        // a failed item: the folder is listed again, then the report names the item and says
        // that no reboot was requested; Upload is enabled again, the connection stays
        autoReboot.setChecked(true);
        upload.setEnabled(false);
        FTPQueue bad;
        bad.UploadFile(f.fileName(), QStringLiteral("/nowhere/A.PLL"));
        // /nowhere is never created on the server, so storing there fails with 550.
        QVERIFY(w->ftp()->performQueue(bad, FtpController::QueueUpload));
        QVERIFY(log.waitCompletion());
        QVERIFY(log.waitCompletion()); // the listing of /media/
        QTRY_COMPARE(dialogs.texts(),
            QStringList { QStringLiteral("The upload is incomplete. No reboot was requested.") });
        QVERIFY2(
            dialogs.shown().last().informative.startsWith(QStringLiteral("Not stored:\n/nowhere/A.PLL: 550")),
            qPrintable(dialogs.shown().last().informative));
        QVERIFY(takeSheets(w).isEmpty());
        QVERIFY(upload.isEnabled());
        QVERIFY(w->transferState().mySocket->isLoggedIn());
        // The failed run asked for no reboot, so /.Reboot is still on the server.
        QVERIFY(QFileInfo::exists(server->root() + QStringLiteral("/.Reboot")));

        // Auto Reboot ticked and all done: /.Reboot is deleted, Upload stays disabled
        upload.setEnabled(false);
        QVERIFY(w->ftp()->performQueue(q, FtpController::QueueUpload));
        QVERIFY(log.waitCompletion());
        QVERIFY(log.waitCompletion()); // the delete's own completion
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/.Reboot")));
        // With the reboot asked for, Upload is left disabled, unlike in the unticked run.
        QVERIFY(!upload.isEnabled());
        QCOMPARE(w->transferState().QueueID, 0);
    }

    // A login-change upload ends the session: its message shows only after the handler returns,
    // the connection is closed and the file list is emptied. After a new login, a datalog download
    // hides the opening label and fetches the folder to local disk.
    void loginChangeAndDatalog()
    {
        QVERIFY(connectAndList());
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        QFile f(local.path() + QStringLiteral("/usr.kp4"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        writeServerFile(QStringLiteral("/datalog/d.txt"), "log");
        FTPListItem shown;
        shown.Name = QStringLiteral("x");
        // One row in the file list, so that the login change can be seen to empty it.
        fileList.rows()->setListing(FTPListing(QStringLiteral("/"), { shown }));
        QCOMPARE(fileList.rows()->addRows(1), 1);

        FtpEventLog log(w->transferState().mySocket);
        FTPQueue q;
        q.UploadFile(f.fileName(), QStringLiteral("/usr.kp4"));
        QVERIFY(w->ftp()->performQueue(q, FtpController::QueueLoginChange));
        QVERIFY(log.waitCompletion());
        // the message comes once the handler has returned; the connection ends after it
        QTRY_COMPARE(dialogs.texts(),
            QStringList({ QStringLiteral("The username and password have changed. Please login again.") }));
        QVERIFY(!w->transferState().mySocket->IsConnected());
        QCOMPARE(fileList.rowCount(), 0);

        // The login change closed the connection, so a fresh login is needed before the datalog
        // run.
        QVERIFY(connectAndList());
        // Shown here so that the datalog completion can be seen to hide it.
        opening.show();
        FTPQueue d;
        d.DownloadDirectory(QStringLiteral("/datalog"), local.path() + QStringLiteral("/datalog"));
        QVERIFY(w->ftp()->performQueue(d, FtpController::QueueDatalog));
        QVERIFY(log.waitCompletion());
        QVERIFY(opening.isHidden());
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(QFileInfo::exists(local.path() + QStringLiteral("/datalog/d.txt")));
    }

    // Cancel in two states: connected but not yet greeted, and in the middle of a download after
    // login. Before login the connection closes at once; after it the connection stays and only
    // the operation ends.
    void cancelBeforeAndAfterLogin()
    {
        // a server that takes the connection and says nothing: Cancel closes it at once
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        QVERIFY(w->ftp()->Start(QStringLiteral("127.0.0.1"), mute.serverPort(), QStringLiteral("op"),
            QStringLiteral("x"), false));
        QTRY_VERIFY(w->transferState().mySocket->IsConnected());
        QVERIFY(w->transferState().myProgress && w->transferState().myProgress->isVisible());
        QTest::mouseClick(w->transferState().myProgress->AbortButton, Qt::LeftButton);
        QVERIFY(!w->transferState().mySocket->IsConnected());
        QVERIFY(!w->transferState().myProgress->isVisible());
        // The Abort button is enabled again afterwards, so the same progress window can cancel the
        // next operation.
        QVERIFY(w->transferState().myProgress->AbortButton->isEnabled());

        // after the login: the server holds the download after its first block, so Cancel
        // comes while it runs; AbortSuccess hides the window, the connection stays
        writeServerFile(QStringLiteral("/big.bin"), QByteArray(4 << 20, 'h'));
        QVERIFY(connectAndList());
        QTemporaryDir local;
        FTPQueue q;
        q.DownloadFile(QStringLiteral("/big.bin"), local.path() + QStringLiteral("/big.bin"));
        FtpEventLog log(w->transferState().mySocket);
        server->hold();
        QVERIFY(w->ftp()->performQueue(q, FtpController::QueueDatalog));
        // lastDone above 0 means some bytes have arrived, so the download is under way when Escape
        // is pressed.
        QTRY_VERIFY(log.lastDone > 0);
        QVERIFY(w->transferState().myProgress->isVisible());
        // Escape on the progress window cancels like its Abort button; QueueID is cleared at once,
        // before the abort's completion arrives.
        QTest::keyClick(w->transferState().myProgress, Qt::Key_Escape);
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(log.waitCompletion());
        // Released only after the completion has come, so the download cannot have finished before
        // the abort took effect.
        server->release();
        QVERIFY(log.events.contains(QStringLiteral("AbortSuccess")));
        QCOMPARE(log.finished.Item(0).result, FTPQueue::Result::Aborted);
        QVERIFY(!w->transferState().myProgress->isVisible());
        QVERIFY(w->transferState().mySocket->isLoggedIn());
        QVERIFY(takeSheets(w).isEmpty());
        // No partial big.bin is left in the local folder; hidden files are listed too.
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Later cases share the server root, so the 4 MiB file is removed here.
        QFile::remove(server->root() + QStringLiteral("/big.bin"));
    }

    // viRizuFTPSetting sets ftpModeBool and the "Server Port: " label, unticks Auto Reboot and
    // adds one REBOOT row. zkRemotePlayerSetting clears the flag, sets "Player Port: " and removes
    // only that row.
    void modes()
    {
        ListBox *list = w->localPortListbox();
        list->deleteAllRows();
        upload.setEnabled(false);
        autoReboot.setChecked(true);
        w->ftp()->viRizuFTPSetting();
        QVERIFY(w->transferState().ftpModeBool);
        QCOMPARE(portText.text(), QStringLiteral("Server Port: "));
        QVERIFY(!autoReboot.isChecked());
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->cell(0, 0), QStringLiteral("REBOOT"));
        QVERIFY(upload.isEnabled());
        // no second REBOOT row; Upload is not touched
        upload.setEnabled(false);
        // With REBOOT already present, the second call adds no row: REBOOT and A.MP4 make two.
        list->addRow({ QStringLiteral("A.MP4") });
        w->ftp()->viRizuFTPSetting();
        QCOMPARE(list->rowCount(), 2);
        QVERIFY(!upload.isEnabled());
        // PlayerMode removes only that row
        list->insertRow(0, { QStringLiteral("B.MP4") });
        w->ftp()->zkRemotePlayerSetting();
        QVERIFY(!w->transferState().ftpModeBool);
        QCOMPARE(portText.text(), QStringLiteral("Player Port: "));
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->cell(0, 0), QStringLiteral("B.MP4"));
        QCOMPARE(list->cell(1, 0), QStringLiteral("A.MP4"));
        list->deleteAllRows();
    }
};

MARLOW2_GUI_TEST_MAIN(TestFtpEvents)
#include "tst_ftpevents.moc"
