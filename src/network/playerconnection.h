#pragma once

// PlayerConnection: the one TCP connection to a player (TCPSocket1) and its connect
// countdown, as a state machine driven by the socket's signals and the countdown timer's
// ticks; nothing waits.
//
//   Idle --start()--> Connecting --socket connected--> Connected
//   Connecting: the countdown timer ticks (tick()) until the socket connects or close();
//     a failed attempt (refused, unreachable) stays Connecting and leaves the decision to
//     the countdown. Another start() abandons the attempt and makes a new one.
//   Connected --player closes, socket error--> Idle, with dropped(the socket's error)
//   any --close()--> Idle, silently
//
// What arrives while Connected is passed on as it is read (replyReceived); the socket
// buffers at most a few kilobytes of it.

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>

class QTimer;

namespace marlow2::network {

class PlayerConnection : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Connecting, Connected };

    // countdown: the timer whose ticks count the attempt down (its interval is the
    // caller's: one second, shorter in tests); started and stopped here.
    explicit PlayerConnection(QTimer &countdown, QObject *parent = nullptr);
    // Ends the connection without a signal (the countdown timer may be gone already).
    ~PlayerConnection() override;

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }

    // Ends any attempt or connection and starts connecting to host:port with the
    // countdown running.
    void start(const QString &host, quint16 port);
    // Ends the attempt or the connection and stops the countdown; no signal.
    void close();
    // Stops the countdown only (the attempt goes on).
    void stopCountdown();
    // Writes bytes while connected; false (nothing written) otherwise.
    bool write(const QByteArray &bytes);

    QTcpSocket &TCPSocket1() { return m_socket; }

Q_SIGNALS:
    void tick();
    void connected();
    // A standing connection ended; error tells why (RemoteHostClosedError: the player
    // closed or reset it).
    void dropped(QAbstractSocket::SocketError error);
    void replyReceived(const QByteArray &reply);

private:
    void socketConnected();
    void socketEnded();

    QTimer &m_countdown;
    QTcpSocket m_socket;
    State m_state = State::Idle;
};

} // namespace marlow2::network
