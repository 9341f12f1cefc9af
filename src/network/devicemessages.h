#pragma once

// The messages of the network device tools, as pure functions: the discovery request and
// the device rows made of the players' replies, the host change command, the remote-control
// commands of the keys and the command line, and the checks of what the operator typed.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace marlow2::network {

inline constexpr quint16 kDiscoveryPort = 30303;
// Characters kept of each field of a discovery reply (host name, MAC address, other
// information); the rest of a longer field is dropped.
inline constexpr qsizetype kMaxDiscoveryField = 1024;
// Rows of the device list: a player that answers while it is full is counted, not listed.
inline constexpr int kMaxDeviceRows = 2000;
// Players counted beyond the rows; more are said as more than this.
inline constexpr qsizetype kMaxUnlistedCounted = 100000;
// Replies of the remote-control service this long or longer are not shown.
inline constexpr qsizetype kMaxRemoteReply = 30;
// Seconds of the connect countdown.
inline constexpr int kCountdownStart = 11;

// "Discovery: Who is out there?", without terminator.
QByteArray discoveryRequest();
// True when payload is the discovery request, letter case ignored.
bool isDiscoveryRequest(const QByteArray &payload);

// A row of the device list: the sender's address, then the host name, MAC address and
// other information of the reply. The whole reply is read as UTF-8 and split into lines
// first: column 1 is its first line, column 2 its second line, column 3 the lines after
// those joined with blanks; every control character is removed from the texts, every
// direction control written out as a name from outside shows it ("<U+202E>",
// core/visiblename.h), and then each is cut to kMaxDiscoveryField characters, so a long
// host name never spills into the columns after it.
struct DeviceRow
{
    QString ip, hostName, mac, other;
    QStringList cells() const { return { ip, hostName, mac, other }; }
};
DeviceRow deviceRow(const QString &sender, const QByteArray &payload);

// What the device list says under its rows: how many more players answered than it shows
// (unlisted, counted up to kMaxUnlistedCounted) and how many replies the system dropped
// before they could be read; empty when neither.
QString deviceListNote(qsizetype unlisted, quint32 lost);

// The text with its control characters removed (for texts that came from the network).
QString withoutControls(const QString &text);
// A reply of the player as the display line and a message show it: on one line, its line
// breaks made blanks, its other control characters and the blanks at its ends removed, its
// direction controls written out ("<U+202E>").
QString replyText(const QString &reply);

// The sender as dotted IPv4 text when it is a unicast IPv4 address (an IPv4-mapped IPv6
// address counts as IPv4); empty for broadcast, multicast, the unspecified address and
// every IPv6 address.
QString unicastIPv4(const QHostAddress &sender);

// An address text cut into its four octet texts: the text before the first ".", then the
// same cut of the remainder twice; the fourth is the last remainder.
QStringList addressOctets(const QString &address);

// The address to connect to for one the operator typed: four octets of digits are read as
// the decimal numbers their range check takes them for ("010" is 10, where the system's
// address parser would read the octal 8); any other text (a host name, an octet left empty)
// stands as it is.
QString decimalAddress(const QString &address);

// Where the discovery request goes and the local port it is sent from: the limited
// broadcast on port 30303, from port 30303; or, when MARLOW2_DISCOVERY_TARGET names
// host:port, that address, sent from any free port. A variable that names no IPv4
// address and port gives an invalid address: nothing is sent then.
struct DiscoveryTarget
{
    QHostAddress address;
    quint16 port = kDiscoveryPort;
    quint16 localPort = kDiscoveryPort;
};
DiscoveryTarget discoveryTarget();
DiscoveryTarget discoveryTarget(const QString &variable); // the variable's text, empty: unset

// A TCP port typed by the operator: 1 to 65535, else nothing.
std::optional<quint16> portNumber(const QString &text);
inline const QString kPortRangeMessage = QStringLiteral("The remote port must be a number from 1 to 65535.");

// ---- host name and password change ----
enum class HostChange { Password = 1, Name = 2 };
// ":zkqt:" + password + ":2:" (name) or ":1:" (password) + value + ":" + CR, as UTF-8.
QByteArray hostChangeCommand(HostChange kind, const QString &password, const QString &value);
// False when text would split or end the command: a ":" or a control character.
bool fitsHostChange(const QString &text);
inline const QString kHostChangeRefusedMessage = QStringLiteral(
    "The password and the new host name or password cannot contain \":\" or control characters.");

// ---- remote-control keys ----
enum class RemoteKey { VolumeUp, Stop, Play, Next, Pause, Repeat, Mute, VolumeDown };
struct KeyFlags
{
    bool pauseBool = false, repeatBool = false, muteBool = false;
};
struct KeyPress
{
    QString text; // shown in the display line
    QString code; // four digits
};
// The press of key with the prefix headed ("ZKCMD" for the Rokta series, else empty):
// what it shows and sends, and the flags changed as the press leaves them.
KeyPress pressRemoteKey(RemoteKey key, const QString &headed, KeyFlags &flags);
// headed + code + CR.
QByteArray remoteCommand(const QString &headed, const QString &code);

// ---- command line ----
// The text, and one CR when withReturn.
QByteArray characterCommand(const QString &text, bool withReturn);
// The bytes of a hex command line: pairs of hexadecimal digits separated by single
// blanks, letter case ignored; a trailing blank or a trailing single digit (a pair being
// typed) is not sent. Any other text gives nothing.
std::optional<QByteArray> hexCommand(const QString &text);
inline const QString kHexFormMessage
    = QStringLiteral("The command must be pairs of hexadecimal digits separated by single blanks.");

} // namespace marlow2::network
