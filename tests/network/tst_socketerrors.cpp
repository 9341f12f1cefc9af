// The error codes of failed sockets, and the FTP connection reporting them.

#include "fakeplayer.h"
#include "network/socketerrors.h"
#include "playerfiles/ftpsocket.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTcpServer>

using namespace marlow2;
using marlow2::test::FakePlayer;

class TestSocketErrors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void codes_data();
    void codes();
    void ftpConnectionLost_data();
    void ftpConnectionLost();
};

void TestSocketErrors::codes_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<int>("code");
    QTest::newRow("refused") << QAbstractSocket::ConnectionRefusedError << 102;
    QTest::newRow("closed by the peer") << QAbstractSocket::RemoteHostClosedError << 102;
    QTest::newRow("timed out") << QAbstractSocket::SocketTimeoutError << 102;
    QTest::newRow("unknown") << QAbstractSocket::UnknownSocketError << 102;
    QTest::newRow("network or host unreachable") << QAbstractSocket::NetworkError << 65;
    QTest::newRow("host not found") << QAbstractSocket::HostNotFoundError << 65;
    QTest::newRow("port in use") << QAbstractSocket::AddressInUseError << 105;
}

void TestSocketErrors::codes()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(int, code);
    QCOMPARE(network::socketErrorCode(error), code);
}

void TestSocketErrors::ftpConnectionLost_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("refused") << false;
    QTest::newRow("closed by the server") << true;
}

void TestSocketErrors::ftpConnectionLost()
{
    // A server that ends each connection before its greeting, or no server at all: the
    // login ends in a TCP error with the code of a lost connection.
    QFETCH(bool, listening);
    QTcpServer server;
    quint16 port = FakePlayer::closedPort();
    if (listening) {
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
        connect(&server, &QTcpServer::newConnection, this, [&server] {
            while (QTcpSocket *peer = server.nextPendingConnection())
                peer->disconnectFromHost();
        });
    }
    FTPSocket ftp;
    QSignalSpy errors(&ftp, &FTPSocket::TCPError);
    ftp.Login(QStringLiteral("127.0.0.1"), port, QStringLiteral("user"), QStringLiteral("pw"));
    QVERIFY(errors.wait(10000));
    QCOMPARE(errors.at(0).at(0).toInt(), network::kLostConnectionError);
}

MARLOW2_TEST_MAIN(TestSocketErrors)
#include "tst_socketerrors.moc"
