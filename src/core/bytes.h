#pragma once

// Explicit byte layouts: big-endian writers, and the decoding of names read from bytes.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace marlow2 {

inline void putU8(QByteArray &out, quint32 v) { out.append(char(v & 0xFF)); }
inline void putU16BE(QByteArray &out, quint32 v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}
inline void putU32BE(QByteArray &out, quint32 v)
{
    out.append(char((v >> 24) & 0xFF));
    out.append(char((v >> 16) & 0xFF));
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}
inline void setU16BE(QByteArray &out, qsizetype at, quint32 v)
{
    Q_ASSERT(at >= 0 && at + 2 <= out.size());
    out[at] = char((v >> 8) & 0xFF);
    out[at + 1] = char(v & 0xFF);
}
inline void setU32BE(QByteArray &out, qsizetype at, quint32 v)
{
    Q_ASSERT(at >= 0 && at + 4 <= out.size());
    out[at] = char((v >> 24) & 0xFF);
    out[at + 1] = char((v >> 16) & 0xFF);
    out[at + 2] = char((v >> 8) & 0xFF);
    out[at + 3] = char(v & 0xFF);
}

// UTF-8 when the bytes are valid UTF-8, else one character per byte (Latin-1).
QString decodeName(const QByteArray &bytes);

} // namespace marlow2
