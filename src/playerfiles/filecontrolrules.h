#pragma once

// The player-file page's rules that need no widget: row pictures and texts of the remote
// and upload lists, the connect dialog's host text, the upload's target folder and which
// upload rows are written afresh, and the bytes of the small files sent to a player (the
// reboot marker and the two login files).

#include <QByteArray>
#include <QString>

#include <optional>

namespace marlow2::deploy {
enum class GeneratedKind;
}

namespace marlow2::filecontrol {

// Picture of a media file by the text after the first "." of its name (the whole name
// when it has none), letter case ignored: PhotoIcon, MPGicon, MP3icon, AVIicon, WMVicon or
// MOVicon; empty for any other file.
QString mediaPictureName(const QString &fileName);
// Picture of a file row: the media file's picture, else INIicon.
QString rowPictureName(const QString &fileName);

// Column 0 of a remote row: "Temp file" for the login files usr.kp4 and pwd.kp4 (any
// letter case), else the name.
QString remoteNameText(const QString &name);

// The count line over the remote list after a listing: "Player Port: " or "Server Port: ",
// the count, " Files - " (above 1) or " File - ", the address, then the path.
QString portLineText(bool serverMode, int count, const QString &address, const QString &path);

// The host the connect dialog passes: the host text without its first "ftp://" (letter
// case ignored), wherever it stands.
QString hostFromText(const QString &hostText);

// The connect dialog's port: the whole number the port text begins with, read as the
// number fields read theirs (blanks, a sign, then digits), held by a 32-bit integer; 0
// when the text begins with none (an empty text too).
int portNumber(const QString &text);

// The remote folder an upload goes into: "/media/" for a player, else the folder last
// listed followed by "/" ("/" itself for the root).
QString uploadTargetFolder(bool serverMode, const QString &listedPath);

// Upload rows whose file is written afresh for each upload, by their trimmed name: the fixed
// names of the generated files that an upload list holds (SCHEDULE.INI, VIRIZU.INI,
// DEFAULT.PRJ, BARCODE.INI, letter case ignored); a name whose extension (after the first
// ".") is PLL is the playlist when projectWritten is set and the row carries no path;
// anything else is none. The file is written under its fixed name (the playlist under the
// row's trimmed name).
std::optional<deploy::GeneratedKind> generatedFileOf(
    const QString &name, const QString &path, bool projectWritten);

// The upload list's REBOOT row (the reboot marker of server mode) by its name: "REBOOT",
// letter case ignored.
bool isRebootName(const QString &name);
// The name of the REBOOT row and of the reboot marker file it sends.
inline QString rebootName()
{
    return QStringLiteral("REBOOT");
}

// The message for a dropped file whose name cannot be sent (a control character) or the
// players cannot take (a blank, or more than 20 characters); empty when the name is fine.
QString dropNameMessage(const QString &name);

// The reboot marker's bytes ("Reboot File" and a line end) and a login file's (the text
// as typed and a line end).
QByteArray rebootFileBytes();
QByteArray loginFileBytes(const QString &text);

// True when a user name, password or folder name can be sent to a server: no CR, LF or NUL.
bool isSendable(const QString &text);

} // namespace marlow2::filecontrol
