#pragma once

// What the FTP tests share: the loopback pyftpdlib server, a small scripted server for
// what a real one will not do (DOS listings, silence, a dropped data connection, hostile
// names), and a log of a connection's events.

#include "playerfiles/ftpsocket.h"

#include "lastresort.h"
#include "passivelistener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>

#include <csignal>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace marlow2::test {

// Writes data to path, making its folders.
inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// pyftpdlib on 127.0.0.1, a free port, user "op" / password "secret" with home root().
// hold() makes every data transfer stop after its next block and wait; release() lets them
// go on. A test that must act in the middle of a transfer holds it there, so the transfer
// cannot end first however fast the machine is.
class PyFtpServer
{
public:
    PyFtpServer()
    {
        m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
        m_proc.setArguments({ QStringLiteral(MARLOW2_FTPSERVER_SCRIPT), QStringLiteral("op"),
            QStringLiteral("secret"), m_home.path(), gatePath() });
        m_proc.start();
        if (m_proc.waitForStarted(10000) && m_proc.waitForReadyRead(20000))
            port = QByteArray(m_proc.readLine()).trimmed().toInt();
        // A test process ended at once takes its server with it.
        if (const qint64 pid = m_proc.processId(); pid > 0)
            marlow2::test::lastresort::add(this, [pid] { ::kill(pid_t(pid), SIGKILL); });
    }
    ~PyFtpServer()
    {
        marlow2::test::lastresort::remove(this);
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    QString root() const { return m_home.path(); }
    int port = 0;

    void hold()
    {
        QFile gate(gatePath());
        QVERIFY(gate.open(QIODevice::WriteOnly));
    }
    void release() { QFile::remove(gatePath()); }

private:
    QString gatePath() const { return m_gateFolder.filePath(QStringLiteral("gate")); }

    QTemporaryDir m_home;
    QTemporaryDir m_gateFolder; // outside the home, so listings never show the gate
    QProcess m_proc;
};

// A scripted server on 127.0.0.1: logs in anyone, answers PWD, CWD, TYPE, PASV, NOOP and
// ABOR; LIST sends `listing`; RETR sends `retrData` and then, with dropRetr, closes the
// data connection and answers 426; with silentAfterLogin no command after the login gets
// an answer.
//
// With stall, a transfer stops in the middle as on a server that serves one command at a
// time and is stuck in it: LIST and RETR answer 150, send the first half of their data and
// hold the data connection open; STOR is left unanswered and its data unread. From then on
// no command gets an answer, ABOR included, unless answerAbort: then ABOR gets 426 and 226
// and the server answers again.
//
// With holdEnd, a LIST or RETR sends all its data and closes the data connection, but its
// final "226" waits for releaseEnd().
//
// answers: a verb's reply in place of the usual one, as it is sent (each line ended by CR LF).
// floodVerb: that verb is answered by "211-" and numbered lines, as fast as the client takes
// them, until the client closes the connection (or floodBytes have gone); flooded counts the
// bytes sent so.
class FakeFtpServer : public QObject
{
public:
    FakeFtpServer()
    {
        m_ctrl.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_ctrl, &QTcpServer::newConnection, this, [this] {
            m_client = m_ctrl.nextPendingConnection();
            m_stalled = false;
            m_client->write("220 ready\r\n");
            QObject::connect(m_client, &QTcpSocket::readyRead, this, [this] { readCommands(); });
        });
    }
    quint16 port() const { return m_ctrl.serverPort(); }

    QByteArray listing;
    QByteArray retrData;
    bool dropRetr = false;
    bool silentAfterLogin = false;
    bool stall = false;
    bool answerAbort = false;
    bool holdEnd = false;
    void releaseEnd()
    {
        if (m_endHeld) {
            m_endHeld = false;
            reply("226 done");
        }
    }
    QHash<QByteArray, QByteArray> answers;
    QByteArray floodVerb;
    qint64 floodBytes = qint64(64) << 20;
    qint64 flooded = 0;
    QStringList commands; // every command line received
    // The data connections the server has accepted and left open (stall).
    int heldDataConnections() const { return int(m_held.size()); }
    bool dataConnectionsClosed() const
    {
        for (const auto &s : m_held)
            if (s && s->state() == QAbstractSocket::ConnectedState)
                return false;
        return true;
    }

private:
    void reply(const QByteArray &line) { m_client->write(line + "\r\n"); }

    void readCommands()
    {
        while (m_client->canReadLine()) {
            const QByteArray line = m_client->readLine().trimmed();
            commands.append(QString::fromUtf8(line));
            const QByteArray verb = line.split(' ').first().toUpper();
            if (verb == "USER")
                reply("331 password please");
            else if (verb == "PASS")
                reply("230 in");
            else if (silentAfterLogin)
                continue;
            else if (!floodVerb.isEmpty() && verb == floodVerb)
                flood();
            else if (answers.contains(verb))
                m_client->write(answers.value(verb));
            else if (m_stalled && !(answerAbort && verb == "ABOR"))
                continue;
            else if (m_stalled) {
                m_stalled = false;
                for (const auto &held : m_held)
                    if (held)
                        held->abort();
                reply("426 Transfer aborted.");
                reply("226 Abort done.");
            } else if (verb == "TYPE" || verb == "NOOP")
                reply("200 ok");
            else if (verb == "PWD")
                reply("257 \"/\" is current");
            else if (verb == "CWD")
                reply("250 ok");
            else if (verb == "ABOR")
                reply("225 nothing to abort");
            else if (verb == "PASV")
                pasv();
            else if (stall && (verb == "LIST" || verb == "RETR" || verb == "STOR"))
                stallData(verb == "STOR" ? QByteArray() : verb == "LIST" ? listing : retrData);
            else if (verb == "LIST")
                sendData(listing, false);
            else if (verb == "RETR")
                sendData(retrData, dropRetr);
            else
                reply("502 not here");
        }
    }

    void pasv() { reply(listenPassive(m_data)); }

    void flood()
    {
        QTcpSocket *client = m_client;
        const auto more = [this, client] {
            if (client->state() != QAbstractSocket::ConnectedState || client->bytesToWrite() > 0
                || flooded > floodBytes)
                return;
            QByteArray block = flooded == 0 ? QByteArray("211-Status follows\r\n") : QByteArray();
            while (block.size() < 16 * 1024)
                block += "211-" + QByteArray::number(flooded + block.size()).rightJustified(60, '.') + "\r\n";
            flooded += block.size();
            client->write(block);
        };
        QObject::connect(client, &QTcpSocket::bytesWritten, this, more);
        more();
    }

    void sendData(const QByteArray &bytes, bool drop)
    {
        auto send = [this, bytes, drop] {
            QTcpSocket *s = m_data->nextPendingConnection();
            reply("150 here it comes");
            s->write(bytes);
            s->flush();
            s->disconnectFromHost();
            if (holdEnd && !drop)
                m_endHeld = true;
            else
                reply(drop ? "426 Connection closed; transfer aborted." : "226 done");
        };
        if (m_data->hasPendingConnections())
            send();
        else
            QObject::connect(m_data.get(), &QTcpServer::newConnection, this, send);
    }

    // bytes empty: STOR, left without an answer
    void stallData(const QByteArray &bytes)
    {
        m_stalled = true;
        auto hold = [this, bytes] {
            QTcpSocket *s = m_data->nextPendingConnection();
            m_held.append(s);
            if (bytes.isEmpty())
                return;
            reply("150 here it comes");
            s->write(bytes.left(bytes.size() / 2));
            s->flush();
        };
        if (m_data->hasPendingConnections())
            hold();
        else
            QObject::connect(m_data.get(), &QTcpServer::newConnection, this, hold);
    }

    bool m_stalled = false;
    bool m_endHeld = false;
    QList<QPointer<QTcpSocket>> m_held;
    QTcpServer m_ctrl;
    std::unique_ptr<QTcpServer> m_data;
    QTcpSocket *m_client = nullptr;
};

// While it lives, this thread reads and writes local files as their modes say, also when it
// runs as root (as CI does): the two capabilities that let root pass over a file's mode are
// taken out of the thread's effective set, and put back at the end. The program's FTP client
// works on this thread, so a folder of mode 0000 is then really unreadable to it.
class ModesBindRoot
{
public:
    ModesBindRoot()
    {
        if (::geteuid() != 0)
            return; // the modes bind already
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0; // this thread
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) {
            m_failed = true;
            return;
        }
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_failed = ::syscall(SYS_capset, &m_header, lowered) != 0;
        m_lowered = !m_failed;
    }
    ~ModesBindRoot()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    // False when root's capabilities could not be lowered (the test cannot make a folder
    // unreadable then).
    bool binds() const { return !m_failed; }

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered = false;
    bool m_failed = false;
};

// The events of a connection in order, each as its name and its arguments.
class FtpEventLog : public QObject
{
public:
    explicit FtpEventLog(FTPSocket *s)
    {
        connect(s, &FTPSocket::LoggedIn, this, [this] { events << QStringLiteral("LoggedIn"); });
        connect(s, &FTPSocket::LoginFailed, this,
            [this](const FTPResponse &r) { events << QStringLiteral("LoginFailed ") + r.Text; });
        connect(s, &FTPSocket::ListReceived, this, [this](const FTPListing &l, bool all) {
            listing = l;
            events << QStringLiteral("ListReceived %1 %2").arg(l.Path).arg(all);
        });
        connect(s, &FTPSocket::OperationCompleted, this, [this, s](const FTPQueue &q) {
            finished = q;
            ++completions;
            idleAtCompletion = s->IsIdle();
            events << QStringLiteral("OperationCompleted");
        });
        connect(s, &FTPSocket::FileComplete, this,
            [this](const QString &remote, const QString &, const QByteArray &, bool, bool, bool upload,
                bool) { events << QStringLiteral("FileComplete %1 %2").arg(remote).arg(upload); });
        connect(s, &FTPSocket::DirectoryComplete, this,
            [this](const QString &remote, const QString &, bool, bool, bool upload) {
                events << QStringLiteral("DirectoryComplete %1 %2").arg(remote).arg(upload);
            });
        connect(
            s, &FTPSocket::TransferProgress, this, [this](double done, double, double) { lastDone = done; });
        connect(s, &FTPSocket::ProgressChange, this, [this](const QString &task, const QString &detail) {
            progress << task + QLatin1Char('|') + detail;
        });
        connect(s, &FTPSocket::TimedOut, this, [this](const QString &command, const FTPResponse &) {
            events << QStringLiteral("TimedOut ") + command;
        });
        connect(s, &FTPSocket::ProtocolError, this,
            [this](const FTPResponse &r) { events << QStringLiteral("ProtocolError ") + r.Text; });
        connect(s, &FTPSocket::TCPError, this,
            [this](int code) { events << QStringLiteral("TCPError %1").arg(code); });
        connect(s, &FTPSocket::AbortSuccess, this, [this] { events << QStringLiteral("AbortSuccess"); });
        connect(
            s, &FTPSocket::AbortUnanswered, this, [this] { events << QStringLiteral("AbortUnanswered"); });
    }

    // Waits for the next completion (true when it came).
    bool waitCompletion(int timeoutMs = 20000)
    {
        const int before = completions;
        return QTest::qWaitFor([&] { return completions > before; }, timeoutMs);
    }
    void clear()
    {
        events.clear();
        progress.clear();
        completions = 0;
    }

    QStringList events;
    QStringList progress;
    FTPListing listing;
    FTPQueue finished;
    int completions = 0;
    bool idleAtCompletion = false;
    double lastDone = 0;
};

} // namespace marlow2::test
