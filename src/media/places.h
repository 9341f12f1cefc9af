#pragma once

// The seven places of the Source group and the mounted volumes listed under "Devices".

#include <QList>
#include <QString>

namespace marlow2::media {

enum class Place { Devices = 0, Desktop, Documents, Contents, Movies, Pictures, Music };
inline constexpr int placeCount = 7;

// The row text: "Devices", "Desktop", "Documents", "Contents", "Movies", "Pictures", "Music".
QString placeText(Place place);

// The row picture's file name among the application's pictures ("devices.png", …).
QString placePicture(Place place);

// The folder a place lists. Contents: contentFolderStr when it is not empty (used
// unchanged), else the work folder's "Contents". Movies, Pictures, Music, Desktop and
// Documents are the user's special folders. Devices lists volumes and has no folder.
QString placeFolder(Place place, const QString &contentFolderStr);

struct Volume
{
    QString name; // the volume's label, or its mount point when it has none
    QString path; // its mount point
};

// The mounted volumes that can be browsed, in the system's order.
QList<Volume> mountedVolumes();

} // namespace marlow2::media
