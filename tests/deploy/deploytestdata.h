#pragma once

// Files the deployment tests make: media files of a given content and playlist files that
// list them; and what a test reads back.

#include "playlistfile/playlistfile.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace deploytest {

// size bytes of a pattern that differs with seed.
inline QByteArray pattern(qint64 size, int seed)
{
    QByteArray data(int(size), Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[int(i)] = char((i * 31 + seed + i / 977) & 0xff);
    return data;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file and folder under folder (hidden ones too), relative, sorted.
inline QStringList tree(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Writes data at folder/name (making the folder); the path, empty when it failed.
inline QString makeFile(const QString &folder, const QString &name, const QByteArray &data)
{
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return path;
}

// A playlist file at path whose tracks are the given media files; the path, empty when it
// could not be written.
inline QString playlistFile(const QString &path, const QStringList &media)
{
    marlow2::pll::PlaylistData data;
    data.startUpFlags = QStringLiteral("0");
    data.startTrack = QStringLiteral("1");
    data.sleepCount = QStringLiteral("0");
    for (const QString &m : media)
        data.tracks.append({ QFileInfo(m).fileName(), m, QStringLiteral("Time1"), QStringLiteral("Next"),
            QStringLiteral("NoChange"), QString() });
    QDir().mkpath(QFileInfo(path).absolutePath());
    return marlow2::pll::savePlaylistFile(path, data, { .deployON = true }).ok ? path : QString();
}

// The same file with its last track record running past the end: readers keep the tracks
// before it.
inline bool damage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    bytes[21] = char(0xFF);
    return f.seek(0) && f.write(bytes) == bytes.size();
}

// Puts in the place of the file at path what is no file to send: "folder", "pipe", or (any
// other) an empty file. False when it could not.
inline bool replaceWithNonFile(const QString &path, const QString &what)
{
    if (!QFile::remove(path))
        return false;
    if (what == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (what == QLatin1String("pipe"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    QFile empty(path);
    return empty.open(QIODevice::WriteOnly);
}

} // namespace deploytest
