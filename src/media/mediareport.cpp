/*
 * Splits the tool's report into label and value rows and picks the section headings out of those
 * rows.
 */
#include "media/mediareport.h"

#include <QStringList>

namespace marlow2::media {

QList<ReportRow> parseMediaReport(const QByteArray &report)
{
    QList<ReportRow> rows;
    if (report.isEmpty())
        return rows;
    QStringList lines = QString::fromUtf8(report).split(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives a last empty piece; dropping it keeps a final line end from making
    // a row.
    if (report.endsWith('\n'))
        lines.removeLast();
    rows.reserve(lines.size());
    for (QString line : std::as_const(lines)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Only the first ":" splits, so "Duration : 1 h : 2 min" gives label "Duration " and value
        // ": 1 h : 2 min".
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            rows.append({ QString(), line });
        else
            rows.append({ line.left(colon), line.mid(colon) });
    }
    return rows;
}

QStringList reportSections(const QList<ReportRow> &rows)
{
    QStringList sections;
    for (const ReportRow &row : rows) {
        // A line starting with ":" also has an empty label, but its value begins with ":", so it
        // is not taken as a heading.
        if (row.label.isEmpty() && !row.value.isEmpty() && !row.value.startsWith(QLatin1Char(':')))
            sections.append(row.value.trimmed());
    }
    return sections;
}

} // namespace marlow2::media
