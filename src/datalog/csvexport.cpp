/*
 * Turns rows of text cells into CSV bytes: csvBytes passes each cell through csvCell, joins each
 * row's cells with commas and hands the lines to crlfLines; csvSuggestedName builds the name
 * offered when saving.
 */
#include "datalog/csvexport.h"

#include "core/safefile.h"

namespace marlow2::datalog {

QString csvCell(const QString &cell)
{
    const bool quote
        = cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\r') || cell.contains(u'\n');
    if (!quote)
        return cell;
    QString quoted = cell;
    // Quotes are doubled before the cell is wrapped, so a"b becomes "a""b".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QByteArray csvBytes(const QList<QStringList> &rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row)
            cells.append(csvCell(cell));
        lines.append(cells.join(u','));
    }
    return crlfLines(lines);
}

QString csvSuggestedName(const QString &csvName)
{
    QString name = csvName;
    // An empty name yields just ".csv".
    name.remove(u'.');
    return name + QStringLiteral(".csv");
}

} // namespace marlow2::datalog
