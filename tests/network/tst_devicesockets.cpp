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
#include <QUdpSocket>

#include <algorithm>
#include <functional>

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
    void discoveryFlood();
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
    QCOMPARE(socket.discover(), 105); // the local port is in use
    QVERIFY(!socket.isActive());
}

// Replies are read a slice at a time and in order: what is posted while one slice is read
// runs before the next slice. Replies the system drops (its buffer full) are said as lost,
// so that each one sent is either received or counted.
void TestDeviceSockets::discoveryFlood()
{
    FakePlayer player;
    DiscoverySocket socket;
    socket.setTarget(targetOf(player));
    QCOMPARE(socket.discover(), 0);
    QList<int> received; // the numbers of the flood's replies, as they came
    int seenBetweenSlices = -1;
    quint32 lost = 0;
    connect(&socket, &DiscoverySocket::replyReceived, this, [&](const QString &, const QByteArray &payload) {
        if (!payload.startsWith("flood "))
            return; // the player's own reply
        received << payload.mid(6).toInt();
        if (received.size() == 1) {
            QMetaObject::invokeMethod(
                this, [&] { seenBetweenSlices = int(received.size()); }, Qt::QueuedConnection);
        }
    });
    connect(&socket, &DiscoverySocket::repliesLost, this, [&](quint32 count) { lost = count; });
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    int sent = 0;
    const auto send = [&] {
        sender.writeDatagram("flood " + QByteArray::number(sent++), QHostAddress::LocalHost, socket.localPort());
    };

    // Two slices and a part, sent before the event loop turns: the socket's buffer holds them.
    const int held = 2 * kRepliesPerTurn + 5;
    while (sent < held)
        send();
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), held, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(seenBetweenSlices >= 1, 10000);
    QVERIFY2(seenBetweenSlices <= kRepliesPerTurn, qPrintable(QString::number(seenBetweenSlices)));
    QCOMPARE(lost, 0u);

    // Far more than the buffer holds. Once what it held is read, a reply is kept again and
    // carries the count of those dropped before it (one dropped too is counted on the next).
    while (sent < held + 5000)
        send();
    const int flood = sent;
    do
        send();
    while (!QTest::qWaitFor([&] { return !received.isEmpty() && received.last() >= flood; }, 2000));
    QTRY_COMPARE_WITH_TIMEOUT(int(received.size() + lost), sent, 10000);
    QVERIFY(lost > 0);
    QVERIFY(std::adjacent_find(received.cbegin(), received.cend(), std::greater_equal<int>()) == received.cend());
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
