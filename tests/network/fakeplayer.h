#pragma once

// A player on loopback for the tests: a UDP responder that answers the discovery request
// with its reply, and a TCP server that records every byte it is sent and can answer each
// command (a chunk that ends in CR). Both listen on 127.0.0.1 at ports the system chooses.
//
// The TCP port is held for the player's whole life: refuse() takes its socket back to bound
// and not listening (connections to the port are then refused by the system) and
// listenAgain() makes the same socket listen again, so no other socket can take the port in
// between.

#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace marlow2::test {

class FakePlayer : public QObject
{
public:
    QByteArray discoveryReply = QByteArrayLiteral("ZK-Lobby\n00-04-A3-12-34-56\nRokta fw 2.1");
    QByteArray answer; // written back after each command; empty: no answer
    QList<QByteArray> datagrams; // what arrived on the UDP port
    QByteArray received; // what arrived over TCP, all connections together
    int connections = 0;

    FakePlayer()
    {
        bool bound = udp.bind(QHostAddress::LocalHost, 0);
        bound = listenOnHeldPort() && bound;
        Q_ASSERT(bound);
        connect(&udp, &QUdpSocket::readyRead, this, [this] {
            while (udp.hasPendingDatagrams()) {
                const QNetworkDatagram d = udp.receiveDatagram();
                datagrams << d.data();
                if (d.data() == "Discovery: Who is out there?")
                    udp.writeDatagram(discoveryReply, d.senderAddress(), quint16(d.senderPort()));
            }
        });
        connect(&tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *peer = tcp.nextPendingConnection()) {
                ++connections;
                peers << peer;
                connect(peer, &QTcpSocket::readyRead, this, [this, peer] {
                    const QByteArray data = peer->readAll();
                    received += data;
                    if (!answer.isEmpty() && data.endsWith('\r'))
                        peer->write(answer);
                });
            }
        });
    }

    quint16 udpPort() const { return udp.localPort(); }
    quint16 tcpPort() const { return m_tcpPort; }

    // Sends a datagram from the player's UDP port to a local port.
    void sendDatagram(const QByteArray &payload, quint16 port)
    {
        udp.writeDatagram(payload, QHostAddress::LocalHost, port);
    }
    // The player stops listening on its TCP port, which it keeps: connections to it are
    // refused. Connecting a listening socket to no address (AF_UNSPEC) makes it a bound,
    // closed socket again.
    void refuse()
    {
        tcp.pauseAccepting();
        sockaddr unspecified {};
        unspecified.sa_family = AF_UNSPEC;
        const int result = ::connect(int(tcp.socketDescriptor()), &unspecified, sizeof unspecified);
        Q_ASSERT(result == 0);
        Q_UNUSED(result);
    }
    // The player listens on its TCP port again.
    bool listenAgain()
    {
        if (::listen(int(tcp.socketDescriptor()), 50) != 0)
            return false;
        tcp.resumeAccepting();
        return true;
    }
    // Writes bytes on every open connection.
    void sendToAll(const QByteArray &bytes)
    {
        for (QTcpSocket *peer : std::as_const(peers)) {
            if (peer && peer->state() == QAbstractSocket::ConnectedState)
                peer->write(bytes);
        }
    }
    // The player ends every connection.
    void closeConnections()
    {
        for (QTcpSocket *peer : std::as_const(peers)) {
            if (peer)
                peer->disconnectFromHost();
        }
    }
    // The player resets every connection (a close that drops what is unsent and sends RST).
    void resetConnections()
    {
        for (QTcpSocket *peer : std::as_const(peers)) {
            if (!peer || peer->socketDescriptor() < 0)
                continue;
            const linger now { 1, 0 };
            ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            peer->abort();
        }
    }
    // A port on loopback where nothing listens: a socket bound to it, never listening, holds
    // it for the test's whole life, so connections to it are refused by the system and no
    // other socket can take it (the socket has no SO_REUSEADDR).
    static quint16 closedPort()
    {
        static const quint16 port = [] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            const bool bound = fd >= 0
                && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
            Q_ASSERT(bound);
            Q_UNUSED(bound);
            return quint16(ntohs(address.sin_port)); // fd stays open until the test ends
        }();
        return port;
    }
    bool waitForReceived(const QByteArray &bytes, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return received.endsWith(bytes); }, ms);
    }

private:
    // Listens on a port that stays the socket's own when it stops listening: the system
    // releases a port taken by a bind to port 0 at the stop, but keeps one bound by number.
    // The number comes from a first socket that holds it until the second is bound to it
    // too (both with SO_REUSEADDR, neither listening, as the system allows).
    bool listenOnHeldPort()
    {
        const auto loopback = [](quint16 port) {
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return address;
        };
        const auto reusable = [] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            return fd;
        };
        const int probe = reusable();
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        bool ok = ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0;
        const int fd = reusable();
        ok = ok && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(probe);
        ok = ok && ::listen(fd, 50) == 0 && tcp.setSocketDescriptor(fd);
        if (!ok) {
            ::close(fd);
            return false;
        }
        m_tcpPort = ntohs(address.sin_port);
        return true;
    }

    QUdpSocket udp;
    QTcpServer tcp;
    QList<QPointer<QTcpSocket>> peers;
    quint16 m_tcpPort = 0;
};

} // namespace marlow2::test
