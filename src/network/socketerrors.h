#pragma once

// The error codes that the program shows and acts on when a socket fails, one set for the
// FTP connection, the discovery and the player connection alike, whatever the system
// reported: 65 for no route to the host, 105 for a local port already in use, and 102 (a
// lost connection) for every other failure, a refused or dropped connection among them.

#include <QAbstractSocket>

namespace marlow2::network {

inline constexpr int kNoRouteError = 65;
inline constexpr int kLostConnectionError = 102;
inline constexpr int kPortInUseError = 105;

int socketErrorCode(QAbstractSocket::SocketError error);

// Why a connection that stood has ended, short enough to follow "Disconnected: " in the
// remote tab's display line: "closed by the player" when the player closed or reset it
// (the socket reports both as the same error), "connection lost" for every other failure.
QString droppedReason(QAbstractSocket::SocketError error);

} // namespace marlow2::network
