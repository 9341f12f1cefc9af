#include "media/places.h"

#include "core/folders.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

namespace marlow2::media {

QString placeText(Place place)
{
    switch (place) {
    case Place::Devices:
        return QStringLiteral("Devices");
    case Place::Desktop:
        return QStringLiteral("Desktop");
    case Place::Documents:
        return QStringLiteral("Documents");
    case Place::Contents:
        return QStringLiteral("Contents");
    case Place::Movies:
        return QStringLiteral("Movies");
    case Place::Pictures:
        return QStringLiteral("Pictures");
    case Place::Music:
        return QStringLiteral("Music");
    }
    return {};
}

QString placePicture(Place place)
{
    switch (place) {
    case Place::Devices:
        return QStringLiteral("devices.png");
    case Place::Desktop:
        return QStringLiteral("desktop.png");
    case Place::Documents:
        return QStringLiteral("documents.png");
    case Place::Contents:
        return QStringLiteral("content.png");
    case Place::Movies:
        return QStringLiteral("movie.png");
    case Place::Pictures:
        return QStringLiteral("photo.png");
    case Place::Music:
        return QStringLiteral("music.png");
    }
    return {};
}

static QString special(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

QString placeFolder(Place place, const QString &contentFolderStr)
{
    switch (place) {
    case Place::Devices:
        return {};
    case Place::Desktop:
        return special(QStandardPaths::DesktopLocation);
    case Place::Documents:
        return folders::documentsFolder();
    case Place::Contents:
        return contentFolderStr.isEmpty() ? folders::contentsFolder() : contentFolderStr;
    case Place::Movies:
        return special(QStandardPaths::MoviesLocation);
    case Place::Pictures:
        return special(QStandardPaths::PicturesLocation);
    case Place::Music:
        return special(QStandardPaths::MusicLocation);
    }
    return {};
}

QList<Volume> mountedVolumes()
{
    QList<Volume> volumes;
    const auto all = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &storage : all) {
        if (!storage.isValid() || !storage.isReady() || !QFileInfo(storage.rootPath()).isDir())
            continue;
        volumes.append({ storage.displayName(), storage.rootPath() });
    }
    return volumes;
}

} // namespace marlow2::media
