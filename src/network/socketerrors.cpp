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
        return kLostConnectionError;
    }
}

} // namespace marlow2::network
