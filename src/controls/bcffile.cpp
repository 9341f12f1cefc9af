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

bool isWholeBcfData(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(data);
    if (utf8.hasError())
        return false; // a character cut short
    const qsizetype headerEnd = text.indexOf(QChar(0xFF));
    if (headerEnd <= 0)
        return false;
    qint64 announced = 0;
    int fields = 0;
    for (const QStringView piece : QStringView(text).first(headerEnd).tokenize(QChar(0))) {
        bool ok = false;
        const qint64 length = piece.toLongLong(&ok);
        if (!ok || length < 0)
            return false;
        announced += length;
        ++fields;
    }
    if (FileStream::codePointCount(QStringView(text).sliced(headerEnd + 1)) < announced)
        return false;
    FileStream stream;
    stream.parseUtf8(data);
    bool number = false;
    const int tracks = stream.readString(1).toInt(&number);
    stream.close();
    return number && tracks >= 0 && tracks <= fields - 1;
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
    BcfReadStatus status;
    const std::optional<QByteArray> data = readBcf(path, status);
    if (!data)
        return status;
    const QStringList codes = parseBcfData(*data, int(trackCodes.size()));
    for (int i = 0; i < codes.size(); ++i)
        trackCodes[i] = codes.at(i);
    return status;
}

BcfReadStatus openBcfFile(const QString &path, DirectTrackCodeStore &store, int &pllBC)
{
    BcfReadStatus status;
    const std::optional<QByteArray> data = readBcf(path, status);
    store.setPlaylist(pllBC, data ? parseBcfData(*data) : QStringList());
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
