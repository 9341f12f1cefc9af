#include "controls/bcffile.h"
#include "core/mediumreading.h"

#include "controls/companionfile.h"
#include "core/safefile.h"
#include "core/sourcefile.h"
#include "project/filestream.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace marlow2 {

namespace {

// Largest .bcf that is read: 3001 tracks of long codes fit many times over.
constexpr qint64 kMaxBcfSize = qint64(64) << 20;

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

std::optional<BcfRecords> bcfRecords(QStringView text)
{
    const qsizetype headerEnd = text.indexOf(QChar(0xFF));
    if (headerEnd <= 0)
        return std::nullopt;
    const qint64 body = FileStream::codePointCount(text.sliced(headerEnd + 1));
    BcfRecords records;
    qint64 used = 0;
    for (const QStringView piece : text.first(headerEnd).tokenize(QChar(0))) {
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

// A file's bytes as a reader takes them, decoded and parsed once: the codes texts of at most
// maxTracks tracks with only whole track records (one cut short reads as empty, as do those
// after it), and whether the file is whole (isWholeBcfData).
struct BcfDecoded
{
    QStringList codes;
    bool whole = false;
};

BcfDecoded decodeBcf(const QByteArray &data, int maxTracks)
{
    // A character cut short at the end is held back by the decoder, never counted; it can
    // only lie in a record that is not whole, whose text is not taken.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(data);
    FileStream stream;
    stream.parseData(text);
    const std::optional<BcfRecords> records = bcfRecords(text);
    const int whole = records ? records->whole : 0;
    BcfDecoded decoded;
    const int count = std::clamp<qint32>(stream.readInteger(1), 0, std::max(maxTracks, 0));
    decoded.codes.reserve(count);
    for (int i = 0; i < count; ++i) // track i + 1 is record i + 2
        decoded.codes.append(i + 2 <= whole ? stream.readString(i + 2) : QString());
    bool number = false;
    const int tracks = stream.readString(1).toInt(&number);
    decoded.whole = records && records->whole == records->announced && number && tracks >= 0
        && tracks <= records->announced - 1;
    return decoded;
}

} // namespace

bool isWholeBcfData(const QByteArray &data)
{
    return decodeBcf(data, 0).whole;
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
    const QString found = existingCompanionFile(path);
    if (found.isEmpty())
        return read;
    SourceJudgement judgement;
    const std::optional<QByteArray> data = readSourceFile(found, kMaxBcfSize, &judgement);
    if (judgement.fault == SourceFault::Missing)
        return read;
    if (!data) {
        read.status = BcfReadStatus::Unreadable;
        read.refusal = refusalSentence(found, judgement);
        return read;
    }
    const MediumReading reading;
    BcfDecoded decoded = decodeBcf(*data, DirectTrackCodeStore::kTracks);
    read.status = decoded.whole ? BcfReadStatus::Read : BcfReadStatus::Damaged;
    read.codes = std::move(decoded.codes);
    return read;
}

BcfReadStatus takeBcfCodes(const BcfRead &read, QStringList &trackCodes)
{
    const qsizetype taken = std::min(read.codes.size(), trackCodes.size());
    for (qsizetype i = 0; i < taken; ++i)
        trackCodes[i] = read.codes.at(i);
    return read.status;
}

BcfReadStatus openBcfFile(const QString &path, DirectTrackCodeStore &store, int &pllBC)
{
    const BcfRead read = readBcfFile(path);
    store.setPlaylist(pllBC, read.codes);
    ++pllBC;
    return read.status;
}

QList<BcfReadStatus> openProjectBcfFiles(
    const QStringList &pllPaths, DirectTrackCodeStore &store, QStringList *refusals)
{
    store.clear();
    QList<BcfReadStatus> statuses;
    statuses.reserve(pllPaths.size());
    int pllBC = 0;
    for (const QString &pllPath : pllPaths) {
        const BcfRead read = readBcfFile(bcfPathFor(pllPath));
        store.setPlaylist(pllBC++, read.codes);
        statuses.append(read.status);
        if (refusals && read.status == BcfReadStatus::Unreadable)
            refusals->append(read.refusal);
    }
    return statuses;
}

} // namespace marlow2
