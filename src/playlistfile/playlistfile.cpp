#include "playlistfile/playlistfile.h"
#include "core/mediumreading.h"

#include "controls/bcffile.h"
#include "core/safefile.h"
#include "core/targetfolder.h"
#include "core/sourcefile.h"
#include "core/visiblename.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace marlow2::pll {

namespace {

// The largest file taken for a playlist: the sleep section's offset has 24 bits, so a
// playlist file is never much above 16 MiB.
constexpr qint64 MaxPlaylistFileSize = qint64(32) << 20;

// A stored path that does not begin with "/" names no file.
bool existsAt(const QString &path)
{
    return path.startsWith(u'/') && QFileInfo::exists(path);
}

enum class FileStatus { Ok, Missing, NotPlaylist };

struct FileRead
{
    FileStatus status = FileStatus::Missing;
    QString path; // the file looked at
    QString refusal; // NotPlaylist when it was not read: why, naming it
    DecodedPlaylist decoded;
};

// Finds the file at path, else the file of the same name in fallbackFolder (when given),
// reads it whole and decodes it.
FileRead readPlaylistFile(const QString &path, const QString &fallbackFolder)
{
    FileRead read;
    read.path = path;
    if (!existsAt(path)) {
        if (fallbackFolder.isEmpty())
            return read;
        const QString other = joinInside(fallbackFolder, storedFileName(path));
        if (other.isEmpty() || !existsAt(other))
            return read;
        read.path = other;
    }
    // A folder, a device or a pipe is no playlist file (and would never end or never come).
    SourceJudgement judgement;
    const std::optional<QByteArray> bytes = readSourceFile(read.path, MaxPlaylistFileSize, &judgement);
    if (judgement.fault == SourceFault::Missing)
        return read;
    read.status = FileStatus::NotPlaylist;
    if (!bytes) {
        read.refusal = refusalSentence(read.path, judgement);
        return read;
    }
    const MediumReading reading;
    read.decoded = decodePlaylist(*bytes);
    if (read.decoded.ok())
        read.status = FileStatus::Ok;
    return read;
}

QString messageFor(const FileRead &read, const QString &givenPath)
{
    switch (read.status) {
    case FileStatus::Ok:
        return {};
    case FileStatus::Missing:
        return missingMessage(storedFileName(givenPath));
    case FileStatus::NotPlaylist:
        break;
    }
    return notPlaylistMessage();
}

// The playlist with every track's path relocated into folder, where copies (the playlist's
// own tracks when empty) are copied: one file per name, letter case ignored, so a track
// whose name differs from its copy's in letter case only takes the copy's name.
PlaylistData relocated(const PlaylistData &data, const QString &folder, const QList<CopyFileEntry> &copies = {})
{
    QList<CopyFileEntry> own;
    if (copies.isEmpty())
        addCopyFiles(own, data.tracks);
    QHash<QString, QString> copyName;
    QSet<QString> exact; // a copy of a track's own name is its own, whatever else shares it but for case
    for (const CopyFileEntry &file : copies.isEmpty() ? own : copies) {
        copyName.insert(file.name.toCaseFolded(), file.name);
        exact.insert(file.name);
    }
    PlaylistData out = data;
    for (TrackData &t : out.tracks)
        t.path = relocatedTrackPath(folder, exact.contains(t.name) ? t.name : copyName.value(t.name.toCaseFolded(), t.name));
    return out;
}

// The bytes of a playlist file for data. A track whose name holds a control character is
// never written into a playlist: such a name is refused wherever it enters, and a file that
// holds one (read from elsewhere) is not written again with it.
std::optional<QByteArray> encodeForFile(const PlaylistData &data, QString *error)
{
    for (const TrackData &t : data.tracks) {
        if (!hasNoControlChars(t.name)) {
            *error = controlCharacterEntry(t.name);
            return std::nullopt;
        }
    }
    return encodePlaylist(data, error);
}

// Writes files whole, as one: through folder's door when given, else at the paths chosen.
// With folder, a failure gives the system's error number in *code.
bool writeAll(const QList<std::pair<QString, QByteArray>> &files, const TargetFolder *folder, QString *error,
    QString *failedPath = nullptr, int *code = nullptr)
{
    if (!folder)
        return writeFilesAtomically(files, error, failedPath);
    QList<std::pair<QString, QByteArray>> named;
    for (const auto &[path, bytes] : files)
        named.append({ QFileInfo(path).fileName(), bytes });
    QString failedName;
    const bool ok = folder->writeFiles(named, false, error, &failedName);
    if (!ok && code)
        *code = errno;
    if (!ok && failedPath)
        *failedPath = folder->pathOf(failedName);
    return ok;
}

WriteResult write(const QString &path, const PlaylistData &data, const TargetFolder *folder)
{
    WriteResult result;
    const std::optional<QByteArray> bytes = encodeForFile(data, &result.error);
    if (!bytes)
        return result;
    result.ok = writeAll({ { path, *bytes } }, folder, &result.error, nullptr, &result.code);
    return result;
}

} // namespace

QString missingMessage(const QString &fileName)
{
    return QStringLiteral("The playlist file ( ") + visibleName(fileName) + QStringLiteral(" ) ")
        + QStringLiteral("missing.");
}

QString notPlaylistMessage()
{
    return QStringLiteral("The selected file is not a Marlow 2 playlist file.");
}

QString storedFileName(const QString &storedPath)
{
    // A POSIX path's file name may hold ":".
    if (storedPath.startsWith(u'/'))
        return storedPath.mid(storedPath.lastIndexOf(u'/') + 1);
    const qsizetype cut = std::max(storedPath.lastIndexOf(u'/'), storedPath.lastIndexOf(u':'));
    return storedPath.mid(cut + 1);
}

QString relocatedTrackPath(const QString &folder, const QString &name)
{
    const QString base = name.mid(name.lastIndexOf(u'/') + 1).trimmed();
    return joinInside(QDir(folder).absolutePath(), base);
}

SaveResult savePlaylistFile(
    const QString &path, const PlaylistData &data, const SaveOptions &options, const QByteArray *bcfData)
{
    SaveResult result;
    if (!options.deployON)
        result.bcfPath = marlow2::bcfPathFor(path);
    const PlaylistData written = options.exportBool ? relocated(data, QFileInfo(path).absolutePath()) : data;
    result.failedPath = path;
    if (options.deployON || !bcfData) {
        static_cast<WriteResult &>(result) = write(path, written, options.folder);
        return result;
    }
    const std::optional<QByteArray> bytes = encodeForFile(written, &result.error);
    if (!bytes)
        return result;
    if (result.bcfPath.isEmpty()) {
        result.error = QStringLiteral("No file name");
        return result;
    }
    result.ok = writeAll(
        { { path, *bytes }, { result.bcfPath, *bcfData } }, options.folder, &result.error, &result.failedPath,
        &result.code);
    return result;
}

WriteResult savePlaylistData(const QString &path, const PlaylistData &data, const StagingOptions &options,
                             const QList<CopyFileEntry> &copyFiles)
{
    QString base = QFileInfo(path).absolutePath();
    if (options.importBool) {
        if (options.contentFolderStr.isEmpty() || !QFileInfo(options.contentFolderStr).isDir()) {
            WriteResult result;
            result.error = QStringLiteral("The content folder does not exist.");
            return result;
        }
        base = options.contentFolderStr;
    }
    return write(path, relocated(data, base, copyFiles), options.folder);
}

TrackLocation openTrackData(const QString &playlistPath, const QString &name, const QString &storedPath)
{
    TrackLocation location;
    QString found;
    QString objName;
    const QString beside = joinInside(QFileInfo(playlistPath).absolutePath(), name);
    if (!beside.isEmpty() && QFileInfo::exists(beside)) {
        found = beside;
        objName = name;
    } else if (existsAt(storedPath)) {
        found = storedPath;
        objName = QFileInfo(storedPath).fileName();
    }
    if (found.isEmpty()) {
        location.fileName = name + QStringLiteral(" - file missing");
        return location;
    }
    location.missing = false;
    location.fileName = objName;
    location.fullPath = found;
    const QFileInfo info(found);
    location.size = info.isFile() ? info.size() : 0;
    const qsizetype dot = objName.indexOf(u'.');
    if (dot >= 0)
        location.extension = objName.mid(dot + 1).toLower();
    return location;
}

OpenPlaylistResult openPlaylistFile(const QString &path)
{
    OpenPlaylistResult result;
    result.fileName = QFileInfo(path).fileName();
    result.path = path;
    FileRead read = readPlaylistFile(path, QString());
    result.data = std::move(read.decoded.data);
    if (read.status != FileStatus::Ok) {
        result.message = messageFor(read, path);
        result.refusal = read.refusal;
        return result;
    }
    result.ok = true;
    result.locations.reserve(result.data.tracks.size());
    for (const TrackData &t : std::as_const(result.data.tracks))
        result.locations.append(openTrackData(path, t.name, t.path));
    return result;
}

DeployPlaylistResult readPlaylistData(const QString &path, const QString &projectFilePath)
{
    DeployPlaylistResult result;
    const QString fallback = projectFilePath.isEmpty() ? QString() : QFileInfo(projectFilePath).absolutePath();
    const FileRead read = readPlaylistFile(path, fallback);
    for (const TrackData &t : read.decoded.data.tracks)
        result.trackPaths.append(t.path);
    if (read.status != FileStatus::Ok) {
        result.message = messageFor(read, path);
        return result;
    }
    const QFileInfo info(read.path);
    result.ok = true;
    result.path = read.path;
    result.size = info.size();
    result.modified = info.lastModified();
    return result;
}

LoadPlaylistResult loadPlaylistData(const QString &path, const QString &fallbackFolder)
{
    LoadPlaylistResult result;
    FileRead read = readPlaylistFile(path, fallbackFolder);
    result.path = read.path;
    result.fileName = QFileInfo(read.path).fileName();
    result.data = std::move(read.decoded.data);
    if (read.status != FileStatus::Ok) {
        result.message = messageFor(read, path);
        return result;
    }
    result.ok = true;
    return result;
}

void addCopyFiles(QList<CopyFileEntry> &list, const QList<TrackData> &tracks)
{
    QList<CopyFileEntry> all = list;
    all.reserve(list.size() + tracks.size());
    for (const TrackData &t : tracks)
        all.append({t.name, t.path});
    // Keep each name's last occurrence, in the order of last occurrences.
    QList<CopyFileEntry> kept;
    QSet<QString> seen;
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const QString key = all[i].name.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(all[i]);
    }
    std::reverse(kept.begin(), kept.end());
    list = std::move(kept);
}

CheckResult checkPlaylistError(const QString &path)
{
    CheckResult result;
    const FileRead read = readPlaylistFile(path, QString());
    result.ok = read.status == FileStatus::Ok;
    result.message = messageFor(read, path);
    result.refusal = read.refusal;
    return result;
}

} // namespace marlow2::pll
