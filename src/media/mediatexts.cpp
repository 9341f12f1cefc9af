/*
 * Makes the texts the media browser and preview show: entry kinds, the aspect class, the
 * resolution and the duration, each after its label. It also works out the size the preview player
 * takes in the window.
 */
#include "media/mediatexts.h"

#include <cmath>

namespace marlow2::media {

QString kindText(bool isFolder)
{
    return isFolder ? QStringLiteral("Folder") : QStringLiteral("Document");
}

QString specialKindText(SourceFault fault)
{
    switch (fault) {
    case SourceFault::Pipe:
        return QStringLiteral("Pipe");
    case SourceFault::Device:
        return QStringLiteral("Device");
    case SourceFault::Socket:
        return QStringLiteral("Socket");
    // Any other fault value is shown as a general special file.
    default:
        return QStringLiteral("Special file");
    }
}

QString aspectClassText(double r, PreviewSource source)
{
    const char *label = "Unknown";
    // Each range includes its upper bound; a ratio of 0 or less, above 0.9375, or NaN stays
    // "Unknown". 0.6 gives "8:5" for the track list and "16:10" otherwise.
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
    // Whole seconds, negative taken as 0, wrapping at one day: 3,725,000 ms gives 3725 s, shown as
    // 1h:2m:5s.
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
    // Room left for the player: the window less 623 pixels across and 380 down.
    const double a = window.width() - 623;
    const double b = window.height() - 380;
    const double k = aspectRatio + 0.04;
    // Width-bound first: a 1200 × 900 window at 0.5625 gives a = 577, b = 520, k = 0.6025; 577 ×
    // 0.6025 ≈ 347.6 < 520, so 577 × 347.
    if (a * k < b)
        return QSize(int(a), int(a * k));
    if (b / k < a)
        return QSize(int(b / k), int(b));
    // When neither test holds, as when the window is too small, the player keeps its size.
    return current;
}

} // namespace marlow2::media
