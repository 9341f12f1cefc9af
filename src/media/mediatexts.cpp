#include "media/mediatexts.h"

#include <QLocale>

#include <cmath>

namespace marlow2::media {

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
    if (digits <= 0)
        return s.left(dot);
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

QString kindText(bool isFolder)
{
    return isFolder ? QStringLiteral("Folder") : QStringLiteral("Document");
}

namespace {

// The date cell; withTime: the time of day after "Today" and "Yesterday".
QString dateCell(const QDateTime &modified, const QDateTime &now, bool withTime)
{
    if (!modified.isValid())
        return {};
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

QString aspectClassText(double r, PreviewSource source)
{
    const char *label = "Unknown";
    if (r > 0.0 && r <= 0.5625)
        label = "16:9";
    else if (r > 0.5625 && r <= 0.625)
        label = source == PreviewSource::TrackList ? "8:5" : "16:10";
    else if (r > 0.625 && r <= 2.0 / 3.0)
        label = "3:2";
    else if (r > 2.0 / 3.0 && r <= 0.75)
        label = "4:3";
    else if (r > 0.75 && r <= 0.8)
        label = "5:4";
    else if (r > 0.8 && r <= 0.9375)
        label = "16:15";
    return aspectRatioLabel() + QLatin1String(label);
}

QString resolutionText(int width, int height)
{
    return resolutionLabel() + QString::number(width) + QStringLiteral(" x ") + QString::number(height)
        + QStringLiteral(" pixels");
}

QString durationText(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(0, milliseconds / 1000) % 86400;
    return durationLabel() + QString::number(seconds / 3600) + QStringLiteral("h:")
        + QString::number(seconds / 60 % 60) + QStringLiteral("m:") + QString::number(seconds % 60)
        + QStringLiteral("s");
}

QSize previewFit(QSize window, double aspectRatio, QSize current)
{
    // A ratio of zero, infinity or NaN comes from a movie without a width or a height;
    // the player keeps its size then.
    if (!(aspectRatio > 0.0) || !std::isfinite(aspectRatio))
        return current;
    const double a = window.width() - 623;
    const double b = window.height() - 380;
    const double k = aspectRatio + 0.04;
    if (a * k < b)
        return QSize(int(a), int(a * k));
    if (b / k < a)
        return QSize(int(b / k), int(b));
    return current;
}

} // namespace marlow2::media
