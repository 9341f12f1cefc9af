// Fetching a player's datalog folder over FTP against a real server on loopback, and a
// scripted server whose listing names an entry "../x".

#include "../playerfiles/ftptestkit.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/errorwin.h"
#include "app/window1.h"
#include "core/folders.h"
#include "datalog/datalogpage.h"
#include "datalog/logtable.h"
#include "guitestmain.h"
#include "playerfiles/ftpsocket.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace marlow2;
using namespace marlow2::test;

namespace {

const QString kMac = QStringLiteral("00A0C1234567");

QStringList sheets(Window1 *w)
{
    QStringList out;
    for (ErrorWin *e : w->findChildren<ErrorWin *>()) {
        out << e->TitleField->text();
        e->setParent(nullptr);
        e->deleteLater();
    }
    return out;
}

} // namespace

class TestDatalogFetch : public QObject
{
    Q_OBJECT

    std::unique_ptr<App> app;
    Window1 *w = nullptr;
    DatalogPage *p = nullptr;
    ListBox fileList;

    bool login(quint16 port)
    {
        FtpEventLog log(w->mySocket);
        return w->Start(
                   QStringLiteral("127.0.0.1"), port, QStringLiteral("op"), QStringLiteral("secret"), false)
            && log.waitCompletion() && log.waitCompletion() && w->mySocket->isLoggedIn();
    }

    // The login folder's listing as the player-file page shows it: the "datalog" row.
    void listDatalogRow(const QString &remotePath)
    {
        fileList.deleteAllRows();
        fileList.addRow({ QStringLiteral("media") });
        const int row = fileList.addRow({ QStringLiteral("datalog") });
        FTPListItem item;
        item.Name = QStringLiteral("datalog");
        item.Path = remotePath;
        item.IsDirectory = true;
        fileList.setCellTag(row, 0, QVariant::fromValue(item));
    }

private Q_SLOTS:
    void init()
    {
        app = std::make_unique<App>();
        ChooseBox *box = app->chooseBox();
        box->nerkaBol = true;
        w = app->window1();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->Win1Activate();
        w->setMainPage(2);
        w->setToolsTab(2);
        w->FileList = &fileList;
        p = w->datalogPage();
    }
    void cleanup()
    {
        w->deleteTempDatalogFolder();
        w->FileList = nullptr;
        app.reset();
        fileList.deleteAllRows();
    }

    void notConnected()
    {
        int opened = 0;
        w->shellHooks().openConnectWin = [&] { ++opened; };
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(p->openingStaticText->isHidden());
        QCOMPARE(w->QueueID, 0);
    }

    void fetchAndOpen()
    {
        PyFtpServer server;
        QVERIFY(server.port > 0);
        const auto put = [&](const QString &name, const QByteArray &data) {
            QDir().mkpath(QFileInfo(server.root() + name).absolutePath());
            QFile f(server.root() + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        };
        put("/datalog/" + kMac + "1230.txt", "A.MPG,10:00:00\nB.MPG,11:00:00\n");
        put("/datalog/old/" + kMac + "1229.txt", "A.MPG,09:00:00\n");
        QVERIFY(QFile::link(server.root() + "/media", server.root() + "/datalog/link"));
        QVERIFY(login(server.port));
        ScriptedDialogs dialogs;

        // No "datalog" row: the operator is told and nothing stays pending.
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList { "The player has no datalog folder." });
        QVERIFY(p->openingStaticText->isHidden());
        QCOMPARE(w->QueueID, 0);

        listDatalogRow(QStringLiteral("/datalog"));
        p->netFolderBtn->setDefault(true);
        FtpEventLog log(w->mySocket);
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QVERIFY(!p->openingStaticText->isHidden());
        QCOMPARE(w->QueueID, int(Window1::QueueDatalog));
        // A second press while the download runs starts nothing.
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QCOMPARE(dialogs.lastText(), QStringLiteral("Another transfer is running."));
        QVERIFY(log.waitCompletion());
        QCOMPARE(w->QueueID, 0);
        QVERIFY(p->openingStaticText->isHidden());
        QVERIFY(!p->netFolderBtn->isDefault());

        const QString local = folders::datalogFolder();
        QCOMPARE(QFile(local).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
        QCOMPARE(w->FolderAbsPath, local + u'/');
        QCOMPARE(p->logFilelist->rowCount(), 2);
        QCOMPARE(p->logFilelist->cell(1, 0), "old/" + kMac + "1229.txt");
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "1230.txt");
        QCOMPARE(p->TrackInfoList->rowCount(), 2);
        QVERIFY(!QFileInfo::exists(local + "/link"));

        // Closing the window deletes the download.
        w->deleteTempDatalogFolder();
        QVERIFY(!QFileInfo::exists(local));
    }

    // A listing entry named "../x" is refused; nothing lands outside the download folder.
    void hostileListing()
    {
        FakeFtpServer server;
        server.listing = "drwxr-xr-x 1 u g 0 Jan 01 00:00 ..\r\n"
                         "-rw-r--r-- 1 u g 3 Jan 01 00:00 ../x\r\n";
        server.retrData = "bad";
        QVERIFY(login(server.port()));
        ScriptedDialogs dialogs;
        listDatalogRow(QStringLiteral("/datalog"));
        FtpEventLog log(w->mySocket);
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QVERIFY(log.waitCompletion());
        QCOMPARE(w->QueueID, 0);
        QVERIFY(p->openingStaticText->isHidden());
        QVERIFY(!server.commands.join(u' ').contains(QStringLiteral("RETR")));
        QVERIFY(!QFileInfo::exists(QFileInfo(folders::datalogFolder()).path() + "/x"));
        QCOMPARE(sheets(w), QStringList { "Protocol Error" });
        QCOMPARE(p->logFilelist->rowCount(), 0);
    }
};

MARLOW2_GUI_TEST_MAIN(TestDatalogFetch)
#include "tst_datalogfetch.moc"
