#pragma once

// Atomic writes and the checks for names that come from outside (files, bundles,
// players, FTP listings).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace marlow2 {

// Writes data to path through a temporary file in the same folder that replaces the target
// only when every byte was written and synced to the medium (a full disk fails the save, it
// never leaves a short file). On failure the old file stays as it was, nothing of the failed
// save is left behind, and error (if given) holds the system's reason ("No space left on
// device"). The file is its owner's only with ownerOnly, and always where its name is that of
// a file that holds passwords (passwordfiles.h).
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr,
                         bool ownerOnly = false);

// Writes several files as writeFileAtomically does, as one: every file is written whole and
// synced to its temporary file first, and only then do the names replace the old files, in
// order. When one cannot be written none is replaced; failedPath (if given) names it.
bool writeFilesAtomically(const QList<std::pair<QString, QByteArray>> &files, QString *error = nullptr,
                          QString *failedPath = nullptr, bool ownerOnly = false);

// The system's text for an error number ("No space left on device").
QString systemErrorText(int code);

// Writes every byte of data to the file descriptor fd, again where a signal cut a write
// short: 0, or the system's error number of the write that failed.
int writeWhole(int fd, const char *data, qint64 size);

// Reads a whole file as readSourceFile does (core/sourcefile.h). Nothing when it is not a
// regular file of at most maxSize bytes, or cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxSize = qint64(1) << 31);

// True for a name usable as one plain file name: not empty, no "/", not "." or "..",
// no ".." component, no control character (below U+0020 or U+007F).
bool isPlainFileName(const QString &name);

// True when text has no CR, LF or NUL (safe to write into an INI line or an FTP command).
bool isSingleLine(const QString &text);

// True when text has no control character at all.
bool hasNoControlChars(const QString &text);

// folder + "/" + name when name is a plain file name; empty otherwise.
QString joinInside(const QString &folder, const QString &name);

// Finds a file in folder whose name equals name ignoring letter case (the players' cards
// are FAT). Returns the exact path of the match, or folder/name when nothing matches.
QString findCaseInsensitive(const QString &folder, const QString &name);

// Joins lines with CR LF, each line ended by CR LF, as UTF-8.
QByteArray crlfLines(const QStringList &lines);

} // namespace marlow2
