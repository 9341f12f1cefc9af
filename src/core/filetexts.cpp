/*
 * Formats a file's size and modification date for lists: sizes pick a band and cut their decimals
 * through decimalText and Trunc, and both date texts share one helper that chooses Today,
 * Yesterday or a full timestamp.
 */
#include "core/filetexts.h"

#include <QLocale>

namespace marlow2 {

QString decimalText(double x)
{
    // Fixed notation: an exponent form ("1.2e+07") would not read as a number of bytes.
    return QString::number(x, 'f', QLocale::FloatingPointShortest);
}

QString Trunc(double x, int digits)
{
    const QString s = decimalText(x);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return s;
    // Zero or negative digits drop the dot as well, so 1.5 gives "1", not "1.".
    if (digits <= 0)
        return s.left(dot);
    // Example: "3.14159" with 2 digits has its dot at 1 and keeps 1 + 1 + 2 = 4 characters,
    // "3.14".
    return s.left(dot + 1 + digits);
}

QString sizeCount(double bytes)
{
    if (bytes < 1024.0)
        return decimalText(bytes) + QStringLiteral(" bytes");
    if (bytes < 1048576.0)
        return Trunc(bytes / 1024.0, 0) + QStringLiteral(" KB");
    if (bytes < 1073741824.0)
        return Trunc(bytes / 1024.0 / 1024.0, 2) + QStringLiteral(" MB");
    return Trunc(bytes / 1024.0 / 1024.0 / 1024.0, 4) + QStringLiteral(" GB");
}

namespace {

// The date cell; withTime: the time of day after "Today" and "Yesterday".
QString dateCell(const QDateTime &modified, const QDateTime &now, bool withTime)
{
    if (!modified.isValid())
        return {};
    // Both dates are brought to local time so that the day comparison follows the local calendar.
    const QDateTime local = modified.toLocalTime();
    const QDate today = now.toLocalTime().date();
    QString word;
    if (local.date() == today.addDays(-1))
        word = QStringLiteral("Yesterday");
    else if (local.date() == today)
        word = QStringLiteral("Today");
    else
        return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return withTime ? word + u' ' + local.toString(QStringLiteral("HH:mm:ss")) : word;
}

} // namespace

QString dateText(const QDateTime &modified, const QDateTime &now)
{
    return dateCell(modified, now, false);
}

QString dateTimeText(const QDateTime &modified, const QDateTime &now)
{
    return dateCell(modified, now, true);
}

} // namespace marlow2
