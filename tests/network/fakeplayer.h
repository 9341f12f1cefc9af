#pragma once

// A player on loopback for the tests: a UDP responder that answers the discovery request
// with its reply, and a TCP server that records every byte it is sent and can answer each
// command (a chunk that ends in CR). Both listen on 127.0.0.1 at ports the system chooses.

#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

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
        bound = tcp.listen(QHostAddress::LocalHost, 0) && bound;
        Q_ASSERT(bound);
        m_tcpPort = tcp.serverPort();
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
    // The player stops listening on its TCP port: connections to it are refused.
    void refuse() { tcp.close(); }
    // The player listens on its TCP port again.
    bool listenAgain() { return tcp.listen(QHostAddress::LocalHost, m_tcpPort); }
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
    // A port on loopback where nothing listens.
    static quint16 closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    bool waitForReceived(const QByteArray &bytes, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return received.endsWith(bytes); }, ms);
    }

private:
    QUdpSocket udp;
    QTcpServer tcp;
    QList<QPointer<QTcpSocket>> peers;
    quint16 m_tcpPort = 0;
};

} // namespace marlow2::test
