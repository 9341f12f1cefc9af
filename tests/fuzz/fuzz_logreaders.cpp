// Feeds arbitrary bytes to the three log readers (play datalog, sync log, system file), as
// the page loads a file and straight as text: every cell lies within the text, every row and
// highlight is numbered within the table, and a play datalog reads alike in one pass, in
// parts, and held as bytes or as UTF-16.

#include "datalog/logreaders.h"
#include "fuzzkit.h"

using namespace marlow2;
using namespace marlow2::datalog;

namespace {

void checkSpan(const LogContents &log, Span span)
{
    FUZZ_CHECK(span.start >= 0 && span.length >= 0 && span.start + qint64(span.length) <= log.source.size());
}

void checkRow(const LogContents &log, const LogRow &row, qsizetype rows)
{
    checkSpan(log, row.time);
    checkSpan(log, row.text);
    FUZZ_CHECK(row.number >= 1 && row.number <= rows);
}

// What every reader's result keeps.
void checkLog(const LogContents &log)
{
    const qsizetype rows = log.rowCount();
    for (qsizetype i = 0; i < rows; ++i) {
        const LogRow row = log.row(i);
        checkRow(log, row, rows);
        FUZZ_CHECK(row.number == i + 1);
    }
    for (const LogRow &row : log.summary) {
        checkRow(log, row, rows);
        FUZZ_CHECK(!row.bold);
    }
    for (const HighlightPair &pair : log.highlights)
        FUZZ_CHECK(
            pair.row >= 0 && pair.row < rows && pair.kind >= ErrorHighlight && pair.kind <= SyncHighlight);
    for (const Span name : log.playNames)
        checkSpan(log, name);
    FUZZ_CHECK(log.playCells.size() == log.playNames.size() * kPlayCells);
    qsizetype plays = 0;
    for (const PlayCell &cell : log.playCells) {
        FUZZ_CHECK(cell.plays >= 0 && cell.last >= -1 && cell.last < log.playCount);
        FUZZ_CHECK((cell.plays == 0) == (cell.last == -1));
        plays += cell.plays;
    }
    FUZZ_CHECK(plays == log.playCount);
}

// Two readings of the same text held alike.
void checkSame(const LogContents &a, const LogContents &b)
{
    FUZZ_CHECK(a.rowCount() == b.rowCount());
    for (qsizetype i = 0; i < a.rowCount(); ++i)
        FUZZ_CHECK(a.row(i) == b.row(i));
    FUZZ_CHECK(a.summary == b.summary && a.highlights == b.highlights);
    FUZZ_CHECK(a.playNames == b.playNames && a.playCells == b.playCells && a.playCount == b.playCount);
    FUZZ_CHECK(a.timeZone == b.timeZone && a.date == b.date);
}

// Two readings of the same text held in other forms: the same texts.
QStringList texts(const LogContents &log)
{
    QStringList out;
    for (qsizetype i = 0; i < log.rowCount(); ++i) {
        const LogRow row = log.row(i);
        out << log.string(row.time) << log.string(row.text) << QString::number(row.bold);
    }
    for (const LogRow &row : log.summary)
        out << log.string(row.time) << log.string(row.text) << QString::number(row.number);
    for (const Span name : log.playNames)
        out << log.string(name);
    return out;
}

void checkPlayDatalog(const LogText &text)
{
    const LogContents log = readPlayDatalog(text);
    checkLog(log);
    checkSame(readPlayDatalogInParts(text, 3, 1), log);
    checkSame(readPlayDatalogInParts(text, 4, 0), log);
    if (text.isBytes()) {
        const LogContents utf16 = readPlayDatalog(LogText(text.toString()));
        FUZZ_CHECK(texts(utf16) == texts(log));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);

    // Whatever the bytes, as the readers may be given them.
    checkPlayDatalog(LogText::fromLatin1(QByteArray(bytes.constData(), bytes.size())));
    checkLog(readSyncLog(QString::fromLatin1(bytes)));
    checkLog(readSystemFile(QString::fromLatin1(bytes)));

    // As the page loads a file: the same text whatever the size of its blocks.
    const QString path = fuzz::scratchFile(QStringLiteral("fuzz.txt"), bytes);
    const LoadedLog loaded = loadLogFile(path);
    const LoadedLog inBlocks = loadLogFile(path, 7);
    FUZZ_CHECK(loaded.error == inBlocks.error && loaded.size == qint64(bytes.size()));
    if (loaded.error != LogLoadError::None)
        return 0;
    FUZZ_CHECK(loaded.text.isBytes() && inBlocks.text.toString() == loaded.text.toString());
    checkPlayDatalog(loaded.text);
    const QString text = loaded.text.toString();
    const LogContents sync = readSyncLog(text);
    checkLog(sync);
    const LogContents system = readSystemFile(text);
    checkLog(system);
    const ReadLog read = readLogFile(path, LogKind::System);
    FUZZ_CHECK(read.error == LogLoadError::None && texts(read.log) == texts(system));
    return 0;
}
