// The player-file page against a real FTP server on loopback, tried as an operator would:
// connect in player and server mode, a refused login, browse, download a folder (also one
// with files the server refuses), delete, make a folder, upload a deployment with the
// reboot request, change the login; a server that stops answering and a file the server
// refuses in the middle of an upload.

#include "../deploy/deploytestdata.h"
#include "../deploy/scheduleprojectkit.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/errorwin.h"
#include "app/menubar1.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "core/folders.h"
#include "core/mediumtask.h"
#include "deploy/deploycolumns.h"
#include "deploy/deploypage.h"
#include "ftppagekit.h"
#include "ftptestkit.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "playerfiles/connectwin.h"
#include "playerfiles/ftpreports.h"
#include "playerfiles/loginsetupbox.h"
#include "playerfiles/newdirwin.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/progresswin.h"
#include "shownboxes.h"
#include "testmount.h"
#include "playlist/playlistpage.h"
#include "project/projectfile.h"
#include "schedule/schedulepage.h"
#include "ui/listbox.h"
#include "ui/octetfield.h"
#include "ui/scripteddialogs.h"
#include "datalog/datalogpage.h"
#include "playerfiles/remotefilelist.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <optional>

#include <sys/stat.h>

using namespace marlow2;
using namespace marlow2::test;

namespace {

// Offscreen, the screen is an operator's 1280 x 800, set before the application starts: on
// the plugin's own 800 x 600 the toolkit's bound for a box is no narrower than a box's
// widest line, and a report cut at its right edge there shows whole.
const bool kScreen = qgetenv("QT_QPA_PLATFORM") != "offscreen"
    || qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MARLOW2_TEST_DATA_DIR "/screen-1280x800.json");

// The main window with a player series chosen, as after the chooser.
Window1 *openWindow(App &app)
{
    Window1 *w = app.window1();
    app.chooseBox()->nerkaBol = true;
    w->show();
    w->Win1Activate();
    return w;
}

// What a test starts from: the dialogs answered by the test, a folder of this computer, its
// own application and the main window made by open (shown, or as after the chooser). A test
// names the parts it uses: auto &[dialogs, local, app, w] = session;
struct Session
{
    explicit Session(Window1 *(*open)(App &) = shownWindow)
        : w(open(app))
    { }
    ScriptedDialogs dialogs;
    QTemporaryDir local;
    App app;
    Window1 *w;
};

// Media files dropped into the editor and the playlist saved as pllPath through the save
// question of the Deploy item, which then builds the lists of a playlist deployment.
void deployPlaylist(Window1 *w, ScriptedDialogs &dialogs, const QStringList &media, const QString &pllPath)
{
    QList<QUrl> urls;
    for (const QString &m : media)
        urls << QUrl::fromLocalFile(m);
    w->toolbar()->editPlaylistItem()->trigger();
    w->playlistPage()->trackListbox_DropObject(urls);
    QTRY_COMPARE(w->trackListbox()->rowCount(), media.size());
    dialogs.setNextAnswer(1);
    dialogs.setNextFileName(pllPath);
    w->toolbar()->deployItem()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w->deployPage()->isBuilding(), 20000); // the media are checked
    QCOMPARE(w->MainPage(), 4);
}

// A project of two playlists (Day plays a, Night plays b) saved as name.prj, deployed from
// the Schedule page.
void deployProject(
    App &app, ScriptedDialogs &dialogs, const QString &folder, const QString &name = QStringLiteral("Shop"))
{
    Window1 *w = app.window1();
    const QStringList playlists { deploytest::playlistFile(folder + QStringLiteral("/Day.pll"),
                                      { deploytest::makeFile(folder, QStringLiteral("a.mpg"), "aaaa") }),
        deploytest::playlistFile(folder + QStringLiteral("/Night.pll"),
            { deploytest::makeFile(folder, QStringLiteral("b.jpg"), "bb") }) };
    deploytest::saveScheduleProject(app, dialogs, playlists,
        w->projectState().prjFolder + QLatin1Char('/') + name + QStringLiteral(".prj"));
    QVERIFY(app.prjSavedBool);
    w->toolbar()->deployItem()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w->deployPage()->isBuilding(), 20000); // the media are checked
    QCOMPARE(w->deployPage()->deployFileStatic->text(), QStringLiteral("Deploy Schedule:"));
}

// The names of the playlists a project file lists.
QStringList playlistNames(const QString &projectFile)
{
    QStringList names;
    for (const ProjectPlaylist &p : readProjectFile(projectFile).playlists)
        names << p.name;
    return names;
}

// Answers every message box of the real dialogs service as the operator does: a Return
// typed into the box's window once it is up (a box that another window blocks does not take
// it). Each box's texts are kept. A box still up after the limit is closed and counted.
class ReturnAnswerer : public QObject
{
public:
    explicit ReturnAnswerer(Window1 *window, int limitMs = 20000)
        : m_w(window)
        , m_limitMs(limitMs)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

    QStringList texts; // each box as its text, a line break and its informative text
    QStringList listedUnderBox; // the remote list's names when the first box came up
    int unanswered = 0; // boxes that Return did not close within the limit

private:
    void look()
    {
        for (QMessageBox *box : m_w->findChildren<QMessageBox *>()) {
            if (!box->isVisible() || !box->windowHandle())
                continue;
            if (box != m_box) {
                m_box = box;
                m_shown.start();
                if (texts.isEmpty())
                    listedUnderBox = columnTexts(m_w->playerFilesPage()->FileList);
                texts << box->text() + QLatin1Char('\n') + box->informativeText();
                if (qEnvironmentVariableIsSet("MARLOW2_SHOT"))
                    box->grab().save(qEnvironmentVariable("MARLOW2_SHOT"));
            }
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            if (box->isVisible() && m_shown.elapsed() > m_limitMs) {
                ++unanswered;
                box->done(0);
            }
            return;
        }
    }

    Window1 *m_w;
    int m_limitMs;
    QTimer m_timer;
    QPointer<QMessageBox> m_box;
    QElapsedTimer m_shown;
};

} // namespace

class TestPlayerFilesFtp : public QObject
{
    Q_OBJECT

    std::unique_ptr<PyFtpServer> server;

    // A new pyftpdlib server in place of any before it: false when it did not start.
    bool startServer()
    {
        server = std::make_unique<PyFtpServer>();
        return server->port > 0;
    }

    // The deployment's way to the player: the player's media folder made, To Player pressed
    // on the Deploy page, and the page logged in and showing the player's first listing.
    bool connectFromDeployPage(Window1 *w)
    {
        QDir(server->root()).mkdir(QStringLiteral("media"));
        QTest::mouseClick(w->deployPage()->toZKPlayButton, Qt::LeftButton);
        return connectPage(w, server->port, false);
    }

    // The server made ready for an upload that is to hold its restart back: the player's
    // media folder, and a "/.Reboot" that a reboot request would delete. The folder the upload
    // goes into, on the server's disk.
    QString uploadTargetOnDisk(bool serverMode)
    {
        writeFile(server->root() + QStringLiteral("/.Reboot"), "");
        QDir(server->root()).mkdir(QStringLiteral("media"));
        return server->root() + (serverMode ? QStringLiteral("/") : QStringLiteral("/media/"));
    }

private Q_SLOTS:
    void init() { QVERIFY2(startServer(), "pyftpdlib did not start"); }
    void cleanup() { server.reset(); }

    void refusedLoginThenBrowseDownloadDelete()
    {
        Session session;
        auto &[dialogs, local, app, w] = session;
        writeFile(server->root() + QStringLiteral("/media/a.mpg"), QByteArray(3000, 'a'));
        writeFile(server->root() + QStringLiteral("/media/sub/b.jpg"), "bb");
        writeFile(server->root() + QStringLiteral("/usr.kp4"), "x\n");
        writeFile(server->root() + QStringLiteral("/.Reboot"), "");

        connectThroughDialog(w, server->port, QStringLiteral("op"), QStringLiteral("wrong"), false);
        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 20000);
        QCOMPARE(errorSheet(w)->TitleField->text(), QStringLiteral("Login Failure"));
        QVERIFY(errorSheet(w)->MessageField->text().startsWith(QLatin1String("530")));
        QTest::keyClick(errorSheet(w), Qt::Key_Return);
        QCOMPARE(w->datalogPage()->netFolderBtn->text(), QStringLiteral("Connect To Network"));

        QVERIFY(connectPage(w, server->port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        RemoteFileList *list = page->FileList;
        // Dot files never show; the login files read "Temp file".
        QCOMPARE(columnTexts(list), (QStringList { QStringLiteral("media"), QStringLiteral("Temp file") }));
        QCOMPARE(page->playerPortStaticText->text(), QStringLiteral("Player Port: 2 Files - 127.0.0.1/"));
        QVERIFY(list->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());

        // Double-click opens the folder; Go Back lists the root again.
        list->setListIndex(0);
        const QPoint folderRow = list->visualRect(list->model()->index(0, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, folderRow);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, folderRow);
        QTRY_COMPARE_WITH_TIMEOUT(w->transferState().myPath, QStringLiteral("/media"), 20000);
        QCOMPARE(columnTexts(list), (QStringList { QStringLiteral("a.mpg"), QStringLiteral("sub") }));
        QCOMPARE(list->cell(0, 1), QStringLiteral("2 KB"));
        QCOMPARE(
            page->playerPortStaticText->text(), QStringLiteral("Player Port: 2 Files - 127.0.0.1/media"));

        // Delete of a file through the real context click; the folder is listed again.
        list->setListIndex(0);
        QCOMPARE(page->contextMenuItems(),
            (QStringList { QStringLiteral("Download"), QStringLiteral("-"), QStringLiteral("Delete") }));
        page->menuChooser = [](const QStringList &, const QPoint &) { return QStringLiteral("Delete"); };
        QTest::mouseClick(
            list->viewport(), Qt::RightButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTRY_COMPARE_WITH_TIMEOUT(columnTexts(list), QStringList { QStringLiteral("sub") }, 20000);
        QVERIFY(!QFile::exists(server->root() + QStringLiteral("/media/a.mpg")));

        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);

        // Download of a folder into a chosen local folder: the menu offers no Delete for it.
        list->setListIndex(0);
        QCOMPARE(page->contextMenuItems(), QStringList { QStringLiteral("Download") });
        dialogs.setNextFileName(local.path());
        page->contextMenuAction(QStringLiteral("Download"));
        QTRY_COMPARE_WITH_TIMEOUT(
            readFile(local.path() + QStringLiteral("/sub/b.jpg")), QByteArray("bb"), 20000);
        QCOMPARE(w->transferState().QueueID, 0);
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        QVERIFY(!errorSheet(w)); // everything arrived

        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        QTest::mouseClick(page->UpButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w->transferState().myPath, QStringLiteral("/"), 20000);

        // Return with two rows selected does nothing; Enter with one folder row opens it.
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        list->setSelected(0, true);
        list->setSelected(1, true);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(w->transferState().mySocket->IsIdle());
        list->setListIndex(0);
        QTest::keyClick(list, Qt::Key_Enter);
        QTRY_COMPARE_WITH_TIMEOUT(w->transferState().myPath, QStringLiteral("/media"), 20000);
    }

    // The remote list never shows the rows of one folder under another's path: Return on the
    // list right as the next folder's listing comes, while a long list before it is still
    // going, acts on a row of the folder shown.
    void rowsShownBelongToThePathShown()
    {
        constexpr int kFolders = 2 * PlayerFilesPage::listSliceRows + 500;
        for (int i = 0; i < kFolders; ++i)
            QVERIFY(QDir().mkpath(server->root() + QStringLiteral("/big/d%1").arg(i, 4, 10, QLatin1Char('0'))));
        Session session;
        auto &[dialogs, local, app, w] = session;
        QVERIFY(connectPage(w, server->port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        RemoteFileList *list = page->FileList;
        // The list shows the whole listing of path (its count line names it).
        const auto shows = [&](const QString &path) {
            return QTest::qWaitFor(
                [&] {
                    return w->transferState().mySocket->IsIdle() && w->transferState().myPath == path
                        && page->playerPortStaticText->text().endsWith(QStringLiteral("127.0.0.1") + path);
                },
                20000);
        };
        const auto folderOf = [](const QString &path) {
            const qsizetype slash = path.lastIndexOf(u'/');
            return slash <= 0 ? QStringLiteral("/") : path.left(slash);
        };
        const int bigRow = int(columnTexts(list).indexOf(QStringLiteral("big")));
        QVERIFY(bigRow >= 0);
        list->setListIndex(bigRow);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(shows(QStringLiteral("/big")));
        QCOMPARE(list->rowCount(), kFolders);

        // Right after the next listing came in: the rows there, and the row Return acts on.
        struct Seen
        {
            QString path; // the path shown
            int strays = -1; // rows of another folder
            QString acted; // the row Return acted on
        };
        Seen seen;
        QObject context;
        connect(w->transferState().mySocket, &FTPSocket::ListReceived, &context, [&] {
            if (!seen.path.isEmpty())
                return;
            seen.path = w->transferState().myPath;
            seen.strays = 0;
            for (int row = 0; row < list->rowCount(); ++row)
                seen.strays += folderOf(list->item(row).Path) != w->transferState().myPath ? 1 : 0;
            if (list->rowCount() > 0)
                list->setListIndex(0);
            const int current = list->listIndex();
            seen.acted = current >= 0 ? list->item(current).Path : QString();
            QTest::keyClick(list, Qt::Key_Return);
        });
        QTest::mouseClick(page->UpButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!seen.path.isEmpty(), 20000);
        QCOMPARE(seen.path, QStringLiteral("/"));
        QCOMPARE(seen.strays, 0);
        QCOMPARE(seen.acted, QStringLiteral("/big"));
        // Return opened the row it acted on.
        QVERIFY(shows(QStringLiteral("/big")));
        QCOMPARE(list->rowCount(), kFolders);
    }

    // On the player-files page the Playlist and Schedule menus are off, their titles drawn
    // so, also once FTP work has held the window and given it back: the login with its
    // listing, the listing of a folder, a delete. The Tools menu stays on.
    void menusStayOffAfterFtpWork()
    {
        Session session(openWindow);
        auto &[dialogs, local, app, w] = session;
        writeFile(server->root() + QStringLiteral("/media/a.mpg"), "aa");
        const MenuBar1 *menus = app.menuBar1();
        // the titles drawn enabled, of the Playlist, Schedule and Tools menus
        const auto titles = [menus] {
            QStringList on;
            for (const char *name : { "PlaylistMenu", "ScheduleMenu", "toolsMenu" })
                if (menus->menu(QString::fromLatin1(name))->menuAction()->isEnabled())
                    on << QString::fromLatin1(name);
            return on;
        };
        const QStringList toolsOnly { QStringLiteral("toolsMenu") };
        QVERIFY(connectPage(w, server->port, false));
        QCOMPARE(w->MainPage(), int(MainPage::PlayerFiles));
        QCOMPARE(titles(), toolsOnly);

        RemoteFileList *list = w->playerFilesPage()->FileList;
        list->setListIndex(0);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            w->transferState().myPath == QLatin1String("/media") && w->transferState().mySocket->IsIdle(),
            20000);
        QCOMPARE(titles(), toolsOnly);

        list->setListIndex(0);
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Delete"));
        QTRY_VERIFY_WITH_TIMEOUT(list->rowCount() == 0 && w->transferState().mySocket->IsIdle(), 20000);
        QVERIFY(!QFile::exists(server->root() + QStringLiteral("/media/a.mpg")));
        QCOMPARE(titles(), toolsOnly);
    }

    // A download from the list's menu goes on past what fails and names each failure with
    // its reason in one report: the files the server refuses, and, on this computer's side, a
    // folder the files cannot be written into (its mode forbids it, also to root). The same
    // report names the files that arrived and the folder they are in. The connection stays.
    void downloadNamesRefusedFiles_data()
    {
        QTest::addColumn<bool>("localClosed");
        QTest::newRow("refused by the server") << false;
        QTest::newRow("local folder closed") << true;
    }
    void downloadNamesRefusedFiles()
    {
        QFETCH(bool, localClosed);
        Session session;
        auto &[dialogs, local, app, w] = session;
        writeFile(server->root() + QStringLiteral("/media/a.mpg"), "aa");
        writeFile(server->root() + QStringLiteral("/media/unreadable.jpg"), "xx");
        writeFile(server->root() + QStringLiteral("/media/z.jpg"), "zz");
        writeFile(server->root() + QStringLiteral("/media/sub/b.jpg"), "bb");
        writeFile(server->root() + QStringLiteral("/top.jpg"), "tt");
        writeFile(server->root() + QStringLiteral("/unreadable.mpg"), "yy");
        QVERIFY(connectPage(w, server->port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        RemoteFileList *list = page->FileList;
        QCOMPARE(columnTexts(list), (QStringList { "media", "top.jpg", "unreadable.mpg" }));

        const QString media = local.path() + QStringLiteral("/media");
        if (localClosed) {
            QVERIFY(QDir().mkdir(media));
            QFile::setPermissions(media, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        for (int row = 0; row < 3; ++row)
            list->setSelected(row, true);
        dialogs.setNextFileName(local.path());
        if (localClosed)
            dialogs.setNextAnswer(1); // the folder that is there takes the download
        {
            ModesBindRoot modes;
            QVERIFY(modes.binds());
            page->contextMenuAction(QStringLiteral("Download"));
            QTRY_VERIFY_WITH_TIMEOUT(!dialogs.texts().isEmpty()
                    && dialogs.texts().last() == QLatin1String("The download is incomplete.")
                    && w->transferState().mySocket->IsIdle(),
                20000);
        }
        QFile::setPermissions(
            media, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(dialogs.texts().mid(localClosed ? 1 : 0), QStringList { "The download is incomplete." });
        const QString denied = QStringLiteral(" cannot be written: Permission denied");
        const QString details = QStringLiteral("Received into ") + local.path()
            + (localClosed ? QStringLiteral(":\n/top.jpg\n\n")
                           : QStringLiteral(":\n/media/a.mpg\n/media/sub/b.jpg\n/media/z.jpg\n/top.jpg\n\n"))
            + (localClosed
                    ? QStringLiteral("Not received:\n/media/a.mpg: ") + media + QStringLiteral("/a.mpg")
                        + denied + QStringLiteral("\n/media/sub: The folder ") + media
                        + QStringLiteral("/sub cannot be made: Permission denied\n/media/unreadable.jpg: ")
                        + media + QStringLiteral("/unreadable.jpg") + denied
                        + QStringLiteral("\n/media/z.jpg: ") + media + QStringLiteral("/z.jpg") + denied
                        + QStringLiteral("\n/unreadable.mpg: 550 Cannot read the file.")
                    : QStringLiteral("Not received:\n/media/unreadable.jpg: 550 Cannot read the file.\n"
                                     "/unreadable.mpg: 550 Cannot read the file."));
        QCOMPARE(dialogs.shown().last().informative, details);
        QVERIFY(!errorSheet(w));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
        QCOMPARE(w->transferState().QueueID, 0);
        QCOMPARE(readFile(local.path() + QStringLiteral("/top.jpg")), QByteArray("tt"));
        if (!localClosed) {
            QCOMPARE(readFile(media + QStringLiteral("/a.mpg")), QByteArray("aa"));
            QCOMPARE(readFile(media + QStringLiteral("/z.jpg")), QByteArray("zz"));
            QCOMPARE(readFile(media + QStringLiteral("/sub/b.jpg")), QByteArray("bb"));
        } else {
            QCOMPARE(
                QDir(media).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        }
    }

    // The download's report as the operator sees it, the real box over the real window: a
    // remote name of 127 letters that the server refuses is named whole on its line, within
    // the box, with the server's reason.
    void downloadReportShowsLongNamesWhole()
    {
        QVERIFY(kScreen);
        ShownBoxes dialogs;
        App app;
        Window1 *w = shownWindow(app);
        const QString name = QStringLiteral("unreadable_") + QStringLiteral("Spring_Show_front_window_").repeated(5).left(112)
            + QStringLiteral(".mpg");
        QCOMPARE(name.size(), 127);
        writeFile(server->root() + QStringLiteral("/media/a.mpg"), "aa");
        writeFile(server->root() + QStringLiteral("/media/") + name, "xx");
        QVERIFY(connectPage(w, server->port, false));
        RemoteFileList *list = w->playerFilesPage()->FileList;
        QCOMPARE(columnTexts(list), QStringList { "media" });
        list->setSelected(0, true);
        QTemporaryDir local;
        dialogs.setNextFileName(local.path());
        w->playerFilesPage()->contextMenuAction(QStringLiteral("Download"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.texts().isEmpty() && w->transferState().mySocket->IsIdle(), 20000);
        QCOMPARE(dialogs.texts(), QStringList { "The download is incomplete." });
        QCOMPARE(dialogs.shown().last().informative,
            QStringLiteral("Received into ") + local.path() + QStringLiteral(":\n/media/a.mpg\n\nNot received:\n/media/")
                + name + QStringLiteral(": 550 Cannot read the file."));
        QCOMPARE(dialogs.faults, QStringList { QString() });
    }

    // A download into a folder that already holds a file or folder of the same name asks
    // first: No leaves the computer's copy as it was and fetches nothing; Yes replaces it.
    void downloadAsksBeforeReplacing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("localFile");
        QTest::newRow("file") << 0 << QStringLiteral("a.mpg");
        QTest::newRow("folder") << 1 << QStringLiteral("sub/b.jpg");
    }
    void downloadAsksBeforeReplacing()
    {
        QFETCH(int, row);
        QFETCH(QString, localFile);
        Session session;
        auto &[dialogs, local, app, w] = session;
        writeFile(server->root() + QStringLiteral("/a.mpg"), "player's");
        writeFile(server->root() + QStringLiteral("/sub/b.jpg"), "player's");
        QVERIFY(connectPage(w, server->port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        QCOMPARE(columnTexts(page->FileList), (QStringList { QStringLiteral("a.mpg"), QStringLiteral("sub") }));
        writeFile(local.filePath(localFile), "mine");

        page->FileList->setListIndex(row);
        dialogs.setNextFileName(local.path());
        dialogs.setNextAnswer(2); // No
        page->contextMenuAction(QStringLiteral("Download"));
        // The folder is looked at off the window's thread; the question follows its answer.
        QTRY_VERIFY_WITH_TIMEOUT(!page->downloadChecking(), 20000);
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY(w->transferState().mySocket->IsIdle()); // nothing was asked of the server
        QVERIFY(!w->transferState().myProgress || !w->transferState().myProgress->isVisible());
        QCOMPARE(readFile(local.filePath(localFile)), QByteArray("mine"));

        dialogs.setNextFileName(local.path());
        dialogs.setNextAnswer(1); // Yes
        page->contextMenuAction(QStringLiteral("Download"));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(local.filePath(localFile)), QByteArray("player's"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        QCOMPARE(dialogs.texts().size(), 2);
        QCOMPARE(dialogs.texts().at(1), dialogs.texts().at(0));
    }

    // The folder chosen for a download may be a link to another folder, which is followed;
    // inside it, a link where a folder or a file of the download goes is refused, naming the
    // link once, and nothing is written through it. The rest of the download arrives.
    void downloadWritesNothingThroughALink_data()
    {
        QTest::addColumn<QString>("link"); // below the folder chosen; empty: that folder is one
        QTest::newRow("the folder chosen is a link") << QString();
        QTest::newRow("the folder downloaded is a link") << QStringLiteral("media");
        QTest::newRow("a sub-folder is a link") << QStringLiteral("media/sub");
        QTest::newRow("a file is a link") << QStringLiteral("media/a.mpg");
    }
    void downloadWritesNothingThroughALink()
    {
        QFETCH(QString, link);
        Session session;
        auto &[dialogs, local, app, w] = session;
        writeFile(server->root() + QStringLiteral("/media/a.mpg"), "aa");
        writeFile(server->root() + QStringLiteral("/media/sub/b.jpg"), "bb");
        QVERIFY(connectPage(w, server->port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        QCOMPARE(columnTexts(page->FileList), QStringList { QStringLiteral("media") });

        const QString elsewhere = local.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QString chosen = local.path() + QStringLiteral("/chosen");
        if (link.isEmpty()) {
            QVERIFY(QFile::link(elsewhere, chosen));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(chosen + u'/' + link).path()));
            const bool file = link.endsWith(QLatin1String(".mpg")); // a link to a file not there yet
            QVERIFY(QFile::link(file ? elsewhere + QStringLiteral("/a.mpg") : elsewhere, chosen + u'/' + link));
        }
        page->FileList->setListIndex(0);
        dialogs.setNextFileName(chosen);
        dialogs.setNextAnswer(1); // Yes: the folder there takes the download
        page->contextMenuAction(QStringLiteral("Download"));
        if (link.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(readFile(elsewhere + QStringLiteral("/media/sub/b.jpg")), QByteArray("bb"), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
            QCOMPARE(readFile(elsewhere + QStringLiteral("/media/a.mpg")), QByteArray("aa"));
            return;
        }
        // The question about the folder chosen, then the report.
        QVERIFY2(boxShown(dialogs, 1), "the download was not reported");
        QCOMPARE(dialogs.texts(),
            QStringList({ QStringLiteral("The chosen folder ( ") + chosen
                    + QStringLiteral(" ) already holds items of these names. Do you want to replace them?"),
                QStringLiteral("The download is incomplete.") }));
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        const QString linked = chosen + u'/' + link;
        const QString folderRefused = QStringLiteral("The folder ") + linked
            + QStringLiteral(" cannot be made: it is a link; it is not written through");
        const QString fileRefused = linked + QStringLiteral(" cannot be written: it is a link; it is not written through");
        QString details;
        if (link == QLatin1String("media"))
            details = QStringLiteral("Nothing was received.\n\nNot received:\n/media: ") + folderRefused;
        else if (link == QLatin1String("media/sub"))
            details = QStringLiteral("Received into ") + chosen
                + QStringLiteral(":\n/media/a.mpg\n\nNot received:\n/media/sub: ") + folderRefused;
        else
            details = QStringLiteral("Received into ") + chosen
                + QStringLiteral(":\n/media/sub/b.jpg\n\nNot received:\n/media/a.mpg: ") + fileRefused;
        QCOMPARE(dialogs.shown().last().informative, details);
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    void serverModeFolderAndUpload()
    {
        Session session;
        auto &[dialogs, local, app, w] = session;
        QVERIFY(connectPage(w, server->port, true));
        PlayerFilesPage *page = w->playerFilesPage();
        QCOMPARE(page->contextMenuItems(), QStringList { QStringLiteral("Create directory") });

        // A new folder through the dialog; it closes when the server has made it.
        page->contextMenuAction(QStringLiteral("Create directory"));
        newDIRwin *d = page->newDirWin();
        QVERIFY(d);
        QTest::keyClicks(d->dirTextField, QStringLiteral("shows"));
        QTest::keyClick(d->dirTextField, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!page->newDirWin(), 20000);
        QVERIFY(QFileInfo(server->root() + QStringLiteral("/shows")).isDir());
        QTRY_COMPARE_WITH_TIMEOUT(columnTexts(page->FileList), QStringList { QStringLiteral("shows") }, 20000);

        // Dropped files and the REBOOT row go into the folder listed.
        const QString clip = local.path() + QStringLiteral("/CLIP.MPG");
        writeFile(clip, QByteArray(5000, 'c'));
        page->localPortListbox_DropObject({ clip });
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        QCOMPARE(columnTexts(w->localPortListbox()),
            (QStringList { QStringLiteral("REBOOT"), QStringLiteral("CLIP.MPG") }));
        page->FileList->setListIndex(0);
        page->TakeAction(page->FileList->item(0));
        QTRY_COMPARE_WITH_TIMEOUT(w->transferState().myPath, QStringLiteral("/shows"), 20000);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(columnTexts(page->FileList),
            (QStringList { QStringLiteral("CLIP.MPG"), QStringLiteral("REBOOT") }), 20000);
        QCOMPARE(readFile(server->root() + QStringLiteral("/shows/REBOOT")), QByteArray("Reboot File\n"));
        QCOMPARE(readFile(server->root() + QStringLiteral("/shows/CLIP.MPG")), QByteArray(5000, 'c'));
        QTRY_VERIFY(page->UploadButton->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folders::tempFolder()), 20000); // removed off the GUI thread

        // A dropped folder goes up whole; the client comes back to the folder the operator
        // chose, so the completion lists it and the next upload lands there again.
        writeFile(local.path() + QStringLiteral("/pack/sub/x.mpg"), "x");
        writeFile(local.path() + QStringLiteral("/pack/y.mpg"), "y");
        page->localPortListbox_DropObject({ local.path() + QStringLiteral("/pack") });
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        for (int round = 0; round < 2; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
            QTest::mouseClick(page->UploadButton, Qt::LeftButton);
            QVERIFY(uploadEnded(w));
            QCOMPARE(w->transferState().myPath, QStringLiteral("/shows"));
            QStringList names = columnTexts(page->FileList);
            names.sort();
            QCOMPARE(names,
                (QStringList {
                    QStringLiteral("CLIP.MPG"), QStringLiteral("REBOOT"), QStringLiteral("pack") }));
        }
        QCOMPARE(readFile(server->root() + QStringLiteral("/shows/pack/sub/x.mpg")), QByteArray("x"));
        QCOMPARE(readFile(server->root() + QStringLiteral("/shows/pack/y.mpg")), QByteArray("y"));
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/shows/pack/REBOOT")));
        QVERIFY(dialogs.texts().isEmpty());
    }

    // One refused request gives one sheet; an upload's report of refused files shows every
    // one of them, and the connection stays.
    void refusedRequestsShowOneSheetEach()
    {
        Session session;
        auto &[dialogs, local, app, w] = session;
        QDir(server->root()).mkdir(QStringLiteral("taken"));
        QVERIFY(connectPage(w, server->port, true));
        PlayerFilesPage *page = w->playerFilesPage();
        page->contextMenuAction(QStringLiteral("Create directory"));
        QTest::keyClicks(page->newDirWin()->dirTextField, QStringLiteral("taken"));
        QTest::keyClick(page->newDirWin()->dirTextField, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!page->newDirWin() && w->transferState().mySocket->IsIdle(), 20000);
        QCOMPARE(visibleSheets(w).size(), 1);
        QCOMPARE(errorSheet(w)->TitleField->text(), QStringLiteral("Protocol Error"));
        QTest::keyClick(errorSheet(w), Qt::Key_Return);
        QVERIFY(!w->transferState().mySocket->IsConnected());

        // Eight files the server refuses (a folder of each name is in the way).
        QVERIFY(connectPage(w, server->port, true));
        QStringList files;
        for (int i = 1; i <= 8; ++i) {
            const QString name = QStringLiteral("refused%1.mpg").arg(i);
            QDir(server->root()).mkdir(name);
            files << local.path() + QLatin1Char('/') + name;
            writeFile(files.last(), "r");
        }
        // And one inside a dropped folder: the files after it in the folder go all the same.
        QDir(server->root()).mkpath(QStringLiteral("pack/sub/refused9.mpg"));
        writeFile(local.path() + QStringLiteral("/pack/sub/refused9.mpg"), "r");
        writeFile(local.path() + QStringLiteral("/pack/sub/z.mpg"), "z");
        files << local.path() + QStringLiteral("/pack");
        page->localPortListbox_DropObject(files);
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(reported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { "The upload is incomplete. No REBOOT file was stored." });
        QStringList notStored { QStringLiteral("Not stored:") };
        for (int i = 1; i <= 8; ++i)
            notStored << QStringLiteral("/refused%1.mpg: 550 Is a directory.").arg(i);
        notStored << QStringLiteral("/pack/sub/refused9.mpg: 550 Is a directory.");
        QCOMPARE(dialogs.shown().last().informative, notStored.join(QLatin1Char('\n')));
        QCOMPARE(readFile(server->root() + QStringLiteral("/pack/sub/z.mpg")), QByteArray("z"));
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/REBOOT")));
        QVERIFY(visibleSheets(w).isEmpty());
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // A Cancel in the middle of an upload leaves the connection usable, in either mode: the
    // folder is listed again, the operator answers the report with Return (it names the file
    // cut short and the one never sent), and a second upload goes on the same connection.
    // The progress counts what the server has taken.
    void cancelKeepsTheConnection_data()
    {
        QTest::addColumn<bool>("serverMode");
        QTest::newRow("player") << false;
        QTest::newRow("server") << true;
    }
    void cancelKeepsTheConnection()
    {
        QFETCH(bool, serverMode);
        QTemporaryDir local;
        App app;
        Window1 *w = shownWindow(app);
        QDir(server->root()).mkdir(QStringLiteral("media"));
        QVERIFY(connectPage(w, server->port, serverMode));
        PlayerFilesPage *page = w->playerFilesPage();
        ListBox *upload = w->localPortListbox();
        const QString target = serverMode ? QStringLiteral("/") : QStringLiteral("/media/");
        const QString big = local.path() + QStringLiteral("/big.mpg");
        const QString after = local.path() + QStringLiteral("/after.mpg");
        writeFile(big, QByteArray(4 << 20, 'b'));
        writeFile(after, "after");
        addUploadRows(w, serverMode, { big, after }, QStringLiteral("1"));
        if (serverMode)
            QCOMPARE(columnTexts(upload), (QStringList { "REBOOT", "big.mpg", "after.mpg" }));
        upload->setListIndex(0);
        FtpEventLog log(w->transferState().mySocket);
        ReturnAnswerer answerer(w);
        // The server takes the first block of big.mpg and holds it there.
        server->hold();
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(log.lastDone > 0, 20000);
        // The server has at most that block and its small receive window, far less than the
        // client can hand to its socket.
        QVERIFY2(log.lastDone < 128 * 1024, qPrintable(QString::number(log.lastDone)));
        QVERIFY(w->transferState().myProgress->isVisible());
        QVERIFY(!w->transferState().myProgress->TransferDetails->text().startsWith(QLatin1String("4 MB")));
        QTest::keyClick(w->transferState().myProgress, Qt::Key_Escape);
        server->release();
        QTRY_VERIFY_WITH_TIMEOUT(!answerer.texts.isEmpty() && page->UploadButton->isEnabled()
                && w->transferState().mySocket->IsIdle() && !QApplication::activeModalWidget(),
            40000);
        QCOMPARE(answerer.unanswered, 0);
        QCOMPARE(answerer.texts,
            QStringList {
                (serverMode ? QStringLiteral("The upload was cancelled. No REBOOT file was stored.\n")
                            : QStringLiteral("The upload was cancelled.\n"))
                + (serverMode ? QStringLiteral("The server") : QStringLiteral("The player"))
                + QStringLiteral(" holds only part of this file:\n") + target
                + QStringLiteral("big.mpg\n\nNot sent:\n") + target + QStringLiteral("after.mpg") });
        // Under the report the list shows the folder as it is now.
        QVERIFY(answerer.listedUnderBox.contains(QStringLiteral("big.mpg")));
        QVERIFY(!answerer.listedUnderBox.contains(QStringLiteral("after.mpg")));
        QCOMPARE(w->transferState().myPath, serverMode ? QStringLiteral("/") : QStringLiteral("/media"));
        QVERIFY(QFileInfo(server->root() + target + QStringLiteral("big.mpg")).size() < (4 << 20));
        QVERIFY(!QFileInfo::exists(server->root() + target + QStringLiteral("REBOOT")));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
        QVERIFY(!errorSheet(w));

        // The second upload goes on the same connection.
        const QString small = local.path() + QStringLiteral("/small.mpg");
        writeFile(small, "small");
        if (serverMode) {
            QTest::mouseClick(page->rebootOrClearAllButton, Qt::LeftButton); // Clear All
            page->localPortListbox_DropObject({ small });
            QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        } else {
            upload->deleteAllRows();
            upload->addRow({ QStringLiteral("small.mpg"), QString(), QString(), small, QStringLiteral("5") });
        }
        upload->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(server->root() + target + QStringLiteral("small.mpg")) == "small"
                && page->UploadButton->isEnabled() && w->transferState().mySocket->IsIdle(),
            20000);
        if (serverMode)
            QCOMPARE(
                readFile(server->root() + target + QStringLiteral("REBOOT")), QByteArray("Reboot File\n"));
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(w->transferState().mySocket->isLoggedIn());
        for (const QString &event : std::as_const(log.events))
            QVERIFY2(!event.startsWith(QLatin1String("LoggedIn"))
                    && !event.startsWith(QLatin1String("TimedOut"))
                    && !event.startsWith(QLatin1String("TCPError")),
                qPrintable(event));
    }

    void playerUploadWithRebootRequestThenLoginChange()
    {
        Session session;
        auto &[dialogs, local, app, w] = session;
        writeFile(server->root() + QStringLiteral("/.Reboot"), "");
        QDir(server->root()).mkdir(QStringLiteral("media"));
        QVERIFY(connectPage(w, server->port, false));
        PlayerFilesPage *page = w->playerFilesPage();

        // Nothing is queued before the connection is free; nothing is left pending.
        const QString clip = local.path() + QStringLiteral("/intro.mp4");
        writeFile(clip, QByteArray(70000, 'i'));
        ListBox *upload = w->localPortListbox();
        upload->addRow({ QStringLiteral("DEFAULT.PRJ") });
        upload->addRow({ QStringLiteral("BARCODE.INI") });
        upload->addRow({ QStringLiteral("intro.mp4"), QStringLiteral("68 KB"), QString(), clip,
            QStringLiteral("70000") });
        page->autoRebootCheckBox->setChecked(true);
        upload->setListIndex(2); // a click on a row enables Upload
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(server->root() + QStringLiteral("/.Reboot")), 20000);
        QCOMPARE(readFile(server->root() + QStringLiteral("/media/intro.mp4")), QByteArray(70000, 'i'));
        QVERIFY(
            readFile(server->root() + QStringLiteral("/media/DEFAULT.PRJ")).startsWith("QX-FILE-PROJECT"));
        QVERIFY(QFileInfo(server->root() + QStringLiteral("/media/BARCODE.INI")).size() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folders::tempFolder()), 20000); // removed off the GUI thread
        QVERIFY(!page->UploadButton->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        QVERIFY(!errorSheet(w));

        // The login change: both files in the root with the typed text, then a new login.
        page->loginSetButton->show();
        QTest::mouseClick(page->loginSetButton, Qt::LeftButton);
        LoginSetupBox *box = page->loginSetupBox();
        QTest::keyClicks(box->CurrentUsernameTextField, QStringLiteral("op"));
        QTest::keyClicks(box->CurrentPasswordTextField, QStringLiteral("secret"));
        QTest::keyClicks(box->NewUsernameTextField, QStringLiteral("admin"));
        QTest::keyClicks(box->NewPasswordTextField, QStringLiteral("n3w pass"));
        QTest::keyClicks(box->ConfirmedTextField, QStringLiteral("n3w pass"));
        QTest::keyClick(box->ConfirmedTextField, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!w->transferState().mySocket->IsConnected(), 20000);
        QCOMPARE(readFile(server->root() + QStringLiteral("/usr.kp4")), QByteArray("admin\n"));
        QCOMPARE(readFile(server->root() + QStringLiteral("/pwd.kp4")), QByteArray("n3w pass\n"));
        QCOMPARE(dialogs.lastText(),
            QStringLiteral("The username and password have changed. Please login again."));
        QCOMPARE(page->FileList->rowCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folders::tempFolder()), 20000); // removed off the GUI thread

        // Not connected now: Upload is refused with a message and nothing is pending.
        page->UploadButton->setEnabled(true);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QCOMPARE(dialogs.lastText(), QStringLiteral("There is no connection to a player or a server."));
        QCOMPARE(w->transferState().QueueID, 0);
    }

    // A file of the upload that does not arrive, refused by the server, gone from this
    // computer since it was listed, or something else in its place (a folder, never sent as a
    // tree; a pipe; a device; the file emptied), is named with its reason; the rest is sent
    // and the player is not asked to restart on a partial upload.
    void partialUploadSendsNoReboot_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("details");
        QTest::newRow("refused by the server") << "refused" << "Not stored:\n/media/b.mpg: 550 Is a directory.";
        // %1: b.mpg's path on this computer.
        QTest::newRow("gone from this computer") << "gone"
                                                 << "Left out:\nb.mpg: the source ( %1 ) is missing";
        QTest::newRow("missing when the list was built") << "missing" << "Left out:\nb.mpg: file missing";
        QTest::newRow("a folder in its place") << "folder" << "Left out:\nb.mpg: the source ( %1 ) is a folder";
        QTest::newRow("a pipe in its place") << "pipe" << "Left out:\nb.mpg: the source ( %1 ) is a pipe";
        QTest::newRow("a device in its place") << "device" << "Left out:\nb.mpg: the source ( %1 ) is a device";
        QTest::newRow("emptied") << "emptied" << "Left out:\nb.mpg: the source ( %1 ) is empty";
    }
    void partialUploadSendsNoReboot()
    {
        QFETCH(QString, failure);
        QFETCH(QString, details);
        Session session;
        auto &[dialogs, local, app, w] = session;
        writeFile(server->root() + QStringLiteral("/.Reboot"), "");
        QDir(server->root()).mkdir(QStringLiteral("media"));
        // A folder where the second file should go: the server refuses that STOR.
        if (failure == QLatin1String("refused"))
            QDir(server->root()).mkpath(QStringLiteral("media/b.mpg"));
        QVERIFY(connectPage(w, server->port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        ListBox *upload = w->localPortListbox();
        const QString b = local.path() + QStringLiteral("/b.mpg");
        for (const char *name : { "a.mpg", "b.mpg", "c.mpg" }) {
            const QString path = local.path() + QLatin1Char('/') + QLatin1String(name);
            if (path == b && failure == QLatin1String("missing")) {
                // The deploy list's row of a file it could not find: no source path; the file's
                // name and why it was not taken are the row's tags.
                const int row = upload->addRow({ QStringLiteral("b.mpg - file missing"), QString(), QString(),
                    QString(), QStringLiteral("0") });
                upload->setCellTag(row, DeployListColumn::Name, QStringLiteral("b.mpg"));
                upload->setCellTag(row, DeployListColumn::Path, QStringLiteral("file missing"));
                continue;
            }
            writeFile(path, name);
            // The rows as the deploy list gives them: each file with its size.
            upload->addRow({ QLatin1String(name), QStringLiteral("5 bytes"), QStringLiteral("2026-12-16 08:00:00"),
                path, QStringLiteral("5") });
        }
        // What stands at b.mpg's path when Upload is pressed.
        if (failure != QLatin1String("refused") && failure != QLatin1String("missing"))
            QVERIFY(QFile::remove(b));
        if (failure == QLatin1String("folder")) {
            writeFile(b + QStringLiteral("/inner.txt"), "inner");
            writeFile(b + QStringLiteral("/sub/deep.txt"), "deep");
        } else if (failure == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(b).constData(), 0600), 0);
        } else if (failure == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), b));
        } else if (failure == QLatin1String("emptied")) {
            writeFile(b, QByteArray());
        }
        page->autoRebootCheckBox->setChecked(true);
        upload->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadReported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { "The upload is incomplete. No reboot was requested." });
        QCOMPARE(dialogs.shown().last().informative, QString(details).replace(QStringLiteral("%1"), b));
        QCOMPARE(readFile(server->root() + QStringLiteral("/media/a.mpg")), QByteArray("a.mpg"));
        QCOMPARE(readFile(server->root() + QStringLiteral("/media/c.mpg")), QByteArray("c.mpg"));
        if (failure != QLatin1String("refused"))
            QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/media/b.mpg")));
        QVERIFY(QFile::exists(server->root() + QStringLiteral("/.Reboot"))); // no reboot request
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folders::tempFolder()), 20000); // removed off the GUI thread
        QCOMPARE(w->transferState().myPath, QStringLiteral("/media"));
        QVERIFY(!errorSheet(w));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // An upload that does not arrive whole makes nothing restart, in either mode: the server
    // gets no REBOOT file, the player no reboot request, and the report says so. Each failure
    // is named with its reason; the rest of the upload is sent and the connection stays. A
    // file or a sub-folder that cannot be read (its mode forbids it, also to root) fails as a
    // file the server refuses: the sub-folder is not made on the server.
    void partialUploadHoldsTheRestartBack_data()
    {
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<QString>("failure");
        for (const bool serverMode : { false, true }) {
            for (const char *failure :
                { "refused", "gone", "unreadable", "folder refused", "sub-folder 0000", "sub-folder 0300" }) {
                QTest::addRow("%s, %s", serverMode ? "server" : "player", failure)
                    << serverMode << QString::fromLatin1(failure);
            }
        }
    }
    void partialUploadHoldsTheRestartBack()
    {
        QFETCH(bool, serverMode);
        QFETCH(QString, failure);
        Session session;
        auto &[dialogs, local, app, w] = session;
        const QString target = serverMode ? QStringLiteral("/") : QStringLiteral("/media/");
        const QString remote = uploadTargetOnDisk(serverMode);
        if (failure == QLatin1String("refused"))
            QDir().mkpath(remote + QStringLiteral("T2.jpg")); // a folder in the file's way
        if (failure == QLatin1String("folder refused"))
            writeFile(remote + QStringLiteral("pack"), "file"); // a file in the folder's way
        QVERIFY(connectPage(w, server->port, serverMode));
        PlayerFilesPage *page = w->playerFilesPage();
        ListBox *upload = w->localPortListbox();
        const QStringList paths = writeLocalFiles(local.path(), { "T1.jpg", "T2.jpg", "T3.jpg", "pack/" });
        const QString sub = local.path() + QStringLiteral("/pack/sub");
        writeFile(sub + QStringLiteral("/x.jpg"), "x");
        addUploadRows(w, serverMode, paths, QStringLiteral("2"));
        if (serverMode)
            QCOMPARE(columnTexts(upload), (QStringList { "REBOOT", "T1.jpg", "T2.jpg", "T3.jpg", "pack" }));
        else
            page->autoRebootCheckBox->setChecked(true);
        const QString t2 = local.path() + QStringLiteral("/T2.jpg");
        if (failure == QLatin1String("gone"))
            QFile::remove(t2);
        if (failure == QLatin1String("unreadable"))
            QFile::setPermissions(t2, {});
        if (failure == QLatin1String("sub-folder 0000"))
            QFile::setPermissions(sub, {});
        if (failure == QLatin1String("sub-folder 0300"))
            QFile::setPermissions(sub, QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ModesBindRoot modes;
        QVERIFY(modes.binds());
        upload->setListIndex(1);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadReported(w, dialogs));
        QFile::setPermissions(t2, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!QFileInfo::exists(remote + QStringLiteral("REBOOT")));
        QVERIFY(QFile::exists(server->root() + QStringLiteral("/.Reboot"))); // no reboot request

        QCOMPARE(dialogs.texts(),
            QStringList { QStringLiteral("The upload is incomplete. ")
                + (serverMode ? QStringLiteral("No REBOOT file was stored.")
                              : QStringLiteral("No reboot was requested.")) });
        QString details;
        if (failure == QLatin1String("refused"))
            details
                = QStringLiteral("Not stored:\n") + target + QStringLiteral("T2.jpg: 550 Is a directory.");
        else if (failure == QLatin1String("gone"))
            details = QStringLiteral("Left out:\nT2.jpg: the source ( ") + t2 + QStringLiteral(" ) is missing");
        else if (failure == QLatin1String("unreadable"))
            details = QStringLiteral("Not stored:\n") + target + QStringLiteral("T2.jpg: the source ( ") + t2
                + QStringLiteral(" ) could not be read: Permission denied");
        else if (failure == QLatin1String("folder refused"))
            details = QStringLiteral("Not stored:\n") + target + QStringLiteral("pack: 550 File exists.");
        else
            details = QStringLiteral("Not stored:\n") + target + QStringLiteral("pack/sub: the source ( ") + sub
                + QStringLiteral(" ) could not be read: Permission denied");
        QCOMPARE(dialogs.shown().last().informative, details);
        QVERIFY(!errorSheet(w));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
        QCOMPARE(readFile(remote + QStringLiteral("T1.jpg")), QByteArray("T1.jpg"));
        QCOMPARE(readFile(remote + QStringLiteral("T3.jpg")), QByteArray("T3.jpg"));
        if (failure == QLatin1String("folder refused")) {
            QCOMPARE(readFile(remote + QStringLiteral("T2.jpg")), QByteArray("T2.jpg"));
            QCOMPARE(readFile(remote + QStringLiteral("pack")), QByteArray("file"));
        } else {
            QCOMPARE(readFile(remote + QStringLiteral("pack/in.jpg")), QByteArray("in"));
        }
        const bool subFailed = failure.startsWith(QLatin1String("sub-folder"));
        QCOMPARE(QFileInfo::exists(remote + QStringLiteral("pack/sub")),
            !subFailed && failure != "folder refused");
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folders::tempFolder()), 20000); // removed off the GUI thread
    }

    // A file the server confirms but keeps short of what was sent (its disk filled, a quota)
    // is named as held in part, alone or inside a folder, and makes nothing restart: the
    // server gets no REBOOT file, the player no reboot request. The rest is sent.
    void shortStoredFileHoldsTheRestartBack_data()
    {
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<bool>("inFolder");
        for (const bool serverMode : { false, true }) {
            for (const bool inFolder : { false, true }) {
                QTest::addRow("%s, %s", serverMode ? "server" : "player", inFolder ? "in a folder" : "a file")
                    << serverMode << inFolder;
            }
        }
    }
    void shortStoredFileHoldsTheRestartBack()
    {
        QFETCH(bool, serverMode);
        QFETCH(bool, inFolder);
        Session session;
        auto &[dialogs, local, app, w] = session;
        const QString target = serverMode ? QStringLiteral("/") : QStringLiteral("/media/");
        const QString remote = uploadTargetOnDisk(serverMode);
        QVERIFY(connectPage(w, server->port, serverMode));
        PlayerFilesPage *page = w->playerFilesPage();
        // The server keeps half of a file whose name begins with "cut".
        const QString cut = inFolder ? QStringLiteral("pack/cutB1.jpg") : QStringLiteral("cutB1.jpg");
        writeFile(local.path() + QLatin1Char('/') + cut, QByteArray(100000, 'b'));
        QStringList paths = writeLocalFiles(local.path(), { "T1.jpg", "T3.jpg" });
        paths.insert(1, local.path() + (inFolder ? QStringLiteral("/pack") : QStringLiteral("/cutB1.jpg")));
        addUploadRows(w, serverMode, paths, QStringLiteral("100000"));
        if (!serverMode)
            page->autoRebootCheckBox->setChecked(true);
        w->localPortListbox()->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY2(boxShown(dialogs), "the upload was not reported");
        QCOMPARE(dialogs.texts(),
            QStringList { QStringLiteral("The upload is incomplete. ")
                + (serverMode ? QStringLiteral("No REBOOT file was stored.")
                              : QStringLiteral("No reboot was requested.")) });
        QCOMPARE(dialogs.shown().last().informative,
            (serverMode ? QStringLiteral("The server") : QStringLiteral("The player"))
                + QStringLiteral(" holds only part of this file:\n") + target + cut
                + QStringLiteral(": 50000 of 100000 bytes were stored"));
        QVERIFY(uploadEnded(w));
        QVERIFY(!QFileInfo::exists(remote + QStringLiteral("REBOOT")));
        QVERIFY(QFile::exists(server->root() + QStringLiteral("/.Reboot"))); // no reboot request
        QCOMPARE(QFileInfo(remote + cut).size(), 50000);
        QCOMPARE(readFile(remote + QStringLiteral("T1.jpg")), QByteArray("T1.jpg"));
        QCOMPARE(readFile(remote + QStringLiteral("T3.jpg")), QByteArray("T3.jpg"));
        QVERIFY(!errorSheet(w));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // A file counts as stored only when the server holds the bytes sent, and as removed only
    // when the server no longer has it, whatever its DELE answered; whatever else the server
    // answers names the file, and nothing restarts: the server gets no REBOOT file, the player
    // no reboot request. A server without SIZE is asked by the listing of the folder, which
    // lets the restart go when it shows every file whole. Among many small files, which one
    // listing of their folder confirms, such a file is named alike. A listing confirms a file
    // only by its own name, listed once: a file of the same bytes whose name begins with a
    // blank is another file, and a name listed twice shows no one file.
    void serverAnswersDecideWhatIsStored_data()
    {
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<QString>("file"); // sent between T1.jpg and T3.jpg, 100,000 bytes
        QTest::addColumn<bool>("noSize"); // the server has no SIZE command
        QTest::addColumn<bool>("many"); // T4.jpg to T12.jpg follow
        QTest::addColumn<bool>("blankLed"); // the server holds " " + file, of the same bytes
        // "" when the upload is whole; <t> stands for the folder the files go into
        QTest::addColumn<QString>("informative");
        const QString notConfirmed = QStringLiteral("Sent, but not confirmed as stored:\n<t>");
        const QString heldInPart = QStringLiteral(" holds only part of this file:\n<t>");
        const QString aborted = QStringLiteral(": 426 No space left on device; transfer aborted.");
        const struct
        {
            const char *name;
            const char *file;
            bool noSize;
            QString informative;
            bool many = false;
            bool blankLed = false;
        } cases[] = {
            { "removed after 226", "goneB1.jpg", false,
                notConfirmed
                    + QStringLiteral("goneB1.jpg: the server gave no size for it: 550 <t>goneB1.jpg is not "
                                     "retrievable.") },
            { "550 to SIZE for one file", "size550B1.jpg", false,
                notConfirmed
                    + QStringLiteral(
                        "size550B1.jpg: the server gave no size for it: 550 Cannot tell the size.") },
            { "500 to SIZE for one file stored short", "cut_size500B1.jpg", false,
                notConfirmed
                    + QStringLiteral(
                        "cut_size500B1.jpg: the server gave no size for it: 500 Command not understood.") },
            { "SIZE larger than sent", "grownB1.jpg", false,
                notConfirmed
                    + QStringLiteral("grownB1.jpg: the server holds 100010 bytes, 100000 were sent") },
            { "DELE answered, file kept", "failkeepB1.jpg", false,
                QStringLiteral("<s>") + heldInPart + QStringLiteral("failkeepB1.jpg") + aborted },
            { "DELE made", "failB1.jpg", false,
                QStringLiteral("Not stored:\n<t>failB1.jpg") + aborted
                    + QStringLiteral(" What was sent was removed again.") },
            { "DELE answered 550, file gone", "fail550goneB1.jpg", false,
                QStringLiteral("Not stored:\n<t>fail550goneB1.jpg") + aborted
                    + QStringLiteral(" What was sent was removed again.") },
            { "DELE answered 550, file kept", "fail550keptB1.jpg", false,
                QStringLiteral("<s>") + heldInPart + QStringLiteral("fail550keptB1.jpg") + aborted },
            { "no SIZE, DELE answered 550, file gone", "fail550goneB1.jpg", true,
                QStringLiteral("Not stored:\n<t>fail550goneB1.jpg") + aborted
                    + QStringLiteral(" What was sent was removed again.") },
            { "no SIZE, DELE answered 550, file kept", "fail550keptB1.jpg", true,
                QStringLiteral("<s>") + heldInPart + QStringLiteral("fail550keptB1.jpg") + aborted },
            { "no SIZE, listed whole", "B1.jpg", true, QString() },
            { "no SIZE, stored short", "cutB1.jpg", true,
                QStringLiteral("<s>") + heldInPart
                    + QStringLiteral("cutB1.jpg: 50000 of 100000 bytes were stored") },
            { "no SIZE, removed after 226", "goneB1.jpg", true,
                notConfirmed
                    + QStringLiteral("goneB1.jpg: the server tells no sizes, and the listing of its folder "
                                     "does not show it") },
            { "no SIZE, DELE answered, file kept", "failkeepB1.jpg", true,
                QStringLiteral("<s>") + heldInPart + QStringLiteral("failkeepB1.jpg") + aborted },
            { "no SIZE, DELE made", "failB1.jpg", true,
                QStringLiteral("Not stored:\n<t>failB1.jpg") + aborted
                    + QStringLiteral(" What was sent was removed again.") },
            { "among many, listed whole", "B1.jpg", false, QString(), true },
            { "among many, removed after 226", "goneB1.jpg", false,
                notConfirmed
                    + QStringLiteral("goneB1.jpg: the server gave no size for it: 550 <t>goneB1.jpg is not "
                                     "retrievable."),
                true },
            { "among many, stored short", "cutB1.jpg", false,
                QStringLiteral("<s>") + heldInPart
                    + QStringLiteral("cutB1.jpg: 50000 of 100000 bytes were stored"),
                true },
            { "among many, SIZE larger than sent", "grownB1.jpg", false,
                notConfirmed + QStringLiteral("grownB1.jpg: the server holds 100010 bytes, 100000 were sent"),
                true },
            { "among many, no SIZE, removed after 226", "goneB1.jpg", true,
                notConfirmed
                    + QStringLiteral("goneB1.jpg: the server tells no sizes, and the listing of its folder "
                                     "does not show it"),
                true },
            { "no SIZE, removed after 226, a blank-led name held", "goneB1.jpg", true,
                notConfirmed
                    + QStringLiteral("goneB1.jpg: the server tells no sizes, and the listing of its folder "
                                     "does not show it"),
                false, true },
            { "among many, removed after 226, a blank-led name held", "goneB1.jpg", false,
                notConfirmed
                    + QStringLiteral("goneB1.jpg: the server gave no size for it: 550 <t>goneB1.jpg is not "
                                     "retrievable."),
                true, true },
            { "no SIZE, listed twice", "twiceB1.jpg", true,
                notConfirmed
                    + QStringLiteral("twiceB1.jpg: the server tells no sizes, and the listing of its folder "
                                     "does not show it as one file") },
            { "among many, listed twice", "twiceB1.jpg", false, QString(), true },
            { "among many, no SIZE, listed twice", "twiceB1.jpg", true,
                notConfirmed
                    + QStringLiteral("twiceB1.jpg: the server tells no sizes, and the listing of its folder "
                                     "does not show it as one file"),
                true },
        };
        for (const bool serverMode : { false, true }) {
            for (const auto &c : cases) {
                QTest::addRow("%s, %s", serverMode ? "server" : "player", c.name)
                    << serverMode << QString::fromLatin1(c.file) << c.noSize << c.many << c.blankLed
                    << c.informative;
            }
        }
    }
    void serverAnswersDecideWhatIsStored()
    {
        QFETCH(bool, serverMode);
        QFETCH(QString, file);
        QFETCH(bool, noSize);
        QFETCH(bool, many);
        QFETCH(bool, blankLed);
        QFETCH(QString, informative);
        Session session;
        auto &[dialogs, local, app, w] = session;
        const QString target = serverMode ? QStringLiteral("/") : QStringLiteral("/media/");
        const QString remote = uploadTargetOnDisk(serverMode);
        if (noSize)
            writeFile(server->root() + QStringLiteral("/.nosize"), "");
        if (blankLed)
            writeFile(remote + QLatin1Char(' ') + file, QByteArray(100000, 'b'));
        QVERIFY(connectPage(w, server->port, serverMode));
        PlayerFilesPage *page = w->playerFilesPage();
        writeFile(local.path() + QLatin1Char('/') + file, QByteArray(100000, 'b'));
        QStringList names { QStringLiteral("T1.jpg"), QStringLiteral("T3.jpg") };
        for (int i = 4; many && i <= 12; ++i)
            names << QStringLiteral("T%1.jpg").arg(i);
        QStringList paths = writeLocalFiles(local.path(), names);
        paths.insert(1, local.path() + QLatin1Char('/') + file);
        addUploadRows(w, serverMode, paths, QStringLiteral("100000"));
        if (!serverMode)
            page->autoRebootCheckBox->setChecked(true);
        w->localPortListbox()->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        // The upload's end: its report answered, or the restart gone without one.
        const QString reboot = server->root() + QStringLiteral("/.Reboot");
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle()
                && !w->transferState().ftpReports->pending()
                && (w->playerFilesPage()->UploadButton->isEnabled() || !QFile::exists(reboot)),
            20000);
        // The report as one text: its first line, then what it names.
        const QString report = dialogs.texts().isEmpty() ? QString()
                                                         : dialogs.texts().join(QLatin1Char('\n'))
                + QLatin1Char('\n') + dialogs.shown().last().informative;
        if (informative.isEmpty()) {
            QCOMPARE(report, QString());
            if (serverMode)
                QCOMPARE(readFile(remote + QStringLiteral("REBOOT")), QByteArray("Reboot File\n"));
            else
                QVERIFY(!QFile::exists(reboot)); // the reboot request went
        } else {
            QCOMPARE(report,
                QStringLiteral("The upload is incomplete. ")
                    + (serverMode ? QStringLiteral("No REBOOT file was stored.\n")
                                  : QStringLiteral("No reboot was requested.\n"))
                    + QString(informative)
                          .replace(QStringLiteral("<s>"),
                              serverMode ? QStringLiteral("The server") : QStringLiteral("The player"))
                          .replace(QStringLiteral("<t>"), target));
            QVERIFY(!QFileInfo::exists(remote + QStringLiteral("REBOOT")));
            QVERIFY(QFile::exists(reboot)); // no reboot request
        }
        // What the report says is what the server holds.
        const QFileInfo held(remote + file);
        if (file.startsWith(QLatin1String("gone")) || file == QLatin1String("failB1.jpg")
            || file.contains(QLatin1String("550gone")))
            QVERIFY(!held.exists());
        else if (file.startsWith(QLatin1String("fail")) || file.startsWith(QLatin1String("cut")))
            QCOMPARE(held.size(), 50000);
        for (const QString &name : std::as_const(names))
            QCOMPARE(readFile(remote + name), name.toUtf8());
        QVERIFY(!errorSheet(w));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // A name with a control character is refused where it enters the list, with the name in
    // the visible form of its control characters; the rest is sent. Inside a dropped folder
    // such a file fails alone, is named, and the upload, being partial, stores no REBOOT file.
    void controlCharacterNamesAreRefused()
    {
        Session session;
        auto &[dialogs, local, app, w] = session;
        QVERIFY(connectPage(w, server->port, true));
        PlayerFilesPage *page = w->playerFilesPage();
        const QString l = local.path() + QLatin1Char('/');
        for (const QString &name : { QStringLiteral("ok.jpg"), QStringLiteral("line\nbreak.jpg"),
                 QStringLiteral("tab\tname.jpg"), QStringLiteral("pack/in\tside.jpg"),
                 QStringLiteral("pack/fine.jpg"), QStringLiteral("tab\tdir/x.jpg") })
            writeFile(l + name, "x");
        page->localPortListbox_DropObject({ l + QStringLiteral("ok.jpg"),
            l + QStringLiteral("line\nbreak.jpg"), l + QStringLiteral("tab\tname.jpg"),
            l + QStringLiteral("pack"), l + QStringLiteral("tab\tdir") });
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        QCOMPARE(dialogs.texts(),
            (QStringList { "The filename ( line\\nbreak.jpg ) holds a control character, so it is left out.",
                "The filename ( tab\\tname.jpg ) holds a control character, so it is left out.",
                "The filename ( tab\\tdir ) holds a control character, so it is left out." }));
        QCOMPARE(columnTexts(w->localPortListbox()), (QStringList { "REBOOT", "ok.jpg", "pack" }));
        dialogs.clear();
        w->localPortListbox()->setListIndex(1);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadReported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { "The upload is incomplete. No REBOOT file was stored." });
        QCOMPARE(dialogs.shown().last().informative,
            QStringLiteral("Not stored:\n/pack/in\\tside.jpg: the name holds a control character"));
        QCOMPARE(readFile(server->root() + QStringLiteral("/ok.jpg")), QByteArray("x"));
        QCOMPARE(readFile(server->root() + QStringLiteral("/pack/fine.jpg")), QByteArray("x"));
        QCOMPARE(QDir(server->root() + QStringLiteral("/pack")).entryList(QDir::Files),
            QStringList { "fine.jpg" });
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/REBOOT")));
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // A player that takes no file, or takes them and refuses the reboot request, is told in
    // one report, after which the connection stays: a missing media folder is named as such,
    // and a refused reboot request says that the files arrived, with the player's reply.
    void playerRefusals_data()
    {
        QTest::addColumn<bool>("mediaFolder");
        QTest::newRow("no media folder") << false;
        QTest::newRow("reboot request refused") << true;
    }
    void playerRefusals()
    {
        QFETCH(bool, mediaFolder);
        Session session;
        auto &[dialogs, local, app, w] = session;
        if (mediaFolder)
            QDir(server->root()).mkdir(QStringLiteral("media")); // and no /.Reboot to delete
        else
            writeFile(server->root() + QStringLiteral("/.Reboot"), "");
        QVERIFY(connectPage(w, server->port, false));
        PlayerFilesPage *page = w->playerFilesPage();
        ListBox *upload = w->localPortListbox();
        addUploadRows(w, false, writeLocalFiles(local.path(), { "a.mpg", "b.mpg" }), QStringLiteral("5"));
        writeFile(local.path() + QStringLiteral("/pack/in.jpg"), "in");
        upload->addRow({ QStringLiteral("pack"), QString(), QString(), local.path() + QStringLiteral("/pack"),
            QStringLiteral("0") });
        page->autoRebootCheckBox->setChecked(true);
        upload->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadReported(w, dialogs));
        if (mediaFolder) {
            QCOMPARE(dialogs.texts(),
                QStringList { "Every file arrived, but the player refused the reboot request." });
            QCOMPARE(dialogs.shown().last().informative, QStringLiteral("550 No such file or directory."));
            QCOMPARE(readFile(server->root() + QStringLiteral("/media/b.mpg")), QByteArray("b.mpg"));
            QCOMPARE(readFile(server->root() + QStringLiteral("/media/pack/in.jpg")), QByteArray("in"));
        } else {
            QCOMPARE(dialogs.texts(), QStringList { "The upload is incomplete. No reboot was requested." });
            QCOMPARE(dialogs.shown().last().informative,
                QStringLiteral("The player has no media folder (/media/).\n\n"
                               "Not stored:\n/media/a.mpg: 550 No such file or directory.\n"
                               "/media/b.mpg: 550 No such file or directory.\n"
                               "/media/pack: 550 No such file or directory."));
            QVERIFY(QFile::exists(server->root() + QStringLiteral("/.Reboot"))); // no reboot request
            QCOMPARE(
                w->transferState().myPath, QStringLiteral("/")); // the list shows the player's top folder
        }
        QVERIFY(visibleSheets(w).isEmpty());
        QVERIFY(w->transferState().mySocket->isLoggedIn());
    }

    // The REBOOT file that cannot be written (a folder in its place, or a full disk) is named
    // with the reason in the report and not sent; the rest is.
    void unwritableRebootFileIsNamed_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("a folder in its place") << false;
        QTest::newRow("full disk") << true;
    }
    void unwritableRebootFileIsNamed()
    {
        QFETCH(bool, fullDisk);
        Session session;
        auto &[dialogs, local, app, w] = session;
        QVERIFY(connectPage(w, server->port, true));
        PlayerFilesPage *page = w->playerFilesPage();
        // The removals of the staging folder asked for so far have been made (off the GUI thread).
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        QVERIFY(folders::ensurePrivateFolder(folders::tempFolder()));
        if (!fullDisk) // a folder where the REBOOT file is written
            QVERIFY(QDir().mkpath(folders::tempFolder() + QStringLiteral("/REBOOT/in")));
        const QString clip = local.path() + QStringLiteral("/CLIP.MPG");
        writeFile(clip, "clip");
        page->localPortListbox_DropObject({ clip });
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        w->localPortListbox()->setListIndex(1);
        // Full until the upload has reported: the press stages its files off the GUI thread.
        std::optional<FullFileSystem> full;
        if (fullDisk)
            full.emplace(folders::tempFolder());
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadReported(w, dialogs));
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        full.reset();
        QCOMPARE(dialogs.texts(), QStringList { "The upload is incomplete. No REBOOT file was stored." });
        const QString details = dialogs.shown().last().informative;
        QVERIFY2(
            details.startsWith(QLatin1String("Left out:\nREBOOT: the REBOOT file could not be written (")),
            qPrintable(details));
        if (fullDisk)
            QVERIFY2(details.contains(QLatin1String("No space left on device")), qPrintable(details));
        QCOMPARE(readFile(server->root() + QStringLiteral("/CLIP.MPG")), QByteArray("clip"));
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/REBOOT")));
        QVERIFY(!errorSheet(w));
    }

    // The login files written on a full disk: the one that could not be written is named with
    // the reason, and nothing is sent.
    void fullDiskLoginFileIsNamed()
    {
        Session session;
        auto &[dialogs, local, app, w] = session;
        QVERIFY(connectPage(w, server->port, false));
        // The removals of the staging folder asked for so far have been made (off the GUI thread).
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        QVERIFY(folders::ensurePrivateFolder(folders::tempFolder()));
        w->transferState().newUnameStr = QStringLiteral("admin");
        w->transferState().newPwordStr = QStringLiteral("n3w pass");
        {
            FullFileSystem full(folders::tempFolder());
            QVERIFY(!w->playerFilesPage()->ChangeLoginSetup());
        }
        QCOMPARE(dialogs.texts(),
            QStringList { "The login file ( usr.kp4 ) could not be written, so the login is not changed." });
        QCOMPARE(dialogs.shown().last().informative, QStringLiteral("No space left on device"));
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/usr.kp4")));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folders::tempFolder()), 20000); // removed off the GUI thread
    }

    // A playlist row whose DEFAULT.PRJ row was removed is neither written nor sent, and the
    // report tells so; the other rows go.
    void playlistRowWithoutTheProjectRowIsNamed()
    {
        Session session(openWindow);
        auto &[dialogs, local, app, w] = session;
        const QString clip = deploytest::makeFile(local.path(), QStringLiteral("intro.mpg"), "intro");
        deployPlaylist(w, dialogs, { clip }, local.path() + QStringLiteral("/SHOW.pll"));
        QVERIFY(connectFromDeployPage(w));
        PlayerFilesPage *page = w->playerFilesPage();
        ListBox *upload = w->localPortListbox();
        QCOMPARE(columnTexts(upload), (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOW.PLL", "intro.mpg" }));
        upload->setListIndex(0);
        QTest::mouseClick(page->removeItemButton, Qt::LeftButton);
        QCOMPARE(columnTexts(upload), (QStringList { "BARCODE.INI", "SHOW.PLL", "intro.mpg" }));
        dialogs.clear();
        page->autoRebootCheckBox->setChecked(true);
        writeFile(server->root() + QStringLiteral("/.Reboot"), "");
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadReported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { "The upload is incomplete. No reboot was requested." });
        QCOMPARE(dialogs.shown().last().informative,
            QStringLiteral("Left out:\nSHOW.PLL: it is written only with the DEFAULT.PRJ row above it"));
        QCOMPARE(QDir(server->root() + QStringLiteral("/media")).entryList(QDir::Files, QDir::Name),
            (QStringList { "BARCODE.INI", "intro.mpg" }));
        QVERIFY(QFile::exists(server->root() + QStringLiteral("/.Reboot"))); // no reboot request
    }

    // A track whose file is no file to send when the lists are built (a folder, a pipe or an
    // empty file in its place, the file gone, a file this user may not read): both lists'
    // rows say why, and so does the upload's report, in the same words; the rest is sent and
    // no reboot is requested.
    void deployedNonFileIsNamedWithItsReason_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason"); // the row's, after the file's name in the report
        QTest::newRow("folder") << "folder"
                                << "file is a folder";
        QTest::newRow("pipe") << "pipe"
                              << "file is a pipe";
        QTest::newRow("emptied") << "emptied"
                                 << "file is empty";
        QTest::newRow("gone") << "gone"
                              << "file missing";
        QTest::newRow("unreadable") << "unreadable"
                                    << "file could not be read: Permission denied";
    }
    void deployedNonFileIsNamedWithItsReason()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        ScriptedDialogs dialogs;
        QTemporaryDir local;
        // The file that cannot be read lies on a share that refuses to open it, which root
        // cannot pass as it passes a file's mode.
        std::optional<TestMount> share;
        if (what == QLatin1String("unreadable")) {
            share.emplace(local.path() + QStringLiteral("/backing"), local.path() + QStringLiteral("/share"));
            if (!share->mounted())
                QSKIP(share->reason().constData());
        }
        const auto ruleOff = qScopeGuard([&] {
            if (share)
                share->setRule({});
        });
        App app;
        Window1 *w = openWindow(app);
        const QString intro = deploytest::makeFile(local.path(), QStringLiteral("intro.mpg"), "intro");
        deploytest::makeFile(share ? share->backing() : local.path(), QStringLiteral("clip.mpg"), "clip");
        const QString clip = (share ? share->path() : local.path()) + QStringLiteral("/clip.mpg");
        w->toolbar()->editPlaylistItem()->trigger();
        w->playlistPage()->trackListbox_DropObject({ QUrl::fromLocalFile(intro), QUrl::fromLocalFile(clip) });
        QTRY_COMPARE(w->trackListbox()->rowCount(), 2);
        if (what == QLatin1String("gone")) {
            QVERIFY(QFile::remove(clip));
        } else if (share) {
            share->setRule([](const TestMount::Request &request) {
                return request.op == TestMount::Op::Open && request.name() == "clip.mpg" ? -EACCES : 0;
            });
        } else {
            QVERIFY(deploytest::replaceWithNonFile(clip, what));
        }
        dialogs.setNextAnswer(1);
        dialogs.setNextFileName(local.path() + QStringLiteral("/SHOW.pll"));
        w->toolbar()->deployItem()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w->deployPage()->isBuilding(), 20000); // the media are checked
        const QStringList rows { "DEFAULT.PRJ", "BARCODE.INI", "SHOW.PLL", "intro.mpg",
            reason.at(0).toUpper() + reason.mid(1) };
        QCOMPARE(columnTexts(w->deployFileListbox()), rows);
        if (const QString shot = qEnvironmentVariable("MARLOW2_SHOT"); !shot.isEmpty()) {
            QTest::mouseClick(w->deployPage()->showFLButton, Qt::LeftButton); // the list shown
            w->grab().save(shot + QStringLiteral("/deploy-row-reason-") + what + QStringLiteral(".png"));
            QTest::mouseClick(w->deployPage()->showFLButton, Qt::LeftButton);
        }
        QVERIFY(connectFromDeployPage(w));
        PlayerFilesPage *page = w->playerFilesPage();
        QCOMPARE(columnTexts(w->localPortListbox()), rows);
        dialogs.clear();
        page->autoRebootCheckBox->setChecked(true);
        writeFile(server->root() + QStringLiteral("/.Reboot"), "");
        w->localPortListbox()->setListIndex(0);
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadReported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { "The upload is incomplete. No reboot was requested." });
        QCOMPARE(dialogs.shown().last().informative, "Left out:\nclip.mpg: " + reason);
        QCOMPARE(QDir(server->root() + QStringLiteral("/media")).entryList(QDir::Files, QDir::Name),
            (QStringList { "BARCODE.INI", "DEFAULT.PRJ", "SHOW.PLL", "intro.mpg" }));
        QVERIFY(QFile::exists(server->root() + QStringLiteral("/.Reboot"))); // no reboot request
    }

    // The ordinary retry: the connection is lost after an upload, the operator connects
    // again and uploads the same deployment; every file goes again, the playlist too, and
    // the rows stay as the deployment built them.
    void uploadAgainAfterTheConnectionDropped()
    {
        Session session(openWindow);
        auto &[dialogs, local, app, w] = session;
        const QString clip
            = deploytest::makeFile(local.path(), QStringLiteral("intro.mpg"), QByteArray(7000, 'i'));
        deployPlaylist(w, dialogs, { clip }, local.path() + QStringLiteral("/RETRY.pll"));
        const QStringList rows { "DEFAULT.PRJ", "BARCODE.INI", "RETRY.PLL", "intro.mpg" };
        QCOMPARE(columnTexts(w->localPortListbox()), rows);
        QVERIFY(connectFromDeployPage(w));
        PlayerFilesPage *page = w->playerFilesPage();
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadEnded(w));
        QCOMPARE(readFile(server->root() + QStringLiteral("/media/RETRY.PLL")),
            readFile(local.path() + QStringLiteral("/RETRY.pll")));

        // The server goes away: "Connection Lost"; its OK resets the page.
        server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 20000);
        QCOMPARE(errorSheet(w)->TitleField->text(), QStringLiteral("Connection Lost"));
        QTest::keyClick(errorSheet(w), Qt::Key_Return);

        QVERIFY2(startServer(), "pyftpdlib did not start");
        QVERIFY(connectFromDeployPage(w));
        dialogs.clear();
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadEnded(w));
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(QDir(server->root() + QStringLiteral("/media")).entryList(QDir::Files, QDir::Name),
            (QStringList { "BARCODE.INI", "DEFAULT.PRJ", "RETRY.PLL", "intro.mpg" }));
        QCOMPARE(readFile(server->root() + QStringLiteral("/media/RETRY.PLL")),
            readFile(local.path() + QStringLiteral("/RETRY.pll")));
        QCOMPARE(readFile(server->root() + QStringLiteral("/media/intro.mpg")), QByteArray(7000, 'i'));
        QCOMPARE(columnTexts(w->localPortListbox()), rows);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(w->localPortListbox()->cell(row, 3), QString());

        // The connection drops in the middle of a file: held by the server after its first
        // block (the whole small file), the first file is left unconfirmed when the server
        // goes, and the sheet names it and the files never sent.
        QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        FtpEventLog log(w->transferState().mySocket);
        server->hold();
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.progress.contains(QStringLiteral("Uploading File...|Transferring \"DEFAULT.PRJ\"")), 20000);
        // The file's bytes have gone before the server does: the transfer's start alone
        // comes before its data connection is open.
        QTRY_VERIFY_WITH_TIMEOUT(log.lastDone > 0, 20000);
        server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 20000);
        QCOMPARE(errorSheet(w)->TitleField->text(), QStringLiteral("Connection Lost"));
        QCOMPARE(errorSheet(w)->MessageField->text(),
            QStringLiteral("A TCP Error 102 was encountered.\n\n"
                           "Sent, but not confirmed as stored:\n/media/DEFAULT.PRJ\n\n"
                           "Not sent:\n/media/BARCODE.INI\n/media/RETRY.PLL\n/media/intro.mpg"));
        QCOMPARE(visibleSheets(w).size(), 1);
        // The sheet grows to show every line, its OK below them.
        QLabel *message = errorSheet(w)->MessageField;
        QTRY_VERIFY(message->height() >= message->heightForWidth(message->width()));
        QVERIFY(errorSheet(w)->rect().contains(errorSheet(w)->OKButton->geometry()));
        if (qEnvironmentVariableIsSet("MARLOW2_SHOT"))
            errorSheet(w)->grab().save(qEnvironmentVariable("MARLOW2_SHOT"));
        QCOMPARE(dialogs.texts(), QStringList());
        QTest::keyClick(errorSheet(w), Qt::Key_Return);
        QVERIFY(page->UploadButton->isEnabled());
    }

    // The generated files go as the deployment was built, whatever page was shown since:
    // a project stays a project after the Edit Playlist item with an empty editor.
    void projectUploadedAfterThePageChanged()
    {
        Session session(openWindow);
        auto &[dialogs, local, app, w] = session;
        deployProject(app, dialogs, local.path());
        w->toolbar()->editPlaylistItem()->trigger();
        QCOMPARE(w->trackListbox()->rowCount(), 0);
        w->toolbar()->deployItem()->trigger(); // the lists stay as built
        QVERIFY(connectFromDeployPage(w));
        QTest::mouseClick(w->playerFilesPage()->UploadButton, Qt::LeftButton);
        QVERIFY(uploadEnded(w));
        const QString sent = server->root() + QStringLiteral("/media/");
        QCOMPARE(
            playlistNames(sent + QStringLiteral("DEFAULT.PRJ")), (QStringList { "Day.pll", "Night.pll" }));
        QCOMPARE(readFile(sent + QStringLiteral("DEFAULT.PRJ")),
            readFile(w->projectState().prjFolder + QStringLiteral("/Shop/Shop.prj")));
        QCOMPARE(
            readFile(sent + QStringLiteral("Day.pll")), readFile(local.path() + QStringLiteral("/Day.pll")));
        QCOMPARE(readFile(sent + QStringLiteral("b.jpg")), QByteArray("bb"));
    }

    // A project playlist that cannot be read when the list is built is named in the
    // upload's report, which also says that no reboot was requested; the rest is sent.
    void unreadableProjectPlaylistIsNamed()
    {
        Session session(openWindow);
        auto &[dialogs, local, app, w] = session;
        deployProject(app, dialogs, local.path(), QStringLiteral("Unread"));
        // Night.pll goes, wherever the project finds it; the deployment is built again.
        for (const QString &folder :
            QStringList { local.path(), w->projectState().prjFolder + QStringLiteral("/Unread") }) {
            QDirIterator it(
                folder, { QStringLiteral("Night.pll") }, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                QVERIFY(QFile::remove(it.next()));
        }
        w->toolbar()->scheduleItem()->trigger();
        w->toolbar()->deployItem()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w->deployPage()->isBuilding(), 20000); // the media are checked
        QCOMPARE(columnTexts(w->localPortListbox()),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "DAY.PLL", "a.mpg", "NIGHT.PLL", "SCHEDULE.INI" }));
        QVERIFY(connectFromDeployPage(w));
        PlayerFilesPage *page = w->playerFilesPage();
        page->autoRebootCheckBox->setChecked(true);
        dialogs.clear();
        QTest::mouseClick(page->UploadButton, Qt::LeftButton);
        QVERIFY(uploadReported(w, dialogs));
        QCOMPARE(dialogs.texts(), QStringList { "The upload is incomplete. No reboot was requested." });
        QCOMPARE(dialogs.shown().last().informative,
            QStringLiteral("Left out:\nNIGHT.PLL: the playlist file could not be read"));
        QCOMPARE(QDir(server->root() + QStringLiteral("/media")).entryList(QDir::Files, QDir::Name),
            (QStringList { "BARCODE.INI", "DEFAULT.PRJ", "Day.pll", "SCHEDULE.INI", "a.mpg" }));
    }

    // The reverse: a playlist deployment stays one after the Schedule item.
    void playlistUploadedAfterThePageChanged()
    {
        Session session(openWindow);
        auto &[dialogs, local, app, w] = session;
        const QString clip = deploytest::makeFile(local.path(), QStringLiteral("solo.mpg"), "solo");
        deployPlaylist(w, dialogs, { clip }, local.path() + QStringLiteral("/Solo.pll"));
        w->toolbar()->scheduleItem()->trigger();
        w->toolbar()->deployItem()->trigger(); // no task: the lists stay as built
        QVERIFY(connectFromDeployPage(w));
        dialogs.clear();
        QTest::mouseClick(w->playerFilesPage()->UploadButton, Qt::LeftButton);
        QVERIFY(uploadEnded(w));
        QCOMPARE(dialogs.texts(), QStringList());
        const QString sent = server->root() + QStringLiteral("/media/");
        QCOMPARE(playlistNames(sent + QStringLiteral("DEFAULT.PRJ")), QStringList { "Solo.pll" });
        QCOMPARE(readFile(sent + QStringLiteral("SOLO.PLL")),
            readFile(local.path() + QStringLiteral("/Solo.pll")));
        QCOMPARE(readFile(sent + QStringLiteral("solo.mpg")), QByteArray("solo"));
    }

    void serverThatStopsAnswering()
    {
        ScriptedDialogs dialogs;
        FakeFtpServer fake;
        fake.silentAfterLogin = true;
        App app;
        Window1 *w = shownWindow(app);
        w->transferState().mySocket->setReplyTimeout(300);
        connectThroughDialog(w, fake.port(), QStringLiteral("op"), QStringLiteral("x"), false);
        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 20000);
        QCOMPARE(errorSheet(w)->TitleField->text(), QStringLiteral("Connection closed"));
        QCOMPARE(
            errorSheet(w)->MessageField->text(), QStringLiteral("The server exceeded the 1 second timeout."));
        QVERIFY(!w->transferState().mySocket->IsConnected());
    }

    // A server that answers PWD with "211-" and lines without end: the reply is given up at
    // its bound, long before the flood would end by itself; the sheet says why, the connection
    // is closed, and the sheet's OK leaves the page as after any other close.
    void serverThatFloodsItsReply()
    {
        ScriptedDialogs dialogs;
        FakeFtpServer fake;
        fake.floodVerb = "PWD";
        App app;
        Window1 *w = shownWindow(app);
        connectThroughDialog(w, fake.port(), QStringLiteral("op"), QStringLiteral("x"), false);
        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 60000);
        QCOMPARE(visibleSheets(w).size(), 1);
        QCOMPARE(errorSheet(w)->TitleField->text(), QStringLiteral("Protocol Error"));
        QCOMPARE(errorSheet(w)->MessageField->text(), QStringLiteral("The server's reply is too long."));
        QVERIFY(!w->transferState().mySocket->IsConnected());
        QVERIFY(fake.flooded < fake.floodBytes);
        QTest::keyClick(errorSheet(w), Qt::Key_Return);
        QCOMPARE(w->MainPage(), int(MainPage::Deploy));
        QCOMPARE(w->playerFilesPage()->playerPortStaticText->text(), QStringLiteral("Player Port:"));
        QCOMPARE(w->playerFilesPage()->FileList->rowCount(), 0);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // A refusal of the server as the "Protocol Error" sheet shows it: a line of 3,000 letters
    // wraps within the sheet, and a reply of 2,000 lines shows what fits with how many more
    // there are; either way the sheet's details hold the whole reply.
    void longRefusalIsShownWhole_data()
    {
        QTest::addColumn<QStringList>("reply");
        QTest::addColumn<bool>("cutToLines");
        QTest::addColumn<QString>("firstShown");
        QTest::addColumn<QString>("wholeText");
        const QString longLine = QStringLiteral("550 ") + QString(3000, u'r');
        QTest::newRow("a long line") << QStringList { longLine } << false
                                     << longLine.left(1023) + QStringLiteral("\u2026") << longLine;
        QStringList lines { QStringLiteral("550-Refused, because:") };
        for (int i = 1; i < 1999; ++i)
            lines << QStringLiteral("550-reason %1").arg(i);
        lines << QStringLiteral("550 End of reasons.");
        QTest::newRow("2,000 lines") << lines << true << QStringLiteral("550-Refused, because:")
                                     << lines.join(u'\n');
        // A name from the server written right to left, with an override in it: the line runs
        // left to right and the override is shown, not obeyed.
        const QString shown = QStringLiteral("\u200E550 /\u05e9\u05dc\u05d5\u05dd<U+202E>.jpg: No such file.");
        QTest::newRow("a name written right to left")
            << QStringList { QStringLiteral("550 /\u05e9\u05dc\u05d5\u05dd\u202E.jpg: No such file.") } << false
            << shown << QString();
    }
    void longRefusalIsShownWhole()
    {
        QFETCH(QStringList, reply);
        QFETCH(bool, cutToLines);
        QFETCH(QString, firstShown);
        QFETCH(QString, wholeText);
        ScriptedDialogs dialogs;
        FakeFtpServer fake;
        fake.answers.insert("MKD", reply.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        App app;
        Window1 *w = openWindow(app);
        connectThroughDialog(w, fake.port(), QStringLiteral("op"), QStringLiteral("x"), true);
        QVERIFY(showsLoginFolder(w));
        PlayerFilesPage *page = w->playerFilesPage();
        page->contextMenuAction(QStringLiteral("Create directory"));
        QTest::keyClicks(page->newDirWin()->dirTextField, QStringLiteral("new"));
        QTest::keyClick(page->newDirWin()->dirTextField, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(errorSheet(w), 20000);
        ErrorWin *sheet = errorSheet(w);
        QCOMPARE(sheet->TitleField->text(), QStringLiteral("Protocol Error"));
        const QStringList shown = sheet->MessageField->text().split(u'\n');
        QCOMPARE(shown.first(), firstShown);
        if (cutToLines) {
            QVERIFY2(shown.size() < 100, qPrintable(QString::number(shown.size())));
            QCOMPARE(shown.last(), QStringLiteral("... and %1 more.").arg(2000 - shown.size() + 1));
        } else {
            QCOMPARE(shown.size(), 1);
        }
        // Every line the message lays out lies within it.
        QLabel *message = sheet->MessageField;
        const auto *document = message->findChild<QTextDocument *>();
        QVERIFY(document);
        message->heightForWidth(message->width());
        int lines = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i, ++lines)
                QVERIFY(layout->position().x() + layout->lineAt(i).naturalTextWidth() <= message->contentsRect().width() + 0.5);
        }
        // The long line wraps into many.
        QVERIFY2(cutToLines || reply.first().size() < 1000 || lines > 10, qPrintable(QString::number(lines)));
        // A reply shown whole has no details part.
        const auto *details = sheet->findChild<QPlainTextEdit *>(QStringLiteral("messageDetails"));
        QCOMPARE(details != nullptr, !wholeText.isEmpty());
        if (details)
            QTRY_COMPARE(details->toPlainText(), wholeText);
        QVERIFY(sheet->rect().contains(sheet->OKButton->geometry()));
        QVERIFY(Dialogs::screenRoom(w).contains(sheet->frameGeometry()));
        if (qEnvironmentVariableIsSet("MARLOW2_SHOT"))
            sheet->grab().save(qEnvironmentVariable("MARLOW2_SHOT") + QLatin1Char('/') + QTest::currentDataTag() + QStringLiteral(".png"));
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!w->transferState().mySocket->IsConnected());
    }
};

MARLOW2_GUI_TEST_MAIN(TestPlayerFilesFtp)
#include "tst_playerfilesftp.moc"
