#pragma once

// The columns of the playlist editor's lists, by name: the track list trackListbox and the
// playlist row storePlaylistListbox. Every cell holds text.

namespace marlow2 {

// trackListbox: one row per track.
namespace TrackListColumn {
inline constexpr int Number = 0; // the track number, 1 to n in list order
inline constexpr int Name = 1; // the file name
inline constexpr int SizeText = 2; // the size in KB, MB or GB
inline constexpr int Path = 3; // the media file's absolute path
inline constexpr int Size = 4; // the size in bytes
inline constexpr int PlayTime = 5;
inline constexpr int ThenAction = 6;
inline constexpr int Volume = 7;
inline constexpr int DirectTrackCodes = 8; // the barcode / RS-232 codes, each ended by ","
inline constexpr int PushButtons = 9; // the push-button setting
} // namespace TrackListColumn

// storePlaylistListbox: row 0 describes the editor's playlist.
namespace PlaylistRowColumn {
inline constexpr int Name = 0; // the file name, ending ".pll"
inline constexpr int Path = 1; // the absolute path, empty until saved
inline constexpr int StartUpFlags = 2;
inline constexpr int StartTrack = 3;
inline constexpr int SleepCount = 4; // the number of sleep buttons
inline constexpr int Saved = 5; // "Yes" while the playlist is saved
} // namespace PlaylistRowColumn

} // namespace marlow2
