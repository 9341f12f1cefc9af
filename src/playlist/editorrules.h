#pragma once

// Rules of the playlist editor that need no window: which dropped media files a player
// series accepts, the defaults of a new track, the number fields' corrections, the
// start-up flags and the captions of the totals.

#include <QString>
#include <QStringList>

namespace marlow2 {

inline constexpr int kMaxPlaylistTracks = 3000;

// The series rule of a drop: Kipra, Lurna, and every other case (Nerka, Rokta, none chosen).
enum class DropSeries { Kipra, Lurna, NerkaRokta };
DropSeries dropSeries(bool kiprabol, bool lurnabol);

// The media types a series plays, lower case.
QStringList acceptedExtensions(DropSeries series);

// The extension of a dropped file: the text after its first ".", lower-cased; a name
// without "." is taken whole ("clip.final.mpg" gives "final.mpg").
QString dropExtension(const QString &fileName);

// The verdict on one dropped item, its checks in the order control character, space,
// length, media type; only the first failing check gives its message. A name with a
// control character gets the message that every list gives it (controlCharacterMessage).
// A folder is never a track: it gets the format message, whatever its name looks like.
struct DropVerdict
{
    bool accepted = false;
    QString extension; // dropExtension of the name
    QString message; // the message box text of a refused item
};
DropVerdict checkDroppedFile(const QString &fileName, DropSeries series, bool isFolder = false);

// "Playlist can support a maximum of 3000 tracks."
QString trackLimitMessage();

// PlayTime of a new track: "Second5" for a "jpg", "Time1" for anything else.
QString defaultPlayTime(const QString &extension);

// The digits of the editor's number fields (play time, Then track, start track): the mask
// "####". Their all-zero rule turns "" and "0" .. "0000" into "1" (isZeroNumber).
inline constexpr int kNumberFieldDigits = 4;

// The count field of the Play Time group: "", "0" .. "0000" become "1", a value above 9999
// becomes "9999"; any other text stays as typed (leading zeros included).
QString countFieldRule(const QString &text);
// The track-number fields (Then group, start track): as countFieldRule, then a value above
// rowCount becomes rowCount while rowCount is above 0.
QString trackFieldRule(const QString &text, int rowCount);

// The start-up flags: 128 for sleep, plus 64 for repeat.
int startUpFlags(bool sleep, bool repeat);

// "Total: n Track" (n below 2) or "Total: n Tracks".
QString trackCountText(int n);

// The number text of a double as cells hold it (column 4, the size in bytes): an integral
// value gives its digits with no decimal point and never an exponent (12000000 gives
// "12000000"); any other value its shortest exact digits with "." as the separator.
QString numberText(double x);

// The decimal reading of a cell or field text: leading digits (after blanks and a sign);
// a text that does not begin with a number reads as 0.
qint64 cellNumber(const QString &text);

} // namespace marlow2
