/*
 * Holds a record as a list of text fields: element 0 stands outside the serialized record and
 * survives parsing, and the fields follow from index 1. Writers turn each value into text and
 * append empty fields to reach a higher index; readers give a default for an index that is not
 * there. The serialized form is a header of each field's length in code points, separated by
 * U+0000 and ended by U+00FF, followed by every field's text run together; the byte forms are its
 * UTF-8.
 */
#include "project/filestream.h"

#include "core/textnumber.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace marlow2 {

namespace {

constexpr char16_t kFieldSeparator = u'\0';
// For example, fields "ab" and "" format to "2", U+0000, "0", U+00FF, "ab".
constexpr char16_t kHeaderEnd = u'\u00FF';

// The integer at the start of a record's text, saturated to the int32 range; 0 when the
// text does not start with a number.
qint32 recordInteger(QStringView text)
{
    return qint32(std::clamp<qint64>(leadingInteger(text, kRecordInteger),
        std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Index in text just after count code points from pos, or text.size() when the text
// ends first.
qsizetype advanceCodePoints(QStringView text, qsizetype pos, qint64 count)
{
    while (count > 0 && pos < text.size()) {
        // A surrogate pair counts as one code point, as codePointCount counts it; a lone surrogate
        // also counts as one.
        if (text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate())
            pos += 2;
        else
            pos += 1;
        --count;
    }
    return pos;
}

} // namespace

FileStream::FileStream()
    : m_fileData(QStringList { QString() })
{ }

void FileStream::close()
{
    // Drops every field but keeps element 0 and its text, the state a new stream starts in.
    m_fileData.resize(1);
}

void FileStream::fillBlanks(int from, int to)
{
    if (to <= from)
        return;
    m_fileData.reserve(m_fileData.size() + (to - from));
    for (int i = from; i < to; ++i)
        m_fileData.append(QString());
}

void FileStream::setField(int index, const QString &value)
{
    // A negative index is ignored and nothing is written.
    if (index < 0)
        return;
    fillBlanks(fieldCount(), index);
    m_fileData[index] = value;
}

void FileStream::writeString(int index, const QString &value)
{
    setField(index, value);
}

void FileStream::writeInteger(int index, qint32 value)
{
    setField(index, QString::number(value));
}

void FileStream::writeDouble(int index, double value)
{
    setField(index, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void FileStream::writeColor(int index, Color value)
{
    // Stored as decimal red, green and blue: 0x10FF00 becomes "16,255,0".
    setField(index,
        QString::number((value >> 16) & 0xFF) + u',' + QString::number((value >> 8) & 0xFF) + u','
            + QString::number(value & 0xFF));
}

void FileStream::writeBoolean(int index, bool value)
{
    setField(index, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void FileStream::writeFolderItem(int index, const std::optional<QString> &absolutePath)
{
    setField(index, absolutePath.value_or(QString()));
}

void FileStream::writeLocalFolderItem(
    int index, const std::optional<QString> &absolutePath, const QString &baseFolder)
{
    QString text;
    if (absolutePath) {
        const QString base = QDir::cleanPath(baseFolder);
        const QString path = QDir::cleanPath(*absolutePath);
        // Both paths are cleaned before comparing; the folder itself is stored as empty and a path
        // inside it as relative, so base /p and /p/media/x store "media/x". The appended "/" keeps
        // /pq/x from counting as inside /p, and such a path is stored as given.
        if (path == base)
            text.clear();
        else if (path.startsWith(base + u'/'))
            text = path.mid(base.size() + 1);
        else
            text = *absolutePath;
    }
    setField(index, text);
}

QString FileStream::readString(int index) const
{
    if (index < 0 || index >= m_fileData.size())
        return {};
    return m_fileData.at(index);
}

qint32 FileStream::readInteger(int index) const
{
    return recordInteger(readString(index));
}

double FileStream::readDouble(int index) const
{
    return leadingNumber(readString(index), kRecordNumber);
}

FileStream::Color FileStream::readColor(int index) const
{
    const QString text = readString(index);
    const QList<QStringView> pieces = QStringView(text).split(u',');
    Color rgb = 0;
    for (int k = 0; k < 3; ++k) {
        const qint32 v = k < pieces.size() ? recordInteger(pieces.at(k)) : 0;
        // Missing parts read as 0 and each part is clamped to 0 .. 255, so "300,-5" reads as
        // 0xFF0000.
        rgb = (rgb << 8) | Color(std::clamp(v, 0, 255));
    }
    return rgb;
}

bool FileStream::readBoolean(int index) const
{
    // Only the exact text "1" is true.
    return readString(index) == u"1";
}

std::optional<QString> FileStream::readFolderItem(int index, const QString &baseFolder) const
{
    // An index out of range gives no path, while an empty field gives baseFolder itself, matching
    // writeLocalFolderItem's storing of the folder as empty.
    if (index < 0 || index >= m_fileData.size())
        return std::nullopt;
    const QString &text = m_fileData.at(index);
    if (text.startsWith(u'/'))
        return text;
    if (text.isEmpty())
        return baseFolder;
    return QDir::cleanPath(baseFolder + u'/' + text);
}

QStringList FileStream::fields() const
{
    return m_fileData.mid(1);
}

QString FileStream::formatData() const
{
    return formatRecordText(fields());
}

void FileStream::parseData(QStringView text)
{
    // Element 0 is taken before the list is replaced and put back in front.
    const QString element0 = m_fileData.value(0);
    m_fileData = parseRecordText(text);
    m_fileData.prepend(element0);
}

void FileStream::parseUtf8(const QByteArray &bytes)
{
    const QString element0 = m_fileData.value(0);
    m_fileData = decodeRecordBytes(bytes);
    m_fileData.prepend(element0);
}

qsizetype FileStream::codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); i = advanceCodePoints(text, i, 1))
        ++count;
    return count;
}

QString FileStream::formatRecordText(const QStringList &fields)
{
    QString header;
    QString body;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (k > 0)
            header += QChar(kFieldSeparator);
        header += QString::number(codePointCount(fields.at(k)));
        body += fields.at(k);
    }
    return header + QChar(kHeaderEnd) + body;
}

QStringList FileStream::parseRecordText(QStringView text)
{
    if (text.isEmpty())
        return {};
    // Without U+00FF the whole text is header, and each field then comes out empty.
    const qsizetype end = text.indexOf(QChar(kHeaderEnd));
    const QStringView header = end < 0 ? text : text.first(end);
    const QStringView body = end < 0 ? QStringView() : text.sliced(end + 1);
    // An empty header is what a stream without fields formats to.
    if (header.isEmpty())
        return {};

    QStringList fields;
    fields.reserve(header.count(QChar(kFieldSeparator)) + 1);
    qsizetype pos = 0;
    for (const QStringView piece : header.tokenize(QChar(kFieldSeparator))) {
        // A length that is missing, not a number or negative takes nothing from the body;
        // a length beyond the body's end takes the rest of it.
        const qint64 length = std::max<qint32>(0, recordInteger(piece));
        // For example, "2", U+0000, "3", U+00FF, "abcd" gives "ab" and "cd", the second length
        // reaching past the end.
        const qsizetype next = advanceCodePoints(body, pos, length);
        fields.append(body.sliced(pos, next - pos).toString());
        pos = next;
    }
    return fields;
}

QByteArray FileStream::encodeRecordBytes(const QStringList &fields)
{
    return formatRecordText(fields).toUtf8();
}

QStringList FileStream::decodeRecordBytes(const QByteArray &bytes)
{
    // The explicit size keeps the U+0000 bytes of the header.
    return parseRecordText(QString::fromUtf8(bytes.constData(), bytes.size()));
}

} // namespace marlow2
