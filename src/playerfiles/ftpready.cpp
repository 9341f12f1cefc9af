/*
 * Checks the FTP connection kept in the transfer state before the player-file page starts work,
 * and turns the connection's last refusal into a message on the given parent. Both show their text
 * through the shared Dialogs instance, and neither changes the socket.
 */
#include "playerfiles/ftpready.h"

#include "playerfiles/ftpsocket.h"
#include "playerfiles/transferstate.h"
#include "ui/dialogs.h"

namespace marlow2 {

bool ftpConnectionReady(QWidget *parent, const TransferState &transfers)
{
    FTPSocket *socket = transfers.mySocket;
    // The connection is tested before idleness, so a closed connection always gets the
    // no-connection message.
    if (!socket->IsConnected()) {
        Dialogs::instance().message(
            parent, QStringLiteral("There is no connection to a player or a server."));
        return false;
    }
    if (!socket->IsIdle()) {
        Dialogs::instance().message(
            parent, QStringLiteral("Please wait until the transfer under way has ended."));
        return false;
    }
    return true;
}

void reportFtpRefusal(QWidget *parent, const TransferState &transfers)
{
    const FTPSocket::Refusal why = transfers.mySocket->lastRefusal();
    // Any refusal other than Busy, NotConnected and Empty falls through to the message about a
    // name.
    Dialogs::instance().message(parent,
        why == FTPSocket::Refusal::Busy
            ? QStringLiteral("Please wait until the transfer under way has ended.")
            : why == FTPSocket::Refusal::NotConnected
            ? QStringLiteral("There is no connection to a player or a server.")
            : why == FTPSocket::Refusal::Empty
            ? QStringLiteral("There is nothing to send.")
            : QStringLiteral("A name in the list cannot be sent to the server."));
}

} // namespace marlow2
