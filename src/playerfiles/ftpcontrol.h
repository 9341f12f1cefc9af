#pragma once

// The FTP client's control connection, apart from what its commands are for: the socket, the
// reply reader (ftp::ReplyReader) that turns its bytes into replies, the reply timer, and one
// handler that takes each reply as it arrives. It knows nothing of steps or transfers;
// FTPSocket decides what to send and what a reply means.
//
// Every reply goes to the handler set last (none: the reply is only kept as the last one).
// close() ends the connection and begins a new generation: a reply that arrived in the same
// read as the one whose handler closed the connection is dropped, never handed to a handler
// set after the close.
//
// What the server sends is read in slices, one a turn of the event loop, each of at most
// kReadSlice bytes and kLinesPerTurn lines, and the socket holds no more than kReadSlice
// bytes besides: a server that floods the connection with lines neither holds the window
// nor fills the memory, and one reply is bounded as ReplyReader bounds it.

#include "playerfiles/ftplisting.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace marlow2::ftp {

class ControlConnection
{
public:
    using Handler = std::function<void(const FTPResponse &)>;
    // What the connection tells its owner, each from the event loop.
    struct Reports
    {
        std::function<void()> connected;
        // The reply timer ran out: nothing came from the server for the time-out.
        std::function<void()> timedOut;
        // The socket failed (not by our own close()).
        std::function<void(QAbstractSocket::SocketError)> failed;
        // The server sent a line longer than maxReplyLine: the replies cannot be read on.
        std::function<void()> lineTooLong;
        // The server sent a reply of more lines or bytes than maxReplyLines or maxReplyBytes:
        // the replies cannot be read on.
        std::function<void()> replyTooLong;
    };

    // The bytes read from the socket in one turn of the event loop, and held in the socket
    // at most: a turn decodes no more than this, so it costs a fraction of a millisecond.
    static constexpr qint64 kReadSlice = 64 * 1024;
    // The lines read in one turn at most (a slice of empty lines is many lines). Each reply
    // among them goes to its handler in the same turn.
    static constexpr int kLinesPerTurn = 1000;

    // context: the object whose life bounds the socket's and the timer's connections.
    ControlConnection(QObject *context, Reports reports);
    ControlConnection(const ControlConnection &) = delete;
    ControlConnection &operator=(const ControlConnection &) = delete;

    // Connects; the reply timer runs until the connection's first reply.
    void connectToHost(const QString &host, quint16 port);
    // Sends command (CR LF added) and flushes it; handler takes the replies from now on and
    // the reply timer runs. announce(shown) runs once the command is the one awaited, before
    // its bytes go; shown is the command as it may be shown (a password masked).
    void send(const QString &command, Handler handler,
        const std::function<void(const QString &shown)> &announce = {});
    // Sends several commands at once (each ended by CR LF): shown stands for them as the
    // command awaited, handler takes every reply to them. flush: the bytes go now, not at the
    // next turn of the event loop.
    void sendLines(const QByteArray &lines, const QString &shown, Handler handler, bool flush);
    // QUIT, when connected.
    void quit();
    // The handler of the replies from now on (nullptr: none is awaited).
    void setHandler(Handler handler) { m_onReply = std::move(handler); }
    // A reply is awaited for the time-out from now on.
    void armTimer() { m_timer.start(m_timeoutMs); }
    // Nothing is awaited from the server meanwhile.
    void stopTimer() { m_timer.stop(); }
    // No handler, no reply timer.
    void idle()
    {
        m_timer.stop();
        m_onReply = nullptr;
    }
    // The reply time-out; a reply awaited now is awaited that long from now.
    void setReplyTimeout(int milliseconds);
    bool timerActive() const { return m_timer.isActive(); }
    // Aborts the connection (no failure is reported for it) and starts a new generation.
    void close();

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QHostAddress peerAddress() const { return m_socket.peerAddress(); }
    // Counts the close() calls: work begun before one is not to go on after it.
    quint64 generation() const { return m_generation; }
    // Counts the sends: a reply fetched ahead for the next command holds only while no other
    // command has gone meanwhile.
    quint64 sends() const { return m_sends; }
    // The last command sent (a password masked), empty before the first; and the last reply.
    QString lastCommand() const { return m_lastCommand; }
    FTPResponse lastReply() const { return m_lastReply; }

    // command as it may be shown: the password of a PASS masked.
    static QString shownCommand(const QString &command);

    // What the reading has taken so far: the turns, the most lines one turn read, and the
    // most bytes waiting to be read at once (in the reader and the socket).
    struct ReadCounts
    {
        quint64 turns = 0;
        quint64 mostLinesInATurn = 0;
        qint64 mostBytesWaiting = 0;
    };
    ReadCounts readCounts() const { return m_counts; }

private:
    void readable();

    Reports m_reports;
    QTcpSocket m_socket;
    ReplyReader m_reader;
    QTimer m_timer;
    QTimer m_nextSlice; // the next turn's slice of what waits
    ReadCounts m_counts;
    int m_timeoutMs = 30000;
    Handler m_onReply;
    QString m_lastCommand;
    FTPResponse m_lastReply;
    quint64 m_generation = 0;
    quint64 m_sends = 0;
    bool m_closing = false;
};

} // namespace marlow2::ftp
