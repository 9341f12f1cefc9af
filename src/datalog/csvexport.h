#pragma once

// The line table as CSV: one line per row, the cells of columns 1 and up joined by ",",
// no heading and no line numbers, every line ended by CR LF. A cell holding a comma, a
// quote or a line end is quoted, its quotes doubled (RFC 4180); others stand as they are.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace marlow2::datalog {

QString csvCell(const QString &cell);
// rows: the cells to write, each row without its line number.
QByteArray csvBytes(const QList<QStringList> &rows);
// The file name offered for a log: its name without any "." and ".csv" ("a.b.txt" -> "abtxt.csv").
QString csvSuggestedName(const QString &csvName);

} // namespace marlow2::datalog
