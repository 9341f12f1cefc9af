// The FTP client's control connection alone, against a loopback peer that writes the bytes
// each case gives: which replies reach which handler when several arrive in one read, that a
// close inside a handler drops the rest of that read, what a time-out and an overlong
// line report, and that a peer that floods the connection is read a bounded slice a turn.

#include "playerfiles/ftpcontrol.h"
#include "testmain.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

using namespace marlow2;

namespace {

// The connection under test and its peer on 127.0.0.1, with what the connection reported.
struct Fixture
{
    QObject context;
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QStringList reports;
    std::unique_ptr<ftp::ControlConnection> control;

    bool connect()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        control = std::make_unique<ftp::ControlConnection>(&context,
            ftp::ControlConnection::Reports {
                .connected = [this] { reports << QStringLiteral("connected"); },
                .timedOut = [this] { reports << QStringLiteral("timed out ") + control->lastCommand(); },
                .failed = [this](QAbstractSocket::SocketError) { reports << QStringLiteral("failed"); },
                .lineTooLong = [this] { reports << QStringLiteral("line too long"); },
                .replyTooLong = [this] { reports << QStringLiteral("reply too long"); },
            });
        control->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
        if (!server.waitForNewConnection(10000))
            return false;
        peer = server.nextPendingConnection();
        return QTest::qWaitFor([this] { return reports.contains(QStringLiteral("connected")); }, 10000);
    }

    // The peer writes lines (each "\r\n" added) from next() as fast as the connection takes
    // them, a block at a time, until next() gives none or the connection is closed.
    void flood(std::function<std::optional<QByteArray>()> next)
    {
        const auto write = [this, next] {
            if (!peer || peer->state() != QAbstractSocket::ConnectedState || peer->bytesToWrite() > 0)
                return;
            QByteArray block;
            while (block.size() < 16 * 1024) {
                const std::optional<QByteArray> line = next();
                if (!line)
                    break;
                block += *line + "\r\n";
            }
            if (!block.isEmpty())
                peer->write(block);
        };
        QObject::connect(peer, &QTcpSocket::bytesWritten, &context, write);
        write();
    }
};

} // namespace

class TestFtpControl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Several replies in one read go out one by one, each to the handler set last: a handler
    // that sends the next command hands the next reply of the same read to that command's
    // handler; a multi-line reply split over two reads comes out once.
    void repliesGoToTheHandlerSetLast()
    {
        Fixture f;
        QVERIFY(f.connect());
        QStringList got;
        f.control->setHandler([&](const FTPResponse &greeting) {
            got << QStringLiteral("greeting ") + greeting.Text;
            f.control->send(QStringLiteral("USER op"), [&](const FTPResponse &user) {
                got << QStringLiteral("user ") + user.Text;
                f.control->send(QStringLiteral("PASS secret"), [&](const FTPResponse &pass) {
                    got << QStringLiteral("pass ") + pass.Text;
                    f.control->idle();
                });
            });
        });
        f.peer->write("220-Welcome\r\n220-");
        f.peer->flush();
        QTest::qWait(20); // most often read apart; the outcome is the same either way
        f.peer->write("more\r\n220 ready\r\n331 Password\r\n230 In\r\n");
        QTRY_COMPARE(got.size(), 3);
        QCOMPARE(got,
            QStringList({ QStringLiteral("greeting 220-Welcome"), QStringLiteral("user 331 Password"),
                QStringLiteral("pass 230 In") }));
        const QByteArray sent("USER op\r\nPASS secret\r\n");
        QTRY_COMPARE(f.peer->bytesAvailable(), qint64(sent.size()));
        QCOMPARE(f.peer->readAll(), sent);
        QCOMPARE(f.control->lastCommand(), QStringLiteral("PASS ****"));
        QCOMPARE(f.control->lastReply().Text, QStringLiteral("230 In"));
        QVERIFY(!f.control->timerActive());
    }

    // A handler that closes the connection ends the read it came from: the replies after it
    // in the same read reach no handler, not even one set after the close, and the close
    // itself is no failure.
    void closeDropsTheRestOfTheRead()
    {
        Fixture f;
        QVERIFY(f.connect());
        QStringList got;
        f.control->setHandler([&](const FTPResponse &r) {
            got << r.Text;
            f.control->close();
            f.control->setHandler(
                [&](const FTPResponse &late) { got << QStringLiteral("late ") + late.Text; });
        });
        const quint64 before = f.control->generation();
        f.peer->write("421 Going away\r\n220 stale\r\n226 stale too\r\n");
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(got, QStringList({ QStringLiteral("421 Going away") }));
        QCOMPARE(f.control->generation(), before + 1);
        QVERIFY(!f.control->isConnected());
        QCOMPARE(f.reports, QStringList({ QStringLiteral("connected") }));
    }

    // A server that stops answering: the time-out names the command awaited (a password
    // masked); a line longer than the reader takes is reported, never handed on in part.
    void silenceAndOverlongLine()
    {
        Fixture f;
        QVERIFY(f.connect());
        f.control->setReplyTimeout(100);
        bool handled = false;
        f.control->send(QStringLiteral("PASS secret"), [&](const FTPResponse &) { handled = true; });
        QTRY_COMPARE(f.reports.size(), 2);
        QCOMPARE(f.reports.last(), QStringLiteral("timed out PASS ****"));

        f.control->setReplyTimeout(30000); // the line's report cannot be overtaken by a time-out
        f.control->send(QStringLiteral("LIST"), [&](const FTPResponse &) { handled = true; });
        f.peer->write(QByteArray(ftp::maxReplyLine + 1, 'x') + "\r\n");
        QTRY_COMPARE(f.reports.size(), 3);
        QCOMPARE(f.reports.last(), QStringLiteral("line too long"));
        QVERIFY(!handled);
    }

    // A reply that never ends ("211-" and lines for as long as the connection lasts) is
    // read a slice at a time and given up at its bound: the owner is told, no handler has
    // a reply, and neither the lines of one turn nor the bytes waiting grow with the flood.
    void endlessReplyIsGivenUp()
    {
        Fixture f;
        QVERIFY(f.connect());
        bool handled = false;
        f.control->send(QStringLiteral("PWD"), [&](const FTPResponse &) { handled = true; });
        qint64 sent = 0;
        int n = 0;
        const qint64 most = qint64(64) << 20; // the flood's own end, far past the bound
        f.flood([&]() -> std::optional<QByteArray> {
            if (f.reports.contains(QStringLiteral("reply too long")) || sent > most)
                return std::nullopt;
            const QByteArray line = n++ == 0 ? QByteArray("211-Status follows")
                                             : QByteArray("211-") + QByteArray::number(n).rightJustified(60, '.');
            sent += line.size() + 2;
            return line;
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.reports.contains(QStringLiteral("reply too long")), 60000);
        f.control->close();
        QVERIFY(!handled);
        QVERIFY(sent < most);
        const ftp::ControlConnection::ReadCounts counts = f.control->readCounts();
        QVERIFY2(counts.turns > 1, qPrintable(QString::number(counts.turns)));
        QVERIFY2(counts.mostLinesInATurn <= quint64(ftp::ControlConnection::kLinesPerTurn),
            qPrintable(QString::number(counts.mostLinesInATurn)));
        QVERIFY2(counts.mostBytesWaiting <= 2 * ftp::ControlConnection::kReadSlice,
            qPrintable(QString::number(counts.mostBytesWaiting)));
    }

    // A flood of short replies (a line each) reaches the handler whole and in order, over
    // many turns, no turn reading more than its share of lines.
    void floodOfRepliesGoesOutInSlices()
    {
        Fixture f;
        QVERIFY(f.connect());
        const int count = 20 * ftp::ControlConnection::kLinesPerTurn;
        QList<int> got;
        f.control->setHandler([&](const FTPResponse &r) { got << r.Text.mid(4).toInt(); });
        int n = 0;
        f.flood([&]() -> std::optional<QByteArray> {
            if (n == count)
                return std::nullopt;
            return QByteArray("200 ") + QByteArray::number(n++);
        });
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), count, 60000);
        for (int i = 0; i < count; ++i)
            QCOMPARE(got.at(i), i);
        const ftp::ControlConnection::ReadCounts counts = f.control->readCounts();
        QVERIFY(counts.turns >= quint64(count / ftp::ControlConnection::kLinesPerTurn));
        QVERIFY(counts.mostLinesInATurn <= quint64(ftp::ControlConnection::kLinesPerTurn));
        QCOMPARE(f.reports, QStringList { QStringLiteral("connected") });
    }
};

MARLOW2_TEST_MAIN(TestFtpControl)
#include "tst_ftpcontrol.moc"
