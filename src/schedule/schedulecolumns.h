#pragma once

// The columns of the Schedule page's lists, by name: the task list schListbox and the
// project's playlists openPlayListBox.

namespace marlow2 {

// schListbox: one row per task.
namespace TaskListColumn {
inline constexpr int Task = 0; // the task number, 1 to n
inline constexpr int PlaylistMode = 1;
inline constexpr int StartDate = 2;
inline constexpr int StartTime = 3;
inline constexpr int Action = 4; // the playlist's file name, "Display ON" or "Display OFF"
inline constexpr int RealDate = 5; // hidden
} // namespace TaskListColumn

// openPlayListBox: one row per playlist of the project.
namespace ProjectPlaylistColumn {
inline constexpr int Name = 0; // the file name
inline constexpr int Path = 1; // the absolute path (hidden)
} // namespace ProjectPlaylistColumn

} // namespace marlow2
