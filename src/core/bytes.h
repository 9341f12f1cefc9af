#pragma once

// Explicit byte layouts: big-endian writers and a bounds-checked reader.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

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

// Reads fixed-size big-endian fields from a byte array; every read is checked against
// the data's end. A read past the end returns nothing and leaves the reader failed.
class ByteReader
{
public:
    explicit ByteReader(QByteArray data, qsizetype pos = 0) : m_data(std::move(data)), m_pos(pos) {}

    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    qsizetype remaining() const { return m_pos <= m_data.size() ? m_data.size() - m_pos : 0; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    bool failed() const { return m_failed; }
    bool seek(qsizetype pos)
    {
        if (pos < 0 || pos > m_data.size()) {
            m_failed = true;
            return false;
        }
        m_pos = pos;
        return true;
    }

    std::optional<quint8> u8()
    {
        if (!has(1))
            return std::nullopt;
        return quint8(m_data[m_pos++]);
    }
    std::optional<quint16> u16be()
    {
        if (!has(2))
            return std::nullopt;
        const quint16 v = quint16((quint8(m_data[m_pos]) << 8) | quint8(m_data[m_pos + 1]));
        m_pos += 2;
        return v;
    }
    std::optional<quint32> u32be()
    {
        if (!has(4))
            return std::nullopt;
        const quint32 v = (quint32(quint8(m_data[m_pos])) << 24) | (quint32(quint8(m_data[m_pos + 1])) << 16)
                          | (quint32(quint8(m_data[m_pos + 2])) << 8) | quint32(quint8(m_data[m_pos + 3]));
        m_pos += 4;
        return v;
    }
    std::optional<QByteArray> bytes(qsizetype n)
    {
        if (n < 0 || !has(n))
            return std::nullopt;
        QByteArray v = m_data.mid(m_pos, n);
        m_pos += n;
        return v;
    }
    // Bytes up to (not including) the next 00; the 00 is consumed. Nothing when no 00 follows.
    std::optional<QByteArray> zeroTerminated()
    {
        const qsizetype end = m_data.indexOf('\0', m_pos);
        if (end < 0 || m_pos > m_data.size()) {
            m_failed = true;
            return std::nullopt;
        }
        QByteArray v = m_data.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        return v;
    }

private:
    bool has(qsizetype n)
    {
        if (m_pos < 0 || n > m_data.size() - m_pos) {
            m_failed = true;
            return false;
        }
        return true;
    }

    QByteArray m_data; // implicitly shared: no copy of the bytes
    qsizetype m_pos = 0;
    bool m_failed = false;
};

// UTF-8 when the bytes are valid UTF-8, else one character per byte (Latin-1).
QString decodeName(const QByteArray &bytes);

} // namespace marlow2
