// The player-file page against a server that stops in the middle of a listing or a
// download and answers nothing more, the cancel included (as embedded servers that serve one
// command at a time do), and against a listing of 100,000 entries.

#include "app/app.h"
#include "app/errorwin.h"
#include "app/window1.h"
#include "core/visiblename.h"
#include "ftppagekit.h"
#include "ftptestkit.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "listtexts.h"
#include "playerfiles/connectwin.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/progresswin.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"
#include "windowsystemclose.h"
#include "playerfiles/remotefilelist.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

using namespace marlow2;
using namespace marlow2::test;

namespace {

// The page logged in to the fake server through the connect dialog and showing its root.
bool connectTo(Window1 *w, const FakeFtpServer &fake)
{
    connectThroughDialog(w, fake.port(), QStringLiteral("op"), QStringLiteral("x"), false);
    return showsLoginFolder(w, true);
}

// The fake server's root lists one file, f.bin, large enough to be held in the middle.
void serveOneFile(FakeFtpServer &fake)
{
    fake.listing = "-rw-r--r-- 1 u g 200000 Jan  1  2024 f.bin\r\n";
    fake.retrData = QByteArray(200000, 'f');
}

enum class Work { Listing, Download };

// Starts the work as the operator does, the server holding it in the middle: true once the
// server holds its data connection and the progress window is up.
bool startHeldWork(
    Window1 *w, FakeFtpServer &fake, ScriptedDialogs &dialogs, Work work, const QString &localFolder)
{
    PlayerFilesPage *page = w->playerFilesPage();
    fake.stall = true;
    if (work == Work::Listing) {
        QTest::mouseClick(page->UpButton, Qt::LeftButton); // lists "/" again
    } else {
        page->FileList->setListIndex(0); // f.bin
        dialogs.setNextFileName(localFolder);
        page->contextMenuAction(QStringLiteral("Download"));
    }
    return QTest::qWaitFor(
        [&] { return fake.heldDataConnections() == 1 && w->transferState().myProgress->isVisible(); }, 20000);
}

} // namespace

class TestFtpStalls : public QObject
{
    Q_OBJECT


private Q_SLOTS:
    void init()
    {
        // no box of the real dialogs service is left to wait for a key
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Cancel during a listing or a download that the server holds, and an abort it does not
    // answer: after the abort's wait of 3 s (before a reply time-out of 6 s) both connections
    // are closed, the page is free and says why, and the operator connects again at once.
    void cancelAgainstASilentServer_data()
    {
        QTest::addColumn<int>("work");
        QTest::newRow("listing") << int(Work::Listing);
        QTest::newRow("download") << int(Work::Download);
    }
    void cancelAgainstASilentServer()
    {
        QFETCH(int, work);
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        FakeFtpServer fake;
        serveOneFile(fake);
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectTo(w, fake));
        FtpEventLog log(w->transferState().mySocket);
        QVERIFY(startHeldWork(w, fake, dialogs, Work(work), local.path()));
        if (Work(work) == Work::Download)
            QTRY_VERIFY_WITH_TIMEOUT(log.lastDone > 0, 20000);
        // The abort waits 3 s for the server; a reply time-out of twice that, armed now, ends
        // the connection instead (a time-out's sheet) when the abort waits longer than it
        // should.
        w->transferState().mySocket->setReplyTimeout(6000);
        QTest::keyClick(w->transferState().myProgress, Qt::Key_Escape);
        QVERIFY(!w->transferState().myProgress->AbortButton->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 60000);
        QCOMPARE(errorSheet(w)->TitleField->text(), QStringLiteral("Connection closed"));
        QCOMPARE(errorSheet(w)->MessageField->text(),
            QStringLiteral("The server did not answer the cancel, so the connection was closed."));
        // the cancel the operator asked for is not called an error
        QCOMPARE(errorSheet(w)->windowTitle(), QStringLiteral("Cancelled - Marlow 2"));
        QVERIFY(!log.events.join(QLatin1Char(' ')).contains(QLatin1String("TimedOut")));
        QVERIFY(!w->transferState().myProgress->isVisible());
        QVERIFY(w->transferState().myProgress->AbortButton->isEnabled());
        QVERIFY(w->transferState().mySocket->IsIdle());
        QVERIFY(!w->transferState().mySocket->IsConnected());
        QTRY_VERIFY_WITH_TIMEOUT(fake.dataConnectionsClosed(), 20000);
        QCOMPARE(w->transferState().QueueID, 0);
        // nothing of the download is left on this computer
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        QTest::keyClick(errorSheet(w), Qt::Key_Return);
        QVERIFY(!errorSheet(w));
        fake.stall = false;
        QVERIFY(connectTo(w, fake));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
        QCOMPARE(w->playerFilesPage()->FileList->cell(0, 0), QStringLiteral("f.bin"));
    }

    // While the server holds a download: the page's Disconnect ends the connection at once
    // (the progress window goes and the page takes input again; the rest of the page takes
    // none while the work runs); the window's close button asks first, No keeping the window
    // and the transfer, Yes closing the window.
    void endDuringATransfer_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : { "disconnect", "close, No", "close, Yes" })
            QTest::addRow("%s", way) << QString::fromLatin1(way);
    }

    void endDuringATransfer()
    {
        QFETCH(QString, way);
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        FakeFtpServer fake;
        serveOneFile(fake);
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(connectTo(w, fake));
        PlayerFilesPage *page = w->playerFilesPage();
        QVERIFY(startHeldWork(w, fake, dialogs, Work::Download, local.path()));

        if (way != QLatin1String("disconnect")) {
            const bool yes = way == QLatin1String("close, Yes");
            dialogs.clear();
            dialogs.setNextAnswer(yes ? 1 : 2);
            QCOMPARE(windowSystemClose(w->windowHandle()), yes);
            QCOMPARE(dialogs.texts(),
                QStringList { QStringLiteral(
                    "The transfer with the player is still running. Do you want to stop it and quit?") });
            QCOMPARE(w->isVisible(), !yes);
            if (!yes) {
                QVERIFY(w->transferState().mySocket->IsConnected());
                QVERIFY(!w->transferState().mySocket->IsIdle());
                QVERIFY(w->transferState().myProgress->isVisible());
            }
            return;
        }

        QVERIFY(!page->FileList->isEnabled());
        QVERIFY(!page->UpButton->isEnabled());
        QVERIFY(!w->menuWidget()->isEnabled());
        QVERIFY(page->disconnectFTPButton->isEnabled());

        clickThroughWindow(w, page->disconnectFTPButton);
        QVERIFY(!w->transferState().mySocket->IsConnected());
        QVERIFY(w->transferState().mySocket->IsIdle());
        QVERIFY(!w->transferState().myProgress->isVisible());
        QCOMPARE(w->MainPage(), 4);
        QCOMPARE(w->playerFilesPage()->FileList->rowCount(), 0);
        QVERIFY(page->FileList->isEnabled());
        QVERIFY(page->UpButton->isEnabled());
        QVERIFY(w->menuWidget()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(fake.dataConnectionsClosed(), 20000);
        QVERIFY(!errorSheet(w));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A listing of 100,000 entries is read in slices, the event loop turning between them,
    // and the list is filled and then emptied for the next listing in slices of at most
    // listSliceRows rows, whatever row is current when it goes (none; a folder near the top
    // opened by a double-click; the last row clicked, then Go Back; a folder at the end
    // opened by Return), also with the accessibility layer on. The holds in milliseconds are
    // bench_remotelist's.
    void longListingInSlices_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("accessible");
        QTest::newRow("no row current") << "none" << false;
        QTest::newRow("a folder near the top, double-click") << "double-click" << false;
        QTest::newRow("the last row current, Go Back, accessible") << "last" << true;
        QTest::newRow("a folder at the end, Return, accessible") << "return" << true;
    }
    void longListingInSlices()
    {
        QFETCH(QString, leave);
        QFETCH(bool, accessible);
        constexpr int entries = 100000;
        FakeFtpServer fake;
        fake.listing = "-rw-r--r-- 1 u g 4 Jan  1  2024 first.txt\r\n";
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectTo(w, fake));
        PlayerFilesPage *page = w->playerFilesPage();
        RemoteFileList *list = page->FileList;
        QAccessible::setActive(accessible);
        const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
        FtpEventLog log(w->transferState().mySocket);
        // a folder as the sixth entry and as the last
        QByteArray listing;
        for (int i = 0; i < entries - 1; ++i) {
            listing += i == 5
                ? QByteArray("drwxr-xr-x 2 u g 4096 Jan  1  2024 near\r\n")
                : "-rw-r--r-- 1 u g 1234 Jan  1  2024 file" + QByteArray::number(i) + ".jpg\r\n";
        }
        listing += "drwxr-xr-x 2 u g 4096 Jan  1  2024 end\r\n";
        fake.listing = listing;
        fake.holdEnd = true;
        QTest::mouseClick(page->UpButton, Qt::LeftButton);
        // every byte has arrived; the server's end of the listing is held back
        QTRY_VERIFY_WITH_TIMEOUT(log.lastDone == listing.size(), 20000);

        // Rows added between two turns of the event loop, the most of them (the rows of the
        // folder before are taken out at once, as one change, as the listing comes).
        int changed = 0, mostChanged = 0, turnsWhileRead = 0;
        bool ended = false, received = false;
        // the transfer's end is reported once the server's end has come
        connect(w->transferState().mySocket, &FTPSocket::TransferProgress, &log, [&] { ended = true; });
        connect(w->transferState().mySocket, &FTPSocket::ListReceived, &log, [&] { received = true; });
        const auto count = [&](const QModelIndex &parent, int first, int last) {
            if (!parent.isValid())
                changed += last - first + 1;
        };
        connect(list->model(), &QAbstractItemModel::rowsInserted, &log, count);
        QTimer turns;
        turns.setInterval(0);
        connect(&turns, &QTimer::timeout, &log, [&] {
            if (ended && !received)
                ++turnsWhileRead;
            mostChanged = std::max(mostChanged, changed);
            changed = 0;
        });
        turns.start();
        fake.releaseEnd();
        QTRY_VERIFY_WITH_TIMEOUT(list->rowCount() == entries && w->transferState().mySocket->IsIdle(), 60000);
        QTRY_COMPARE(
            page->playerPortStaticText->text(), QStringLiteral("Player Port: 100000 Files - 127.0.0.1/"));
        QCOMPARE(list->cell(entries - 1, 0), QStringLiteral("end"));
        mostChanged = std::max(mostChanged, changed);
        QVERIFY2(turnsWhileRead >= 2, qPrintable(QString::number(turnsWhileRead)));
        QVERIFY2(mostChanged <= PlayerFilesPage::listSliceRows, qPrintable(QString::number(mostChanged)));

        // The list emptied for the next listing, with the row asked for current.
        fake.holdEnd = false;
        fake.listing = "-rw-r--r-- 1 u g 4 Jan  1  2024 first.txt\r\n";
        mostChanged = 0;
        changed = 0;
        const auto click = [list](int row, bool twice) {
            list->scrollTo(list->model()->index(row, 0));
            const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            if (twice)
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        };
        if (leave == QLatin1String("double-click")) {
            click(5, true);
        } else if (leave == QLatin1String("return")) {
            click(entries - 1, false);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            if (leave == QLatin1String("last"))
                click(entries - 1, false);
            QTest::mouseClick(page->UpButton, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(list->rowCount() == 1 && w->transferState().mySocket->IsIdle(), 60000);
        QCOMPARE(list->cell(0, 0), QStringLiteral("first.txt"));
        // the folder asked for was opened (the server lists every folder alike)
        if (leave == QLatin1String("double-click") || leave == QLatin1String("return"))
            QVERIFY(fake.commands.contains(
                leave == QLatin1String("return") ? QStringLiteral("CWD /end") : QStringLiteral("CWD /near")));
        mostChanged = std::max(mostChanged, changed);
        QVERIFY2(mostChanged <= PlayerFilesPage::listSliceRows, qPrintable(QString::number(mostChanged)));
    }

    // An entry whose name is megabytes long (within the listing's limit) is laid out cut,
    // with an ellipsis: laid out whole at each paint, it held the window for seconds. Its
    // list item keeps the whole name, which opening it asks the server for.
    void longNameShownCut()
    {
        FakeFtpServer fake;
        const QString name = QStringLiteral("d") + QString(4 << 20, u'n');
        fake.listing = "drwxr-xr-x 2 u g 4096 Jan  1  2024 " + name.toLatin1() + "\r\n";
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectTo(w, fake));
        RemoteFileList *list = w->playerFilesPage()->FileList;
        QCOMPARE(list->rowCount(), 1);
        const QString shown = laidOutText(list, 0, 0);
        QCOMPARE(shown.size(), kMaxShownText);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(name.startsWith(shown.chopped(1)));
        QCOMPARE(list->item(0).Name, name);
        list->repaint();
        list->setListIndex(0);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(fake.commands.contains(QStringLiteral("CWD /") + name), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        QVERIFY(!errorSheet(w));
    }

    // A listing of one line of 100 MB is refused for what it is once it passes the most the
    // client takes, by a server that answers the abort and by one that serves one command
    // at a time (it answers nothing while it sends): the latter's connection is closed after
    // the abort's wait, never at the server's time-out.
    void listingTooLarge_data()
    {
        QTest::addColumn<bool>("answersAbort");
        QTest::newRow("the abort answered") << true;
        QTest::newRow("one command at a time") << false;
    }
    void listingTooLarge()
    {
        QFETCH(bool, answersAbort);
        FakeFtpServer fake;
        fake.listing = "-rw-r--r-- 1 u g 4 Jan  1  2024 first.txt\r\n";
        App app;
        Window1 *w = shownWindow(app);
        QVERIFY(connectTo(w, fake));
        FtpEventLog log(w->transferState().mySocket);
        w->transferState().mySocket->setReplyTimeout(60000);
        // the server sends half of it, then holds the listing open
        fake.listing = "-rw-r--r-- 1 u g 4 Jan  1  2024 " + QByteArray(200 << 20, 'n') + "\r\n";
        fake.stall = true;
        fake.answerAbort = answersAbort;
        QTest::mouseClick(w->playerFilesPage()->UpButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 90000);
        QCOMPARE(errorSheet(w)->MessageField->text(), QStringLiteral("The listing is too large."));
        QVERIFY(!log.events.join(QLatin1Char(' ')).contains(QLatin1String("TimedOut")));
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        QCOMPARE(w->transferState().mySocket->isLoggedIn(), answersAbort);
        if (answersAbort) // the list keeps its rows; a closed connection empties it
            QCOMPARE(w->playerFilesPage()->FileList->cell(0, 0), QStringLiteral("first.txt"));
    }
};

MARLOW2_GUI_TEST_MAIN(TestFtpStalls)
#include "tst_ftpstalls.moc"
