#pragma once

// The columns of the remote file list FileList, by name: one row per entry of the remote
// folder. The upload list has the deploy list's columns (deploy/deploycolumns.h).

namespace marlow2 {

namespace RemoteListColumn {
inline constexpr int Name = 0; // the entry's name; its cell tag holds the FTP list item
inline constexpr int Size = 1;
inline constexpr int Modified = 2; // the date modified
} // namespace RemoteListColumn

} // namespace marlow2
