#pragma once

// FileStream: numbered text fields (from 1) kept as one record text.
//
// The record text is the decimal lengths of fields 1..n, in characters (Unicode code
// points), separated by U+0000, then one U+00FF, then the field texts concatenated. On
// disk it is UTF-8 with nothing before or after it. Field texts may hold any character,
// U+0000 and U+00FF included: the body is cut by the lengths alone.
//
// Reading never fails: a damaged text yields fields by the parsing rules, and a read
// of a field that is not there gives the default of its type ("", 0, false, black).
// The class never touches a file; the caller reads and writes the bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace marlow2 {

class FileStream
{
public:
    // A 24-bit colour: red in bits 16-23, green 8-15, blue 0-7.
    using Color = quint32;

    FileStream();

    // Number of fields n (fields 1..n).
    int fieldCount() const { return int(m_fileData.size()) - 1; }

    // Drops fields 1..n.
    void close();

    // Each write first appends empty fields up to index when index is beyond the last
    // field. A negative index is ignored.
    void writeString(int index, const QString &value);
    void writeInteger(int index, qint32 value);
    void writeDouble(int index, double value);
    void writeColor(int index, Color value); // "r,g,b"
    void writeBoolean(int index, bool value); // "1" or "0"
    // The absolute path of the item, or the empty text for none.
    void writeFolderItem(int index, const std::optional<QString> &absolutePath);
    // The item's path relative to baseFolder when it lies inside it; otherwise its
    // absolute path (so that readFolderItem still finds it).
    void writeLocalFolderItem(
        int index, const std::optional<QString> &absolutePath, const QString &baseFolder);

    // The field's text; empty beyond the last field.
    QString readString(int index) const;
    // The integer at the start of the field's text (0 when there is none), saturated to
    // the int32 range.
    qint32 readInteger(int index) const;
    // The number at the start of the field's text; 0 when there is none.
    double readDouble(int index) const;
    // "r,g,b": the integers at the start of the three pieces (0 when missing), each
    // clamped to 0..255; black beyond the last field.
    Color readColor(int index) const;
    // True exactly when the field's text is "1".
    bool readBoolean(int index) const;
    // The field resolved as a path: an absolute path as itself, any other text relative
    // to baseFolder; nothing beyond the last field.
    std::optional<QString> readFolderItem(int index, const QString &baseFolder) const;

    // The record text of fields 1..n.
    QString formatData() const;
    // Replaces the fields by those of a record text. Never fails.
    void parseData(QStringView text);

    QString get() const { return formatData(); }
    void put(QStringView text) { parseData(text); }
    QString getData() const { return formatData(); }
    void populate(QStringView text) { parseData(text); }

    // The record text as stored on disk (UTF-8), and back. Invalid or truncated UTF-8
    // decodes to replacement characters, never past the data.
    QByteArray toUtf8() const { return encodeRecordBytes(fields()); }
    void parseUtf8(const QByteArray &bytes);

    // Fields 1..n as a list (field 1 first).
    QStringList fields() const;

    // The record text of fields (field 1 first), and its parse. parseRecordText of an
    // empty text, or of a text that begins with U+00FF, gives no fields.
    static QString formatRecordText(const QStringList &fields);
    static QStringList parseRecordText(QStringView text);
    static QByteArray encodeRecordBytes(const QStringList &fields);
    static QStringList decodeRecordBytes(const QByteArray &bytes);

    // Number of Unicode code points in text (a lone surrogate counts as one).
    static qsizetype codePointCount(QStringView text);

protected:
    // Appends to - from empty fields (nothing when to <= from).
    void fillBlanks(int from, int to);

    // Element 0 is never a field; fields are elements 1..n.
    QStringList m_fileData;

private:
    void setField(int index, const QString &value);
};

} // namespace marlow2
