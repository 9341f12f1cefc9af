#include "network/discoverysocket.h"

#include "network/socketerrors.h"

#include <QNetworkDatagram>

#include <sys/socket.h>

#include <cstring>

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
    // The system counts the replies it drops on this socket and stamps the count on each it
    // keeps; where it cannot, lost replies go unsaid.
    const int on = 1;
    ::setsockopt(int(UDPSocket1.socketDescriptor()), SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    m_lost = 0;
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
    // The rest waits in the socket: its notifier, level-triggered, reports it again on the
    // next turn, after what else is waiting there. Reading only from here keeps the order.
    for (int read = 0; read < kRepliesPerTurn && UDPSocket1.hasPendingDatagrams(); ++read) {
        if (m_active)
            noteLostReplies();
        const QNetworkDatagram datagram = UDPSocket1.receiveDatagram();
        if (!m_active)
            continue;
        const QString sender = unicastIPv4(datagram.senderAddress());
        if (!sender.isEmpty())
            Q_EMIT replyReceived(sender, datagram.data());
    }
}

void DiscoverySocket::noteLostReplies()
{
    // The datagram waiting next carries the count of those dropped before it was kept; no
    // count is none dropped. Only the control data is asked for: the datagram stays.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(quint32))];
    msghdr message {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(int(UDPSocket1.socketDescriptor()), &message, MSG_PEEK | MSG_DONTWAIT) < 0)
        return;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_RXQ_OVFL)
            continue;
        quint32 lost = 0;
        std::memcpy(&lost, CMSG_DATA(c), sizeof lost);
        if (lost > m_lost) {
            m_lost = lost;
            Q_EMIT repliesLost(lost);
        }
    }
}

} // namespace marlow2::network
