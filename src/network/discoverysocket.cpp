#include "network/discoverysocket.h"

#include "network/socketerrors.h"

#include <QNetworkDatagram>

namespace marlow2::network {

DiscoverySocket::DiscoverySocket(QObject *parent)
    : QObject(parent)
    , m_target(discoveryTarget())
{
    connect(&UDPSocket1, &QUdpSocket::readyRead, this, &DiscoverySocket::readReplies);
    connect(&UDPSocket1, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_active)
            Q_EMIT failed(socketErrorCode(error));
    });
}

int DiscoverySocket::discover()
{
    close();
    if (m_target.address.isNull())
        return 0;
    // Not shared: a second program listening on the discovery port is an error.
    const QHostAddress local = m_target.address.isLoopback() ? QHostAddress(QHostAddress::LocalHost)
                                                             : QHostAddress(QHostAddress::AnyIPv4);
    const QSignalBlocker quiet(&UDPSocket1); // failures of the bind and the send are returned
    if (!UDPSocket1.bind(local, m_target.localPort, QAbstractSocket::DontShareAddress))
        return socketErrorCode(UDPSocket1.error());
    m_active = true;
    if (UDPSocket1.writeDatagram(discoveryRequest(), m_target.address, m_target.port) < 0)
        return socketErrorCode(UDPSocket1.error());
    return 0;
}

void DiscoverySocket::close()
{
    m_active = false;
    UDPSocket1.close();
}

void DiscoverySocket::readReplies()
{
    while (UDPSocket1.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = UDPSocket1.receiveDatagram();
        if (!m_active)
            continue;
        const QString sender = unicastIPv4(datagram.senderAddress());
        if (!sender.isEmpty())
            Q_EMIT replyReceived(sender, datagram.data());
    }
}

} // namespace marlow2::network
