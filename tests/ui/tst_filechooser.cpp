// The file dialogs (Dialogs::FileMode::Open and Save) never wait on the medium: opened on a
// folder of a mount that does not answer (the tests' own FUSE file system, testmount.h), the
// window answers, says that it reads and then that the folder does not answer, and the
// operator goes elsewhere by a click and by the keyboard and opens, saves (after the question
// before replacing a file), chooses a document kept as a folder or cancels; the stuck
// folder's late answers change nothing. A folder remembered from a chooser before, on a mount
// that has stopped answering, holds no later chooser. And what the operator relies on: the
// type's filter, names and paths typed, the question before a file is replaced.
//
// A GUI thread that waits on the medium shows as a request the mount's guard had to let
// through (overheld()). The longest time the event loop was held is printed for the record.

#include "choosertesting.h"
#include "core/clock.h"
#include "core/folderlister.h"
#include "core/visiblename.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "loophold.h"
#include "testmount.h"
#include "ui/dialogs.h"
#include "ui/filechooser.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace marlow2;

namespace {

using test::LoopHold;

constexpr int kWatchdogMs = test::kChooserWaitMs;
using test::clickRow;
using test::hasRow;
using test::row;
using test::offered;
using test::press;
using test::shownRows;
using test::type;

FileChooser *shownChooser()
{
    return test::shownChooser<FileChooser>();
}

bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

struct Answer
{
    int given = 0; // how many answers came
    QString path;
};

} // namespace

class TestFileChooser : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;

    std::shared_ptr<Answer> openSheet(Dialogs::FileMode mode, const Dialogs::FileRequest &request)
    {
        auto answer = std::make_shared<Answer>();
        Dialogs::instance().chooseFileSheet(m_window.get(), mode, request, [answer](const QString &path) {
            ++answer->given;
            answer->path = path;
        });
        return answer;
    }

    // A chooser of mode opened on folder, showing the files of filter's first type.
    // An Open chooser for playlists on a new folder of the home, listed, active, its name line
    // focused; null when it is not so.
    FileChooser *openFocused(const QString &folderName, std::shared_ptr<Answer> *answer)
    {
        const QString root = QDir::homePath() + u'/' + folderName;
        if (!QDir().mkpath(root))
            return nullptr;
        *answer = openOn(Dialogs::FileMode::Open, root, QStringLiteral("Play List Files (*.pll *.PLL)"));
        FileChooser *chooser = shownChooser();
        if (!chooser
            || !QTest::qWaitFor([chooser] { return !chooser->findChild<FolderLister *>()->isRunning(); }, kWatchdogMs))
            return nullptr;
        chooser->activateWindow();
        if (!QTest::qWaitForWindowActive(chooser) || chooser->focusWidget() != chooser->nameLine())
            return nullptr;
        return chooser;
    }

    std::shared_ptr<Answer> openOn(Dialogs::FileMode mode, const QString &folder, const QString &filter = QString())
    {
        Dialogs::FileRequest request;
        request.folder = folder;
        request.filter = filter;
        return openSheet(mode, request);
    }

    // A folder "other" in the home folder: two folders (one a document of its own, "Doc"), a
    // play list and a text file.
    static QString makeOther()
    {
        const QString other = QDir::homePath() + QStringLiteral("/other");
        if (!QDir().mkpath(other + QStringLiteral("/Sub")) || !QDir().mkpath(other + QStringLiteral("/Doc"))
            || !makeFile(other + QStringLiteral("/b.pll")) || !makeFile(other + QStringLiteral("/notes.txt")))
            return {};
        return other;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        test::showParentWindow(m_window);
    }
    void cleanup()
    {
        if (FileChooser *chooser = shownChooser())
            chooser->reject();
    }

    // Each kind of file dialog opened on a folder that does not answer.
    void stuckFolderLeavesTheWindowAlive_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("ending"); // open, replace, document, cancel
        QTest::addColumn<QString>("chosen"); // in "other"; "": cancelled
        QTest::newRow("open") << int(Dialogs::FileMode::Open) << "open"
                              << "b.pll";
        QTest::newRow("save, replacing a file") << int(Dialogs::FileMode::Save) << "replace"
                                                << "b.pll";
        QTest::newRow("save of a document folder") << int(Dialogs::FileMode::Save) << "document"
                                                   << "Doc";
        QTest::newRow("open, cancelled") << int(Dialogs::FileMode::Open) << "cancel"
                                         << "";
    }
    void stuckFolderLeavesTheWindowAlive()
    {
        QFETCH(int, mode);
        QFETCH(QString, ending);
        QFETCH(QString, chosen);
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        test::TestMount mount(m_dir.filePath(tag + QStringLiteral("-backing")), m_dir.filePath(tag + QStringLiteral("-card")));
        QVERIFY2(mount.mounted(), mount.reason().constData());
        QVERIFY(QDir(mount.backing()).mkpath(QStringLiteral("Show")));
        QVERIFY(makeFile(mount.backing() + QStringLiteral("/Show/a.pll")));
        mount.setGuardTime(15000);
        const QString other = makeOther();
        QVERIFY(!other.isEmpty());

        const LoopHold hold;
        mount.hold();
        Dialogs::FileRequest request;
        request.title = QStringLiteral("Held");
        request.folder = mount.path() + QStringLiteral("/Show");
        request.filter = QStringLiteral("Play List Files (*.pll *.PLL)");
        if (ending == QLatin1String("document"))
            request.documentFolder = [](const QString &folder) { return folder.endsWith(QLatin1String("/Doc")); };
        const auto answer = openSheet(Dialogs::FileMode(mode), request);
        QVERIFY2(!mount.overheld(), "the chooser waited on the medium as it opened");
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Held"));
        QCOMPARE(chooser->typeBox()->currentText(), QStringLiteral("Play List Files (*.pll *.PLL)"));
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0, kWatchdogMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            chooser->statusLabel()->text(), QStringLiteral("This folder does not answer."), kWatchdogMs);
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty())
            QVERIFY(chooser->grab().save(out + QStringLiteral("/filechooser-stuck-") + tag + QStringLiteral(".png")));

        // A name typed in the stuck folder waits too, and holds nothing.
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QTest::mouseClick(chooser->nameLine(), Qt::LeftButton);
        QTest::keyClick(chooser->nameLine(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(chooser->nameLine(), QStringLiteral("a.pll"));
        QTest::keyClick(chooser->nameLine(), Qt::Key_Return);
        QCOMPARE(chooser->statusLabel()->text(), QStringLiteral("Reading …"));
        QTRY_COMPARE_WITH_TIMEOUT(
            chooser->statusLabel()->text(), QStringLiteral("This folder does not answer."), kWatchdogMs);
        QVERIFY(chooser->isVisible());
        QCOMPARE(answer->given, 0);

        // Elsewhere at once: a click on a place, then the keyboard into a folder of it.
        clickRow(chooser->placeList(), QStringLiteral("Home"));
        QCOMPARE(chooser->folder(), QDir::homePath());
        QTRY_VERIFY_WITH_TIMEOUT(hasRow(chooser->folderList(), QStringLiteral("other")), kWatchdogMs);
        QTreeView *list = chooser->folderList();
        list->setFocus();
        QTest::keyClicks(list, QStringLiteral("other"));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), QStringList({ "Doc", "Sub", "b.pll" }), kWatchdogMs);
        QCOMPARE(chooser->folder(), other);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->statusLabel()->text(), QString(), kWatchdogMs);

        if (ending == QLatin1String("open")) {
            QCOMPARE(QApplication::focusWidget(), list);
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(chooser->nameLine()->text(), QStringLiteral("b.pll"));
            QTest::keyClick(list, Qt::Key_Return);
        } else if (ending == QLatin1String("cancel")) {
            QTest::keyClick(list, Qt::Key_Escape);
        } else {
            QTest::mouseClick(chooser->nameLine(), Qt::LeftButton);
            QTest::keyClick(chooser->nameLine(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(chooser->nameLine(), ending == QLatin1String("replace") ? QStringLiteral("b") : QStringLiteral("Doc"));
            QTest::keyClick(chooser->nameLine(), Qt::Key_Return);
        }
        if (ending == QLatin1String("replace")) {
            QMessageBox *box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()), kWatchdogMs);
            QCOMPARE(box->text(), QStringLiteral("b.pll already exists.\nDo you want to replace it?"));
            QCOMPARE(answer->given, 0);
            QAbstractButton *yes = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QLatin1String("Yes"))
                    yes = button;
            }
            QVERIFY(yes);
            QTest::mouseClick(yes, Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(answer->given, 1, kWatchdogMs);
        QCOMPARE(answer->path, chosen.isEmpty() ? QString() : other + u'/' + chosen);

        // The mount answers late: what it says is about a chooser gone.
        mount.release();
        QTRY_COMPARE_WITH_TIMEOUT(mount.heldCount(), 0, kWatchdogMs);
        for (int served = -1; served != mount.requestCount();) {
            served = mount.requestCount();
            QTest::qWait(300);
        }
        QCOMPARE(answer->given, 1);
        QVERIFY(!mount.overheld());
        qInfo("longest hold of the event loop: %lld ms", hold.longestMs());
        QVERIFY(QDir(other).removeRecursively());
    }

    // A chooser opened with no folder opens where the last one chose a file; when that
    // folder's mount has stopped answering since, it says so and holds nothing.
    void rememberedFolderHoldsNothing()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        test::TestMount mount(m_dir.filePath(QStringLiteral("kept-backing")), m_dir.filePath(QStringLiteral("kept")));
        QVERIFY2(mount.mounted(), mount.reason().constData());
        QVERIFY(QDir(mount.backing()).mkpath(QStringLiteral("Logs")));
        QVERIFY(makeFile(mount.backing() + QStringLiteral("/Logs/00011231.txt")));
        mount.setGuardTime(15000);

        // The operator opens a log there while the mount answers.
        Dialogs::FileRequest request;
        request.title = QStringLiteral("Open Datalog File");
        request.filter = QStringLiteral("datafile (*.txt *.TXT)");
        const auto first = openSheet(Dialogs::FileMode::Open, request);
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QTest::mouseClick(chooser->nameLine(), Qt::LeftButton);
        QTest::keyClicks(chooser->nameLine(), mount.path() + QStringLiteral("/Logs/00011231.txt"));
        QTest::keyClick(chooser->nameLine(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(first->given, 1, kWatchdogMs);
        QCOMPARE(first->path, mount.path() + QStringLiteral("/Logs/00011231.txt"));
        // The mount stops answering: the next chooser with no folder opens there, says so and
        // holds nothing; Escape answers at once.
        const LoopHold hold;
        mount.hold();
        QString folder;
        QString said;
        QTimer::singleShot(0, this, [&] {
            FileChooser *held = shownChooser();
            if (!held)
                return;
            folder = held->folder();
            (void)QTest::qWaitFor(
                [&] { return held->statusLabel()->text() == QLatin1String("This folder does not answer."); },
                kWatchdogMs);
            said = held->statusLabel()->text();
            QTest::keyClick(held->nameLine(), Qt::Key_Escape);
        });
        QCOMPARE(Dialogs::instance().openFile(m_window.get(), request), QString());
        QCOMPARE(folder, mount.path() + QStringLiteral("/Logs"));
        QCOMPARE(said, QStringLiteral("This folder does not answer."));
        QVERIFY(mount.heldCount() > 0);
        QVERIFY(!mount.overheld());
        mount.release();
        qInfo("longest hold of the event loop: %lld ms", hold.longestMs());
    }

    // Names and paths typed on the name line, and Return: a file is chosen (Save: with the
    // type's extension, after the question when it is there), a folder is gone into, a name
    // of nothing is said in one text, and the chooser stays open.
    void typedNames_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("typed"); // ROOT: the folder shown
        QTest::addColumn<QString>("question"); // the replace question's answer: "Yes", "No", "" none
        QTest::addColumn<QString>("chosen"); // relative to ROOT; "": none
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("folderAfter"); // relative to ROOT
        const int open = int(Dialogs::FileMode::Open);
        const int save = int(Dialogs::FileMode::Save);
        QTest::newRow("open a file") << open << "a.pll"
                                     << ""
                                     << "a.pll"
                                     << ""
                                     << "";
        QTest::newRow("open a path") << open << "ROOT/Sub/c.pll"
                                     << ""
                                     << "Sub/c.pll"
                                     << ""
                                     << "";
        QTest::newRow("open a bare name") << open << "a"
                                          << ""
                                          << "a.pll"
                                          << ""
                                          << "";
        QTest::newRow("open a bare path") << open << "Sub/c"
                                          << ""
                                          << "Sub/c.pll"
                                          << ""
                                          << "";
        QTest::newRow("open a bare name of nothing") << open << "z"
                                                     << ""
                                                     << ""
                                                     << "There is no file of that name."
                                                     << "";
        QTest::newRow("open a name of nothing") << open << "z.pll"
                                                << ""
                                                << ""
                                                << "There is no file of that name."
                                                << "";
        QTest::newRow("open a folder's name") << open << "Sub"
                                              << ""
                                              << ""
                                              << ""
                                              << "Sub";
        QTest::newRow("save a new name") << save << "new"
                                         << ""
                                         << "new.pll"
                                         << ""
                                         << "";
        QTest::newRow("save over a file, yes") << save << "a"
                                               << "Yes"
                                               << "a.pll"
                                               << ""
                                               << "";
        QTest::newRow("save over a file, no") << save << "a.pll"
                                              << "No"
                                              << ""
                                              << ""
                                              << "";
        QTest::newRow("save into a folder of nothing") << save << "Gone/new"
                                                       << ""
                                                       << ""
                                                       << "There is no folder “ROOT/Gone”."
                                                       << "";
        QTest::newRow("save, up") << save << ".."
                                  << ""
                                  << ""
                                  << ""
                                  << "..";
    }
    void typedNames()
    {
        QFETCH(int, mode);
        QFETCH(QString, typed);
        QFETCH(QString, question);
        QFETCH(QString, chosen);
        QFETCH(QString, said);
        QFETCH(QString, folderAfter);
        const QString root = m_dir.filePath(QStringLiteral("typed"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Sub")));
        QVERIFY(makeFile(root + QStringLiteral("/a.pll")) && makeFile(root + QStringLiteral("/Sub/c.pll"))
            && makeFile(root + QStringLiteral("/notes.txt")));
        typed.replace(QStringLiteral("ROOT"), root);
        said.replace(QStringLiteral("ROOT"), root);

        Dialogs::FileRequest request;
        request.folder = root;
        request.filter = QStringLiteral("Play List Files (*.pll *.PLL)");
        const auto answer = openSheet(Dialogs::FileMode(mode), request);
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QCOMPARE(chooser->windowTitle(),
            mode == int(Dialogs::FileMode::Save) ? QStringLiteral("Save As") : QStringLiteral("Open"));
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(chooser->folderList()), QStringList({ "Sub", "a.pll" }), kWatchdogMs);
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty())
            QVERIFY(chooser->grab().save(out + QStringLiteral("/filechooser-") + QString::number(mode) + QStringLiteral(".png")));
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QCOMPARE(QApplication::focusWidget(), chooser->nameLine());
        QTest::keyClicks(chooser->nameLine(), typed);
        QTest::keyClick(chooser->nameLine(), Qt::Key_Return);
        QString asked;
        if (!question.isEmpty()) {
            QMessageBox *box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()), kWatchdogMs);
            asked = box->text();
            if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty())
                QVERIFY(box->grab().save(out + QStringLiteral("/filechooser-replace.png")));
            // No is the default: Return says No; Yes is clicked.
            if (question == QLatin1String("No")) {
                box->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(box));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text() == question)
                        QTest::mouseClick(button, Qt::LeftButton);
                }
            }
            QCOMPARE(asked, QStringLiteral("a.pll already exists.\nDo you want to replace it?"));
        }
        if (!chosen.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(answer->given, 1, kWatchdogMs);
            QCOMPARE(answer->path, root + u'/' + chosen);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->asking() && !QApplication::activeModalWidget()->inherits("QMessageBox"),
            kWatchdogMs);
        QTest::qWait(50);
        QCOMPARE(answer->given, 0);
        QVERIFY(chooser->isVisible());
        // What is said once the folder shown (another one after "..") has been read.
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->findChild<FolderLister *>()->isRunning(), kWatchdogMs);
        QCOMPARE(chooser->statusLabel()->text(), said);
        QCOMPARE(chooser->folder(), QDir::cleanPath(root + u'/' + folderAfter));
        chooser->reject();
    }

    // Typing a name in the list selects the first row shown that begins with it: a file of a
    // type not shown is never selected, nor chosen by the Return after it; once its type is
    // chosen it is.
    void typeAheadSelectsShownRowsOnly()
    {
        const QString root = m_dir.filePath(QStringLiteral("typeahead"));
        QVERIFY(QDir().mkpath(root));
        for (const char *name : { "a.pll", "pl3.bcf", "pl4.pll" })
            QVERIFY(makeFile(root + u'/' + QLatin1String(name)));
        const QString filter = QStringLiteral("Play List Files (*.pll);;Control Files (*.bcf)");
        const auto answer = openOn(Dialogs::FileMode::Open, root, filter);
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), QStringList({ "a.pll", "pl4.pll" }), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->statusLabel()->text().startsWith(QStringLiteral("Reading")), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->viewport()->rect().bottomRight() - QPoint(2, 2));
        QCOMPARE(QApplication::focusWidget(), list);

        QTest::keyClicks(list, QStringLiteral("pl"));
        QCOMPARE(chooser->nameLine()->text(), QStringLiteral("pl4.pll"));
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("pl4.pll"));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(answer->given, 1, kWatchdogMs);
        QCOMPARE(answer->path, root + QStringLiteral("/pl4.pll"));

        // The other type, chosen by the keyboard: its file is shown and typed to.
        const auto second = openOn(Dialogs::FileMode::Open, root, filter);
        chooser = shownChooser();
        QVERIFY(chooser);
        list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), QStringList({ "a.pll", "pl4.pll" }), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        chooser->typeBox()->setFocus();
        QTest::keyClick(chooser->typeBox(), Qt::Key_Down);
        QCOMPARE(shownRows(list), QStringList({ "pl3.bcf" }));
        list->setFocus();
        QTest::keyClicks(list, QStringLiteral("pl"));
        QCOMPARE(chooser->nameLine()->text(), QStringLiteral("pl3.bcf"));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(second->given, 1, kWatchdogMs);
        QCOMPARE(second->path, root + QStringLiteral("/pl3.bcf"));
    }

    // A folder of many files reaches the list a batch at a time, each batch as the list's one
    // change: its rows added after those there, nothing there taken out, moved or sorted
    // again.
    void bigFolderComesInBatches()
    {
        constexpr int kFiles = 20000;
        const QString root = m_dir.filePath(QStringLiteral("big"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/files")));
        for (int i = 0; i < kFiles; ++i) {
            QFile file(root + QStringLiteral("/files/f%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const auto answer = openOn(Dialogs::FileMode::Open, root);
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), QStringList({ "files" }), kWatchdogMs);
        auto *lister = chooser->findChild<FolderLister *>();
        QVERIFY(lister);
        QTRY_VERIFY_WITH_TIMEOUT(!lister->isRunning(), kWatchdogMs);

        struct Changes
        {
            int batches = 0; // non-empty batches the lister handed out
            int insertions = 0;
            int appended = 0; // insertions after every row there
            int others = 0; // rows taken out or moved, the list reset or laid out anew
            bool opened = false;
        };
        Changes changes;
        QAbstractItemModel *model = list->model();
        QObject context;
        connect(lister, &FolderLister::entriesFound, &context, [&](const QList<FolderEntry> &entries) {
            changes.batches += entries.isEmpty() ? 0 : 1;
        });
        connect(model, &QAbstractItemModel::rowsInserted, &context, [&](const QModelIndex &, int first, int last) {
            ++changes.insertions;
            changes.appended += last == model->rowCount() - 1 && first > 0 ? 1 : 0;
        });
        connect(model, &QAbstractItemModel::modelReset, &context, [&] {
            // The folder left goes at once, as one change.
            changes.others += changes.opened ? 1 : 0;
            changes.opened = true;
        });
        const auto other = [&] { ++changes.others; };
        connect(model, &QAbstractItemModel::rowsRemoved, &context, other);
        connect(model, &QAbstractItemModel::rowsMoved, &context, other);
        connect(model, &QAbstractItemModel::layoutChanged, &context, other);

        QLineEdit *line = chooser->pathLine();
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("files"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(chooser->folder() == root + QStringLiteral("/files") && !lister->isRunning(),
            kWatchdogMs);
        QCOMPARE(model->rowCount(), kFiles);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("f00000.jpg"));
        QCOMPARE(model->index(kFiles - 1, 0).data().toString(), QStringLiteral("f19999.jpg"));
        QVERIFY(changes.batches > 1);
        QCOMPARE(changes.insertions, changes.batches);
        QCOMPARE(changes.appended, changes.batches - 1); // the first batch goes into an empty list
        QCOMPARE(changes.others, 0);
        QCOMPARE(answer->given, 0);
        chooser->reject();
    }

    // A name the request refuses (the series' rule for names) is said in the chooser, which
    // stays open; another name is then taken. A name it takes goes as ever.
    void refusedNameIsSaidInTheChooser()
    {
        const QString root = m_dir.filePath(QStringLiteral("refused"));
        QVERIFY(QDir().mkpath(root));
        Dialogs::FileRequest request;
        request.folder = root;
        request.filter = QStringLiteral("Play List Files (*.pll *.PLL)");
        request.suggestedName = QStringLiteral("newpll1.pll");
        request.nameRefusal = [](const QString &name) {
            return name.size() > 12 ? QStringLiteral("The filename ( ") + name
                    + QStringLiteral(" ) must be in 8+3 character format.")
                                    : QString();
        };
        const auto answer = openSheet(Dialogs::FileMode::Save, request);
        const QPointer<FileChooser> chooser = shownChooser();
        QVERIFY(chooser);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->findChild<FolderLister *>()->isRunning(), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QCOMPARE(QApplication::focusWidget(), chooser->nameLine());
        QTest::keyClicks(chooser->nameLine(), QStringLiteral("abcdefghi"));
        QTest::keyClick(chooser->nameLine(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser || !chooser->asking(), kWatchdogMs);
        QCOMPARE(answer->given, 0);
        QVERIFY(chooser && chooser->isVisible());
        QCOMPARE(chooser->statusLabel()->text(),
            QStringLiteral("The filename ( abcdefghi.pll ) must be in 8+3 character format."));
        QTest::keyClick(chooser->nameLine(), Qt::Key_Backspace);
        QTest::keyClick(chooser->nameLine(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(answer->given, 1, kWatchdogMs);
        QCOMPARE(answer->path, root + QStringLiteral("/abcdefgh.pll"));
    }

    // A folder that cannot be written into (a read-only medium, mounted by the test) is said
    // as soon as it is listed, naming it, and New Folder is disabled there: its button and
    // its keys make no row. Save refuses a name there as it is chosen, naming the folder it
    // would be written into, and stays open; Open takes its files as ever. A folder that can
    // be written into, gone to by the keys, has New Folder again and says nothing.
    void readOnlyFolderIsSaid_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Save") << true;
        QTest::newRow("Open") << false;
    }
    void readOnlyFolderIsSaid()
    {
        QFETCH(bool, save);
        const QString root = m_dir.filePath(QStringLiteral("ro-") + QLatin1String(QTest::currentDataTag()));
        test::SmallTmpfs medium(root + QStringLiteral("/card"));
        if (!medium.mounted())
            QSKIP(medium.reason().constData());
        const QString card = medium.path();
        QVERIFY(QDir().mkpath(card + QStringLiteral("/Show")));
        QVERIFY(makeFile(card + QStringLiteral("/a.pll")));
        QVERIFY(medium.makeReadOnly());
        const auto said = [](const QString &folder) -> QString {
            return QStringLiteral("The folder “") + folder + QStringLiteral("” cannot be written: Read-only file system.");
        };

        const auto answer = openOn(save ? Dialogs::FileMode::Save : Dialogs::FileMode::Open, card,
            QStringLiteral("Play List Files (*.pll *.PLL)"));
        const QPointer<FileChooser> chooser = shownChooser();
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->findChild<FolderLister *>()->isRunning(), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        const QStringList rows { QStringLiteral("Show"), QStringLiteral("a.pll") };
        QCOMPARE(shownRows(list), rows);
        QCOMPARE(chooser->statusLabel()->text(), said(card));
        QVERIFY(!chooser->newFolderButton()->isEnabled());
        QTest::mouseClick(chooser->newFolderButton(), Qt::LeftButton);
        QTest::keyClick(chooser->nameLine(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(chooser->nameLine(), Qt::Key_F10);
        QCOMPARE(shownRows(list), rows);
        QCOMPARE(QApplication::focusWidget(), chooser->nameLine());

        if (save) {
            QTest::keyClicks(chooser->nameLine(), QStringLiteral("Show/x"));
            QTest::keyClick(chooser->nameLine(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!chooser || !chooser->asking(), kWatchdogMs);
            QVERIFY(chooser && chooser->isVisible());
            QCOMPARE(answer->given, 0);
            QCOMPARE(chooser->statusLabel()->text(), said(card + QStringLiteral("/Show")));
        } else {
            clickRow(list, QStringLiteral("a.pll"), true);
            QTRY_COMPARE_WITH_TIMEOUT(answer->given, 1, kWatchdogMs);
            QCOMPARE(answer->path, card + QStringLiteral("/a.pll"));
            return;
        }

        // Up, to a folder that can be written into.
        QTest::keyClick(chooser->nameLine(), Qt::Key_Up, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->folder(), root, kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->findChild<FolderLister *>()->isRunning(), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->asking(), kWatchdogMs);
        QVERIFY(chooser->newFolderButton()->isEnabled());
        QCOMPARE(chooser->statusLabel()->text(), QString());
        chooser->nameLine()->selectAll();
        QTest::keyClicks(chooser->nameLine(), QStringLiteral("x"));
        QTest::keyClick(chooser->nameLine(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(answer->given, 1, kWatchdogMs);
        QCOMPARE(answer->path, root + QStringLiteral("/x.pll"));
    }

    // What the chooser says of a folder lays out at most kMaxShownText characters of its
    // name: one far longer (a deep folder on a medium) is cut with an ellipsis.
    void longFolderNameIsCut()
    {
        const QString root = m_dir.filePath(QStringLiteral("ro-long"));
        test::SmallTmpfs medium(root + QStringLiteral("/card"));
        if (!medium.mounted())
            QSKIP(medium.reason().constData());
        QString deep = medium.path();
        for (int level = 0; level < 6; ++level)
            deep += u'/' + QString(200, QChar(u'a' + level));
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(makeFile(deep + QStringLiteral("/a.pll")));
        QVERIFY(medium.makeReadOnly());
        QVERIFY(deep.size() > kMaxShownText);

        openOn(Dialogs::FileMode::Save, deep, QStringLiteral("Play List Files (*.pll *.PLL)"));
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(chooser->folderList()), QStringList { QStringLiteral("a.pll") }, kWatchdogMs);
        QCOMPARE(chooser->statusLabel()->text(),
            QStringLiteral("The folder “") + deep.left(kMaxShownText - 1) + QStringLiteral("…” cannot be written: Read-only file system."));
        chooser->reject();
    }

    // Every file chooser offers "All Files" after the request's types: chosen by the
    // keyboard, it shows every file, and Save then adds no extension.
    void allFilesType_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("open") << int(Dialogs::FileMode::Open) << "notes.txt"
                              << "notes.txt";
        QTest::newRow("save") << int(Dialogs::FileMode::Save) << "readme"
                              << "readme";
    }
    void allFilesType()
    {
        QFETCH(int, mode);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        const QString root = m_dir.filePath(QStringLiteral("all"));
        QVERIFY(QDir().mkpath(root));
        QVERIFY(makeFile(root + QStringLiteral("/a.pll")) && makeFile(root + QStringLiteral("/notes.txt")));
        const auto answer = openOn(Dialogs::FileMode(mode), root, QStringLiteral("Play List Files (*.pll *.PLL)"));
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QStringList types;
        for (int i = 0; i < chooser->typeBox()->count(); ++i)
            types << chooser->typeBox()->itemText(i);
        QCOMPARE(types, QStringList({ "Play List Files (*.pll *.PLL)", "All Files (*)" }));
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(chooser->folderList()), QStringList({ "a.pll" }), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->findChild<FolderLister *>()->isRunning(), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        chooser->typeBox()->setFocus();
        QTest::keyClick(chooser->typeBox(), Qt::Key_Down);
        QCOMPARE(shownRows(chooser->folderList()), QStringList({ "a.pll", "notes.txt" }));
        chooser->nameLine()->setFocus();
        chooser->nameLine()->selectAll();
        QTest::keyClicks(chooser->nameLine(), typed);
        QTest::keyClick(chooser->nameLine(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(answer->given, 1, kWatchdogMs);
        QCOMPARE(answer->path, root + u'/' + chosen);
    }

    // The list's columns: Name, Size, Type, Date Modified. A click on a heading sorts by that
    // column (again: the other way), folders first, names with numbers by their value; a
    // folder gone into comes in that order too.
    void columnsSortByHeading()
    {
        const QString root = m_dir.filePath(QStringLiteral("columns"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Sub")));
        struct File
        {
            const char *name;
            int size;
            int year;
        };
        for (const File &file : { File { "a.pll", 300, 2020 }, File { "b9.pll", 20, 2022 }, File { "b10.pll", 1000, 2021 },
                 File { "Sub/x.pll", 50, 2020 }, File { "Sub/y.pll", 5, 2021 } }) {
            QFile out(root + u'/' + QLatin1String(file.name));
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(QByteArray(file.size, 'x')) == file.size && out.flush());
            QVERIFY(out.setFileTime(QDateTime(QDate(file.year, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
        }
        const auto answer = openOn(Dialogs::FileMode::Open, root, QStringLiteral("Play List Files (*.pll *.PLL)"));
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QHeaderView *header = list->header();
        QStringList headings;
        for (int column = 0; column < list->model()->columnCount(); ++column)
            headings << list->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headings, QStringList({ "Name", "Size", "Type", "Date Modified" }));
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), QStringList({ "Sub", "a.pll", "b9.pll", "b10.pll" }), kWatchdogMs);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->findChild<FolderLister *>()->isRunning(), kWatchdogMs);
        const QModelIndex a = row(list, QStringLiteral("a.pll"));
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells << a.siblingAtColumn(column).data().toString();
        QCOMPARE(cells, QStringList({ "a.pll", "300 bytes", "PLL File", "2020-01-02 03:04:05" }));
        QCOMPARE(row(list, QStringLiteral("Sub")).siblingAtColumn(2).data().toString(), QStringLiteral("Folder"));

        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        const auto clickHeading = [header](int column) {
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        clickHeading(1);
        QCOMPARE(shownRows(list), QStringList({ "Sub", "b9.pll", "a.pll", "b10.pll" }));
        clickHeading(1);
        QCOMPARE(shownRows(list), QStringList({ "Sub", "b10.pll", "a.pll", "b9.pll" }));
        clickHeading(3);
        QCOMPARE(shownRows(list), QStringList({ "Sub", "a.pll", "b10.pll", "b9.pll" }));
        clickHeading(0);
        QCOMPARE(shownRows(list), QStringList({ "Sub", "a.pll", "b9.pll", "b10.pll" }));
        clickHeading(0);
        QCOMPARE(shownRows(list), QStringList({ "Sub", "b10.pll", "b9.pll", "a.pll" }));

        // A selected row stays selected as the rows move; a folder gone into keeps the order.
        clickRow(list, QStringLiteral("a.pll"));
        clickHeading(1);
        QCOMPARE(shownRows(list), QStringList({ "Sub", "b9.pll", "a.pll", "b10.pll" }));
        QCOMPARE(list->selectionModel()->selectedRows().value(0).data().toString(), QStringLiteral("a.pll"));
        clickRow(list, QStringLiteral("Sub"), true);
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), QStringList({ "y.pll", "x.pll" }), kWatchdogMs);
        QCOMPARE(answer->given, 0);
    }

    // The list's model keeps the contract every view relies on (QAbstractItemModelTester) as
    // its rows come in batches, are sorted by each column both ways, are taken out and put
    // back by the type shown, and are filled anew by another folder in name order and in
    // another order; through every sort each row held by a persistent index (a selection, the
    // current row) stays that row.
    void listModelKeepsItsContract()
    {
        const QString root = m_dir.filePath(QStringLiteral("contract"));
        for (const char *folder : { "Sub", "a10", "a9" })
            QVERIFY(QDir().mkpath(root + u'/' + QLatin1String(folder)));
        int year = 2010;
        for (const auto &[name, size] :
            { std::pair { "a.pll", 300 }, std::pair { "b9.pll", 20 }, std::pair { "b10.pll", 1000 },
                std::pair { "C.PLL", 20 }, std::pair { "notes.txt", 5 }, std::pair { "Sub/x.pll", 50 },
                std::pair { "Sub/y.pll", 5 }, std::pair { "Sub/z.txt", 9 } }) {
            QFile out(root + u'/' + QLatin1String(name));
            QVERIFY(
                out.open(QIODevice::WriteOnly) && out.write(QByteArray(size, 'x')) == size && out.flush());
            QVERIFY(out.setFileTime(
                QDateTime(QDate(year--, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
        }
        const auto answer
            = openOn(Dialogs::FileMode::Open, root, QStringLiteral("Play List Files (*.pll *.PLL)"));
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QAbstractItemModel *model = list->model();
        const QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto *lister = chooser->findChild<FolderLister *>();
        QVERIFY(lister);
        const auto listed = [&] { return !lister->isRunning() && model->rowCount() > 0; };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), kWatchdogMs);
        // Each later folder's entries one batch each.
        lister->setSliceTime(0);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QHeaderView *header = list->header();
        const auto clickHeading = [header](int column) {
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        // By name (an earlier chooser of the run may have left another order), and so again
        // for what follows.
        const auto sortedByName = [header] {
            return header->sortIndicatorSection() == 0 && header->sortIndicatorOrder() == Qt::AscendingOrder;
        };
        const auto byName = [&] {
            for (int click = 0; click < 2 && !sortedByName(); ++click)
                clickHeading(0);
        };
        byName();
        const auto restore = qScopeGuard(byName);
        QCOMPARE(shownRows(list), QStringList({ "a9", "a10", "Sub", "a.pll", "b9.pll", "b10.pll", "C.PLL" }));
        // Each row held by a persistent index, and the row's name.
        const auto held = [model] {
            QList<std::pair<QPersistentModelIndex, QString>> rows;
            for (int row = 0; row < model->rowCount(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    rows.append({ index, index.siblingAtColumn(0).data().toString() });
                }
            }
            return rows;
        };
        const auto stillHeld = [](const QList<std::pair<QPersistentModelIndex, QString>> &rows) {
            for (const auto &[index, name] : rows) {
                if (!index.isValid() || index.sibling(index.row(), 0).data().toString() != name)
                    return false;
            }
            return true;
        };
        for (const int column : { 1, 1, 2, 2, 3, 3, 0, 0 }) {
            const auto rows = held();
            clickHeading(column);
            QVERIFY2(stillHeld(rows), qPrintable(QString::number(column)));
        }
        // Sorted by size, largest first: the type shown takes rows out and puts them back.
        clickHeading(1);
        clickHeading(1);
        QCOMPARE(shownRows(list), QStringList({ "Sub", "a10", "a9", "b10.pll", "a.pll", "C.PLL", "b9.pll" }));
        chooser->typeBox()->setFocus();
        QTest::keyClick(chooser->typeBox(), Qt::Key_Down);
        QCOMPARE(shownRows(list),
            QStringList({ "Sub", "a10", "a9", "b10.pll", "a.pll", "C.PLL", "b9.pll", "notes.txt" }));
        QTest::keyClick(chooser->typeBox(), Qt::Key_Up);
        QCOMPARE(shownRows(list), QStringList({ "Sub", "a10", "a9", "b10.pll", "a.pll", "C.PLL", "b9.pll" }));
        // Filled anew, in that order, a batch of one entry at a time.
        clickRow(list, QStringLiteral("Sub"), true);
        QTRY_VERIFY_WITH_TIMEOUT(chooser->folder() == root + QStringLiteral("/Sub") && listed(), kWatchdogMs);
        QCOMPARE(shownRows(list), QStringList({ "x.pll", "y.pll" }));
        QLineEdit *line = chooser->pathLine();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, root);
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(chooser->folder() == root && listed(), kWatchdogMs);
        QCOMPARE(shownRows(list), QStringList({ "Sub", "a10", "a9", "b10.pll", "a.pll", "C.PLL", "b9.pll" }));
        // And in name order.
        clickHeading(0);
        clickRow(list, QStringLiteral("Sub"), true);
        QTRY_VERIFY_WITH_TIMEOUT(chooser->folder() == root + QStringLiteral("/Sub") && listed(), kWatchdogMs);
        QCOMPARE(shownRows(list), QStringList({ "x.pll", "y.pll" }));
        QCOMPARE(answer->given, 0);
        chooser->reject();
    }

    // Return on the folder line goes to the folder typed ("~": home); a path of nothing is
    // said at once and the chooser stays where it was.
    void folderLineGoesThere()
    {
        const QString root = m_dir.filePath(QStringLiteral("line"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Inner")));
        QVERIFY(makeFile(root + QStringLiteral("/Inner/x.pll")));
        Dialogs::FileRequest request;
        request.folder = root;
        request.filter = QStringLiteral("Play List Files (*.pll *.PLL)");
        const auto answer = openSheet(Dialogs::FileMode::Open, request);
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(chooser->folderList()), QStringList({ "Inner" }), kWatchdogMs);
        const auto type = [chooser](const QString &typed) {
            QLineEdit *line = chooser->pathLine();
            line->setFocus();
            line->selectAll();
            QTest::keyClicks(line, typed);
            QTest::keyClick(line, Qt::Key_Return);
        };
        type(root + QStringLiteral("/Gone"));
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->asking(), kWatchdogMs);
        QCOMPARE(chooser->statusLabel()->text(), QStringLiteral("There is no folder of that name."));
        QCOMPARE(chooser->folder(), root);
        QCOMPARE(shownRows(chooser->folderList()), QStringList({ "Inner" }));
        type(QStringLiteral("Inner"));
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(chooser->folderList()), QStringList({ "x.pll" }), kWatchdogMs);
        QCOMPARE(chooser->folder(), root + QStringLiteral("/Inner"));
        type(QStringLiteral("~"));
        QTRY_COMPARE_WITH_TIMEOUT(chooser->folder(), QDir::homePath(), kWatchdogMs);
        QCOMPARE(answer->given, 0);
        chooser->reject();
    }

    // The name line, where the focus starts, completes what is typed from the folder it lies
    // in (the folder shown, or the one a path names), listed off the window's thread: the
    // folders and the files of the type shown are offered in a list under it; Tab puts on the
    // line what they all begin with, a folder's "/" after the only one, whose entries are
    // offered next; with nothing to add, Tab goes on to the type box.
    void nameLineCompletes()
    {
        const QString root = QDir::homePath() + QStringLiteral("/completing");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Sub")));
        for (const char *name : { "alpha1.pll", "alpha2.pll", "also.txt", "beta.pll", "Sub/inner.pll", "Sub/deep.pll" })
            QVERIFY(makeFile(root + u'/' + QLatin1String(name)));
        const auto answer = openOn(Dialogs::FileMode::Open, root, QStringLiteral("Play List Files (*.pll *.PLL)"));
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(chooser->folderList()),
            QStringList({ "Sub", "alpha1.pll", "alpha2.pll", "beta.pll" }), kWatchdogMs);
        chooser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QLineEdit *line = chooser->nameLine();
        QCOMPARE(chooser->focusWidget(), line);
        const QCompleter *completer = line->completer();
        QVERIFY(completer);

        type(chooser, QStringLiteral("al"));
        QTRY_COMPARE_WITH_TIMEOUT(offered(completer), QStringList({ "alpha1.pll", "alpha2.pll" }), kWatchdogMs);
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty()) {
            QVERIFY(chooser->grab().save(out + QStringLiteral("/filechooser-completing.png")));
            QVERIFY(completer->popup()->grab().save(out + QStringLiteral("/filechooser-completions.png")));
        }
        // (Done once the folder has been listed whole.)
        press(chooser, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("alpha"), kWatchdogMs);
        QCOMPARE(offered(completer), QStringList({ "alpha1.pll", "alpha2.pll" }));
        QCOMPARE(chooser->focusWidget(), line);
        // Nothing more in common: the list stays and so does the focus.
        press(chooser, Qt::Key_Tab);
        QCOMPARE(line->text(), QStringLiteral("alpha"));
        QCOMPARE(chooser->focusWidget(), line);
        type(chooser, QStringLiteral("2"));
        press(chooser, Qt::Key_Tab);
        QCOMPARE(line->text(), QStringLiteral("alpha2.pll"));
        QCOMPARE(offered(completer), QStringList());
        QCOMPARE(chooser->focusWidget(), line);
        // Nothing to add: Tab goes on.
        press(chooser, Qt::Key_Tab);
        QCOMPARE(line->text(), QStringLiteral("alpha2.pll"));
        QCOMPARE(chooser->focusWidget(), chooser->typeBox());

        // A folder gets its "/", and its own entries are offered; a path in it completes.
        line->setFocus();
        line->selectAll();
        type(chooser, QStringLiteral("S"));
        press(chooser, Qt::Key_Tab);
        QCOMPARE(line->text(), QStringLiteral("Sub/"));
        QTRY_COMPARE_WITH_TIMEOUT(offered(completer), QStringList({ "Sub/deep.pll", "Sub/inner.pll" }), kWatchdogMs);
        type(chooser, QStringLiteral("i"));
        press(chooser, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("Sub/inner.pll"), kWatchdogMs);

        // An absolute path, Tab pressed at once: done once its folder has been listed.
        line->selectAll();
        type(chooser, root + QStringLiteral("/b"));
        press(chooser, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), root + QStringLiteral("/beta.pll"), kWatchdogMs);
        QCOMPARE(chooser->focusWidget(), line);
        press(chooser, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(answer->given, 1, kWatchdogMs);
        QCOMPARE(answer->path, root + QStringLiteral("/beta.pll"));
    }

    // Tab on a path into a folder that does not answer waits for it, holding nothing; another
    // Tab meanwhile goes on to the type box, and the late answer changes nothing.
    void tabOnAFolderThatDoesNotAnswer()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        test::TestMount mount(m_dir.filePath(QStringLiteral("tab-backing")), m_dir.filePath(QStringLiteral("tab-card")));
        QVERIFY2(mount.mounted(), mount.reason().constData());
        QVERIFY(makeFile(mount.backing() + QStringLiteral("/only.pll")));
        mount.setGuardTime(15000);
        std::shared_ptr<Answer> answer;
        FileChooser *chooser = openFocused(QStringLiteral("tabbing"), &answer);
        QVERIFY(chooser);
        QLineEdit *line = chooser->nameLine();

        const LoopHold hold;
        mount.hold();
        type(chooser, mount.path() + QStringLiteral("/o"));
        press(chooser, Qt::Key_Tab);
        QCOMPARE(chooser->focusWidget(), line);
        press(chooser, Qt::Key_Tab);
        QCOMPARE(chooser->focusWidget(), chooser->typeBox());
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0 || mount.overheld(), kWatchdogMs);
        QVERIFY2(!mount.overheld(), "the window's thread waited on the mount");
        mount.release();
        const QList<FolderLister *> listers = chooser->findChildren<FolderLister *>();
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(listers.cbegin(), listers.cend(), [](const FolderLister *lister) {
            return lister->isRunning();
        }), kWatchdogMs);
        QCOMPARE(line->text(), mount.path() + QStringLiteral("/o"));
        QCOMPARE(chooser->focusWidget(), chooser->typeBox());
        QCOMPARE(answer->given, 0);
        qInfo("longest hold of the event loop: %lld ms", hold.longestMs());
    }

    // A listing for the name line that ends while a question box is up over the chooser
    // offers nothing: its list of completions would take the keys meant for the question
    // (a Return would ask again, behind the box).
    void completionsWaitBehindABox()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        test::TestMount mount(m_dir.filePath(QStringLiteral("box-backing")), m_dir.filePath(QStringLiteral("box-card")));
        QVERIFY2(mount.mounted(), mount.reason().constData());
        QVERIFY(makeFile(mount.backing() + QStringLiteral("/only.pll")));
        mount.setGuardTime(15000);
        std::shared_ptr<Answer> answer;
        FileChooser *chooser = openFocused(QStringLiteral("boxed"), &answer);
        QVERIFY(chooser);
        QLineEdit *line = chooser->nameLine();

        mount.hold();
        type(chooser, mount.path() + QStringLiteral("/o"));
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0 || mount.overheld(), kWatchdogMs);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
            QMessageBox::Yes | QMessageBox::No, chooser);
        box.open();
        QCOMPARE(QApplication::activeModalWidget(), &box);
        mount.release();
        const QList<FolderLister *> listers = chooser->findChildren<FolderLister *>();
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(listers.cbegin(), listers.cend(), [](const FolderLister *lister) {
            return lister->isRunning();
        }), kWatchdogMs);
        QCoreApplication::processEvents();
        QCOMPARE(offered(line->completer()), QStringList());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        box.done(QMessageBox::No);
        QCOMPARE(answer->given, 0);
        // Once the box is gone, the folder listed meanwhile is offered at the next key.
        type(chooser, QStringLiteral("n"));
        QTRY_COMPARE_WITH_TIMEOUT(offered(line->completer()), QStringList({ mount.path() + QStringLiteral("/only.pll") }), kWatchdogMs);
    }

    // The dates of the list: a file changed today or yesterday shows its time of day too, so
    // that two saved minutes apart are told apart.
    void recentDatesShowTheirTime()
    {
        FixedClock clock(QDateTime(QDate(2030, 5, 10), QTime(18, 0, 0)));
        Clock::setInstance(&clock);
        const auto restore = qScopeGuard([] { Clock::setInstance(nullptr); });
        const QString root = QDir::homePath() + QStringLiteral("/dates");
        QVERIFY(QDir().mkpath(root));
        const QList<std::pair<QString, QDateTime>> files {
            { QStringLiteral("a.pll"), QDateTime(QDate(2030, 5, 10), QTime(10, 15, 0)) },
            { QStringLiteral("b.pll"), QDateTime(QDate(2030, 5, 10), QTime(10, 17, 30)) },
            { QStringLiteral("c.pll"), QDateTime(QDate(2030, 5, 9), QTime(23, 59, 59)) },
            { QStringLiteral("d.pll"), QDateTime(QDate(2030, 5, 1), QTime(8, 7, 6)) },
        };
        for (const auto &[name, when] : files) {
            QFile out(root + u'/' + name);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.setFileTime(when, QFileDevice::FileModificationTime));
        }
        openOn(Dialogs::FileMode::Open, root, QStringLiteral("Play List Files (*.pll *.PLL)"));
        FileChooser *chooser = shownChooser();
        QVERIFY(chooser);
        QTreeView *list = chooser->folderList();
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(list), QStringList({ "a.pll", "b.pll", "c.pll", "d.pll" }), kWatchdogMs);
        QStringList dates;
        for (const QString &name : shownRows(list))
            dates << row(list, name).siblingAtColumn(3).data().toString();
        QCOMPARE(dates, QStringList({ "Today 10:15:00", "Today 10:17:30", "Yesterday 23:59:59", "2030-05-01 08:07:06" }));
        if (const QString out = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !out.isEmpty())
            QVERIFY(chooser->grab().save(out + QStringLiteral("/filechooser-dates.png")));
    }

    // The column sorted by, and its order, is kept for the run: a chooser opened later, of
    // another kind too, comes sorted so.
    void sortIsKeptForTheRun()
    {
        const QString root = QDir::homePath() + QStringLiteral("/sorted");
        QVERIFY(QDir().mkpath(root));
        for (const auto &[name, size] : { std::pair { "a.pll", 300 }, std::pair { "b.pll", 20 } }) {
            QFile out(root + u'/' + QLatin1String(name));
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(QByteArray(size, 'x')) == size);
        }
        const auto open = [&](Dialogs::FileMode mode) -> FileChooser * {
            openOn(mode, root, QStringLiteral("Play List Files (*.pll *.PLL)"));
            FileChooser *chooser = shownChooser();
            if (chooser) {
                chooser->activateWindow();
                (void)QTest::qWaitForWindowActive(chooser);
            }
            return chooser;
        };
        const auto clickHeading = [](FileChooser *chooser, int column) {
            QHeaderView *header = chooser->folderList()->header();
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        const auto sortedBy = [](FileChooser *chooser) {
            const QHeaderView *header = chooser->folderList()->header();
            return std::pair { header->sortIndicatorSection(), header->sortIndicatorOrder() };
        };
        // By size, from whatever order an earlier chooser of the run left (a click on another
        // column's heading sorts by it in ascending order).
        FileChooser *chooser = open(Dialogs::FileMode::Open);
        QVERIFY(chooser);
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(chooser->folderList()).size(), 2, kWatchdogMs);
        clickHeading(chooser, 2);
        clickHeading(chooser, 1);
        QCOMPARE(sortedBy(chooser), std::pair(1, Qt::AscendingOrder));
        QCOMPARE(shownRows(chooser->folderList()), QStringList({ "b.pll", "a.pll" }));
        // Closed with Cancel, as the operator does.
        const QPointer<FileChooser> closed(chooser);
        for (QPushButton *button : chooser->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Cancel"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY(!closed || !closed->isVisible());

        chooser = open(Dialogs::FileMode::Save);
        QVERIFY(chooser);
        QCOMPARE(sortedBy(chooser), std::pair(1, Qt::AscendingOrder));
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(chooser->folderList()), QStringList({ "b.pll", "a.pll" }), kWatchdogMs);
        clickHeading(chooser, 1);
        QCOMPARE(shownRows(chooser->folderList()), QStringList({ "a.pll", "b.pll" }));
        chooser->reject();
        chooser = open(Dialogs::FileMode::Open);
        QVERIFY(chooser);
        QCOMPARE(sortedBy(chooser), std::pair(1, Qt::DescendingOrder));
        QTRY_COMPARE_WITH_TIMEOUT(shownRows(chooser->folderList()), QStringList({ "a.pll", "b.pll" }), kWatchdogMs);

        // Back to the name, for what follows.
        clickHeading(chooser, 0);
        QCOMPARE(sortedBy(chooser), std::pair(0, Qt::AscendingOrder));
        chooser->reject();
    }
};

MARLOW2_GUI_TEST_MAIN(TestFileChooser)
#include "tst_filechooser.moc"
