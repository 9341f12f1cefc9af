#pragma once

// The texts of a file in a list: its size in bytes, KB, MB or GB, and its modification date
// against now (the file browser, the choosers, the track, deploy and upload lists).

#include <QDateTime>
#include <QString>

namespace marlow2 {

// The shortest decimal text of x that reads back as x ("1.5", "512", "1023.9990234375").
QString decimalText(double x);

// decimalText(x) cut after `digits` decimals (digits 0: the integer part), never rounded
// and never padded; a text without "." is returned whole. 1.5,0 -> "1"; 3.14159,2 -> "3.14".
QString Trunc(double x, int digits);

// The size text of a byte count: "512 bytes", "1 KB", "1.5 MB", "1.5 GB" (bands below
// 1024, 1048576 and 1073741824 bytes; decimals cut by Trunc to 0, 2 and 4 places).
QString sizeCount(double bytes);

// The date cell of a modification date against now: "Yesterday" when it falls on the
// calendar day before now's, "Today" when on now's day, else "yyyy-MM-dd HH:mm:ss". An
// invalid date gives an empty text.
QString dateText(const QDateTime &modified, const QDateTime &now);
// The same with the time of day after "Today" and "Yesterday" ("Today 14:05:09"), for a list
// in which files changed minutes apart are told apart (the choosers').
QString dateTimeText(const QDateTime &modified, const QDateTime &now);

} // namespace marlow2
