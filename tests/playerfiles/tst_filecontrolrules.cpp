// The player-file page's plain rules: pictures and texts of the lists, the host text, the
// names an upload writes afresh, drop names and the bytes of the small files.

#include "deploy/generatedfiles.h"
#include "playerfiles/filecontrolrules.h"
#include "testmain.h"

using namespace marlow2;
using namespace marlow2::filecontrol;

class TestFileControlRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::newRow("upper case") << "CLIP.MPG"
                                    << "MPGicon";
        QTest::newRow("mp4") << "Clip.MP4"
                             << "AVIicon";
        QTest::newRow("first dot") << "my.clip.mp4"
                                   << "INIicon";
        QTest::newRow("whole name") << "mov"
                                    << "MOVicon";
        QTest::newRow("ts alone") << "ts"
                                  << "MPGicon";
        QTest::newRow("other") << "README"
                               << "INIicon";
        QTest::newRow("jpg") << "a.jpg"
                             << "PhotoIcon";
    }
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        QCOMPARE(rowPictureName(name), picture);
    }

    void texts()
    {
        QCOMPARE(remoteNameText(QStringLiteral("USR.kp4")), QStringLiteral("Temp file"));
        QCOMPARE(remoteNameText(QStringLiteral("pwd.kp4")), QStringLiteral("Temp file"));
        QCOMPARE(remoteNameText(QStringLiteral("pwd.kp40")), QStringLiteral("pwd.kp40"));
        QCOMPARE(portLineText(false, 0, QStringLiteral("127.0.0.1"), QStringLiteral("/")),
            QStringLiteral("Player Port: 0 File - 127.0.0.1/"));
        QCOMPARE(portLineText(true, 2, QStringLiteral("h"), QStringLiteral("/media")),
            QStringLiteral("Server Port: 2 Files - h/media"));
        QCOMPARE(hostFromText(QStringLiteral("FTP://box.local")), QStringLiteral("box.local"));
        QCOMPARE(hostFromText(QStringLiteral("abcftp://x")), QStringLiteral("abcx"));
        QCOMPARE(hostFromText(QStringLiteral("ftp://")), QString());
        QCOMPARE(hostFromText(QStringLiteral("box")), QStringLiteral("box"));
        QCOMPARE(portNumber(QStringLiteral("021x")), 21);
        QCOMPARE(portNumber(QString()), 0);
        QCOMPARE(uploadTargetFolder(false, QStringLiteral("/x")), QStringLiteral("/media/"));
        QCOMPARE(uploadTargetFolder(true, QStringLiteral("/")), QStringLiteral("/"));
        QCOMPARE(uploadTargetFolder(true, QStringLiteral("/shows")), QStringLiteral("/shows/"));
    }

    void dropNames()
    {
        QCOMPARE(dropNameMessage(QStringLiteral("1234567890123456.890")), QString()); // 20 characters
        QCOMPARE(dropNameMessage(QStringLiteral("123456789012345678.901")),
            QStringLiteral("The filename ( 123456789012345678.901 ) must be in 16+3 character format."));
        QCOMPARE(dropNameMessage(QStringLiteral("a very long name with blanks.mpg")),
            QStringLiteral(
                "The filename ( a very long name with blanks.mpg ) cannot have spaces in the file name."));
    }

    void generatedRows()
    {
        using deploy::GeneratedKind;
        using Kind = std::optional<GeneratedKind>;
        QCOMPARE(generatedFileOf(QStringLiteral(" SCHEDULE.INI "), QStringLiteral("/x"), false),
            Kind(GeneratedKind::Schedule));
        QCOMPARE(deploy::generatedFile(GeneratedKind::Schedule).name, u"SCHEDULE.INI");
        QCOMPARE(
            generatedFileOf(QStringLiteral("default.prj"), QString(), false), Kind(GeneratedKind::Project));
        QCOMPARE(generatedFileOf(QStringLiteral("MY.PLL"), QString(), true), Kind(GeneratedKind::Playlist));
        QCOMPARE(generatedFileOf(QStringLiteral("MY.PLL"), QString(), false), Kind());
        QCOMPARE(generatedFileOf(QStringLiteral("MY.PLL"), QStringLiteral("/p/my.pll"), true), Kind());
        QCOMPARE(generatedFileOf(QStringLiteral("MY.LIST.PLL"), QString(), true), Kind());
        QCOMPARE(generatedFileOf(QStringLiteral("a.mpg"), QString(), true), Kind());
        // UPDATE.INI and GETLOG.INI go by card or drive only.
        QCOMPARE(generatedFileOf(QStringLiteral("UPDATE.INI"), QString(), true), Kind());
    }

    void smallFiles()
    {
        QCOMPARE(rebootFileBytes(), QByteArray("Reboot File\n"));
        QCOMPARE(loginFileBytes(QStringLiteral("new pass ")), QByteArray("new pass \n"));
        QVERIFY(isSendable(QStringLiteral("a b")));
        QVERIFY(!isSendable(QStringLiteral("a\rb")));
        QVERIFY(!isSendable(QStringLiteral("a\nb")));
        QVERIFY(!isSendable(QString(QChar(0))));
    }
};

MARLOW2_TEST_MAIN(TestFileControlRules)
#include "tst_filecontrolrules.moc"
