#pragma once

// The columns of the lists of push buttons, sleep buttons, direct-track codes and command
// keys, by name.

namespace marlow2 {

// The command-key lists: the main window's bcCodeStoreListbox and the options dialog's
// working copy bcCodeDisplayListbox.
namespace CommandKeyColumn {
inline constexpr int Code = 0;
inline constexpr int Action = 1; // the command-key action number, "1" to "8"
} // namespace CommandKeyColumn

// The "Button" tab's buttonListbox: one row per push button of the current track.
namespace ButtonListColumn {
inline constexpr int Button = 0; // "Push button #" and the number
inline constexpr int Code = 1; // the button's code (hidden)
} // namespace ButtonListColumn

// The sleep-button dialog's pushButtonListbox: one row per sleep button.
namespace SleepButtonColumn {
inline constexpr int Button = 0; // "Push button #" and the number
inline constexpr int Function = 1; // "10001" or a track number (hidden)
} // namespace SleepButtonColumn

// The "RS-232" tab's rs232Listbox: one row per direct-track code of the current track.
namespace Rs232ListColumn {
inline constexpr int Code = 0;
} // namespace Rs232ListColumn

} // namespace marlow2
