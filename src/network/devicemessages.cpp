/*
 * Builds and reads the byte messages of the device tools as stateless functions: the discovery
 * request and the replies cut into device-list rows, the host change command, the remote-key codes
 * and the command-line payloads. Texts that come from the network pass through withoutControls and
 * then directionControlsShown before they reach a row or the display line, and row fields are cut
 * to length last, by fieldText. Operator input is checked by portNumber, fitsHostChange and
 * hexCommand before a command is built from it. The only state is the KeyFlags the caller hands to
 * pressRemoteKey, which carries pause, repeat and mute from one press to the next.
 */
#include "network/devicemessages.h"

#include "core/visiblename.h"

#include <QRegularExpression>

namespace marlow2::network {

namespace {

// The text after the first LF; a text without LF whole.
QString afterFirstLine(const QString &text)
{
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    // A text ending in LF gives an empty remainder; "a\nb\nc" gives "b\nc".
    return lf < 0 ? text : text.mid(lf + 1);
}

QString firstLine(const QString &text)
{
    // With no LF, indexOf gives -1 and left(-1) returns the whole text.
    return text.left(text.indexOf(QLatin1Char('\n')));
}

// The field as the list shows it: its control characters removed, its direction controls
// written out as every name from outside shows them, cut to kMaxDiscoveryField characters,
// never inside a surrogate pair.
QString fieldText(const QString &text)
{
    // Controls go first so an LF or CR left in the field never reaches the list; the cut comes
    // last, so the written-out direction controls count toward the limit.
    return textLeft(directionControlsShown(withoutControls(text)), kMaxDiscoveryField);
}

} // namespace

QByteArray discoveryRequest()
{
    return QByteArrayLiteral("Discovery: Who is out there?");
}

bool isDiscoveryRequest(const QByteArray &payload)
{
    // The whole payload must match, so any extra byte, a trailing line break included, makes it no
    // request.
    return QString::fromUtf8(payload).compare(QString::fromLatin1(discoveryRequest()), Qt::CaseInsensitive)
        == 0;
}

QString withoutControls(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        // Other_Control covers LF, CR and TAB; U+2028 and U+2029 are not in that category and are
        // dropped by name. Format characters such as U+202E stay, for directionControlsShown to
        // write out.
        if (c.category() != QChar::Other_Control && c != QChar::LineSeparator
            && c != QChar::ParagraphSeparator)
            clean.append(c);
    }
    return clean;
}

QString replyText(const QString &reply)
{
    // LF becomes a blank before the controls are removed, or the lines would be joined with no
    // space: "OK\r\nDone" becomes "OK\r Done", then "OK Done". The copy keeps replace from
    // changing the caller's text, and trimmed drops the blank a trailing LF leaves.
    return directionControlsShown(withoutControls(QString(reply).replace(QLatin1Char('\n'), QLatin1Char(' '))))
        .trimmed();
}

// "host\nAA-BB\nx\ny" gives hostName "host", mac "AA-BB" and other "x y": other keeps its line
// breaks until they are made blanks here, and a CR before each LF is removed by withoutControls.
DeviceRow deviceRow(const QString &sender, const QByteArray &payload)
{
    const QString text = QString::fromUtf8(payload);
    const QString mac = afterFirstLine(text);
    const QString other = afterFirstLine(mac);
    DeviceRow row;
    // The sender text is only cleaned, not cut.
    row.ip = withoutControls(sender);
    row.hostName = fieldText(firstLine(text));
    row.mac = fieldText(firstLine(mac));
    row.other = fieldText(QString(other).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return row;
}

// With unlisted 0 and lost 0 the note is empty; unlisted 100001 says "Over 100000", while exactly
// 100000 is counted out; both sentences are joined with one blank.
QString deviceListNote(qsizetype unlisted, quint32 lost)
{
    QStringList said;
    if (unlisted > kMaxUnlistedCounted)
        said << QStringLiteral("Over %1 more players answered than the list shows.").arg(kMaxUnlistedCounted);
    else if (unlisted > 0)
        said << (unlisted == 1 ? QStringLiteral("1 more player answered than the list shows.")
                               : QStringLiteral("%1 more players answered than the list shows.").arg(unlisted));
    if (lost > 0)
        said << (lost == 1 ? QStringLiteral("1 reply came faster than it could be read and was lost.")
                           : QStringLiteral("%1 replies came faster than they could be read and were lost.")
                                 .arg(lost));
    return said.join(QLatin1Char(' '));
}

QString unicastIPv4(const QHostAddress &sender)
{
    bool ok = false;
    // ok is false for any address that is neither IPv4 nor IPv4-mapped IPv6.
    const quint32 ip = sender.toIPv4Address(&ok);
    if (!ok)
        return {};
    const quint32 first = ip >> 24;
    if (ip == 0 || ip == 0xFFFFFFFFu || (first >= 224 && first <= 239))
        return {};
    return QHostAddress(ip).toString();
}

QStringList addressOctets(const QString &address)
{
    QStringList parts;
    QString rest = address;
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        parts.append(rest.left(dot));
        // Once no dot is left, left(-1) took the whole remainder and rest is kept; "1.2.3.4.5"
        // gives "1", "2", "3", "4.5".
        rest = dot < 0 ? rest : rest.mid(dot + 1);
    }
    parts.append(rest);
    return parts;
}

QString decimalAddress(const QString &address)
{
    static const QRegularExpression octets(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$"));
    // Only four dot-separated runs of digits are rewritten; there is no range check here, so "999"
    // stays.
    if (!octets.match(address).hasMatch())
        return address;
    QStringList parts = address.split(QLatin1Char('.'));
    for (QString &part : parts) {
        qsizetype lead = 0;
        while (lead + 1 < part.size() && part.at(lead) == QLatin1Char('0'))
            ++lead;
        part.remove(0, lead);
    }
    return parts.join(QLatin1Char('.'));
}

DiscoveryTarget discoveryTarget()
{
    return discoveryTarget(qEnvironmentVariable("MARLOW2_DISCOVERY_TARGET"));
}

DiscoveryTarget discoveryTarget(const QString &variable)
{
    DiscoveryTarget target;
    if (variable.isEmpty()) {
        target.address = QHostAddress(QHostAddress::Broadcast);
        return target;
    }
    // Any set variable sends from a free port, even when it then yields no address.
    target.localPort = 0;
    const qsizetype colon = variable.lastIndexOf(QLatin1Char(':'));
    const QHostAddress address(variable.left(colon));
    const std::optional<quint16> port = colon < 0 ? std::nullopt : portNumber(variable.mid(colon + 1));
    // An IPv6 host or a bad port leaves address default-constructed, which sends nothing.
    if (address.protocol() == QAbstractSocket::IPv4Protocol && port) {
        target.address = address;
        target.port = *port;
    }
    return target;
}

std::optional<quint16> portNumber(const QString &text)
{
    // Anchored at the text's very end: "$" would let a line end follow.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,6}")));
    // Six digits at most keep toInt far from int overflow; leading zeros pass, so "080" is 80,
    // while "0" and "" fail.
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

QByteArray hostChangeCommand(HostChange kind, const QString &password, const QString &value)
{
    // Name, "pw", "box" gives ":zkqt:pw:2:box:\r". Nothing is checked here; callers test both
    // texts with fitsHostChange first.
    return QByteArrayLiteral(":zkqt:") + password.toUtf8() + (kind == HostChange::Name ? ":2:" : ":1:")
        + value.toUtf8() + ":\r";
}

bool fitsHostChange(const QString &text)
{
    // Comparing with withoutControls finds any control, line or paragraph separator; an empty text
    // fits.
    return !text.contains(QLatin1Char(':')) && withoutControls(text) == text;
}

KeyPress pressRemoteKey(RemoteKey key, const QString &headed, KeyFlags &f)
{
    // Only the Pause and Repeat keys send another code when a prefix is set.
    const bool prefixed = !headed.isEmpty();
    switch (key) {
    case RemoteKey::VolumeUp:
        // Either volume key leaves mute off in the flags.
        f.muteBool = false;
        return { QStringLiteral("Volume Up"), QStringLiteral("0007") };
    case RemoteKey::VolumeDown:
        f.muteBool = false;
        return { QStringLiteral("Volume Down"), QStringLiteral("0006") };
    case RemoteKey::Stop:
        f.pauseBool = false;
        f.repeatBool = !f.repeatBool;
        return { QStringLiteral("Stop"), QStringLiteral("0002") };
    case RemoteKey::Play:
        f.pauseBool = false;
        f.repeatBool = !f.repeatBool;
        return { QStringLiteral("Play"), QStringLiteral("0001") };
    case RemoteKey::Next:
        f.pauseBool = false;
        f.repeatBool = false;
        return { QStringLiteral("Next"), QStringLiteral("0005") };
    case RemoteKey::Pause: {
        // From pauseBool false: "Pause" and "0003", flag now true; the next press shows "Play" and
        // sends "0001" with a prefix, "0003" again without one.
        const KeyPress press = f.pauseBool
            ? KeyPress { QStringLiteral("Play"), prefixed ? QStringLiteral("0001") : QStringLiteral("0003") }
            : KeyPress { QStringLiteral("Pause"), QStringLiteral("0003") };
        f.pauseBool = !f.pauseBool;
        return press;
    }
    case RemoteKey::Repeat: {
        // From repeatBool false: "Repeat On" and "0004"; the next press shows "Repeat Off" and
        // sends "0009" with a prefix, "0004" without.
        const KeyPress press = f.repeatBool
            ? KeyPress { QStringLiteral("Repeat Off"),
                  prefixed ? QStringLiteral("0009") : QStringLiteral("0004") }
            : KeyPress { QStringLiteral("Repeat On"), QStringLiteral("0004") };
        f.repeatBool = !f.repeatBool;
        return press;
    }
    case RemoteKey::Mute: {
        const KeyPress press { f.muteBool ? QStringLiteral("Mute Off") : QStringLiteral("Mute On"),
            QStringLiteral("0008") };
        f.muteBool = !f.muteBool;
        return press;
    }
    }
    // Reached only for a value outside the enumerators: empty text and code.
    return {};
}

QByteArray remoteCommand(const QString &headed, const QString &code)
{
    // "ZKCMD" and "0001" give "ZKCMD0001\r".
    return (headed + code).toUtf8() + '\r';
}

QByteArray characterCommand(const QString &text, bool withReturn)
{
    QByteArray bytes = text.toUtf8();
    if (withReturn)
        bytes += '\r';
    return bytes;
}

std::optional<QByteArray> hexCommand(const QString &text)
{
    // What the field's key filter builds: pairs with single blanks between them, perhaps
    // followed by a blank and the first digit of the next pair. Anchored at the text's very
    // end: "$" would let a line end follow, read as one more byte.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
                                             "(?:[0-9A-F]{2}(?: [0-9A-F]{2})*(?: [0-9A-F]?)?|[0-9A-F]?)")),
        QRegularExpression::CaseInsensitiveOption);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QByteArray bytes;
    // Each pair with its blank takes three characters: "0A 1B" (5), "0A 1B " (6) and "0A 1B 2" (7)
    // all give 2 bytes; "" and "A" give 0, an empty but present result.
    const qsizetype count = (text.size() + 1) / 3;
    for (qsizetype i = 0; i < count; ++i)
        bytes.append(char(text.mid(i * 3, 2).toUInt(nullptr, 16)));
    return bytes;
}

} // namespace marlow2::network
