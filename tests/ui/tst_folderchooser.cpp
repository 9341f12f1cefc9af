// The folder chooser (Dialogs::FileMode::Folder) never waits on the medium: opened on a folder
// of a mount that does not answer (the tests' own FUSE file system, testmount.h), the window
// answers, says that it waits, and the operator chooses another folder; the stuck folder's
// late answers are dropped. And the habits of the dialog it replaced: its keys, a new folder
// made in place, a typed folder chosen with one Return, the places' highlight and icons.
//
// The longest time the event loop was held is printed for the record, not asserted: a GUI
// thread that waits on the medium shows as a request the mount's guard had to let through
// (overheld()), or as a chooser that never comes.

#include "choosertesting.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "loophold.h"
#include "testmount.h"
#include "ui/dialogs.h"
#include "ui/folderchooser.h"

#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace marlow2;

namespace {

using test::LoopHold;

constexpr int kWatchdogMs = test::kChooserWaitMs;
using test::clickRow;
using test::hasRow;
using test::offered;
using test::press;
using test::row;
using test::shownChooser;
using test::type;

QStringList texts(const QTreeView *list)
{
    return test::shownRows(list);
}

// The chooser's answer, as the sheet hands it over.
struct Answer
{
    bool given = false;
    QString folder;
};

} // namespace

class TestFolderChooser : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<test::TestMount> m_mount;
    std::unique_ptr<QWidget> m_window;

    QString made(const QString &relative)
    {
        const QString path = m_dir.filePath(relative);
        return QDir().mkpath(path) ? path : QString();
    }

    // Opens the sheet on folder; answer is filled in when the chooser hands its answer over.
    void openSheet(const Dialogs::FileRequest &request, const std::shared_ptr<Answer> &answer)
    {
        Dialogs::instance().chooseFileSheet(
            m_window.get(), Dialogs::FileMode::Folder, request, [answer](const QString &folder) {
                answer->given = true;
                answer->folder = folder;
            });
    }

    // Opens the sheet on folder with nothing else asked, and gives the chooser it shows.
    FolderChooser *openOn(const QString &folder, const std::shared_ptr<Answer> &answer)
    {
        Dialogs::FileRequest request;
        request.folder = folder;
        openSheet(request, answer);
        return shownChooser();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        test::showParentWindow(m_window);
    }
    void cleanup()
    {
        if (m_mount)
            m_mount->release();
        if (FolderChooser *chooser = shownChooser())
            chooser->reject();
    }
    void cleanupTestCase()
    {
        m_window.reset();
        m_mount.reset();
    }

    // Opened on a folder of a mount that does not answer: the window answers, the chooser
    // says it waits, OK on the stuck folder waits too, and the operator types another folder
    // and chooses a sub-folder of it. The stuck folder's listing and the OK's question,
    // answered once the mount lets them through, change nothing.
    void stuckFolderLeavesTheWindowAlive()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        m_mount = std::make_unique<test::TestMount>(
            m_dir.filePath(QStringLiteral("backing")), m_dir.filePath(QStringLiteral("card")));
        QVERIFY2(m_mount->mounted(), m_mount->reason().constData());
        QVERIFY(QDir(m_mount->backing()).mkpath(QStringLiteral("Show/Stale")));
        // A request held this long was waited on where nothing may wait: let through, it
        // makes overheld() true and the test fails instead of hanging.
        m_mount->setGuardTime(15000);
        const QString other = QDir::homePath() + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(other + QStringLiteral("/Spring")) && QDir().mkpath(other + QStringLiteral("/Summer")));

        const LoopHold hold;
        m_mount->hold();
        Dialogs::FileRequest request;
        request.title = QStringLiteral("Deploy To");
        request.folder = m_mount->path() + QStringLiteral("/Show");
        request.acceptLabel = QStringLiteral("Deploy Here");
        const auto answer = std::make_shared<Answer>();
        openSheet(request, answer);
        QVERIFY2(!m_mount->overheld(), "the chooser waited on the medium as it opened");
        FolderChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Deploy To"));
        QCOMPARE(chooser->okButton()->text(), QStringLiteral("Deploy Here"));
        QTRY_VERIFY_WITH_TIMEOUT(m_mount->heldCount() > 0, kWatchdogMs);
        QCOMPARE(chooser->statusLabel()->text(), QStringLiteral("Reading …"));
        QTRY_COMPARE_WITH_TIMEOUT(
            chooser->statusLabel()->text(), QStringLiteral("This folder does not answer."), kWatchdogMs);
        // For a look by eye, when MARLOW2_SHOT_DIR names a folder.
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty())
            QVERIFY(chooser->grab().save(out + QStringLiteral("/folderchooser-stuck.png")));

        // OK on the stuck folder waits for its answer without holding anything.
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
        QCOMPARE(chooser->statusLabel()->text(), QStringLiteral("Reading …"));
        QTRY_COMPARE_WITH_TIMEOUT(
            chooser->statusLabel()->text(), QStringLiteral("This folder does not answer."), kWatchdogMs);
        QVERIFY(chooser->isVisible());
        // So does a new folder made there: the row typed waits, the window answers.
        QTest::keyClick(chooser->folderList(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Made"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(chooser->statusLabel()->text(), QStringLiteral("Reading …"));
        QTRY_COMPARE_WITH_TIMEOUT(
            chooser->statusLabel()->text(), QStringLiteral("This folder does not answer."), kWatchdogMs);
        QVERIFY(!m_mount->overheld());

        // The operator goes elsewhere at once: a place, then a folder of it.
        clickRow(chooser->placeList(), QStringLiteral("Home"));
        QCOMPARE(chooser->folder(), QDir::homePath());
        QTRY_VERIFY_WITH_TIMEOUT(hasRow(chooser->folderList(), QStringLiteral("other")), kWatchdogMs);
        clickRow(chooser->folderList(), QStringLiteral("other"), true);
        QTRY_COMPARE_WITH_TIMEOUT(
            texts(chooser->folderList()), QStringList({ "Spring", "Summer" }), kWatchdogMs);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->statusLabel()->text(), QString(), kWatchdogMs);
        QCOMPARE(chooser->folder(), other);

        // The mount answers late: what it says is about a folder no longer shown.
        m_mount->release();
        QTRY_COMPARE_WITH_TIMEOUT(m_mount->heldCount(), 0, kWatchdogMs);
        for (int served = -1; served != m_mount->requestCount();) {
            served = m_mount->requestCount();
            QTest::qWait(300);
        }
        QVERIFY(m_mount->requestCount() > 0);
        QVERIFY2(!answer->given, qPrintable(answer->folder));
        QVERIFY(chooser->isVisible());
        QCOMPARE(texts(chooser->folderList()), QStringList({ "Spring", "Summer" }));
        QCOMPARE(chooser->pathLine()->text(), other);
        QCOMPARE(chooser->statusLabel()->text(), QString());

        clickRow(chooser->folderList(), QStringLiteral("Summer"));
        QCOMPARE(chooser->pathLine()->text(), other);
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
        QCOMPARE(answer->folder, other + QStringLiteral("/Summer"));
        QVERIFY(!m_mount->overheld());
        qInfo("longest hold of the event loop: %lld ms", hold.longestMs());
    }

    // Return enters the selected sub-folder, Backspace and Up go to the parent, a double-click
    // enters, a place opens its folder, Escape cancels.
    void keysAndMouse()
    {
        const QString root = made(QStringLiteral("keys"));
        QVERIFY(!made(QStringLiteral("keys/Alpha/Inner")).isEmpty()
            && !made(QStringLiteral("keys/Beta")).isEmpty());
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(root, answer);
        QVERIFY(chooser);
        QCOMPARE(chooser->okButton()->text(), QStringLiteral("Choose"));
        QTreeView *list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Alpha", "Beta" }), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(hasRow(chooser->placeList(), QStringLiteral("Home")), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(hasRow(chooser->placeList(), QStringLiteral("/")), kWatchdogMs);
        // For a look by eye, when MARLOW2_SHOT_DIR names a folder.
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty())
            QVERIFY(chooser->grab().save(out + QStringLiteral("/folderchooser.png")));

        clickRow(list, QStringLiteral("Alpha"));
        QCOMPARE(chooser->pathLine()->text(), root);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Inner" }), kWatchdogMs);
        QCOMPARE(chooser->folder(), root + QStringLiteral("/Alpha"));
        QVERIFY(chooser->isVisible());

        QTest::keyClick(list, Qt::Key_Backspace);
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Alpha", "Beta" }), kWatchdogMs);
        QCOMPARE(chooser->folder(), root);

        QTest::mouseClick(chooser->upButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(texts(list).contains(QStringLiteral("keys")), kWatchdogMs);
        QCOMPARE(chooser->folder(), m_dir.path());
        clickRow(list, QStringLiteral("keys"), true);
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Alpha", "Beta" }), kWatchdogMs);

        clickRow(chooser->placeList(), QStringLiteral("Home"));
        QCOMPARE(chooser->folder(), QDir::homePath());

        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
        QCOMPARE(answer->folder, QString());
    }

    // One Return on the folder line chooses the folder typed, as the dialog it replaced did; a
    // path of nothing is said at once, in one text, and the chooser stays where it was.
    void oneReturnChoosesTheTypedFolder_data()
    {
        QTest::addColumn<QString>("typed"); // ROOT: the folder shown
        QTest::addColumn<QString>("chosen"); // "": none
        QTest::addColumn<QString>("said");
        QTest::newRow("a folder's path") << "ROOT/Beta"
                                         << "ROOT/Beta"
                                         << "";
        QTest::newRow("a folder's name") << "Beta"
                                         << "ROOT/Beta"
                                         << "";
        QTest::newRow("a path of nothing") << "ROOT/Gamma"
                                           << ""
                                           << "There is no folder of that name.";
    }
    void oneReturnChoosesTheTypedFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, said);
        const QString root = made(QStringLiteral("once"));
        QVERIFY(!made(QStringLiteral("once/Beta")).isEmpty());
        typed.replace(QStringLiteral("ROOT"), root);
        chosen.replace(QStringLiteral("ROOT"), root);
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(root, answer);
        QVERIFY(chooser);
        QTRY_COMPARE_WITH_TIMEOUT(texts(chooser->folderList()), QStringList({ "Beta" }), kWatchdogMs);

        QLineEdit *line = chooser->pathLine();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        if (!chosen.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
            QCOMPARE(answer->folder, chosen);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->asking(), kWatchdogMs);
        QCOMPARE(chooser->statusLabel()->text(), said);
        QCOMPARE(chooser->folder(), root);
        QCOMPARE(texts(chooser->folderList()), QStringList({ "Beta" }));
        QVERIFY(!answer->given);
    }

    // New Folder (its button, Ctrl+Shift+N or F10) makes a folder in the folder shown, its
    // name typed in place; the new folder is selected, so that Choose chooses it. Escape while the name is typed makes nothing; a folder that cannot be made
    // is said with the system's reason.
    void newFolder_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("said"); // "": made
        QTest::newRow("button") << "button"
                                << "Autumn" << false << "";
        QTest::newRow("Ctrl+Shift+N") << "ctrl+shift+n"
                                      << "Winter 2" << false << "";
        QTest::newRow("F10") << "f10"
                             << "Spring" << false << "The folder “Spring” cannot be made: File exists.";
        QTest::newRow("Escape") << "button"
                                << "Never" << true << "";
    }
    void newFolder()
    {
        QFETCH(QString, how);
        QFETCH(QString, name);
        QFETCH(bool, escape);
        QFETCH(QString, said);
        const QString root = made(QStringLiteral("new-") + QString::fromLatin1(QTest::currentDataTag()).remove(u'+'));
        QVERIFY(!made(QFileInfo(root).fileName() + QStringLiteral("/Spring")).isEmpty());
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(root, answer);
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Spring" }), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));

        if (how == QLatin1String("button"))
            QTest::mouseClick(chooser->newFolderButton(), Qt::LeftButton);
        else if (how == QLatin1String("f10"))
            QTest::keyClick(chooser->pathLine(), Qt::Key_F10);
        else
            QTest::keyClick(chooser->pathLine(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        // The name is typed in place of the offered one.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QVERIFY(list->isAncestorOf(editor));
        QCOMPARE(editor->text(), QStringLiteral("New Folder"));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, name);
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty() && how == QLatin1String("f10"))
            QVERIFY(chooser->grab().save(out + QStringLiteral("/folderchooser-newfolder.png")));
        QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->asking(), kWatchdogMs);
        QVERIFY(chooser->isVisible());
        QCOMPARE(chooser->statusLabel()->text(), said);
        if (escape || !said.isEmpty()) {
            QCOMPARE(texts(list), QStringList({ "Spring" }));
            QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({ "Spring" }));
            QCOMPARE(chooser->pathLine()->text(), root);
            return;
        }
        QVERIFY(QFileInfo(root + u'/' + name).isDir());
        QStringList listed { name, QStringLiteral("Spring") };
        listed.sort();
        QCOMPARE(texts(list), listed);
        QCOMPARE(chooser->pathLine()->text(), root);
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
        QCOMPARE(answer->folder, root + u'/' + name);
    }

    // The places' highlight follows the folder shown: its place, or none. Places and folders
    // bear the toolkit's icons.
    void placeHighlightFollowsTheFolder()
    {
        const QString root = made(QStringLiteral("places"));
        QVERIFY(!made(QStringLiteral("places/Inner")).isEmpty());
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(QDir::homePath(), answer);
        QVERIFY(chooser);
        QListWidget *places = chooser->placeList();
        const auto highlighted = [places] {
            const QList<QListWidgetItem *> rows = places->selectedItems();
            return rows.isEmpty() ? QString() : rows.first()->text();
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasRow(places, QStringLiteral("/")), kWatchdogMs);
        QTRY_COMPARE_WITH_TIMEOUT(highlighted(), QStringLiteral("Home"), kWatchdogMs);
        for (int i = 0; i < places->count(); ++i)
            QVERIFY2(!places->item(i)->icon().isNull(), qPrintable(places->item(i)->text()));

        clickRow(places, QStringLiteral("/"));
        QCOMPARE(chooser->folder(), QStringLiteral("/"));
        QCOMPARE(highlighted(), QStringLiteral("/"));

        chooser->openFolder(root);
        QCOMPARE(highlighted(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(texts(chooser->folderList()), QStringList({ "Inner" }), kWatchdogMs);
        QVERIFY(!chooser->folderList()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        chooser->openFolder(QDir::homePath());
        QCOMPARE(highlighted(), QStringLiteral("Home"));
        QTest::mouseClick(chooser->upButton(), Qt::LeftButton);
        QCOMPARE(highlighted(), QString());
        QTest::keyClick(chooser->folderList(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
    }

    // In the folder list, the first Down selects the first row (not the second), and the
    // folder line goes on naming the folder shown; Return in a list without a selected folder
    // (an empty one) chooses the folder shown, as Choose does.
    void listKeys()
    {
        const QString root = made(QStringLiteral("listkeys"));
        QVERIFY(!made(QStringLiteral("listkeys/Alpha")).isEmpty() && !made(QStringLiteral("listkeys/Beta")).isEmpty()
            && !made(QStringLiteral("listkeys/Empty")).isEmpty());
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(root, answer);
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Alpha", "Beta", "Empty" }), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        // Tab into the list, as the keyboard user comes to it.
        chooser->placeList()->setFocus();
        QTest::keyClick(chooser->placeList(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("Alpha"));
        QCOMPARE(chooser->pathLine()->text(), root);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("Empty"));
        QCOMPARE(chooser->pathLine()->text(), root);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->folder(), root + QStringLiteral("/Empty"), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->statusLabel()->text().startsWith(QStringLiteral("Reading")), kWatchdogMs);
        QCOMPARE(list->model()->rowCount(), 0);
        QVERIFY(chooser->okButton()->isDefault());
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
        QCOMPARE(answer->folder, root + QStringLiteral("/Empty"));
    }

    // Tab goes from the folder line to Up, the places, the folders and the buttons; Return on
    // the focused Up goes up and chooses nothing.
    void tabOrderAndReturnOnUp()
    {
        const QString root = made(QStringLiteral("tabs"));
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(root, answer);
        QVERIFY(chooser);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->folder(), root, kWatchdogMs);
        chooser->activateWindow();
        chooser->pathLine()->setFocus();
        QTRY_VERIFY(chooser->pathLine()->hasFocus());
        const QList<QWidget *> order { chooser->upButton(), chooser->newFolderButton(), chooser->placeList(),
            chooser->folderList(), chooser->okButton() };
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        chooser->upButton()->setFocus();
        QTest::keyClick(chooser->upButton(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->folder(), m_dir.path(), kWatchdogMs);
        QVERIFY(!answer->given);
        QVERIFY(chooser->isVisible());
        QTest::keyClick(chooser->upButton(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
        QCOMPARE(answer->folder, QString());
    }

    // Alt+Up goes to the parent, Alt+Left back and Alt+Right forward through the folders
    // shown, from the list and from the folder line alike.
    void folderKeys()
    {
        const QString root = made(QStringLiteral("history"));
        QVERIFY(!made(QStringLiteral("history/Alpha/Inner")).isEmpty());
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(root, answer);
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Alpha" }), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        clickRow(list, QStringLiteral("Alpha"), true);
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Inner" }), kWatchdogMs);
        clickRow(list, QStringLiteral("Inner"), true);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->folder(), root + QStringLiteral("/Alpha/Inner"), kWatchdogMs);

        struct Step
        {
            QWidget *where;
            Qt::Key key;
            QString folder; // relative to root
        };
        const QList<Step> steps {
            { list, Qt::Key_Left, QStringLiteral("/Alpha") },
            { list, Qt::Key_Left, QString() },
            { list, Qt::Key_Left, QString() }, // nothing before: stays
            { chooser->pathLine(), Qt::Key_Right, QStringLiteral("/Alpha") },
            { list, Qt::Key_Right, QStringLiteral("/Alpha/Inner") },
            { list, Qt::Key_Right, QStringLiteral("/Alpha/Inner") }, // nothing after: stays
            { chooser->pathLine(), Qt::Key_Up, QStringLiteral("/Alpha") },
            { list, Qt::Key_Up, QString() },
            { list, Qt::Key_Left, QStringLiteral("/Alpha") },
            { list, Qt::Key_Right, QString() },
        };
        for (const Step &step : steps) {
            step.where->setFocus();
            QTest::keyClick(step.where, step.key, Qt::AltModifier);
            QCOMPARE(chooser->folder(), root + step.folder);
            QCOMPARE(chooser->pathLine()->text(), root + step.folder);
        }
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Alpha" }), kWatchdogMs);
        QVERIFY(!answer->given);
    }

    // Ctrl+H shows the hidden entries and hides them again; the list's context menu has
    // Show Hidden Files, ticked while they are shown, and New Folder.
    void hiddenFilesAndContextMenu()
    {
        const QString root = made(QStringLiteral("hidden"));
        QVERIFY(!made(QStringLiteral("hidden/.secret")).isEmpty() && !made(QStringLiteral("hidden/Shown")).isEmpty());
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(root, answer);
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Shown" }), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->statusLabel()->text().startsWith(QStringLiteral("Reading")), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        const QStringList all { ".secret", "Shown" };

        QTest::keyClick(list, Qt::Key_H, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), all, kWatchdogMs);
        QTest::keyClick(chooser->pathLine(), Qt::Key_H, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Shown" }), kWatchdogMs);

        // The menu of a right-click in the list, as the window system gives it.
        const auto openMenu = [list]() -> QMenu * {
            const QPoint at = list->viewport()->rect().center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &click);
            QMenu *menu = nullptr;
            (void)QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); },
                kWatchdogMs);
            return menu;
        };
        const auto action = [](QMenu *menu, const QString &text) -> QAction * {
            for (QAction *each : menu->actions()) {
                if (each->text() == text)
                    return each;
            }
            return nullptr;
        };
        QMenu *menu = openMenu();
        QVERIFY(menu);
        QStringList items;
        for (const QAction *each : menu->actions()) {
            if (!each->isSeparator())
                items << each->text();
        }
        QCOMPARE(items, QStringList({ "Show Hidden Files", "New Folder" }));
        QAction *hidden = action(menu, QStringLiteral("Show Hidden Files"));
        QVERIFY(hidden->isCheckable() && !hidden->isChecked());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(hidden).center());
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), all, kWatchdogMs);

        menu = openMenu();
        QVERIFY(menu);
        QVERIFY(action(menu, QStringLiteral("Show Hidden Files"))->isChecked());
        QTest::mouseClick(
            menu, Qt::LeftButton, {}, menu->actionGeometry(action(menu, QStringLiteral("New Folder"))).center());
        // The chooser is the active window again once the menu has gone (the window manager's
        // part, which the test platform leaves to the test).
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QVERIFY(list->isAncestorOf(editor));
        QCOMPARE(editor->text(), QStringLiteral("New Folder"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(root + QStringLiteral("/New Folder")).isDir(), kWatchdogMs);
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ ".secret", "New Folder", "Shown" }), kWatchdogMs);
        QVERIFY(!answer->given);
    }

    // The places: Home, the desktop's Desktop folder where there is one, Documents and the
    // program's work folder in it; a click on one opens it.
    void desktopPlaces_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("with a Desktop folder") << true;
        QTest::newRow("without") << false;
    }
    void desktopPlaces()
    {
        QFETCH(bool, desktop);
        const QString desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(desktopFolder != QDir::homePath());
        if (desktop)
            QVERIFY(QDir().mkpath(desktopFolder));
        else if (QFileInfo::exists(desktopFolder))
            QVERIFY(QDir(desktopFolder).removeRecursively());
        QVERIFY(QDir().mkpath(documents + QStringLiteral("/Marlow2")));
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(m_dir.path(), answer);
        QVERIFY(chooser);
        QListWidget *places = chooser->placeList();
        const auto placeTexts = [places] {
            QStringList out;
            for (int i = 0; i < places->count(); ++i)
                out << places->item(i)->text();
            return out;
        };
        QStringList expected { "Home", "Desktop", "Documents", "Marlow2" };
        if (!desktop)
            expected.removeOne(QStringLiteral("Desktop"));
        QTRY_COMPARE_WITH_TIMEOUT(placeTexts().mid(0, expected.size()), expected, kWatchdogMs);
        clickRow(places, QStringLiteral("Marlow2"));
        QCOMPARE(chooser->folder(), documents + QStringLiteral("/Marlow2"));
        clickRow(places, QStringLiteral("Documents"));
        QCOMPARE(chooser->folder(), documents);
        QTRY_VERIFY_WITH_TIMEOUT(texts(chooser->folderList()).contains(QStringLiteral("Marlow2")), kWatchdogMs);
        if (desktop) {
            clickRow(places, QStringLiteral("Desktop"));
            QCOMPARE(chooser->folder(), desktopFolder);
        }
        QVERIFY(!answer->given);
    }

    // A path typed on the folder line is completed from the folders of the folder it lies
    // in: a completion taken by Down and Return is put on the line; Return without one
    // chooses what is typed, at once.
    void typedPathCompletes()
    {
        const QString root = made(QStringLiteral("complete"));
        QVERIFY(!made(QStringLiteral("complete/Alpha")).isEmpty() && !made(QStringLiteral("complete/Alps")).isEmpty()
            && !made(QStringLiteral("complete/Beta")).isEmpty());
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(m_dir.path(), answer);
        QVERIFY(chooser);
        QTRY_VERIFY_WITH_TIMEOUT(texts(chooser->folderList()).contains(QStringLiteral("complete")), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QLineEdit *line = chooser->pathLine();
        QAbstractItemView *popup = chooser->pathCompleter()->popup();
        const auto shown = [popup] {
            QStringList out;
            for (int i = 0; i < popup->model()->rowCount(); ++i)
                out << popup->model()->index(i, 0).data().toString();
            return out;
        };
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, root + QStringLiteral("/Al"));
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible() && shown().size() == 2, kWatchdogMs);
        QCOMPARE(shown(), QStringList({ root + QStringLiteral("/Alpha"), root + QStringLiteral("/Alps") }));
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(line->text(), root + QStringLiteral("/Alpha"));
        QVERIFY(!popup->isVisible());
        QVERIFY(chooser->isVisible());

        // Relative to the folder shown too; Return with nothing taken chooses what is typed.
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("complete/B"));
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), kWatchdogMs);
        QCOMPARE(shown(), QStringList({ QStringLiteral("complete/Beta") }));
        QTest::keyClicks(popup, QStringLiteral("eta"));
        QCOMPARE(line->text(), QStringLiteral("complete/Beta"));
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
        QCOMPARE(answer->folder, root + QStringLiteral("/Beta"));
    }

    // Tab on the folder line completes as on the file chooser's name line: what the folders
    // typed to share, then the only one with its "/", whose folders are offered next.
    void tabCompletesTheFolderLine()
    {
        const QString root = QDir::homePath() + QStringLiteral("/tabbed");
        for (const char *folder : { "/Alpha/Inner", "/Alps", "/Beta" })
            QVERIFY(QDir().mkpath(root + QLatin1String(folder)));
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(root, answer);
        QVERIFY(chooser);
        QTRY_COMPARE_WITH_TIMEOUT(texts(chooser->folderList()), QStringList({ "Alpha", "Alps", "Beta" }), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QLineEdit *line = chooser->pathLine();
        QCOMPARE(chooser->focusWidget(), line);
        const QCompleter *completer = chooser->pathCompleter();
        line->selectAll();
        type(chooser, QStringLiteral("A"));
        press(chooser, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("Alp"), kWatchdogMs);
        QCOMPARE(offered(completer), QStringList({ "Alpha", "Alps" }));
        type(chooser, QStringLiteral("h"));
        QCOMPARE(line->text(), QStringLiteral("Alph"));
        press(chooser, Qt::Key_Tab);
        QCOMPARE(line->text(), QStringLiteral("Alpha/"));
        QTRY_COMPARE_WITH_TIMEOUT(offered(completer), QStringList({ "Alpha/Inner" }), kWatchdogMs);
        press(chooser, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("Alpha/Inner/"), kWatchdogMs);
        QCOMPARE(chooser->focusWidget(), line);
        QVERIFY(!answer->given);
        press(chooser, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
        QCOMPARE(answer->folder, root + QStringLiteral("/Alpha/Inner"));
    }

    // The waiting form: a typed folder, relative to the one shown or absolute, is chosen once
    // the file system has said that it is one; a name that is none is said, and the chooser
    // stays open.
    void typedFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // relative to the folder shown; "": none
        QTest::addColumn<QString>("said");
        QTest::newRow("relative") << "Beta"
                                  << "Beta"
                                  << "";
        QTest::newRow("through its parent") << "./Alpha/../Beta/"
                                            << "Beta"
                                            << "";
        QTest::newRow("absolute") << "ROOT/Alpha/Inner"
                                  << "Alpha/Inner"
                                  << "";
        QTest::newRow("missing") << "Gamma"
                                 << ""
                                 << "There is no folder of that name.";
    }
    void typedFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, said);
        const QString root = made(QStringLiteral("typed"));
        QVERIFY(!made(QStringLiteral("typed/Alpha/Inner")).isEmpty()
            && !made(QStringLiteral("typed/Beta")).isEmpty());
        typed.replace(QStringLiteral("ROOT"), root);
        Dialogs::FileRequest request;
        request.folder = root;
        QString status;
        QTimer::singleShot(0, this, [&] {
            FolderChooser *chooser = shownChooser();
            if (!chooser) {
                if (QWidget *other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            QTest::mouseClick(chooser->pathLine(), Qt::LeftButton);
            QTest::keyClick(chooser->pathLine(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(chooser->pathLine(), typed);
            QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
            const QStringList waiting { QStringLiteral("Reading …"), QStringLiteral("This folder does not answer.") };
            (void)QTest::qWaitFor(
                [&] { return !chooser->isVisible() || !waiting.contains(chooser->statusLabel()->text()); },
                kWatchdogMs);
            if (chooser->isVisible()) {
                status = chooser->statusLabel()->text();
                QTest::keyClick(chooser->pathLine(), Qt::Key_Escape);
            }
        });
        const QString folder = Dialogs::instance().chooseFolder(m_window.get(), request);
        QCOMPARE(folder, chosen.isEmpty() ? QString() : root + u'/' + chosen);
        QCOMPARE(status, said);
    }
};

MARLOW2_GUI_TEST_MAIN(TestFolderChooser)
#include "tst_folderchooser.moc"
