#include "playerfiles/ftpcontrol.h"

#include <algorithm>

namespace marlow2::ftp {

ControlConnection::ControlConnection(QObject *context, Reports reports)
    : m_reports(std::move(reports))
{
    m_timer.setSingleShot(true);
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    QObject::connect(&m_nextSlice, &QTimer::timeout, context, [this] { readable(); });
    // The socket takes from the system no more than a slice: the rest waits there, and a
    // server that sends on is held by the connection itself.
    m_socket.setReadBufferSize(kReadSlice);
    QObject::connect(&m_timer, &QTimer::timeout, context, [this] {
        if (m_reports.timedOut)
            m_reports.timedOut();
    });
    QObject::connect(&m_socket, &QTcpSocket::connected, context, [this] {
        if (m_reports.connected)
            m_reports.connected();
    });
    QObject::connect(&m_socket, &QTcpSocket::readyRead, context, [this] { readable(); });
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, context, [this](QAbstractSocket::SocketError e) {
        if (m_closing)
            return; // our own close
        if (m_reports.failed)
            m_reports.failed(e);
    });
}

QString ControlConnection::shownCommand(const QString &command)
{
    return command.startsWith(QLatin1String("PASS ")) ? QStringLiteral("PASS ****") : command;
}

void ControlConnection::connectToHost(const QString &host, quint16 port)
{
    m_lastCommand.clear();
    armTimer();
    m_socket.connectToHost(host, port);
}

void ControlConnection::send(
    const QString &command, Handler handler, const std::function<void(const QString &)> &announce)
{
    ++m_sends;
    m_lastCommand = shownCommand(command);
    m_onReply = std::move(handler);
    if (announce)
        announce(m_lastCommand);
    m_socket.write(command.toUtf8() + "\r\n");
    m_socket.flush(); // the command goes out now, not at the next turn of the event loop
    armTimer();
}

void ControlConnection::sendLines(const QByteArray &lines, const QString &shown, Handler handler, bool flush)
{
    ++m_sends;
    m_onReply = nullptr;
    m_socket.write(lines);
    if (flush)
        m_socket.flush();
    m_lastCommand = shown;
    armTimer();
    m_onReply = std::move(handler);
}

void ControlConnection::quit()
{
    if (!isConnected())
        return;
    ++m_sends;
    m_socket.write("QUIT\r\n");
    m_socket.flush();
}

void ControlConnection::setReplyTimeout(int milliseconds)
{
    m_timeoutMs = milliseconds;
    if (m_timer.isActive())
        armTimer(); // a reply awaited now is awaited that long from now
}

void ControlConnection::close()
{
    ++m_generation;
    m_timer.stop();
    m_onReply = nullptr;
    m_closing = true;
    m_socket.abort();
    m_closing = false;
    m_nextSlice.stop();
    m_reader.reset();
}

void ControlConnection::readable()
{
    // One slice: what waits in the reader and at most a slice more from the socket, of which
    // at most kLinesPerTurn lines are read now; the rest waits for the next turn.
    m_nextSlice.stop();
    const qint64 room = kReadSlice - m_reader.waiting();
    if (room > 0 && m_socket.bytesAvailable() > 0)
        m_reader.add(m_socket.read(room));
    ++m_counts.turns;
    m_counts.mostBytesWaiting
        = std::max(m_counts.mostBytesWaiting, qint64(m_reader.waiting()) + m_socket.bytesAvailable());
    const quint64 linesBefore = m_reader.linesRead();
    const ReplyReader::State state = m_reader.read(kLinesPerTurn);
    m_counts.mostLinesInATurn = std::max(m_counts.mostLinesInATurn, m_reader.linesRead() - linesBefore);
    if (state != ReplyReader::State::Reading) {
        const auto &report
            = state == ReplyReader::State::LineTooLong ? m_reports.lineTooLong : m_reports.replyTooLong;
        if (report)
            report();
        return;
    }
    const quint64 gen = m_generation;
    while (gen == m_generation) {
        const auto reply = m_reader.next();
        if (!reply)
            break;
        m_lastReply = *reply;
        if (m_onReply) {
            armTimer();
            auto handler = m_onReply; // the handler may replace itself
            handler(*reply);
        }
    }
    if (gen == m_generation && (m_reader.lineWaiting() || m_socket.bytesAvailable() > 0))
        m_nextSlice.start();
}

} // namespace marlow2::ftp
