#include "playerfiles/ftpready.h"

#include "app/window1.h"
#include "playerfiles/ftpsocket.h"
#include "ui/dialogs.h"

namespace marlow2 {

bool ftpConnectionReady(Window1 *w)
{
    FTPSocket *socket = w->mySocket;
    if (!socket->IsConnected()) {
        Dialogs::instance().message(w, QStringLiteral("There is no connection to a player or a server."));
        return false;
    }
    if (!socket->IsIdle()) {
        Dialogs::instance().message(w, QStringLiteral("Please wait until the transfer under way has ended."));
        return false;
    }
    return true;
}

void reportFtpRefusal(Window1 *w)
{
    const FTPSocket::Refusal why = w->mySocket->lastRefusal();
    Dialogs::instance().message(w,
        why == FTPSocket::Refusal::Busy
            ? QStringLiteral("Please wait until the transfer under way has ended.")
            : why == FTPSocket::Refusal::NotConnected
            ? QStringLiteral("There is no connection to a player or a server.")
            : why == FTPSocket::Refusal::Empty
            ? QStringLiteral("There is nothing to send.")
            : QStringLiteral("A name in the list cannot be sent to the server."));
}

} // namespace marlow2
