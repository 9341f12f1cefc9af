#pragma once

// ControlsState: the control codes of the project open, owned by the main window
// (Window1::controlsState()) and handed to the control codes' page.

#include "controls/codestore.h"

namespace marlow2 {

struct ControlsState
{
    // rs232Array with rs232CountArray: the direct-track codes of the project's playlists.
    DirectTrackCodeStore directTrackCodes;
};

} // namespace marlow2
