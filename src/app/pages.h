#pragma once

// The pages of the main window's page panel, the tabs of the Tools page and the pages of
// the smaller panels, by name. They are the panels' indexes, so they go wherever an index
// does (setMainPage, MainPage(), page(), toolsTab(), setCurrentIndex).

namespace marlow2 {

// The page shown by PagePanel1 (Window1::MainPage()).
namespace MainPage {
inline constexpr int Playlist = 0; // Edit Playlist
inline constexpr int Schedule = 1;
inline constexpr int Tools = 2;
inline constexpr int PlayerFiles = 3; // a player's or server's files over FTP
inline constexpr int Deploy = 4;
} // namespace MainPage

// The tab shown by TabPanel2 on the Tools page (Window1::ToolsTab()).
namespace ToolsTab {
inline constexpr int UsbUpdate = 0;
inline constexpr int VirizuTool = 1;
inline constexpr int DatalogReader = 2;
inline constexpr int IpLocator = 3;
inline constexpr int Remote = 4; // the remote control
} // namespace ToolsTab

// The tabs of the playlist editor's settings panel TabPanel1, under the track list.
namespace SettingsTab {
inline constexpr int PlayMode = 0;
inline constexpr int Button = 1;
inline constexpr int Rs232 = 2;
} // namespace SettingsTab

// The tabs of the options dialog (SetupBox).
namespace OptionsTab {
inline constexpr int DefaultDirectory = 0;
inline constexpr int CommandKey = 1;
} // namespace OptionsTab

// The pages of the datalog reader's PagePanel2.
namespace LogView {
inline constexpr int Table = 0; // the line table
inline constexpr int Chart = 1;
} // namespace LogView

} // namespace marlow2
