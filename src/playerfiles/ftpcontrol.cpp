#include "playerfiles/ftpcontrol.h"

namespace marlow2::ftp {

ControlConnection::ControlConnection(QObject *context, Reports reports)
    : m_reports(std::move(reports))
{
    m_timer.setSingleShot(true);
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
    m_reader.reset();
}

void ControlConnection::readable()
{
    if (!m_reader.feed(m_socket.readAll())) {
        if (m_reports.lineTooLong)
            m_reports.lineTooLong();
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
}

} // namespace marlow2::ftp
