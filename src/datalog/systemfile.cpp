// The system file's reader (".system"): a row for each setting and section, the date and
// zone of its generation.

#include "datalog/logreaders.h"

#include "datalog/logrows.h"

#include <QStringView>

namespace marlow2::datalog {

using namespace Qt::StringLiterals;

LogContents readSystemFile(const QString &text)
{
    LogContents log;
    log.source = text;
    RowBuilder b(log);
    forEachLine(text, [&](qsizetype start, qsizetype length) {
        const QStringView line = QStringView(text).mid(start, length);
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

} // namespace marlow2::datalog
