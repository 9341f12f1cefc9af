// The document commands with their file on a medium that stops answering once its dialog has
// returned: the project's Open, Save As and Save (from the closing question), the playlist's
// Open, Save As and Add, the export and the import. The GUI thread never waits on the medium (the test mount's
// guard), a wait box names the path, Cancel (or Escape) ends the command as not done and says so; the same
// command, the medium answering again, is done.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "guitestmain.h"
#include "loophold.h"
#include "playlist/playlistcolumns.h"
#include "playlist/playlistpage.h"
#include "playlist/playlistwidgets.h"
#include "schedule/schedulepage.h"
#include "testmount.h"
#include "ui/listbox.h"
#include "core/mediumreading.h"
#include "ui/mediumwait.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <mutex>

using namespace marlow2;

namespace {

constexpr int kWatchdogMs = 20000;

QDialog *shownWaitBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(kMediumWaitBoxName) && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

// Watches for the wait box while a command waits and, once the command's task waits at the
// mount's gate too, notes what the box says and ends it: a click on Cancel, Escape, or Ctrl+Q.
class WaitBoxCanceller : public QObject
{
public:
    enum class How { Click, Escape, Quit };

    WaitBoxCanceller(test::TestMount &mount, How how)
        : m_mount(mount)
        , m_how(how)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &WaitBoxCanceller::look);
        m_timer.start();
    }

    bool seen = false;
    QString text;

private:
    void look()
    {
        QDialog *box = shownWaitBox();
        if (!box || seen || m_mount.heldCount() == 0)
            return;
        seen = true;
        m_timer.stop();
        if (QLabel *label = box->findChild<QLabel *>())
            text = label->text();
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty())
            box->grab().save(out + QStringLiteral("/mediumwait-")
                + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + QStringLiteral(".png"));
        if (m_how == How::Escape) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        if (m_how == How::Quit) {
            QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
            return;
        }
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Cancel"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    test::TestMount &m_mount;
    How m_how;
    QTimer m_timer;
};

// A playlist of one track in the editor, not saved.
void fillPlaylist(Window1 *w)
{
    w->trackListbox()->addRow({ QStringLiteral("1"), QStringLiteral("t.mp4") });
    w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Name, QStringLiteral("Lobby.pll"));
    w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Path, QString());
    w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Saved, QString());
}

// A project on the Schedule page: A.pll played by a task, not saved.
void fillProject(App &app, Window1 *w)
{
    app.chooseBox()->nerkaBol = true;
    w->setMainPage(MainPage::Schedule);
    SchedulePage *page = w->schedulePage();
    const QString pll = w->projectState().playlistFolder + QStringLiteral("/A.pll");
    page->setProjectPlaylists({ { QStringLiteral("A.pll"), pll } });
    page->setTasks({ { QStringLiteral("1"), QStringLiteral("Daily"), QStringLiteral("Day"),
        QStringLiteral("08 : 30 : 00"), QStringLiteral("A.pll"), QString() } });
    app.needSaveMark(app.prjTempHeader);
}

} // namespace

class TestStuckDocuments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void heldMediumCancelsTheCommand_data();
    void heldMediumCancelsTheCommand();
    void quitInTheWaitBox();
    void focusReturnsAfterTheWaitBox();
    void readingIsNoWaitForTheMedium_data();
    void readingIsNoWaitForTheMedium();

private:
    QTemporaryDir m_dir;
};

void TestStuckDocuments::heldMediumCancelsTheCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("chosen"); // on the mount
    QTest::addColumn<bool>("write"); // the command's first wait writes
    QTest::addColumn<bool>("escape"); // cancelled by Escape, else by a click on Cancel
    QTest::newRow("open") << "open"
                          << "show/show.prj" << false << true;
    QTest::newRow("save as") << "save as"
                             << "show.prj" << false << false;
    QTest::newRow("save at closing") << "save"
                                     << "show/show.prj" << false << true;
    QTest::newRow("save play list") << "save play list"
                                    << "Lobby.pll" << true << true;
    QTest::newRow("open play list") << "open play list"
                                    << "Lobby.pll" << false << true;
    QTest::newRow("open a project's play list") << "open project play list"
                                                << "Lobby.pll" << false << false;
    QTest::newRow("add play list") << "add play list"
                                   << "Lobby.pll" << false << false;
    QTest::newRow("export") << "export"
                            << "Lobby.pll" << true << true;
    QTest::newRow("import") << "import"
                            << "Bundle/Lobby.pll" << false << false;
}

void TestStuckDocuments::heldMediumCancelsTheCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, chosen);
    QFETCH(bool, write);
    QFETCH(bool, escape);
    QByteArray why;
    if (!test::canMountFuse(&why))
        QSKIP(why.constData());
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    test::TestMount mount(
        m_dir.filePath(tag + QStringLiteral("-backing")), m_dir.filePath(tag + QStringLiteral("-card")));
    QVERIFY2(mount.mounted(), mount.reason().constData());
    // A GUI thread held by the mount is let go after this long, and the test fails.
    mount.setGuardTime(10000);

    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    const QString backing = mount.backing();
    const QString path = mount.path() + u'/' + chosen;

    // What each command starts from, made beside the mount (never through it).
    if (command == QLatin1String("open")) {
        fillProject(app, w);
        dialogs.setNextFileName(backing + QStringLiteral("/show.prj"));
        app._SaveAsPRJFile_Action();
        QVERIFY(app.prjSavedBool);
        app._NewPRJFile_Action();
        QVERIFY(app.prjFullPath.isEmpty());
    } else if (command == QLatin1String("save as")) {
        fillProject(app, w);
    } else if (command == QLatin1String("save")) {
        fillProject(app, w);
        dialogs.setNextFileName(mount.path() + QStringLiteral("/show.prj"));
        app._SaveAsPRJFile_Action();
        QCOMPARE(app.prjFullPath, path);
        app.needSaveMark(app.prjTempHeader);
        QVERIFY(!app.prjSavedBool);
    } else if (command.startsWith(QLatin1String("open")) && command.endsWith(QLatin1String("play list"))) {
        fillPlaylist(w);
        QVERIFY(w->playlistPage()->savePlaylistFile(backing + QStringLiteral("/Lobby.pll")));
        w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Saved, QStringLiteral("Yes"));
        app.newPlaylistOpen();
        QCOMPARE(w->trackListbox()->rowCount(), 0);
        if (command == QLatin1String("open project play list")) {
            w->schedulePage()->setProjectPlaylists({ { QStringLiteral("Lobby.pll"), path } });
            w->schedulePage()->openPlayListBox->setListIndex(0);
        }
    } else if (command == QLatin1String("add play list")) {
        fillPlaylist(w);
        QVERIFY(w->playlistPage()->savePlaylistFile(backing + QStringLiteral("/Lobby.pll")));
        w->setMainPage(MainPage::Schedule);
    } else if (command == QLatin1String("import")) {
        fillPlaylist(w);
        QVERIFY(QDir(backing).mkpath(QStringLiteral("Bundle")));
        QVERIFY(w->playlistPage()->savePlaylistFile(backing + QStringLiteral("/Bundle/Lobby.pll")));
        QFile::remove(w->projectState().playlistFolder + QStringLiteral("/Lobby.pll"));
    } else {
        fillPlaylist(w);
    }
    ListBox *projectPlaylists = w->schedulePage()->openPlayListBox;
    const int playlistsBefore = projectPlaylists->rowCount();

    bool windowStays = false;
    const auto run = [&] {
        if (command == QLatin1String("save")) {
            dialogs.setNextAnswer(1); // Save, at the closing question
            windowStays = w->Event_CancelClose();
            return;
        }
        dialogs.setNextFileName(path);
        if (command == QLatin1String("open"))
            app._OpenPRJFile_Action();
        else if (command == QLatin1String("save as"))
            app._SaveAsPRJFile_Action();
        else if (command == QLatin1String("save play list"))
            app._SaveAsPlaylist_Action();
        else if (command == QLatin1String("open play list"))
            app._OpenPlaylist_Action();
        else if (command == QLatin1String("open project play list"))
            app.doubleClickOpenPLL();
        else if (command == QLatin1String("add play list"))
            app._AddOpenPlaylist_Action();
        else if (command == QLatin1String("export"))
            w->exportProcessing(QStringLiteral("PLL"));
        else
            w->importProcessing(QStringLiteral("PLL"));
    };
    const auto done = [&] {
        if (command == QLatin1String("open"))
            return app.prjFullPath == path && app.prjSavedBool;
        if (command == QLatin1String("save as"))
            return app.prjSavedBool && app.prjFullPath == mount.path() + QStringLiteral("/show/show.prj");
        if (command == QLatin1String("save"))
            return app.prjSavedBool && !windowStays;
        if (command == QLatin1String("save play list"))
            return w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Saved) == QLatin1String("Yes");
        if (command.startsWith(QLatin1String("open ")))
            return w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Path) == path
                && w->trackListbox()->rowCount() == 1;
        if (command == QLatin1String("add play list"))
            return projectPlaylists->rowCount() == playlistsBefore + 1;
        if (command == QLatin1String("export"))
            return QFile::exists(backing + QStringLiteral("/Lobby/Lobby.pll"));
        return QFile::exists(w->projectState().playlistFolder + QStringLiteral("/Lobby.pll"));
    };

    // The medium stops answering once the dialog has returned.
    const test::LoopHold loopHold;
    mount.hold();
    dialogs.clear();
    {
        WaitBoxCanceller canceller(
            mount, escape ? WaitBoxCanceller::How::Escape : WaitBoxCanceller::How::Click);
        run();
        QVERIFY2(!mount.overheld(), "the GUI thread waited on the medium");
        QVERIFY2(canceller.seen, "no wait box");
        QCOMPARE(canceller.text, QStringLiteral("Waiting for ") + path + QStringLiteral(" \u2026"));
    }
    QVERIFY(!shownWaitBox());
    QVERIFY(!done());
    QVERIFY(!w->bundleRunning());
    // Nothing but the closing question before it.
    QCOMPARE(dialogs.texts().size(), command == QLatin1String("save") ? 2 : 1);
    QCOMPARE(dialogs.texts().constLast(),
        QStringLiteral("The medium of ") + path + QStringLiteral(" did not answer."));
    QCOMPARE(dialogs.shown().constLast().informative,
        write ? QStringLiteral("The file may not have been written.") : QString());
    if (command == QLatin1String("open"))
        QCOMPARE(w->windowTitle(), QStringLiteral("newprj.prj - Marlow 2"));
    if (command.endsWith(QLatin1String("play list")) && command.startsWith(QLatin1String("open")))
        QCOMPARE(w->trackListbox()->rowCount(), 0); // the editor is left as it was
    if (command == QLatin1String("save"))
        QVERIFY(windowStays); // the unsaved project is not lost

    // The medium answers the held request at last: the dropped task's answer changes nothing.
    mount.release();
    QTRY_COMPARE_WITH_TIMEOUT(mount.heldCount(), 0, kWatchdogMs);
    QTest::qWait(50);
    QVERIFY(!mount.overheld());
    QVERIFY(!done());
    qInfo("longest hold of the event loop: %lld ms", loopHold.longestMs());

    // Answering again, the same command is done.
    dialogs.clear();
    run();
    QTRY_VERIFY_WITH_TIMEOUT(!w->bundleRunning(), kWatchdogMs);
    QVERIFY(done());
    QVERIFY(!mount.overheld());
}

// Ctrl+Q while the wait box shows: the wait ends as Cancel ends it (the command is not done
// and says so), and the quit goes on to the closing question once the command has ended.
void TestStuckDocuments::quitInTheWaitBox()
{
    QByteArray why;
    if (!test::canMountFuse(&why))
        QSKIP(why.constData());
    test::TestMount mount(m_dir.filePath(QStringLiteral("quit-backing")), m_dir.filePath(QStringLiteral("quit-card")));
    QVERIFY2(mount.mounted(), mount.reason().constData());
    mount.setGuardTime(10000);

    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    fillProject(app, w);
    const QString path = mount.path() + QStringLiteral("/show.prj");
    mount.hold();
    dialogs.setNextFileName(path);
    dialogs.setNextAnswer(3); // Cancel, at the closing question
    {
        const test::LoopHold loopHold;
        WaitBoxCanceller canceller(mount, WaitBoxCanceller::How::Quit);
        app._SaveAsPRJFile_Action();
        QVERIFY2(canceller.seen, "no wait box");
        qInfo("longest hold of the event loop: Quit in the wait box %lld ms", loopHold.longestMs());
    }
    QVERIFY(!shownWaitBox());
    QVERIFY(!app.prjSavedBool);
    // The command's end comes first, then the closing question.
    QCOMPARE(dialogs.texts(), QStringList { QStringLiteral("The medium of ") + path + QStringLiteral(" did not answer.") });
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.texts().size(), 2, kWatchdogMs);
    QCOMPARE(dialogs.texts().constLast(),
        QStringLiteral("Do you want to save changes to \"") + app.prjTempHeader + QStringLiteral("\" before closing ?"));
    QCOMPARE(w->MainPage(), int(MainPage::Schedule));
    QVERIFY(!app.quitRequested()); // Cancel at the question keeps the window
    QVERIFY(!mount.overheld());
    mount.release();
    QTRY_COMPARE_WITH_TIMEOUT(mount.heldCount(), 0, kWatchdogMs);
}

// The operator typed in a field and saved with the keyboard; the save waited for its medium
// behind the wait box, which took the focus: once the medium has answered and the box has
// gone, the focus is back in the field, where the typing goes on.
void TestStuckDocuments::focusReturnsAfterTheWaitBox()
{
    QByteArray why;
    if (!test::canMountFuse(&why))
        QSKIP(why.constData());
    test::TestMount mount(m_dir.filePath(QStringLiteral("focus-backing")), m_dir.filePath(QStringLiteral("focus-card")));
    QVERIFY2(mount.mounted(), mount.reason().constData());
    mount.setGuardTime(10000);
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    fillPlaylist(w);
    QWidget *field = w->playlistPage()->startTrackTextField;
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    mount.hold();
    dialogs.setNextFileName(mount.path() + QStringLiteral("/Lobby.pll"));
    bool boxHadFocus = false;
    QTimer releaser;
    QObject::connect(&releaser, &QTimer::timeout, [&] {
        QDialog *box = shownWaitBox();
        if (!box || mount.heldCount() == 0)
            return;
        if (!QTest::qWaitFor([box] { return box->isAncestorOf(QApplication::focusWidget()); }, 2000))
            return;
        boxHadFocus = true;
        releaser.stop();
        mount.release();
    });
    releaser.start(10);
    app._SaveAsPlaylist_Action();
    releaser.stop();
    mount.release();
    QVERIFY(boxHadFocus);
    QVERIFY(!shownWaitBox());
    QCOMPARE(w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Saved), QStringLiteral("Yes"));
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QVERIFY(!mount.overheld());
}

namespace {

// Holds the first reading of a command's work (core/mediumreading.h) once armed, until
// released: the medium has answered, and the work reads what it gave for as long as the test
// wants. Installed once for the program and never taken away, so that no work still running
// calls a hook that has gone.
struct ReadingHold
{
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false;
    bool holding = false;

    static ReadingHold &instance()
    {
        static ReadingHold *hold = [] {
            auto *made = new ReadingHold; // never freed: a dropped task may still read
            setMediumReadingHookForTest([made] { made->wait(); });
            return made;
        }();
        return *hold;
    }
    void wait()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!std::exchange(armed, false))
            return;
        holding = true;
        changed.notify_all();
        changed.wait_for(guard, std::chrono::seconds(60), [this] { return !holding; });
    }
    void arm()
    {
        const std::lock_guard<std::mutex> guard(lock);
        armed = true;
    }
    bool held()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return holding;
    }
    void release()
    {
        const std::lock_guard<std::mutex> guard(lock);
        armed = false;
        holding = false;
        changed.notify_all();
    }
};

} // namespace

// The medium has answered and the command's work reads what it gave (the project's or the
// bundle's BARCODE.INI, its SCHEDULE.INI): the wait box says the file is being read, and a
// Cancel then does not say that the medium did not answer. The reading is held by the test
// until the box has been seen, so nothing here depends on how long a reading takes.
void TestStuckDocuments::readingIsNoWaitForTheMedium_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("open") << "open";
    QTest::newRow("import") << "import";
}

void TestStuckDocuments::readingIsNoWaitForTheMedium()
{
    QFETCH(QString, command);
    ReadingHold &hold = ReadingHold::instance();
    ScriptedDialogs dialogs;
    App app;
    Window1 *w = app.window1();
    fillProject(app, w);
    const QString folder = m_dir.filePath(QStringLiteral("reading-") + command);
    QVERIFY(QDir().mkpath(folder));
    dialogs.setNextFileName(folder + QStringLiteral("/expo.prj"));
    app._SaveAsPRJFile_Action();
    QVERIFY(app.prjSavedBool);
    const QString path = app.prjFullPath; // in a folder of its name
    QFile codes(QFileInfo(path).absolutePath() + QStringLiteral("/BARCODE.INI"));
    QVERIFY(codes.open(QIODevice::WriteOnly));
    codes.write("[Barcode]\r\nBC1=111\r\n[111]\r\nplaylist=0\r\ntrack=0\r\n");
    codes.close();
    app._NewPRJFile_Action();
    QVERIFY(app.prjFullPath.isEmpty());
    dialogs.clear();

    QString text;
    QTimer canceller;
    canceller.setInterval(10);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        QDialog *box = shownWaitBox();
        if (!box || !hold.held())
            return;
        QLabel *label = box->findChild<QLabel *>();
        // The box may show before the answer that the reading began has come.
        if (!label || !label->text().startsWith(QLatin1String("Reading")))
            return;
        canceller.stop();
        text = label->text();
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Cancel"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    canceller.start();
    hold.arm();
    dialogs.setNextFileName(path);
    if (command == QLatin1String("open"))
        app._OpenPRJFile_Action();
    else
        w->importProcessing(QStringLiteral("PRJ"));
    canceller.stop();
    hold.release();
    QCOMPARE(text, QStringLiteral("Reading ") + path + QStringLiteral(" \u2026"));
    QVERIFY(!shownWaitBox());
    QCOMPARE(dialogs.texts(), QStringList());
    QVERIFY(app.prjFullPath.isEmpty());
    QVERIFY(!w->bundleRunning());
}

MARLOW2_GUI_TEST_MAIN(TestStuckDocuments)
#include "tst_stuckdocuments.moc"
