/*
 * Builds the byte-count texts from plain number digits, cut rather than rounded, so a size never
 * shows more than it is.
 */
#include "playlist/sizetext.h"

#include <QLocale>

#include <cmath>

namespace marlow2 {

QString numberText(double x)
{
    // NaN and infinities give "0", as does zero of either sign.
    if (!std::isfinite(x))
        return QStringLiteral("0");
    if (x == 0.0)
        return QStringLiteral("0"); // no "-0"
    // 'f' with FloatingPointShortest gives the shortest digits that read back exactly, with no
    // exponent.
    return QString::number(x, 'f', QLocale::FloatingPointShortest);
}

QString Trunc(double x, int n)
{
    const QString s = numberText(x);
    const qsizetype d = s.indexOf(QLatin1Char('.'));
    if (d < 0)
        return s;
    if (n <= 0)
        return s.left(d);
    // For "1.09765625" with n = 2, d = 1 and left(4) gives "1.09". A value with fewer decimals
    // than n comes back whole.
    return s.left(d + 1 + n);
}

QString sizeCount(double bytes)
{
    if (bytes < 1024.0)
        return numberText(bytes) + QStringLiteral(" bytes");
    if (bytes < 1048576.0)
        return Trunc(bytes / 1024.0, 0) + QStringLiteral(" KB");
    if (bytes < 1073741824.0)
        return Trunc(bytes / 1024.0 / 1024.0, 2) + QStringLiteral(" MB");
    return Trunc(bytes / 1024.0 / 1024.0 / 1024.0, 4) + QStringLiteral(" GB");
}

} // namespace marlow2
