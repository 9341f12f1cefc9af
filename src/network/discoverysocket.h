#pragma once

// DiscoverySocket: the UDP socket of the device discovery (UDPSocket1). discover() closes
// it, binds it anew to the target's local port and sends the discovery request; until the
// next discover() or close() it reports every reply that arrives from a unicast IPv4
// sender, whole (a datagram is never larger than 64 KiB; the device row cuts its fields).
// Nothing is reported while it is closed. Replies are read at most kRepliesPerTurn at a
// time, in the order they came; the rest wait for the next turn of the event loop, so a
// flood of replies never holds the window. Replies the system drops because they come
// faster than they are read (its receive buffer full) are counted where the system tells
// it (Linux stamps the count on the next datagram it keeps) and reported by repliesLost().
// Failures are reported by their error code (network/socketerrors.h).

#include "network/devicemessages.h"

#include <QObject>
#include <QUdpSocket>

namespace marlow2::network {

// Replies read in one turn of the event loop.
inline constexpr int kRepliesPerTurn = 64;

class DiscoverySocket : public QObject
{
    Q_OBJECT
public:
    explicit DiscoverySocket(QObject *parent = nullptr);

    void setTarget(const DiscoveryTarget &target) { m_target = target; }
    const DiscoveryTarget &target() const { return m_target; }

    // Starts a discovery; the error code of a failed bind or send, 0 when both went out.
    int discover();
    void close();
    bool isActive() const { return m_active; }
    // The local port bound (0 while closed).
    quint16 localPort() const { return UDPSocket1.localPort(); }

Q_SIGNALS:
    // A datagram other than those of a multicast, broadcast or IPv6 sender.
    void replyReceived(const QString &sender, const QByteArray &payload);
    // A failure reported by the socket after discover() returned, by its error code.
    void failed(int code);
    // The system has dropped replies to this discovery: lost in all since discover().
    void repliesLost(quint32 lost);

private:
    void readReplies();
    void noteLostReplies();

    DiscoveryTarget m_target;
    QUdpSocket UDPSocket1;
    bool m_active = false;
    quint32 m_lost = 0;
};

} // namespace marlow2::network
