/*
 * Checks the editor's pure rules: number text for the size column and its reading back, the
 * verdict on a dropped file name for each player series, the series chosen by two flags, the
 * clamping of the count and track fields, and the caption texts. Each data-driven slot pairs a
 * _data table with a body that fetches one row and compares results. No slot shares state with
 * another.
 */
#include "playlist/editorrules.h"
#include "testmain.h"

using namespace marlow2;

// Needed so DropSeries can be a QTest column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(DropSeries)

class TestEditorRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cellNumberText()
    {
        // Column 4 holds the size in bytes without an exponent, whatever its size.
        QCOMPARE(numberText(0), QStringLiteral("0"));
        QCOMPARE(numberText(1024), QStringLiteral("1024"));
        QCOMPARE(numberText(12000000), QStringLiteral("12000000"));
        // 1e20 lies beyond the qint64 range and must still print as plain digits.
        QCOMPARE(numberText(1e20), QStringLiteral("100000000000000000000"));
        QCOMPARE(numberText(1.5), QStringLiteral("1.5"));
        // Only leading digits count: the leading space is skipped, reading stops at the letters,
        // and text with no digits gives 0.
        QCOMPARE(cellNumber(QStringLiteral(" 42abc")), 42);
        QCOMPARE(cellNumber(QStringLiteral("abc")), 0);
    }

    void drop_data()
    {
        QTest::addColumn<DropSeries>("series");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("message"); // empty: accepted
        const DropSeries k = DropSeries::Kipra, l = DropSeries::Lurna, n = DropSeries::NerkaRokta;
        const QString fmt = QStringLiteral("Player does not support the ( %1 ) format.");
        const QString len83 = QStringLiteral("The filename ( %1 ) must be in 8+3 character format.");
        const QString len163 = QStringLiteral("The filename ( %1 ) must be in 16+3 character format.");
        const QString spaces = QStringLiteral("The filename ( %1 ) cannot have spaces in the file name.");
        QTest::newRow("Kipra 12 characters") << k << "CLIP0001.MPG" << false << QString();
        // Nine characters, the dot and a three-letter extension make 13, one past the 8+3 limit of
        // 12.
        QTest::newRow("Kipra 13 characters") << k << "CLIP00001.MPG" << false << len83.arg("CLIP00001.MPG");
        QTest::newRow("Kipra mp3") << k << "song.mp3" << false << fmt.arg("song.mp3");
        QTest::newRow("Lurna mp3") << l << "song.mp3" << false << QString();
        QTest::newRow("Lurna 13 characters") << l << "abcdefghi.jpg" << false << len83.arg("abcdefghi.jpg");
        QTest::newRow("Kipra mp4") << k << "a.mp4" << false << fmt.arg("a.mp4");
        QTest::newRow("Lurna ts") << l << "a.ts" << false << fmt.arg("a.ts");
        QTest::newRow("Nerka 20 characters") << n << "abcdefghijklmnop.mpg" << false << QString();
        QTest::newRow("Nerka 21 characters")
            << n << "abcdefghijklmnopq.mpg" << false << len163.arg("abcdefghijklmnopq.mpg");
        QTest::newRow("Rokta ts") << n << "a.ts" << false << QString();
        QTest::newRow("Rokta wmv") << n << "a.wmv" << false << QString();
        QTest::newRow("Rokta mov") << n << "a.mov" << false << QString();
        QTest::newRow("Rokta mp4") << n << "a.mp4" << false << QString();
        QTest::newRow("Rokta mp3") << n << "a.mp3" << false << fmt.arg("a.mp3");
        QTest::newRow("upper-case jpg") << k << "Photo.JPG" << false << QString();
        QTest::newRow("jpeg is not jpg") << n << "a.jpeg" << false << fmt.arg("a.jpeg");
        // The space check comes before the length check: the next row's name is also too long, yet
        // only the spaces message is expected.
        QTest::newRow("space first") << k << "my clip.avi" << false << spaces.arg("my clip.avi");
        QTest::newRow("space before length")
            << k << "a very long name.avi" << false << spaces.arg("a very long name.avi");
        QTest::newRow("two dots") << n << "clip.final.mpg" << false << fmt.arg("clip.final.mpg");
        QTest::newRow("no dot") << n << "clip" << false << fmt.arg("clip");
        // A folder gets the format message even though its extension is one the series accepts for
        // a file.
        QTest::newRow("folder named like media") << n << "movies.mpg" << true << fmt.arg("movies.mpg");
        // Length counts characters, not UTF-8 bytes: "überlänge" is nine characters, so the name
        // has 13.
        QTest::newRow("13 characters beyond ASCII, Kipra") << k << QString::fromUtf8("überlänge.jpg") << false
                                                           << len83.arg(QString::fromUtf8("überlänge.jpg"));
        QTest::newRow("12 characters beyond ASCII")
            << k << QString::fromUtf8("äöüäöüäö.jpg") << false << QString();
        // A control character first, with the text every list gives it.
        const QString control = QStringLiteral("The filename ( %1 ) holds a control character, so it is left out.");
        // The message shows the control character escaped. The next two rows show the control
        // check coming before both the space check and the length check.
        QTest::newRow("line break") << n << "a\nb.jpg" << false << control.arg("a\\nb.jpg");
        QTest::newRow("tab before the space") << k << "a b\tc.jpg" << false << control.arg("a b\\tc.jpg");
        QTest::newRow("DEL in a long name")
            << k << "abcdefghijkl\x7f.mpg" << false << control.arg("abcdefghijkl\\x7f.mpg");
    }
    void drop()
    {
        QFETCH(DropSeries, series);
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, message);
        const DropVerdict verdict = checkDroppedFile(name, series, folder);
        // A drop is accepted exactly when the expected message is empty, so every row checks both
        // fields.
        QCOMPARE(verdict.accepted, message.isEmpty());
        QCOMPARE(verdict.message, message);
    }

    void dropSeriesFromFlags()
    {
        QCOMPARE(dropSeries(true, false), DropSeries::Kipra);
        QCOMPARE(dropSeries(false, true), DropSeries::Lurna);
        QCOMPARE(dropSeries(false, false), DropSeries::NerkaRokta);
        // The extension is lowercased and taken from the first dot on, not the last.
        QCOMPARE(dropExtension(QStringLiteral("clip.final.MPG")), QStringLiteral("final.mpg"));
        QCOMPARE(defaultPlayTime(QStringLiteral("jpg")), QStringLiteral("Second5"));
        QCOMPARE(defaultPlayTime(QStringLiteral("mpg")), QStringLiteral("Time1"));
    }

    void fieldRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("count"); // countFieldRule
        QTest::addColumn<QString>("track"); // trackFieldRule
        // Empty text and text reading as zero both fall back to 1.
        QTest::newRow("empty") << "" << 3 << "1"
                               << "1";
        QTest::newRow("0000") << "0000" << 3 << "1"
                              << "1";
        // 10000 is clamped to 9999 in both fields, even with 20000 rows.
        QTest::newRow("10000") << "10000" << 20000 << "9999"
                               << "9999";
        // The track field is also capped at the row count: 5 with three rows gives 3. With zero
        // rows (next row) no cap applies.
        QTest::newRow("5 of 3") << "5" << 3 << "5"
                                << "3";
        QTest::newRow("12 of none") << "12" << 0 << "12"
                                    << "12";
        QTest::newRow("9999 of 9999") << "9999" << 9999 << "9999"
                                      << "9999";
        // An in-range value keeps its text as typed, leading zeros included.
        QTest::newRow("007 of 10") << "007" << 10 << "007"
                                   << "007";
    }
    void fieldRules()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(QString, count);
        QFETCH(QString, track);
        QCOMPARE(countFieldRule(text), count);
        QCOMPARE(trackFieldRule(text, rows), track);
    }

    void captions()
    {
        // The two flags set bits 64 and 128 independently, so both together give 192.
        QCOMPARE(startUpFlags(false, false), 0);
        QCOMPARE(startUpFlags(false, true), 64);
        QCOMPARE(startUpFlags(true, false), 128);
        QCOMPARE(startUpFlags(true, true), 192);
        // Zero takes the singular "Track", as one does; only two or more take the plural.
        QCOMPARE(trackCountText(0), QStringLiteral("Total: 0 Track"));
        QCOMPARE(trackCountText(1), QStringLiteral("Total: 1 Track"));
        QCOMPARE(trackCountText(2), QStringLiteral("Total: 2 Tracks"));
    }
};

MARLOW2_TEST_MAIN(TestEditorRules)
#include "tst_editorrules.moc"
