#pragma once

// The arithmetic of the main window's relayout, without widgets: the fit of the movie
// preview into the room the Preview group gives it, and the controls kept centred on the
// Schedule page and on three Tools tabs.

#include <QSize>

#include <array>
#include <optional>

namespace marlow2 {

// The preview player's top-left corner stays at (612, 347) in window coordinates; its room
// reaches to 11 pixels inside the window's right edge and 33 above its bottom edge.
inline constexpr int kPreviewRightMargin = 623; // room width  = W - 623
inline constexpr int kPreviewBottomMargin = 380; // room height = H - 380

// The player's new size for a window of contentWidth x contentHeight and a movie of
// aspectRatio (height / width; 0.5625 with no movie). The height is the width times
// (aspectRatio + 0.04): as wide as the room when that height fits, else as high as the
// room. Nothing (the player keeps its size) when the two are exactly equal or the ratio
// is not a number. Fractional pixels are cut.
std::optional<QSize> previewFit(int contentWidth, int contentHeight, double aspectRatio);

// The panel a centred control belongs to.
enum class CentringPanel { PagePanel1, TabPanel2 };

struct CentredControl
{
    const char *name; // the control's object name
    CentringPanel panel;
    double offset; // Left = panel width / 2 + offset
};

// In the order the relayout moves them.
inline constexpr std::array<CentredControl, 18> kCentredControls{{
    {"GroupBox2", CentringPanel::PagePanel1, -338.5},
    {"GroupBox14", CentringPanel::PagePanel1, 264.5},
    {"GroupBox18", CentringPanel::PagePanel1, 186.5},
    {"GroupBox19", CentringPanel::PagePanel1, -166.5},
    {"GroupBox20", CentringPanel::PagePanel1, -338.5},
    {"ProgressWheel2", CentringPanel::PagePanel1, 331.5},
    {"todayPushButton", CentringPanel::PagePanel1, 120.5},
    {"schListbox", CentringPanel::PagePanel1, -338.5},
    {"getDatalogCheckBox", CentringPanel::TabPanel2, -153},
    {"GroupBox9", CentringPanel::TabPanel2, -177},
    {"GroupBox10", CentringPanel::TabPanel2, -177},
    {"GroupBox11", CentringPanel::TabPanel2, -177},
    {"usbCancelButton", CentringPanel::TabPanel2, 38},
    {"usbApplyButton", CentringPanel::TabPanel2, 129},
    {"virizuGroupBox", CentringPanel::TabPanel2, -161},
    {"setupGroupBox", CentringPanel::TabPanel2, -233.5},
    {"controlGroupBox", CentringPanel::TabPanel2, -233.5},
    {"advancedGroupBox", CentringPanel::TabPanel2, -233.5},
}};

// Left of a centred control in its panel's coordinates (the half pixel is cut).
int centredLeft(int panelWidth, double offset);

} // namespace marlow2
