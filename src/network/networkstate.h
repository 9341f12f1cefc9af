#pragma once

// NetworkState: the device tools' connection and remote-control state, owned by the main
// window (Window1::networkState()) and handed to the device tools and, for the address last
// typed, to the player files' connect dialog.

#include <QString>

namespace marlow2 {

struct NetworkState
{
    // The player's address as typed (four octets joined with '.').
    QString ipN;
    // The remote-control connect countdown, in seconds.
    int Tout = 11;
    // The player's last reply.
    QString inDataStr;
    // The chosen series' command header.
    QString headed;
    // The remote's Pause, Repeat and Mute keys are on.
    bool pauseBool = false, repeatBool = false, muteBool = false;
    // The four octets of the address last typed, offered again by the connect dialogs.
    QString tempIP1, tempIP2, tempIP3, tempIP4;
};

} // namespace marlow2
