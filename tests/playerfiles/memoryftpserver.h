#pragma once

// A small FTP server on 127.0.0.1 that keeps its files in memory and can be told to leave
// chosen commands unanswered, for the endings a real server will not produce on demand: a
// STOR, MKD, RETR or DELE that gets no reply, a STOR whose data is taken but never
// confirmed or failed after its data, a refused command, a file whose listed size is not what
// it sends. Anyone logs in.

#include "passivelistener.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace marlow2::test {

class MemoryFtpServer : public QObject
{
public:
    MemoryFtpServer()
    {
        m_ctrl.listen(QHostAddress::LocalHost, 0);
        dirs.insert(QStringLiteral("/"));
        QObject::connect(&m_ctrl, &QTcpServer::newConnection, this, [this] {
            m_client = m_ctrl.nextPendingConnection();
            m_client->write("220 ready\r\n");
            QObject::connect(m_client, &QTcpSocket::readyRead, this, [this] { readCommands(); });
        });
    }
    ~MemoryFtpServer() override { dropTransfer(); }
    quint16 port() const { return m_ctrl.serverPort(); }

    // A file (its folders are made).
    void put(const QString &path, const QByteArray &bytes)
    {
        files.insert(path, bytes);
        for (QString d = parentOf(path); !dirs.contains(d); d = parentOf(d))
            dirs.insert(d);
    }

    QMap<QString, QByteArray> files; // absolute paths
    QSet<QString> dirs; // absolute paths, "/" included
    QMap<QString, qint64> listedSizes; // a size LIST shows in place of the file's own
    // Names a folder's listing shows as files besides its own, as they are, with no file
    // behind them: names no real folder holds ("a/b.jpg", one with a NUL).
    QMap<QString, QList<QByteArray>> listedNames;
    // A command line (as received) that gets no reply; its data connection is left alone.
    std::function<bool(const QString &line)> unanswered;
    // A STOR left unanswered still makes its file, empty (as a server that opens it first).
    bool unansweredStorMakesFile = false;
    // A STOR whose data is taken (150, then read to the end) but never confirmed.
    std::function<bool(const QString &line)> unconfirmed;
    // A STOR whose data is taken and kept as it arrived, then failed with 451.
    std::function<bool(const QString &line)> failedAfterData;
    // A command line answered with this reply instead of being served (empty: served).
    std::function<QByteArray(const QString &line)> refusal;
    QStringList commands; // every command line received

private:
    static QString parentOf(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
    QString resolve(const QString &arg) const
    {
        QString p = arg.startsWith(QLatin1Char('/'))
            ? arg
            : (m_cwd == QLatin1String("/") ? QString() : m_cwd) + QLatin1Char('/') + arg;
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
        return p;
    }
    void reply(const QByteArray &line) { m_client->write(line + "\r\n"); }

    void readCommands()
    {
        while (m_client->canReadLine()) {
            const QString line = QString::fromUtf8(m_client->readLine()).trimmed();
            commands.append(line);
            const QString verb = line.section(QLatin1Char(' '), 0, 0).toUpper();
            const QString arg = line.section(QLatin1Char(' '), 1);
            if (unanswered && unanswered(line)) {
                if (verb == QLatin1String("STOR") && unansweredStorMakesFile)
                    files.insert(resolve(arg), QByteArray());
                continue;
            }
            if (const QByteArray refused = refusal ? refusal(line) : QByteArray(); !refused.isEmpty()) {
                reply(refused);
                continue;
            }
            if (verb == QLatin1String("USER"))
                reply("331 password please");
            else if (verb == QLatin1String("PASS"))
                reply("230 in");
            else if (verb == QLatin1String("TYPE") || verb == QLatin1String("NOOP"))
                reply("200 ok");
            else if (verb == QLatin1String("PWD"))
                reply("257 \"" + m_cwd.toUtf8() + "\" is current");
            else if (verb == QLatin1String("CWD")) {
                if (dirs.contains(resolve(arg))) {
                    m_cwd = resolve(arg);
                    reply("250 ok");
                } else {
                    reply("550 No such folder.");
                }
            } else if (verb == QLatin1String("ABOR")) {
                dropTransfer();
                reply("225 No transfer to abort.");
            } else if (verb == QLatin1String("PASV")) {
                pasv();
            } else if (verb == QLatin1String("LIST")) {
                withData([this](QTcpSocket *s) {
                    reply("150 listing");
                    s->write(listing());
                    s->disconnectFromHost();
                    reply("226 done");
                });
            } else if (verb == QLatin1String("RETR")) {
                const QString path = resolve(arg);
                if (!files.contains(path)) {
                    reply("550 No such file.");
                    continue;
                }
                withData([this, path](QTcpSocket *s) {
                    reply("150 here it comes");
                    s->write(files.value(path));
                    s->disconnectFromHost();
                    reply("226 done");
                });
            } else if (verb == QLatin1String("STOR")) {
                const QString path = resolve(arg);
                const bool confirm = !(unconfirmed && unconfirmed(line));
                const bool fail = failedAfterData && failedAfterData(line);
                withData([this, path, confirm, fail](QTcpSocket *s) {
                    files.insert(path, QByteArray());
                    reply("150 send it");
                    const auto take = [this, path, s] { files[path] += s->readAll(); };
                    QObject::connect(s, &QTcpSocket::readyRead, this, take);
                    QObject::connect(s, &QTcpSocket::disconnected, this, [this, take, confirm, fail] {
                        take();
                        if (fail)
                            reply("451 Failed.");
                        else if (confirm)
                            reply("226 stored");
                    });
                    take();
                });
            } else if (verb == QLatin1String("MKD")) {
                dirs.insert(resolve(arg));
                reply("257 made");
            } else if (verb == QLatin1String("SIZE")) {
                const QString path = resolve(arg);
                reply(files.contains(path) ? "213 " + QByteArray::number(files.value(path).size())
                                           : QByteArray("550 No such file."));
            } else if (verb == QLatin1String("DELE")) {
                reply(files.remove(resolve(arg)) ? "250 deleted" : "550 No such file.");
            } else if (verb == QLatin1String("QUIT")) {
                reply("221 bye");
            } else {
                reply("502 not here");
            }
        }
    }

    QByteArray listing() const
    {
        QByteArray out;
        const QString prefix = m_cwd == QLatin1String("/") ? m_cwd : m_cwd + QLatin1Char('/');
        for (const QString &d : dirs) {
            if (d != QLatin1String("/") && parentOf(d) == m_cwd)
                out += "drwxr-xr-x 1 op op 0 Jan 01 00:00 " + d.mid(prefix.size()).toUtf8() + "\r\n";
        }
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (parentOf(it.key()) != m_cwd)
                continue;
            const qint64 size = listedSizes.value(it.key(), it.value().size());
            out += "-rw-r--r-- 1 op op " + QByteArray::number(size) + " Jan 01 00:00 "
                + it.key().mid(prefix.size()).toUtf8() + "\r\n";
        }
        for (const QByteArray &name : listedNames.value(m_cwd))
            out += "-rw-r--r-- 1 op op 2 Jan 01 00:00 " + name + "\r\n";
        return out;
    }

    void pasv() { reply(listenPassive(m_data)); }

    // Runs with the data connection once the client has made it.
    void withData(const std::function<void(QTcpSocket *)> &run)
    {
        QTcpServer *listener = m_data.get();
        if (!listener)
            return reply("425 No data connection.");
        const auto go = [this, listener, run] {
            dropTransfer();
            QTcpSocket *s = listener->nextPendingConnection();
            if (!s)
                return;
            s->setParent(nullptr);
            m_transfer.reset(s);
            run(s);
        };
        if (listener->hasPendingConnections())
            go();
        else
            QObject::connect(listener, &QTcpServer::newConnection, this, go);
    }

    void dropTransfer()
    {
        if (m_transfer) {
            m_transfer->disconnect();
            m_transfer->abort();
        }
        m_transfer.reset();
    }

    QTcpServer m_ctrl;
    std::unique_ptr<QTcpServer> m_data;
    std::unique_ptr<QTcpSocket> m_transfer;
    QTcpSocket *m_client = nullptr;
    QString m_cwd = QStringLiteral("/");
};

} // namespace marlow2::test
