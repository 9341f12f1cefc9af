#include "datalog/logreaders.h"

#include "core/bytes.h"

#include <QFile>
#include <QFileInfo>

namespace marlow2::datalog {

using namespace Qt::StringLiterals;

namespace {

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

// True when the ASCII upper-case marker stands at position i of text, ignoring case.
bool markerAt(QStringView text, qsizetype i, QLatin1StringView marker)
{
    if (i + marker.size() > text.size())
        return false;
    for (qsizetype k = 0; k < marker.size(); ++k) {
        const char16_t c = text[i + k].unicode();
        const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        if (upper != char16_t(marker[k].unicode()))
            return false;
    }
    return true;
}

// One pass over a play datalog record: its first comma and its markers.
struct PlayLineScan
{
    qsizetype comma = -1;
    bool dash = false, err = false, day = false, virizu = false;

    explicit PlayLineScan(QStringView line)
    {
        const qsizetype n = line.size();
        for (qsizetype i = 0; i < n; ++i) {
            switch (line[i].unicode()) {
            case u',':
                if (comma < 0)
                    comma = i;
                break;
            case u'-':
                dash = true;
                break;
            case u'E':
            case u'e':
                err = err || markerAt(line, i, "ERR"_L1);
                break;
            case u'D':
            case u'd':
                day = day || markerAt(line, i, "DAY"_L1);
                break;
            case u'V':
            case u'v':
                virizu = virizu || markerAt(line, i, "VIRIZU"_L1);
                break;
            default:
                break;
            }
        }
    }

    PlayLineKind kind() const
    {
        if (dash && !err && !day)
            return PlayLineKind::Header;
        if (err)
            return PlayLineKind::Error;
        if (day)
            return PlayLineKind::Day;
        if (virizu)
            return PlayLineKind::SyncEvent;
        return PlayLineKind::Play;
    }
};

// Builds the rows of a log; positions are within the line that begins at lineStart.
struct Builder
{
    LogContents &log;
    qsizetype lineStart = 0;
    qsizetype lineLength = 0;

    // [from, to) of the line, or an empty span when the bounds are missing or out of order.
    Span between(qsizetype from, qsizetype to) const
    {
        if (from < 0 || to < from)
            return {};
        return { lineStart + from, to - from };
    }
    // At most count characters from position from (nothing when from is out of the line).
    Span mid(qsizetype from, qsizetype count = -1) const
    {
        if (from < 0 || from >= lineLength)
            return {};
        const qsizetype rest = lineLength - from;
        return { lineStart + from, count < 0 ? rest : qMin(count, rest) };
    }
    void addRow(Span time, Span text, bool bold)
    {
        log.rows.append({ int(log.rows.size() + 1), time, text, bold });
    }
    void addSummary(Span time, Span text)
    {
        log.summary.append({ log.rows.constLast().number, time, text, false });
    }
    void addHighlight(int kind) { log.highlights.append({ int(log.rows.size() - 1), kind }); }
};

Span trimmed(const QString &source, Span span)
{
    while (span.length > 0 && source.at(span.start).isSpace()) {
        ++span.start;
        --span.length;
    }
    while (span.length > 0 && source.at(span.start + span.length - 1).isSpace())
        --span.length;
    return span;
}

// The hour a play counts for: the first two characters of its hour key (the time's first
// three characters followed by the track name, white space at both ends removed).
int hourOfPlay(QStringView time3, QStringView name)
{
    char16_t digits[2];
    int found = 0;
    bool leading = true;
    for (QStringView part : { time3, name }) {
        for (const QChar c : part) {
            if (leading && c.isSpace())
                continue;
            leading = false;
            digits[found++] = c.unicode();
            if (found == 2)
                break;
        }
        if (found == 2)
            break;
    }
    if (found < 2 || digits[0] < u'0' || digits[0] > u'9' || digits[1] < u'0' || digits[1] > u'9')
        return -1;
    const int hour = (digits[0] - u'0') * 10 + (digits[1] - u'0');
    return hour < 24 ? hour : -1;
}

} // namespace

PlayLineKind playLineKind(QStringView line)
{
    return PlayLineScan(line).kind();
}

LogContents readPlayDatalog(const QString &text)
{
    LogContents log;
    log.source = text;
    log.rows.reserve(text.size() / 24);
    log.plays.reserve(text.size() / 24);
    Builder b { log };
    forEachLine(log.source, [&](qsizetype start, qsizetype length) {
        const QStringView line = QStringView(log.source).mid(start, length);
        const PlayLineScan scan(line);
        const qsizetype c = scan.comma;
        if (c < 0)
            return;
        b.lineStart = start;
        b.lineLength = length;
        const PlayLineKind kind = scan.kind();
        Span time, body;
        switch (kind) {
        case PlayLineKind::Header: {
            time = b.mid(c + 1, 9);
            body = b.between(line.indexOf(u'['), line.indexOf(u']') + 1);
            const qsizetype open = line.indexOf(u'[', c);
            log.timeZone = open < 0 ? QString() : log.string(b.between(open + 1, line.indexOf(u']', c)));
            b.addRow(time, body, true);
            b.addHighlight(HeaderHighlight);
            break;
        }
        case PlayLineKind::Error: {
            const qsizetype err = line.indexOf("ERR"_L1, 0, Qt::CaseInsensitive);
            const qsizetype dash = line.indexOf(u'-', err);
            if (dash >= 0) {
                const qsizetype comma = line.indexOf(u',', dash);
                time = comma >= 0 ? b.mid(comma + 1, 9) : b.mid(dash, 9);
            }
            body = b.between(err, dash);
            b.addRow(time, body, true);
            b.addSummary(time, body);
            b.addHighlight(ErrorHighlight);
            break;
        }
        case PlayLineKind::Day:
            b.addRow(b.mid(c + 1, 9), b.mid(line.indexOf("DAY"_L1, 0, Qt::CaseInsensitive), 7), true);
            break;
        case PlayLineKind::SyncEvent:
            time = b.mid(c + 1, 9);
            body = b.between(line.indexOf("VIRIZU"_L1, 0, Qt::CaseInsensitive), c);
            b.addRow(time, body, true);
            b.addSummary(time, body);
            b.addHighlight(SyncHighlight);
            break;
        case PlayLineKind::Play:
            time = b.mid(c + 1);
            body = b.between(0, c);
            b.addRow(time, body, false);
            log.plays.append(
                { hourOfPlay(log.view(time).left(3), log.view(body)), trimmed(log.source, body) });
            break;
        }
    });
    return log;
}

LogContents readSyncLog(const QString &text)
{
    static const QLatin1StringView failures[] = { "CONNECT TO DATALOG SERVER FAIL"_L1,
        "CONNECT TO CONTENT SERRVER FAIL"_L1, "DOWNLOAD FILE FAIL"_L1 };
    LogContents log;
    log.source = text;
    Builder b { log };
    forEachLine(log.source, [&](qsizetype start, qsizetype length) {
        const QStringView line = QStringView(log.source).mid(start, length);
        if (line.isEmpty() || line.contains(u'-'))
            return;
        b.lineStart = start;
        b.lineLength = length;
        bool failure = false;
        for (const QLatin1StringView f : failures)
            failure = failure || line.contains(f, Qt::CaseInsensitive);
        const bool reboot = line.contains("REBOOT"_L1);
        // Positions from 1, 0 when absent, as the format is described.
        const qsizetype open = line.indexOf(u'[') + 1;
        const qsizetype close = line.indexOf(u']') + 1;
        const qsizetype count = close - open - 1;
        const Span time = count < 0 ? Span() : b.mid(open, count);
        const Span message = b.mid(close);
        b.addRow(time, message, failure || reboot);
        if (failure || reboot) {
            b.addSummary(time, message);
            b.addHighlight(failure ? SyncHighlight : HeaderHighlight);
        }
    });
    return log;
}

LogContents readSystemFile(const QString &text)
{
    LogContents log;
    log.source = text;
    Builder b { log };
    forEachLine(log.source, [&](qsizetype start, qsizetype length) {
        const QStringView line = QStringView(log.source).mid(start, length);
        if (line.isEmpty())
            return;
        b.lineStart = start;
        b.lineLength = length;
        qsizetype split = line.indexOf(u':');
        const bool colon = split >= 0;
        if (!colon)
            split = line.indexOf(u'=');
        if (split >= 0) {
            b.addRow(b.between(0, split), b.mid(split + 1), false);
            if (colon && line.contains("Generate Time"_L1)) {
                const qsizetype p = line.indexOf(u'[') + 1; // from 1, 0 when absent
                log.date = line.mid(p, 10).toString();
                // The zone stands in the brackets after those of the date and time, which
                // hold a 24-hour time or one with AM or PM.
                const qsizetype timeEnd = p > 0 ? line.indexOf(u']', p) : -1;
                const qsizetype open = timeEnd < 0 ? -1 : line.indexOf(u'[', timeEnd);
                const qsizetype close = open < 0 ? -1 : line.indexOf(u']', open);
                log.timeZone = close < 0 ? QString() : line.mid(open + 1, close - open - 1).toString();
            }
            return;
        }
        if (!line.contains(u'#'))
            return;
        Span name;
        for (const QLatin1StringView section : { "EOF"_L1, "NETCFG.INI"_L1, "VIRIZU.INI"_L1 }) {
            const qsizetype at = line.indexOf(section);
            if (at >= 0) {
                name = b.mid(at, section.size());
                break;
            }
        }
        b.addRow(name, {}, true);
        if (name.length > 3) { // NETCFG.INI or VIRIZU.INI
            b.addSummary(name, {});
            b.addHighlight(NoHighlight);
        }
    });
    return log;
}

QString ConvertMonthDate(const QString &date)
{
    static const char *const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    if (date.size() != 4)
        return {};
    const QString month = date.left(2);
    QString head = date;
    for (int m = 1; m <= 12; ++m) {
        if (month == QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))) {
            head = QString::fromLatin1(months[m - 1]);
            break;
        }
    }
    return head + u'-' + date.mid(2, 2);
}

bool looksLikeText(const QByteArray &bytes)
{
    const qsizetype n = qMin<qsizetype>(bytes.size(), 8192);
    qsizetype control = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = uchar(bytes.at(i));
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != '\f')
            ++control;
    }
    return control * 10 <= n; // at most one byte in ten
}

LoadedLog loadLogFile(const QString &path)
{
    // Only regular files: a device or a pipe could be read without end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return { LogLoadError::CannotOpen, {} };
    if (file.size() > kMaxLogSize)
        return { LogLoadError::NotText, {} };
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { LogLoadError::CannotOpen, {} };
    if (bytes.size() > kMaxLogSize || !looksLikeText(bytes))
        return { LogLoadError::NotText, {} };
    return { LogLoadError::None, decodeName(bytes) };
}

} // namespace marlow2::datalog
