#pragma once

// The columns of the datalog reader's lists, by name.

namespace marlow2 {

// logFilelist: one row per listed log file.
namespace LogFileColumn {
inline constexpr int Name = 0; // the name relative to the folder listed
} // namespace LogFileColumn

// The line table TrackInfoList and the summary list SummaryList, which repeats notable
// lines of the table.
namespace LogLineColumn {
inline constexpr int Line = 0; // the line table's row number, counted from 1
inline constexpr int Time = 1; // the time, or the item of a system file
inline constexpr int Message = 2; // the track name or message, or the value of a system file
} // namespace LogLineColumn

} // namespace marlow2
