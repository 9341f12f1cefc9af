#pragma once

// What the shell's rules (toolbar and page switching, quit guard, error sheet) call in
// subsystems whose pages come later. Each subsystem sets its entries when it builds its
// page (Shell::shellHooks()); an entry left empty does nothing, as its subsystem is not
// there yet. The controls of later pages that the shell touches are reached through their
// pages (the player-file page's FileList, playerPortStaticText, UploadButton, horizSplit;
// the Datalog Reader tab's chartCanvas, netFolderBtn and openingStaticText; the Deploy
// page's showFLButton; the remote tab's groups). A few others are still found by their
// object names (ProgressWheel2 and the centred controls of the relayout), so each page must
// name them so.

#include <functional>

namespace marlow2 {

struct ShellHooks
{
    // Device discovery: Window1.discoverIP (closes UDPSocket1, binds it and broadcasts),
    // and Close of UDPSocket1.
    std::function<void()> discoverIP;
    std::function<void()> closeUDPSocket1;

    // The deploy step behind the Deploy item (Window1.deployProcessing).
    std::function<void()> deployProcessing;

    // The FTP control connection TransferState::mySocket: whether it is connected, and its
    // Disconnect.
    std::function<bool()> mySocketIsConnected;
    std::function<void()> mySocketDisconnect;

    // Opens the FTP connect dialog ConnectWin within the main window (the datalog tab's
    // "Connect To Network").
    std::function<void()> openConnectWin;

    // Closes the FTP connect dialog ConnectWin when one is open.
    std::function<void()> closeConnectWin;

    // The Deploy page's Player and FTP-server targets, when no FTP connection is open: get
    // the connect dialog ConnectWin, turn on its "Player" radio (serverMode false) or its
    // "FTP Server" radio (true), which sets the file-control mode, disable its Connect and
    // show it as a sheet without waiting.
    std::function<void(bool serverMode)> openConnectWinFor;
};

} // namespace marlow2
