/*
 * Tests of the playlist codec that turns PlaylistData into the big-endian QX-FILE-PLAYLIST byte
 * layout and back. Golden rows compare encodePlaylist output byte for byte with the shared test
 * data. Round trips check that decodePlaylist returns the same data. Smaller slots pin single
 * fields: start-up flags, volume bytes, play modes, 6-byte button items and leading-number
 * parsing. Reject tables, truncations and random mutations check that bad input ends in a
 * DecodeStatus, keeps the records read before the fault, and that accepted input encodes again.
 */
#include "playlistfile/playlistcodec.h"
#include "playlisttestdata.h"
#include "testmain.h"

#include <QRandomGenerator>

using namespace marlow2::pll;
using marlow2::pll::test::hex;

// QTest::addColumn and QFETCH need these types registered with the meta-type system, or the
// data-driven slots below would not compile.
Q_DECLARE_METATYPE(marlow2::pll::PlaylistData)
Q_DECLARE_METATYPE(marlow2::pll::DecodeStatus)

namespace {

// A header with no tracks and no sleep buttons set; the caller picks the sleep count, which alone
// decides how many sleep items get written.
PlaylistData emptyPlaylist(const QString &sleepCount)
{
    PlaylistData d;
    d.startUpFlags = QStringLiteral("0");
    d.startTrack = QStringLiteral("1");
    d.sleepCount = sleepCount;
    return d;
}

// Returns an empty array on failure and logs the error, so a failed encode shows up as a byte
// mismatch in QCOMPARE rather than a crash on an empty optional.
QByteArray encoded(const PlaylistData &d)
{
    QString error;
    const std::optional<QByteArray> bytes = encodePlaylist(d, &error);
    if (!bytes)
        qWarning() << "encode failed:" << error;
    return bytes.value_or(QByteArray());
}

// Offsets of a file: the table's entries and S.
QList<quint32> offsetsOf(const QByteArray &b)
{
    // The track count is the big-endian u16 at bytes 18–19.
    const int n = (quint8(b[18]) << 8) | quint8(b[19]);
    QList<quint32> out;
    for (int j = 0; j < n; ++j) {
        // The offset table starts right after the 26-byte header, one big-endian u32 per track.
        const char *p = b.constData() + 26 + 4 * j;
        out.append(quint32(quint8(p[0])) << 24 | quint32(quint8(p[1])) << 16 | quint32(quint8(p[2])) << 8
                   | quint8(p[3]));
    }
    // S, the u24 at bytes 21–23, is appended last, so the list has n + 1 entries and each
    // neighbouring difference is one record's length. For onePictureBytes this gives {30, 72}.
    out.append(quint32(quint8(b[21])) << 16 | quint32(quint8(b[22])) << 8 | quint8(b[23]));
    return out;
}

// These setters write big-endian values in place, matching the layout, so the reject table can
// corrupt single header fields.
void setU8(QByteArray &b, qsizetype at, int v) { b[at] = char(v); }
void setU16(QByteArray &b, qsizetype at, int v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void setU24(QByteArray &b, qsizetype at, int v)
{
    b[at] = char(v >> 16);
    setU16(b, at + 1, v);
}
void setU32(QByteArray &b, qsizetype at, quint32 v)
{
    setU16(b, at, int(v >> 16));
    setU16(b, at + 2, int(v & 0xFFFF));
}

} // namespace

// Each foo_data slot adds rows and QtTest runs the matching foo once per row with the values
// fetched by QFETCH.
class TestPlaylistCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void goldenBytes_data()
    {
        QTest::addColumn<PlaylistData>("data");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one picture, 127 bytes") << test::onePicture() << test::onePictureBytes();
        QTest::newRow("buttons, volumes, UTF-8 name") << test::twoTracks() << test::twoTracksBytes();
        // With no tracks there is no table and no record, so S is 26. A sleep count of 1 with no
        // sleep buttons given still writes one item, stored as track 1.
        QTest::newRow("empty playlist: S = 26")
            << emptyPlaylist(QStringLiteral("1"))
            << hex("\"QX-FILE-PLAYLIST\" 02 00 0000 00 00001A 0001 01 010000 00AC01 020200 04AA55");
        // Keeps the header, table and record (72 bytes) and replaces the sleep section with a zero
        // count byte. The file is 72 + 1 + 6 = 79 bytes.
        QTest::newRow("sleep count 0: file size S + 7")
            << [] {
                   PlaylistData d = test::onePicture();
                   d.sleepCount = QStringLiteral("0");
                   return d;
               }()
            << test::onePictureBytes().left(72) + hex("00 020200 04AA55");
    }
    void goldenBytes()
    {
        QFETCH(PlaylistData, data);
        QFETCH(QByteArray, bytes);
        // Comparing hex strings rather than raw arrays makes a failing row print both byte
        // sequences readably.
        QCOMPARE(encoded(data).toHex(' '), bytes.toHex(' '));
    }

    void readsBackWhatWasWritten()
    {
        const PlaylistData two = test::twoTracks();
        const DecodedPlaylist back = decodePlaylist(encoded(two));
        // The encoder writes version 2 at byte 16.
        QCOMPARE(back.status, DecodeStatus::Ok);
        QCOMPARE(back.version, quint8(2));
        QCOMPARE(back.data, two);

        // Unset sleep buttons are stored as track 1 and read back so.
        const DecodedPlaylist one = decodePlaylist(test::onePictureBytes());
        QVERIFY(one.ok());
        PlaylistData expected = test::onePicture();
        expected.sleepButtons = QList<int>(8, 1);
        QCOMPARE(one.data, expected);

        // An empty playlist still has its sleep section read.
        PlaylistData empty = emptyPlaylist(QStringLiteral("2"));
        // 10001 stands for "no function" and 300 for a two-byte track, so both special item forms
        // are read back even with no records before them.
        empty.sleepButtons = {10001, 300};
        QCOMPARE(decodePlaylist(encoded(empty)).data, empty);
    }

    void offsetsCountStoredBytes()
    {
        PlaylistData d = test::twoTracks();
        // Adds a name of 10 UTF-8 bytes for 7 characters and an empty path, so offsets must count
        // bytes, not characters.
        d.tracks.append(test::track(QStringLiteral("\u6771\u4eac.mp4"), QStringLiteral("/\u00fc/\u6771\u4eac.mp4")));
        d.tracks.append(test::track(QStringLiteral("z.jpg"), QString()));
        const QByteArray b = encoded(d);
        const QList<quint32> offsets = offsetsOf(b);
        QCOMPARE(offsets.size(), 5);
        // The first record follows the header and a 4-entry table: 26 + 16 = 42.
        QCOMPARE(offsets[0], 26u + 4 * 4);
        for (int j = 0; j < 4; ++j) {
            QCOMPARE(quint8(b[offsets[j]]), quint8(0x01)); // each offset points at a record mark
            const TrackData &t = d.tracks[j];
            const int k = buttonCount(t.buttons);
            // A record is 21 fixed bytes plus two 00 terminators (23), plus 6 per button, plus the
            // UTF-8 lengths of name and path. For record 0 of twoTracks this is 23 + 24 + 5 + 8 =
            // 60.
            QCOMPARE(offsets[j + 1] - offsets[j], quint32(23 + 6 * k + Len_Str(t.name) + Len_Str(t.path)));
        }
        QCOMPARE(Len_Str(QStringLiteral("\u6771\u4eac.mp4")), 10);
        // After S come the count byte, three 6-byte sleep items and the 6-byte trailer.
        QCOMPARE(quint32(b.size()), offsets[4] + 1 + 6 * 3 + 6);
        QCOMPARE(decodePlaylist(b).data, d);
    }

    void startUpFlags_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("byte");
        QTest::newRow("start track") << QStringLiteral("0") << 0x00;
        QTest::newRow("start track, repeat") << QStringLiteral("64") << 0x40;
        QTest::newRow("sleep") << QStringLiteral("128") << 0x80;
        QTest::newRow("sleep, repeat") << QStringLiteral("192") << 0xC0;
    }
    void startUpFlags()
    {
        QFETCH(QString, flags);
        QFETCH(int, byte);
        PlaylistData d = test::onePicture();
        d.startUpFlags = flags;
        const QByteArray b = encoded(d);
        // Byte 20 holds the flags as the number the string spells, e.g. "192" → 0xC0.
        QCOMPARE(quint8(b[20]), quint8(byte));
        QCOMPARE(decodePlaylist(b).data.startUpFlags, flags);
    }

    void volume_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte");
        QTest::newRow("NoChange") << QStringLiteral("NoChange") << 0x00;
        QTest::newRow("Mute") << QStringLiteral("Mute") << 0xFF;
        // Levels map to 8 × level − 2, so 1 → 6, 16 → 126 (0x7E) and 32 → 254; NoChange and Mute
        // take the two ends of the byte range.
        QTest::newRow("level 1") << QStringLiteral("1") << 6;
        QTest::newRow("level 16") << QStringLiteral("16") << 0x7E;
        QTest::newRow("level 32") << QStringLiteral("32") << 254;
    }
    void volume()
    {
        QFETCH(QString, text);
        QFETCH(int, byte);
        QCOMPARE(int(volumeByte(text)), byte);
        QCOMPARE(volumeText(quint8(byte)), text);
    }

    void volumeConversionsTruncate()
    {
        for (int level = 1; level <= 32; ++level) {
            QCOMPARE(int(volumeByte(QString::number(level))), 8 * level - 2);
            QCOMPARE(volumeText(volumeByte(QString::number(level))), QString::number(level));
        }
        // Rounding would give one level too many on reading, 7 instead of 6 on writing.
        QCOMPARE(volumeText(7), QStringLiteral("1"));
        // These pin the boundaries of reading: 1 through 7 read as level 1, 8 starts level 2, 247
        // is still 31 and 248 is already 32.
        QCOMPARE(volumeText(8), QStringLiteral("2"));
        QCOMPARE(volumeText(1), QStringLiteral("1"));
        QCOMPARE(volumeText(248), QStringLiteral("32"));
        QCOMPARE(volumeText(247), QStringLiteral("31"));
    }

    void playMode_data()
    {
        QTest::addColumn<QString>("playTime");
        QTest::addColumn<QString>("thenAction");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("jump");
        // The high nibble of mode picks Time (0x0_) or Second (0x1_); the low nibble picks Next
        // (0), Stop (1) or a jump (2) to jumpTrack.
        QTest::newRow("Time, Next") << QStringLiteral("Time1") << QStringLiteral("Next") << 0x00 << 1 << 0;
        QTest::newRow("Time, Stop") << QStringLiteral("Time3") << QStringLiteral("Stop") << 0x01 << 3 << 0;
        QTest::newRow("Time, jump") << QStringLiteral("Time2") << QStringLiteral("9999") << 0x02 << 2 << 9999;
        QTest::newRow("Second, Next") << QStringLiteral("Second5") << QStringLiteral("Next") << 0x10 << 5 << 0;
        QTest::newRow("Second, Stop") << QStringLiteral("Second9999") << QStringLiteral("Stop") << 0x11 << 9999 << 0;
        QTest::newRow("Second, jump") << QStringLiteral("Second12") << QStringLiteral("7") << 0x12 << 12 << 7;
        QTest::newRow("jump to 0 stores 0") << QStringLiteral("Time1") << QStringLiteral("0") << 0x02 << 1 << 0;
    }
    void playMode()
    {
        QFETCH(QString, playTime);
        QFETCH(QString, thenAction);
        QFETCH(int, mode);
        QFETCH(int, value);
        QFETCH(int, jump);
        const PlayMode pm = playModeOf(playTime, thenAction);
        QCOMPARE(int(pm.mode), mode);
        QCOMPARE(int(pm.playTime), value);
        QCOMPARE(int(pm.jumpTrack), jump);
        // Only the "jump to 0" row gets here; its mode and value are checked, but a read-back of
        // jump 0 is not expected to give "0" again.
        if (jump == 0 && mode % 16 == 2)
            return;
        QString t, a;
        playModeTexts(pm.mode, pm.playTime, pm.jumpTrack, &t, &a);
        QCOMPARE(t, playTime);
        QCOMPARE(a, thenAction);
    }

    void unknownPlayModeReadsEmpty()
    {
        QString t = QStringLiteral("x"), a = QStringLiteral("y");
        // Low nibble 3 is no known action. Both outputs are cleared, even though they held text
        // before the call.
        playModeTexts(0x13, 5, 0, &t, &a);
        QVERIFY(t.isEmpty() && a.isEmpty());
        playModeTexts(0x03, 5, 0, &t, &a);
        QVERIFY(t.isEmpty() && a.isEmpty());
    }

    void buttonItems_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("item");
        // An item is 01, then the track number as a big-endian u16 in bytes 2–3 when it is 256 or
        // more, then a function byte. AC with the track in the last byte is used below 256, AD for
        // larger tracks, and other codes such as A1 or FF stand alone. For example, 300 = 0x012C
        // gives 01 00 01 2C AD 00.
        QTest::newRow("Play") << QStringLiteral("A1") << hex("010000 00A100");
        QTest::newRow("A4 is a code") << QStringLiteral("A4") << hex("010000 00A400");
        QTest::newRow("Repeat") << QStringLiteral("AB") << hex("010000 00AB00");
        QTest::newRow("no function") << QStringLiteral("FF") << hex("010000 00FF00");
        QTest::newRow("10 is a track") << QStringLiteral("10") << hex("010000 00AC0A");
        QTest::newRow("track 255") << QStringLiteral("255") << hex("010000 00ACFF");
        QTest::newRow("track 256") << QStringLiteral("256") << hex("010001 00AD00");
        QTest::newRow("track 300") << QStringLiteral("300") << hex("010001 2CAD00");
        QTest::newRow("track 9999") << QStringLiteral("9999") << hex("010027 0FAD00");
    }
    void buttonItems()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, item);
        QCOMPARE(trackButtonItem(code).toHex(' '), item.toHex(' '));
        // trackButtonText reads the 6 bytes at the pointer, so each row's item must be exactly one
        // whole item.
        QCOMPARE(trackButtonText(item.constData()), code);
    }

    void sleepItems_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<int>("readBack");
        // Sleep items differ from track buttons: 0 is stored as track 1, and the AD form ends in
        // 01 instead of 00. 10001 maps to the same FF item as a track button's FF.
        QTest::newRow("unset plays track 1") << 0 << hex("010000 00AC01") << 1;
        QTest::newRow("track 7") << 7 << hex("010000 00AC07") << 7;
        QTest::newRow("track 255") << 255 << hex("010000 00ACFF") << 255;
        QTest::newRow("track 256 ends 01") << 256 << hex("010001 00AD01") << 256;
        QTest::newRow("track 300") << 300 << hex("010001 2CAD01") << 300;
        QTest::newRow("no function") << 10001 << hex("010000 00FF00") << 10001;
    }
    void sleepItems()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, item);
        QFETCH(int, readBack);
        QCOMPARE(sleepButtonItem(value).toHex(' '), item.toHex(' '));
        QCOMPARE(sleepButtonValue(item.constData()), readBack);
    }

    void buttonSettings()
    {
        QStringList codes;
        // Button text is "count_" followed by comma-terminated codes; both an empty string and
        // "0_" mean no buttons.
        QCOMPARE(buttonCount(QString(), &codes), 0);
        QCOMPARE(buttonCount(QStringLiteral("0_"), &codes), 0);
        QCOMPARE(buttonCount(QStringLiteral("8_A1,A2,A3,AB,A9,A7,A6,A8,"), &codes), 8);
        QCOMPARE(codes.last(), QStringLiteral("A8"));
        // Fewer codes than the count: the missing ones are empty and stored as track 0.
        QCOMPARE(buttonCount(QStringLiteral("3_A1,"), &codes), 3);
        QCOMPARE(codes, QStringList({QStringLiteral("A1"), QString(), QString()}));
        // A missing code is written as track 0, which no sleep item ever holds, since unset sleep
        // buttons become track 1.
        QCOMPARE(trackButtonItem(QString()).toHex(' '), hex("010000 00AC00").toHex(' '));

        PlaylistData d = test::onePicture();
        d.tracks[0].buttons = QStringLiteral("0_");
        // A count of 0 writes a zero button-count byte and no items, so the file matches the plain
        // one-picture bytes.
        QCOMPARE(encoded(d), test::onePictureBytes()); // "0_" is no button at all
        QVERIFY(decodePlaylist(encoded(d)).data.tracks[0].buttons.isEmpty());
    }

    void textToIntReadsLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("digits") << QStringLiteral("9999") << qint64(9999);
        QTest::newRow("then letters") << QStringLiteral("12abc") << qint64(12);
        QTest::newRow("no number") << QStringLiteral("abc") << qint64(0);
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("blank first") << QStringLiteral(" 7") << qint64(7);
        QTest::newRow("fraction truncated") << QStringLiteral("1.9") << qint64(1);
        QTest::newRow("negative toward zero") << QStringLiteral("-3.7") << qint64(-3);
        // A number too large for the field is not wrapped or zeroed; the value checked here is
        // 2^62.
        QTest::newRow("huge is held") << QStringLiteral("99999999999999999999999999") << (qint64(1) << 62);
    }
    void textToIntReadsLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(textToInt(text), value);
    }

    void writerKeepsLowBits()
    {
        PlaylistData d = test::onePicture();
        // 65537 is 0x10001; only 0x0001 lands in bytes 24–25.
        d.startTrack = QStringLiteral("65537"); // low 16 bits
        // 320 is 0x140; only 0x40 = 64 lands in byte 20.
        d.startUpFlags = QStringLiteral("320"); // low 8 bits
        const QByteArray b = encoded(d);
        QCOMPARE(quint8(b[20]), quint8(64));
        QCOMPARE(quint8(b[24]), quint8(0));
        QCOMPARE(quint8(b[25]), quint8(1));
    }

    void encodeRefusesWhatDoesNotFit()
    {
        QString error;
        // A sleep count of 65 is refused, and the refusal comes with a message in error.
        PlaylistData d = emptyPlaylist(QStringLiteral("65"));
        QVERIFY(!encodePlaylist(d, &error));
        QVERIFY(!error.isEmpty());

        d = emptyPlaylist(QStringLiteral("8"));
        // MaxTracks tracks encode, and one more is refused.
        d.tracks = QList<TrackData>(MaxTracks, test::track(QStringLiteral("a.jpg"), QStringLiteral("/a.jpg")));
        QVERIFY(encodePlaylist(d));
        d.tracks.append(d.tracks.first());
        QVERIFY(!encodePlaylist(d));

        // Names and paths end at a 00 byte, so an embedded NUL cannot be stored and the encode
        // fails.
        d.tracks = {test::track(QStringLiteral("a.jpg"), QStringLiteral("/a") + QChar(0) + QStringLiteral("b"))};
        QVERIFY(!encodePlaylist(d));

        // S must fit 24 bits.
        d.tracks = {test::track(QStringLiteral("a.jpg"), QString(0xFFFFFF, u'x'))};
        QVERIFY(!encodePlaylist(d));
        // The path length is chosen so that S = 26 + 4 + 23 + 5 + length is exactly 0xFFFFFF, the
        // largest value the u24 holds.
        d.tracks[0].path = QString(0xFFFFFF - 26 - 4 - 23 - 5, u'x');
        QVERIFY(encodePlaylist(d));
    }

    void decodeRejects_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DecodeStatus>("status");
        const QByteArray good = test::twoTracksBytes();
        auto with = [&good](auto change) {
            QByteArray b = good;
            change(b);
            return b;
        };
        QTest::newRow("good") << good << DecodeStatus::Ok;
        // The magic is matched without regard to letter case, and any version from 1 up is read;
        // only 0 is refused.
        QTest::newRow("small-letter magic") << with([](QByteArray &b) { b.replace(0, 16, "qx-file-playlist"); })
                                            << DecodeStatus::Ok;
        QTest::newRow("version 1") << with([](QByteArray &b) { setU8(b, 16, 1); }) << DecodeStatus::Ok;
        QTest::newRow("version 255") << with([](QByteArray &b) { setU8(b, 16, 255); }) << DecodeStatus::Ok;
        // Only the trailer's presence and length matter here; changing its last byte still
        // decodes.
        QTest::newRow("trailer bytes not tested") << with([](QByteArray &b) { b[b.size() - 1] = 0; })
                                                  << DecodeStatus::Ok;
        QTest::newRow("version 0") << with([](QByteArray &b) { setU8(b, 16, 0); }) << DecodeStatus::NotPlaylist;
        QTest::newRow("wrong magic") << with([](QByteArray &b) { b[3] = 'X'; }) << DecodeStatus::NotPlaylist;
        QTest::newRow("empty") << QByteArray() << DecodeStatus::NotPlaylist;
        QTest::newRow("magic only") << good.left(16) << DecodeStatus::NotPlaylist;
        // Once the 16-byte magic and the version are present, a short file is Malformed rather
        // than NotPlaylist, which is what hasPlaylistHeader distinguishes below.
        QTest::newRow("header cut") << good.left(25) << DecodeStatus::Malformed;
        QTest::newRow("3001 tracks") << with([](QByteArray &b) { setU16(b, 18, 3001); }) << DecodeStatus::Malformed;
        QTest::newRow("65535 tracks") << with([](QByteArray &b) { setU16(b, 18, 65535); }) << DecodeStatus::Malformed;
        // The table of two offsets ends at 34, so a first record at 30 would overlap it.
        QTest::newRow("first record inside the table")
            << with([](QByteArray &b) { setU32(b, 26, 30); }) << DecodeStatus::Malformed;
        QTest::newRow("offsets run backwards")
            << with([](QByteArray &b) { setU32(b, 30, 33); }) << DecodeStatus::Malformed;
        QTest::newRow("offset past the end")
            << with([](QByteArray &b) { setU32(b, 30, 0xFFFFFFF0); }) << DecodeStatus::Malformed;
        QTest::newRow("S past the end") << with([](QByteArray &b) { setU24(b, 21, 0xFFFFFF); })
                                        << DecodeStatus::Malformed;
        QTest::newRow("S is 0") << with([](QByteArray &b) { setU24(b, 21, 0); }) << DecodeStatus::Malformed;
        // S = 94 equals the second record's start, leaving that record no bytes.
        QTest::newRow("S before the last record")
            << with([](QByteArray &b) { setU24(b, 21, 94); }) << DecodeStatus::Malformed;
        QTest::newRow("sleep count 65") << with([](QByteArray &b) { setU8(b, 132, 65); }) << DecodeStatus::Malformed;
        QTest::newRow("sleep count runs past the end")
            << with([](QByteArray &b) { setU8(b, 132, 4); }) << DecodeStatus::Malformed;
        QTest::newRow("button count beyond the record")
            << with([](QByteArray &b) { setU8(b, 34 + 14, 200); }) << DecodeStatus::Malformed;
        QTest::newRow("00 inside a path")
            << with([](QByteArray &b) { setU8(b, 94 - 4, 0); }) << DecodeStatus::Malformed;
        QTest::newRow("trailer cut") << good.left(good.size() - 1) << DecodeStatus::Malformed;
    }
    void decodeRejects()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(DecodeStatus, status);
        QCOMPARE(decodePlaylist(bytes).status, status);
        // hasPlaylistHeader must agree with decode: true for every row except NotPlaylist ones.
        QCOMPARE(hasPlaylistHeader(bytes), status != DecodeStatus::NotPlaylist);
    }

    void malformedKeepsRecordsReadBefore()
    {
        QByteArray b = test::twoTracksBytes();
        // Record 0 is still parsed from the table, but record 1 now runs to S, beyond the data.
        setU24(b, 21, 0xFFFF00); // the last record's end is past the file's end
        const DecodedPlaylist d = decodePlaylist(b);
        QCOMPARE(d.status, DecodeStatus::Malformed);
        QCOMPARE(d.data.tracks.size(), 1);
        QCOMPARE(d.data.tracks[0], test::twoTracks().tracks[0]);
        // The sleep section is never reached, so its fields stay empty.
        QVERIFY(d.data.sleepCount.isEmpty());
    }

    void everyTruncationEndsCleanly()
    {
        const QByteArray good = test::twoTracksBytes();
        // Every proper prefix of the file must fail, and none may produce more tracks than the
        // file holds.
        for (qsizetype len = 0; len < good.size(); ++len) {
            const DecodedPlaylist d = decodePlaylist(good.left(len));
            QVERIFY2(!d.ok(), qPrintable(QString::number(len)));
            QVERIFY(d.data.tracks.size() <= 2);
        }
        // Bytes after the trailer are left alone.
        QVERIFY(decodePlaylist(good + QByteArray(100, 'x')).ok());
    }

    void textThatIsNotUtf8ReadsOneCharacterPerByte()
    {
        QByteArray b = test::onePictureBytes();
        // Byte 51 is the first name byte: 30 bytes of header and table plus the record's 21 fixed
        // bytes. 0xC4 followed by '.' is not valid UTF-8, so the bytes are read one character
        // each.
        b[51] = char(0xC4); // "A.jpg" becomes Latin-1 "Ä.jpg"
        const DecodedPlaylist d = decodePlaylist(b);
        QVERIFY(d.ok());
        QCOMPARE(d.data.tracks[0].name, QStringLiteral("\u00c4.jpg"));
        // Written again as UTF-8, its offsets count the two bytes.
        const QByteArray again = encoded(d.data);
        // Ä is written as C3 84, one byte more than the single C4, and the offsets must account
        // for it for the re-read to match.
        QCOMPARE(again.size(), b.size() + 1);
        QCOMPARE(decodePlaylist(again).data, d.data);
    }

    void mutatedFilesNeverCrash()
    {
        // Hostile bytes: every outcome is a status; what reads as a playlist writes again
        // into a file that reads back with the same tracks.
        QRandomGenerator rng(20240611);
        const QList<QByteArray> seeds = {test::onePictureBytes(), test::twoTracksBytes(),
                                         encoded(emptyPlaylist(QStringLiteral("64")))};
        int accepted = 0;
        for (int round = 0; round < 20000; ++round) {
            QByteArray b = seeds[round % seeds.size()];
            // Each round applies 1 to 4 edits: overwrite, truncate, insert or single-byte removal.
            const int edits = 1 + int(rng.bounded(4));
            for (int e = 0; e < edits; ++e) {
                const int at = int(rng.bounded(b.size()));
                switch (rng.bounded(4)) {
                case 0:
                    b[at] = char(rng.bounded(256));
                    break;
                case 1:
                    b.truncate(at);
                    break;
                case 2:
                    b.insert(at, char(rng.bounded(256)));
                    break;
                default:
                    // Removal is skipped when at is the last index, so this branch never removes
                    // the final byte.
                    if (at + 1 < b.size())
                        b.remove(at, 1);
                    break;
                }
                // Resetting an emptied buffer keeps b.size() above zero for the next rng.bounded
                // call.
                if (b.isEmpty())
                    b = seeds[0];
            }
            const DecodedPlaylist d = decodePlaylist(b);
            if (!d.ok())
                continue;
            ++accepted;
            const std::optional<QByteArray> again = encodePlaylist(d.data);
            QVERIFY(again);
            const DecodedPlaylist back = decodePlaylist(*again);
            QVERIFY(back.ok());
            // Only track count, names, paths, volumes and the number of sleep buttons are compared
            // after a re-encode, not the whole PlaylistData.
            QCOMPARE(back.data.tracks.size(), d.data.tracks.size());
            for (qsizetype i = 0; i < d.data.tracks.size(); ++i) {
                QCOMPARE(back.data.tracks[i].name, d.data.tracks[i].name);
                QCOMPARE(back.data.tracks[i].path, d.data.tracks[i].path);
                QCOMPARE(back.data.tracks[i].volume, d.data.tracks[i].volume);
            }
            QCOMPARE(back.data.sleepButtons.size(), d.data.sleepButtons.size());
        }
        // Ensures at least one mutated file decoded, so the re-encode checks actually ran.
        QVERIFY(accepted > 0);
    }
};

// The class is declared in this .cpp, so the moc output included below is needed for its Q_OBJECT
// slots.
MARLOW2_TEST_MAIN(TestPlaylistCodec)
#include "tst_playlistcodec.moc"
