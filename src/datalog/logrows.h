#pragma once

// What the readers of the players' logs share: the lines of a text, and the spans of a line
// that their rows point at.

#include "datalog/logreaders.h"

#include <QChar>
#include <QString>

namespace marlow2::datalog {

// Calls line(start, length) for each line of text; lines end at CR, LF or CR LF.
template<typename F> void forEachLine(const QString &text, F &&line)
{
    const QChar *data = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        line(start, i - start);
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(start, n - start);
}

// Positions within the line that begins at lineStart.
struct LineSpans
{
    qsizetype lineStart = 0;
    qsizetype lineLength = 0;

    // [from, to) of the line, or an empty span when the bounds are missing or out of order.
    Span between(qsizetype from, qsizetype to) const
    {
        if (from < 0 || to < from)
            return {};
        return { qint32(lineStart + from), qint32(to - from) };
    }
    // At most count characters from position from (nothing when from is out of the line).
    Span mid(qsizetype from, qsizetype count = -1) const
    {
        if (from < 0 || from >= lineLength)
            return {};
        const qsizetype rest = lineLength - from;
        return { qint32(lineStart + from), qint32(count < 0 ? rest : qMin(count, rest)) };
    }
};

// Builds the rows of a sync log or a system file.
struct RowBuilder : LineSpans
{
    LogContents &log;

    explicit RowBuilder(LogContents &contents)
        : log(contents)
    { }

    void addRow(Span time, Span text, bool bold)
    {
        log.rows.append({ time, text, int(log.rows.size() + 1), bold });
    }
    void addSummary(Span time, Span text)
    {
        log.summary.append({ time, text, log.rows.constLast().number, false });
    }
    void addHighlight(int kind) { log.highlights.append({ int(log.rows.size() - 1), kind }); }
};

} // namespace marlow2::datalog
