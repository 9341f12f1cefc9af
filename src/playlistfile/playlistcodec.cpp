/*
 * Converts between the playlist's cell texts (PlaylistData) and the bytes of a .pll file, with
 * small field converters used in pairs by both directions. encodePlaylist first sizes every record
 * to get the offsets and check the format's limits, then writes header, offset table, records,
 * sleep section and trailer in one pass. decodePlaylist checks the header, reads the offset table
 * and takes each record's end from the next offset, where the last record ends at the
 * sleep-section offset. On the first bound that fails it returns Malformed with what was read so
 * far.
 */
#include "playlistfile/playlistcodec.h"

#include "core/textnumber.h"

#include "core/bytes.h"

#include <algorithm>
#include <cmath>

namespace marlow2::pll {

namespace {

constexpr char Magic[] = "QX-FILE-PLAYLIST";
constexpr int MagicSize = 16;
constexpr quint8 Version = 0x02;
// The literal holds a 00 byte; it is appended by TrailerSize, not up to a terminator, so all six
// bytes are written.
constexpr char Trailer[] = "\x02\x02\x00\x04\xAA\x55";
constexpr int TrailerSize = 6;
// Clamping to this bound keeps the truncated value inside qint64 before the cast, where an
// out-of-range double would be undefined.
constexpr double IntLimit = 4611686018427387904.0; // 2^62

qint64 truncated(double value)
{
    // NaN passes through std::clamp unchanged, so it is caught first.
    if (std::isnan(value))
        return 0;
    return qint64(std::trunc(std::clamp(value, -IntLimit, IntLimit)));
}

// Negative values keep their two's-complement low bits: -1 gives 0xFF.
quint8 low8(qint64 v) { return quint8(quint64(v) & 0xFF); }
quint16 low16(qint64 v) { return quint16(quint64(v) & 0xFFFF); }

bool startsWithWord(const QString &text, QStringView word)
{
    return text.startsWith(word, Qt::CaseInsensitive);
}

void putButtonItem(QByteArray &out, quint8 b2, quint8 b3, quint8 b4, quint8 b5)
{
    // Every button item starts 01 00; the four remaining bytes carry the function.
    putU8(out, 0x01);
    putU8(out, 0x00);
    putU8(out, b2);
    putU8(out, b3);
    putU8(out, b4);
    putU8(out, b5);
}

// The byte of a player-mode code "A1" .. "AB" (letter case ignored); 0 for any other text.
quint8 playerModeByte(const QString &code)
{
    if (code.size() != 2 || code[0].toUpper() != u'A')
        return 0;
    const QChar c = code[1].toUpper();
    // '1' .. '9' give 0xA1 .. 0xA9; 'A' and 'B' give 0xAA and 0xAB.
    if (c >= u'1' && c <= u'9')
        return quint8(0xA0 + (c.unicode() - u'0'));
    if (c == u'A' || c == u'B')
        return quint8(0xAA + (c.unicode() - u'A'));
    return 0;
}

// The caller must have checked that at + 1 lies inside b.
quint16 be16(const QByteArray &b, qsizetype at)
{
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

} // namespace

qint64 textToInt(const QString &text)
{
    return truncated(leadingNumber(text));
}

quint8 volumeByte(const QString &volumeLevel)
{
    if (volumeLevel.compare(u"NoChange", Qt::CaseInsensitive) == 0)
        return 0x00;
    if (volumeLevel.compare(u"Mute", Qt::CaseInsensitive) == 0)
        return 0xFF;
    const double level = leadingNumber(volumeLevel);
    // Level 32 gives 255 - 1 = 254; level 1 gives 7.96875 - 1, truncated to 6.
    return low8(truncated(level * 255.0 / 32.0 - 1.0));
}

QString volumeText(quint8 byte)
{
    if (byte == 0x00)
        return QStringLiteral("NoChange");
    if (byte == 0xFF)
        return QStringLiteral("Mute");
    // 6 gives 0.75 + 1, truncated to 1; 254 gives 31.87 + 1, truncated to 32, so every encoded
    // level reads back.
    return QString::number(int(double(byte) * 32.0 / 255.0 + 1.0));
}

PlayMode playModeOf(const QString &playTime, const QString &thenAction)
{
    PlayMode pm;
    quint8 high = 0;
    qint64 value = 0;
    // Prefixes match in any letter case, and the number is read after them: "Second30" gives high
    // nibble 1 and value 30. Any other text leaves both 0.
    if (startsWithWord(playTime, u"Time")) {
        value = textToInt(playTime.mid(4));
    } else if (startsWithWord(playTime, u"Second")) {
        high = 1;
        value = textToInt(playTime.mid(6));
    }
    // A value above 65535 wraps: 70000 is stored as 4464.
    pm.playTime = low16(value);

    // Only the first four characters count, so any text starting with "Next" or "Stop" selects
    // that action.
    const QString head = thenAction.left(4);
    quint8 low = 2;
    if (head.compare(u"Next", Qt::CaseInsensitive) == 0) {
        low = 0;
    } else if (head.compare(u"Stop", Qt::CaseInsensitive) == 0) {
        low = 1;
    } else {
        const qint64 jump = textToInt(thenAction);
        // A jump below 1 is stored as track 0 but keeps low nibble 2.
        pm.jumpTrack = jump >= 1 ? low16(jump) : 0;
    }
    // For example "Second…" with "Stop" gives 0x11.
    pm.mode = quint8(high << 4 | low);
    return pm;
}

void playModeTexts(quint8 mode, quint16 playTime, quint16 jumpTrack, QString *playTimeText,
                   QString *thenActionText)
{
    const quint8 high = mode >> 4;
    const quint8 low = mode & 0x0F;
    // Only nibble values written by playModeOf are understood.
    if (high > 1 || low > 2) {
        playTimeText->clear();
        thenActionText->clear();
        return;
    }
    *playTimeText = (high == 0 ? QStringLiteral("Time") : QStringLiteral("Second")) + QString::number(playTime);
    switch (low) {
    case 0:
        *thenActionText = QStringLiteral("Next");
        break;
    case 1:
        *thenActionText = QStringLiteral("Stop");
        break;
    default:
        *thenActionText = QString::number(jumpTrack);
        break;
    }
}

QByteArray trackButtonItem(const QString &code)
{
    QByteArray out;
    // playerModeByte returns 0 for no match, and no valid code maps to 0, so the test works as a
    // flag.
    if (const quint8 c = playerModeByte(code)) {
        putButtonItem(out, 0, 0, c, 0);
    } else if (code.compare(u"FF", Qt::CaseInsensitive) == 0) {
        putButtonItem(out, 0, 0, 0xFF, 0);
    } else {
        const qint64 track = textToInt(code);
        // "300" is 0x012C and gives 01 00 01 2C AD 00; a text that reads as 0 gives AC 00.
        if (track > 255) {
            const quint16 t = low16(track);
            putButtonItem(out, quint8(t >> 8), quint8(t & 0xFF), 0xAD, 0x00);
        } else {
            putButtonItem(out, 0, 0, 0xAC, low8(track));
        }
    }
    return out;
}

QByteArray sleepButtonItem(int value)
{
    QByteArray out;
    // 10001 is tested first, since it would otherwise fall into the 0xAD form.
    if (value == SleepNoFunction) {
        putButtonItem(out, 0, 0, 0xFF, 0);
    } else if (value <= 0) {
        putButtonItem(out, 0, 0, 0xAC, 0x01); // unset: play track 1
    } else if (value <= 255) {
        putButtonItem(out, 0, 0, 0xAC, quint8(value));
    } else {
        const quint16 t = low16(value);
        // Byte 5 is 01 here but 00 in track items; neither decoder reads byte 5 of the 0xAD form.
        putButtonItem(out, quint8(t >> 8), quint8(t & 0xFF), 0xAD, 0x01);
    }
    return out;
}

QString trackButtonText(const char *item)
{
    // item must point at six readable bytes, and byte 4 decides the form.
    const quint8 b4 = quint8(item[4]);
    if (b4 == 0xAC)
        return QString::number(quint8(item[5]));
    if (b4 == 0xAD)
        return QString::number(quint8(item[2]) * 256 + quint8(item[3]));
    // 0xA1 gives "A1" and 0xFF gives "FF", matching the codes trackButtonItem accepts.
    return QString::number(b4, 16).toUpper();
}

int sleepButtonValue(const char *item)
{
    const quint8 b4 = quint8(item[4]);
    if (b4 == 0xAC)
        return quint8(item[5]);
    if (b4 == 0xAD)
        return quint8(item[2]) * 256 + quint8(item[3]);
    // Every byte other than 0xAC or 0xAD, the player modes included, reads as no function.
    return SleepNoFunction;
}

int buttonCount(const QString &setting, QStringList *codes)
{
    if (codes)
        codes->clear();
    const qsizetype bar = setting.indexOf(u'_');
    if (bar < 0)
        return 0;
    // Only the low 8 bits are kept: "300_..." counts 44 buttons.
    const int k = low8(textToInt(setting.left(bar)));
    if (codes && k > 0) {
        const QStringList items = setting.mid(bar + 1).split(u',');
        codes->reserve(k);
        for (int i = 0; i < k; ++i)
            codes->append(i < items.size() ? items[i] : QString());
    }
    return k;
}

int Len_Str(const QString &text)
{
    // This counts UTF-8 bytes, the same measure encodePlaylist uses for record sizes.
    return int(text.toUtf8().size());
}

std::optional<QByteArray> encodePlaylist(const PlaylistData &data, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    const qsizetype n = data.tracks.size();
    if (n > MaxTracks)
        return fail(QStringLiteral("A playlist holds at most %1 tracks.").arg(MaxTracks));
    // The count is cut to 8 bits before it is compared with MaxSleepButtons.
    const qint64 sleepCount = low8(textToInt(data.sleepCount));
    if (sleepCount > MaxSleepButtons)
        return fail(QStringLiteral("A playlist has at most %1 sleep buttons.").arg(MaxSleepButtons));

    // The first pass keeps each record's encoded texts and codes, so the offsets are known before
    // anything is written and nothing is encoded twice.
    struct Prepared
    {
        QByteArray name;
        QByteArray path;
        QStringList codes;
        qint64 size = 0;
    };
    QList<Prepared> records(n);
    // This starts at the end of the offset table and grows by each record's size, ending as the
    // sleep-section offset.
    quint64 sleepOffset = HeaderSize + 4 * quint64(n);
    for (qsizetype i = 0; i < n; ++i) {
        const TrackData &t = data.tracks[i];
        Prepared &p = records[i];
        p.name = t.name.toUtf8();
        p.path = t.path.toUtf8();
        // The decoder splits name and path at the first 00, so an embedded NUL would not read
        // back.
        if (p.name.contains('\0') || p.path.contains('\0'))
            return fail(QStringLiteral("A track's name or path holds a NUL character."));
        buttonCount(t.buttons, &p.codes);
        // The 23 fixed bytes are 01, twelve 00, volume, count, 00, mode, 2 + 2, and two
        // terminators. Name "A", path "B" and 2 buttons give 23 + 12 + 2 = 37.
        p.size = TrackRecordFixedSize + ButtonItemSize * p.codes.size() + p.name.size() + p.path.size();
        sleepOffset += quint64(p.size);
        // Checking after each record keeps every offset below 2^24, so the table's quint32 values
        // and the 24-bit header field cannot overflow.
        if (sleepOffset > MaxSleepOffset)
            return fail(QStringLiteral("The playlist's names and paths are too long for a playlist file."));
    }

    QByteArray out;
    // The reserve is the exact final size.
    out.reserve(qsizetype(sleepOffset) + 1 + ButtonItemSize * sleepCount + TrailerSize);
    out.append(Magic, MagicSize);
    putU8(out, Version);
    putU8(out, 0x00);
    putU16BE(out, quint32(n));
    putU8(out, low8(textToInt(data.startUpFlags)));
    // The 24-bit offset is written as a high byte and then 16 bits, the split decodePlaylist reads
    // back.
    putU8(out, quint32(sleepOffset >> 16));
    putU16BE(out, quint32(sleepOffset & 0xFFFF));
    putU16BE(out, low16(textToInt(data.startTrack)));

    // The first record starts right after the offset table.
    quint32 offset = quint32(HeaderSize + 4 * n);
    for (const Prepared &p : records) {
        putU32BE(out, offset);
        offset += quint32(p.size);
    }

    for (qsizetype i = 0; i < n; ++i) {
        const TrackData &t = data.tracks[i];
        const Prepared &p = records[i];
        putU8(out, 0x01);
        out.append(12, '\0');
        putU8(out, volumeByte(t.volume));
        // buttonCount limits the codes to 255, so the count fits its byte.
        putU8(out, quint32(p.codes.size()));
        for (const QString &code : p.codes)
            out += trackButtonItem(code);
        putU8(out, 0x00);
        const PlayMode pm = playModeOf(t.playTime, t.thenAction);
        putU8(out, pm.mode);
        putU16BE(out, pm.playTime);
        putU16BE(out, pm.jumpTrack);
        out += p.name;
        putU8(out, 0x00);
        out += p.path;
        putU8(out, 0x00);
    }
    // This checks that the first pass's sizes match the bytes actually written.
    Q_ASSERT(quint64(out.size()) == sleepOffset);

    putU8(out, quint32(sleepCount));
    for (qint64 i = 0; i < sleepCount; ++i)
        out += sleepButtonItem(i < data.sleepButtons.size() ? data.sleepButtons[i] : 0);
    out.append(Trailer, TrailerSize);
    return out;
}

bool hasPlaylistHeader(const QByteArray &bytes)
{
    if (bytes.size() < MagicSize + 1)
        return false;
    for (int i = 0; i < MagicSize; ++i) {
        char c = bytes[i];
        // Only ASCII lower-case letters are folded, which is enough against the upper-case magic.
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != Magic[i])
            return false;
    }
    return bytes[MagicSize] != '\0';
}

DecodedPlaylist decodePlaylist(const QByteArray &bytes)
{
    DecodedPlaylist result;
    if (!hasPlaylistHeader(bytes))
        return result;
    result.version = quint8(bytes[MagicSize]);
    // From here every early return is Malformed, and the header fields are set before the later
    // checks so they come back with it.
    result.status = DecodeStatus::Malformed;
    const qint64 size = bytes.size();
    if (size < HeaderSize)
        return result;

    PlaylistData &data = result.data;
    // Byte 16 is the version and 17 is zero; 18-19 hold N, 20 the flags, 21-23 S and 24-25 the
    // start track.
    const int n = be16(bytes, 18);
    const quint8 flags = quint8(bytes[20]);
    const qint64 sleepOffset = (qint64(quint8(bytes[21])) << 16) | be16(bytes, 22);
    data.startUpFlags = QString::number(flags);
    data.startTrack = QString::number(be16(bytes, 24));
    if (n > MaxTracks)
        return result;
    const qint64 tableEnd = HeaderSize + 4 * qint64(n);
    if (tableEnd > size)
        return result;

    // Slot n holds the sleep offset, so the last record's end is found like every other.
    QList<qint64> offsets(n + 1);
    for (int j = 0; j < n; ++j) {
        const qsizetype at = HeaderSize + 4 * j;
        offsets[j] = (qint64(be16(bytes, at)) << 16) | be16(bytes, at + 2);
    }
    offsets[n] = sleepOffset;

    data.tracks.reserve(n);
    qint64 previousEnd = tableEnd;
    for (int j = 0; j < n; ++j) {
        const qint64 start = offsets[j];
        const qint64 end = offsets[j + 1];
        // Records follow the table in order and end inside the file.
        if (start < previousEnd || end <= start || end > size)
            return result;
        // Fifteen bytes reach the button count at start + 14.
        if (start + 15 > end)
            return result;
        const int k = quint8(bytes[start + 14]);
        // 15 leading bytes, then the 6k items, then 00, mode and 2 + 2 make 21 + 6k. With k = 2
        // the texts start at start + 33.
        const qint64 textStart = start + 21 + ButtonItemSize * qint64(k);
        if (textStart + 1 > end) // room for the fields and the path's terminating 00
            return result;

        TrackData t;
        t.volume = volumeText(quint8(bytes[start + 13]));
        if (k > 0) {
            // The text is rebuilt as "k_" with each code followed by a comma, for example
            // "2_A1,300,". buttonCount ignores the trailing empty entry.
            QString text = QString::number(k) + u'_';
            for (int i = 0; i < k; ++i)
                text += trackButtonText(bytes.constData() + start + 15 + ButtonItemSize * i) + u',';
            t.buttons = text;
        }
        // The mode follows the 00 at start + 15 + 6k, and its five bytes lie inside the record
        // because textStart + 1 <= end.
        const qint64 modeAt = start + 16 + ButtonItemSize * qint64(k);
        playModeTexts(quint8(bytes[modeAt]), be16(bytes, modeAt + 1), be16(bytes, modeAt + 3), &t.playTime,
                      &t.thenAction);

        // Name and path fill the record up to its last byte (the path's 00), split at the
        // first 00.
        const QByteArray text = bytes.mid(textStart, end - 1 - textStart);
        const qsizetype zero = text.indexOf('\0');
        // With no 00 the whole text is the name and the path is empty.
        const QByteArray name = zero < 0 ? text : text.left(zero);
        const QByteArray path = zero < 0 ? QByteArray() : text.mid(zero + 1);
        if (path.contains('\0'))
            return result;
        t.name = decodeName(name);
        t.path = decodeName(path);
        data.tracks.append(std::move(t));
        // Each record must start at or after the previous end, so records never overlap or run
        // backwards.
        previousEnd = end;
    }

    // The sleep offset is bounded here too, which also covers a playlist with no tracks.
    if (sleepOffset < tableEnd || sleepOffset + 1 > size)
        return result;
    const int sleepCount = quint8(bytes[sleepOffset]);
    if (sleepCount > MaxSleepButtons)
        return result;
    // Room for the trailer is required, but its bytes are not compared.
    if (sleepOffset + 1 + ButtonItemSize * qint64(sleepCount) + TrailerSize > size)
        return result;
    data.sleepCount = QString::number(sleepCount);
    data.sleepButtons.reserve(sleepCount);
    for (int i = 0; i < sleepCount; ++i)
        data.sleepButtons.append(sleepButtonValue(bytes.constData() + sleepOffset + 1 + ButtonItemSize * i));
    result.status = DecodeStatus::Ok;
    return result;
}

} // namespace marlow2::pll
