// Fetching a player's datalog folder over FTP against a real server on loopback, and a
// scripted server whose listing names an entry "../x": Return after Connect, every
// "datalog" row, the size limit of one fetch.

#include "../playerfiles/connectwinkit.h"
#include "../playerfiles/ftpreportskit.h"
#include "../playerfiles/ftptestkit.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/errorwin.h"
#include "app/window1.h"
#include "core/folders.h"
#include "datalog/datalogfetch.h"
#include "datalog/datalogpage.h"
#include "datalog/logtable.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "testmount.h"
#include "playerfiles/ftplisting.h"
#include "playerfiles/ftpreports.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/playerfilespage.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/remotefilelist.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>

using namespace marlow2;
using namespace marlow2::test;

namespace {

const QString kMac = QStringLiteral("00A0C1234567");

// The files of folder and its sub-folders, hidden ones included, by relative path.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The logs of a finished fetch are opened once the completion's handler has returned and its
// reports have been answered.
void openFetched(Window1 *w)
{
    if (!QTest::qWaitFor([w] { return !w->transferState().ftpReports->pending(); }, 60000))
        qFatal("a report of the fetch is not answered");
    // The folder fetched is looked at and scanned off the window's thread; its rows land from
    // the event loop.
    DatalogPage *page = w->datalogPage();
    if (!QTest::qWaitFor([page] { return !page->fetch()->isOpening() && !page->isScanning(); }, 60000))
        qFatal("the fetched folder is not scanned");
}

} // namespace

class TestDatalogFetch : public QObject
{
    Q_OBJECT

    std::unique_ptr<App> app;
    Window1 *w = nullptr;
    DatalogPage *p = nullptr;
    RemoteFileList fileList;
    RemoteFileList *pageFileList = nullptr; // the player-file page's own list

    bool login(quint16 port)
    {
        FtpEventLog log(w->transferState().mySocket);
        const bool loggedIn = w->ftp()->Start(
                                  QStringLiteral("127.0.0.1"), port, QStringLiteral("op"), QStringLiteral("secret"), false)
            && log.waitCompletion() && log.waitCompletion() && w->transferState().mySocket->isLoggedIn();
        // From here on the fetch reads the rows the test lists, not the login's listing.
        w->playerFilesPage()->FileList = &fileList;
        return loggedIn;
    }

    // The login folder's listing as the player-file page shows it: "media", the "datalog"
    // row, then the folders of more (name and remote path).
    void listDatalogRow(const QString &remotePath, const QList<std::pair<QString, QString>> &more = {})
    {
        QList<FTPListItem> items;
        const QList<std::pair<QString, QString>> folders
            = QList<std::pair<QString, QString>> { { QStringLiteral("media"), QStringLiteral("/media") },
                  { QStringLiteral("datalog"), remotePath } }
            + more;
        for (const auto &[name, path] : folders) {
            FTPListItem item;
            item.Name = name;
            item.Path = path;
            item.IsDirectory = true;
            items << item;
        }
        fileList.rows()->setListing(FTPListing(QStringLiteral("/"), items));
        fileList.rows()->addRows(int(items.size()));
    }

    // The player's "datalog" folder fetched with a click, to its completion.
    bool fetch()
    {
        listDatalogRow(QStringLiteral("/datalog"));
        FtpEventLog log(w->transferState().mySocket);
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        if (!log.waitCompletion())
            return false;
        openFetched(w);
        return true;
    }

    // A player's datalog folder with count logs of size bytes each, dated from day.
    static void putLogs(const PyFtpServer &server, int day, int count, int size)
    {
        const QByteArray play = "A.MPG,10:00:00\n";
        for (int i = 0; i < count; ++i)
            writeFile(server.root() + QStringLiteral("/datalog/%1%2.txt").arg(kMac).arg(1201 + day + i),
                play.repeated(size / play.size()) + QByteArray(size % play.size(), '\n'));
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
        w->setMainPage(MainPage::Tools);
        w->setToolsTab(ToolsTab::DatalogReader);
        pageFileList = w->playerFilesPage()->FileList;
        p = w->datalogPage();
    }
    void cleanup()
    {
        w->deleteTempDatalogFolder();
        w->playerFilesPage()->FileList = pageFileList;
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
        QCOMPARE(w->transferState().QueueID, 0);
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
        QCOMPARE(w->transferState().QueueID, 0);

        listDatalogRow(QStringLiteral("/datalog"));
        p->netFolderBtn->setDefault(true);
        FtpEventLog log(w->transferState().mySocket);
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QVERIFY(!p->openingStaticText->isHidden());
        // A second press while the folder is made or the download runs starts nothing.
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QCOMPARE(dialogs.lastText(), QStringLiteral("Another transfer is running."));
        // The download starts once its folder is made, off the window's thread.
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.finished.Item(0).kind, FTPQueue::Kind::DownloadDirectory);
        // The link is not fetched, and the sheet says so before the logs open.
        QCOMPARE(takeSheets(w), QStringList { "Protocol Error: /datalog/link: it is a link, which is not followed" });
        openFetched(w);
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(p->openingStaticText->isHidden());
        QVERIFY(!p->netFolderBtn->isDefault());

        const QString local = folders::datalogFolder();
        QCOMPARE(QFile(local).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
        QCOMPARE(w->datalogState().FolderAbsPath, local + QStringLiteral("/datalog/"));
        QCOMPARE(p->logFilelist->rowCount(), 2);
        QCOMPARE(p->logFilelist->cell(1, 0), "old/" + kMac + "1229.txt");
        QTRY_COMPARE(p->OpenFileNameText->text(), "File: " + kMac + "1230.txt");
        QCOMPARE(p->TrackInfoList->rowCount(), 2);
        QVERIFY(!QFileInfo::exists(local + "/link"));

        // Closing the window deletes the download.
        w->deleteTempDatalogFolder();
        QVERIFY(!QFileInfo::exists(local));
    }

    // The logs fetched get the mode of any new file (0666 less the umask), in the private
    // folder that holds them.
    void fetchedLogsHaveTheModeOfANewFile()
    {
        PyFtpServer server;
        QVERIFY(server.port > 0);
        putLogs(server, 0, 1, 100);
        QVERIFY(login(server.port));
        ScriptedDialogs dialogs;
        const mode_t before = ::umask(022);
        const auto restore = qScopeGuard([before] { ::umask(before); });
        QVERIFY(fetch());
        const QString log
            = folders::datalogFolder() + QStringLiteral("/datalog/") + kMac + QStringLiteral("1201.txt");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(log).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0644);
    }

    // Logs fetched into a full folder: the folder and the reason are told once, and nothing
    // else (no error sheet, no word of a file that is no log); the fetch stops at the first
    // file that cannot be written, and the folder holds nothing under a log's name.
    void fullFolderIsToldOnce()
    {
        PyFtpServer server;
        QVERIFY(server.port > 0);
        putLogs(server, 0, 2, 2000);
        QVERIFY(login(server.port));
        ScriptedDialogs dialogs;
        const QString local = folders::datalogFolder();
        QVERIFY(folders::ensurePrivateFolder(local));
        FullFileSystem full(local, 0);
        QVERIFY(fetch());
        QTRY_COMPARE_WITH_TIMEOUT(
            dialogs.texts(), QStringList { "The datalog folder could not be fetched." }, 20000);
        QCOMPARE(dialogs.shown().last().informative,
            QDir::toNativeSeparators(local) + QStringLiteral(": No space left on device"));
        // fetch() has let the completion open what it fetched: no other box came
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY(!errorSheet(w));
        QCOMPARE(filesIn(local), QStringList());
        QCOMPARE(p->logFilelist->rowCount(), 0);
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(p->openingStaticText->isHidden());
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // Every other file or folder of a fetch that cannot be made on this computer is told the
    // same way: the one box with the folder and the reason, no error sheet, nothing opened.
    // The way is blocked after a first fetch that made the folder of this run, which later
    // fetches keep: a read-only medium, a file where the fetched folder goes, a folder where
    // a log goes, a link where the fetched folder or one of its sub-folders goes (refused by
    // its path: nothing is written through it).
    void localFailuresAreToldOnce_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("reason"); // empty: a link is in the way
        QTest::newRow("read-only medium") << QString() << QStringLiteral("Read-only file system");
        QTest::newRow("a file for the folder") << QStringLiteral("datalog") << QStringLiteral("File exists");
        QTest::newRow("a folder for a log") << QStringLiteral("datalog/") + kMac + QStringLiteral("1201.txt")
                                            << QStringLiteral("Is a directory");
        QTest::newRow("a link for the folder") << QStringLiteral("datalog") << QString();
        QTest::newRow("a link for a sub-folder") << QStringLiteral("datalog/old") << QString();
    }
    void localFailuresAreToldOnce()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, reason);
        QTemporaryDir elsewhere; // where a link in the way points
        PyFtpServer server;
        QVERIFY(server.port > 0);
        // The first fetch finds the player's folder empty: nothing of it is opened.
        QVERIFY(QDir().mkpath(server.root() + QStringLiteral("/datalog")));
        QVERIFY(login(server.port));
        ScriptedDialogs dialogs;
        QVERIFY(fetch());
        QCOMPARE(p->logFilelist->rowCount(), 0);
        QCOMPARE(dialogs.texts(), QStringList());
        putLogs(server, 0, 2, 200);
        if (reason.isEmpty())
            writeFile(server.root() + QStringLiteral("/datalog/old/") + kMac + QStringLiteral("1130.txt"), "log");
        const QString local = folders::datalogFolder();
        QTemporaryDir backing;
        std::optional<TestMount> readOnly;
        if (blocked.isEmpty()) {
            QByteArray why;
            if (!canMountFuse(&why))
                QSKIP(why.constData());
            readOnly.emplace(backing.path(), local);
            QVERIFY2(readOnly->mounted(), readOnly->reason().constData());
            readOnly->setRule([](const TestMount::Request &request) {
                using Op = TestMount::Op;
                return request.op == Op::Mkdir || request.op == Op::Create || request.op == Op::Rename
                        || request.op == Op::Unlink || request.op == Op::Rmdir
                    ? -EROFS
                    : 0;
            });
        } else {
            const QString path = local + QLatin1Char('/') + blocked;
            QVERIFY(QDir(path).removeRecursively());
            if (reason.isEmpty()) {
                QVERIFY(QFile::link(elsewhere.path(), path));
                reason = path + QStringLiteral(" is a link; it is not written through");
            } else if (blocked.endsWith(QLatin1String(".txt"))) {
                QVERIFY(QDir().mkpath(path + QStringLiteral("/kept")));
            } else {
                writeFile(path, "in the way");
            }
        }
        QVERIFY(fetch());
        QTRY_COMPARE_WITH_TIMEOUT(
            dialogs.texts(), QStringList { "The datalog folder could not be fetched." }, 20000);
        QCOMPARE(dialogs.shown().last().informative, QDir::toNativeSeparators(local) + QStringLiteral(": ") + reason);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY(!errorSheet(w));
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(p->openingStaticText->isHidden());
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // A log whose writes fail here (the medium fails), or one that passes the fetch's limit
    // as it begins, has its part file removed; where the medium refuses that too, the box
    // that says why the fetch failed or stopped names the hidden file that stays, under the
    // heading a deployment's and an export's give theirs. A part file that went is not named.
    void partFileTheMediumKeepsIsNamed_data()
    {
        QTest::addColumn<bool>("tooLarge"); // else the writes of the log fail
        QTest::addColumn<bool>("kept"); // the medium refuses to remove the part file
        QTest::newRow("removal refused") << false << true;
        QTest::newRow("removed") << false << false;
        QTest::newRow("too large, removal refused") << true << true;
    }
    void partFileTheMediumKeepsIsNamed()
    {
        QFETCH(bool, tooLarge);
        QFETCH(bool, kept);
        QByteArray why;
        if (!canMountFuse(&why))
            QSKIP(why.constData());
        PyFtpServer server;
        QVERIFY(server.port > 0);
        // The first fetch makes the folder of this run, which later fetches keep.
        QVERIFY(QDir().mkpath(server.root() + QStringLiteral("/datalog")));
        QVERIFY(login(server.port));
        ScriptedDialogs dialogs;
        QVERIFY(fetch());
        // The listed size of the log passes the limit as its transfer begins: the fetch stops
        // long before a mebibyte has arrived.
        putLogs(server, 0, 1, tooLarge ? 1 << 20 : 200);
        if (tooLarge)
            p->fetch()->setLimits(DatalogFetch::kMaxFiles, 1000);
        const QString local = folders::datalogFolder();
        QTemporaryDir backing;
        TestMount medium(backing.path(), local);
        QVERIFY2(medium.mounted(), medium.reason().constData());
        const QString log = kMac + QStringLiteral("1201.txt");
        medium.setRule([tooLarge, kept, part = QByteArray('.' + log.toLatin1() + ".part-")](
                           const TestMount::Request &r) {
            if (!r.name().startsWith(part))
                return 0;
            if (r.op == TestMount::Op::Write && !tooLarge)
                return -EIO;
            // as a read-only medium: the system may rename a file whose last close it has not
            // yet told the file system of, rather than remove it then
            return (r.op == TestMount::Op::Unlink || r.op == TestMount::Op::Rename) && kept ? -EROFS : 0;
        });
        const auto ruleOff = qScopeGuard([&medium] { medium.setRule({}); });
        QVERIFY(fetch());
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.texts(),
            QStringList { tooLarge ? QStringLiteral("The player's datalog folder is too large to fetch.")
                                   : QStringLiteral("The datalog folder could not be fetched.") },
            20000);
        medium.setRule({});
        const QStringList parts = QDir(backing.path() + QStringLiteral("/datalog"))
                                      .entryList({ QLatin1Char('.') + log + QStringLiteral(".part-*") },
                                          QDir::Files | QDir::Hidden);
        QCOMPARE(parts.size(), kept ? 1 : 0);
        QStringList headings, names;
        for (const Dialogs::NameList &list : dialogs.shown().last().lists) {
            headings << list.heading;
            names << list.names;
        }
        QCOMPARE(headings.join(u'\n'),
            kept ? QStringLiteral("These unfinished files could not be removed:") : QString());
        QCOMPARE(names.join(u'\n'), kept ? local + QStringLiteral("/datalog/") + parts.first() : QString());
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY(!errorSheet(w));
        QVERIFY(!medium.overheld());
    }

    // Connect in the dialog that the tab opens makes "Open From Player" the default button:
    // Return on the tab fetches; once the fetch has completed Return presses nothing.
    void returnAfterConnect()
    {
        PyFtpServer server;
        QVERIFY(server.port > 0);
        putLogs(server, 29, 1, 15);
        w->playerFilesPage()->FileList = pageFileList;
        ScriptedDialogs dialogs;
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        ConnectWin *c = w->playerFilesPage()->openConnectWin();
        QVERIFY(c);
        typeConnection(c, server.port, QStringLiteral("op"), QStringLiteral("secret"));
        QApplication::setActiveWindow(c);
        c->PassField->setFocus();
        QTRY_VERIFY(c->PassField->hasFocus());
        QTest::keyClick(c->PassField, Qt::Key_Return);
        QCOMPARE(p->netFolderBtn->text(), QStringLiteral("Open From Player"));
        QVERIFY(p->netFolderBtn->isDefault());
        // The login folder is listed after the login: its "datalog" row is there to fetch.
        QTRY_VERIFY(pageFileList->rowCount() > 0 && w->transferState().mySocket->IsIdle());

        QApplication::setActiveWindow(w);
        p->logFilelist->setFocus();
        QTRY_VERIFY(p->logFilelist->hasFocus());
        QSignalSpy pressed(p->netFolderBtn, &QPushButton::pressed);
        QTest::keyClick(p->logFilelist, Qt::Key_Return);
        QCOMPARE(pressed.count(), 1);
        QTRY_COMPARE(p->OpenFileNameText->text(), "File: " + kMac + "1230.txt");
        QTRY_VERIFY(!p->netFolderBtn->isDefault());
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(p->openingStaticText->isHidden());

        QTest::keyClick(p->logFilelist, Qt::Key_Return);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(dialogs.texts().isEmpty());
    }

    // Every row named "datalog" in any letter case is fetched, into the one download folder.
    // Every row named "datalog" in any letter case is fetched, each into its own folder: a
    // log of the same name in both is kept twice, and one unreadable log fails alone.
    void everyDatalogRow()
    {
        PyFtpServer server;
        QVERIFY(server.port > 0);
        writeFile(server.root() + "/datalog/" + kMac + "1230.txt", "A.MPG,10:00:00\n");
        writeFile(server.root() + "/datalog/unreadable.txt", "C.MPG,10:00:00\n");
        writeFile(server.root() + "/datalog/" + kMac + "1231.txt", "C.MPG,10:00:00\n");
        writeFile(server.root() + "/DATALOG/" + kMac + "1230.txt", "B.MPG,10:00:00\n");
        QVERIFY(login(server.port));
        ScriptedDialogs dialogs;
        listDatalogRow(
            QStringLiteral("/datalog"), { { QStringLiteral("DATALOG"), QStringLiteral("/DATALOG") } });
        FtpEventLog log(w->transferState().mySocket);
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QVERIFY(log.waitCompletion());
        // The file the server refuses is told first; the logs open once it has been answered.
        QCOMPARE(takeSheets(w, false), QStringList { "Protocol Error" });
        openFetched(w);
        QCOMPARE(log.finished.Count(), 2);
        QCOMPARE(log.finished.failedItems(),
            QStringList { QStringLiteral("/datalog/unreadable.txt: 550 Cannot read the file.") });
        const QString local = folders::datalogFolder();
        QCOMPARE(filesIn(local),
            (QStringList { "DATALOG/" + kMac + "1230.txt", "datalog/" + kMac + "1230.txt",
                "datalog/" + kMac + "1231.txt" }));
        QCOMPARE(readFile(local + "/DATALOG/" + kMac + "1230.txt"), QByteArray("B.MPG,10:00:00\n"));
        QCOMPARE(readFile(local + "/datalog/" + kMac + "1230.txt"), QByteArray("A.MPG,10:00:00\n"));
        QCOMPARE(p->logFilelist->rowCount(), 3);
        // The download folder holding both is opened; the caption names each copy's folder.
        QCOMPARE(w->datalogState().FolderAbsPath, local + QLatin1Char('/'));
        QCOMPARE(p->logFilelist->cell(0, 0), "DATALOG/" + kMac + "1230.txt");
        QTRY_COMPARE(p->OpenFileNameText->text(), "File: " + kMac + "1230.txt  (in DATALOG/)");
        p->logFilelist->setListIndex(1);
        QCOMPARE(p->logFilelist->cell(1, 0), "datalog/" + kMac + "1230.txt");
        QTRY_COMPARE(p->OpenFileNameText->text(), "File: " + kMac + "1230.txt  (in datalog/)");
        QVERIFY(dialogs.texts().isEmpty());
    }

    // The limit holds for each fetch on its own: logs fetched earlier in the run, still in
    // the download folder, do not count.
    void limitCountsThisFetch_data()
    {
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<qint64>("maxBytes");
        QTest::newRow("files") << 3 << (qint64(1) << 30);
        QTest::newRow("bytes") << 100 << qint64(100);
    }
    void limitCountsThisFetch()
    {
        QFETCH(int, maxFiles);
        QFETCH(qint64, maxBytes);
        PyFtpServer server;
        QVERIFY(server.port > 0);
        QVERIFY(login(server.port));
        ScriptedDialogs dialogs;
        p->fetch()->setLimits(maxFiles, maxBytes);
        putLogs(server, 0, 3, 30);
        QVERIFY(fetch());
        QCOMPARE(p->logFilelist->rowCount(), 3);
        // The player drops those logs and writes two more: the next fetch brings them.
        QVERIFY(QDir(server.root() + "/datalog").removeRecursively());
        putLogs(server, 3, 2, 30);
        QVERIFY(fetch());
        QCOMPARE(p->logFilelist->rowCount(), 5);
        QVERIFY(dialogs.texts().isEmpty());
        QCOMPARE(w->transferState().QueueID, 0);
    }

    // A fetch past the limit stops at the file that passes it, however fast the files
    // come: the files after it are not fetched and nothing is opened.
    void limitStopsTheFetch_data()
    {
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        // The fourth file is stopped as it begins.
        QTest::newRow("files") << 3 << (qint64(1) << 30) << 6 << 30 << 3 << 3;
        // The second file passes the limit; it may have arrived whole by its first report.
        QTest::newRow("bytes") << 100 << qint64(100) << 4 << 60 << 1 << 2;
    }
    void limitStopsTheFetch()
    {
        QFETCH(int, maxFiles);
        QFETCH(qint64, maxBytes);
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(int, fewest);
        QFETCH(int, most);
        PyFtpServer server;
        QVERIFY(server.port > 0);
        putLogs(server, 0, count, size);
        QVERIFY(login(server.port));
        ScriptedDialogs dialogs;
        p->fetch()->setLimits(maxFiles, maxBytes);
        QVERIFY(fetch());
        QTRY_COMPARE(dialogs.texts(), QStringList { "The player's datalog folder is too large to fetch." });
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(p->openingStaticText->isHidden());
        QCOMPARE(p->logFilelist->rowCount(), 0);
        QVERIFY(w->transferState().mySocket->IsIdle() && w->transferState().mySocket->IsConnected());
        const QStringList landed = filesIn(folders::datalogFolder());
        QVERIFY2(landed.size() >= fewest && landed.size() <= most, qPrintable(landed.join(u' ')));
        for (const QString &file : landed)
            QVERIFY2(file.endsWith(QLatin1String(".txt")), qPrintable(file));
        // The connection goes on: a fetch within the limit after it is opened.
        p->fetch()->setLimits(count, qint64(count) * size);
        QVERIFY(fetch());
        QCOMPARE(p->logFilelist->rowCount(), count);
        QCOMPARE(dialogs.texts().size(), 1);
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
        FtpEventLog log(w->transferState().mySocket);
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QVERIFY(log.waitCompletion());
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(p->openingStaticText->isHidden());
        QVERIFY(!server.commands.join(u' ').contains(QStringLiteral("RETR")));
        QVERIFY(!QFileInfo::exists(QFileInfo(folders::datalogFolder()).path() + "/x"));
        QCOMPARE(takeSheets(w, false), QStringList { "Protocol Error" });
        QCOMPARE(p->logFilelist->rowCount(), 0);
    }

    // A fetch whose listing names an entry refused here and a file that is no log: the error
    // sheet names the refused entry first, and the file that arrived is opened once the sheet
    // has been answered, so that the page's word of a file that is no log never covers it.
    void refusedEntryIsToldBeforeTheLogsOpen()
    {
        FakeFtpServer server;
        server.listing = "-rw-r--r-- 1 u g 3 Jan 01 00:00 notalog.txt\r\n"
                         "-rw-r--r-- 1 u g 3 Jan 01 00:00 ../x\r\n";
        server.retrData = "bad";
        QVERIFY(login(server.port()));
        ScriptedDialogs dialogs;
        QList<qsizetype> sheetsBehind; // the error sheets on show as each message came
        dialogs.onMessage = [&](const ScriptedDialogs::Shown &) { sheetsBehind << visibleSheets(w).size(); };
        listDatalogRow(QStringLiteral("/datalog"));
        FtpEventLog log(w->transferState().mySocket);
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QVERIFY(log.waitCompletion());
        QTRY_VERIFY(errorSheet(w));
        QCOMPARE(visibleSheets(w).size(), 1);
        QCOMPARE(errorSheet(w)->TitleField->text(), QStringLiteral("Protocol Error"));
        // Whatever the completion has set going has run: nothing is opened under the sheet.
        QCoreApplication::sendPostedEvents();
        QVERIFY(QTest::qWaitFor([this] { return !p->fetch()->isOpening() && !p->isScanning(); }, 60000));
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(p->logFilelist->rowCount(), 0);
        QTest::keyClick(errorSheet(w), Qt::Key_Return);
        openFetched(w);
        QCOMPARE(dialogs.texts(),
            QStringList { QStringLiteral("The selected file is not a Nerka/Rokta series datalog file.") });
        QCOMPARE(sheetsBehind, QList<qsizetype> { 0 });
        QVERIFY(visibleSheets(w).isEmpty());
    }

    // A listing past its bound on a server that then answers nothing: the connection is
    // closed, and that is said once, as for any other close; the sheet's OK shows the pages
    // disconnected, and nothing of the fetch is opened.
    void listingTooLargeEndsTheConnection()
    {
        FakeFtpServer server;
        const QByteArray line = "-rw-r--r-- 1 u g 3 Jan 01 00:00 " + QByteArray(60, 'n') + ".txt\r\n";
        QVERIFY(login(server.port()));
        // The server sends half of it, more than the bound, and then holds.
        server.listing = line.repeated(int((2 * ftp::maxListing + 2 * line.size()) / line.size()));
        server.stall = true;
        ScriptedDialogs dialogs;
        listDatalogRow(QStringLiteral("/datalog"));
        p->netFolderBtn->setText(QStringLiteral("Open From Player")); // as Connect leaves it
        FtpEventLog log(w->transferState().mySocket);
        QTest::mouseClick(p->netFolderBtn, Qt::LeftButton);
        QVERIFY(log.waitCompletion(60000));
        QTRY_VERIFY(errorSheet(w));
        QVERIFY(!w->transferState().mySocket->IsConnected());
        QCOMPARE(visibleSheets(w).size(), 1);
        QCOMPARE(errorSheet(w)->TitleField->text(), QStringLiteral("Protocol Error"));
        QCOMPARE(errorSheet(w)->MessageField->text(), QStringLiteral("The listing is too large."));
        QVERIFY(p->openingStaticText->isHidden());
        QCOMPARE(w->transferState().QueueID, 0);
        QTest::keyClick(errorSheet(w), Qt::Key_Return);
        QTRY_VERIFY(!w->transferState().ftpReports->pending());
        QVERIFY(visibleSheets(w).isEmpty());
        QCOMPARE(w->MainPage(), int(MainPage::Deploy));
        QCOMPARE(w->playerFilesPage()->playerPortStaticText->text(), QStringLiteral("Player Port:"));
        QCOMPARE(p->netFolderBtn->text(), QStringLiteral("Connect To Network"));
        QVERIFY(!p->fetch()->isOpening() && !p->isScanning());
        QCOMPARE(p->logFilelist->rowCount(), 0);
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

MARLOW2_GUI_TEST_MAIN(TestDatalogFetch)
#include "tst_datalogfetch.moc"
