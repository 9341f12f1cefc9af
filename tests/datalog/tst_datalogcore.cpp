/*
 * Tests the datalog reader's pure parts, each without a window: hour captions and per-hour play
 * counts, bar sizes and chart scrolling, CSV bytes and suggested names, and the file-name rules
 * and folder scan. Play counts are built from a short "HH NAME" notation turned into datalog text,
 * so each row of counts_data states its plays, the hour asked and the sorted counts expected. The
 * scan test builds a small tree of empty files in a temporary folder and runs scanLogFolder on it
 * with one filter changed at a time, so each later case reads against the settings left by the
 * case before.
 */
#include "core/safefile.h"
#include "datalog/chartgeometry.h"
#include "datalog/csvexport.h"
#include "datalog/logscan.h"
#include "datalog/playstats.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <array>

using namespace marlow2::datalog;

namespace {

using Counts = QList<TrackCount>;

// Plays given as "HH NAME": a play datalog with the line "NAME,HH:00:00" for each.
PlayStatistics statistics(const QStringList &hourAndName)
{
    // For "09 A", mid(3) gives "A" and left(2) gives "09", so the line written is "A,09:00:00"; a
    // key such as "9:" becomes the hour text "9::00:00", which no hour counts.
    QString text;
    for (const QString &p : hourAndName)
        text += p.mid(3) + u',' + p.left(2) + QStringLiteral(":00:00\n");
    return PlayStatistics(readPlayDatalog(text));
}

void touch(const QString &path)
{
    // The parent folders are made first, so a path deep in a tree can be touched in one call;
    // opening for writing leaves an empty file.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class TestDatalogCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hourTexts()
    {
        // 24 asks for the whole day, so its caption spans all hours.
        QCOMPARE(hourFilterText(24), QStringLiteral("00:00 to 23:59"));
        QCOMPARE(hourFilterText(0), QStringLiteral("00:00 to 00:59"));
        QCOMPARE(hourFilterText(9), QStringLiteral("09:00 to 09:59"));
        QCOMPARE(hourFilterText(23), QStringLiteral("23:00 to 23:59"));
    }

    void counts_data()
    {
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<int>("hour");
        QTest::addColumn<Counts>("expected");
        // Each expected list is sorted by name with letter case ignored, not in the order the
        // plays came.
        QTest::newRow("day") << QStringList { "09 A", "10 B", "11 A", "12 C" } << 24
                             << Counts { { "A", 2 }, { "B", 1 }, { "C", 1 } };
        QTest::newRow("hour A3 B1") << QStringList { "09 B", "09 A", "09 A", "09 A" } << 9
                                    << Counts { { "A", 3 }, { "B", 1 } };
        QTest::newRow("hour A1 B2") << QStringList { "09 B", "09 A", "09 B" } << 9
                                    << Counts { { "A", 1 }, { "B", 2 } };
        QTest::newRow("hour A2 B1 C3") << QStringList { "09 C", "09 A", "09 C", "09 B", "09 C", "09 A" } << 9
                                       << Counts { { "A", 2 }, { "B", 1 }, { "C", 3 } };
        QTest::newRow("only that hour")
            << QStringList { "09 A", "10 A", "10 B", "19 A" } << 10 << Counts { { "A", 1 }, { "B", 1 } };
        QTest::newRow("empty hour") << QStringList { "09 A" } << 13 << Counts {};
        // One-digit hours and keys that are no hour count only for the whole day.
        QTest::newRow("9: in no hour") << QStringList { "9: A", "24 A", "xx A" } << 9 << Counts {};
        // The same three plays as the row before: all count for the whole day although none counts
        // for hour 9.
        QTest::newRow("9: in the day")
            << QStringList { "9: A", "24 A", "xx A" } << 24 << Counts { { "A", 3 } };
        // "a" comes before "SONG.MPG" because the order is that of the folded names, and the two
        // writings of song.mpg are counted together.
        QTest::newRow("case ignored") << QStringList { "09 song.mpg", "09 SONG.MPG", "09 a" } << 24
                                      << Counts { { "a", 1 }, { "SONG.MPG", 2 } };
        // Beyond ASCII too, and an ASCII writing in the group of one that is not (the Kelvin
        // sign folds to k), listed in order of the folded names.
        QTest::newRow("case ignored beyond ASCII")
            << QStringList { QStringLiteral("09 \u00c9T\u00c9.MPG"), QStringLiteral("09 K.MPG"),
                   QStringLiteral("09 \u00e9t\u00e9.mpg"), QStringLiteral("09 \u212a.MPG"), "09 Z",
                   QStringLiteral("09 \u00c4"), "09 k.mpg" }
            << 24
            << Counts { { "k.mpg", 3 }, { "Z", 1 }, { QStringLiteral("\u00c4"), 1 },
                   { QStringLiteral("\u00e9t\u00e9.mpg"), 2 } };
        // A track is listed as its last play in the counted hour writes it.
        QTest::newRow("case: the hour's last writing")
            << QStringList { "09 song", "09 SONG", "10 Song" } << 9 << Counts { { "SONG", 2 } };
        QTest::newRow("case: the day's last writing")
            << QStringList { "10 Song", "09 song", "xx SONG" } << 24 << Counts { { "SONG", 3 } };
        // "09 " gives an empty name, which is counted like any other and sorts first.
        QTest::newRow("empty name") << QStringList { "09 ", "09 A", "09 " } << 24
                                    << Counts { { "", 2 }, { "A", 1 } };
        // For the whole day "A\0B" and "AB" are counted as one track, while the hour's count below
        // keeps them apart.
        QTest::newRow("NUL dropped for the day")
            << QStringList { QString::fromUtf8("09 A\0B", 6), "09 AB" } << 24 << Counts { { "AB", 2 } };
        QTest::newRow("NUL kept for an hour") << QStringList { QString::fromUtf8("09 A\0B", 6), "09 AB" } << 9
                                              << Counts { { QString::fromUtf8("A\0B", 3), 1 }, { "AB", 1 } };
    }
    void counts()
    {
        QFETCH(QStringList, played);
        QFETCH(int, hour);
        QFETCH(Counts, expected);
        QCOMPARE(statistics(played).count(hour), expected);
    }

    // Thousands of tracks over the day: each hour's counts and the day's are those of a plain
    // recount of the plays.
    void manyTracks()
    {
        // The fixed seed makes every run draw the same 40000 plays.
        QRandomGenerator random(1214);
        QString text;
        std::array<QMap<QString, int>, 25> expected; // by hour, 24 the whole day
        for (int i = 0; i < 40000; ++i) {
            // Names differ only in their four digits and share one writing, so the QMap's key
            // order matches the folded-name order the counts use.
            const QString name = QStringLiteral("T%1.MPG").arg(random.bounded(5000), 4, 10, QLatin1Char('0'));
            const int hour = int(random.bounded(24));
            text += name + QStringLiteral(",%1:00:00\n").arg(hour, 2, 10, QLatin1Char('0'));
            ++expected[hour][name];
            // Each play counts once for its own hour and once in the slot kWholeDay, the last of
            // the 25.
            ++expected[kWholeDay][name];
        }
        const PlayStatistics stats(readPlayDatalog(text));
        // The whole day is checked along with each of the 24 hours.
        for (int hour = 0; hour <= kWholeDay; ++hour) {
            Counts counts;
            for (auto it = expected[hour].cbegin(); it != expected[hour].cend(); ++it)
                counts.append({ it.key(), it.value() });
            QCOMPARE(stats.count(hour), counts);
        }
    }

    void barLayouts()
    {
        // Rows are listed at both ends of each band that shares a layout: 0 to 4, 5 to 8, 9 to 12,
        // 13 to 16, 17 to 24, and 25 on up to 3000.
        const struct
        {
            int rows;
            BarLayout layout;
        } cases[] = { { 0, { 46, 56, 12 } }, { 4, { 46, 56, 12 } }, { 5, { 24, 34, 10 } },
            { 8, { 24, 34, 10 } }, { 9, { 12, 22, 10 } }, { 12, { 12, 22, 10 } }, { 13, { 10, 20, 10 } },
            { 16, { 10, 20, 10 } }, { 17, { 8, 18, 10 } }, { 24, { 8, 18, 10 } }, { 25, { 6, 14, 10 } },
            { 3000, { 6, 14, 10 } } };
        for (const auto &c : cases)
            QCOMPARE(barLayout(c.rows), c.layout);
        // Each pair of values, such as 5 and 6 or 450 and 451, sits on either side of a change in
        // barLength's result.
        QCOMPARE(barLength(0, 1000), 0);
        QCOMPARE(barLength(5, 1000), 10);
        QCOMPARE(barLength(6, 1000), 6);
        QCOMPARE(barLength(450, 1000), 450);
        QCOMPARE(barLength(451, 1000), 350);
        QCOMPARE(barLength(100000, 1200), 550);
    }

    // 3, 10 and 40 tracks in the smallest window (600 high), and the edge where the bars
    // end exactly at H - 200.
    void scrolling()
    {
        QVERIFY(!chartScrolls(3, 600));
        // The counts in these comments are rows x pitch + 51; 10 rows take pitch 22 from
        // barLayouts, 19 and 20 rows pitch 18.
        QVERIFY(!chartScrolls(10, 600)); // 10 x 22 + 51 = 271
        QVERIFY(!chartScrolls(19, 600)); // 393
        // 411 passes 600 - 200 = 400, so the chart scrolls.
        QVERIFY(chartScrolls(20, 600)); // 411
        // With a height of 611, 411 is exactly H - 200, which does not yet scroll.
        QVERIFY(!chartScrolls(20, 611)); // exactly H - 200
        QVERIFY(chartScrolls(40, 600));
        QCOMPARE(chartScrollMaximum(10, 600), 0);
        // 40 rows of pitch 14: the last bar (top 50 + 39 x 14, 6 high) ends above the axis.
        const int max = chartScrollMaximum(40, 600);
        // 40 x 14 + 51 - 400 = 211, the part of the bars below the 400 that fit.
        QCOMPARE(max, 40 * 14 + 51 - 400);
        QVERIFY(kFirstBarTop + 39 * 14 + 6 - max <= axisY(600));
    }

    void csv()
    {
        // An empty table gives no bytes, not even a line end.
        QCOMPARE(csvBytes({}), QByteArray());
        // Lines end in CR LF; a field is quoted only when it holds a comma, a quote or a line
        // break, a quote inside it is doubled, and a row of two empty fields is a lone comma.
        QCOMPARE(csvBytes({ { "10:00:00", "A.MPG" }, { "", "" }, { "[10:01]", "fail, again" },
                     { "say \"hi\"", "two\nlines" } }),
            QByteArray(
                "10:00:00,A.MPG\r\n,\r\n[10:01],\"fail, again\"\r\n\"say \"\"hi\"\"\",\"two\nlines\"\r\n"));
        // Text is written as UTF-8.
        QCOMPARE(csvBytes({ { QStringLiteral("caf\u00e9"), "x" } }), QByteArray("caf\xc3\xa9,x\r\n"));
        // Every dot of the log's name is dropped and ".csv" appended, so an empty name gives
        // ".csv".
        QCOMPARE(csvSuggestedName(QStringLiteral("00011231.txt")), QStringLiteral("00011231txt.csv"));
        QCOMPARE(csvSuggestedName(QStringLiteral("a.b.txt")), QStringLiteral("abtxt.csv"));
        QCOMPARE(csvSuggestedName(QString()), QStringLiteral(".csv"));
    }

    void names()
    {
        // In the ID family the player is the first four characters and the date the next four; a
        // name with anything after ".txt" has no date.
        QCOMPARE(dateOfName(QStringLiteral("A1B20315.txt"), LogFamily::PlayerId), QStringLiteral("0315"));
        QCOMPARE(dateOfName(QStringLiteral("A1B20315.txtx"), LogFamily::PlayerId), QString());
        QCOMPARE(playerOfName(QStringLiteral("A1B20315.txt"), LogFamily::PlayerId), QStringLiteral("A1B2"));
        QCOMPARE(dateOfName(QStringLiteral("00A0C12345670315.virizu"), LogFamily::PlayerMac),
            QStringLiteral("0315"));
        QCOMPARE(playerOfName(QStringLiteral("00A0C1234567.system"), LogFamily::PlayerMac),
            QStringLiteral("00A0C1234567"));
    }

    // The rule table of the scan, one file name at a time.
    void judge_data()
    {
        QTest::addColumn<int>("family"); // 1 ID, 2 MAC
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("name");
        // Type rows: 0 all types, 1 play datalogs (.txt), 2 .virizu files, 3 .system files.
        QTest::addColumn<int>("verdict"); // 0 listed, 1 skipped, 2 wrong name
        const QString mac = QStringLiteral("00A0C1234567");
        QTest::newRow("id txt") << 1 << 1 << ""
                                << ""
                                << "A1B20315.txt" << 0;
        QTest::newRow("id 11 chars") << 1 << 1 << ""
                                     << ""
                                     << "A1B2031.txt" << 2;
        // Once a date is chosen a wrongly named file is skipped, not counted as a wrong name.
        QTest::newRow("id filtered wrong name") << 1 << 1 << "0315"
                                                << ""
                                                << "notes.rtf" << 1;
        QTest::newRow("id type All lists nothing") << 1 << 0 << ""
                                                   << ""
                                                   << "A1B20315.txt" << 1;
        QTest::newRow("id date") << 1 << 1 << "0315"
                                 << ""
                                 << "A1B20315.txt" << 0;
        QTest::newRow("id other date") << 1 << 1 << "0316"
                                       << ""
                                       << "A1B20315.txt" << 1;
        QTest::newRow("id player, case ignored") << 1 << 1 << ""
                                                 << "a1b2"
                                                 << "A1B20315.txt" << 0;
        QTest::newRow("mac all txt") << 2 << 0 << ""
                                     << "" << mac + "0315.txt" << 0;
        QTest::newRow("mac all virizu") << 2 << 0 << ""
                                        << "" << mac + "0315.virizu" << 0;
        QTest::newRow("mac all system") << 2 << 0 << ""
                                        << "" << mac + ".system" << 0;
        // A 23-character name whose suffix only begins with ".txt" is still listed.
        QTest::newRow("mac all txt of 23") << 2 << 0 << ""
                                           << "" << mac + "0315.txtabc" << 0;
        QTest::newRow("mac all wrong") << 2 << 0 << ""
                                       << ""
                                       << "memo.doc" << 2;
        // A .system file has no date in its name, so any chosen date skips it.
        QTest::newRow("mac all dated system") << 2 << 0 << "0315"
                                              << "" << mac + ".system" << 1;
        QTest::newRow("mac txt row, virizu") << 2 << 1 << ""
                                             << "" << mac + "0315.virizu" << 1;
        QTest::newRow("mac virizu row") << 2 << 2 << ""
                                        << "" << mac + "0315.virizu" << 0;
        QTest::newRow("mac system row") << 2 << 3 << "" << mac << mac + ".system" << 0;
        QTest::newRow("mac system row dated") << 2 << 3 << "0315"
                                              << "" << mac + ".system" << 1;
        QTest::newRow("mac upper TXT") << 2 << 1 << ""
                                       << "" << mac + "0315.TXT" << 0;
    }
    void judge()
    {
        QFETCH(int, family);
        QFETCH(int, type);
        QFETCH(QString, date);
        QFETCH(QString, player);
        QFETCH(QString, name);
        QFETCH(int, verdict);
        // A filter counts as chosen only when the row gives it a text.
        const ScanSettings s { LogFamily(family), type, !date.isEmpty(), date, !player.isEmpty(), player };
        QCOMPARE(int(judgeName(name, s)), verdict);
    }

    // Two players over three days, nested folders, a wrongly named file and a link loop.
    void scan()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString a = QStringLiteral("00A0C1234567"), b = QStringLiteral("00A0C7654321");
        touch(root + "/" + a + "0315.txt");
        touch(root + "/" + a + ".system");
        touch(root + "/May/" + b + "0315.virizu");
        touch(root + "/May/notes.rtf");
        touch(root + "/May/week1/" + a + "0316.txt");
        touch(root + "/May/week1/" + b + "0317.txt");
        touch(root + "/.hidden.txt");
        // The link makes May a folder of its own sub-folder; the scan still ends and lists no file
        // twice.
        QVERIFY(QFile::link(root + "/May", root + "/May/week1/loop"));
        QVERIFY(QFile::link(root + "/May/" + b + "0315.virizu", root + "/Z" + b + "0315.txtlink"));

        ScanSettings s { LogFamily::PlayerMac, AllTypes, false, {}, false, {} };
        ScanResult r = scanLogFolder(root, s);
        // Rows are relative paths in plain character order, which puts ".system" before
        // "0315.txt"; the hidden file is not listed.
        QCOMPARE(r.rows,
            (QStringList { a + ".system", a + "0315.txt", "May/" + b + "0315.virizu",
                "May/week1/" + a + "0316.txt", "May/week1/" + b + "0317.txt" }));
        QVERIFY(r.wrongName); // notes.rtf and the linked file's 24-character name
        QCOMPARE(r.players, (QStringList { a, b }));
        QCOMPARE(r.dates, (QStringList { "0315", "0316", "0317" }));

        s.dateChosen = true;
        s.date = QStringLiteral("0315");
        r = scanLogFolder(root, s);
        QCOMPARE(r.rows, (QStringList { a + "0315.txt", "May/" + b + "0315.virizu" }));
        // With a date chosen no wrong name is reported and no players or dates are gathered.
        QVERIFY(!r.wrongName && r.dates.isEmpty() && r.players.isEmpty());

        s.playerChosen = true;
        s.player = b;
        QCOMPARE(scanLogFolder(root, s).rows, (QStringList { "May/" + b + "0315.virizu" }));
        // The player's only 0315 file is a .virizu file, so the play-datalog row finds none.
        s.typeRow = PlayDatalogs;
        QCOMPARE(scanLogFolder(root, s).rows, QStringList());
        s.dateChosen = false;
        // Without the date the player's play datalog of 0317 is found.
        QCOMPARE(scanLogFolder(root, s).rows, (QStringList { "May/week1/" + b + "0317.txt" }));
        // The date stays unchosen from the case before, so a.system, which has no date, is listed.
        s.typeRow = SystemFiles;
        s.player = a;
        QCOMPARE(scanLogFolder(root, s).rows, (QStringList { a + ".system" }));

        // The Kipra rule on the same tree: no file fits, every file is a wrong name.
        const ScanResult id
            = scanLogFolder(root, { LogFamily::PlayerId, PlayDatalogs, false, {}, false, {} });
        QVERIFY(id.rows.isEmpty() && id.wrongName);
        // Default settings list nothing.
        QVERIFY(scanLogFolder(root, {}).rows.isEmpty());
        // A folder that does not exist gives an empty result, not a failure.
        QVERIFY(scanLogFolder(root + "/missing", s).rows.isEmpty());
        // A scan no longer wanted walks no further.
        const std::atomic<bool> stopped { true };
        // The stop flag is set before the scan starts, so nothing at all is listed.
        QVERIFY(scanLogFolder(root, { LogFamily::PlayerMac, AllTypes, false, {}, false, {} }, &stopped)
                    .rows.isEmpty());
    }
};

MARLOW2_TEST_MAIN(TestDatalogCore)
#include "tst_datalogcore.moc"
