#pragma once

// The players' logs, read from their bytes: the play datalog (".txt"), the sync log
// (".virizu") and the system file (".system"). Each reader gives the rows of the line
// table, the rows of the summary list, the highlight pairs and what the page's labels show;
// the page puts them on screen. The readers never fail on a line: a line of an unexpected
// shape is skipped or shown as it stands.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace marlow2::datalog {

// How the chosen series names its logs: a 4-character player ID (Kipra, Lurna) or a
// 12-character MAC (Nerka, Rokta).
enum class LogFamily { None, PlayerId, PlayerMac };

// Row highlight kinds: 0 none, 1 error (red), 2 header or reboot (light yellow),
// 3 sync event or failure (cyan).
enum HighlightKind { NoHighlight = 0, ErrorHighlight = 1, HeaderHighlight = 2, SyncHighlight = 3 };

// A piece of a log's text: its cells point into the text they were read from. A log is
// read whole into memory and far shorter than 2^31 characters (kMaxLogSize).
struct Span
{
    qint32 start = 0;
    qint32 length = 0;
    bool operator==(const Span &) const = default;
};

struct LogRow
{
    Span time; // column 1: the time (or a system file's item)
    Span text; // column 2: track name, message (or a system file's value)
    int number = 0; // the line table row's number, from 1 (a summary row: its table row's)
    bool bold = false;
    bool operator==(const LogRow &) const = default;
};

struct HighlightPair
{
    int row = 0; // line table row, from 0
    int kind = NoHighlight;
    bool operator==(const HighlightPair &) const = default;
};

// One play of a play datalog: the hour it counts for (the hour key's first two
// characters, 00 to 23; -1 for anything else) and its trimmed track name, with the number
// of that name's writing among the log's playNames.
struct Play
{
    int hour = -1;
    int nameId = 0;
    Span name;
    bool operator==(const Play &) const = default;
};

struct LogContents
{
    QString source; // the whole text; every span points into it
    QList<LogRow> rows;
    QList<LogRow> summary; // bold is never set here
    QList<HighlightPair> highlights; // in the order the reader recorded them
    QList<Play> plays; // play datalog only, in file order
    QList<Span> playNames; // each distinct writing of the plays' names, by first appearance
    std::optional<QString> timeZone; // the last one read, when a line carried one
    std::optional<QString> date; // system file: the text after "Date: ", when read

    // The readers' spans lie within source.
    QStringView view(Span span) const { return QStringView(source.constData() + span.start, span.length); }
    QString string(Span span) const { return view(span).toString(); }
};

// The kinds of a play datalog's records, decided by markers in the whole line.
enum class PlayLineKind { Header, Error, Day, SyncEvent, Play };

// The one rule that classes a play datalog record (a line holding a comma): "-" without
// "ERR" and "DAY" is a header, then "ERR" an error, "DAY" a day line, "VIRIZU" a sync event,
// else a play. Markers are found ignoring letter case.
PlayLineKind playLineKind(QStringView line);

LogContents readPlayDatalog(const QString &text);
// The same, read on this thread in parts of about equal length: the first fromFront in
// order, each other on its own, joined on in order. readPlayDatalog reads a large log so,
// threads of the pool reading parts on their own from the back.
LogContents readPlayDatalogInParts(const QString &text, int parts, int fromFront);
LogContents readSyncLog(const QString &text);
LogContents readSystemFile(const QString &text);

// MMDD to the date shown after "Date: ": "0512" -> "May-12"; an unknown month keeps all
// four digits ("1305" -> "1305-05"); a text that is not 4 characters gives "".
QString ConvertMonthDate(const QString &date);

// The largest log the page reads.
constexpr qint64 kMaxLogSize = qint64(64) * 1024 * 1024;

enum class LogLoadError { None, CannotOpen, NotText };

// Reads a log file for the page: refused when it cannot be read, is larger than
// kMaxLogSize, or does not look like text (many control bytes near its start).
struct LoadedLog
{
    LogLoadError error = LogLoadError::None;
    QString text;
};
LoadedLog loadLogFile(const QString &path);
// The text of a log's bytes, as decodeName gives it, decoded on this thread in parts (of
// about equal length, each ending after a line feed). loadLogFile decodes a large log so,
// threads of the pool taking parts too.
QString decodeLog(const QByteArray &bytes, int parts);
bool looksLikeText(const QByteArray &bytes);

} // namespace marlow2::datalog
