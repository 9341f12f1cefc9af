#pragma once

// Playlists and their exact bytes shared by the playlist file tests.

#include "playlistfile/playlistdata.h"

#include <QByteArray>
#include <QString>

namespace marlow2::pll::test {

// "01 0a ff" -> bytes; text between quotes ("A.jpg") is taken as its UTF-8 bytes.
inline QByteArray hex(const char *spec)
{
    QByteArray out;
    const QByteArray s(spec);
    for (qsizetype i = 0; i < s.size();) {
        const char c = s[i];
        if (c == ' ') {
            ++i;
        } else if (c == '"') {
            const qsizetype end = s.indexOf('"', i + 1);
            out += s.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            out.append(char(s.mid(i, 2).toInt(nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

inline TrackData track(const QString &name, const QString &path, const QString &playTime = QStringLiteral("Time1"),
                       const QString &thenAction = QStringLiteral("Next"),
                       const QString &volume = QStringLiteral("NoChange"), const QString &buttons = QString())
{
    return {name, path, playTime, thenAction, volume, buttons};
}

// One picture shown 5 seconds then the next track, 8 unset sleep buttons: 127 bytes.
inline PlaylistData onePicture()
{
    PlaylistData d;
    d.startUpFlags = QStringLiteral("0");
    d.startTrack = QStringLiteral("1");
    d.sleepCount = QStringLiteral("8");
    d.sleepButtons = QList<int>(8, 0);
    d.tracks = {track(QStringLiteral("A.jpg"), QStringLiteral("HD:Media:A.jpg"), QStringLiteral("Second5"))};
    return d;
}

inline QByteArray onePictureBytes()
{
    return hex("\"QX-FILE-PLAYLIST\" 02 00 0001 00 000048 0001"
               " 0000001E"
               " 01 000000000000000000000000 00 00 00 10 0005 0000 \"A.jpg\" 00 \"HD:Media:A.jpg\" 00"
               " 08 010000 00AC01 010000 00AC01 010000 00AC01 010000 00AC01"
               " 010000 00AC01 010000 00AC01 010000 00AC01 010000 00AC01"
               " 020200 04AA55");
}

// Two tracks with push buttons of both forms, "Mute", level 32, a name beyond ASCII,
// sleep and repeat, three sleep buttons of all three forms.
inline PlaylistData twoTracks()
{
    PlaylistData d;
    d.startUpFlags = QStringLiteral("192");
    d.startTrack = QStringLiteral("2");
    d.sleepCount = QStringLiteral("3");
    d.sleepButtons = {255, 256, 10001};
    d.tracks = {
        track(QStringLiteral("a.mpg"), QStringLiteral("/m/a.mpg"), QStringLiteral("Time3"), QStringLiteral("Stop"),
              QStringLiteral("Mute"), QStringLiteral("4_A1,255,256,FF,")),
        track(QStringLiteral("\u00e9.jpg"), QStringLiteral("/m/\u00e9.jpg"), QStringLiteral("Second12"),
              QStringLiteral("7"), QStringLiteral("32")),
    };
    return d;
}

inline QByteArray twoTracksBytes()
{
    return hex("\"QX-FILE-PLAYLIST\" 02 00 0002 C0 000084 0002"
               " 00000022 0000005E"
               // record 0 at 34: 60 bytes
               " 01 000000000000000000000000 FF 04"
               " 010000 00A100 010000 00ACFF 010001 00AD00 010000 00FF00"
               " 00 01 0003 0000 \"a.mpg\" 00 \"/m/a.mpg\" 00"
               // record 1 at 94: 38 bytes, the name's é takes two bytes
               " 01 000000000000000000000000 FE 00 00 12 000C 0007 C3A9 \".jpg\" 00 \"/m/\" C3A9 \".jpg\" 00"
               // sleep section at 132
               " 03 010000 00ACFF 010001 00AD01 010000 00FF00"
               " 020200 04AA55");
}

} // namespace marlow2::pll::test
