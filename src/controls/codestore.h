#pragma once

// The direct-track code store (ControlsState::directTrackCodes: rs232Array with
// rs232CountArray): the direct-track codes of the current project's playlists, by playlist
// index (0..40, the order of the project file's playlist table) and track index (0..3000),
// with a track count per playlist. Filled from the playlists' .bcf files when the project
// file is written, and from BARCODE.INI when a project is opened or imported; read by the
// BARCODE.INI writer and, during an import, by the .bcf writer.

#include <QString>
#include <QStringList>

#include <array>

namespace marlow2 {

class DirectTrackCodeStore
{
public:
    static constexpr int kPlaylists = 41; // playlist indexes 0..40
    static constexpr int kTracks = 3001;  // track indexes 0..3000

    static bool isPlaylistIndex(qint64 p) { return p >= 0 && p < kPlaylists; }
    static bool isTrackIndex(qint64 t) { return t >= 0 && t < kTracks; }

    // Every count 0 and every entry empty.
    void clear();

    // rs232CountArray(p): the number of track entries held for playlist p; 0 outside 0..40.
    int rs232CountArray(int p) const;
    // rs232Array(p, t): the codes text of track t of playlist p (each code followed by
    // ","); empty outside the bounds or for an entry never set.
    QString rs232Array(int p, int t) const;

    // Set one entry or one count. Indexes outside the bounds, and a count outside
    // 0..kTracks, change nothing and give false.
    bool setRs232Array(int p, int t, const QString &codes);
    bool setRs232CountArray(int p, int count);

    // Entries 0 .. count - 1 of playlist p.
    QStringList playlist(int p) const;
    // Replaces playlist p by codes (entries beyond kTracks are dropped); its count
    // becomes their number. Nothing for p outside 0..40 (returns false).
    bool setPlaylist(int p, const QStringList &codes);

    // Equal counts and equal entries within the counts.
    bool operator==(const DirectTrackCodeStore &other) const;

private:
    std::array<QStringList, kPlaylists> m_codes;
    std::array<int, kPlaylists> m_counts{};
};

} // namespace marlow2
