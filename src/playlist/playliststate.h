#pragma once

// PlaylistState: the editor's playlist beyond its list boxes, owned by the main window
// (Window1::playlistState()) and handed to the pages that use it (the playlist editor, the
// control codes' sleep buttons).

#include <QList>

namespace marlow2 {

struct PlaylistState
{
    // The track settings panel is being filled from the selected track: its change
    // handlers write nothing back.
    bool addTrackSettingBool = false;
    // The sleep buttons' functions of the editor's playlist, as the playlist file holds them:
    // 10001 no function, a track number, 0 unset.
    static constexpr int kSleepButtonSlots = 65;
    QList<int> sleepButArray = QList<int>(kSleepButtonSlots, 0);
    // The playlist file just read was refused (its message was shown).
    bool errorPLLBool = false;
};

} // namespace marlow2
