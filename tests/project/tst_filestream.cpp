/*
 * Checks FileStream, a list of numbered text fields (field 1 first) kept as one record text. The
 * text holds each field's length in code points, split by NUL with the last length closed by
 * U+00FF, then all the field bodies back to back, stored as UTF-8. The tests write and read fields
 * by number and compare the encoded bytes with fixed arrays in both directions. They also feed
 * damaged and random input to the decoder, and check the typed readers and writers and the
 * folder-item pair built on the string fields.
 */
#include "project/filestream.h"
#include "testmain.h"

#include <QRandomGenerator>

#include <limits>

using namespace marlow2;

namespace {
// The bytes of a string literal, embedded NULs included.
template<qsizetype N> QByteArray bytes(const char (&data)[N])
{
    // N counts the literal's closing NUL, so N - 1 keeps every byte of the text, including NULs in
    // the middle where a plain const char * constructor would stop.
    return QByteArray(data, N - 1);
}
} // namespace

class TestFileStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A fresh stream holds no fields and formats as the U+00FF closer alone; its field count grows
    // only when a field number past the end is written.
    void fieldsGrowOnlyByWritesBeyondTheEnd()
    {
        FileStream fs;
        QCOMPARE(fs.formatData(), QString(QChar(0xFF)));
        QCOMPARE(fs.fieldCount(), 0);

        // Writing field 5 pads fields 1 to 4 with empty strings, so the text has five lengths:
        // four zeros split by NUL, then 1 closed by U+00FF, then the single body x.
        fs.writeString(5, QStringLiteral("x"));
        QCOMPARE(fs.fieldCount(), 5);
        QCOMPARE(fs.toUtf8(),
            bytes("0\0"
                  "0\0"
                  "0\0"
                  "0\0"
                  "1\xC3\xBF"
                  "x"));

        // Field 2 is written after field 7 exists, so it is replaced in place and the count stays
        // 7.
        fs.writeString(7, QStringLiteral("y"));
        fs.writeString(2, QStringLiteral("z"));
        QCOMPARE(fs.fieldCount(), 7);
        QCOMPARE(fs.readString(2), QStringLiteral("z"));

        // parseData replaces the whole field list: three fields after it, and field 7 now reads as
        // empty instead of y.
        fs.parseData(FileStream::formatRecordText({ QStringLiteral("a"), QStringLiteral("b"), QString() }));
        QCOMPARE(fs.fieldCount(), 3);
        QCOMPARE(fs.readString(7), QString());

        // close empties the stream; reads of any field number then return an empty string.
        fs.close();
        QCOMPARE(fs.fieldCount(), 0);
        QCOMPARE(fs.readString(1), QString());
    }

    // The bytes the players and earlier runs read: lengths in code points, UTF-8 on disk.
    void goldenBytes_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("expected");
        // Lengths 2, 0 and 3 give the bodies 60, empty and a,b; the comma needs no escape because
        // only the lengths mark where a body ends.
        QTest::newRow("ascii") << QStringList { QStringLiteral("60"), QString(), QStringLiteral("a,b") }
                               << bytes("2\0"
                                        "0\0"
                                        "3\xC3\xBF"
                                        "60a,b");
        // Lengths count code points, not bytes or UTF-16 units: Café is 4 though é takes two
        // bytes, and U+1F600 is 1 though it is a surrogate pair in QString and four bytes on disk.
        QTest::newRow("beyond ascii")
            << QStringList { QStringLiteral("Café"), QStringLiteral("日本"), QStringLiteral("\U0001F600") }
            << bytes("4\0"
                     "2\0"
                     "1\xC3\xBF"
                     "Caf\xC3\xA9"
                     "\xE6\x97\xA5\xE6\x9C\xAC"
                     "\xF0\x9F\x98\x80");
        // A NUL body, and a body made of U+00FF then CR LF, come back unchanged, since the
        // separators only count inside the length list.
        QTest::newRow("separators inside fields")
            << QStringList { QString(QChar(0)), QString(QChar(0xFF)) + QStringLiteral("\r\n") }
            << bytes("1\0"
                     "3\xC3\xBF"
                     "\0"
                     "\xC3\xBF\r\n");
        // With no fields the closing U+00FF is still written, the same text a fresh stream
        // formats.
        QTest::newRow("no fields") << QStringList {} << bytes("\xC3\xBF");
    }
    void goldenBytes()
    {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, expected);
        QCOMPARE(FileStream::encodeRecordBytes(fields), expected);
        QCOMPARE(FileStream::decodeRecordBytes(expected), fields);

        // Writing the fields one by one through a stream must give the same bytes as the static
        // encoder, and parseUtf8 must give the list back.
        FileStream fs;
        for (int i = 0; i < fields.size(); ++i)
            fs.writeString(i + 1, fields.at(i));
        QCOMPARE(fs.toUtf8(), expected);
        FileStream back;
        back.parseUtf8(expected);
        QCOMPARE(back.fields(), fields);
    }

    // A damaged record text yields fields by the parsing rules and never reads past
    // the data.
    void damagedInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("fields");
        const QString e;
        QTest::newRow("empty") << QByteArray() << QStringList {};
        // There is no U+00FF closer, yet both lengths still give fields; with no body left, both
        // are empty.
        QTest::newRow("no separator") << bytes("3\0"
                                               "2")
                                      << QStringList { e, e };
        // A length that is not a number takes nothing, so x yields an empty field and the bodies
        // go on: ab, nothing, then c.
        QTest::newRow("length not a number") << bytes("2\0"
                                                      "x\0"
                                                      "1\xC3\xBF"
                                                      "abc")
                                             << QStringList { QStringLiteral("ab"), e, QStringLiteral("c") };
        // Lengths 2, 5 and 4 over a three-character body: the first takes ab, the second only the
        // c that is left, the third is empty.
        QTest::newRow("body short") << bytes("2\0"
                                             "5\0"
                                             "4\xC3\xBF"
                                             "abc")
                                    << QStringList { QStringLiteral("ab"), QStringLiteral("c"), e };
        // Characters past the last field's length are dropped, so only a is kept.
        QTest::newRow("body long") << bytes("1\xC3\xBF"
                                            "abc")
                                   << QStringList { QStringLiteral("a") };
        // A length too big for an integer takes whatever body remains, ab, and the next field is
        // empty.
        QTest::newRow("huge length") << bytes("99999999999999999999\0"
                                              "1\xC3\xBF"
                                              "ab")
                                     << QStringList { QStringLiteral("ab"), e };
        // A negative length reads nothing, so -5 gives an empty field and the next length, 1,
        // takes a.
        QTest::newRow("negative length") << bytes("-5\0"
                                                  "1\xC3\xBF"
                                                  "ab")
                                         << QStringList { e, QStringLiteral("a") };
        // The four-byte character counts as one, so length 1 takes it whole and b goes to the
        // second field.
        QTest::newRow("emoji not split") << bytes("1\0"
                                                  "1\xC3\xBF"
                                                  "\xF0\x9F\x98\x80"
                                                  "b")
                                         << QStringList { QStringLiteral("\U0001F600"), QStringLiteral("b") };
        // A body that ends inside a multi-byte sequence decodes the partial sequence as U+FFFD.
        QTest::newRow("truncated utf-8 body") << bytes("2\xC3\xBF"
                                                       "a\xE6\x97")
                                              << QStringList { QStringLiteral("a\uFFFD") };
        // A closer cut after its first byte still yields one empty field.
        QTest::newRow("truncated separator") << bytes("1\xC3") << QStringList { e };
    }
    void damagedInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, fields);
        QCOMPARE(FileStream::decodeRecordBytes(input), fields);
    }

    // Runs 2000 inputs of up to 63 bytes drawn from digits, NUL, the bytes of U+00FF and U+1F600,
    // a minus sign, x and a comma, so lengths, closers and multi-byte sequences meet in damaged
    // orders.
    void randomBytesNeverBreakTheReader()
    {
        // A fixed seed draws the same inputs on every run, so a failure can be repeated.
        QRandomGenerator rng(20240601);
        const QByteArray alphabet = bytes("0123456789\0\xC3\xBF\xF0\x9F\x98\x80-x,");
        for (int round = 0; round < 2000; ++round) {
            QByteArray input;
            const int size = int(rng.bounded(64));
            for (int i = 0; i < size; ++i)
                input.append(alphabet.at(rng.bounded(alphabet.size())));
            FileStream fs;
            fs.parseUtf8(input);
            // Reads up to two numbers past the last field too; a field longer than the input's
            // byte count would mean characters came from outside the data.
            for (int k = 0; k <= fs.fieldCount() + 1; ++k)
                QVERIFY(fs.readString(k).size() <= input.size());
        }
    }

    void typedReads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("integer");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<quint32>("color");
        // A colour from one number sets only its first part, in bits 16 to 23: 1 gives 0x010000.
        // The boolean is true only for the text 1.
        QTest::newRow("one") << QStringLiteral("1") << 1 << 1.0 << true << 0x010000u;
        QTest::newRow("empty") << QString() << 0 << 0.0 << false << 0u;
        // Numbers come from the text alone: true reads as 0 and as false.
        QTest::newRow("true") << QStringLiteral("true") << 0 << 0.0 << false << 0u;
        // 01 reads as the number 1, but the boolean compares the text and so is false.
        QTest::newRow("01") << QStringLiteral("01") << 1 << 1.0 << false << 0x010000u;
        // A leading blank is not skipped, so every number reads as 0.
        QTest::newRow("blank one") << QStringLiteral(" 1") << 0 << 0.0 << false << 0u;
        QTest::newRow("negative") << QStringLiteral("-12") << -12 << -12.0 << false << 0u;
        // Numbers take their leading numeric part: 3.5kg gives 3, 3.5 and a first colour part of
        // 3.
        QTest::newRow("number then text") << QStringLiteral("3.5kg") << 3 << 3.5 << false << 0x030000u;
        // The integer clamps to the qint32 maximum, the double keeps the value, and the colour
        // part clamps to 255.
        QTest::newRow("too large") << QStringLiteral("99999999999") << std::numeric_limits<qint32>::max()
                                   << 99999999999.0 << false << 0xFF0000u;
        // Colour parts pack first to top: 255,128 gives 0xFF, 0x80 and a missing third part of 0,
        // so 0xFF8000.
        QTest::newRow("two colours") << QStringLiteral("255,128") << 255 << 255.0 << false << 0xFF8000u;
        // Each colour part is clamped to 0 to 255: 300,-4,7 becomes 255,0,7, so 0xFF0007.
        QTest::newRow("colour out of range")
            << QStringLiteral("300,-4,7") << 300 << 300.0 << false << 0xFF0007u;
    }
    void typedReads()
    {
        QFETCH(QString, text);
        FileStream fs;
        fs.writeString(1, text);
        QTEST(fs.readInteger(1), "integer");
        QTEST(fs.readDouble(1), "number");
        QTEST(fs.readBoolean(1), "boolean");
        QTEST(fs.readColor(1), "color");
        // Beyond the last field: the defaults.
        QCOMPARE(fs.readInteger(2), 0);
        QCOMPARE(fs.readDouble(2), 0.0);
        QCOMPARE(fs.readBoolean(2), false);
        QCOMPARE(fs.readColor(2), 0u);
    }

    void typedWrites()
    {
        // Booleans are written as 0 and 1, and colours as three decimal parts, top byte first; 0.1
        // must read back equal to the double written.
        FileStream fs;
        fs.writeInteger(1, -42);
        fs.writeBoolean(2, false);
        fs.writeBoolean(3, true);
        fs.writeColor(4, 0xFF8000);
        fs.writeDouble(5, 0.1);
        QCOMPARE(fs.fields(),
            (QStringList { QStringLiteral("-42"), QStringLiteral("0"), QStringLiteral("1"),
                QStringLiteral("255,128,0"), QStringLiteral("0.1") }));
        QCOMPARE(fs.readDouble(5), 0.1);
    }

    void folderItems()
    {
        FileStream fs;
        const QString base = QStringLiteral("/opt/m2");
        // A path under base is stored relative to it. /opt/m20/b only shares the prefix text, so
        // it is kept whole.
        fs.writeLocalFolderItem(1, QStringLiteral("/opt/m2/temp/a.txt"), base);
        fs.writeLocalFolderItem(2, QStringLiteral("/opt/m20/b"), base);
        // Field 3 written with nullopt reads back as base itself, while field 4, never written,
        // reads as nullopt.
        fs.writeFolderItem(3, std::nullopt);
        QCOMPARE(fs.readString(1), QStringLiteral("temp/a.txt"));
        QCOMPARE(fs.readFolderItem(1, base), QStringLiteral("/opt/m2/temp/a.txt"));
        QCOMPARE(fs.readFolderItem(2, base), QStringLiteral("/opt/m20/b"));
        QCOMPARE(fs.readFolderItem(3, base), base);
        QCOMPARE(fs.readFolderItem(4, base), std::nullopt);
    }
};

MARLOW2_TEST_MAIN(TestFileStream)
#include "tst_filestream.moc"
