#pragma once

// The texts and rules of the media browser and the movie preview: the folder, kind and
// unanswered volume cells of the file browser (a file's size and date cells are
// core/filetexts.h), the preview's resolution, duration and aspect class lines, and the fit
// of the movie player into the preview area.

#include "core/sourcefile.h"

#include <QSize>
#include <QString>

namespace marlow2::media {

// The browser's size cell of a folder.
inline QString folderSizeText()
{
    return QStringLiteral("--");
}

// The browser's kind cell.
QString kindText(bool isFolder); // "Folder" or "Document"

// The browser's kind cell of an entry that is no file to read, by what it is (its reason
// in the readers' words, "… is a pipe.", is the row's tip): "Pipe", "Device", "Socket",
// "Special file".
QString specialKindText(SourceFault fault);

// The browser's kind cell of a volume whose mount has not answered yet.
inline QString notAnsweringText()
{
    return QStringLiteral("Not answering");
}

// The preview's picture when a movie's file stopped answering while it was read.
inline QString cannotReadMovieText()
{
    return QStringLiteral("The file cannot be read: its medium does not answer.");
}

// The preview's picture from the choice of a file until it shows: while the file is read,
// and while its player is readied (the multimedia back end starting, at the first movie).
inline QString readingFileText(const QString &name)
{
    return QStringLiteral("Reading ") + name + QStringLiteral("\u2026");
}
inline QString openingMovieText(const QString &name)
{
    return QStringLiteral("Opening ") + name + QStringLiteral("\u2026");
}

// The preview's picture when a movie too large to be held in memory could not be copied
// to this computer to be played; reason is the system's ("No space left on device").
inline QString cannotCopyMovieText(const QString &reason)
{
    return QStringLiteral("The file cannot be played: it cannot be copied to this computer (") + reason
        + QStringLiteral(").");
}

// The path line while a folder being listed has not answered for a while.
inline QString beingReadText(const QString &folder)
{
    return QStringLiteral("Path: ") + folder + QStringLiteral(" (being read...)");
}

// Where a movie was selected: the track list and the file browser name the 16:10 class
// differently ("8:5" and "16:10").
enum class PreviewSource { TrackList, FileBrowser };

// "Aspect Ratio: 16:9" … "Aspect Ratio: Unknown" for the ratio height / width.
QString aspectClassText(double ratio, PreviewSource source);

// "Resolution ( W x H ): 1920 x 1080 pixels".
QString resolutionText(int width, int height);

// "Duration: 1h:2m:5s": the duration taken as a time of day (whole days dropped, the
// fraction of a second dropped). Negative durations read as 0.
QString durationText(qint64 milliseconds);

// The texts of the idle and empty preview.
inline QString fileNameLabel()
{
    return QStringLiteral("File Name: ");
}
inline QString resolutionLabel()
{
    return QStringLiteral("Resolution ( W x H ): ");
}
inline QString aspectRatioLabel()
{
    return QStringLiteral("Aspect Ratio: ");
}
inline QString durationLabel()
{
    return QStringLiteral("Duration: ");
}

// The aspect ratio of the idle preview (16:9).
inline constexpr double idleAspectRatio = 0.5625;

// Fits the movie player into the preview area of a main window of the given content size
// (the area is (width - 623) x (height - 380) from the player's fixed top-left corner),
// keeping the ratio height / width + 0.04. Returns `current` unchanged when the ratio is
// not a positive finite number (a movie of zero width or height) or when the area fits
// the ratio exactly.
QSize previewFit(QSize window, double aspectRatio, QSize current);

} // namespace marlow2::media
