#pragma once

// The columns of the deploy list deployFileListbox and of the upload list
// localPortListbox, which has the same columns: one row per file of a deployment.

namespace marlow2 {

namespace DeployListColumn {
inline constexpr int Name = 0; // the file name; its heading carries the count of files
inline constexpr int SizeText = 1;
inline constexpr int Modified = 2; // the date modified
inline constexpr int Path = 3; // the source path, empty for a file generated at deployment
inline constexpr int Length = 4; // the length in bytes
} // namespace DeployListColumn

} // namespace marlow2
