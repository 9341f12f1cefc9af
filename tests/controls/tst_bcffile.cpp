#include "controls/barcodeini.h"
#include "controls/bcffile.h"
#include "core/safefile.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace marlow2;

namespace {

// FileStream's record text in UTF-8: lengths joined by 00, then U+00FF (C3 BF), then
// the records.
QByteArray records(const QByteArray &header, const QByteArray &body)
{
    return header + QByteArray("\xC3\xBF") + body;
}

} // namespace

class TestBcfFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void paths_data()
    {
        QTest::addColumn<QString>("pll");
        QTest::addColumn<QString>("bcf");
        QTest::newRow("lower") << QStringLiteral("/d/Lobby.pll") << QStringLiteral("/d/Lobby.bcf");
        QTest::newRow("upper") << QStringLiteral("/d/show.PLL") << QStringLiteral("/d/show.bcf");
        QTest::newRow("mixed") << QStringLiteral("/d/a.Pll") << QStringLiteral("/d/a.bcf");
        QTest::newRow("no suffix") << QStringLiteral("/d/show") << QStringLiteral("/d/show.bcf");
        QTest::newRow("other suffix") << QStringLiteral("/d/show.bcf") << QStringLiteral("/d/show.bcf.bcf");
        QTest::newRow("pll in folder") << QStringLiteral("/x.pll/y.pll.z") << QStringLiteral("/x.pll/y.pll.z.bcf");
        QTest::newRow("pll folder no suffix") << QStringLiteral("/x.pll/show") << QStringLiteral("/x.pll/show.bcf");
        QTest::newRow("only suffix") << QStringLiteral("/d/.pll") << QStringLiteral("/d/.pll.bcf");
        QTest::newRow("relative") << QStringLiteral("a.pll") << QStringLiteral("a.bcf");
        QTest::newRow("folder only") << QStringLiteral("/d/") << QString();
    }
    void paths()
    {
        QFETCH(QString, pll);
        QFETCH(QString, bcf);
        QCOMPARE(bcfPathFor(pll), bcf);
        QVERIFY(bcfPathFor(pll) != pll);
    }

    void bytes()
    {
        // Three tracks: 10 and 11, none, AB.
        QCOMPARE(bcfData({QStringLiteral("10,11,"), QString(), QStringLiteral("AB,")}),
                 records(QByteArray("1\0" "6\0" "0\0" "3", 7), "310,11,AB,"));
        // An empty playlist: the single record 0.
        QCOMPARE(bcfData({}), records("1", "0"));
        // Lengths count characters, not bytes; seven codes all kept.
        const QString seven = QStringLiteral("é,2,3,4,5,6,7,");
        QCOMPARE(bcfData({seven}), records(QByteArray("1\0" "14", 4), "1" + seven.toUtf8()));
    }

    void roundTrip()
    {
        const QStringList tracks{QStringLiteral("10,11,"), QString(), QStringLiteral("1,2,3,4,5,6,7,"),
                                 QStringView(u"a\u00FF\0b,", 6).toString(), QStringLiteral("✓,")};
        QCOMPARE(parseBcfData(bcfData(tracks)), tracks);
        QVERIFY(parseBcfData(bcfData({})).isEmpty());
    }

    void hostile_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("empty file") << QByteArray() << 3001 << QStringList{};
        QTest::newRow("not a number") << records("1", "x") << 3001 << QStringList{};
        QTest::newRow("negative count") << records("2", "-5") << 3001 << QStringList{};
        QTest::newRow("count beyond records") << records(QByteArray("1\0" "2", 3), "3AB") << 3001
                                              << QStringList{QStringLiteral("AB"), QString(), QString()};
        QTest::newRow("huge count bounded") << records("10", "2147483647") << 4 << QStringList(4);
        QTest::newRow("lengths past the body") << records(QByteArray("1\0" "99", 4), "2A,") << 3001
                                               << QStringList{QStringLiteral("A,"), QString()};
    }
    void hostile()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, limit);
        QFETCH(QStringList, codes);
        QCOMPARE(parseBcfData(data, limit), codes);
        QVERIFY(!isWholeBcfData(data)); // none of them is a file written whole
    }

    // Every file written is whole; every cut of one is not, and says how much was kept.
    void cutFilesAreNotWhole()
    {
        const QStringList tracks{QStringLiteral("10,11,"), QString(), QStringLiteral("caf\u00e9,"),
                                 QStringView(u"a\u00FF\0b,", 6).toString(), QStringLiteral("\u2713,")};
        for (const QStringList &written : {tracks, QStringList(), QStringList(3)}) {
            const QByteArray data = bcfData(written);
            QVERIFY(isWholeBcfData(data));
            for (qsizetype size = 0; size < data.size(); ++size)
                QVERIFY2(!isWholeBcfData(data.left(size)), qPrintable(QString::number(size)));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.bcf"));
        // Cut inside track 4's record: it reads as empty, never as a code cut short.
        QVERIFY(writeFileAtomically(path, bcfData(tracks).chopped(6)));
        QStringList rows(5);
        QCOMPARE(openBcfFile(path, rows), BcfReadStatus::Damaged);
        QCOMPARE(rows, (QStringList{tracks.at(0), QString(), tracks.at(2), QString(), QString()}));
        QCOMPARE(damagedBcfMessage(path, rows),
                 QStringLiteral("The code file ( show.bcf ) could not be read whole: the codes of 2 tracks were kept."));
        DirectTrackCodeStore store;
        int index = 0;
        QCOMPARE(openBcfFile(path, store, index), BcfReadStatus::Damaged);
        QCOMPARE(store.playlist(0), rows);
    }

    // The file is read and parsed in one go where its medium is waited for; the window then
    // takes the codes as they came, the first of them for as many tracks as it has.
    void readGivesTheCodes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.bcf"));
        const QStringList tracks{QStringLiteral("A,"), QString(), QStringLiteral("C1,C2,")};
        QVERIFY(saveBcfFile(path, tracks));
        BcfRead read = readBcfFile(path);
        QCOMPARE(read.status, BcfReadStatus::Read);
        QCOMPARE(read.codes, tracks);
        QStringList rows(2);
        QCOMPARE(takeBcfCodes(read, rows), BcfReadStatus::Read);
        QCOMPARE(rows, tracks.mid(0, 2));

        // Cut inside the last record: that track's codes are not taken.
        QVERIFY(writeFileAtomically(path, bcfData(tracks).chopped(2)));
        read = readBcfFile(path);
        QCOMPARE(read.status, BcfReadStatus::Damaged);
        QCOMPARE(read.codes, (QStringList{tracks.at(0), QString(), QString()}));
    }

    void intoTrackList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.bcf"));
        QVERIFY(saveBcfFile(path, {QStringLiteral("A,"), QStringLiteral("B,")}));

        // Five rows: tracks 1 and 2 get codes, 3 to 5 keep theirs.
        QStringList rows{QString(), QString(), QStringLiteral("c,"), QString(), QString()};
        QCOMPARE(openBcfFile(path, rows), BcfReadStatus::Read);
        QCOMPARE(rows, (QStringList{QStringLiteral("A,"), QStringLiteral("B,"), QStringLiteral("c,"), QString(), QString()}));

        // More records than rows: the extra records go nowhere.
        QStringList one{QString()};
        QCOMPARE(openBcfFile(path, one), BcfReadStatus::Read);
        QCOMPARE(one, QStringList{QStringLiteral("A,")});

        // Missing, or a folder in its place: nothing changes.
        QStringList kept{QStringLiteral("k,")};
        QCOMPARE(openBcfFile(dir.filePath(QStringLiteral("none.bcf")), kept), BcfReadStatus::Missing);
        QDir(dir.path()).mkdir(QStringLiteral("folder.bcf"));
        QCOMPARE(openBcfFile(dir.filePath(QStringLiteral("folder.bcf")), kept), BcfReadStatus::Unreadable);
        QCOMPARE(kept, QStringList{QStringLiteral("k,")});

        // Found regardless of letter case.
        QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("SHOW.BCF"))));
        QStringList again{QString()};
        QCOMPARE(openBcfFile(path, again), BcfReadStatus::Read);
        QCOMPARE(again, QStringList{QStringLiteral("A,")});
    }

    // The project writer's reads: one playlist index per playlist, in order, also for a
    // missing or unreadable file; an earlier project's codes never stay.
    void intoStore()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.bcf"));
        const QString c = dir.filePath(QStringLiteral("c.bcf"));
        QVERIFY(saveBcfFile(a, {QStringLiteral("1,"), QString(), QString(), QStringLiteral("4,")}));
        QVERIFY(saveBcfFile(c, {QStringLiteral("x,"), QStringLiteral("y,")}));
        QDir(dir.path()).mkdir(QStringLiteral("d.bcf"));

        DirectTrackCodeStore store;
        store.setPlaylist(1, {QStringLiteral("old,")});
        int pllBC = 0;
        QCOMPARE(openBcfFile(a, store, pllBC), BcfReadStatus::Read);
        QCOMPARE(openBcfFile(dir.filePath(QStringLiteral("b.bcf")), store, pllBC), BcfReadStatus::Missing);
        QCOMPARE(openBcfFile(c, store, pllBC), BcfReadStatus::Read);
        QCOMPARE(openBcfFile(dir.filePath(QStringLiteral("d.bcf")), store, pllBC), BcfReadStatus::Unreadable);
        QCOMPARE(pllBC, 4);
        QCOMPARE(store.rs232CountArray(0), 4);
        QCOMPARE(store.rs232Array(0, 3), QStringLiteral("4,"));
        QCOMPARE(store.rs232CountArray(1), 0);
        QCOMPARE(store.rs232Array(1, 0), QString());
        QCOMPARE(store.playlist(2), (QStringList{QStringLiteral("x,"), QStringLiteral("y,")}));
        QCOMPARE(store.rs232CountArray(3), 0);

        // The project writer's reads start from an empty store: a project of two
        // playlists leaves nothing of the four above, the missing one included.
        const QList<BcfReadStatus> statuses = openProjectBcfFiles(
            {dir.filePath(QStringLiteral("none.pll")), dir.filePath(QStringLiteral("c.PLL"))}, store);
        QCOMPARE(statuses, (QList<BcfReadStatus>{BcfReadStatus::Missing, BcfReadStatus::Read}));
        DirectTrackCodeStore expected;
        expected.setPlaylist(1, {QStringLiteral("x,"), QStringLiteral("y,")});
        QCOMPARE(store, expected);

        // Beyond index 40 nothing is stored, and nothing else is touched.
        int beyond = DirectTrackCodeStore::kPlaylists;
        const DirectTrackCodeStore before = store;
        openBcfFile(a, store, beyond);
        QCOMPARE(beyond, DirectTrackCodeStore::kPlaylists + 1);
        QVERIFY(store == before);
    }

    // Saving a project: each playlist's .bcf read in table order, then BARCODE.INI from
    // the store; a playlist without .bcf keeps its place with no codes.
    void projectBarcodeInTableOrder()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("First.pll"));
        const QString second = dir.filePath(QStringLiteral("Second.PLL"));
        const QString third = dir.filePath(QStringLiteral("Third.pll"));
        QVERIFY(saveBcfFile(bcfPathFor(first), {QString(), QStringLiteral("12,")}));
        QVERIFY(saveBcfFile(bcfPathFor(third), {QStringLiteral("31,32,")}));

        DirectTrackCodeStore store;
        openProjectBcfFiles({first, second, third}, store);
        QCOMPARE(barcodeIniData(store, 3, {{QStringLiteral("0001"), QStringLiteral("1")}}),
                 QByteArray("### This document is generated by Marlow 2 ###\r\n\r\n[Barcode]\r\n"
                            "BC1=12\r\nBC2=31\r\nBC3=32\r\nBC4=0001\r\n"
                            "[12]\r\nplaylist=0\r\ntrack=1\r\n"
                            "[31]\r\nplaylist=2\r\ntrack=0\r\n"
                            "[32]\r\nplaylist=2\r\ntrack=0\r\n"
                            "[0001]\r\nrs232key=1\r\naction=1\r\n"));
    }

    // The import's writes: one file per playlist from store index c, c moving on.
    void fromStore()
    {
        QTemporaryDir dir;
        DirectTrackCodeStore store;
        store.setPlaylist(0, {QStringLiteral("A,"), QString()});
        store.setPlaylist(1, {QStringLiteral("B,C,")});
        int c = 0;
        const QString first = dir.filePath(QStringLiteral("one.bcf"));
        const QString second = dir.filePath(QStringLiteral("two.bcf"));
        QVERIFY(saveBcfFile(first, store, c));
        QVERIFY(saveBcfFile(second, store, c));
        QCOMPARE(c, 2);
        QCOMPARE(readWholeFile(first).value(), bcfData({QStringLiteral("A,"), QString()}));
        QCOMPARE(readWholeFile(second).value(), bcfData({QStringLiteral("B,C,")}));

        QString error;
        QVERIFY(!saveBcfFile(dir.filePath(QStringLiteral("missing/x.bcf")), store, c, &error));
        QCOMPARE(c, 3);
        QVERIFY(!error.isEmpty());
    }
};

MARLOW2_TEST_MAIN(TestBcfFile)
#include "tst_bcffile.moc"
