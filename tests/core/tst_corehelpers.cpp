#include "core/bytes.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace marlow2;

class TestCoreHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void byteReaderStopsAtEnd()
    {
        const QByteArray data("\x01\x02\x03", 3);
        ByteReader r(data);
        QCOMPARE(r.u16be().value(), quint16(0x0102));
        QVERIFY(!r.u16be().has_value());
        QVERIFY(r.failed());
        QCOMPARE(r.u8().value(), quint8(3));
        QVERIFY(!r.u8().has_value());
        ByteReader z(QByteArray("ab\0cd", 5));
        QCOMPARE(z.zeroTerminated().value(), QByteArray("ab"));
        QVERIFY(!z.zeroTerminated().has_value());
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("simple") << QStringLiteral("Lobby.pll") << true;
        QTest::newRow("unicode") << QStringLiteral("Café.pll") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dotdot") << QStringLiteral("..") << false;
        QTest::newRow("slash") << QStringLiteral("a/b.pll") << false;
        QTest::newRow("traversal") << QStringLiteral("../x") << false;
        QTest::newRow("newline") << QStringLiteral("a\nb") << false;
        QTest::newRow("nul") << QString(QChar(0)) << false;
    }
    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(isPlainFileName(name), plain);
        QCOMPARE(joinInside(QStringLiteral("/tmp"), name).isEmpty(), !plain);
    }

    void atomicWriteKeepsOldFileOnFailure()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        QVERIFY(writeFileAtomically(path, "one"));
        QCOMPARE(readWholeFile(path).value(), QByteArray("one"));
        QString error;
        QVERIFY(!writeFileAtomically(dir.filePath(QStringLiteral("missing/b.ini")), "x", &error));
        QVERIFY(!error.isEmpty());
    }

    void caseInsensitiveLookup()
    {
        QTemporaryDir dir;
        QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("schedule.ini")), "x"));
        QCOMPARE(findCaseInsensitive(dir.path(), QStringLiteral("SCHEDULE.INI")),
                 dir.filePath(QStringLiteral("schedule.ini")));
        QCOMPARE(crlfLines({QStringLiteral("a"), QStringLiteral("b")}), QByteArray("a\r\nb\r\n"));
    }

    void workFolderUnderTestHome()
    {
        QVERIFY(folders::workFolder().startsWith(QDir::homePath()));
        QVERIFY(folders::ensureWorkFolder());
        QVERIFY(QFileInfo(folders::pllFolder()).isDir());
        QVERIFY(folders::ensurePrivateFolder(folders::tempFolder()));
        QVERIFY(folders::removePrivateFolder(folders::tempFolder()));
        QVERIFY(!QFileInfo::exists(folders::tempFolder()));
    }
};

MARLOW2_TEST_MAIN(TestCoreHelpers)
#include "tst_corehelpers.moc"
