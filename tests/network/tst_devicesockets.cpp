// The discovery socket and the player connection against a fake player on loopback.

#include "fakeplayer.h"
#include "network/discoverysocket.h"
#include "network/playerconnection.h"
#include "network/socketerrors.h"
#include "testmain.h"
#include "wakeups.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace marlow2::network;
using marlow2::test::FakePlayer;
using marlow2::test::WakeUps;

namespace {

DiscoveryTarget targetOf(const FakePlayer &player)
{
    return discoveryTarget(QStringLiteral("127.0.0.1:") + QString::number(player.udpPort()));
}

} // namespace

class TestDeviceSockets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void discovery();
    void discoveryPortInUse();
    void countdownWithoutBusyWait();
    void connectionLifecycle();
    void closedPortStaysClosed();
};

void TestDeviceSockets::discovery()
{
    FakePlayer player;
    DiscoverySocket socket;
    socket.setTarget(targetOf(player));
    QSignalSpy replies(&socket, &DiscoverySocket::replyReceived);
    QCOMPARE(socket.discover(), 0);
    QVERIFY(replies.wait());
    QCOMPARE(player.datagrams, QList<QByteArray> { "Discovery: Who is out there?" });
    QCOMPARE(replies.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(replies.at(0).at(1).toByteArray(), player.discoveryReply);

    // A long datagram arrives whole: it is split into its lines before any field is cut.
    player.sendDatagram(QByteArray(5000, 'x') + "\nMAC", socket.localPort());
    QVERIFY(replies.wait());
    QCOMPARE(replies.at(1).at(1).toByteArray(), QByteArray(5000, 'x') + "\nMAC");

    // Closed: no port, nothing listened to.
    socket.close();
    QVERIFY(!socket.isActive());
    QCOMPARE(socket.localPort(), quint16(0));
}

void TestDeviceSockets::discoveryPortInUse()
{
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    DiscoverySocket socket;
    DiscoveryTarget target = discoveryTarget(QStringLiteral("127.0.0.1:9"));
    target.localPort = other.localPort();
    socket.setTarget(target);
    QCOMPARE(socket.discover(), kPortInUseError);
    QVERIFY(!socket.isActive());
}

void TestDeviceSockets::countdownWithoutBusyWait()
{
    // A closed port refuses at once; the attempt stays Connecting and only the countdown
    // ticks, while the event loop sleeps between the ticks: a few wake-ups per tick.
    QTimer countdown;
    countdown.setInterval(40);
    PlayerConnection connection(countdown);
    QSignalSpy ticks(&connection, &PlayerConnection::tick);
    const WakeUps wakeUps;
    connection.start(QStringLiteral("127.0.0.1"), FakePlayer::closedPort());
    while (ticks.count() < 11)
        QVERIFY(ticks.wait(5000));
    QCOMPARE(connection.state(), PlayerConnection::State::Connecting);
    QVERIFY2(wakeUps.count() <= 4 * ticks.count(), qPrintable(QString::number(wakeUps.count())));

    connection.close();
    QVERIFY(!countdown.isActive());
    QCOMPARE(connection.state(), PlayerConnection::State::Idle);
    QVERIFY(!connection.write("0001\r"));
}

void TestDeviceSockets::connectionLifecycle()
{
    FakePlayer player;
    player.answer = "OK";
    QTimer countdown;
    PlayerConnection connection(countdown);
    QSignalSpy connected(&connection, &PlayerConnection::connected);
    QSignalSpy replies(&connection, &PlayerConnection::replyReceived);
    QSignalSpy dropped(&connection, &PlayerConnection::dropped);

    // A second start abandons the first attempt.
    connection.start(QStringLiteral("127.0.0.1"), FakePlayer::closedPort());
    connection.start(QStringLiteral("127.0.0.1"), player.tcpPort());
    QVERIFY(connected.wait());
    QCOMPARE(connected.count(), 1);
    QVERIFY(!countdown.isActive());
    QVERIFY(connection.write("ZKCMD0001\r"));
    QVERIFY(replies.wait());
    QCOMPARE(player.received, QByteArray("ZKCMD0001\r"));
    QCOMPARE(replies.at(0).at(0).toByteArray(), QByteArray("OK"));

    player.closeConnections();
    QVERIFY(dropped.wait());
    QCOMPARE(dropped.at(0).at(0).value<QAbstractSocket::SocketError>(), QAbstractSocket::RemoteHostClosedError);
    QCOMPARE(connection.state(), PlayerConnection::State::Idle);
    QCOMPARE(player.connections, 1);
}

// The closed port stays the test's own: no other socket can listen on it, and a connection
// to it is refused, however busy the machine.
void TestDeviceSockets::closedPortStaysClosed()
{
    const quint16 port = FakePlayer::closedPort();
    QTcpServer other;
    QVERIFY(!other.listen(QHostAddress::LocalHost, port));
    QCOMPARE(other.serverError(), QAbstractSocket::AddressInUseError);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!client.waitForConnected(10000));
    QCOMPARE(client.error(), QAbstractSocket::ConnectionRefusedError);
    QCOMPARE(FakePlayer::closedPort(), port);
}

MARLOW2_TEST_MAIN(TestDeviceSockets)
#include "tst_devicesockets.moc"
