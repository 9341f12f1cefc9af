#include "datalog/logreaders.h"

#include <QFile>
#include <QStringDecoder>

namespace marlow2::datalog {

using namespace Qt::StringLiterals;

namespace {

// text[from, to) or "" when the bounds are missing or out of order.
QString between(const QString &text, qsizetype from, qsizetype to)
{
    if (from < 0 || to < from)
        return {};
    return text.mid(from, to - from);
}

bool containsCi(const QString &text, QLatin1StringView marker)
{
    return text.contains(marker, Qt::CaseInsensitive);
}

void addRow(LogContents &log, const QString &time, const QString &text, bool bold)
{
    log.rows.append({ QString::number(log.rows.size() + 1), time, text, bold });
}

void addSummary(LogContents &log, const QString &time, const QString &text)
{
    log.summary.append({ log.rows.constLast().number, time, text, false });
}

void addHighlight(LogContents &log, int kind)
{
    log.highlights.append({ int(log.rows.size() - 1), kind });
}

} // namespace

PlayLineKind playLineKind(const QString &line)
{
    const bool err = containsCi(line, "ERR"_L1);
    const bool day = containsCi(line, "DAY"_L1);
    if (line.contains(u'-') && !err && !day)
        return PlayLineKind::Header;
    if (err)
        return PlayLineKind::Error;
    if (day)
        return PlayLineKind::Day;
    if (containsCi(line, "VIRIZU"_L1))
        return PlayLineKind::SyncEvent;
    return PlayLineKind::Play;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString decodeLogText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

LogContents readPlayDatalog(const QString &text)
{
    LogContents log;
    for (const QString &line : splitLines(text)) {
        const qsizetype c = line.indexOf(u',');
        if (line.isEmpty() || c < 0)
            continue;
        QString time, body;
        const PlayLineKind kind = playLineKind(line);
        switch (kind) {
        case PlayLineKind::Header: {
            time = line.mid(c + 1, 9);
            body = between(line, line.indexOf(u'['), line.indexOf(u']') + 1);
            const qsizetype open = line.indexOf(u'[', c);
            log.timeZone = open < 0 ? QString() : between(line, open + 1, line.indexOf(u']', c));
            break;
        }
        case PlayLineKind::Error: {
            const qsizetype err = line.indexOf("ERR"_L1, 0, Qt::CaseInsensitive);
            const qsizetype dash = line.indexOf(u'-', err);
            if (dash >= 0) {
                const qsizetype comma = line.indexOf(u',', dash);
                time = comma >= 0 ? line.mid(comma + 1, 9) : line.mid(dash, 9);
            }
            body = between(line, err, dash);
            break;
        }
        case PlayLineKind::Day:
            time = line.mid(c + 1, 9);
            body = line.mid(line.indexOf("DAY"_L1, 0, Qt::CaseInsensitive), 7);
            break;
        case PlayLineKind::SyncEvent:
            time = line.mid(c + 1, 9);
            body = between(line, line.indexOf("VIRIZU"_L1, 0, Qt::CaseInsensitive), c);
            break;
        case PlayLineKind::Play:
            time = line.mid(c + 1);
            body = line.left(c);
            break;
        }
        addRow(log, time, body, kind != PlayLineKind::Play);
        switch (kind) {
        case PlayLineKind::Header:
            addHighlight(log, HeaderHighlight);
            break;
        case PlayLineKind::Error:
            addSummary(log, time, body);
            addHighlight(log, ErrorHighlight);
            break;
        case PlayLineKind::SyncEvent:
            addSummary(log, time, body);
            addHighlight(log, SyncHighlight);
            break;
        case PlayLineKind::Day:
            break;
        case PlayLineKind::Play:
            log.plays.append({ QString(time.left(3) + body).trimmed(), body.trimmed() });
            break;
        }
    }
    return log;
}

LogContents readSyncLog(const QString &text)
{
    static const QLatin1StringView failures[] = { "CONNECT TO DATALOG SERVER FAIL"_L1,
        "CONNECT TO CONTENT SERRVER FAIL"_L1, "DOWNLOAD FILE FAIL"_L1 };
    LogContents log;
    for (const QString &line : splitLines(text)) {
        if (line.isEmpty() || line.contains(u'-'))
            continue;
        bool failure = false;
        for (const QLatin1StringView f : failures)
            failure = failure || containsCi(line, f);
        const bool reboot = line.contains("REBOOT"_L1);
        // Positions from 1, 0 when absent, as the format is described.
        const qsizetype open = line.indexOf(u'[') + 1;
        const qsizetype close = line.indexOf(u']') + 1;
        const qsizetype count = close - open - 1;
        const QString time = count < 0 ? QString() : line.mid(open, count);
        const QString message = line.mid(close);
        addRow(log, time, message, failure || reboot);
        if (failure || reboot) {
            addSummary(log, time, message);
            addHighlight(log, failure ? SyncHighlight : HeaderHighlight);
        }
    }
    return log;
}

LogContents readSystemFile(const QString &text)
{
    LogContents log;
    for (const QString &line : splitLines(text)) {
        if (line.isEmpty())
            continue;
        qsizetype split = line.indexOf(u':');
        const bool colon = split >= 0;
        if (!colon)
            split = line.indexOf(u'=');
        if (split >= 0) {
            addRow(log, line.left(split), line.mid(split + 1), false);
            if (colon && line.contains("Generate Time"_L1)) {
                const qsizetype p = line.indexOf(u'[') + 1; // from 1, 0 when absent
                log.date = line.mid(p, 10);
                // The zone stands in brackets after the date and time.
                const QString rest = line.mid(p + 23);
                const qsizetype open = rest.indexOf(u'[');
                log.timeZone = open < 0 ? QString() : between(rest, open + 1, rest.indexOf(u']', open));
            }
            continue;
        }
        if (!line.contains(u'#'))
            continue;
        QString name;
        if (line.contains("EOF"_L1))
            name = QStringLiteral("EOF");
        else if (line.contains("NETCFG.INI"_L1))
            name = QStringLiteral("NETCFG.INI");
        else if (line.contains("VIRIZU.INI"_L1))
            name = QStringLiteral("VIRIZU.INI");
        addRow(log, name, QString(), true);
        if (name.endsWith(".INI"_L1)) {
            addSummary(log, name, QString());
            addHighlight(log, NoHighlight);
        }
    }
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { LogLoadError::CannotOpen, {} };
    if (file.size() > kMaxLogSize)
        return { LogLoadError::NotText, {} };
    const QByteArray bytes = file.read(kMaxLogSize + 1);
    if (file.error() != QFileDevice::NoError)
        return { LogLoadError::CannotOpen, {} };
    if (bytes.size() > kMaxLogSize || !looksLikeText(bytes))
        return { LogLoadError::NotText, {} };
    return { LogLoadError::None, decodeLogText(bytes) };
}

} // namespace marlow2::datalog
