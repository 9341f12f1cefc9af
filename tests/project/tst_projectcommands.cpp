// The project commands New, Open, Save and Save As, the project folder with its companion
// files, the window's project file methods and the quit guard's questions.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/menubar1.h"
#include "app/window1.h"
#include "controls/bcffile.h"
#include "guitestmain.h"
#include "playerconfig/usbupdatetab.h"
#include "project/projectfile.h"
#include "schedule/schedulepage.h"
#include "ui/scripteddialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace marlow2;

namespace {

enum Series { Kipra, Lurna, Nerka, Rokta };

void chooseSeries(App &app, int series)
{
    ChooseBox *box = app.chooseBox();
    box->kiprabol = series == Kipra;
    box->lurnabol = series == Lurna;
    box->nerkaBol = series == Nerka;
    box->roktaBol = series == Rokta;
}

ScheduleTask dailyTask(int number, const QString &action)
{
    return { QString::number(number), QStringLiteral("Daily"), QStringLiteral("Day"),
        QStringLiteral("08 : 30 : 00"), action, QString() };
}

// A project on the Schedule page: B, D, A and C listed; tasks play A and B; start-up C.
void fillProject(Window1 *w)
{
    SchedulePage *page = w->schedulePage();
    const QString pll = w->playlistFolder + QLatin1Char('/');
    page->setProjectPlaylists({ { QStringLiteral("B.pll"), pll + QStringLiteral("B.pll") },
        { QStringLiteral("D.pll"), pll + QStringLiteral("D.pll") },
        { QStringLiteral("A.pll"), pll + QStringLiteral("A.pll") },
        { QStringLiteral("C.pll"), pll + QStringLiteral("C.pll") } });
    page->setTasks({ dailyTask(1, QStringLiteral("A.pll")), dailyTask(2, QStringLiteral("B.pll")) });
    page->setStartupPlaylist(QStringLiteral("C.pll"));
}

QStringList folderEntries(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

void showSchedulePage(Window1 *w)
{
    w->setMainPage(MainPage::Schedule);
    w->Toolbar1->scheduleItem()->setChecked(true);
}

// Every file under folder with its bytes, by path relative to folder.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return files;
}

// Answers the real dialogs as the operator does, with the keyboard: types name into the
// first file dialog and presses Return, then answers each message box with its key
// ("Return", "Escape", or "Yes": Tab to the Yes button and Space) and keeps its text.
class KeyboardAnswers : public QObject
{
public:
    KeyboardAnswers(const QString &name, const QString &answer)
        : m_name(name)
        , m_answer(answer)
    {
        m_timer.callOnTimeout(this, &KeyboardAnswers::answer);
        m_timer.start(10);
    }
    QStringList questions;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_done)
            return;
        m_done = modal;
        modal->activateWindow();
        if (!QTest::qWaitForWindowActive(modal)) {
            // Never left waiting: the command then sees a cancelled dialog.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return;
        }
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, m_name);
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            questions << box->text();
            if (m_answer == QLatin1String("Yes")) {
                for (int i = 0; i < 4 && !isYes(QApplication::focusWidget()); ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            } else {
                QTest::keyClick(QApplication::focusWidget(),
                    m_answer == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
            }
        }
    }
    static bool isYes(QWidget *focus)
    {
        auto *button = qobject_cast<QPushButton *>(focus);
        return button && button->text() == QLatin1String("Yes");
    }

    QString m_name;
    QString m_answer;
    QTimer m_timer;
    QPointer<QWidget> m_done;
};

} // namespace

class TestProjectCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void saveAsWritesProjectFolder_data();
    void saveAsWritesProjectFolder();
    void saveAsNameRule_data();
    void saveAsNameRule();
    void saveAsCancelled();
    void saveAsOverAnExistingProject_data();
    void saveAsOverAnExistingProject();
    void failedWritesLeaveProjectUnsaved_data();
    void failedWritesLeaveProjectUnsaved();
    void saveWritesAgainWithoutDialog();
    void openReadsProjectBack();
    void openRejectedFile();
    void unsavedProjectQuestion_data();
    void unsavedProjectQuestion();
    void quitGuardQuestions_data();
    void quitGuardQuestions();
    void quitGuardSavesProject();
    void quitItemAndLogoutPassTheGuard();
    void logoutAsksOnce_data();
    void logoutAsksOnce();

private:
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestProjectCommands::init()
{
    m_dialogs = new ScriptedDialogs;
}

void TestProjectCommands::cleanup()
{
    delete m_dialogs;
    m_dialogs = nullptr;
    QDir(QDir::homePath() + QStringLiteral("/Documents")).removeRecursively();
}

void TestProjectCommands::saveAsWritesProjectFolder_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("Nerka") << int(Nerka)
                           << QStringList { "BARCODE.INI", "GETLOG.INI", "SCHEDULE.INI", "UPDATE.INI",
                                  "VIRIZU.INI", "show.prj" };
    QTest::newRow("Kipra") << int(Kipra)
                           << QStringList { "BARCODE.INI", "SCHEDULE.INI", "VIRIZU.INI", "show.prj" };
}

void TestProjectCommands::saveAsWritesProjectFolder()
{
    QFETCH(int, series);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, series);
    showSchedulePage(w);
    fillProject(w);
    app.needSaveMark(app.prjTempHeader);
    // A.pll has direct-track codes in its .bcf, B.pll has no .bcf; stale codes are there.
    QVERIFY(saveBcfFile(w->playlistFolder + QStringLiteral("/A.bcf"),
        { QStringLiteral("0001,"), QStringLiteral("0002,0003,") }));
    w->directTrackCodes.setRs232Array(0, 0, QStringLiteral("9999,"));
    w->directTrackCodes.setRs232CountArray(0, 1);
    app.doubleClickBool = true; // never sends the codes into the editor's track list
    m_dialogs->setNextFileName(w->prjFolder + QStringLiteral("/show.prj"));

    app._SaveAsPRJFile_Action();

    const QList<ScriptedDialogs::Shown> &shown = m_dialogs->shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().file.title, QStringLiteral("Save"));
    QCOMPARE(shown.first().file.folder, w->prjFolder);
    QCOMPARE(shown.first().file.suggestedName, QStringLiteral("newprj.prj"));
    QVERIFY(shown.first().file.filter.startsWith(QLatin1String("Prj File")));

    const QString folder = w->prjFolder + QStringLiteral("/show");
    QTEST(folderEntries(folder), "files");
    QVERIFY(
        !QFile::exists(w->prjFolder + QStringLiteral("/show.prj"))); // the chosen file itself is not written
    QCOMPARE(app.prjSavedBool, true);
    QCOMPARE(app.prjFullPath, folder + QStringLiteral("/show.prj"));
    QCOMPARE(app.prjHeader, QStringLiteral("show.prj"));
    QCOMPARE(app.prjTempHeader, QStringLiteral("show.prj"));
    QCOMPARE(w->windowTitle(), QStringLiteral("show.prj - Marlow 2"));
    QCOMPARE(w->copyPathStr, folder + QLatin1Char('/'));
    QCOMPARE(w->pllOrprjDeployBool, false);

    // The project file: B, A, C with S = 3, named show.
    const ProjectFileReadResult read = readProjectFile(folder + QStringLiteral("/show.prj"));
    QVERIFY(read.ok());
    QCOMPARE(read.startupNumber, 3);
    QStringList names;
    for (const ProjectPlaylist &p : read.playlists)
        names << p.name;
    QCOMPARE(names, (QStringList { "B.pll", "A.pll", "C.pll" }));
    QCOMPARE(read.playlists.at(0).path, w->playlistFolder + QStringLiteral("/B.pll"));
    QFile file(folder + QStringLiteral("/show.prj"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray trailer
        = QByteArray("\x02\x02\x00\x04show", 8) + QByteArray(12, '\0') + QByteArray("\xAA\x55");
    QVERIFY(file.readAll().endsWith(trailer));
    // The arrays of the project's playlists follow the table.
    QCOMPARE(w->tk, 3);
    QCOMPARE(w->pllNameArray.mid(0, 3), (QStringList { "B.pll", "A.pll", "C.pll" }));
    // The codes at each playlist's own table position: B none, A two tracks.
    QCOMPARE((QList<int> { w->directTrackCodes.rs232CountArray(0), w->directTrackCodes.rs232CountArray(1),
                  w->directTrackCodes.rs232CountArray(2) }),
        (QList<int> { 0, 2, 0 }));
    QCOMPARE(w->directTrackCodes.rs232Array(1, 1), QStringLiteral("0002,0003,"));
    QCOMPARE(w->pllBC, 3);
    QFile barcode(folder + QStringLiteral("/BARCODE.INI"));
    QVERIFY(barcode.open(QIODevice::ReadOnly));
    const QByteArray ini = barcode.readAll();
    QVERIFY(ini.contains("[0001]\r\nplaylist=1\r\ntrack=0\r\n"));
    QVERIFY(ini.contains("[0003]\r\nplaylist=1\r\ntrack=1\r\n"));
    QVERIFY(!ini.contains("9999"));
}

void TestProjectCommands::saveAsNameRule_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("Kipra, 12") << int(Kipra) << "abcdefgh.prj"
                               << "";
    QTest::newRow("Kipra, 13") << int(Kipra) << "abcdefghi.prj"
                               << "The filename ( abcdefghi.prj ) must be in 8+3 character format.";
    QTest::newRow("Lurna, 12") << int(Lurna) << "12345678.prj"
                               << "";
    QTest::newRow("Lurna, 13") << int(Lurna) << "123456789.prj"
                               << "The filename ( 123456789.prj ) must be in 8+3 character format.";
    QTest::newRow("Nerka, 20") << int(Nerka) << "abcdefghijklmnop.prj"
                               << "";
    QTest::newRow("Nerka, 21") << int(Nerka) << "abcdefghijklmnopq.prj"
                               << "The filename ( abcdefghijklmnopq.prj ) must be in 16+3 character format.";
    QTest::newRow("Rokta, 20") << int(Rokta) << "1234567890123456.prj"
                               << "";
    QTest::newRow("Rokta, 21") << int(Rokta) << "12345678901234567.prj"
                               << "The filename ( 12345678901234567.prj ) must be in 16+3 character format.";
}

void TestProjectCommands::saveAsNameRule()
{
    QFETCH(int, series);
    QFETCH(QString, name);
    QFETCH(QString, message);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, series);
    showSchedulePage(w);
    fillProject(w);
    m_dialogs->setNextFileName(w->prjFolder + QLatin1Char('/') + name);

    app._SaveAsPRJFile_Action();

    const QString projectFile = w->prjFolder + QLatin1Char('/') + name.chopped(4) + QLatin1Char('/') + name;
    if (message.isEmpty()) {
        QVERIFY(m_dialogs->texts().isEmpty());
        QVERIFY(QFile::exists(projectFile));
        QCOMPARE(app.prjSavedBool, true);
    } else {
        QCOMPARE(m_dialogs->texts(), QStringList { message });
        QVERIFY(!QFileInfo::exists(w->prjFolder + QLatin1Char('/') + name.chopped(4)));
        QCOMPARE(app.prjSavedBool, false);
        QCOMPARE(app.prjFullPath, QString());
    }
}

void TestProjectCommands::saveAsCancelled()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    showSchedulePage(w);
    fillProject(w);
    app.prjSavedBool = true;
    // No file name: the dialog is cancelled.
    app._SaveAsPRJFile_Action();
    QCOMPARE(folderEntries(w->prjFolder), QStringList());
    QCOMPARE(app.prjSavedBool, false);
    QCOMPARE(app.prjFullPath, QString());
    QCOMPARE(app.prjTempHeader, QStringLiteral("newprj.prj"));
}

// Save As with the name of a saved project writes into that project's folder, where the
// dialog sees nothing of it: the operator is asked first, and only Yes replaces its files.
void TestProjectCommands::saveAsOverAnExistingProject_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("replaced");
    const QString r1 = QStringLiteral("r1.prj already exists.\nDo you want to replace it?");
    QTest::newRow("Return: No is the default") << "r1.prj" << "Return" << r1 << false;
    QTest::newRow("Escape") << "r1.prj" << "Escape" << r1 << false;
    QTest::newRow("Yes") << "r1.prj" << "Yes" << r1 << true;
    // Another file name for the same folder: its INI files would be replaced.
    QTest::newRow("the folder's INI files") << "r1.PRJ" << "Escape"
                                            << "r1 already exists.\nDo you want to replace it?" << false;
}

void TestProjectCommands::saveAsOverAnExistingProject()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(bool, replaced);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    showSchedulePage(w);
    fillProject(w);
    QList<ScheduleTask> forty;
    for (int i = 1; i <= 40; ++i)
        forty << dailyTask(i, QStringLiteral("A.pll"));
    w->schedulePage()->setTasks(forty);
    m_dialogs->setNextFileName(w->prjFolder + QStringLiteral("/r1.prj"));
    app._SaveAsPRJFile_Action();
    QVERIFY(app.prjSavedBool);
    const QString folder = w->prjFolder + QStringLiteral("/r1");
    const QMap<QString, QByteArray> saved = tree(folder);
    QCOMPARE(saved.keys(),
        (QStringList { "BARCODE.INI", "GETLOG.INI", "SCHEDULE.INI", "UPDATE.INI", "VIRIZU.INI", "r1.prj" }));

    // A new project of one task, saved under that name through the real dialogs.
    app._NewPRJFile_Action();
    fillProject(w);
    w->schedulePage()->setTasks({ dailyTask(1, QStringLiteral("B.pll")) });
    app.needSaveMark(app.prjTempHeader);
    delete m_dialogs;
    m_dialogs = nullptr;
    KeyboardAnswers answers(typed, answer);
    app._SaveAsPRJFile_Action();

    QCOMPARE(answers.questions, QStringList { question });
    const QMap<QString, QByteArray> after = tree(folder);
    if (replaced) {
        QVERIFY(app.prjSavedBool);
        QCOMPARE(app.prjFullPath, folder + QStringLiteral("/r1.prj"));
        QCOMPARE(w->windowTitle(), QStringLiteral("r1.prj - Marlow 2"));
        QCOMPARE(after.keys(), saved.keys());
        QVERIFY(after.value(QStringLiteral("SCHEDULE.INI")) != saved.value(QStringLiteral("SCHEDULE.INI")));
        QVERIFY(after.value(QStringLiteral("r1.prj")) != saved.value(QStringLiteral("r1.prj")));
    } else {
        // Every file of the saved project is as it was, and the new one stays unsaved.
        QCOMPARE(after, saved);
        QVERIFY(!app.prjSavedBool);
        QCOMPARE(app.prjFullPath, QString());
        QCOMPARE(w->schListbox->rowCount(), 1);
    }
}

void TestProjectCommands::failedWritesLeaveProjectUnsaved_data()
{
    QTest::addColumn<QString>("blocked"); // made a folder (or a file) where the save writes
    QTest::addColumn<QString>("message");
    QTest::newRow("project folder") << "show"
                                    << "";
    QTest::newRow("project file") << "show/show.prj"
                                  << "The show.prj could not be created - unknown reason.";
    // (A folder SCHEDULE.INI counts as the folder that holds the file.)
    QTest::newRow("SCHEDULE.INI") << "show/SCHEDULE.INI/SCHEDULE.INI"
                                  << "The schedule.ini could not be created - unknown reason.";
    QTest::newRow("UPDATE.INI") << "show/UPDATE.INI"
                                << "The update.ini could not be created - unknown reason.";
    QTest::newRow("BARCODE.INI") << "show/BARCODE.INI"
                                 << "The barcode.ini could not be created.";
    QTest::newRow("VIRIZU.INI") << "show/VIRIZU.INI"
                                << "The VIrizu.ini could not be created - unknown reason.";
}

void TestProjectCommands::failedWritesLeaveProjectUnsaved()
{
    QFETCH(QString, blocked);
    QFETCH(QString, message);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    showSchedulePage(w);
    fillProject(w);
    if (blocked == QLatin1String("show")) {
        QFile file(w->prjFolder + QStringLiteral("/show")); // a file where the folder goes
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir(w->prjFolder).mkpath(blocked)); // a folder where a file goes
    }
    m_dialogs->setNextFileName(w->prjFolder + QStringLiteral("/show.prj"));
    const QString title = w->windowTitle();

    app._SaveAsPRJFile_Action();

    QCOMPARE(m_dialogs->texts().size(), 1);
    if (!message.isEmpty())
        QCOMPARE(m_dialogs->lastText(), message);
    QCOMPARE(app.prjSavedBool, false);
    QCOMPARE(app.prjFullPath, QString());
    QCOMPARE(app.prjTempHeader, QStringLiteral("newprj.prj"));
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->pllOrprjDeployBool, false);
    // Every other companion file is written beside the new project file.
    if (blocked.count(u'/') >= 1 && !blocked.endsWith(QLatin1String(".prj"))) {
        for (const char *name : { "SCHEDULE.INI", "BARCODE.INI", "UPDATE.INI", "VIRIZU.INI" }) {
            const QString path = w->prjFolder + QStringLiteral("/show/") + QLatin1String(name);
            if (!blocked.startsWith(QStringLiteral("show/") + QLatin1String(name)))
                QVERIFY2(QFileInfo(path).isFile(), name);
        }
    }

    // New asks, Save fails again, and New does not go on.
    m_dialogs->clear();
    m_dialogs->setNextAnswer(1);
    m_dialogs->setNextFileName(w->prjFolder + QStringLiteral("/show.prj"));
    app._NewPRJFile_Action();
    QCOMPARE(w->schListbox->rowCount(), 2);
}

void TestProjectCommands::saveWritesAgainWithoutDialog()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    showSchedulePage(w);
    fillProject(w);
    m_dialogs->setNextFileName(w->prjFolder + QStringLiteral("/show.prj"));
    app._SaveAsPRJFile_Action();
    QVERIFY(app.prjSavedBool);

    // A change marks the title; Save writes the same file and takes the mark off.
    w->schedulePage()->setTasks({ dailyTask(1, QStringLiteral("C.pll")) });
    app.needSaveMark(app.prjTempHeader);
    QCOMPARE(w->windowTitle(), QStringLiteral("show.prj * - Marlow 2"));
    m_dialogs->clear();
    app._SavePRJFile_Action();
    QVERIFY(m_dialogs->shown().isEmpty());
    QVERIFY(app.prjSavedBool);
    QCOMPARE(w->windowTitle(), QStringLiteral("show.prj - Marlow 2"));
    const ProjectFileReadResult read = readProjectFile(app.prjFullPath);
    QCOMPARE(read.playlists.size(), 1);
    QCOMPARE(read.startupNumber, 1);

    // The next Save As suggests the project's name.
    app._SaveAsPRJFile_Action();
    QCOMPARE(m_dialogs->shown().last().file.suggestedName, QStringLiteral("show.prj"));
}

void TestProjectCommands::openReadsProjectBack()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    showSchedulePage(w);
    fillProject(w);
    // A setting of the USB Update tab travels with the project.
    w->usbUpdateTab()->RadioButton1->setChecked(true);
    m_dialogs->setNextFileName(w->prjFolder + QStringLiteral("/show.prj"));
    app._SaveAsPRJFile_Action();
    QVERIFY(app.prjSavedBool);

    app._NewPRJFile_Action(); // saved: no question
    QVERIFY(m_dialogs->texts().isEmpty());
    QCOMPARE(w->schListbox->rowCount(), 0);
    QCOMPARE(w->schedulePage()->projectPlaylists().size(), 0);
    QCOMPARE(app.prjHeader, QStringLiteral("newprj.prj"));
    w->usbUpdateTab()->RadioButton2->setChecked(true);

    w->localPortListbox->addRow({ QStringLiteral("x.mp4") });
    m_dialogs->setNextFileName(w->prjFolder + QStringLiteral("/show/show.prj"));
    app._OpenPRJFile_Action();

    QCOMPARE(m_dialogs->shown().last().file.title, QStringLiteral("Open"));
    QCOMPARE(w->windowTitle(), QStringLiteral("show.prj - Marlow 2"));
    QCOMPARE(app.prjSavedBool, true);
    QCOMPARE(app.prjFullPath, w->prjFolder + QStringLiteral("/show/show.prj"));
    QCOMPARE(app.fprj, app.prjFullPath);
    QCOMPARE(w->copyPathStr, w->prjFolder + QStringLiteral("/show/"));
    QCOMPARE(w->localPortListbox->rowCount(), 0);
    // The table as written (only the played and the start-up playlists), the start-up
    // entry selected, the tasks and the settings read back.
    const QList<ProjectPlaylist> playlists = w->schedulePage()->projectPlaylists();
    QCOMPARE(playlists.size(), 3);
    QCOMPARE(playlists.at(0).name, QStringLiteral("B.pll"));
    QCOMPARE(w->schedulePage()->startupPlaylist(), QStringLiteral("C.pll"));
    QCOMPARE(w->schListbox->rowCount(), 2);
    QCOMPARE(w->schListbox->cell(0, 4), QStringLiteral("A.pll"));
    QVERIFY(w->usbUpdateTab()->RadioButton1->isChecked());
    QVERIFY(w->schedulePage()->addPushButton->isEnabled());
    QVERIFY(w->schedulePage()->addPlaylistText->isHidden());
    QCOMPARE(w->tk, 3);
    QCOMPARE(w->pllNameArray.mid(0, 3), (QStringList { "B.pll", "A.pll", "C.pll" }));
}

void TestProjectCommands::openRejectedFile()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    showSchedulePage(w);
    // A foreign file with a SCHEDULE.INI beside it, which must not be loaded.
    const QString folder = w->prjFolder + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(folder));
    QFile foreign(folder + QStringLiteral("/other.prj"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a project file at all, but long enough to have a header of 89 bytes.............");
    foreign.close();
    QFile ini(folder + QStringLiteral("/SCHEDULE.INI"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[TASK1]\r\nACTION=A.pll\r\nSTART_DATE=DLY\r\nSTART_TIME=083000\r\nPARAMETER=D\r\n");
    ini.close();
    w->localPortListbox->addRow({ QStringLiteral("x.mp4") });

    m_dialogs->setNextFileName(foreign.fileName());
    app._OpenPRJFile_Action();

    QCOMPARE(m_dialogs->texts(), QStringList { "The selected file is not a Marlow 2 schedule file." });
    QCOMPARE(w->errorPRJBool, false);
    QCOMPARE(w->windowTitle(), QStringLiteral("newprj.prj - Marlow 2"));
    QCOMPARE(app.prjFullPath, QString());
    QCOMPARE(w->schListbox->rowCount(), 0);
    QCOMPARE(w->localPortListbox->rowCount(), 0);
    QVERIFY(w->schedulePage()->addPlaylistText->isHidden());
}

void TestProjectCommands::unsavedProjectQuestion_data()
{
    QTest::addColumn<int>("tasks");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("wentOn");

    QTest::newRow("no tasks, unsaved") << 0 << false << 0 << false << true;
    QTest::newRow("tasks, saved") << 2 << true << 0 << false << true;
    QTest::newRow("tasks, unsaved, Don't Save") << 2 << false << 2 << true << true;
    QTest::newRow("tasks, unsaved, Cancel") << 2 << false << 3 << true << false;
    QTest::newRow("tasks, unsaved, Save cancelled") << 2 << false << 1 << true << false;
}

void TestProjectCommands::unsavedProjectQuestion()
{
    QFETCH(int, tasks);
    QFETCH(bool, saved);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, wentOn);
    for (const bool open : { false, true }) {
        App app;
        Window1 *w = app.window1();
        chooseSeries(app, Nerka);
        showSchedulePage(w);
        fillProject(w);
        if (tasks == 0)
            w->schedulePage()->setTasks({});
        app.prjSavedBool = saved;
        m_dialogs->clear();
        if (answer)
            m_dialogs->setNextAnswer(answer);

        if (open)
            app._OpenPRJFile_Action(); // its dialog is cancelled: nothing changes after it
        else
            app._NewPRJFile_Action();

        const QStringList question { QStringLiteral(
            "Do you want to save the changes you made in the schedule playlist \"newprj.prj\" ?") };
        QCOMPARE(m_dialogs->texts(), asked ? question : QStringList());
        const QStringList titles = m_dialogs->fileDialogTitles();
        if (open)
            QCOMPARE(titles.contains(QStringLiteral("Open")), wentOn);
        else
            QCOMPARE(w->schedulePage()->projectPlaylists().isEmpty(), wentOn);
        // Save of an untitled project goes to Save As, whose dialog is cancelled here.
        QCOMPARE(titles.contains(QStringLiteral("Save")), answer == 1);
    }
}

void TestProjectCommands::quitGuardQuestions_data()
{
    QTest::addColumn<int>("tracks");
    QTest::addColumn<int>("tasks");
    QTest::addColumn<bool>("playlistSaved");
    QTest::addColumn<bool>("projectSaved");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("keptOpen");
    QTest::addColumn<int>("page");

    // Which questions are asked.
    QTest::newRow("nothing") << 0 << 0 << false << false << QList<int> {} << 0 << false << 4;
    QTest::newRow("tracks, saved") << 1 << 0 << true << false << QList<int> {} << 0 << false << 4;
    QTest::newRow("tracks, unsaved") << 1 << 0 << false << false << QList<int> { 2 } << 1 << false << 0;
    QTest::newRow("tasks, saved") << 0 << 2 << false << true << QList<int> {} << 0 << false << 4;
    QTest::newRow("tasks, unsaved") << 0 << 2 << false << false << QList<int> { 2 } << 1 << false << 1;
    QTest::newRow("both saved") << 1 << 2 << true << true << QList<int> {} << 0 << false << 4;
    QTest::newRow("playlist unsaved") << 1 << 2 << false << true << QList<int> { 2 } << 1 << false << 0;
    QTest::newRow("project unsaved") << 1 << 2 << true << false << QList<int> { 2 } << 1 << false << 1;
    QTest::newRow("both unsaved") << 1 << 2 << false << false << QList<int> { 2, 2 } << 2 << false << 1;
    // What the answers do.
    QTest::newRow("both, Cancel at the playlist")
        << 1 << 2 << false << false << QList<int> { 3 } << 1 << true << 0;
    QTest::newRow("both, Cancel at the project")
        << 1 << 2 << false << false << QList<int> { 2, 3 } << 2 << true << 1;
    // The playlist has no file: its Save As dialog is cancelled, the save does not complete.
    QTest::newRow("both, Save not completed")
        << 1 << 2 << false << false << QList<int> { 1 } << 1 << true << 0;
    // The project has no file: its Save As dialog is cancelled.
    QTest::newRow("project, Save not completed")
        << 0 << 2 << false << false << QList<int> { 1 } << 1 << true << 1;
}

void TestProjectCommands::quitGuardQuestions()
{
    QFETCH(int, tracks);
    QFETCH(int, tasks);
    QFETCH(bool, playlistSaved);
    QFETCH(bool, projectSaved);
    QFETCH(QList<int>, answers);
    App app;
    Window1 *w = app.window1();
    int discoverySocketClosed = 0;
    int connectWinClosed = 0;
    w->shellHooks().closeUDPSocket1 = [&] { ++discoverySocketClosed; };
    w->shellHooks().closeConnectWin = [&] { ++connectWinClosed; };
    chooseSeries(app, Nerka);
    fillProject(w);
    if (tasks == 0)
        w->schedulePage()->setTasks({});
    for (int i = 0; i < tracks; ++i)
        w->trackListbox->addRow({ QString::number(i + 1), QStringLiteral("t.mp4") });
    w->storePlaylistListbox->setCell(0, 0, QStringLiteral("Lobby.pll"));
    w->storePlaylistListbox->setCell(0, 5, playlistSaved ? QStringLiteral("Yes") : QString());
    app.pllHeader = QStringLiteral("Lobby.pll * ");
    app.prjSavedBool = projectSaved;
    app.prjTempHeader = QStringLiteral("show.prj");
    app.prjHeader = QStringLiteral("show.prj * ");
    w->setMainPage(MainPage::Deploy);
    w->Toolbar1->deployItem()->setChecked(true);
    w->moveMarker(398);
    for (int answer : answers)
        m_dialogs->setNextAnswer(answer);

    const bool keptOpen = w->Event_CancelClose();

    QTEST(keptOpen, "keptOpen");
    QTEST(int(m_dialogs->texts().size()), "questions");
    QTEST(w->MainPage(), "page");
    const QStringList texts = m_dialogs->texts();
    const QString playlistQuestion
        = QStringLiteral("Do you want to save changes to \"Lobby.pll\" before closing ?");
    const QString projectQuestion
        = QStringLiteral("Do you want to save changes to \"show.prj\" before closing ?");
    if (tracks && !playlistSaved)
        QCOMPARE(texts.value(0), playlistQuestion);
    else if (!texts.isEmpty())
        QCOMPARE(texts.value(0), projectQuestion);
    if (texts.size() == 2)
        QCOMPARE(texts.value(1), projectQuestion);
    // The page of the last question, with its marker, item and title.
    if (w->MainPage() == 0) {
        QCOMPARE(w->Canvas1->x(), 212);
        QVERIFY(w->Toolbar1->editPlaylistItem()->isChecked());
        QCOMPARE(w->windowTitle(), QStringLiteral("Lobby.pll *  - Marlow 2"));
    } else if (w->MainPage() == 1) {
        QCOMPARE(w->Canvas1->x(), 287);
        QVERIFY(w->Toolbar1->scheduleItem()->isChecked());
        QCOMPARE(w->windowTitle(), QStringLiteral("show.prj *  - Marlow 2"));
    }
    // Only the closing path closes the chooser, the connect dialog and the socket.
    QCOMPARE(discoverySocketClosed, keptOpen ? 0 : 1);
    QCOMPARE(connectWinClosed, keptOpen ? 0 : 1);
}

// File > Quit (Ctrl+Q) and the desktop session's logout ask the save questions too; Cancel
// keeps the program running and cancels the logout.
void TestProjectCommands::quitItemAndLogoutPassTheGuard()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    showSchedulePage(w);
    fillProject(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QAction *quitItem = app.menuBar1()->item(QStringLiteral("FileQuit"));
    QVERIFY(quitItem);
    QCOMPARE(quitItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    m_dialogs->setNextAnswer(3); // Cancel
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(m_dialogs->texts(),
        QStringList { QStringLiteral("Do you want to save changes to \"newprj.prj\" before closing ?") });
    QVERIFY(w->isVisible());

    m_dialogs->clear();
    m_dialogs->setNextAnswer(3);
    QCOMPARE(app.commitData(true), false); // the logout is cancelled
    QCOMPARE(m_dialogs->texts().size(), 1);
    QVERIFY(w->isVisible());
    m_dialogs->clear();
    QCOMPARE(app.commitData(false), true); // no questions allowed: nothing asked
    QVERIFY(m_dialogs->texts().isEmpty());

    m_dialogs->setNextAnswer(2); // Don't Save
    quitItem->trigger();
    QVERIFY(!w->isVisible());
}

// At the desktop session's logout the questions are asked once: when the session then ends
// the program (its quit event), the window closes without asking again. The chooser, the
// connect dialog and the discovery socket stay open until then; a cancelled logout closes
// nothing, and a change made after the logout was allowed asks again. When the logout does
// not happen after all, the answers are spent: the next close asks from the first question.
void TestProjectCommands::logoutAsksOnce_data()
{
    QTest::addColumn<bool>("sessionEnds");
    QTest::newRow("the session ends the program") << true;
    QTest::newRow("the logout does not happen") << false;
}

void TestProjectCommands::logoutAsksOnce()
{
    QFETCH(bool, sessionEnds);
    App app;
    Window1 *w = app.window1();
    int socketClosed = 0;
    int connectWinClosed = 0;
    w->shellHooks().closeUDPSocket1 = [&] { ++socketClosed; };
    w->shellHooks().closeConnectWin = [&] { ++connectWinClosed; };
    chooseSeries(app, Nerka);
    showSchedulePage(w);
    fillProject(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    m_dialogs->setNextAnswer(3); // Cancel: the logout is refused
    QCOMPARE(app.commitData(true), false);
    QCOMPARE(m_dialogs->texts().size(), 1);
    QCOMPARE(socketClosed + connectWinClosed, 0);

    m_dialogs->clear();
    m_dialogs->setNextAnswer(2); // Don't Save: the logout goes on
    QCOMPARE(app.commitData(true), true);
    QCOMPARE(m_dialogs->texts().size(), 1);
    QCOMPARE(socketClosed + connectWinClosed, 0);
    QVERIFY(w->isVisible());

    // The session stayed after all and the operator changed the project: asked again.
    app.needSaveMark(app.prjTempHeader);
    m_dialogs->clear();
    m_dialogs->setNextAnswer(2);
    QCOMPARE(app.commitData(true), true);
    QCOMPARE(m_dialogs->texts().size(), 1);

    m_dialogs->clear();
    if (sessionEnds) {
        // The session ends the program: the window closes without a second question.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QVERIFY(!w->isVisible());
        QVERIFY(m_dialogs->texts().isEmpty());
        QCOMPARE(socketClosed, 1);
        QCOMPARE(connectWinClosed, 1);
        QVERIFY(app.quitRequested());
    } else {
        // The operator closes the window later: the project is still unsaved, so asked.
        m_dialogs->setNextAnswer(3);
        QVERIFY(!w->close());
        QCOMPARE(m_dialogs->texts().size(), 1);
        QVERIFY(w->isVisible());
        QCOMPARE(socketClosed + connectWinClosed, 0);
        // And again at the next close, which Don't Save lets through.
        m_dialogs->clear();
        m_dialogs->setNextAnswer(2);
        QVERIFY(w->close());
        QCOMPARE(m_dialogs->texts().size(), 1);
        QCOMPARE(socketClosed, 1);
        QCOMPARE(connectWinClosed, 1);
    }
}

void TestProjectCommands::quitGuardSavesProject()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    showSchedulePage(w);
    fillProject(w);
    m_dialogs->setNextFileName(w->prjFolder + QStringLiteral("/show.prj"));
    app._SaveAsPRJFile_Action();
    w->schedulePage()->setTasks({ dailyTask(1, QStringLiteral("C.pll")) });
    app.needSaveMark(app.prjTempHeader);
    QVERIFY(!app.prjSavedBool);

    // Save at the project question writes the project file, and the window may close.
    m_dialogs->clear();
    m_dialogs->setNextAnswer(1);
    QCOMPARE(w->Event_CancelClose(), false);
    QVERIFY(app.prjSavedBool);
    QCOMPARE(readProjectFile(app.prjFullPath).playlists.size(), 1);

    // Both documents unsaved, Save at both questions, both saves complete: the window
    // closes, through the guard.
    w->trackListbox->addRow({ QStringLiteral("1"), QStringLiteral("t.mp4") });
    w->storePlaylistListbox->setCell(0, 0, QStringLiteral("Lobby.pll"));
    w->storePlaylistListbox->setCell(0, 1, w->playlistFolder + QStringLiteral("/Lobby.pll"));
    w->storePlaylistListbox->setCell(0, 5, QString());
    app.needSaveMark(app.prjTempHeader);
    m_dialogs->clear();
    m_dialogs->setNextAnswer(1);
    m_dialogs->setNextAnswer(1);
    w->show();
    QVERIFY(w->close());
    QCOMPARE(m_dialogs->texts().size(), 2);
    QVERIFY(QFile::exists(w->playlistFolder + QStringLiteral("/Lobby.pll")));
    QVERIFY(app.prjSavedBool);
}

MARLOW2_GUI_TEST_MAIN(TestProjectCommands)
#include "tst_projectcommands.moc"
