#include "controls/bcffile.h"

#include "controls/companionfile.h"
#include "core/safefile.h"
#include "project/filestream.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace marlow2 {

namespace {

// Largest .bcf that is read: 3001 tracks of long codes fit many times over.
constexpr qint64 kMaxBcfSize = qint64(64) << 20;

std::optional<QByteArray> readBcf(const QString &path, BcfReadStatus &status)
{
    const QString found = existingCompanionFile(path);
    if (found.isEmpty()) {
        status = BcfReadStatus::Missing;
        return std::nullopt;
    }
    std::optional<QByteArray> data = readWholeFile(found, kMaxBcfSize);
    status = !data ? BcfReadStatus::Unreadable
        : isWholeBcfData(*data) ? BcfReadStatus::Read
                                : BcfReadStatus::Damaged;
    return data;
}

} // namespace

QString bcfPathFor(const QString &pllPath)
{
    const qsizetype slash = pllPath.lastIndexOf(u'/');
    const QStringView folder = QStringView(pllPath).left(slash + 1);
    QStringView name = QStringView(pllPath).mid(slash + 1);
    if (name.isEmpty())
        return {};
    if (name.size() > 4 && name.endsWith(u".pll", Qt::CaseInsensitive))
        name.chop(4);
    return folder.toString() + name + u".bcf";
}

QByteArray bcfData(const QStringList &trackCodes)
{
    FileStream stream;
    stream.writeInteger(1, qint32(trackCodes.size()));
    for (int i = 0; i < trackCodes.size(); ++i)
        stream.writeString(i + 2, trackCodes.at(i));
    QByteArray data = stream.toUtf8();
    stream.close();
    return data;
}

QStringList parseBcfData(const QByteArray &data, int maxTracks)
{
    FileStream stream;
    stream.parseUtf8(data);
    const int count = std::clamp<qint32>(stream.readInteger(1), 0, std::max(maxTracks, 0));
    QStringList codes;
    codes.reserve(count);
    for (int i = 0; i < count; ++i)
        codes.append(stream.readString(i + 2));
    stream.close();
    return codes;
}

namespace {

// How much of a file's record text is there: the records its header announces, and how many
// of them, from record 1 on, have all their text in the body. Nothing when the header
// cannot be read (no end, a length that is not a number).
struct BcfRecords
{
    int announced = 0;
    int whole = 0;
};

std::optional<BcfRecords> bcfRecords(const QByteArray &data)
{
    // A character cut short at the end is held back by the decoder, never counted.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(data);
    const qsizetype headerEnd = text.indexOf(QChar(0xFF));
    if (headerEnd <= 0)
        return std::nullopt;
    const qint64 body = FileStream::codePointCount(QStringView(text).sliced(headerEnd + 1));
    BcfRecords records;
    qint64 used = 0;
    for (const QStringView piece : QStringView(text).first(headerEnd).tokenize(QChar(0))) {
        bool ok = false;
        const qint64 length = piece.toLongLong(&ok);
        if (!ok || length < 0)
            return std::nullopt;
        used += length;
        ++records.announced;
        if (used <= body && records.whole == records.announced - 1)
            ++records.whole;
    }
    return records;
}

// The codes texts of a file's bytes with only whole track records: one cut short reads as
// empty, as do those after it.
QStringList wholeCodes(const QByteArray &data, int maxTracks)
{
    QStringList codes = parseBcfData(data, maxTracks);
    const std::optional<BcfRecords> records = bcfRecords(data);
    const int whole = records ? records->whole : 0;
    for (int i = 0; i < codes.size(); ++i) {
        if (i + 2 > whole) // track i + 1 is record i + 2
            codes[i].clear();
    }
    return codes;
}

} // namespace

bool isWholeBcfData(const QByteArray &data)
{
    const std::optional<BcfRecords> records = bcfRecords(data);
    if (!records || records->whole < records->announced)
        return false;
    FileStream stream;
    stream.parseUtf8(data);
    bool number = false;
    const int tracks = stream.readString(1).toInt(&number);
    stream.close();
    return number && tracks >= 0 && tracks <= records->announced - 1;
}

QString damagedBcfMessage(const QString &path, const QStringList &keptCodes)
{
    qsizetype kept = 0;
    for (const QString &codes : keptCodes)
        kept += codes.isEmpty() ? 0 : 1;
    const QString name = QFileInfo(path).fileName();
    return QStringLiteral("The code file ( %1 ) could not be read whole: ").arg(name)
        + (kept == 0 ? QStringLiteral("no track's codes were kept.")
                     : kept == 1 ? QStringLiteral("the codes of 1 track were kept.")
                                 : QStringLiteral("the codes of %1 tracks were kept.").arg(kept));
}

bool saveBcfFile(const QString &path, const QStringList &trackCodes, QString *error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("No file name");
        return false;
    }
    return writeFileAtomically(path, bcfData(trackCodes), error);
}

bool saveBcfFile(const QString &path, const DirectTrackCodeStore &store, int &c, QString *error)
{
    const QStringList codes = store.playlist(c);
    ++c;
    return saveBcfFile(path, codes, error);
}

BcfReadStatus openBcfFile(const QString &path, QStringList &trackCodes)
{
    return takeBcfCodes(readBcfFile(path), trackCodes);
}

BcfRead readBcfFile(const QString &path)
{
    BcfRead read;
    read.data = readBcf(path, read.status);
    return read;
}

BcfReadStatus takeBcfCodes(const BcfRead &read, QStringList &trackCodes)
{
    if (!read.data)
        return read.status;
    const QStringList codes = wholeCodes(*read.data, int(trackCodes.size()));
    for (int i = 0; i < codes.size(); ++i)
        trackCodes[i] = codes.at(i);
    return read.status;
}

BcfReadStatus openBcfFile(const QString &path, DirectTrackCodeStore &store, int &pllBC)
{
    BcfReadStatus status;
    const std::optional<QByteArray> data = readBcf(path, status);
    store.setPlaylist(pllBC, data ? wholeCodes(*data, DirectTrackCodeStore::kTracks) : QStringList());
    ++pllBC;
    return status;
}

QList<BcfReadStatus> openProjectBcfFiles(const QStringList &pllPaths, DirectTrackCodeStore &store)
{
    store.clear();
    QList<BcfReadStatus> statuses;
    statuses.reserve(pllPaths.size());
    int pllBC = 0;
    for (const QString &pllPath : pllPaths)
        statuses.append(openBcfFile(bcfPathFor(pllPath), store, pllBC));
    return statuses;
}

} // namespace marlow2
