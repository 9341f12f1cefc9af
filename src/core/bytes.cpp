/*
 * Decodes byte names as UTF-8, and falls back to one Latin-1 character per byte on any decoding
 * error.
 */
#include "core/bytes.h"

#include <QStringDecoder>

namespace marlow2 {

QString decodeName(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace marlow2
