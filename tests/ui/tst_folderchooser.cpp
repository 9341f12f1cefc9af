// The folder chooser (Dialogs::FileMode::Folder) never waits on the medium: opened on a folder
// of a mount that does not answer (the tests' own FUSE file system, testmount.h), the window
// answers, says that it waits, and the operator chooses another folder; the stuck folder's
// late answers are dropped. And the chooser's keys.
//
// The longest time the event loop was held is printed for the record, not asserted: a GUI
// thread that waits on the medium shows as a request the mount's guard had to let through
// (overheld()), or as a chooser that never comes.

#include "guitestmain.h"
#include "hangwatchdog.h"
#include "loophold.h"
#include "testmount.h"
#include "ui/dialogs.h"
#include "ui/folderchooser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace marlow2;

namespace {

using test::LoopHold;

// A generous watchdog for waits that end as soon as the program has done its part.
constexpr int kWatchdogMs = 60000;

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out.append(list->item(row)->text());
    return out;
}

QListWidgetItem *row(const QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void clickRow(QListWidget *list, const QString &text, bool twice = false)
{
    QListWidgetItem *item = row(list, text);
    QVERIFY2(item, qPrintable(text));
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
        // As the window system gives a double-click: press, release, double-click, release.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
}

FolderChooser *shownChooser()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *chooser = qobject_cast<FolderChooser *>(widget); chooser && chooser->isVisible())
            return chooser;
    }
    return nullptr;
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
    test::TestRunWatchdog m_watchdog { "tst_folderchooser" };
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
        m_window = std::make_unique<QWidget>();
        m_window->resize(700, 500);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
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
        const QString other = made(QStringLiteral("other"));
        QVERIFY(!made(QStringLiteral("other/Spring")).isEmpty()
            && !made(QStringLiteral("other/Summer")).isEmpty());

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
            chooser->statusLabel()->text(), QStringLiteral("Not answering"), kWatchdogMs);
        // For a look by eye, when MARLOW2_SHOT_DIR names a folder.
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty())
            QVERIFY(chooser->grab().save(out + QStringLiteral("/folderchooser-stuck.png")));

        // OK on the stuck folder waits for its answer without holding anything.
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
        QCOMPARE(chooser->statusLabel()->text(), QStringLiteral("Reading …"));
        QTRY_COMPARE_WITH_TIMEOUT(
            chooser->statusLabel()->text(), QStringLiteral("Not answering"), kWatchdogMs);
        QVERIFY(chooser->isVisible());

        // The operator goes elsewhere at once.
        QTest::mouseClick(chooser->pathLine(), Qt::LeftButton);
        QTest::keyClick(chooser->pathLine(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(chooser->pathLine(), other);
        QTest::keyClick(chooser->pathLine(), Qt::Key_Return);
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

        clickRow(chooser->folderList(), QStringLiteral("Summer"));
        QCOMPARE(chooser->pathLine()->text(), other + QStringLiteral("/Summer"));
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
        QListWidget *list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(texts(list), QStringList({ "Alpha", "Beta" }), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(row(chooser->placeList(), QStringLiteral("Home")), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(row(chooser->placeList(), QStringLiteral("/")), kWatchdogMs);
        // For a look by eye, when MARLOW2_SHOT_DIR names a folder.
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty())
            QVERIFY(chooser->grab().save(out + QStringLiteral("/folderchooser.png")));

        clickRow(list, QStringLiteral("Alpha"));
        QCOMPARE(chooser->pathLine()->text(), root + QStringLiteral("/Alpha"));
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

    // Return on the folder line goes to the folder typed; pressed again there, it chooses it.
    void returnTwiceChoosesTheTypedFolder()
    {
        const QString root = made(QStringLiteral("twice"));
        QVERIFY(!made(QStringLiteral("twice/Beta")).isEmpty());
        const auto answer = std::make_shared<Answer>();
        FolderChooser *chooser = openOn(root, answer);
        QVERIFY(chooser);
        QTRY_COMPARE_WITH_TIMEOUT(texts(chooser->folderList()), QStringList({ "Beta" }), kWatchdogMs);

        QLineEdit *line = chooser->pathLine();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, root + QStringLiteral("/Beta"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->folder(), root + QStringLiteral("/Beta"), kWatchdogMs);
        QVERIFY(!answer->given);
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, kWatchdogMs);
        QCOMPARE(answer->folder, root + QStringLiteral("/Beta"));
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
        const QList<QWidget *> order { chooser->upButton(), chooser->placeList(), chooser->folderList(),
            chooser->okButton() };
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
            const QStringList waiting { QStringLiteral("Reading …"), QStringLiteral("Not answering") };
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
