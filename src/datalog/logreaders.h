#pragma once

// The players' logs, read from their bytes: the play datalog (".txt"), the sync log
// (".virizu") and the system file (".system"). Each reader gives the rows of the line
// table, the rows of the summary list, the highlight pairs and what the page's labels show;
// the page puts them on screen. The readers never fail on a line: a line of an unexpected
// shape is skipped or shown as it stands.

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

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

// The plays of one writing of a track name within one hour: how many, and the number of the
// last of them among all the log's plays (counted from 0; -1 for none).
struct PlayCell
{
    int plays = 0;
    int last = -1;
    bool operator==(const PlayCell &) const = default;
};
// Cells per name: the plays of no hour (a time that does not begin with 00 to 23), then
// those of each hour 0 to 23.
constexpr int kPlayCells = 25;

// The text of a log: its bytes when it is Latin-1 (an ASCII file, or one that is not
// UTF-8) or UTF-8, else UTF-16. Positions count the units it is held in: bytes, or UTF-16
// units. A log's markers, commas and line ends are ASCII, which UTF-8 never uses inside a
// character, so that its bytes are read as they stand.
class LogText
{
public:
    LogText() = default;
    LogText(const QString &text) // NOLINT: a text is a log's text
        : m_utf16(text)
    { }
    static LogText fromLatin1(QByteArray bytes) { return LogText(std::move(bytes), Form::Latin1); }
    // bytes: UTF-8 throughout.
    static LogText fromUtf8(QByteArray bytes) { return LogText(std::move(bytes), Form::Utf8); }
    // Held as bytes (Latin-1 or UTF-8), one position a byte.
    bool isBytes() const { return m_form != Form::Utf16; }
    bool isUtf8() const { return m_form == Form::Utf8; }
    qsizetype size() const { return isBytes() ? m_bytes.size() : m_utf16.size(); }
    // The bytes of a text held as bytes.
    QLatin1StringView bytes() const { return QLatin1StringView(m_bytes); }
    QStringView utf16() const { return m_utf16; }
    QString mid(qsizetype start, qsizetype length) const
    {
        switch (m_form) {
        case Form::Latin1:
            return QString::fromLatin1(m_bytes.constData() + start, length);
        case Form::Utf8:
            return fromUtf8(m_bytes.constData() + start, length);
        case Form::Utf16:
            break;
        }
        return QString(m_utf16.constData() + start, length);
    }
    QString toString() const { return isBytes() ? mid(0, m_bytes.size()) : m_utf16; }

    // The characters of n bytes of UTF-8, U+FEFF at their start included.
    static QString fromUtf8(const char *bytes, qsizetype n);

private:
    enum class Form { Utf16, Latin1, Utf8 };
    LogText(QByteArray bytes, Form form)
        : m_bytes(std::move(bytes))
        , m_form(form)
    { }
    QByteArray m_bytes;
    QString m_utf16;
    Form m_form = Form::Utf16;
};

// Where each record of a play datalog begins in its text, kept in the parts it was read in
// (a large log is read in parts, which stay where they were written).
class RecordStarts
{
public:
    qsizetype size() const { return m_size; }
    qint32 at(qsizetype record) const;
    // Adds a part's records after those there.
    void append(std::vector<qint32> part);
    void append(RecordStarts other);
    // The room held for records.
    qsizetype capacity() const;

private:
    std::vector<std::vector<qint32>> m_parts;
    QList<qsizetype> m_ends; // of each part, counted over the parts
    qsizetype m_size = 0;
};

struct LogContents
{
    LogText source; // the whole text; every span points into it
    // The rows of the line table: a play datalog keeps where each record begins and takes
    // its cells from its line when they are asked for (row()); the other logs keep rows.
    RecordStarts records;
    QList<LogRow> rows;
    QList<LogRow> summary; // bold is never set here
    QList<HighlightPair> highlights; // in the order the reader recorded them
    // Play datalog only: each distinct writing of the plays' names, by first appearance,
    // and kPlayCells cells for each (those of name n from n * kPlayCells on).
    QList<Span> playNames;
    QList<PlayCell> playCells;
    qsizetype playCount = 0;
    std::optional<QString> timeZone; // the last one read, when a line carried one
    std::optional<QString> date; // system file: the text after "Date: ", when read

    qsizetype rowCount() const { return records.size() + rows.size(); }
    // Row i of the line table (its number i + 1).
    LogRow row(qsizetype i) const;
    const PlayCell &playCell(int name, int hour) const { return playCells.at(name * kPlayCells + hour + 1); }

    // The readers' spans lie within source.
    QString string(Span span) const { return source.mid(span.start, span.length); }
};

// The kinds of a play datalog's records, decided by markers in the whole line.
enum class PlayLineKind { Header, Error, Day, SyncEvent, Play };

// The one rule that classes a play datalog record (a line holding a comma): "-" without
// "ERR" and "DAY" is a header, then "ERR" an error, "DAY" a day line, "VIRIZU" a sync event,
// else a play. Markers are found ignoring letter case.
PlayLineKind playLineKind(QStringView line);

// Reads a play datalog; a large one in parts, threads of the pool reading some of them.
// Once stop is set it ends soon, with an empty log.
LogContents readPlayDatalog(const LogText &text, const std::atomic<bool> *stop = nullptr);
// The same, read on this thread in parts of about equal length: the first fromFront in
// one pass, each other on its own, joined on in order. readPlayDatalog reads a large log
// so, threads of the pool reading parts on their own from the back.
LogContents readPlayDatalogInParts(const LogText &text, int parts, int fromFront);
// Tests: called on a helper's thread once it has taken a part, before it reads it (none:
// nothing). Set only while no log is read.
void setHelperHook(std::function<void()> hook);
LogContents readSyncLog(const QString &text);
LogContents readSystemFile(const QString &text);

// MMDD to the date shown after "Date: ": "0512" -> "May-12"; an unknown month keeps all
// four digits ("1305" -> "1305-05"); a text that is not 4 characters gives "".
QString ConvertMonthDate(const QString &date);

// The largest log the page reads.
constexpr qint64 kMaxLogSize = qint64(64) * 1024 * 1024;

enum class LogLoadError { None, CannotOpen, NotText, TooLarge, Stopped };

// Reads a log file for the page, blockSize bytes at a time: refused when it cannot be read,
// is larger than kMaxLogSize, or does not look like text (many control bytes near its
// start). The text is UTF-8 without a BOM at its start, or all of it Latin-1 when it is not
// UTF-8 (as decodeName gives it), held as the file's bytes either way: a character of UTF-8
// cut off at the file's end (a log copied while the player wrote it) is held as U+FFFD.
struct LoadedLog
{
    LogLoadError error = LogLoadError::None;
    qint64 size = 0; // of the file, when it could be opened
    LogText text;
    QString refusal; // CannotOpen: why, naming the file ("/a/b.txt is a pipe.")
};
constexpr qsizetype kLogBlock = 256 * 1024;
LoadedLog loadLogFile(
    const QString &path, qsizetype blockSize = kLogBlock, const std::atomic<bool> *stop = nullptr);
bool looksLikeText(const QByteArray &bytes);

enum class LogKind { Play, Sync, System };
// A log file loaded and read as a log of kind (empty when it was not loaded).
struct ReadLog
{
    LogLoadError error = LogLoadError::None;
    qint64 size = 0;
    LogContents log;
    QString refusal; // as LoadedLog's
};
ReadLog readLogFile(const QString &path, LogKind kind, const std::atomic<bool> *stop = nullptr);

} // namespace marlow2::datalog
