/*
 * Turns the socket's errors into the program's three error codes, and into the reason shown after
 * "Disconnected: ".
 */
#include "network/socketerrors.h"

namespace marlow2::network {

int socketErrorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return kPortInUseError;
    case QAbstractSocket::NetworkError: // the network or the host unreachable
    case QAbstractSocket::HostNotFoundError:
        return kNoRouteError;
    default:
        // A refused connection, a timeout and a remote close all end up here as 102.
        return kLostConnectionError;
    }
}

QString droppedReason(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return QStringLiteral("closed by the player");
    return QStringLiteral("connection lost");
}

} // namespace marlow2::network
