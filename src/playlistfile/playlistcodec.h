#pragma once

// The playlist file (.pll): the players' binary description of one playlist.
//
// Layout (all numbers unsigned big-endian, offsets absolute):
//   header (26 bytes): "QX-FILE-PLAYLIST", version 02, 00, track count N (2), start-up
//     flags (1: 0x80 sleep, 0x40 repeat), sleep-section offset S (3), start track (2)
//   track offset table: N offsets (4 each), one per track record
//   N track records: 01, twelve 00, volume, button count k, k button items (6 each), 00,
//     play mode, play-time value (2), jump track (2), name, 00, path, 00
//   sleep section at S: count n, n button items
//   trailer: 02 02 00 04 AA 55
// Names and paths are stored as UTF-8; every length and offset counts the bytes stored.

#include "playlistfile/playlistdata.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace marlow2::pll {

inline constexpr int HeaderSize = 26;
inline constexpr int TrackRecordFixedSize = 23; // without button items, name and path
inline constexpr int ButtonItemSize = 6;
inline constexpr quint32 MaxSleepOffset = 0xFFFFFF;

// ---- Conversions of the cell texts --------------------------------------------------

// The decimal reading of a cell text: leading blanks, an optional sign, digits and an
// optional fraction; a text that does not begin with a number reads as 0. The result is
// truncated toward zero (and held within +-2^62).
qint64 textToInt(const QString &text);

// Volume byte of a VolumeLevel text: "NoChange" 0x00, "Mute" 0xFF, a level L gives
// (L x 255 / 32) - 1 truncated, low 8 bits (8L - 2 for the levels 1 .. 32).
quint8 volumeByte(const QString &volumeLevel);
// VolumeLevel text of a volume byte: 0 "NoChange", 255 "Mute", else (b x 32 / 255) + 1
// truncated, which gives every level 1 .. 32 back.
QString volumeText(quint8 byte);

// Play mode byte (high nibble: 0 "Time", 1 "Second"; low nibble: 0 "Next", 1 "Stop",
// 2 jump), play-time value and jump track of the PlayTime and ThenAction texts.
struct PlayMode
{
    quint8 mode = 0;
    quint16 playTime = 0;
    quint16 jumpTrack = 0;
};
PlayMode playModeOf(const QString &playTime, const QString &thenAction);
// The PlayTime and ThenAction texts of a play mode byte; both empty for an unknown byte.
void playModeTexts(quint8 mode, quint16 playTime, quint16 jumpTrack, QString *playTimeText,
                   QString *thenActionText);

// The six bytes of a push button of a track: "A1" .. "AB" (0xA1 .. 0xAB), "FF" (no
// function) or a decimal track number (0xAC n up to 255, hi lo 0xAD 00 above).
QByteArray trackButtonItem(const QString &code);
// The six bytes of a sleep button: 10001 no function, 0 (unset) track 1, 1 .. 255 0xAC n,
// above 255 hi lo 0xAD 01.
QByteArray sleepButtonItem(int value);
// The code text of a track's button item (6 bytes): 0xAC its track number, 0xAD the track
// number of bytes 2 and 3, any other byte 4 in upper-case hexadecimal ("A1", "FF").
QString trackButtonText(const char *item);
// The sleep-button value of a sleep item: a track number, or 10001 for no function.
int sleepButtonValue(const char *item);

// The button count of a button setting text: the number before the first "_" (0 when
// there is none), low 8 bits. codes receives exactly that many codes (a missing one empty).
int buttonCount(const QString &setting, QStringList *codes = nullptr);

// The number of bytes a name or path takes in the file (its UTF-8 bytes).
int Len_Str(const QString &text);

// ---- The codec -----------------------------------------------------------------------

// The file's bytes for a playlist. Fails (with a reason in error) when the playlist does
// not fit the format: more than 3000 tracks, a sleep count above 64, a name or path with a
// NUL character, or a sleep-section offset beyond 24 bits.
std::optional<QByteArray> encodePlaylist(const PlaylistData &data, QString *error = nullptr);

enum class DecodeStatus {
    Ok,
    NotPlaylist, // shorter than 17 bytes, not the magic (letter case ignored), or version 0
    Malformed,   // header fine, but a count or an offset out of bounds or the file cut short
};

struct DecodedPlaylist
{
    DecodeStatus status = DecodeStatus::NotPlaylist;
    quint8 version = 0;
    // For Ok the whole playlist. For Malformed the header's numbers and the tracks read
    // before the fault; sleepCount stays empty unless the sleep section was read.
    PlaylistData data;
    bool ok() const { return status == DecodeStatus::Ok; }
};

// Reads a whole playlist file held in memory. Every count and offset is bounded: more than
// 3000 tracks, a sleep count above 64, offsets that run backwards or past the end, a record
// too short for its own fields, a path holding a 00 byte, or a file that ends before its
// trailer is Malformed. Names and paths are UTF-8, or one character per byte when not
// valid UTF-8.
DecodedPlaylist decodePlaylist(const QByteArray &bytes);

// True when bytes start with the magic (letter case ignored) and a non-zero version byte.
bool hasPlaylistHeader(const QByteArray &bytes);

} // namespace marlow2::pll
