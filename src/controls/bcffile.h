#pragma once

// The playlist's direct-track code file (.bcf), kept beside its .pll: one record text of
// the record serializer (FileStream, UTF-8). Record 1 is the number of tracks N; record
// t + 1 (t = 1..N) is track t's codes text unchanged (each code followed by ",", more
// than five included; empty for a track without codes).
//
// The caller says where the codes come from and go: the editor's track list (column 8
// of every row) or the direct-track code store at one playlist index.

#include "controls/codestore.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace marlow2 {

inline constexpr QLatin1StringView kMsgBcfLoadError{"There was an error loading the file."};

// The .bcf path of a playlist file: the file name's own ".pll" suffix (any letter case)
// replaced by ".bcf", or ".bcf" appended when the name has no such suffix. The folder
// part is never changed, and the result never equals pllPath. Empty when pllPath names
// no file (empty, or ending in "/").
QString bcfPathFor(const QString &pllPath);

// The file's bytes for the codes texts of every track (index i is track i + 1).
QByteArray bcfData(const QStringList &trackCodes);
// The codes texts of a file's bytes: N records from record 2 on (a record the file
// lacks reads as empty), N brought into 0..maxTracks so that a damaged count never
// makes more entries than the destination has places.
QStringList parseBcfData(const QByteArray &data, int maxTracks = DirectTrackCodeStore::kTracks);

// Whether data holds the whole record text its header announces, with every track record
// that its record 1 counts: false for an empty or cut file. Every file written here is whole.
bool isWholeBcfData(const QByteArray &data);

// saveBcfFile from the editor's track list: writes N = trackCodes.size() and every
// track's codes, atomically. False (and error set) when it could not be written; the
// old file then stays.
bool saveBcfFile(const QString &path, const QStringList &trackCodes, QString *error = nullptr);
// saveBcfFile during an import: writes the count and codes of store playlist c, then
// adds 1 to c (also when the write fails, so the next playlist takes the next index).
bool saveBcfFile(const QString &path, const DirectTrackCodeStore &store, int &c, QString *error = nullptr);

enum class BcfReadStatus {
    Read,
    Missing,    // no file (found regardless of letter case): nothing reported
    Unreadable, // exists but cannot be read: beep and show kMsgBcfLoadError
    Damaged,    // read, but not whole (isWholeBcfData): only its whole track records are taken
};

// The message for a .bcf that was not read whole: names it and how many tracks' codes were
// kept.
QString damagedBcfMessage(const QString &path, const QStringList &keptCodes);

// openBcfFile into the editor's track list: sets the codes of tracks 0 .. min(N, rows)
// - 1; rows from N on keep theirs, records beyond the rows are dropped. A missing or
// unreadable file changes nothing. Of a damaged file only the whole track records count.
BcfReadStatus openBcfFile(const QString &path, QStringList &trackCodes);

// The same in two halves, for a .bcf read on a medium's task and taken in on the GUI thread:
// the file read and parsed there, then its codes set as above.
struct BcfRead
{
    BcfReadStatus status = BcfReadStatus::Missing;
    // Read or Damaged: the codes of the tracks its count names (at most
    // DirectTrackCodeStore::kTracks), those of track records that are not whole empty.
    QStringList codes;
    // Unreadable: why, naming the file ("/a/show.bcf is a pipe.").
    QString refusal;
};
BcfRead readBcfFile(const QString &path);
BcfReadStatus takeBcfCodes(const BcfRead &read, QStringList &trackCodes);
// openBcfFile into the store at playlist index pllBC, then adds 1 to pllBC. A missing
// or unreadable file gives that playlist zero codes, so every later playlist keeps its
// index and no code of an earlier project stays there. An index beyond 40 stores
// nothing.
BcfReadStatus openBcfFile(const QString &path, DirectTrackCodeStore &store, int &pllBC);

// The project file writer's reads, in the order of its playlist table: empties the
// store first, then reads the .bcf of each playlist (bcfPathFor of its .pll path) into
// playlist index 0, 1, ... (pllBC ends at pllPaths.size()). Returns each read's status;
// the caller beeps and shows kMsgBcfLoadError for an unreadable one, with its refusal
// (refusals, when given, receives one for each unreadable file, in order).
QList<BcfReadStatus> openProjectBcfFiles(
    const QStringList &pllPaths, DirectTrackCodeStore &store, QStringList *refusals = nullptr);

} // namespace marlow2
