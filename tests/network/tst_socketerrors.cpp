// The error codes of failed sockets, and the FTP connection reporting them.

#include "fakeplayer.h"
#include "network/discoverysocket.h"
#include "network/socketerrors.h"
#include "playerfiles/ftpsocket.h"
#include "testmain.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QUdpSocket>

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
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("code");
    QTest::newRow("closed port") << QStringLiteral("closed port") << 102;
    QTest::newRow("name that does not resolve") << QStringLiteral("no such name") << 65;
    QTest::newRow("port in use") << QStringLiteral("port in use") << 105;
}

void TestSocketErrors::codes()
{
    // Real sockets on loopback fail, and the code the program acts on is read from them.
    QFETCH(QString, failure);
    QFETCH(int, code);
    if (failure == QLatin1String("port in use")) {
        // The discovery binds the local port another socket holds.
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
        network::DiscoverySocket discovery;
        discovery.setTarget(
            { QHostAddress(QHostAddress::LocalHost), FakePlayer::closedPort(), holder.localPort() });
        QCOMPARE(discovery.discover(), code);
        return;
    }
    // The FTP login to a closed port on 127.0.0.1, or to a name that is no host name at all
    // (an empty label under ".invalid"): it fails before any name server is asked.
    const QString host = failure == QLatin1String("closed port") ? QStringLiteral("127.0.0.1")
                                                                 : QStringLiteral("no..such.invalid");
    FTPSocket ftp;
    QSignalSpy errors(&ftp, &FTPSocket::TCPError);
    QVERIFY(ftp.Login(host, FakePlayer::closedPort(), QStringLiteral("user"), QStringLiteral("pw")));
    QVERIFY(errors.wait(10000));
    QCOMPARE(errors.at(0).at(0).toInt(), code);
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
    QCOMPARE(errors.at(0).at(0).toInt(), 102); // a lost connection
}

MARLOW2_TEST_MAIN(TestSocketErrors)
#include "tst_socketerrors.moc"
