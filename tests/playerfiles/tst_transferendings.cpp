// How each transfer of the player-file page ends, told as it happened: an upload (files, a
// folder, the REBOOT file, the reboot request), a delete, a download and the datalog fetch,
// each stopped by Cancel, a time-out or a lost connection, against the real pyftpdlib server
// and, for the endings it will not produce on demand (a command left unanswered, data taken
// but never confirmed, a size that changed since the listing), a small server in memory.

#include "app/app.h"
#include "app/errorwin.h"
#include "app/window1.h"
#include "connectwinkit.h"
#include "core/folders.h"
#include "datalog/datalogpage.h"
#include "ftptestkit.h"
#include "guitestmain.h"
#include "memoryftpserver.h"
#include "playerfiles/connectwin.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/progresswin.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace marlow2;
using namespace marlow2::test;

namespace {

QStringList column0(const ListBox *list)
{
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row)
        names << list->cell(row, 0);
    return names;
}

// The page logged in through the connect dialog, as the operator does, showing the first
// listing.
bool connectTo(Window1 *w, int port, bool serverMode)
{
    w->setMainPage(MainPage::PlayerFiles);
    w->playerFilesPage()->openConnectWinFor(serverMode);
    ConnectWin *c = w->playerFilesPage()->openConnectWin();
    typeConnection(c, port, QStringLiteral("op"), QStringLiteral("secret"));
    QTest::keyClick(c->PassField, Qt::Key_Return);
    return QTest::qWaitFor([w] { return w->myPath == QLatin1String("/") && w->mySocket->IsIdle(); }, 20000);
}

// The operator's Cancel: Escape on the progress window once it is up.
void cancel(Window1 *w)
{
    QTRY_VERIFY_WITH_TIMEOUT(w->myProgress && w->myProgress->isVisible(), 20000);
    QTest::keyClick(w->myProgress, Qt::Key_Escape);
}

ErrorWin *errorSheet(Window1 *w)
{
    for (ErrorWin *sheet : w->findChildren<ErrorWin *>()) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

// Upload rows for local files and folders (server mode: dropped, after the REBOOT row).
void addRows(Window1 *w, bool serverMode, const QStringList &paths)
{
    if (serverMode) {
        w->playerFilesPage()->localPortListbox_DropObject(paths);
        return;
    }
    for (const QString &path : paths)
        w->localPortListbox->addRow(
            { QFileInfo(path).fileName(), QString(), QString(), path, QStringLiteral("2") });
}

} // namespace

class TestTransferEndings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Cancel while the server has left a command of the upload unanswered, or has taken the
    // data of a file without confirming it. A file none of whose bytes went is "not sent",
    // never "held only in part"; a folder nothing of which arrived likewise; the REBOOT file
    // is told as the server holds it after the cancel; a cancelled reboot request is not a
    // refused one. The connection stays.
    void cancelWhileTheServerWaits_data()
    {
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<QStringList>("rows"); // local files, "pack/" a folder
        QTest::addColumn<QString>("unanswered");
        QTest::addColumn<bool>("makesFile");
        QTest::addColumn<QString>("unconfirmed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        const QStringList files { "T1.jpg", "T2.jpg" };
        QTest::newRow("file, player") << false << files << "STOR T1.jpg" << false << QString()
                                      << "The upload was cancelled. No reboot was requested."
                                      << "Not sent:\n/media/T1.jpg\n/media/T2.jpg";
        QTest::newRow("file, server") << true << files << "STOR T1.jpg" << false << QString()
                                      << "The upload was cancelled. No REBOOT file was stored."
                                      << "Not sent:\n/T1.jpg\n/T2.jpg";
        QTest::newRow("folder, server") << true << QStringList { "pack/", "T1.jpg" } << "MKD /pack" << false
                                        << QString() << "The upload was cancelled. No REBOOT file was stored."
                                        << "Not sent:\n/pack\n/T1.jpg";
        QTest::newRow("REBOOT left empty") << true << QStringList() << "STOR REBOOT" << true << QString()
                                           << "The upload was cancelled. The server holds a REBOOT file "
                                              "(0 bytes), so the players may restart."
                                           << "Not sent:\n/REBOOT";
        QTest::newRow("REBOOT not confirmed")
            << true << QStringList() << QString() << false << "STOR REBOOT"
            << "The upload was cancelled. The server holds a REBOOT file (12 bytes), so the players may "
               "restart."
            << "Sent, but not confirmed as stored:\n/REBOOT";
        QTest::newRow("reboot request, player")
            << false << QStringList { "T1.jpg" } << "DELE /.Reboot" << false << QString()
            << "Every file arrived. The reboot request was cancelled after it was sent, so the player may "
               "restart."
            << QString();
    }
    void cancelWhileTheServerWaits()
    {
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
        Window1 *w = app.window1();
        w->show();
        QVERIFY(connectTo(w, server.port(), serverMode));
        PlayerFilesPage *page = w->playerFilesPage();
        QStringList paths;
        for (const QString &row : rows) {
            paths << local.path() + QLatin1Char('/') + row;
            if (row.endsWith(QLatin1Char('/')))
                writeFile(paths.last() + QStringLiteral("in.jpg"), "in");
            else
                writeFile(paths.last(), row.toUtf8());
            paths.last() = QDir::cleanPath(paths.last());
        }
        addRows(w, serverMode, paths);
        page->autoRebootCheckBox->setChecked(!serverMode);
        w->localPortListbox->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        if (unconfirmed.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(server.commands.contains(unanswered), 20000);
        else // every byte taken, the data connection closed
            QTRY_VERIFY_WITH_TIMEOUT(server.files.value(QStringLiteral("/REBOOT")) == "Reboot File\n"
                    && server.commands.last() == unconfirmed,
                20000);
        cancel(w);
        QTRY_VERIFY_WITH_TIMEOUT(
            !dialogs.texts().isEmpty() && w->mySocket->IsIdle() && page->UploadButton->isEnabled(), 20000);
        QCOMPARE(dialogs.texts(), QStringList { text });
        QCOMPARE(dialogs.shown().last().informative, informative);
        QVERIFY(!errorSheet(w));
        QVERIFY(w->mySocket->isLoggedIn());
    }

    // A time-out and a lost connection in the middle of a file of a folder name both the
    // folder that arrived in part and the file cut short.
    void cutOffInTheMiddleOfAFolder_data()
    {
        QTest::addColumn<bool>("timeOut");
        QTest::newRow("time-out") << true;
        QTest::newRow("connection lost") << false;
    }
    void cutOffInTheMiddleOfAFolder()
    {
        QFETCH(bool, timeOut);
        auto server = std::make_unique<PyFtpServer>();
        QVERIFY(server->port > 0);
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        App app;
        Window1 *w = app.window1();
        w->show();
        QVERIFY(connectTo(w, server->port, true));
        writeFile(local.path() + QStringLiteral("/pack/big.mpg"), QByteArray(8 << 20, 'b'));
        addRows(w, true, { local.path() + QStringLiteral("/pack") });
        QCOMPARE(column0(w->localPortListbox), (QStringList { "REBOOT", "pack" }));
        FtpEventLog log(w->mySocket);
        // The server takes the first block of big.mpg and holds it there.
        server->hold();
        QTest::mouseClick(w->playerFilesPage()->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(log.lastDone > 0, 20000);
        if (timeOut)
            w->mySocket->setReplyTimeout(200);
        else
            server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 20000);
        if (server)
            server->release();
        QCOMPARE(errorSheet(w)->TitleField->text(),
            timeOut ? QStringLiteral("Connection closed") : QStringLiteral("Connection Lost"));
        QCOMPARE(errorSheet(w)->MessageField->text(),
            (timeOut ? QStringLiteral("The server exceeded the 1 second timeout.")
                     : QStringLiteral("A TCP Error 102 was encountered."))
                + QStringLiteral(" No REBOOT file was stored.\n\n"
                                 "The server holds only part of this file:\n/pack/big.mpg\n\n"
                                 "Not stored:\n/pack: only part of the folder arrived (")
                + (timeOut ? QStringLiteral("No reply from the server.)")
                           : QStringLiteral("The connection was lost.)")));
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

MARLOW2_GUI_TEST_MAIN(TestTransferEndings)
#include "tst_transferendings.moc"
