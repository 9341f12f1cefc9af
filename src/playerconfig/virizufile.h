#pragma once

// The sync settings (the contents of VIRIZU.INI, which tells a player's sync tool its
// content server and its datalog server), the rules of their fields, and the file's
// writer and reader.

#include "core/syncfields.h"
#include "playerconfig/configfile.h"

#include <QByteArray>
#include <QString>

namespace marlow2 {

// The fourteen texts of the sync settings tab, named after its fields, with their texts
// at start. The first twelve are the visible fields (options file records 10 to 21, in
// this order); the include and exclude fields are hidden, filled only by the reader and
// passed on by the writer.
struct SyncSettings : SyncServerFields
{
    QString txtSyncIncFile;
    QString txtSyncExcFile;

    bool operator==(const SyncSettings &) const = default;
};

inline const QString kVirizuIniName = QStringLiteral("VIRIZU.INI");
inline const QString kVirizuIniFailure
    = QStringLiteral("The VIrizu.ini could not be created - unknown reason.");

// --- Rules of the fields (the tab applies them as the operator types) ---

// Input mask "#####" of the interval and port fields: digits only, at most five.
inline constexpr int kSyncNumberDigits = 5;
// Length limit of the two user-name and the two password fields.
inline constexpr int kSyncCredentialMaxLength = 63;

// The interval rule of txtSyncIntTime and txtSyncDatalogTime: the text the field must
// hold after a change to text. Empty and "0" to "00000" become "1"; a text whose decimal
// number is above 44640 becomes "44640"; every other text stays as it is ("00060" too).
QString intervalRule(const QString &text);

// The path normalisation of txtSyncContentPath and txtSyncDatalogPath: "/" put in front
// when the text does not begin with one and behind when it does not end with one; nothing
// else changes. "" -> "/", "media" -> "/media/", "/a/b" -> "/a/b/".
QString normalizeSyncPath(const QString &text);

// Both path fields normalised.
SyncSettings withNormalizedSyncPaths(SyncSettings settings);

// --- VIRIZU.INI ---

// The bytes of VIRIZU.INI: the generated-by header, an empty line, the eight content lines,
// an empty line and the six datalog lines, each ended by CR LF, as UTF-8. Each value is
// the field's text as given (paths are not normalised here) without CR, LF or NUL, which
// would start a line of its own that the player obeys.
QByteArray virizuIniBytes(const SyncSettings &settings);

// Reads the lines of a VIRIZU.INI into current and returns the result. A line's key is the
// key that begins earliest in the line, so a value holding another key's text stays with
// its own key; the field gets everything after the line's first "=". Lines without a key
// are passed over; a key on no line keeps its field; of several lines the last wins.
// Each line is UTF-8, or Latin-1 when it is not valid UTF-8.
SyncSettings parseVirizuIni(const QByteArray &data, const SyncSettings &current);

// Writes VIRIZU.INI at path (a folder's path joined with "VIRIZU.INI") atomically and
// readable by its owner only (mode 0600, as every file of its name: it holds the server
// passwords in clear text, as the player needs them, core/passwordfiles.h). On success both path fields of settings are normalised, and
// the file carries them so; on failure settings are untouched, the old file stays and the
// result carries kVirizuIniFailure.
ConfigWriteResult saveVIrizuFile(const QString &path, SyncSettings &settings);

// Reads the VIRIZU.INI at path (its name found ignoring letter case) into current and
// returns the result; current unchanged when there is no such file or it cannot be read.
// A file that is there but is not read (a pipe, a folder, too large) is said in refusals
// (when given), naming it.
SyncSettings openVIRizuFile(const QString &path, const SyncSettings &current, QStringList *refusals = nullptr);

} // namespace marlow2
