// Every path that writes a file holding a password in clear text leaves it its owner's only
// (mode 0600): the project's Save, the export and the import of a project, a deployment into
// a folder, the staging of an upload, a download from a player, the options file and the
// login files. Each path runs as the operator runs it, once onto nothing and once over a file
// of the same name that anyone could read; then the mode of what it left is read. A card's
// FAT keeps no modes: a deployment onto one is written all the same.

#include "../playerfiles/ftppagekit.h"
#include "../playerfiles/ftptestkit.h"
#include "../playlistfile/playlisttestdata.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "bundle/bundlerun.h"
#include "core/folders.h"
#include "core/mediumtask.h"
#include "deploy/deploypage.h"
#include "fatcard.h"
#include "guitestmain.h"
#include "playerconfig/virizutab.h"
#include "playerfiles/playerfilespage.h"
#include "playlist/playlistpage.h"
#include "playlistfile/playlistfile.h"
#include "schedule/schedulepage.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace marlow2;
using namespace marlow2::test;

// A helper's step, the test ended where it failed.
#define STEP(...)                                                                                      \
    do {                                                                                               \
        __VA_ARGS__;                                                                                   \
        if (QTest::currentTestFailed())                                                                \
            return;                                                                                    \
    } while (false)

namespace {

const QString kPassword = QStringLiteral("s3cret");
const QByteArray kPasswordLine = "VIRIZU_CONTENT_PWD=s3cret"; // the line VIRIZU.INI gives it

QString home(const QString &relative)
{
    return QDir::homePath() + u'/' + relative;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
}

// A file at path that anyone may read, as an older program or a copy from elsewhere left it:
// the file there made so, or one made.
void openToAll(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    if (!file.exists()) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("old"), qint64(3));
        file.close();
    }
    QVERIFY(file.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QCOMPARE(modeOf(path), mode_t(0644));
}

// The content server's password typed on the VIRIZU Tool page; with apply, the settings
// applied (VIRIZU.INI then goes with a deployment).
void typeSyncPassword(Window1 *w, bool apply)
{
    w->toolbar()->toolsItem()->trigger();
    w->setToolsTab(ToolsTab::VirizuTool);
    auto *field = w->findChild<QLineEdit *>(QStringLiteral("txtSyncContentPassword"));
    QVERIFY(field);
    QTest::keyClicks(field, kPassword);
    if (apply) {
        auto *button = w->findChild<QPushButton *>(QStringLiteral("virizuApplyButton"));
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isEnabled());
    }
}

// Waits for the export or import the command started.
void waitForBundleRun(Window1 *w)
{
    if (BundleRun *run = BundleRun::of(w)) {
        QSignalSpy done(run, &BundleRun::done);
        QVERIFY(done.wait(120000));
    }
}

// A project of one playlist of one clip, saved with Save As as show.prj in the project folder.
void saveShow(App &app, ScriptedDialogs &dialogs)
{
    Window1 *w = app.window1();
    writeFile(home("media/a.mpg"), "clip");
    const QString a = w->projectState().playlistFolder + QStringLiteral("/A.pll");
    pll::PlaylistData playlist = pll::test::onePicture();
    playlist.tracks = { pll::test::track(QStringLiteral("a.mpg"), home("media/a.mpg")) };
    QVERIFY(pll::savePlaylistFile(a, playlist).ok);
    w->setMainPage(MainPage::Schedule);
    SchedulePage *page = w->schedulePage();
    page->setProjectPlaylists({ { QStringLiteral("A.pll"), a } });
    page->setTasks({ { "1", "Daily", "Day", "08 : 30 : 00", "A.pll", QString() } });
    page->setStartupPlaylist(QStringLiteral("A.pll"));
    app.needSaveMark(app.prjTempHeader);
    dialogs.setNextFileName(w->projectState().prjFolder + QStringLiteral("/show.prj"));
    app.runCommand(QStringLiteral("SaveAsPRJFile"));
    QVERIFY(app.prjSavedBool);
}

// The project exported as the bundle out/expo.
void exportShow(App &app, ScriptedDialogs &dialogs)
{
    QVERIFY(QDir().mkpath(home("out")));
    dialogs.setNextFileName(home("out/expo.prj"));
    app.runCommand(QStringLiteral("ExportSchedule"));
    waitForBundleRun(app.window1());
    QVERIFY2(dialogs.lastText().startsWith(QLatin1String("Export finished")), qPrintable(dialogs.lastText()));
}

// A clip in the editor's playlist with the sync settings applied, saved as Shop.pll and built
// into the deploy list by the Deploy item; then deployed into folder through the card button.
// The page's closing words.
QString deployInto(Window1 *w, ScriptedDialogs &dialogs, const QString &folder)
{
    writeFile(home("media/a.mpg"), "clip");
    w->toolbar()->editPlaylistItem()->trigger();
    w->playlistPage()->trackListbox_DropObject({ QUrl::fromLocalFile(home("media/a.mpg")) });
    if (!QTest::qWaitFor([w] { return w->trackListbox()->rowCount() == 1; }, 20000))
        return QStringLiteral("<the clip was not taken>");
    typeSyncPassword(w, true);
    w->toolbar()->editPlaylistItem()->trigger();
    dialogs.setNextAnswer(1);
    dialogs.setNextFileName(home("Shop.pll"));
    w->toolbar()->deployItem()->trigger();
    DeployPage *page = w->deployPage();
    if (!QTest::qWaitFor([page] { return !page->isBuilding(); }, 20000))
        return QStringLiteral("<the list was not built>");
    QSignalSpy finished(page, &DeployPage::runFinished);
    dialogs.clear();
    dialogs.setNextFileName(folder);
    dialogs.setNextAnswer(1);
    QTest::mouseClick(page->toCFSDButton, Qt::LeftButton);
    if (!finished.wait(120000))
        return QStringLiteral("<no end>");
    return dialogs.lastText();
}

// The staging folder of uploads and login changes, made and free of any removal asked for
// before (off the GUI thread).
void stagingFolderReady()
{
    QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
    QVERIFY(folders::ensurePrivateFolder(folders::tempFolder()));
}

} // namespace

class TestPasswordPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_umask = ::umask(022); }
    void cleanupTestCase() { ::umask(m_umask); }
    void cleanup()
    {
        for (const char *dir : { "Documents", "media", "out", "deployed", "received" })
            QDir(home(QString::fromLatin1(dir))).removeRecursively();
        QFile::remove(home("Shop.pll"));
        QFile::remove(folders::optionsFilePath());
    }

    void passwordFilesAreTheOwnersOnly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("replacing");
        for (const char *path : { "project save", "project export", "project import", "deploy into a folder",
                 "upload staging", "download from a player", "options file", "login files" }) {
            QTest::addRow("%s", path) << QString::fromLatin1(path) << false;
            QTest::addRow("%s, over a file open to all", path) << QString::fromLatin1(path) << true;
        }
    }
    void passwordFilesAreTheOwnersOnly()
    {
        QFETCH(QString, path);
        QFETCH(bool, replacing);
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = app.window1();
        app.chooseBox()->nerkaBol = true;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        std::optional<PyFtpServer> server;
        // The page logged in to a player on loopback whose root holds the files given.
        const auto connected = [&](const QMap<QString, QByteArray> &files = {}) {
            server.emplace();
            QVERIFY(server->port > 0);
            for (auto it = files.begin(); it != files.end(); ++it)
                writeFile(server->root() + u'/' + it.key(), it.value());
            QVERIFY(connectPage(w, server->port, false));
        };

        QStringList left; // the files the path left, each to be its owner's only
        if (path == QLatin1String("project save")) {
            STEP(typeSyncPassword(w, false));
            saveShow(app, dialogs);
            if (QTest::currentTestFailed())
                return;
            left << w->projectState().prjFolder + QStringLiteral("/show/VIRIZU.INI");
            if (replacing) {
                // Saved again over the file made readable to all.
                STEP(openToAll(left.first()));
                app.needSaveMark(app.prjTempHeader);
                app.runCommand(QStringLiteral("SavePRJFile"));
                QVERIFY(app.prjSavedBool);
            }
        } else if (path == QLatin1String("project export")) {
            STEP(typeSyncPassword(w, false));
            saveShow(app, dialogs);
            if (QTest::currentTestFailed())
                return;
            left << home("out/expo/VIRIZU.INI");
            STEP(exportShow(app, dialogs));
            if (replacing) {
                STEP(openToAll(left.first()));
                exportShow(app, dialogs);
                if (QTest::currentTestFailed())
                    return;
            }
        } else if (path == QLatin1String("project import")) {
            STEP(typeSyncPassword(w, false));
            saveShow(app, dialogs);
            if (QTest::currentTestFailed())
                return;
            STEP(exportShow(app, dialogs));
            // The bundle came by a stick that kept no modes.
            QVERIFY(QFile::setPermissions(home("out/expo/VIRIZU.INI"),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            left << w->projectState().prjFolder + QStringLiteral("/expo/VIRIZU.INI");
            if (replacing)
                STEP(openToAll(left.first()));
            dialogs.clear();
            dialogs.setNextFileName(home("out/expo/expo.prj"));
            app.runCommand(QStringLiteral("ImportSchedule"));
            STEP(waitForBundleRun(w));
            QVERIFY2(dialogs.lastText().startsWith(QLatin1String("Import finished")), qPrintable(dialogs.lastText()));
        } else if (path == QLatin1String("deploy into a folder")) {
            left << home("deployed/media/VIRIZU.INI");
            QVERIFY(QDir().mkpath(home("deployed")));
            if (replacing)
                STEP(openToAll(left.first()));
            QCOMPARE(deployInto(w, dialogs, home("deployed")), QStringLiteral("Total 5 files were deployed."));
        } else if (path == QLatin1String("upload staging")) {
            STEP(typeSyncPassword(w, false));
            connected();
            if (QTest::currentTestFailed())
                return;
            QVERIFY(QDir(server->root()).mkdir(QStringLiteral("media")));
            STEP(stagingFolderReady());
            left << folders::tempFolder() + QStringLiteral("/VIRIZU.INI");
            if (replacing)
                STEP(openToAll(left.first()));
            // The staged file is read while the server holds its transfer: the folder goes
            // once the upload has ended.
            server->hold();
            ListBox *upload = w->localPortListbox();
            upload->addRow({ QStringLiteral("VIRIZU.INI") });
            upload->setListIndex(0);
            QTest::mouseClick(w->playerFilesPage()->UploadButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(server->root() + QStringLiteral("/media/VIRIZU.INI")), 20000);
            QCOMPARE(modeOf(left.first()), mode_t(0600));
            QVERIFY(readFile(left.first()).contains(kPasswordLine));
            server->release();
            QVERIFY(uploadEnded(w));
            return;
        } else if (path == QLatin1String("download from a player")) {
            STEP(connected({ { QStringLiteral("VIRIZU.INI"), "VIRIZU_CONTENT_PWD=theirs\r\n" } }));
            left << home("received/VIRIZU.INI");
            QVERIFY(QDir().mkpath(home("received")));
            if (replacing) {
                STEP(openToAll(left.first()));
                dialogs.setNextAnswer(1); // Yes: the player's replaces it
            }
            PlayerFilesPage *page = w->playerFilesPage();
            QTRY_COMPARE_WITH_TIMEOUT(columnTexts(page->FileList), QStringList { "VIRIZU.INI" }, 20000);
            page->FileList->setListIndex(0);
            dialogs.setNextFileName(home("received"));
            page->contextMenuAction(QStringLiteral("Download"));
            QTRY_COMPARE_WITH_TIMEOUT(readFile(left.first()), QByteArray("VIRIZU_CONTENT_PWD=theirs\r\n"), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(w->transferState().mySocket->IsIdle(), 20000);
        } else if (path == QLatin1String("options file")) {
            left << folders::optionsFilePath();
            if (replacing)
                STEP(openToAll(left.first()));
            w->saveDatFile(QStringLiteral("options.dat"));
            QVERIFY(QFileInfo::exists(left.first()));
        } else if (path == QLatin1String("login files")) {
            STEP(connected());
            stagingFolderReady();
            if (QTest::currentTestFailed())
                return;
            left << folders::tempFolder() + QStringLiteral("/usr.kp4") << folders::tempFolder() + QStringLiteral("/pwd.kp4");
            if (replacing) {
                openToAll(left.at(0));
                STEP(openToAll(left.at(1)));
            }
            w->transferState().newUnameStr = QStringLiteral("admin");
            w->transferState().newPwordStr = QStringLiteral("n3w pass");
            // The files are read before the event loop runs again: their folder goes once
            // the change has ended.
            QVERIFY(w->playerFilesPage()->ChangeLoginSetup());
            QCOMPARE(readFile(left.at(1)), QByteArray("n3w pass\n"));
            for (const QString &file : std::as_const(left))
                QCOMPARE(modeOf(file), mode_t(0600));
            QTRY_VERIFY_WITH_TIMEOUT(!w->transferState().mySocket->IsConnected(), 20000);
            return;
        } else {
            QFAIL("no such path");
        }
        for (const QString &file : std::as_const(left)) {
            QVERIFY2(readFile(file).contains("VIRIZU_CONTENT_PWD=") || file == folders::optionsFilePath(),
                qPrintable(file));
            QCOMPARE(modeOf(file), mode_t(0600));
        }
    }

    // A card's FAT keeps no modes: the file is written there all the same, and the
    // deployment ends as any other.
    void deployOntoACardThatKeepsNoModes()
    {
        QTemporaryDir work;
        FatCard card(work.path());
        if (!card.mounted())
            QSKIP(card.reason().constData());
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = app.window1();
        app.chooseBox()->nerkaBol = true;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(deployInto(w, dialogs, card.path()), QStringLiteral("Total 5 files were deployed."));
        QVERIFY(readFile(card.path() + QStringLiteral("/media/VIRIZU.INI"))
                    .contains(kPasswordLine));
    }

private:
    mode_t m_umask = 022;
};

MARLOW2_GUI_TEST_MAIN(TestPasswordPaths)
#include "tst_passwordpaths.moc"
