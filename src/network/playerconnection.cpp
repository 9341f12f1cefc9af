/*
 * Drives the player connection's states from the socket's signals and the caller's countdown
 * timer. start() aborts any earlier socket and runs the countdown; a successful connect stops it.
 * Ticks pass on only while Connecting and replies only while Connected, and only a connection that
 * stood reports its end through dropped().
 */
#include "network/playerconnection.h"

#include <QTimer>

namespace marlow2::network {

PlayerConnection::PlayerConnection(QTimer &countdown, QObject *parent)
    : QObject(parent)
    , m_countdown(countdown)
{
    m_socket.setReadBufferSize(4096);
    connect(&m_countdown, &QTimer::timeout, this, [this] {
        // The timer belongs to the caller, so a tick while Idle or Connected is ignored.
        if (m_state == State::Connecting)
            Q_EMIT tick();
    });
    connect(&m_socket, &QTcpSocket::connected, this, &PlayerConnection::socketConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &PlayerConnection::socketEnded);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &PlayerConnection::socketEnded);
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        // The buffer is drained in every state, but only data that arrives while Connected is
        // passed on.
        const QByteArray reply = m_socket.readAll();
        if (m_state == State::Connected && !reply.isEmpty())
            Q_EMIT replyReceived(reply);
    });
}

PlayerConnection::~PlayerConnection()
{
    m_socket.disconnect(this);
    m_socket.abort();
}

void PlayerConnection::start(const QString &host, quint16 port)
{
    close();
    m_state = State::Connecting;
    m_socket.connectToHost(host, port);
    m_countdown.start();
}

void PlayerConnection::close()
{
    m_countdown.stop();
    // Idle is set before abort, so any signal that abort raises finds no standing connection and
    // nothing is emitted.
    m_state = State::Idle;
    m_socket.abort();
}

void PlayerConnection::stopCountdown()
{
    m_countdown.stop();
}

bool PlayerConnection::write(const QByteArray &bytes)
{
    if (m_state != State::Connected)
        return false;
    // A partial write counts as a failure.
    return m_socket.write(bytes) == bytes.size();
}

void PlayerConnection::socketConnected()
{
    // A connect that arrives after close() or a new start() is ignored.
    if (m_state != State::Connecting)
        return;
    m_countdown.stop();
    m_state = State::Connected;
    Q_EMIT connected();
}

void PlayerConnection::socketEnded()
{
    // A failed attempt is left to the countdown; only a standing connection drops.
    if (m_state != State::Connected)
        return;
    const QAbstractSocket::SocketError error = m_socket.error();
    // Idle is set before abort, so a signal that abort raises returns at the check above and
    // dropped() is emitted once.
    m_state = State::Idle;
    m_countdown.stop();
    m_socket.abort();
    Q_EMIT dropped(error);
}

} // namespace marlow2::network
