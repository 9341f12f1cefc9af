#pragma once

// The plain data of one playlist as the editor keeps it in its lists: the texts of the
// track list's columns and of the playlist row, and the playlist's sleep buttons. The
// playlist file writers take it, the readers give it back.

#include <QList>
#include <QString>

namespace marlow2::pll {

// One track: the cells of a track list row (the staging list holds the same texts).
struct TrackData
{
    QString name;       // track list column 1 (staging column 0): the media file's name
    QString path;       // track list column 3: the media file's full path as stored
    QString playTime;   // column 5: "Time" or "Second" followed by a number; empty when unknown
    QString thenAction; // column 6: "Next", "Stop" or the jump track's number; empty when unknown
    QString volume;     // column 7: "NoChange", "Mute" or a level "1" .. "32"
    QString buttons;    // column 9: empty, or the count, "_", then each code followed by ","

    friend bool operator==(const TrackData &, const TrackData &) = default;
};

// One playlist: the playlist row's numbers as text, the sleep buttons and the tracks.
struct PlaylistData
{
    QString startUpFlags; // playlist row column 2: "0", "64", "128" or "192"
    QString startTrack;   // column 3: decimal text
    QString sleepCount;   // column 4: decimal text, 0 .. 64
    // Sleep buttons 1, 2, ...: 10001 no function, n >= 1 play track n, 0 unset (written as
    // track 1). The writers read the first sleepCount entries and take a missing one as 0;
    // the readers give exactly sleepCount entries.
    QList<int> sleepButtons;
    QList<TrackData> tracks;

    friend bool operator==(const PlaylistData &, const PlaylistData &) = default;
};

inline constexpr int MaxTracks = 3000;
inline constexpr int MaxSleepButtons = 64;
inline constexpr int SleepNoFunction = 10001;

} // namespace marlow2::pll
