// Feeds arbitrary bytes to the readers of what the network gives the device tools: a
// discovery reply becomes a device row, a player's reply a display line, the discovery
// target variable an address and port, and a typed hex command its bytes. What comes from
// the network is shown without a control character, with its direction controls written
// out, and within its bounds.

#include "fuzzkit.h"
#include "core/visiblename.h"
#include "network/devicemessages.h"

using namespace marlow2;
using namespace marlow2::network;

namespace {

// No character that breaks a line, hides itself or turns the text around it.
bool nothingHidden(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator || isDirectionControl(c.unicode()))
            return false;
    }
    return true;
}

bool shownSafely(const QString &text)
{
    if (text.size() > kMaxDiscoveryField || (!text.isEmpty() && text.back().isHighSurrogate()))
        return false;
    return nothingHidden(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);
    const QString text = QString::fromUtf8(bytes);

    const DeviceRow row = deviceRow(QStringLiteral("192.168.1.20"), bytes);
    FUZZ_CHECK(row.ip == QLatin1String("192.168.1.20"));
    FUZZ_CHECK(shownSafely(row.hostName) && shownSafely(row.mac) && shownSafely(row.other));
    FUZZ_CHECK(deviceRow(text, bytes).ip == withoutControls(text));

    const QString shown = replyText(text);
    FUZZ_CHECK(shown == shown.trimmed() && nothingHidden(shown));

    FUZZ_CHECK(isDiscoveryRequest(bytes)
        == (text.compare(QLatin1String(discoveryRequest()), Qt::CaseInsensitive) == 0));

    const DiscoveryTarget target = discoveryTarget(text);
    if (!text.isEmpty()) {
        FUZZ_CHECK(target.localPort == 0);
        if (!target.address.isNull())
            FUZZ_CHECK(target.address.protocol() == QAbstractSocket::IPv4Protocol && target.port != 0);
    }
    // A port is digits alone, its number.
    if (const std::optional<quint16> port = portNumber(text)) {
        FUZZ_CHECK(*port >= 1 && text.toInt() == *port);
        for (const QChar c : text)
            FUZZ_CHECK(c >= u'0' && c <= u'9');
    }

    // A hex command is its pairs, each the byte it spells.
    if (const std::optional<QByteArray> command = hexCommand(text)) {
        FUZZ_CHECK(command->size() == (text.size() + 1) / 3);
        FUZZ_CHECK(text.startsWith(QString::fromLatin1(command->toHex(' ')), Qt::CaseInsensitive));
    }
    FUZZ_CHECK(addressOctets(text).size() == 4);
    const QString address = decimalAddress(text);
    if (address != text)
        FUZZ_CHECK(address.split(u'.').size() == 4 && address.size() < text.size());
    return 0;
}
