// How each transfer of the player-file page ends, told as it happened: an upload (files, a
// folder, the REBOOT file, the reboot request), a delete, a download and the datalog fetch,
// each stopped by Cancel, a time-out or a lost connection, against the real pyftpdlib server
// and, for the endings it will not produce on demand (a command left unanswered, data taken
// but never confirmed, a size that changed since the listing), a small server in memory.

#include "app/app.h"
#include "app/errorwin.h"
#include "app/window1.h"
#include "changingsource.h"
#include "core/filetexts.h"
#include "core/folders.h"
#include "datalog/datalogpage.h"
#include "core/safefile.h"
#include "fatcard.h"
#include "ftppagekit.h"
#include "ftptestkit.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "loophold.h"
#include "core/mediumtask.h"
#include "core/targetfolder.h"
#include "memoryftpserver.h"
#include "removedwhileopen.h"
#include "testmount.h"
#include "playerfiles/connectwin.h"
#include "playerfiles/ftplocalfile.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/progresswin.h"
#include "playerfiles/uploadrun.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"
#include "playerfiles/remotefilelist.h"
#include "shownboxes.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace marlow2;
using namespace marlow2::test;

namespace {

// The operator's Cancel: Escape on the progress window once it is up.
void cancel(Window1 *w)
{
    QTRY_VERIFY_WITH_TIMEOUT(
        w->transferState().myProgress && w->transferState().myProgress->isVisible(), 20000);
    QTest::keyClick(w->transferState().myProgress, Qt::Key_Escape);
}

// A share of the test's own in dir (a FUSE mount in the test's namespace) holding B2.jpg
// with bytes. A request it holds longer than 20 s was waited for where nothing may wait:
// let through, it makes overheld() true.
std::unique_ptr<TestMount> shareHolding(const QTemporaryDir &dir, const QByteArray &bytes)
{
    auto mount = std::make_unique<TestMount>(
        dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("share")));
    mount->setGuardTime(20000);
    if (mount->mounted())
        writeFile(mount->backing() + QStringLiteral("/B2.jpg"), bytes);
    return mount;
}

// The test's own share holding B2.jpg with bytes (shareHolding), as dir, share and mount in
// the test function; the test is skipped where FUSE cannot be had (QSKIP must be in the test
// function itself).
#define MOUNT_SHARE_HOLDING(bytes)                                                              \
    QByteArray why;                                                                            \
    if (!canMountFuse(&why))                                                                   \
        QSKIP(why.constData());                                                                \
    QTemporaryDir dir;                                                                         \
    const auto share = shareHolding(dir, bytes);                                               \
    [[maybe_unused]] TestMount &mount = *share;                                                \
    QVERIFY2(mount.mounted(), mount.reason().constData())

} // namespace

// The script's answers are recorded, and each box is the real one, over the window.
class RealMessages : public ScriptedDialogs
{
public:
    int showMessage(QWidget *parent, const MessageRequest &request) override
    {
        ScriptedDialogs::showMessage(parent, request);
        return Dialogs::showMessage(parent, request);
    }
};

class TestTransferEndings : public QObject
{
    Q_OBJECT

    // A freeze fails the run with every thread's stack.

private Q_SLOTS:
    // Cancel (or the page's Disconnect) while the server has left a command of the upload
    // unanswered, or has taken the data of a file without confirming it. A file none of whose
    // bytes went, and which the server does not hold, is "not sent", never "held only in
    // part"; a folder nothing of which arrived likewise; a file the server made empty is held
    // in part, and so is one it may have made when the Disconnect leaves nothing to look at;
    // the REBOOT file is told as the server holds it after the cancel; a cancelled reboot
    // request is not a refused one. A Cancel keeps the connection.
    void cancelWhileTheServerWaits_data()
    {
        QTest::addColumn<bool>("disconnect");
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<QStringList>("rows"); // local files, "pack/" a folder
        QTest::addColumn<QString>("unanswered");
        QTest::addColumn<bool>("makesFile");
        QTest::addColumn<QString>("unconfirmed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        const QStringList files { "T1.jpg", "T2.jpg" };
        QTest::newRow("file, player") << false << false << files << "STOR T1.jpg" << false << QString()
                                      << "The upload was cancelled. No reboot was requested."
                                      << "Not sent:\n/media/T1.jpg\n/media/T2.jpg";
        QTest::newRow("file, server") << false << true << files << "STOR T1.jpg" << false << QString()
                                      << "The upload was cancelled. No REBOOT file was stored."
                                      << "Not sent:\n/T1.jpg\n/T2.jpg";
        QTest::newRow("file made empty, server")
            << false << true << files << "STOR T1.jpg" << true << QString()
            << "The upload was cancelled. No REBOOT file was stored."
            << "The server holds only part of this file:\n/T1.jpg\n\nNot sent:\n/T2.jpg";
        QTest::newRow("folder, server")
            << false << true << QStringList { "pack/", "T1.jpg" } << "MKD /pack" << false << QString()
            << "The upload was cancelled. No REBOOT file was stored."
            << "Not sent:\n/pack\n/T1.jpg";
        QTest::newRow("REBOOT left empty")
            << false << true << QStringList() << "STOR REBOOT" << true << QString()
            << "The upload was cancelled. The server holds a REBOOT file "
               "(0 bytes), so the players may restart."
            << "The server holds only part of this file:\n/REBOOT";
        QTest::newRow("REBOOT after the files")
            << false << true << QStringList { "T1.jpg" } << "STOR REBOOT" << true << QString()
            << "The upload was cancelled. The server holds a REBOOT file (0 bytes), so the players may "
               "restart."
            << "The server holds only part of this file:\n/REBOOT";
        QTest::newRow("REBOOT after the files, Disconnect")
            << true << true << QStringList { "T1.jpg" } << "STOR REBOOT" << true << QString()
            << "The upload was stopped by the Disconnect. The REBOOT file may be on the server, so the "
               "players may restart."
            << "Sent:\n/T1.jpg\n\nThe server holds only part of this file:\n/REBOOT";
        QTest::newRow("REBOOT not confirmed")
            << false << true << QStringList() << QString() << false << "STOR REBOOT"
            << "The upload was cancelled. The server holds a REBOOT file (12 bytes), so the players may "
               "restart."
            << "Sent, but not confirmed as stored:\n/REBOOT";
        QTest::newRow("reboot request, player")
            << false << false << QStringList { "T1.jpg" } << "DELE /.Reboot" << false << QString()
            << "Every file arrived. The reboot request was cancelled after it was sent, so the player may "
               "restart."
            << QString();
    }
    void cancelWhileTheServerWaits()
    {
        QFETCH(bool, disconnect);
        QFETCH(bool, serverMode);
        QFETCH(QStringList, rows);
        QFETCH(QString, unanswered);
        QFETCH(bool, makesFile);
        QFETCH(QString, unconfirmed);
        QFETCH(QString, text);
        QFETCH(QString, informative);
        MemoryFtpServer server;
        server.dirs.insert(QStringLiteral("/media"));
        server.put(QStringLiteral("/.Reboot"), QByteArray());
        server.unanswered = [unanswered](const QString &line) { return line == unanswered; };
        server.unansweredStorMakesFile = makesFile;
        server.unconfirmed = [unconfirmed](const QString &line) { return line == unconfirmed; };
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port(), serverMode));
        PlayerFilesPage *page = w->playerFilesPage();
        addUploadRows(w, serverMode, writeLocalFiles(local.path(), rows), QStringLiteral("2"));
        page->autoRebootCheckBox->setChecked(!serverMode);
        w->localPortListbox()->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        if (unconfirmed.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(server.commands.contains(unanswered), 20000);
        else // every byte taken, the data connection closed
            QTRY_VERIFY_WITH_TIMEOUT(server.files.value(QStringLiteral("/REBOOT")) == "Reboot File\n"
                    && server.commands.last() == unconfirmed,
                20000);
        if (disconnect) {
            QTRY_VERIFY_WITH_TIMEOUT(
                w->transferState().myProgress && w->transferState().myProgress->isVisible(), 20000);
            clickThroughWindow(w, page->disconnectFTPButton);
            QVERIFY(!w->transferState().mySocket->IsConnected());
        } else {
            cancel(w);
        }
        QVERIFY(uploadReported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { text });
        QCOMPARE(dialogs.shown().last().informative, informative);
        QVERIFY(!errorSheet(w));
        QCOMPARE(w->transferState().mySocket->isLoggedIn(), !disconnect);
    }

    // A time-out and a lost connection in the middle of a file, alone or in a folder, both
    // name the file cut short, and the folder that arrived in part.
    void cutOffInTheMiddleOfAFile_data()
    {
        QTest::addColumn<bool>("timeOut");
        QTest::addColumn<bool>("inFolder");
        for (const bool inFolder : { false, true }) {
            QTest::addRow("time-out, %s", inFolder ? "folder" : "file") << true << inFolder;
            QTest::addRow("connection lost, %s", inFolder ? "folder" : "file") << false << inFolder;
        }
    }
    void cutOffInTheMiddleOfAFile()
    {
        QFETCH(bool, timeOut);
        QFETCH(bool, inFolder);
        auto server = std::make_unique<PyFtpServer>();
        QVERIFY(server->port > 0);
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server->port, true));
        const QString row = inFolder ? QStringLiteral("pack") : QStringLiteral("big.mpg");
        writeFile(local.path() + (inFolder ? QStringLiteral("/pack/big.mpg") : QStringLiteral("/big.mpg")),
            QByteArray(8 << 20, 'b'));
        w->playerFilesPage()->localPortListbox_DropObject({ local.path() + QLatin1Char('/') + row });
        // looked at off the GUI thread
        QTRY_VERIFY_WITH_TIMEOUT(!w->playerFilesPage()->dropChecking(), 20000);
        QCOMPARE(columnTexts(w->localPortListbox()), (QStringList { "REBOOT", row }));
        FtpEventLog log(w->transferState().mySocket);
        // The server takes the first block of big.mpg and holds it there.
        server->hold();
        QTest::mouseClick(w->playerFilesPage()->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(log.lastDone > 0, 20000);
        if (timeOut)
            w->transferState().mySocket->setReplyTimeout(200);
        else
            server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 20000);
        if (server)
            server->release();
        const QString why = timeOut ? QStringLiteral("No reply from the server.")
                                    : QStringLiteral("The connection was lost.");
        QCOMPARE(errorSheet(w)->TitleField->text(),
            timeOut ? QStringLiteral("Connection closed") : QStringLiteral("Connection Lost"));
        QCOMPARE(errorSheet(w)->MessageField->text(),
            (timeOut ? QStringLiteral("The server exceeded the 1 second timeout.")
                     : QStringLiteral("A TCP Error 102 was encountered."))
                + QStringLiteral(" No REBOOT file was stored.\n\nThe server holds only part of this file:\n")
                + (inFolder ? QStringLiteral(
                                  "/pack/big.mpg\n\nNot stored:\n/pack: only part of the folder arrived (")
                            + why + QLatin1Char(')')
                            : QStringLiteral("/big.mpg")));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // The page's Disconnect in the middle of an upload's second file: the report says what
    // was sent, what the player or server holds only in part and what was not sent, and that
    // the restart held back was not asked for, as the server then holds them. The page is
    // left as a new connection finds it: Upload enabled, and the next upload goes whole.
    void disconnectDuringAnUpload_data()
    {
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::newRow("player") << false
                                << "The upload was stopped by the Disconnect. No reboot was requested."
                                << "Sent:\n/media/a.jpg\n\nThe player holds only part of this file:\n"
                                   "/media/big.mpg\n\nNot sent:\n/media/c.jpg";
        QTest::newRow("server") << true
                                << "The upload was stopped by the Disconnect. No REBOOT file was stored."
                                << "Sent:\n/a.jpg\n\nThe server holds only part of this file:\n/big.mpg\n\n"
                                   "Not sent:\n/c.jpg";
    }
    void disconnectDuringAnUpload()
    {
        QFETCH(bool, serverMode);
        QFETCH(QString, text);
        QFETCH(QString, informative);
        PyFtpServer server;
        QVERIFY(server.port > 0);
        writeFile(server.root() + QStringLiteral("/.Reboot"), QByteArray());
        QDir(server.root()).mkdir(QStringLiteral("media"));
        const QString target = server.root() + (serverMode ? QStringLiteral("/") : QStringLiteral("/media/"));
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, serverMode));
        PlayerFilesPage *page = w->playerFilesPage();
        const QByteArray big(8 << 20, 'b');
        writeFile(local.path() + QStringLiteral("/big.mpg"), big);
        const QStringList files
            = writeLocalFiles(local.path(), { QStringLiteral("a.jpg"), QStringLiteral("c.jpg") });
        addUploadRows(w, serverMode, { files.at(0), local.path() + QStringLiteral("/big.mpg"), files.at(1) },
            QStringLiteral("2"));
        page->autoRebootCheckBox->setChecked(!serverMode);
        w->localPortListbox()->setListIndex(0);
        // The server takes the first block of big.mpg and holds it there: held as its STOR goes.
        bool held = false;
        double taken = 0; // of big.mpg, by the server
        connect(w->transferState().mySocket, &FTPSocket::ProgressChange, this,
            [&](const QString &, const QString &detail) {
                if (!held && detail.contains(QLatin1String("\"big.mpg\""))) {
                    held = true;
                    server.hold();
                }
            });
        connect(w->transferState().mySocket, &FTPSocket::TransferProgress, this,
            [&](double done, double, double) {
                if (held)
                    taken = done;
            });
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(taken > 0, 20000);
        QVERIFY(w->transferState().myProgress->isVisible());
        clickThroughWindow(w, page->disconnectFTPButton);
        server.release();
        QVERIFY(!w->transferState().mySocket->IsConnected());
        QCOMPARE(w->MainPage(), int(MainPage::Deploy));
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.texts().isEmpty(), 20000);
        QCOMPARE(dialogs.texts(), QStringList { text });
        QCOMPARE(dialogs.shown().last().informative, informative);
        QVERIFY(!errorSheet(w));
        // what the server holds is what was said
        QCOMPARE(readFile(target + QStringLiteral("a.jpg")), QByteArray("a.jpg"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target + QStringLiteral("big.mpg")), 20000);
        QVERIFY(QFileInfo(target + QStringLiteral("big.mpg")).size() < big.size());
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("c.jpg")));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("REBOOT")));
        QVERIFY(QFileInfo::exists(server.root() + QStringLiteral("/.Reboot")));
        QVERIFY(w->playerFilesPage()->UploadButton->isEnabled());

        dialogs.clear();
        QVERIFY(connectPage(w, server.port, serverMode));
        QVERIFY(w->playerFilesPage()->UploadButton->isEnabled());
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            readFile(target + QStringLiteral("c.jpg")) == "c.jpg" && w->transferState().mySocket->IsIdle(),
            20000);
        QCOMPARE(readFile(target + QStringLiteral("big.mpg")), big);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // An upload of thousands of files whose report names them all: the box (or the sheet of
    // a lost connection) names of each list what fits its screen and says how many more, and
    // holds the whole report in its details, selectable; it stays within the screen. Ended by
    // the page's Disconnect (what was sent, what is held in part, what was not sent), by the
    // connection lost (the sheet), and with every row left out before anything went.
    void manyNamesReportBounded_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("Disconnect") << "disconnect";
        QTest::newRow("connection lost") << "lost";
        QTest::newRow("every row left out") << "left out";
    }
    void manyNamesReportBounded()
    {
        QFETCH(QString, ending);
        constexpr int kFiles = 5000;
        const bool leftOut = ending == QLatin1String("left out");
        auto server = std::make_unique<PyFtpServer>();
        QVERIFY(server->port > 0);
        QDir(server->root()).mkdir(QStringLiteral("media"));
        // The report is the real box, over the window.
        RealMessages dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server->port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        page->autoRebootCheckBox->setChecked(false);
        QStringList names, paths;
        for (int i = 0; i < kFiles; ++i)
            names << QStringLiteral("f%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (leftOut) {
            for (const QString &name : std::as_const(names))
                paths << local.path() + u'/' + name; // none of them is there
        } else {
            writeFile(local.path() + QStringLiteral("/big.mpg"), QByteArray(8 << 20, 'b'));
            paths = writeLocalFiles(local.path(), QStringList { QStringLiteral("a.jpg") })
                + QStringList { local.path() + QStringLiteral("/big.mpg") } + writeLocalFiles(local.path(), names);
        }
        addUploadRows(w, false, paths, QStringLiteral("2"));
        w->localPortListbox()->setListIndex(0);

        // The whole report.
        QStringList lines;
        for (int i = 0; i < kFiles; ++i) {
            if (leftOut)
                lines << names.at(i) + QStringLiteral(": the source ( ") + paths.at(i) + QStringLiteral(" ) is missing");
            else
                lines << QStringLiteral("/media/") + names.at(i);
        }
        QString text, whole;
        if (leftOut) {
            text = QStringLiteral("Nothing was uploaded.");
            whole = QStringLiteral("Left out:\n") + lines.join(u'\n');
        } else {
            whole = QStringLiteral("The player holds only part of this file:\n/media/big.mpg\n\nNot sent:\n")
                + lines.join(u'\n');
            if (ending == QLatin1String("disconnect")) {
                text = QStringLiteral("The upload was stopped by the Disconnect.");
                whole = QStringLiteral("Sent:\n/media/a.jpg\n\n") + whole;
            } else {
                whole = QStringLiteral("A TCP Error 102 was encountered.\n\n") + whole;
            }
        }

        // What the box or sheet shows once it is up, and its details once they hold it all.
        QString shownText, shown, details;
        QStringList faults;
        bool looked = false;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            QWidget *report = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!report)
                report = errorSheet(w);
            if (looked || !report || !report->isVisible() || !report->windowHandle())
                return;
            looked = true;
            if (auto *box = qobject_cast<QMessageBox *>(report)) {
                shownText = box->text();
                shown = box->informativeText();
                faults << boxFaults(box);
            } else {
                shown = static_cast<ErrorWin *>(report)->MessageField->text();
                if (!Dialogs::screenRoom(w).contains(report->geometry()))
                    faults << QStringLiteral("the sheet is not within the screen");
            }
            auto *area = report->findChild<QPlainTextEdit *>(QStringLiteral("messageDetails"));
            if (!area || !area->isVisible()) {
                faults << QStringLiteral("no details");
            } else {
                if (!area->isReadOnly() || !(area->textInteractionFlags() & Qt::TextSelectableByMouse))
                    faults << QStringLiteral("the details are not selectable text");
                // They take the text a slice at a time from the event loop.
                (void)QTest::qWaitFor([&] { return area->document()->characterCount() > whole.size(); }, 20000);
                details = area->toPlainText();
            }
            QTest::keyClick(report->windowHandle(), Qt::Key_Return);
        });
        look.start();
        if (leftOut) {
            QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        } else {
            // The server takes the first block of big.mpg and holds it there.
            bool held = false;
            double taken = 0; // of big.mpg, by the server
            connect(w->transferState().mySocket, &FTPSocket::ProgressChange, this,
                [&](const QString &, const QString &detail) {
                    if (!held && detail.contains(QLatin1String("\"big.mpg\""))) {
                        held = true;
                        server->hold();
                    }
                });
            connect(w->transferState().mySocket, &FTPSocket::TransferProgress, this,
                [&](double done, double, double) {
                    if (held)
                        taken = done;
                });
            QTest::mouseClick(page->UploadButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(taken > 0, 20000);
            if (ending == QLatin1String("disconnect")) {
                clickThroughWindow(w, page->disconnectFTPButton);
                server->release();
            } else {
                server.reset();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(looked && !QApplication::activeModalWidget() && !errorSheet(w), 60000);

        QCOMPARE(shownText, text);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(details.size(), whole.size());
        QVERIFY(details == whole);
        // The first names, then how many more.
        const QStringList shownLines = shown.split(u'\n');
        const qsizetype named = std::count_if(shownLines.cbegin(), shownLines.cend(),
            [](const QString &line) { return line.startsWith(u'f') || line.startsWith(QLatin1String("/media/f")); });
        QVERIFY2(named > 0 && named < 100, qPrintable(QString::number(named)));
        QCOMPARE(shownLines.constLast(), QStringLiteral("... and %1 more.").arg(kFiles - named));
        QVERIFY(whole.startsWith(shown.left(shown.lastIndexOf(u'\n'))));
    }

    // After the reboot request of an upload went, the player restarts: Upload stays off, also
    // after the page's Disconnect that follows.
    void uploadStaysOffAfterTheRebootRequest()
    {
        PyFtpServer server;
        QVERIFY(server.port > 0);
        const QString request = server.root() + QStringLiteral("/.Reboot");
        writeFile(request, QByteArray());
        QDir(server.root()).mkdir(QStringLiteral("media"));
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        addUploadRows(
            w, false, writeLocalFiles(local.path(), { QStringLiteral("a.jpg") }), QStringLiteral("5"));
        page->autoRebootCheckBox->setChecked(true);
        w->localPortListbox()->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(request) && w->transferState().mySocket->IsIdle(), 20000);
        QCOMPARE(readFile(server.root() + QStringLiteral("/media/a.jpg")), QByteArray("a.jpg"));
        QVERIFY(!page->UploadButton->isEnabled());
        clickThroughWindow(w, page->disconnectFTPButton);
        QVERIFY(!w->transferState().mySocket->IsConnected());
        QVERIFY(!page->UploadButton->isEnabled());
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(!errorSheet(w));
    }

    // A Delete cancelled while the server has not answered one of its files: the folder is
    // listed again and the report says what is gone and what is not.
    void cancelledDeleteSaysWhatIsGone()
    {
        MemoryFtpServer server;
        for (const char *name : { "/a.jpg", "/b.jpg", "/c.jpg" })
            server.put(QString::fromLatin1(name), "x");
        server.unanswered = [](const QString &line) { return line == QLatin1String("DELE /b.jpg"); };
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port(), false));
        RemoteFileList *list = w->playerFilesPage()->FileList;
        QCOMPARE(columnTexts(list), (QStringList { "a.jpg", "b.jpg", "c.jpg" }));
        for (int row = 0; row < 3; ++row)
            list->setSelected(row, true);
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Delete"));
        QTRY_VERIFY_WITH_TIMEOUT(server.commands.contains(QStringLiteral("DELE /b.jpg")), 20000);
        cancel(w);
        QVERIFY(reported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { "The delete was cancelled." });
        QCOMPARE(dialogs.shown().last().informative,
            QStringLiteral("Deleted:\n/a.jpg\n\nNot deleted:\n/b.jpg\n/c.jpg"));
        QCOMPARE(columnTexts(list), (QStringList { "b.jpg", "c.jpg" }));
        QVERIFY(!errorSheet(w));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // A folder download from the remote list and the datalog fetch, cancelled while the
    // server has not answered the second file: each says which files arrived and where
    // they are; the one not received is not kept.
    void cancelledDownloadSaysWhatArrived_data()
    {
        QTest::addColumn<bool>("fetch");
        QTest::newRow("download") << false;
        QTest::newRow("datalog fetch") << true;
    }
    void cancelledDownloadSaysWhatArrived()
    {
        QFETCH(bool, fetch);
        const QString folder = fetch ? QStringLiteral("/datalog") : QStringLiteral("/pack");
        MemoryFtpServer server;
        server.put(folder + QStringLiteral("/a.log"), "first");
        server.put(folder + QStringLiteral("/b.log"), "second");
        const QString stuck = QStringLiteral("RETR ") + folder + QStringLiteral("/b.log");
        server.unanswered = [stuck](const QString &line) { return line == stuck; };
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port(), false));
        QCOMPARE(columnTexts(w->playerFilesPage()->FileList), QStringList { folder.mid(1) });
        QString into;
        if (fetch) {
            w->datalogPage();
            w->datalogPage()->netFolderBtn->click();
            into = folders::datalogFolder() + QStringLiteral("/datalog");
        } else {
            w->playerFilesPage()->FileList->setSelected(0, true);
            dialogs.setNextFileName(local.path());
            w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
            into = local.path() + folder;
        }
        QTRY_VERIFY_WITH_TIMEOUT(server.commands.contains(stuck), 20000);
        cancel(w);
        QVERIFY(reported(w, dialogs));
        if (fetch) {
            QCOMPARE(dialogs.texts(), QStringList { "The datalog fetch was cancelled." });
            QCOMPARE(dialogs.shown().last().informative,
                QStringLiteral("These files arrived and are kept in ") + folders::datalogFolder()
                    + QStringLiteral(":\n/datalog/a.log"));
        } else {
            QCOMPARE(dialogs.texts(), QStringList { "The download was cancelled." });
            QCOMPARE(dialogs.shown().last().informative,
                QStringLiteral("Received into ") + local.path()
                    + QStringLiteral(
                        ":\n/pack/a.log\n\nNot received:\n/pack: only part of the folder arrived"));
        }
        QCOMPARE(readFile(into + QStringLiteral("/a.log")), QByteArray("first"));
        QCOMPARE(QDir(into).entryList(QDir::Files | QDir::Hidden), QStringList { "a.log" });
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // The folder chosen for a download is opened once for it: renamed away after the sixth
    // file, with a link to another folder put in its place, it takes no later file, nothing
    // goes through the link, and each file not received is named with the reason.
    void downloadIntoAFolderSwappedForALink()
    {
        MemoryFtpServer server;
        QStringList names;
        for (int i = 1; i <= 12; ++i) {
            names << QStringLiteral("F%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            server.put(u'/' + names.last(), "bytes of " + names.last().toLatin1());
        }
        QTemporaryDir local;
        const QString chosen = local.path() + QStringLiteral("/chosen");
        const QString away = local.path() + QStringLiteral("/away");
        const QString elsewhere = local.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(chosen));
        QVERIFY(QDir().mkpath(elsewhere));
        bool swapped = false;
        server.refusal = [&](const QString &line) {
            if (line == QLatin1String("RETR /F07.jpg") && !swapped) {
                swapped = QDir().rename(chosen, away) && QFile::link(elsewhere, chosen);
            }
            return QByteArray();
        };
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port(), false));
        QCOMPARE(columnTexts(w->playerFilesPage()->FileList), names);
        for (int row = 0; row < names.size(); ++row)
            w->playerFilesPage()->FileList->setSelected(row, true);
        dialogs.setNextFileName(chosen);
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        QVERIFY(reported(w, dialogs));
        QVERIFY(swapped);
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // The sixth may take its name before or after the swap; every later one does not.
        const QStringList received = QDir(away).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(received == names.mid(0, 6) || received == names.mid(0, 5), qPrintable(received.join(u' ')));
        QString said = QStringLiteral("Received into ") + chosen + u':';
        for (const QString &name : received)
            said += QStringLiteral("\n/") + name;
        said += QStringLiteral("\n\nNot received:");
        for (const QString &name : names.mid(received.size()))
            said += QStringLiteral("\n/") + name + QStringLiteral(": ") + chosen + u'/' + name
                + QStringLiteral(" cannot be written: the folder chosen ( ") + chosen
                + QStringLiteral(" ) is no longer there; nothing more is written into it");
        QCOMPARE(dialogs.texts(), QStringList { "The download is incomplete." });
        QCOMPARE(dialogs.shown().last().informative, said);
        for (const QString &name : received)
            QCOMPARE(readFile(away + u'/' + name), "bytes of " + name.toLatin1());
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // The download replaces only the names the operator agreed to replace when it began: a
    // file put into the folder under another name while it runs stays as it was, and the
    // file of the server is named as not received, with the reason.
    void downloadKeepsAFilePutThereMeanwhile()
    {
        MemoryFtpServer server;
        for (const char *name : { "F5.jpg", "F6.jpg", "F7.jpg" })
            server.put(QStringLiteral("/") + QLatin1String(name), QByteArray("server's ") + name);
        QTemporaryDir local;
        server.refusal = [&](const QString &line) {
            if (line == QLatin1String("RETR /F6.jpg"))
                writeFile(local.filePath(QStringLiteral("F6.jpg")), "planted");
            return QByteArray();
        };
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port(), false));
        for (int row = 0; row < 3; ++row)
            w->playerFilesPage()->FileList->setSelected(row, true);
        dialogs.setNextFileName(local.path());
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        QVERIFY2(reported(w, dialogs), "the download said nothing");
        QCOMPARE(dialogs.texts(), QStringList { "The download is incomplete." });
        QCOMPARE(dialogs.shown().last().informative,
            QStringLiteral("Received into ") + local.path() + QStringLiteral(":\n/F5.jpg\n/F7.jpg\n\nNot received:\n/F6.jpg: ")
                + local.path() + QStringLiteral("/F6.jpg cannot be written: a file of this name came into the folder "
                                                "meanwhile; it is not replaced"));
        QCOMPARE(readFile(local.filePath(QStringLiteral("F6.jpg"))), QByteArray("planted"));
        QCOMPARE(readFile(local.filePath(QStringLiteral("F5.jpg"))), QByteArray("server's F5.jpg"));
        QCOMPARE(readFile(local.filePath(QStringLiteral("F7.jpg"))), QByteArray("server's F7.jpg"));
        QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList { "F5.jpg", "F6.jpg", "F7.jpg" }));
    }

    // The server's reply decides whether a file arrived whole: a log that grew since the
    // listing is taken whole. A file downloaded alone shows the listed size as its total.
    void downloadFollowsTheServer()
    {
        MemoryFtpServer server;
        server.put(QStringLiteral("/datalog/grown.log"), "twelve bytes");
        server.listedSizes.insert(QStringLiteral("/datalog/grown.log"), 5);
        server.put(QStringLiteral("/clip.mpg"), QByteArray(3000, 'c'));
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port(), false));
        QCOMPARE(columnTexts(w->playerFilesPage()->FileList), (QStringList { "datalog", "clip.mpg" }));
        QList<double> totals;
        connect(w->transferState().mySocket, &FTPSocket::TransferProgress, this,
            [&totals](double, double total, double) { totals << total; });
        for (int row = 0; row < 2; ++row)
            w->playerFilesPage()->FileList->setSelected(row, true);
        dialogs.setNextFileName(local.path());
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(local.path() + QStringLiteral("/clip.mpg"))
                && w->transferState().mySocket->IsIdle(),
            20000);
        QCOMPARE(readFile(local.path() + QStringLiteral("/datalog/grown.log")), QByteArray("twelve bytes"));
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(totals.contains(3000.0));
    }

    // A download counts as received only when it holds what the server holds, as its SIZE
    // tells after the transfer: a file listed and sized at 4 GiB whose transfer brings 10
    // bytes and is confirmed, and one listed at 1,000 bytes whose data never ends (stopped
    // once past what that size allows), are each named with what happened and kept under no
    // name here, the data connection's end told to the server; the connection stays.
    void downloadHoldsWhatTheServerHolds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("informative"); // empty: received whole, no box
        QTest::newRow("whole") << "clip.mpg" << QString();
        QTest::newRow("sent short, then confirmed")
            << "short.mpg"
            << "Nothing was received.\n\nNot received:\n/short.mpg: received 10 of 4294967296 bytes";
        QTest::newRow("sent without end")
            << "endless.log"
            << "Nothing was received.\n\nNot received:\n/endless.log: the server sent more than 1049826 "
               "bytes of a file it gave as 1000 bytes, so the transfer was stopped";
    }
    void downloadHoldsWhatTheServerHolds()
    {
        QFETCH(QString, file);
        QFETCH(QString, informative);
        PyFtpServer server;
        QVERIFY(server.port > 0);
        // "short…" is listed and sized at 4 GiB, "endless…" is sent without end (ftpserver.py).
        const QByteArray bytes(file.startsWith(QLatin1String("short")) ? 10 : 1000, 'c');
        writeFile(server.root() + QLatin1Char('/') + file, bytes);
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, false));
        QCOMPARE(columnTexts(w->playerFilesPage()->FileList), QStringList { file });
        w->playerFilesPage()->FileList->setSelected(0, true);
        dialogs.setNextFileName(local.path());
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        if (informative.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(
                QFile::exists(local.filePath(file)) && w->transferState().mySocket->IsIdle(), 20000);
            QCOMPARE(dialogs.texts(), QStringList());
            QCOMPARE(readFile(local.filePath(file)), bytes);
        } else {
            QVERIFY(reported(w, dialogs));
            QCOMPARE(dialogs.texts(), QStringList { "The download is incomplete." });
            QCOMPARE(dialogs.shown().last().informative, informative);
            QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
        QVERIFY(!errorSheet(w));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // A server's tree without end (each folder holds another) is followed 32 levels below
    // the folder asked for and no further; the report names where it stopped.
    void folderDownloadStopsAtItsDepth()
    {
        PyFtpServer server;
        QVERIFY(server.port > 0);
        const QString deep = QStringLiteral("/d").repeated(40);
        writeFile(server.root() + deep + QStringLiteral("/end.jpg"), "end");
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, false));
        QCOMPARE(columnTexts(w->playerFilesPage()->FileList), QStringList { "d" });
        w->playerFilesPage()->FileList->setSelected(0, true);
        dialogs.setNextFileName(local.path());
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        QVERIFY(reported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { "The download is incomplete." });
        QCOMPARE(dialogs.shown().last().informative,
            QStringLiteral("Nothing was received.\n\nNot received:\n") + QStringLiteral("/d").repeated(34)
                + QStringLiteral(": it lies more than 32 folders deep, which is not followed."));
        QVERIFY(QFileInfo(local.path() + QStringLiteral("/d").repeated(33)).isDir());
        QVERIFY(!QFileInfo::exists(local.path() + QStringLiteral("/d").repeated(34)));
    }

    // Rows whose names cannot be files here (a path of their own, a NUL, a CR) are not
    // fetched, and the download names each of them with the rows that did not arrive; with
    // nothing else chosen, that is said at once, without asking for a folder or the server.
    void downloadNamesTheRowsItLeavesOut_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        const QString leftOut = QStringLiteral("//etc/x.jpg: the name is not a plain file name\n"
                                               "/a/b.jpg: the name is not a plain file name\n"
                                               "/nul\\x00.jpg: the name holds a control character\n"
                                               "/cr\\rx.jpg: the name holds a control character");
        QTest::newRow("with files that arrive")
            << QList<int> { 0, 1, 2, 3, 4, 5 } << QStringLiteral("The download is incomplete.")
            << QStringLiteral("Received into %1:\n/a.jpg\n/b.jpg\n\nNot received:\n") + leftOut;
        QTest::newRow("nothing else") << QList<int> { 2, 3, 4, 5 } << QStringLiteral("Nothing was downloaded.")
                                      << QStringLiteral("Not received:\n") + leftOut;
    }
    void downloadNamesTheRowsItLeavesOut()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, text);
        QFETCH(QString, informative);
        MemoryFtpServer server;
        server.put(QStringLiteral("/a.jpg"), "aa");
        server.put(QStringLiteral("/b.jpg"), "bb");
        server.listedNames.insert(QStringLiteral("/"),
            { "/etc/x.jpg", "a/b.jpg", QByteArray("nul\0.jpg", 8), QByteArray("cr\rx.jpg") });
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port(), false));
        QCOMPARE(w->playerFilesPage()->FileList->rowCount(), 6);
        for (int row : rows)
            w->playerFilesPage()->FileList->setSelected(row, true);
        const bool fetches = rows.contains(0);
        dialogs.setNextFileName(local.path());
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        QVERIFY(reported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { text });
        QCOMPARE(dialogs.shown().last().informative, fetches ? informative.arg(local.path()) : informative);
        QCOMPARE(dialogs.pendingFileNames(), fetches ? 0 : 1); // the folder was asked for only then
        QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            fetches ? QStringList({ "a.jpg", "b.jpg" }) : QStringList());
        if (!fetches)
            QVERIFY(!server.commands.join(u'\n').contains(QStringLiteral("RETR")));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // A download into a share that goes under it (its server's connection ended): the file
    // is named as one the medium stopped answering for, not by the system's words alone.
    void downloadIntoAShareThatGoes_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("pulled out") << int(ENOTCONN);
        QTest::newRow("its server's connection aborted") << int(ECONNABORTED);
    }
    void downloadIntoAShareThatGoes()
    {
        QFETCH(int, error);
        MOUNT_SHARE_HOLDING("bb");
        mount.setRule([error](const TestMount::Request &r) {
            return r.op == TestMount::Op::Write && r.name().startsWith(".big.jpg.part-") ? -error : 0;
        });
        MemoryFtpServer server;
        server.put(QStringLiteral("/big.jpg"), QByteArray(300000, 'g'));
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port(), false));
        QCOMPARE(w->playerFilesPage()->FileList->rowCount(), 1);
        w->playerFilesPage()->FileList->setSelected(0, true);
        dialogs.setNextFileName(mount.path());
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        QVERIFY(reported(w, dialogs));
        mount.setRule({});
        const QString said = QStringLiteral("/big.jpg: the medium stopped answering: ") + mount.path()
            + QStringLiteral("/big.jpg cannot be written: ") + systemErrorText(error);
        QVERIFY2(dialogs.shown().last().informative.split(u'\n').contains(said),
            qPrintable(dialogs.shown().last().informative));
        QVERIFY(!mount.overheld());
    }

    // A download that is cancelled, or fails as its file is written, removes its part file;
    // where the medium refuses that (a card turned read-only), the report names the hidden
    // file that stays, under the heading a deployment's and an export's give theirs. A part
    // file that went is not named. When neither the server nor the medium answers the
    // Cancel, the connection is closed and the report comes without waiting for the removal;
    // a refusal that comes after it is told then, under the same heading.
    void partFileTheMediumKeepsIsNamed_data()
    {
        QTest::addColumn<bool>("cancelled"); // else the writes of the file fail
        QTest::addColumn<bool>("kept"); // the medium refuses to remove the part file
        QTest::addColumn<bool>("atName"); // the part file, whole, cannot take its name
        // The server answers nothing after the RETR, and the medium holds the removal until
        // the report has been shown.
        QTest::addColumn<bool>("unanswered");
        QTest::newRow("cancelled, removal refused") << true << true << false << false;
        QTest::newRow("cancelled, removed") << true << false << false << false;
        QTest::newRow("failed, removal refused") << false << true << false << false;
        QTest::newRow("failed, removed") << false << false << false << false;
        QTest::newRow("whole, its name refused, removed") << false << false << true << false;
        QTest::newRow("cancel unanswered, removal refused after the report") << true << true << false << true;
    }
    void partFileTheMediumKeepsIsNamed()
    {
        QFETCH(bool, cancelled);
        QFETCH(bool, kept);
        QFETCH(bool, atName);
        QFETCH(bool, unanswered);
        MOUNT_SHARE_HOLDING("bb");
        mount.setRule([cancelled, kept, atName](const TestMount::Request &r) {
            if (!r.name().startsWith(".big.jpg.part-"))
                return 0;
            if (atName)
                return r.op == TestMount::Op::Rename ? -EROFS : 0;
            if (r.op == TestMount::Op::Write && !cancelled)
                return -EIO;
            // as a read-only medium: the system may rename a file whose last close it has not
            // yet told the file system of, rather than remove it then
            return (r.op == TestMount::Op::Unlink || r.op == TestMount::Op::Rename) && kept ? -EROFS : 0;
        });
        const auto ruleOff = qScopeGuard([&mount] { mount.setRule({}); });
        MemoryFtpServer server;
        server.put(QStringLiteral("/big.jpg"), QByteArray(300000, 'g'));
        if (cancelled) {
            server.unanswered = [unanswered, silent = false](const QString &line) mutable {
                silent = silent || (unanswered && line == QLatin1String("RETR /big.jpg"));
                return silent || line == QLatin1String("RETR /big.jpg");
            };
        }
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port(), false));
        QCOMPARE(w->playerFilesPage()->FileList->rowCount(), 1);
        w->playerFilesPage()->FileList->setSelected(0, true);
        dialogs.setNextFileName(mount.path());
        {
            const std::lock_guard lock(removedWhileOpenMutex);
            removedWhileOpen.clear();
        }
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        const auto released = qScopeGuard([&mount] { mount.release(); });
        if (cancelled) {
            QTRY_VERIFY_WITH_TIMEOUT(server.commands.contains(QStringLiteral("RETR /big.jpg")), 20000);
            if (unanswered)
                mount.hold();
            cancel(w);
        }
        if (unanswered) {
            // After the abort's wait the connection is closed, and the download's report
            // follows its sheet while the medium still holds the removal.
            QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 20000);
            QCOMPARE(takeSheets(w, false), QStringList { "Connection closed" });
            QCOMPARE(dialogs.texts(), QStringList { "The download was cancelled." });
            QVERIFY(mount.heldCount() > 0);
            QCOMPARE(dialogs.shown().last().lists.size(), 2); // nothing named as kept yet
            mount.release();
            QVERIFY2(boxShown(dialogs, 1), "no word of the part file that the medium kept after the report");
            QCOMPARE(dialogs.texts().last(),
                QStringLiteral("A stopped download left unfinished files on this computer."));
        } else {
            QVERIFY(reported(w, dialogs));
            QCOMPARE(dialogs.texts(),
                QStringList { cancelled ? QStringLiteral("The download was cancelled.")
                                        : QStringLiteral("The download is incomplete.") });
        }
        mount.setRule({});
        {
            // The part file is closed, every handle of it, before it is removed.
            const std::lock_guard lock(removedWhileOpenMutex);
            QCOMPARE(removedWhileOpen, QStringList());
        }
        const QStringList parts
            = QDir(mount.backing())
                  .entryList({ QStringLiteral(".big.jpg.part-*") }, QDir::Files | QDir::Hidden);
        QCOMPARE(parts.size(), kept ? 1 : 0);
        const QString heading = QStringLiteral("These unfinished files could not be removed:");
        QStringList headings;
        for (const Dialogs::NameList &list : dialogs.shown().last().lists)
            headings << list.heading;
        QStringList expected;
        if (!unanswered) // the report itself; else the box that came after it
            expected << QStringLiteral("Nothing was received.") << QStringLiteral("Not received:");
        if (kept)
            expected << heading;
        QCOMPARE(headings, expected);
        if (kept)
            QCOMPARE(dialogs.shown().last().lists.last().names,
                QStringList { mount.path() + QLatin1Char('/') + parts.first() });
        QVERIFY(!QFileInfo::exists(mount.backing() + QStringLiteral("/big.jpg")));
        QCOMPARE(w->transferState().mySocket->isLoggedIn(), !unanswered);
        QVERIFY(!mount.overheld());
    }

    // A card takes "Case.jpg" and "CASE.JPG" as one name: the download keeps the file it
    // received first and names the second among what was not received, with the reason.
    void downloadOntoACardNeverReplacesWhatItReceived()
    {
        QTemporaryDir work;
        FatCard card(work.path());
        if (!card.mounted())
            QSKIP(card.reason().constData());
        PyFtpServer server;
        QVERIFY(server.port > 0);
        writeFile(server.root() + QStringLiteral("/Case.jpg"), "first file");
        writeFile(server.root() + QStringLiteral("/CASE.JPG"), "the second");
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, false));
        QCOMPARE(columnTexts(w->playerFilesPage()->FileList), QStringList({ "CASE.JPG", "Case.jpg" }));
        w->playerFilesPage()->FileList->setSelected(0, true);
        w->playerFilesPage()->FileList->setSelected(1, true);
        dialogs.setNextFileName(card.path());
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        // Had the second replaced the first, the download would end with no report at all.
        QVERIFY2(reported(w, dialogs),
            qPrintable(QStringLiteral("no report; the card holds ")
                + QDir(card.path()).entryList(QDir::Files | QDir::Hidden).join(u' ')));
        QCOMPARE(dialogs.texts(), QStringList { "The download is incomplete." });
        QCOMPARE(dialogs.shown().last().informative,
            QStringLiteral("Received into ") + card.path() + QStringLiteral(":\n/CASE.JPG\n\nNot received:\n/Case.jpg: ")
                + card.path() + QStringLiteral("/Case.jpg cannot be written: ") + writtenThisRunRefusal());
        QCOMPARE(QDir(card.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { "CASE.JPG" });
        QCOMPARE(readFile(card.path() + QStringLiteral("/CASE.JPG")), QByteArray("the second"));
    }

    // The download's report of a file with a long name (the longest a file system takes)
    // keeps within the screen as every box does: its lines wrap or scroll.
    void longNameKeepsTheBoxWithinTheScreen()
    {
        PyFtpServer server;
        QVERIFY(server.port > 0);
        const QString name
            = QStringLiteral("unreadable") + QString(240, QLatin1Char('x')) + QStringLiteral(".jpg");
        writeFile(server.root() + QLatin1Char('/') + name, "xx");
        // The folder is chosen by script; the report is the real box.
        RealMessages dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, false));
        QRect box, room;
        QStringList clipped;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!shown || !shown->isVisible() || !shown->windowHandle())
                return;
            box = shown->frameGeometry();
            // every line shows whole: none is wider than its label
            for (QLabel *label : shown->findChildren<QLabel *>()) {
                if (!label->text().isEmpty() && label->isVisible()
                    && label->minimumSizeHint().width() > label->width())
                    clipped << label->text();
            }
            room = shown->screen()->availableGeometry();
            if (qEnvironmentVariableIsSet("MARLOW2_SHOT"))
                shown->grab().save(qEnvironmentVariable("MARLOW2_SHOT"));
            QTest::keyClick(shown->windowHandle(), Qt::Key_Return);
        });
        look.start();
        w->playerFilesPage()->FileList->setSelected(0, true);
        dialogs.setNextFileName(local.path());
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !dialogs.texts().isEmpty() && box.isValid() && !QApplication::activeModalWidget(), 20000);
        QCOMPARE(dialogs.texts(), QStringList { "The download is incomplete." });
        QCOMPARE(clipped, QStringList());
        QVERIFY2(room.contains(box),
            qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                           .arg(box.x())
                           .arg(box.y())
                           .arg(box.width())
                           .arg(box.height())
                           .arg(room.width())
                           .arg(room.height())));
    }
    // What the connection reports of a file stopped on its way, the facts every report
    // above is made from: none of its bytes went (the STOR unanswered), every byte went
    // without a confirmation, or some went and not all (the real server holding the rest).
    void factsOfAStoppedStore_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("unanswered") << "unanswered";
        QTest::newRow("not confirmed") << "not confirmed";
        QTest::newRow("in part") << "in part";
    }
    void factsOfAStoppedStore()
    {
        QFETCH(QString, how);
        QTemporaryDir local;
        const bool inPart = how == QLatin1String("in part");
        const QByteArray bytes = inPart ? QByteArray(8 << 20, 'b') : QByteArray("small");
        writeFile(local.path() + QStringLiteral("/T1.jpg"), bytes);
        MemoryFtpServer memory;
        memory.unanswered = [&how](const QString &line) {
            return how == QLatin1String("unanswered") && line == QLatin1String("STOR T1.jpg");
        };
        memory.unconfirmed = [&how](const QString &line) {
            return how == QLatin1String("not confirmed") && line == QLatin1String("STOR T1.jpg");
        };
        std::unique_ptr<PyFtpServer> real;
        if (inPart) {
            real = std::make_unique<PyFtpServer>();
            QVERIFY(real->port > 0);
        }
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(s.Login(QStringLiteral("127.0.0.1"), inPart ? real->port : memory.port(),
            QStringLiteral("op"), QStringLiteral("secret")));
        QVERIFY(log.waitCompletion());
        QVERIFY(s.isLoggedIn());
        FTPQueue queue;
        queue.UploadFile(local.path() + QStringLiteral("/T1.jpg"), QStringLiteral("/T1.jpg"));
        queue.UploadFile(local.path() + QStringLiteral("/T1.jpg"), QStringLiteral("/T2.jpg"));
        if (inPart)
            real->hold();
        QVERIFY(s.Perform(queue));
        if (inPart)
            QTRY_VERIFY_WITH_TIMEOUT(log.lastDone > 0, 20000);
        else if (how == QLatin1String("unanswered"))
            QTRY_VERIFY_WITH_TIMEOUT(memory.commands.contains(QStringLiteral("STOR T1.jpg")), 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(memory.files.value(QStringLiteral("/T1.jpg")) == bytes, 20000);
        s.Abort(true);
        QVERIFY(log.waitCompletion());
        if (inPart)
            real->release();
        const FTPQueue::Operation first = log.finished.Item(0);
        QCOMPARE(first.result, FTPQueue::Result::Aborted);
        QVERIFY(first.begun && first.interrupted);
        QCOMPARE(first.cutShort, inPart ? QStringLiteral("/T1.jpg") : QString());
        QCOMPARE(
            first.unconfirmed, how == QLatin1String("not confirmed") ? QStringLiteral("/T1.jpg") : QString());
        const FTPQueue::Operation second = log.finished.Item(1);
        QCOMPARE(second.result, FTPQueue::Result::Aborted);
        QVERIFY(!second.begun);
        QVERIFY(log.events.contains(QStringLiteral("AbortSuccess")));
        QVERIFY(s.isLoggedIn());
    }

    // Small files stored one after the other into one folder are confirmed by one listing of
    // the folder after the last of them: a file it shows whole is stored; any other (listed
    // short, cut or removed after its transfer, or every file when the listing is refused) is
    // asked its SIZE, which decides as after a single file. A connection that ends before the
    // listing names every file as sent but not confirmed; none counts as stored.
    void storedFilesConfirmedByOneListing_data()
    {
        QTest::addColumn<QString>("listing"); // what the server does at the LIST
        QTest::addColumn<QStringList>("sizes"); // the SIZE commands that follow it
        QTest::addColumn<QStringList>("failed"); // the queue's failed items
        QStringList all;
        for (int i = 0; i < 10; ++i)
            all << QStringLiteral("SIZE f%1.jpg").arg(i);
        QStringList lost;
        for (int i = 0; i < 10; ++i)
            lost << QStringLiteral("/up/f%1.jpg: No reply from the server.").arg(i);
        QTest::newRow("every file listed whole") << "whole" << QStringList() << QStringList();
        QTest::newRow("one listed short, held whole")
            << "listed short" << QStringList { QStringLiteral("SIZE f3.jpg") } << QStringList();
        QTest::newRow("one cut, one removed after its transfer")
            << "cut and removed"
            << QStringList { QStringLiteral("SIZE f3.jpg"), QStringLiteral("SIZE f5.jpg") }
            << QStringList { QStringLiteral("/up/f3.jpg: 4 of 6 bytes were stored"),
                   QStringLiteral("/up/f5.jpg: the server gave no size for it: 550 No such file.") };
        QTest::newRow("listing refused") << "refused" << all << QStringList();
        QTest::newRow("no reply to the listing") << "unanswered" << QStringList() << lost;
    }
    void storedFilesConfirmedByOneListing()
    {
        QFETCH(QString, listing);
        QFETCH(QStringList, sizes);
        QFETCH(QStringList, failed);
        QTemporaryDir local;
        MemoryFtpServer memory;
        memory.dirs.insert(QStringLiteral("/up"));
        FTPQueue queue;
        for (int i = 0; i < 10; ++i) {
            const QString name = QStringLiteral("f%1.jpg").arg(i);
            writeFile(local.filePath(name), name.toUtf8());
            queue.UploadFile(local.filePath(name), QStringLiteral("/up/") + name);
        }
        if (listing == QLatin1String("listed short"))
            memory.listedSizes.insert(QStringLiteral("/up/f3.jpg"), 2);
        memory.refusal = [&](const QString &line) {
            if (line != QLatin1String("LIST"))
                return QByteArray();
            if (listing == QLatin1String("cut and removed")) {
                memory.files[QStringLiteral("/up/f3.jpg")].chop(2);
                memory.files.remove(QStringLiteral("/up/f5.jpg"));
            }
            return listing == QLatin1String("refused") ? QByteArray("550 Not now.") : QByteArray();
        };
        memory.unanswered = [&](const QString &line) {
            return listing == QLatin1String("unanswered") && line == QLatin1String("LIST");
        };
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(s.Login(
            QStringLiteral("127.0.0.1"), memory.port(), QStringLiteral("op"), QStringLiteral("secret")));
        QVERIFY(log.waitCompletion());
        if (listing == QLatin1String("unanswered"))
            s.setReplyTimeout(500);
        QVERIFY(s.Perform(queue));
        QVERIFY(log.waitCompletion());
        QCOMPARE(memory.commands.count(QStringLiteral("LIST")), 1);
        // Each file's SIZE is asked only after the listing, and only where it did not show it whole.
        const QStringList asked = memory.commands.filter(QRegularExpression(QStringLiteral("^SIZE ")));
        QCOMPARE(asked, sizes);
        if (!asked.isEmpty())
            QVERIFY(memory.commands.indexOf(asked.first()) > memory.commands.indexOf(QStringLiteral("LIST")));
        QCOMPARE(log.finished.failedItems(), failed);
        for (int i = 0; i < 10; ++i) {
            const FTPQueue::Operation &op = log.finished.Item(i);
            const QString path = QStringLiteral("/up/f%1.jpg").arg(i);
            const bool fails = std::any_of(failed.cbegin(), failed.cend(),
                [&path](const QString &line) { return line.startsWith(path + QLatin1Char(':')); });
            QCOMPARE(op.result, fails ? FTPQueue::Result::Failed : FTPQueue::Result::Done);
            QCOMPARE(op.storedShort,
                listing == QLatin1String("cut and removed") && i == 3 ? QStringList { path } : QStringList());
            QCOMPARE(op.notConfirmed,
                listing == QLatin1String("cut and removed") && i == 5 ? QStringList { path } : QStringList());
            // Not confirmed when the work ended before the server was asked.
            QCOMPARE(op.unconfirmed, listing == QLatin1String("unanswered") ? path : QString());
        }
    }

    // A file whose upload the server fails, in its first send or in the second one after
    // the file changed while it was read: what was sent is deleted again, or, when the server
    // will not delete it, the file is named as held in part; a Cancel of the second send
    // before any of its bytes went names it so too (the server holds what the first stored).
    void failedStoreLeavesNothingUnnamed_data()
    {
        QTest::addColumn<bool>("changed"); // the file changes as its first send reads it
        QTest::addColumn<QString>("ending"); // of the last send: "failed" after its bytes,
                                             // "refused", or "cancelled" before its bytes
        QTest::addColumn<bool>("deleteRefused");
        QTest::addColumn<QString>("error"); // empty: not looked at
        QTest::addColumn<bool>("held");
        const QString removed = QStringLiteral(" What was sent was removed again.");
        QTest::newRow("first send failed") << false << "failed" << false << "451 Failed." + removed << false;
        QTest::newRow("first send failed, delete refused")
            << false << "failed" << true << "451 Failed." << true;
        QTest::newRow("second send refused")
            << true << "refused" << false << "553 Refused." + removed << false;
        QTest::newRow("second send refused, delete refused")
            << true << "refused" << true << "553 Refused." << true;
        QTest::newRow("second send failed") << true << "failed" << false << "451 Failed." + removed << false;
        QTest::newRow("second send cancelled") << true << "cancelled" << false << QString() << true;
    }
    void failedStoreLeavesNothingUnnamed()
    {
        QFETCH(bool, changed);
        QFETCH(QString, ending);
        QFETCH(bool, deleteRefused);
        QFETCH(QString, error);
        QFETCH(bool, held);
        MOUNT_SHARE_HOLDING(QByteArray(4 << 20, 'a'));
        ChangingSource changer(share->backing() + QStringLiteral("/B2.jpg"), 1 << 20,
            changed ? ChangingSource::When::FirstCopy : ChangingSource::When::Never,
            ChangingSource::How::InPlace, [](int) { return QByteArray(4 << 20, 'c'); });
        QVERIFY(changer.ready());
        share->setRule(changer.rule());
        MemoryFtpServer memory;
        const QString store = QStringLiteral("STOR B2.jpg");
        // the ending comes to the last send
        const auto last = [&memory, store, changed](const QString &line) {
            return line == store && memory.commands.count(store) == (changed ? 2 : 1);
        };
        memory.failedAfterData = [&](const QString &line) { return ending == u"failed" && last(line); };
        memory.unanswered = [&](const QString &line) { return ending == u"cancelled" && last(line); };
        memory.refusal = [&](const QString &line) {
            if (ending == u"refused" && last(line))
                return QByteArray("553 Refused.");
            if (deleteRefused && line.startsWith(QLatin1String("DELE")))
                return QByteArray("550 Not allowed.");
            return QByteArray();
        };
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(s.Login(
            QStringLiteral("127.0.0.1"), memory.port(), QStringLiteral("op"), QStringLiteral("secret")));
        QVERIFY(log.waitCompletion());
        QVERIFY(s.isLoggedIn());
        FTPQueue queue;
        queue.UploadFile(share->path() + QStringLiteral("/B2.jpg"), QStringLiteral("/B2.jpg"));
        QVERIFY(s.Perform(queue));
        if (ending == u"cancelled") {
            QTRY_VERIFY_WITH_TIMEOUT(memory.commands.count(store) == 2, 20000);
            s.Abort(true);
        }
        QVERIFY(log.waitCompletion());
        QCOMPARE(changer.changes(), changed ? 1 : 0);
        const FTPQueue::Operation op = log.finished.Item(0);
        QCOMPARE(op.result, ending == u"cancelled" ? FTPQueue::Result::Aborted : FTPQueue::Result::Failed);
        if (!error.isEmpty())
            QCOMPARE(op.error, error);
        QCOMPARE(op.cutShort, held ? QStringLiteral("/B2.jpg") : QString());
        QCOMPARE(op.sentWithoutData, QString());
        QCOMPARE(memory.files.contains(QStringLiteral("/B2.jpg")), held);
        QVERIFY(s.isLoggedIn());
        share->setRule({});
    }

    // The file an upload reads is told as changed while it was read unless the bytes read
    // are the file opened, whole: put in its place meanwhile by another of its size and times
    // on a file system that keeps no change time (only which file it is tells), or read short
    // of the size its share gives (a share that tells, by the file's name, of another one
    // than the file read).
    void uploadSourceTellsAChangedFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changed");
        QTest::newRow("left as it was") << "none" << false;
        QTest::newRow("replaced by a file of its size and times") << "replaced" << true;
        QTest::newRow("read short of its size") << "short" << true;
    }
    void uploadSourceTellsAChangedFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, changed);
        QTemporaryDir dir;
        const QByteArray bytes(4 << 20, 'a');
        const auto share = shareHolding(dir, bytes);
        if (!share->mounted())
            QSKIP(share->reason().constData());
        share->setChangeTimeKept(false);
        const QString backing = share->backing() + QStringLiteral("/B2.jpg");
        const QString other = share->backing() + QStringLiteral("/other.jpg");
        writeFile(other, QByteArray(change == u"short" ? 5 << 20 : 4 << 20, 'b'));
        const timespec times[2] = { { 1500000000, 0 }, { 1500000000, 0 } };
        for (const QString &path : { backing, other })
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        if (change == u"short")
            share->setRule(swappedOnceOpen(backing, other));
        QObject context;
        ftp::UploadSource source(&context, share->path() + QStringLiteral("/B2.jpg"), [] {});
        QTRY_COMPARE_WITH_TIMEOUT(source.state(), ftp::UploadSource::State::Open, 20000);
        // The source reads a few chunks ahead of what is taken: nowhere near its end yet.
        if (change == u"replaced")
            QCOMPARE(::rename(QFile::encodeName(share->path() + QStringLiteral("/other.jpg")).constData(),
                         QFile::encodeName(share->path() + QStringLiteral("/B2.jpg")).constData()),
                0);
        QByteArray read;
        const auto takeAll = [&] {
            for (QByteArray chunk = source.take(); !chunk.isEmpty(); chunk = source.take())
                read += chunk;
            return source.atEnd() || source.state() == ftp::UploadSource::State::Failed;
        };
        QTRY_VERIFY_WITH_TIMEOUT(takeAll(), 20000);
        share->setRule({});
        QCOMPARE(source.state(), ftp::UploadSource::State::Open);
        QVERIFY(read == bytes); // the file opened, in every case
        QCOMPARE(source.changed(), changed);
    }

    // A share that does not answer, under a drop, at the start of an upload or in the middle
    // of its file, or a folder a download goes into: the window goes on (the test's own steps
    // run on its thread, and no request of that thread reaches the held mount, which its guard
    // would let through: overheld()), the progress names the file on this computer that keeps
    // the transfer waiting, and Cancel or Disconnect end the work with the share still held;
    // what the report says is what the server then holds.
    void heldShareNeverHoldsTheWindow_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("ending");
        QTest::newRow("drop") << "drop" << QString();
        QTest::newRow("upload, held as its file opens, Cancel") << "start" << "cancel";
        QTest::newRow("upload, held in its file, Cancel") << "middle" << "cancel";
        QTest::newRow("upload, held in its file, Disconnect") << "middle" << "disconnect";
        QTest::newRow("download into a held folder, Cancel") << "download" << "cancel";
        QTest::newRow("download into a held folder, answered") << "download" << "answered";
    }
    void heldShareNeverHoldsTheWindow()
    {
        QFETCH(QString, when);
        QFETCH(QString, ending);
        const QByteArray big(8 << 20, 'b');
        MOUNT_SHARE_HOLDING(big);
        const QString source = mount.path() + QStringLiteral("/B2.jpg");
        PyFtpServer server;
        QVERIFY(server.port > 0);
        writeFile(server.root() + QStringLiteral("/D1.jpg"), big);
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, true));
        PlayerFilesPage *page = w->playerFilesPage();
        ListBox *upload = w->localPortListbox();

        if (when == QLatin1String("drop")) {
            mount.hold();
            page->localPortListbox_DropObject({ source });
            QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0, 20000);
            // The page acts meanwhile: Clear All empties the list at once.
            QTest::mouseClick(page->rebootOrClearAllButton, Qt::LeftButton);
            QCOMPARE(upload->rowCount(), 0);
            QVERIFY(page->dropChecking());
            mount.release();
            QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000);
            QCOMPARE(columnTexts(upload), (QStringList { "B2.jpg", "REBOOT" }));
            QCOMPARE(upload->cell(0, 4), QString::number(big.size()));
            QVERIFY(!mount.overheld());
            return;
        }

        if (when == QLatin1String("download")) {
            // Download of D1.jpg from the list's context menu into the share's folder, which
            // is looked at (does it hold a D1.jpg?) while the share is held.
            RemoteFileList *list = page->FileList;
            const auto rowOf = [list] {
                for (int r = 0; r < list->rowCount(); ++r)
                    if (list->cell(r, 0) == QLatin1String("D1.jpg"))
                        return r;
                return -1;
            };
            QTRY_VERIFY_WITH_TIMEOUT(rowOf() >= 0, 20000);
            const int row = rowOf();
            list->setListIndex(row);
            page->menuChooser = [](const QStringList &items, const QPoint &) {
                return items.value(0) == QLatin1String("Download") ? items.value(0) : QString();
            };
            dialogs.setNextFileName(mount.path());
            const LoopHold loop;
            mount.hold();
            QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                list->visualRect(list->model()->index(row, 0)).center());
            QCOMPARE(dialogs.fileDialogTitles(), QStringList { "Download files" });
            QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0 || mount.overheld(), 20000);
            QVERIFY2(!mount.overheld(), "the window's thread waited on the share");
            QTRY_VERIFY_WITH_TIMEOUT(w->transferState().myProgress
                    && w->transferState().myProgress->isVisible()
                    && w->transferState().myProgress->ProgressField->text().startsWith(
                        QLatin1String("Waiting for ")),
                20000);
            qInfo("event loop held at most %lld ms while the share held the download's folder",
                loop.longestMs());
            const auto left
                = [&mount] { return QDir(mount.backing()).entryList(QDir::Files | QDir::Hidden); };
            if (ending == QLatin1String("cancel")) {
                cancel(w);
                QTRY_VERIFY_WITH_TIMEOUT(
                    w->transferState().mySocket->IsIdle() && !w->transferState().myProgress->isVisible(),
                    20000);
                QVERIFY(!page->downloadChecking());
                QVERIFY(w->transferState().mySocket->isLoggedIn());
                QVERIFY(!errorSheet(w));
                QVERIFY(!mount.overheld());
                // Once the folder answers, nothing of the download is left in it.
                mount.release();
                QTRY_VERIFY_WITH_TIMEOUT(mediumThreadsRunning() == 0, 60000);
                QVERIFY2(left() == QStringList { "B2.jpg" }, qPrintable(left().join(u' ')));
            } else {
                // Once the folder answers, the file comes.
                mount.release();
                QTRY_VERIFY_WITH_TIMEOUT(left().contains(QStringLiteral("D1.jpg"))
                        && w->transferState().mySocket->IsIdle() && !page->downloadChecking(),
                    60000);
                QTRY_COMPARE_WITH_TIMEOUT(readFile(mount.backing() + QStringLiteral("/D1.jpg")), big, 60000);
                QVERIFY(!errorSheet(w));
            }
            QVERIFY(dialogs.texts().isEmpty());
            QVERIFY(!mount.overheld());
            return;
        }

        // A small file goes first: the progress then tells of B2.jpg, not of it.
        QTemporaryDir local;
        const QString small = local.filePath(QStringLiteral("T1.jpg"));
        writeFile(small, QByteArray(3 << 10, 's'));
        page->localPortListbox_DropObject({ small, source });
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000);
        QCOMPARE(columnTexts(upload), (QStringList { "REBOOT", "T1.jpg", "B2.jpg" }));
        // The share stops answering once the file is opened for the upload, or 4 MB into it;
        // once only: released, it answers the reads still under way (the kernel's read-ahead)
        // and the close, rather than holding them again until the guard lets them through.
        const bool atStart = when == QLatin1String("start");
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        mount.setRule([&mount, atStart, stopped](const TestMount::Request &r) {
            if (((atStart && r.op == TestMount::Op::Open)
                    || (r.op == TestMount::Op::Read && r.offset >= (4 << 20)))
                && !stopped->exchange(true))
                mount.hold();
            return 0;
        });
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().myProgress && w->transferState().myProgress->isVisible()
                && w->transferState().myProgress->ProgressField->text()
                    == QStringLiteral("Waiting for %1 on this computer").arg(source),
            20000);
        const QString transfer = w->transferState().myProgress->TransferDetails->text();
        if (atStart) // B2.jpg is not open yet: nothing of it has gone
            QCOMPARE(transfer, sizeCount(0) + QStringLiteral(" transferred"));
        else
            QVERIFY2(transfer.endsWith(QStringLiteral(" of ") + sizeCount(double(big.size()))),
                qPrintable(transfer));
        if (ending == QLatin1String("disconnect")) {
            QPushButton *disconnect = page->disconnectFTPButton;
            QTest::mouseClick(
                w->windowHandle(), Qt::LeftButton, {}, disconnect->mapTo(w, disconnect->rect().center()));
            QVERIFY(!w->transferState().mySocket->IsConnected());
            QCOMPARE(w->MainPage(), 4);
            QVERIFY(!mount.overheld());
            mount.release();
            return;
        }
        cancel(w);
        QVERIFY(uploadReported(w, dialogs));
        QVERIFY(!mount.overheld());
        const QString stored = server.root() + QStringLiteral("/B2.jpg");
        QCOMPARE(dialogs.texts(), QStringList { "The upload was cancelled. No REBOOT file was stored." });
        QCOMPARE(readFile(server.root() + QStringLiteral("/T1.jpg")), QByteArray(3 << 10, 's'));
        if (when == QLatin1String("start")) {
            QCOMPARE(dialogs.shown().last().informative, QStringLiteral("Not sent:\n/B2.jpg"));
            QVERIFY(!QFileInfo::exists(stored));
        } else {
            QCOMPARE(dialogs.shown().last().informative,
                QStringLiteral("The server holds only part of this file:\n/B2.jpg"));
            QVERIFY(QFileInfo(stored).size() > 0);
            QVERIFY(QFileInfo(stored).size() < big.size());
        }
        QVERIFY(!QFileInfo::exists(server.root() + QStringLiteral("/REBOOT")));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
        mount.release();
    }

    // When no thread can be made for the look at the files on this computer (a drop on the
    // upload list, the Upload press, a Download's chosen folder), the work is not done: one
    // message says why, and the window's thread asks the share nothing in its place.
    void noThreadNoLocalWork_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("drop") << "drop";
        QTest::newRow("upload") << "upload";
        QTest::newRow("download") << "download";
    }
    void noThreadNoLocalWork()
    {
        QFETCH(QString, work);
        MOUNT_SHARE_HOLDING("bb");
        const QString source = mount.path() + QStringLiteral("/B2.jpg");
        PyFtpServer server;
        QVERIFY(server.port > 0);
        writeFile(server.root() + QStringLiteral("/D1.jpg"), "dd");
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, true));
        PlayerFilesPage *page = w->playerFilesPage();
        if (work == QLatin1String("upload")) {
            page->localPortListbox_DropObject({ source });
            QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000);
            QVERIFY(columnTexts(w->localPortListbox()).contains(QStringLiteral("B2.jpg")));
        }
        const QStringList rows = columnTexts(w->localPortListbox());
        const int guiAsked = mount.makerThreadRequests();
        struct Refused
        {
            Refused() { refuseMediumThreadsForTest(true); }
            ~Refused() { refuseMediumThreadsForTest(false); }
        };
        {
            const Refused refused;
            if (work == QLatin1String("drop")) {
                page->localPortListbox_DropObject({ source });
            } else if (work == QLatin1String("upload")) {
                QTest::mouseClick(page->UploadButton, Qt::LeftButton);
            } else {
                page->FileList->setSelected(0, true);
                dialogs.setNextFileName(mount.path());
                page->contextMenuAction(QStringLiteral("Download"));
            }
            QTRY_VERIFY_WITH_TIMEOUT(!dialogs.texts().isEmpty(), 20000);
        }
        QCOMPARE(dialogs.texts(), QStringList { mediumThreadRefusedText() });
        QCOMPARE(mount.makerThreadRequests(), guiAsked);
        QVERIFY(w->transferState().mySocket->IsIdle());
        QVERIFY(w->transferState().mySocket->isLoggedIn());
        QVERIFY(!page->dropChecking() && !page->uploadRun()->checking() && !page->downloadChecking());
        QCOMPARE(columnTexts(w->localPortListbox()), rows);
        QVERIFY(!QFileInfo::exists(server.root() + QStringLiteral("/B2.jpg")));
        QCOMPARE(QDir(mount.backing()).entryList(QDir::Files | QDir::Hidden), QStringList { "B2.jpg" });
        QVERIFY(page->UploadButton->isEnabled());
    }

    // Upload pressed while a row's file lies on a share that has stopped answering: its files
    // are looked at off the GUI thread (the guard would let the window's look through:
    // overheld()), the progress names the file it waits on, Cancel and Disconnect act while
    // the share is held, and once it answers the upload goes on, or nothing goes when it was
    // cancelled. A file before it on the share that answers only after the progress has named
    // it leaves the progress naming the file the share holds now.
    void uploadPressedOnAHeldShare_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("slowFirst"); // T1.jpg lies on the share too, and answers late
        QTest::newRow("released: the upload goes on") << "release" << false;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Disconnect") << "disconnect" << false;
        QTest::newRow("the first file late, then released") << "release" << true;
    }
    void uploadPressedOnAHeldShare()
    {
        QFETCH(QString, ending);
        QFETCH(bool, slowFirst);
        const QByteArray bytes(64 << 10, 'b');
        MOUNT_SHARE_HOLDING(bytes);
        const QString source = mount.path() + QStringLiteral("/B2.jpg");
        PyFtpServer server;
        QVERIFY(server.port > 0);
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, true));
        PlayerFilesPage *page = w->playerFilesPage();
        QTemporaryDir local;
        const QString small
            = slowFirst ? mount.path() + QStringLiteral("/T1.jpg") : local.filePath(QStringLiteral("T1.jpg"));
        writeFile(slowFirst ? mount.backing() + QStringLiteral("/T1.jpg") : small, QByteArray(3 << 10, 's'));
        page->localPortListbox_DropObject({ small, source });
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000);
        QCOMPARE(columnTexts(w->localPortListbox()), (QStringList { "REBOOT", "T1.jpg", "B2.jpg" }));

        if (slowFirst)
            mount.holdOnly("T1.jpg");
        else
            mount.hold();
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0, 20000);
        QVERIFY(page->uploadRun()->checking());
        if (slowFirst) {
            // The look waits on T1.jpg past the patience; then T1.jpg answers and B2.jpg holds
            // it: the progress follows it there.
            QTRY_COMPARE_WITH_TIMEOUT(w->transferState().myProgress
                    ? w->transferState().myProgress->ProgressField->text()
                    : QString(),
                QStringLiteral("Waiting for %1 on this computer").arg(small), 20000);
            mount.holdOnly("B2.jpg");
            QTRY_COMPARE_WITH_TIMEOUT(w->transferState().myProgress->ProgressField->text(),
                QStringLiteral("Waiting for %1 on this computer").arg(source), 20000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().myProgress && w->transferState().myProgress->isVisible()
                && w->transferState().myProgress->ProgressField->text()
                    == QStringLiteral("Waiting for %1 on this computer").arg(source),
            20000);
        // Nothing has gone yet: the files go in the order of the rows.
        QVERIFY(w->transferState().mySocket->IsIdle());
        const QString stored = server.root() + QStringLiteral("/B2.jpg");
        if (ending == QLatin1String("release")) {
            mount.release();
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server.root() + QStringLiteral("/REBOOT"))
                    && w->transferState().mySocket->IsIdle() && !w->transferState().myProgress->isVisible(),
                20000);
            QCOMPARE(readFile(server.root() + QStringLiteral("/T1.jpg")),
                QByteArray(3 << 10, 's'));
            QCOMPARE(readFile(stored), bytes);
            QVERIFY(dialogs.texts().isEmpty());
        } else if (ending == QLatin1String("cancel")) {
            cancel(w);
            QTRY_VERIFY_WITH_TIMEOUT(!w->transferState().myProgress->isVisible(), 20000);
            QVERIFY(!page->uploadRun()->checking());
            QVERIFY(w->transferState().mySocket->isLoggedIn());
            QVERIFY(page->UploadButton->isEnabled());
            QVERIFY(!mount.overheld());
            mount.release();
            QTRY_VERIFY_WITH_TIMEOUT(mediumThreadsRunning() == 0, 60000);
            QTest::qWait(200); // an answer that came regardless would start the upload now
            QVERIFY(w->transferState().mySocket->IsIdle());
            QVERIFY(!QFileInfo::exists(stored));
            QVERIFY(!QFileInfo::exists(server.root() + QStringLiteral("/T1.jpg")));
            QVERIFY(dialogs.texts().isEmpty());
        } else {
            QPushButton *disconnect = page->disconnectFTPButton;
            QTest::mouseClick(
                w->windowHandle(), Qt::LeftButton, {}, disconnect->mapTo(w, disconnect->rect().center()));
            QVERIFY(!w->transferState().mySocket->IsConnected());
            QCOMPARE(w->MainPage(), 4);
            QVERIFY(!page->uploadRun()->checking());
            QVERIFY(!mount.overheld());
            mount.release();
            QTRY_VERIFY_WITH_TIMEOUT(mediumThreadsRunning() == 0, 60000);
            QVERIFY(!QFileInfo::exists(stored));
            QVERIFY(dialogs.texts().isEmpty());
        }
        QVERIFY(!mount.overheld());
    }

    // The Upload press with its staging folder (this program's own folder, in the home) on a
    // medium that stops answering: the press stages its REBOOT file off the GUI thread, with
    // the progress up, naming the folder it waits for; Cancel and Disconnect end the press at
    // once; released, the upload goes on. The GUI thread never asks that medium anything.
    void uploadPressedWithItsStagingHeld_data() { uploadPressedOnAHeldShare_data(); }
    void uploadPressedWithItsStagingHeld()
    {
        QFETCH(QString, ending);
        QByteArray why;
        if (!canMountFuse(&why))
            QSKIP(why.constData());
        // This program's own folder is made anew, on the mount.
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        folders::removeInstanceFolder();
        QTemporaryDir dir;
        TestMount mount(dir.filePath(QStringLiteral("backing")), folders::tempParentFolder());
        QVERIFY2(mount.mounted(), mount.reason().constData());
        mount.setGuardTime(20000);
        PyFtpServer server;
        QVERIFY(server.port > 0);
        ScriptedDialogs dialogs;
        {
            App app;
            Window1 *w = shownWindow(app);
            QVERIFY(connectPage(w, server.port, true));
            PlayerFilesPage *page = w->playerFilesPage();
            QTemporaryDir local;
            const QString small = local.filePath(QStringLiteral("T1.jpg"));
            writeFile(small, QByteArray(3 << 10, 's'));
            page->localPortListbox_DropObject({ small });
            QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000);
            QCOMPARE(columnTexts(w->localPortListbox()), (QStringList { "REBOOT", "T1.jpg" }));
            QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);

            mount.hold();
            const LoopHold loopHold;
            QTest::mouseClick(page->UploadButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0, 20000);
            QVERIFY(page->uploadRun()->checking());
            QTRY_VERIFY_WITH_TIMEOUT(w->transferState().myProgress
                    && w->transferState().myProgress->isVisible()
                    && w->transferState().myProgress->ProgressField->text()
                        == QStringLiteral("Waiting for %1 on this computer").arg(folders::tempParentFolder()),
                20000);
            qInfo("longest hold of the event loop: upload staging held %lld ms", loopHold.longestMs());
            QVERIFY(w->transferState().mySocket->IsIdle());
            if (ending == QLatin1String("release")) {
                mount.release();
                QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server.root() + QStringLiteral("/REBOOT"))
                        && w->transferState().mySocket->IsIdle()
                        && !w->transferState().myProgress->isVisible(),
                    20000);
                QCOMPARE(readFile(server.root() + QStringLiteral("/T1.jpg")), QByteArray(3 << 10, 's'));
            } else {
                if (ending == QLatin1String("cancel")) {
                    cancel(w);
                    QTRY_VERIFY_WITH_TIMEOUT(!w->transferState().myProgress->isVisible(), 20000);
                    QVERIFY(w->transferState().mySocket->isLoggedIn());
                    QVERIFY(page->UploadButton->isEnabled());
                } else {
                    QPushButton *disconnect = page->disconnectFTPButton;
                    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                        disconnect->mapTo(w, disconnect->rect().center()));
                    QVERIFY(!w->transferState().mySocket->IsConnected());
                }
                QVERIFY(!page->uploadRun()->checking());
                QVERIFY(!mount.overheld());
                mount.release();
                QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
                QVERIFY(w->transferState().mySocket->IsIdle());
                QVERIFY(!QFileInfo::exists(server.root() + QStringLiteral("/T1.jpg")));
                QVERIFY(!QFileInfo::exists(server.root() + QStringLiteral("/REBOOT")));
            }
            QVERIFY(dialogs.texts().isEmpty());
            QCOMPARE(mount.makerThreadRequests(), 0); // (the test's own look below asks from that thread)
            // Whatever the press staged goes, off the GUI thread.
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folders::tempFolder()), 20000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        QVERIFY(!mount.overheld());
        folders::removeInstanceFolder();
        mount.setRule({});
    }

    // A source that fails or changes while it is sent (a player, Auto Reboot ticked): read
    // to its end, it is compared with what it was when opened. A source that changed is sent
    // again once and the player holds it as it now is; one that changes again, cannot be read
    // to its end (the share fails: Input/output error), or cannot be opened for the second
    // send (deleted, made a folder, unreadable), is removed from the player and named, with
    // the side that failed; no reboot is requested. What the report says is what the server
    // holds.
    void changedOrFailingSource_data()
    {
        QTest::addColumn<QString>("how");
        // empty: the upload is whole, nothing is said; otherwise the report, whichever side
        // failed and however (a folder fails as it is opened or at its first read), in the
        // words every list that sends files uses
        QTest::addColumn<QString>("informative");
        const QString removed = QStringLiteral(". What was sent was removed again.");
        QTest::newRow("read error") << "read error"
                                    << "Not stored:\n/media/B2.jpg: the source ( %1 ) could not be read: Input/output error"
                + removed;
        QTest::newRow("truncated once") << "truncated once" << QString();
        QTest::newRow("rewritten once") << "rewritten once" << QString();
        QTest::newRow("rewritten twice")
            << "rewritten twice"
            << "Not stored:\n/media/B2.jpg: the source ( %1 ) changed while it was copied" + removed;
        QTest::newRow("deleted") << "deleted"
                                 << "Not stored:\n/media/B2.jpg: the source ( %1 ) is missing" + removed;
        QTest::newRow("made a folder") << "made a folder"
                                       << "Not stored:\n/media/B2.jpg: the source ( %1 ) is a folder" + removed;
        QTest::newRow("unreadable at the second send")
            << "unreadable"
            << "Not stored:\n/media/B2.jpg: the source ( %1 ) could not be read: Permission denied" + removed;
        // Rewritten in place with its size kept and its modification time put back.
        QTest::newRow("rewritten once, time put back") << "rewritten once, time put back" << QString();
        QTest::newRow("rewritten twice, time put back")
            << "rewritten twice, time put back"
            << "Not stored:\n/media/B2.jpg: the source ( %1 ) changed while it was copied" + removed;
    }
    void changedOrFailingSource()
    {
        QFETCH(QString, how);
        QFETCH(QString, informative);
        MOUNT_SHARE_HOLDING(QByteArray(8 << 20, 'a'));
        constexpr qint64 kAt = 4 << 20;
        const QString backing = mount.backing() + QStringLiteral("/B2.jpg");
        const QString source = mount.path() + QStringLiteral("/B2.jpg");
        // 4 MB into the file, on each pass that should meet it: the share fails, or another
        // program truncates or rewrites the file.
        const int changes = how.startsWith(QLatin1String("rewritten twice")) ? 2 : 1;
        const bool timePutBack = how.endsWith(QLatin1String("time put back"));
        std::atomic<int> passes { 0 }; // the file's opens
        std::atomic<int> changed { 0 }; // the passes that changed it
        QByteArray now(8 << 20, 'a');
        // truncated below what was read already
        if (how == QLatin1String("truncated once"))
            now.truncate(kAt / 4);
        else if (how.startsWith(QLatin1String("rewritten")))
            now.fill('c');
        mount.setRule([&, how](const TestMount::Request &r) {
            if (r.name() != "B2.jpg")
                return 0;
            if (r.op == TestMount::Op::Open && ++passes > 1 && how == QLatin1String("unreadable"))
                return -EACCES;
            if (r.op != TestMount::Op::Read || r.offset < kAt)
                return 0;
            if (how == QLatin1String("read error"))
                return -EIO;
            if ((how == QLatin1String("deleted") || how == QLatin1String("made a folder")) && changed == 0) {
                // the read goes on in the file that was opened
                ++changed;
                QFile::remove(backing);
                if (how == QLatin1String("made a folder"))
                    QDir().mkdir(backing);
                return 0;
            }
            if (changed >= changes || changed >= passes)
                return 0;
            ++changed;
            struct stat old
            {
            };
            if (::stat(QFile::encodeName(backing).constData(), &old) != 0
                || (timePutBack && !waitPastChangeTime(backing)))
                return -EIO;
            QFile f(backing);
            if (!f.open(QIODevice::ReadWrite))
                return -EIO;
            if (how == QLatin1String("truncated once"))
                f.resize(kAt / 4);
            else
                f.write(QByteArray(8 << 20, changed == 1 ? 'c' : 'd'));
            f.close();
            const timespec times[2] = { old.st_atim, old.st_mtim };
            if (timePutBack && ::utimensat(AT_FDCWD, QFile::encodeName(backing).constData(), times, 0) != 0)
                return -EIO;
            return 0;
        });
        if (how.startsWith(QLatin1String("rewritten twice")))
            now.fill('d');
        PyFtpServer server;
        QVERIFY(server.port > 0);
        writeFile(server.root() + QStringLiteral("/.Reboot"), "");
        QDir(server.root()).mkdir(QStringLiteral("media"));
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectPage(w, server.port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        addUploadRows(w, false, { source }, QString::number(8 << 20));
        page->autoRebootCheckBox->setChecked(true);
        w->localPortListbox()->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        const QString stored = server.root() + QStringLiteral("/media/B2.jpg");
        if (informative.isEmpty()) {
            // whole: the reboot request goes
            const QString reboot = server.root() + QStringLiteral("/.Reboot");
            QTRY_VERIFY_WITH_TIMEOUT(
                !QFileInfo::exists(reboot) && w->transferState().mySocket->IsIdle(), 20000);
            QCOMPARE(dialogs.texts(), QStringList());
            QVERIFY(readFile(stored) == now);
        } else {
            QVERIFY(uploadReported(w, dialogs));
            QCOMPARE(dialogs.texts(), QStringList { "The upload is incomplete. No reboot was requested." });
            QCOMPARE(dialogs.shown().last().informative, informative.arg(source));
            QVERIFY(!QFileInfo::exists(stored));
            QVERIFY(QFileInfo::exists(server.root() + QStringLiteral("/.Reboot")));
        }
        QVERIFY(!errorSheet(w));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }
};

MARLOW2_GUI_TEST_MAIN(TestTransferEndings)
#include "tst_transferendings.moc"
