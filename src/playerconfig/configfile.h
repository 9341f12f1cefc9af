#pragma once

// What the writers of the players' configuration files (UPDATE.INI, GETLOG.INI,
// VIRIZU.INI) share: their result (ConfigWriteResult, core/writeresult.h) and the line
// splitting of their readers.

#include "core/writeresult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace marlow2 {

namespace configfile {

// Largest configuration file the readers accept; the real files are well under 2 KB.
inline constexpr qint64 kMaxFileSize = qint64(1) << 20;

// The bytes of the configuration file found at path (empty: none found), read as every
// reader reads (core/sourcefile.h). Nothing when there is none, or when it is not a regular
// file of at most kMaxFileSize bytes or cannot be read: then refusals (when given) receives
// why, naming it.
std::optional<QByteArray> readConfigFile(const QString &found, QStringList *refusals);

// True when path can name a file: not empty, absolute, and not ending in "/".
bool namesFile(const QString &path);

// Splits data into lines. CR LF, LF and a lone CR each end a line; the line ends are not
// kept. A last line without a line end is a line; nothing after a final line end is.
QList<QByteArray> splitLines(const QByteArray &data);

// text without CR, LF and NUL, so that a value stays on its own line of an INI file.
QString singleLine(const QString &text);

// The path of an existing file named path's file name in path's folder, ignoring letter
// case (the players' cards are FAT); the exact match when there is one. Empty when none.
QString existingFileIgnoringCase(const QString &path);

} // namespace configfile
} // namespace marlow2
