#pragma once

// The data side of the tests' own FTP servers: a passive listener on 127.0.0.1.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>

#include <memory>

namespace marlow2::test {

// Listens for a passive data connection on a free loopback port, in place of any listener
// held before, and gives the 227 reply that names it.
inline QByteArray listenPassive(std::unique_ptr<QTcpServer> &listener)
{
    listener = std::make_unique<QTcpServer>();
    listener->listen(QHostAddress::LocalHost, 0);
    const quint16 p = listener->serverPort();
    return "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(p / 256) + ","
        + QByteArray::number(p % 256) + ")";
}

} // namespace marlow2::test
