// The messages of the device tools: device rows from replies, the host change command,
// the remote keys per series, the command line and the checks of typed values.

#include "network/devicemessages.h"
#include "testmain.h"

#include <QTest>

using namespace marlow2::network;

// Each slot checks one device message function on its own, with no socket or window. Each _data
// slot feeds its rows to the slot of the same name through QFETCH and QTEST.
class TestDeviceMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void discoveryRequestMatch();
    void deviceRows_data();
    void deviceRows();
    void deviceListNotes_data();
    void deviceListNotes();
    void senders();
    void octets();
    void targets_data();
    void targets();
    void ports();
    void hostChange();
    void remoteKeys_data();
    void remoteKeys();
    void hexCommands_data();
    void hexCommands();
};

void TestDeviceMessages::discoveryRequestMatch()
{
    // The request is matched whole, in any letter case. A trailing blank or a missing question
    // mark is refused, so matching only a prefix would fail the last two checks.
    QCOMPARE(discoveryRequest(), QByteArray("Discovery: Who is out there?"));
    QVERIFY(isDiscoveryRequest("DISCOVERY: WHO IS OUT THERE?"));
    QVERIFY(!isDiscoveryRequest("Discovery: Who is out there? "));
    QVERIFY(!isDiscoveryRequest("Discovery: Who is out there"));
}

void TestDeviceMessages::deviceRows_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("cells");
    // The cells are the sender's address, the first line, the second line and the rest. With one
    // line, the first line fills every later cell. With two lines, the second fills the third and
    // fourth. Lines past the third join with single blanks into the last cell, as "fw 2.1 zone B".
    QTest::newRow("no LF") << QByteArray("player1")
                           << QStringList { "10.0.0.7", "player1", "player1", "player1" };
    QTest::newRow("one LF") << QByteArray("player1\n00-04-A3-00-00-01")
                            << QStringList { "10.0.0.7", "player1", "00-04-A3-00-00-01",
                                   "00-04-A3-00-00-01" };
    QTest::newRow("CR LF and more lines")
        << QByteArray("player1\r\n00-04-A3\r\nfw 2.1\r\nzone B")
        << QStringList { "10.0.0.7", "player1", "00-04-A3", "fw 2.1 zone B" };
    // The length 20 keeps the zero byte and the byte after it in the payload. Escape, tab, bell
    // and the zero byte are dropped, while printable text, markup included, stays.
    QTest::newRow("controls and markup") << QByteArray("a\x1b[2Jb\t<b>x</b>\x07\nm\x00m", 20)
                                         << QStringList { "10.0.0.7", "a[2Jb<b>x</b>", "mm", "mm" };
    // Direction controls are written out, not obeyed: "caf\u00e9 \u202Eevil\u202C" would
    // show as "caf\u00e9 live". Right-to-left letters stay as they came (the list shows them
    // isolated).
    QTest::newRow("direction controls")
        << QByteArray("caf\xc3\xa9 \xe2\x80\xae" "evil\xe2\x80\xac\n\xe2\x81\xa6m\xe2\x80\x8f\xd8\x9c\nx\xe2\x80\x8e")
        << QStringList { "10.0.0.7", "caf\u00e9 <U+202E>evil<U+202C>", "<U+2066>m<U+200F><U+061C>",
               "x<U+200E>" };
    // Unlike the controls of the row before, right-to-left letters pass through unchanged.
    QTest::newRow("right-to-left letters") << QByteArray("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 2\nmac")
                                           << QStringList { "10.0.0.7", "\u05e9\u05dc\u05d5\u05dd 2", "mac", "mac" };
    QTest::newRow("UTF-8") << QByteArray("Sal\xc3\xb3n\nmac")
                           << QStringList { "10.0.0.7", "Salón", "mac", "mac" };
    // The reply is split into lines first; each field is then cut to 1024 characters.
    QTest::newRow("long host name") << QByteArray(3000, 'h') + "\nMAC\nfw 2.1"
                                    << QStringList { "10.0.0.7", QString(1024, 'h'), "MAC", "fw 2.1" };
    QTest::newRow("long fields") << "player1\n" + QByteArray(2000, 'm') + "\n" + QByteArray(2000, 'o')
                                 << QStringList { "10.0.0.7", "player1", QString(1024, 'm'), QString(1024, 'o') };
    // The four-byte character after 1023 characters is a surrogate pair in UTF-16, so a cut at
    // 1024 would keep only its first half. Instead the whole pair goes and the cell keeps 1023
    // characters.
    QTest::newRow("cut before a surrogate pair")
        << QByteArray(1023, 'h') + "\xf0\x9f\x98\x80\nmac"
        << QStringList { "10.0.0.7", QString(1023, 'h'), "mac", "mac" };
}

void TestDeviceMessages::deviceRows()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, cells);
    // The address argument always becomes the first cell, whatever the payload holds.
    QCOMPARE(deviceRow(QStringLiteral("10.0.0.7"), payload).cells(), cells);
}

void TestDeviceMessages::deviceListNotes_data()
{
    QTest::addColumn<qsizetype>("unlisted");
    QTest::addColumn<quint32>("lost");
    QTest::addColumn<QString>("note");
    // With both counts at zero the note is empty. A count of 1 takes the singular ("player",
    // "reply", "was").
    QTest::newRow("all shown") << qsizetype(0) << 0u << QString();
    QTest::newRow("one more") << qsizetype(1) << 0u << QStringLiteral("1 more player answered than the list shows.");
    // kMaxUnlistedCounted is the last count written exactly; one more gives "Over 100000". When
    // both counts are set, the unlisted count comes first in one note.
    QTest::newRow("counted") << kMaxUnlistedCounted << 0u
                             << QStringLiteral("100000 more players answered than the list shows.");
    QTest::newRow("past counting") << kMaxUnlistedCounted + 1 << 0u
                                   << QStringLiteral("Over 100000 more players answered than the list shows.");
    QTest::newRow("one lost") << qsizetype(0) << 1u << QStringLiteral("1 reply came faster than it could be read and was lost.");
    QTest::newRow("both") << qsizetype(12) << 4000u
                          << QStringLiteral("12 more players answered than the list shows. 4000 replies came faster than "
                             "they could be read and were lost.");
}

void TestDeviceMessages::deviceListNotes()
{
    QFETCH(qsizetype, unlisted);
    QFETCH(quint32, lost);
    QTEST(deviceListNote(unlisted, lost), "note");
}

void TestDeviceMessages::senders()
{
    // Only unicast IPv4 senders give text. Loopback is kept, and an IPv4-mapped IPv6 address gives
    // its plain IPv4 form.
    QCOMPARE(unicastIPv4(QHostAddress("192.168.1.20")), QStringLiteral("192.168.1.20"));
    QCOMPARE(unicastIPv4(QHostAddress("127.0.0.1")), QStringLiteral("127.0.0.1"));
    QCOMPARE(unicastIPv4(QHostAddress("::ffff:10.1.2.3")), QStringLiteral("10.1.2.3"));
    // Broadcast, the any-address, multicast and IPv6 addresses each give an empty string.
    for (const char *refused :
        { "255.255.255.255", "0.0.0.0", "224.0.0.1", "239.255.255.250", "::1", "fe80::1" })
        QVERIFY2(unicastIPv4(QHostAddress(QString::fromLatin1(refused))).isEmpty(), refused);
}

void TestDeviceMessages::octets()
{
    // addressOctets always yields four parts. A short address is filled with "1", so "10.1" gives
    // 10, 1, 1, 1, and a fifth part stays joined to the fourth as "4.5".
    QCOMPARE(addressOctets("192.168.1.20"), (QStringList { "192", "168", "1", "20" }));
    QCOMPARE(addressOctets("10.1"), (QStringList { "10", "1", "1", "1" }));
    QCOMPARE(addressOctets("1.2.3.4.5"), (QStringList { "1", "2", "3", "4.5" }));
    // Typed octets are decimal; other texts are left to the system.
    QCOMPARE(decimalAddress("192.168.010.020"), QStringLiteral("192.168.10.20"));
    // Each octet loses its leading zeros, but a zero octet keeps one digit: "000" and "00" both
    // become "0".
    QCOMPARE(decimalAddress("010.000.00.0"), QStringLiteral("10.0.0.0"));
    // A text with an empty octet, or a name, comes back unchanged.
    QCOMPARE(decimalAddress("192..."), QStringLiteral("192..."));
    QCOMPARE(decimalAddress("player-010.local"), QStringLiteral("player-010.local"));
}

void TestDeviceMessages::targets_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("localPort");
    // An unset variable broadcasts to 30303 from local port 30303. A set variable must be a
    // numeric IPv4 address with a port from 1 up; then the local port is 0. Anything else gives a
    // null address, so nothing is sent.
    QTest::newRow("unset: broadcast") << QString() << "255.255.255.255" << 30303 << 30303;
    QTest::newRow("loopback") << "127.0.0.1:40123"
                              << "127.0.0.1" << 40123 << 0;
    QTest::newRow("no port: nothing sent") << "127.0.0.1" << QString() << 30303 << 0;
    QTest::newRow("a name: nothing sent") << "example.org:30303" << QString() << 30303 << 0;
    QTest::newRow("port 0: nothing sent") << "127.0.0.1:0" << QString() << 30303 << 0;
}

void TestDeviceMessages::targets()
{
    QFETCH(QString, variable);
    const DiscoveryTarget target = discoveryTarget(variable);
    QTEST(target.address.isNull() ? QString() : target.address.toString(), "address");
    QTEST(int(target.port), "port");
    QTEST(int(target.localPort), "localPort");
}

void TestDeviceMessages::ports()
{
    // portNumber accepts plain decimal digits from 1 to 65535 and nothing else.
    QCOMPARE(portNumber("2823"), std::optional<quint16>(2823));
    QCOMPARE(portNumber("1"), std::optional<quint16>(1));
    QCOMPARE(portNumber("65535"), std::optional<quint16>(65535));
    // Empty text, zero, out-of-range values, a sign, inner or trailing blanks, a hex prefix and a
    // line end each give no value.
    for (const char *refused : { "", "0", "65536", "999999", "-1", "28 23", "0x10", "2823\n", "2823 " })
        QVERIFY2(!portNumber(QString::fromLatin1(refused)), refused);
}

void TestDeviceMessages::hostChange()
{
    // The command is ":zkqt:", the password, the kind (2 for a name, 1 for a password), the new
    // value, then ":" and CR. A non-ASCII value goes out as its UTF-8 bytes.
    QCOMPARE(
        hostChangeCommand(HostChange::Name, "secret", "Lobby-2"), QByteArray(":zkqt:secret:2:Lobby-2:\r"));
    QCOMPARE(hostChangeCommand(HostChange::Password, "old", "n\xc3\xa9w"),
        QByteArray(":zkqt:old:1:n\xc3\xa9w:\r"));
    // ":" separates the command's fields and CR ends it, so fitsHostChange refuses values holding
    // them or a line feed.
    QVERIFY(fitsHostChange("Lobby 2"));
    QVERIFY(!fitsHostChange("a:b"));
    QVERIFY(!fitsHostChange("a\rb"));
    QVERIFY(!fitsHostChange("a\nb"));
}

void TestDeviceMessages::remoteKeys_data()
{
    QTest::addColumn<QString>("headed");
    QTest::addColumn<QList<RemoteKey>>("keys");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("codes");
    using K = RemoteKey;
    // With no header every key sends its own code. "ZKCMD" as header selects the Rokta codes in
    // the rows that follow.
    QTest::newRow("single keys") << QString()
                                 << QList<K> { K::VolumeUp, K::Stop, K::Play, K::Next, K::VolumeDown }
                                 << QStringList { "Volume Up", "Stop", "Play", "Next", "Volume Down" }
                                 << QStringList { "0007", "0002", "0001", "0005", "0006" };
    // A second Pause shows "Play". With the header it also sends Play's 0001; without, it sends
    // 0003 again.
    QTest::newRow("Rokta pause twice") << "ZKCMD" << QList<K> { K::Pause, K::Pause }
                                       << QStringList { "Pause", "Play" } << QStringList { "0003", "0001" };
    QTest::newRow("other pause twice") << QString() << QList<K> { K::Pause, K::Pause }
                                       << QStringList { "Pause", "Play" } << QStringList { "0003", "0003" };
    QTest::newRow("Rokta repeat play repeat")
        << "ZKCMD" << QList<K> { K::Repeat, K::Play, K::Repeat }
        << QStringList { "Repeat On", "Play", "Repeat On" } << QStringList { "0004", "0001", "0004" };
    QTest::newRow("repeat next repeat")
        << QString() << QList<K> { K::Repeat, K::Next, K::Repeat }
        << QStringList { "Repeat On", "Next", "Repeat On" } << QStringList { "0004", "0005", "0004" };
    // With one Play between two Repeat presses, the second still shows "Repeat On". With two
    // Plays, it shows "Repeat Off", which sends 0009 only with the header.
    QTest::newRow("Rokta repeat play play repeat")
        << "ZKCMD" << QList<K> { K::Repeat, K::Play, K::Play, K::Repeat }
        << QStringList { "Repeat On", "Play", "Play", "Repeat Off" }
        << QStringList { "0004", "0001", "0001", "0009" };
    QTest::newRow("other repeat play play repeat")
        << QString() << QList<K> { K::Repeat, K::Play, K::Play, K::Repeat }
        << QStringList { "Repeat On", "Play", "Play", "Repeat Off" }
        << QStringList { "0004", "0001", "0001", "0004" };
    // A Stop between two Pause presses makes the second show and send Pause again.
    QTest::newRow("pause stop pause")
        << "ZKCMD" << QList<K> { K::Pause, K::Stop, K::Pause } << QStringList { "Pause", "Stop", "Pause" }
        << QStringList { "0003", "0002", "0003" };
    // A Volume press between two Mutes leaves the second "Mute On"; the third Mute turns it off.
    // The code stays 0008 throughout.
    QTest::newRow("mute volume mute mute") << QString() << QList<K> { K::Mute, K::VolumeUp, K::Mute, K::Mute }
                                           << QStringList { "Mute On", "Volume Up", "Mute On", "Mute Off" }
                                           << QStringList { "0008", "0007", "0008", "0008" };
}

void TestDeviceMessages::remoteKeys()
{
    QFETCH(QString, headed);
    QFETCH(QList<RemoteKey>, keys);
    // flags starts empty for each row and is shared by every press in the loop, so the order of
    // the keys decides the texts and codes.
    KeyFlags flags;
    QStringList texts, codes;
    for (const RemoteKey key : keys) {
        const KeyPress press = pressRemoteKey(key, headed, flags);
        texts << press.text;
        codes << press.code;
    }
    QTEST(texts, "texts");
    QTEST(codes, "codes");
    // remoteCommand writes the header, if any, then the code and CR.
    QCOMPARE(remoteCommand("ZKCMD", "0001"), QByteArray("ZKCMD0001\r"));
    QCOMPARE(remoteCommand(QString(), "0001"), QByteArray("0001\r"));
}

void TestDeviceMessages::hexCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    // The accepted form is pairs of hex digits in either case, separated by single blanks.
    QTest::newRow("two pairs") << "12 34" << true << QByteArray("\x12\x34");
    // The length 3 keeps the final zero byte.
    QTest::newRow("high bytes, one byte each") << "FF 80 00" << true << QByteArray("\xff\x80\x00", 3);
    QTest::newRow("lower case") << "0a ff" << true << QByteArray("\x0a\xff");
    // A trailing blank or a lone trailing digit is accepted and left out of the bytes. So "1" and
    // "" give no bytes, yet count as valid.
    QTest::newRow("trailing blank") << "12 " << true << QByteArray("\x12");
    QTest::newRow("trailing digit") << "12 3" << true << QByteArray("\x12");
    QTest::newRow("single digit") << "1" << true << QByteArray();
    QTest::newRow("empty") << "" << true << QByteArray();
    // Pairs without their separating blanks are refused, not read as two bytes.
    QTest::newRow("no blanks") << "1234" << false << QByteArray();
    QTest::newRow("blank removed in the middle") << "12 3456" << false << QByteArray();
    QTest::newRow("not hex") << "12 G4" << false << QByteArray();
    QTest::newRow("double blank") << "12  34" << false << QByteArray();
    QTest::newRow("leading blank") << " 12" << false << QByteArray();
    QTest::newRow("three digits") << "123 45" << false << QByteArray();
    // A line end is no part of the form, also the last character (a pasted line).
    QTest::newRow("line end after a digit") << "aB 2\n" << false << QByteArray();
    QTest::newRow("line end after a pair") << "12\n" << false << QByteArray();
}

void TestDeviceMessages::hexCommands()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<QByteArray> bytes = hexCommand(text);
    // Invalid text gives no value, so the bytes are compared only for the valid rows.
    QCOMPARE(bool(bytes), valid);
    if (valid)
        QTEST(*bytes, "bytes");
    // characterCommand sends the text as given and appends CR only when its second argument is
    // true.
    QCOMPARE(characterCommand("PLAY 1", true), QByteArray("PLAY 1\r"));
    QCOMPARE(characterCommand("PLAY 1", false), QByteArray("PLAY 1"));
}

MARLOW2_TEST_MAIN(TestDeviceMessages)
#include "tst_devicemessages.moc"
