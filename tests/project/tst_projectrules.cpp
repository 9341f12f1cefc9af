/*
 * Checks the project rules around saving. A file-name rule is chosen from four series flags and
 * gives a length message for a name. A chosen path is turned into a project folder holding a file
 * of the same name. Save As decides where to write, given the project folders on disk, and the
 * offered file name and the companion file lists are checked last. The Save As tests create real
 * folders and files in temporary directories, so the rules are checked against what is on disk.
 */
#include "core/safefile.h"
#include "project/projectfile.h"
#include "project/projectrules.h"
#include "testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace marlow2;

// FileNameRule is registered so that QTest data columns can carry it.
Q_DECLARE_METATYPE(FileNameRule)

class TestProjectRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row sets at most one series flag, and the rule follows the flag that is set.
    void seriesRule_data()
    {
        QTest::addColumn<bool>("kipra");
        QTest::addColumn<bool>("lurna");
        QTest::addColumn<bool>("nerka");
        QTest::addColumn<bool>("rokta");
        QTest::addColumn<FileNameRule>("rule");
        // Kipra and Lurna allow 8 characters, a dot and 3 characters.
        QTest::newRow("Kipra") << true << false << false << false << FileNameRule::EightPlusThree;
        QTest::newRow("Lurna") << false << true << false << false << FileNameRule::EightPlusThree;
        // Nerka and Rokta allow 16 characters, a dot and 3 characters.
        QTest::newRow("Nerka") << false << false << true << false << FileNameRule::SixteenPlusThree;
        QTest::newRow("Rokta") << false << false << false << true << FileNameRule::SixteenPlusThree;
        // With no flag set there is no length rule.
        QTest::newRow("no series") << false << false << false << false << FileNameRule::None;
    }
    void seriesRule()
    {
        QFETCH(bool, kipra);
        QFETCH(bool, lurna);
        QFETCH(bool, nerka);
        QFETCH(bool, rokta);
        QFETCH(FileNameRule, rule);
        QCOMPARE(projectFileNameRule(kipra, lurna, nerka, rokta), rule);
    }

    // The message column is empty when the name passes, and otherwise holds the exact text with
    // the name quoted.
    void nameLength_data()
    {
        QTest::addColumn<FileNameRule>("rule");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // 8 + 1 + 3 = 12 characters is the longest name that passes.
        QTest::newRow("8+3, 12 characters")
            << FileNameRule::EightPlusThree << QStringLiteral("abcdefgh.prj") << QString();
        // One character over the limit gives the message, with the name quoted between spaced
        // parentheses.
        QTest::newRow("8+3, 13 characters")
            << FileNameRule::EightPlusThree << QStringLiteral("abcdefghi.prj")
            << QStringLiteral("The filename ( abcdefghi.prj ) must be in 8+3 character format.");
        // Each umlaut takes two UTF-8 bytes, so the name is 20 bytes long, but only its 12
        // characters count.
        QTest::newRow("8+3 counts characters, not bytes")
            << FileNameRule::EightPlusThree << QStringLiteral("äöüäöüäö.prj") << QString();
        // 16 + 1 + 3 = 20 characters, the longest name that passes under 16+3.
        QTest::newRow("16+3, 20 characters")
            << FileNameRule::SixteenPlusThree << QStringLiteral("abcdefghijklmnop.prj") << QString();
        QTest::newRow("16+3, 21 characters")
            << FileNameRule::SixteenPlusThree << QStringLiteral("abcdefghijklmnopq.prj")
            << QStringLiteral("The filename ( abcdefghijklmnopq.prj ) must be in 16+3 character format.");
        // Without a rule, even 60 characters give no message.
        QTest::newRow("no rule") << FileNameRule::None << QString(QLatin1String("x")).repeated(60)
                                 << QString();
    }
    void nameLength()
    {
        QFETCH(FileNameRule, rule);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QCOMPARE(projectFileNameError(name, rule), message);
    }

    // The folder is the chosen path with one ".prj" stripped, and the file is the chosen file name
    // inside that folder. An empty folder column means no location.
    void projectFolder_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("folder"); // empty: no location
        QTest::addColumn<QString>("file");
        QTest::newRow("show.prj") << QStringLiteral("/d/PRJ/show.prj") << QStringLiteral("/d/PRJ/show")
                                  << QStringLiteral("/d/PRJ/show/show.prj");
        QTest::newRow("case ignored") << QStringLiteral("/d/SHOW.PRJ") << QStringLiteral("/d/SHOW")
                                      << QStringLiteral("/d/SHOW/SHOW.PRJ");
        // Without the extension the chosen path itself becomes the folder, and the file inside it
        // carries no extension.
        QTest::newRow("no extension")
            << QStringLiteral("/d/show") << QStringLiteral("/d/show") << QStringLiteral("/d/show/show");
        // Only the last ".prj" is stripped, so the folder keeps "a.prj".
        QTest::newRow("first .prj only") << QStringLiteral("/d/a.prj.prj") << QStringLiteral("/d/a.prj")
                                         << QStringLiteral("/d/a.prj/a.prj.prj");
        QTest::newRow("root folder") << QStringLiteral("/x.prj") << QStringLiteral("/x")
                                     << QStringLiteral("/x/x.prj");
        // Stripping leaves no name, so there is no location.
        QTest::newRow("nothing left") << QStringLiteral("/d/.prj") << QString() << QString();
        // A folder named "." is refused as well.
        QTest::newRow("dot left") << QStringLiteral("/d/..prj") << QString() << QString();
    }
    void projectFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        // The presence of a location must match whether the row expects a folder.
        const std::optional<ProjectLocation> location = projectLocation(chosen);
        QCOMPARE(location.has_value(), !folder.isEmpty());
        if (location) {
            QCOMPARE(location->folderPath, folder);
            QCOMPARE(location->filePath, file);
        }
    }

    // The file goes into the new folder, not to the path the dialog chose.
    void saveAsWritesIntoProjectFolder()
    {
        QTemporaryDir prj;
        const QString chosen = prj.filePath(QStringLiteral("show.prj"));
        // "show.prj" is 8 characters, well within 16+3, so the name check passes.
        QVERIFY(projectFileNameError(QStringLiteral("show.prj"), FileNameRule::SixteenPlusThree).isEmpty());
        const ProjectLocation location = projectLocation(chosen).value();
        QString error;
        // createProjectFolder reports why it failed through error, which is shown if this check
        // fails.
        QVERIFY2(createProjectFolder(location.folderPath, &error), qPrintable(error));
        QVERIFY(createProjectFolder(location.folderPath)); // an existing folder is reused
        QVERIFY(writeProjectFile(location.filePath,
            scheduleModeData(selectProjectPlaylists({}, {}, {}), QStringLiteral("show.prj"))));
        // The file is named as chosen and sits inside the folder.
        QVERIFY(QFileInfo(prj.filePath(QStringLiteral("show/show.prj"))).isFile());
        QVERIFY(!QFileInfo::exists(chosen)); // the chosen file beside the folder is not written

        // A file where the folder should go stops the save.
        QVERIFY(writeFileAtomically(prj.filePath(QStringLiteral("taken")), "x"));
        error.clear();
        // A plain file already holds the path "taken", so the folder cannot be made and an error
        // text is set.
        QVERIFY(!createProjectFolder(
            projectLocation(prj.filePath(QStringLiteral("taken.prj")))->folderPath, &error));
        QVERIFY(!error.isEmpty());
        // The folder is not made when its parent "missing" does not exist.
        QVERIFY(!createProjectFolder(prj.filePath(QStringLiteral("missing/show"))));
    }

    // What Save As writes for the path its dialog chose, among saved projects: a project is
    // never written inside the folder of another.
    void saveAsTarget_data()
    {
        QTest::addColumn<QString>("chosen"); // below the test's folder
        QTest::addColumn<QString>("file"); // the project file written; empty: nothing
        QTest::addColumn<bool>("folderChosen");
        QTest::addColumn<QString>("enclosing");
        // Choosing a project folder writes its existing project file and sets folderChosen.
        QTest::newRow("a project's folder") << "PRJ/r1"
                                            << "PRJ/r1/r1.prj" << true << "";
        // The existing file's capitals are kept.
        QTest::newRow("its project file in capitals") << "PRJ/R2"
                                                      << "PRJ/R2/R2.PRJ" << true << "";
        // Choosing the project's own file inside its folder writes that file, and folderChosen
        // stays false.
        QTest::newRow("the project's own name inside it") << "PRJ/r1/r1.prj"
                                                          << "PRJ/r1/r1.prj" << false << "";
        QTest::newRow("its own name in capitals") << "PRJ/r1/R1.PRJ"
                                                  << "PRJ/r1/r1.prj" << false << "";
        // A project folder refuses a file of any other name: there is no location, and
        // enclosingProject names the folder.
        QTest::newRow("another name inside it") << "PRJ/r1/r2.prj"
                                                << "" << false << "r1";
        // The name without ".prj" inside its own folder still resolves to the existing r1.prj.
        QTest::newRow("its own name without .prj") << "PRJ/r1/r1"
                                                   << "PRJ/r1/r1.prj" << false << "";
        // Any depth below a project folder is refused in the same way.
        QTest::newRow("deeper inside it") << "PRJ/r1/sub/x.prj"
                                          << "" << false << "r1";
        // A folder without a matching project file is treated as a chosen name without extension,
        // so a folder of the same name is made inside it.
        QTest::newRow("a plain folder") << "PRJ/plain"
                                        << "PRJ/plain/plain" << false << "";
        // Inside a plain folder the usual rule applies and a new project folder is made.
        QTest::newRow("inside a plain folder") << "PRJ/plain/x.prj"
                                               << "PRJ/plain/x/x.prj" << false << "";
        // A new name beside the existing projects gets its own folder.
        QTest::newRow("beside projects") << "PRJ/r3.prj"
                                         << "PRJ/r3/r3.prj" << false << "";
        // The folder's name and its project file's compare in any letter case.
        QTest::newRow("a folder whose project file is in capitals") << "PRJ/Up"
                                                                    << "PRJ/Up/UP.PRJ" << true << "";
        // "up" resolves to the existing "UP.PRJ" because the names compare in any case.
        QTest::newRow("its name in lower case inside it") << "PRJ/Up/up"
                                                          << "PRJ/Up/UP.PRJ" << false << "";
        // enclosingProject keeps the folder's own spelling, "Up".
        QTest::newRow("another name inside it, any case") << "PRJ/Up/down"
                                                          << "" << false << "Up";
        // A .prj file of another name does not make a folder a project's.
        QTest::newRow("a folder with another project file") << "PRJ/odd/x.prj"
                                                            << "PRJ/odd/x/x.prj" << false << "";
    }
    // Every row is checked against the same layout of folders and files set up below.
    void saveAsTarget()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, file);
        QFETCH(bool, folderChosen);
        QFETCH(QString, enclosing);
        QTemporaryDir dir;
        // The files hold only "x", so a folder counts as a project's by its file names alone, not
        // by what the files contain.
        for (const char *path : { "PRJ/r1/r1.prj", "PRJ/r1/SCHEDULE.INI", "PRJ/R2/R2.PRJ", "PRJ/Up/UP.PRJ",
                 "PRJ/odd/other.prj" }) {
            QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(QLatin1String(path))).path()));
            QVERIFY(writeFileAtomically(dir.filePath(QLatin1String(path)), "x"));
        }
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("PRJ/r1/sub")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("PRJ/plain")));
        // r1 holds r1.prj, a file named after the folder.
        QVERIFY(isProjectFolder(dir.filePath(QStringLiteral("PRJ/r1"))));
        // PRJ holds no PRJ.prj, so it is not a project folder.
        QVERIFY(!isProjectFolder(dir.filePath(QStringLiteral("PRJ"))));

        // The target may carry no location, and enclosingProject then names the project folder
        // that refused the path.
        const SaveAsTarget target = projectSaveAsTarget(dir.filePath(chosen));
        QCOMPARE(target.location.has_value(), !file.isEmpty());
        if (target.location) {
            QCOMPARE(target.location->filePath, dir.filePath(file));
            QCOMPARE(target.location->folderPath, QFileInfo(dir.filePath(file)).path());
        }
        // folderChosen is true only when the chosen path is itself a project folder.
        QCOMPARE(target.folderChosen, folderChosen);
        QCOMPARE(target.enclosingProject, enclosing);
    }

    // Save As and the project export offer the project's file name with ".prj", which the
    // name keeps from then on; ".prj" in any letter case counts.
    void offeredName_data()
    {
        // Each row gives the window header, the file name kept afterwards, and the name offered
        // for saving.
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("offered");
        // A name that ends in ".prj" is offered unchanged.
        QTest::newRow("untitled") << "newprj.prj"
                                  << "newprj.prj"
                                  << "newprj.prj";
        QTest::newRow("saved") << "show.prj"
                               << "show.prj"
                               << "show.prj";
        QTest::newRow("in capitals") << "SHOW.PRJ"
                                     << "SHOW.PRJ"
                                     << "SHOW.PRJ";
        QTest::newRow("mixed case") << "Show.Prj"
                                    << "Show.Prj"
                                    << "Show.Prj";
        // ".prj" is added when the header has no extension.
        QTest::newRow("without extension") << "show"
                                           << "show"
                                           << "show.prj";
        // The trailing " * " after the name is not part of the offered name.
        QTest::newRow("changed") << "SHOW.PRJ * "
                                 << "SHOW.PRJ"
                                 << "SHOW.PRJ";
    }
    // The offered name is compared with the row's kept file name, which must be the same in every
    // row.
    void offeredName()
    {
        QFETCH(QString, header);
        QFETCH(QString, fileName);
        QFETCH(QString, offered);
        QCOMPARE(offeredProjectFileName(header, fileName), offered);
        // Shows that the name kept afterwards is the one offered, ".prj" included.
        QCOMPARE(fileName, offered);
    }

    // Companion file lists for both values of the flag, compared in order.
    void companionFiles()
    {
        // With false, there are five files, SCHEDULE.INI and BARCODE.INI first, as in the header
        // written by the project file.
        QCOMPARE(projectCompanionFiles(false),
            QStringList({ QStringLiteral("SCHEDULE.INI"), QStringLiteral("BARCODE.INI"),
                QStringLiteral("UPDATE.INI"), QStringLiteral("GETLOG.INI"), QStringLiteral("VIRIZU.INI") }));
        // With true, UPDATE.INI and GETLOG.INI are left out, and the other three keep their order.
        QCOMPARE(projectCompanionFiles(true),
            QStringList({ QStringLiteral("SCHEDULE.INI"), QStringLiteral("BARCODE.INI"),
                QStringLiteral("VIRIZU.INI") }));
    }
};

MARLOW2_TEST_MAIN(TestProjectRules)
#include "tst_projectrules.moc"
