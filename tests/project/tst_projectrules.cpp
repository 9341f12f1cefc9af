#include "core/safefile.h"
#include "project/projectfile.h"
#include "project/projectrules.h"
#include "testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace marlow2;

Q_DECLARE_METATYPE(FileNameRule)

class TestProjectRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void seriesRule_data()
    {
        QTest::addColumn<bool>("kipra");
        QTest::addColumn<bool>("lurna");
        QTest::addColumn<bool>("nerka");
        QTest::addColumn<bool>("rokta");
        QTest::addColumn<FileNameRule>("rule");
        QTest::newRow("Kipra") << true << false << false << false << FileNameRule::EightPlusThree;
        QTest::newRow("Lurna") << false << true << false << false << FileNameRule::EightPlusThree;
        QTest::newRow("Nerka") << false << false << true << false << FileNameRule::SixteenPlusThree;
        QTest::newRow("Rokta") << false << false << false << true << FileNameRule::SixteenPlusThree;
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

    void nameLength_data()
    {
        QTest::addColumn<FileNameRule>("rule");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("8+3, 12 characters")
            << FileNameRule::EightPlusThree << QStringLiteral("abcdefgh.prj") << QString();
        QTest::newRow("8+3, 13 characters")
            << FileNameRule::EightPlusThree << QStringLiteral("abcdefghi.prj")
            << QStringLiteral("The filename ( abcdefghi.prj ) must be in 8+3 character format.");
        QTest::newRow("8+3 counts characters, not bytes")
            << FileNameRule::EightPlusThree << QStringLiteral("äöüäöüäö.prj") << QString();
        QTest::newRow("16+3, 20 characters")
            << FileNameRule::SixteenPlusThree << QStringLiteral("abcdefghijklmnop.prj") << QString();
        QTest::newRow("16+3, 21 characters")
            << FileNameRule::SixteenPlusThree << QStringLiteral("abcdefghijklmnopq.prj")
            << QStringLiteral("The filename ( abcdefghijklmnopq.prj ) must be in 16+3 character format.");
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

    void projectFolder_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("folder"); // empty: no location
        QTest::addColumn<QString>("file");
        QTest::newRow("show.prj") << QStringLiteral("/d/PRJ/show.prj") << QStringLiteral("/d/PRJ/show")
                                  << QStringLiteral("/d/PRJ/show/show.prj");
        QTest::newRow("case ignored") << QStringLiteral("/d/SHOW.PRJ") << QStringLiteral("/d/SHOW")
                                      << QStringLiteral("/d/SHOW/SHOW.PRJ");
        QTest::newRow("no extension")
            << QStringLiteral("/d/show") << QStringLiteral("/d/show") << QStringLiteral("/d/show/show");
        QTest::newRow("first .prj only") << QStringLiteral("/d/a.prj.prj") << QStringLiteral("/d/a.prj")
                                         << QStringLiteral("/d/a.prj/a.prj.prj");
        QTest::newRow("root folder") << QStringLiteral("/x.prj") << QStringLiteral("/x")
                                     << QStringLiteral("/x/x.prj");
        QTest::newRow("nothing left") << QStringLiteral("/d/.prj") << QString() << QString();
        QTest::newRow("dot left") << QStringLiteral("/d/..prj") << QString() << QString();
    }
    void projectFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        const std::optional<ProjectLocation> location = projectLocation(chosen);
        QCOMPARE(location.has_value(), !folder.isEmpty());
        if (location) {
            QCOMPARE(location->folderPath, folder);
            QCOMPARE(location->filePath, file);
        }
    }

    void saveAsWritesIntoProjectFolder()
    {
        QTemporaryDir prj;
        const QString chosen = prj.filePath(QStringLiteral("show.prj"));
        QVERIFY(projectFileNameError(QStringLiteral("show.prj"), FileNameRule::SixteenPlusThree).isEmpty());
        const ProjectLocation location = projectLocation(chosen).value();
        QString error;
        QVERIFY2(createProjectFolder(location.folderPath, &error), qPrintable(error));
        QVERIFY(createProjectFolder(location.folderPath)); // an existing folder is reused
        QVERIFY(writeProjectFile(location.filePath,
            scheduleModeData(selectProjectPlaylists({}, {}, {}), QStringLiteral("show.prj"))));
        QVERIFY(QFileInfo(prj.filePath(QStringLiteral("show/show.prj"))).isFile());
        QVERIFY(!QFileInfo::exists(chosen)); // the chosen file beside the folder is not written

        // A file where the folder should go stops the save.
        QVERIFY(writeFileAtomically(prj.filePath(QStringLiteral("taken")), "x"));
        error.clear();
        QVERIFY(!createProjectFolder(
            projectLocation(prj.filePath(QStringLiteral("taken.prj")))->folderPath, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!createProjectFolder(prj.filePath(QStringLiteral("missing/show"))));
    }

    void companionFiles()
    {
        QCOMPARE(projectCompanionFiles(false),
            QStringList({ QStringLiteral("SCHEDULE.INI"), QStringLiteral("BARCODE.INI"),
                QStringLiteral("UPDATE.INI"), QStringLiteral("GETLOG.INI"), QStringLiteral("VIRIZU.INI") }));
        QCOMPARE(projectCompanionFiles(true),
            QStringList({ QStringLiteral("SCHEDULE.INI"), QStringLiteral("BARCODE.INI"),
                QStringLiteral("VIRIZU.INI") }));
    }
};

MARLOW2_TEST_MAIN(TestProjectRules)
#include "tst_projectrules.moc"
