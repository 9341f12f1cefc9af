#pragma once

// TransferState: the FTP connection and what its operations share, owned by the main
// window (Window1::transferState()) and handed to the pages that use it (the player-file
// page, its connect and login dialogs and upload, the datalog fetch, the Deploy page).

#include <QPointer>
#include <QString>

namespace marlow2 {

class FTPSocket;
class FtpReports;
class ProgressWin;

struct TransferState
{
    // The folder the remote list shows.
    QString myPath;
    QPointer<ProgressWin> myProgress; // the progress window (playerfiles/progresswin.h)
    // The login typed in the connect dialog, and the one the login dialog sets.
    QString UnameStr, PwordStr;
    QString newUnameStr, newPwordStr;
    // The operation pending (FtpController::PendingFtpOperation).
    int QueueID = 0;
    // The number of the FTP operation or queue that QueueID waits for (what Perform and
    // the other operations of mySocket return); 0 when not known: then the next
    // completion finishes it.
    quint64 QueueOperation = 0;
    FTPSocket *mySocket = nullptr; // the FTP connection (playerfiles/ftpsocket.h)
    // What the connection's work reports to the operator, shown from the event loop one box
    // at a time (playerfiles/ftpreports.h).
    FtpReports *ftpReports = nullptr;
    // Connected to an FTP server, not a player.
    bool ftpModeBool = false;
    // The host and port typed in the connect dialog.
    QString tempHost;
    int tempPort = 21;
    // The upload list holds the REBOOT row.
    bool rebootFileBool = false;
};

} // namespace marlow2
