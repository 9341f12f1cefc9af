/*
 * Encodes and decodes the binary project file: a fixed header holding the playlist count and
 * start-up number, a table of null-ended playlist names then their paths, and a trailer holding
 * the project name. The selection and mode functions turn the schedule's playlists into a
 * ProjectFileData; encodeProjectFile lays it out, and writeProjectFile sends it to a path, a
 * target folder or a device. Reading goes the other way through readProjectFile and
 * decodeProjectFile. These reject a file of another kind outright but keep what a cut-short table
 * holds, recording each fault, and the kept* methods then give only the playlists and start-up
 * number that survived.
 */
#include "project/projectfile.h"

#include "core/bytes.h"
#include "core/safefile.h"
#include "core/targetfolder.h"
#include "core/sourcefile.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <unistd.h>

namespace marlow2 {

namespace {

constexpr char kMagic[] = "QX-FILE-PROJECT";
// The length without the terminating null, so only the magic's visible characters are written and
// compared.
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
// Traced through encodeProjectFile, the magic fills bytes 0 to 14, four fixed bytes follow, then
// the count at byte 19, three more fixed bytes, the start-up number at 23, 40 zero bytes up to 63,
// and "SCHEDULE.INI" from byte 64, so byte 65 is its second letter.
constexpr qsizetype kScheduleNameCheckOffset = 65; // the "C" of "SCHEDULE.INI"
constexpr qsizetype kCountOffset = 19;
constexpr qsizetype kStartupOffset = 23;
// The project name is null-padded up to this many bytes; a longer name is written whole with no
// padding.
constexpr qsizetype kTrailerNameField = 16;
// Far above any real project file (41 names and 41 paths), small enough to read at once.
constexpr qint64 kMaxProjectFileSize = qint64(1) << 20;

const QByteArray &trailerMark()
{
    static const QByteArray mark("\x02\x02\x00\x04", 4);
    return mark;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isPlayedByTask(const QString &name, const QStringList &taskActions)
{
    for (const QString &action : taskActions) {
        if (sameName(action, name))
            return true;
    }
    return false;
}

// A rejected result carries only the error; its table fields keep their defaults, and ok() is
// false.
ProjectFileReadResult rejected(ProjectFileReadError error)
{
    ProjectFileReadResult result;
    result.error = error;
    return result;
}

} // namespace

QString playlistsText(int n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" playlist") : QStringLiteral(" playlists"));
}

QString notScheduleFileMessage()
{
    return QStringLiteral("The selected file is not a Marlow 2 schedule file.");
}

QString removeFirstIgnoringCase(const QString &text, QStringView part)
{
    // Removes the first match anywhere, not just a suffix: "Show.PRJ" gives "Show", and
    // "a.prj.prj" gives "a.prj".
    const qsizetype at = text.indexOf(part, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    return text.left(at) + text.mid(at + part.size());
}

// ---- Writing ------------------------------------------------------------------------------

std::optional<QByteArray> encodeProjectFile(const ProjectFileData &data)
{
    const qsizetype count = data.playlists.size();
    // The count and start-up number each go into a single byte, so larger values cannot be written
    // and nothing is encoded.
    if (count > kMaxProjectPlaylists || data.startupNumber < 0 || data.startupNumber > 0xFF)
        return std::nullopt;

    QByteArray out;
    // The reservation is only an estimate of the size; longer names simply grow the array.
    out.reserve(kProjectHeaderSize + 64 * count + 40);
    out.append(kMagic, kMagicSize);
    putU8(out, 0x00);
    putU8(out, 0x02);
    putU8(out, 0x02);
    putU8(out, 0x00);
    putU8(out, quint32(count));
    putU8(out, 0x00);
    putU8(out, 0x02);
    putU8(out, 0x00);
    putU8(out, quint32(data.startupNumber));
    out.append(40, '\0');
    out.append("SCHEDULE.INI", 12);
    putU8(out, 0x00);
    out.append("BARCODE.INI", 11);
    putU8(out, 0x00);
    // The header comes to 89 bytes: 15 of magic, 9 bytes around count and start-up, 40 zeros, then
    // the two null-ended file names of 13 and 12 bytes.
    Q_ASSERT(out.size() == kProjectHeaderSize);

    for (const ProjectPlaylist &playlist : data.playlists) {
        out += playlist.name.toUtf8();
        putU8(out, 0x00);
    }
    // All names come first and then all paths, in the same order, so the reader pairs the i-th
    // path with the i-th name.
    for (const ProjectPlaylist &playlist : data.playlists) {
        out += playlist.path.toUtf8();
        putU8(out, 0x00);
    }

    out += trailerMark();
    const QByteArray name = data.projectName.toUtf8();
    out += name;
    // Example: a five-byte name gets eleven null bytes, filling the field to 16 bytes.
    if (name.size() < kTrailerNameField)
        out.append(kTrailerNameField - name.size(), '\0');
    putU8(out, 0xAA);
    putU8(out, 0x55);
    return out;
}

bool writeProjectFile(const QString &path, const ProjectFileData &data, QString *error, const TargetFolder *folder)
{
    const std::optional<QByteArray> bytes = encodeProjectFile(data);
    // When encoding refuses the data, nothing is written and error, when given, receives the
    // message.
    if (!bytes) {
        if (error)
            *error = QStringLiteral("A project holds at most %1 playlists.").arg(kMaxProjectPlaylists);
        return false;
    }
    // With a target folder, only the file name of path is used and the folder decides where the
    // bytes go.
    if (folder)
        return folder->writeFile(QFileInfo(path).fileName(), *bytes, false, error);
    return writeFileAtomically(path, *bytes, error);
}

bool writeProjectFile(QIODevice *device, const ProjectFileData &data, QString *error)
{
    const std::optional<QByteArray> bytes = encodeProjectFile(data);
    if (!bytes) {
        if (error)
            *error = QStringLiteral("A project holds at most %1 playlists.").arg(kMaxProjectPlaylists);
        return false;
    }
    // A short write counts as failure, and the device's own error string is reported.
    if (!device || !device->isWritable() || device->write(*bytes) != bytes->size()) {
        if (error)
            *error = device ? device->errorString() : QStringLiteral("No device to write to.");
        return false;
    }
    return true;
}

// ---- What the writer puts in the file --------------------------------------------------------

PlaylistSelection selectProjectPlaylists(const QList<ProjectPlaylist> &projectPlaylists,
    const QStringList &taskActions, const QString &startupPlaylist)
{
    PlaylistSelection selection;
    for (const ProjectPlaylist &playlist : projectPlaylists) {
        // Playlists appear in their project order, keeping only those some task plays; names match
        // without regard to case.
        if (isPlayedByTask(playlist.name, taskActions))
            selection.playlists.append(playlist);
    }
    if (startupPlaylist.isEmpty())
        return selection; // no start-up entry selected: nothing to append, S = 0

    // A start-up playlist no task plays is appended last and numbered by its position; with no
    // tasks at all, the search below finds nothing in the empty selection.
    if (!taskActions.isEmpty() && !isPlayedByTask(startupPlaylist, taskActions)) {
        ProjectPlaylist startup { startupPlaylist, QString() };
        for (const ProjectPlaylist &playlist : projectPlaylists) {
            if (sameName(playlist.name, startupPlaylist)) {
                // The path is taken from the first project playlist with the same name; if none
                // matches, the entry is written with an empty path.
                startup.path = playlist.path;
                break;
            }
        }
        selection.playlists.append(startup);
        selection.startupNumber = int(selection.playlists.size());
        return selection;
    }
    for (qsizetype i = 0; i < selection.playlists.size(); ++i) {
        if (sameName(selection.playlists.at(i).name, startupPlaylist)) {
            // The number is 1-based; for example, a start-up playlist found in the third slot of
            // the selection gives 3.
            selection.startupNumber = int(i + 1);
            break;
        }
    }
    return selection;
}

ProjectFileData scheduleModeData(const PlaylistSelection &selection, const QString &projectFileName)
{
    ProjectFileData data;
    data.playlists = selection.playlists;
    data.startupNumber = selection.startupNumber;
    // The trailer name is the file name without its first ".prj", matched in any case.
    data.projectName = removeFirstIgnoringCase(projectFileName, u".prj");
    return data;
}

ProjectFileData exportModeData(const PlaylistSelection &selection, const QString &targetFilePath)
{
    const QFileInfo target(targetFilePath);
    const QString folder = target.absolutePath();
    ProjectFileData data;
    data.startupNumber = selection.startupNumber;
    data.projectName = removeFirstIgnoringCase(target.fileName(), u".prj");
    for (const ProjectPlaylist &playlist : selection.playlists)
        data.playlists.append({ playlist.name, joinInside(folder, playlist.name) });
    return data;
}

ProjectFileData singlePlaylistModeData(const QList<ProjectPlaylist> &playlistRows)
{
    ProjectFileData data;
    data.playlists = playlistRows;
    if (!playlistRows.isEmpty()) {
        // The first row is the start-up entry, and its name without ".pll" names the project.
        data.startupNumber = 1;
        data.projectName = removeFirstIgnoringCase(playlistRows.first().name, u".pll");
    }
    return data;
}

// ---- Reading ------------------------------------------------------------------------------

QString ProjectFileReadResult::message() const
{
    return ok() ? QString() : notScheduleFileMessage();
}

ProjectFileReadResult decodeProjectFile(const QByteArray &bytes)
{
    // readProjectFile reads one byte more than the limit, so an oversized file shows here as too
    // long and is rejected as being of another kind.
    if (!bytes.startsWith(QByteArrayView(kMagic, kMagicSize)) || bytes.size() > kMaxProjectFileSize)
        return rejected(ProjectFileReadError::NotProjectFile);
    if (bytes.size() < kProjectHeaderSize)
        return rejected(ProjectFileReadError::Truncated);
    // A null at this offset means the header names no schedule file, even though the magic
    // matches.
    if (bytes.at(kScheduleNameCheckOffset) == '\0')
        return rejected(ProjectFileReadError::NoScheduleFile);

    ProjectFileReadResult result;
    result.playlistCount = quint8(bytes.at(kCountOffset));
    result.startupNumber = quint8(bytes.at(kStartupOffset));
    // The count byte can hold up to 255; anything above the project limit is refused before the
    // table is read.
    if (result.playlistCount > kMaxProjectPlaylists)
        return rejected(ProjectFileReadError::TooManyPlaylists);

    // The table is read only when its first byte is there and not 00.
    const int count = result.playlistCount;
    // Exactly a header and no table is whole only when the count is 0; otherwise it is kept with
    // no playlists and one fault.
    if (bytes.size() <= kProjectHeaderSize) {
        if (count > 0)
            result.tableFaults
                << QStringLiteral("The file ends before its table of %1.").arg(playlistsText(count));
        return result;
    }
    // A null where the first name should be leaves every entry unread, so namesRead stays 0 and
    // nothing is kept.
    if (bytes.at(kProjectHeaderSize) == '\0') {
        if (count > 0)
            result.tableFaults << QStringLiteral("The first playlist of the table has no name.");
        return result;
    }

    // Fields follow each other, each ended by 00. Where the data or the table ends before
    // the header's count (the trailer's mark begins or no 00 is left), the missing fields
    // are empty, and where it ended is said.
    qsizetype pos = kProjectHeaderSize;
    bool tableEnded = false;
    // Once a field fails, tableEnded stays set and every later call returns nothing without a new
    // fault, so only the first place the table ends is reported.
    auto nextField = [&](const QString &what) -> std::optional<QString> {
        if (tableEnded)
            return std::nullopt;
        tableEnded = true;
        const QByteArrayView rest = QByteArrayView(bytes).sliced(pos);
        // The trailer's mark where a field should start means the table stopped early but the file
        // is otherwise intact.
        if (rest.startsWith(trailerMark())) {
            result.tableFaults << QStringLiteral("The table ends before %1.").arg(what);
            return std::nullopt;
        }
        const qsizetype end = bytes.indexOf('\0', pos);
        if (end < 0) {
            result.tableFaults << (rest.isEmpty() ? QStringLiteral("The file ends before %1.").arg(what)
                                                  : QStringLiteral("The file ends inside %1.").arg(what));
            return std::nullopt;
        }
        tableEnded = false;
        // Each field is decoded and trimmed, so surrounding spaces never reach a name or path.
        const QString text = decodeName(bytes.mid(pos, end - pos)).trimmed();
        pos = end + 1;
        return text;
    };

    // Every slot up to the count exists, even unread ones, which stay empty; namesRead and
    // pathsRead tell how far reading got.
    result.playlists.resize(count);
    for (int i = 0; i < count; ++i) {
        ProjectPlaylist &playlist = result.playlists[i];
        const std::optional<QString> name = nextField(QStringLiteral("the name of playlist %1").arg(i + 1));
        if (!name)
            continue;
        ++result.namesRead;
        playlist.name = *name;
        if (name->isEmpty())
            result.tableFaults << QStringLiteral("Playlist %1 has no name.").arg(i + 1);
        // Names become parts of paths elsewhere (deploy, export, import).
        if (!playlist.name.isEmpty() && !isPlainFileName(playlist.name)) {
            // One name that cannot serve as a plain file name rejects the whole file, not just
            // that entry.
            ProjectFileReadResult refused = rejected(ProjectFileReadError::UnsafeName);
            refused.unsafeName = playlist.name;
            return refused;
        }
    }
    for (int i = 0; i < count; ++i) {
        ProjectPlaylist &playlist = result.playlists[i];
        const QString what = playlist.name.isEmpty() ? QStringLiteral("the path of playlist %1").arg(i + 1)
                                                     : QStringLiteral("the path of ") + playlist.name;
        if (const std::optional<QString> path = nextField(what)) {
            // pathsRead counts fields read, including one refused below, whose playlist keeps an
            // empty path.
            ++result.pathsRead;
            // A path never holds a control character (no playlist takes one in); one that
            // did would be written back as bytes that read as the table's end.
            if (hasNoControlChars(*path))
                playlist.path = *path;
            else
                result.tableFaults << QStringLiteral("%1 cannot be used.").arg(what.at(0).toUpper() + what.mid(1));
        }
    }
    const int s = result.startupNumber;
    // Reported only when the table is already faulty: for example, with start-up 4 and 3 names
    // read, playlist 4 was not kept.
    if (!result.tableFaults.isEmpty() && s >= 1 && s <= count
        && (s > result.namesRead || result.playlists.at(s - 1).name.isEmpty()))
        result.tableFaults << QStringLiteral("The start-up playlist, number %1, was not kept.").arg(s);
    return result;
}

QList<int> ProjectFileReadResult::keptIndexes() const
{
    QList<int> kept;
    // Both names not read and names read empty are left out; the returned indexes point into
    // playlists.
    for (int i = 0; i < namesRead && i < playlists.size(); ++i) {
        if (!playlists.at(i).name.isEmpty())
            kept.append(i);
    }
    return kept;
}

QList<ProjectPlaylist> ProjectFileReadResult::keptPlaylists() const
{
    QList<ProjectPlaylist> kept;
    for (const int i : keptIndexes())
        kept.append(playlists.at(i));
    return kept;
}

int ProjectFileReadResult::keptWithoutPath() const
{
    int missing = 0;
    // Names read beyond the paths read lack a path: with 4 names and 2 paths, indexes 2 and 3 are
    // counted when named.
    for (int i = pathsRead; i < namesRead && i < playlists.size(); ++i)
        missing += playlists.at(i).name.isEmpty() ? 0 : 1;
    return missing;
}

int ProjectFileReadResult::keptStartupNumber() const
{
    if (tableFaults.isEmpty())
        return startupNumber;
    // The number becomes a position among kept entries: if indexes 0 and 2 are kept and start-up
    // is 3, the result is 2; if index 2 was not kept, indexOf gives -1 and the result is 0.
    return int(keptIndexes().indexOf(startupNumber - 1)) + 1; // 0 when it was not kept
}

ProjectFileReadResult readProjectFile(QIODevice *device)
{
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)) || !device->isReadable())
        return rejected(ProjectFileReadError::CannotOpen);
    // Reading one byte past the limit lets decodeProjectFile tell an oversized file from one of
    // exactly the limit.
    const QByteArray bytes = device->read(kMaxProjectFileSize + 1);
    // An empty read at the end is an empty file, which decoding rejects for lacking the magic; an
    // empty read before the end is a read failure.
    if (bytes.isEmpty() && !device->atEnd())
        return rejected(ProjectFileReadError::CannotOpen);
    return decodeProjectFile(bytes);
}

ProjectFileReadResult readProjectFile(const QString &path)
{
    // Of any size: a large file of another kind is told by its first bytes, as a small one.
    SourceJudgement judgement;
    // No size cap is set here; the size limit is applied after the read, in decodeProjectFile.
    const int fd = openSourceFile(path, kAnySourceSize, EmptyFiles::Sent, &judgement);
    if (fd < 0) {
        ProjectFileReadResult result = rejected(ProjectFileReadError::CannotOpen);
        // The refusal sentence from the open attempt explains why the file was not read.
        result.refusal = refusalSentence(path, judgement);
        return result;
    }
    QFile file;
    // AutoCloseHandle hands the descriptor to the file object once open succeeds; if it fails, the
    // descriptor would stay open, so it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return rejected(ProjectFileReadError::CannotOpen);
    }
    return readProjectFile(&file);
}

std::optional<int> startupSelectionIndex(int startupNumber, int entryCount)
{
    // A start-up number of 0 means no start-up entry, and an empty list has nothing to select.
    if (startupNumber <= 0 || entryCount <= 0)
        return std::nullopt;
    if (startupNumber <= entryCount)
        return startupNumber - 1;
    // A number past the last entry falls back to the first entry rather than selecting none.
    return 0;
}

// ---- Import -------------------------------------------------------------------------------

ProjectFileData importedProjectData(
    const ProjectFileReadResult &read, const QString &playlistFolder, const QString &bundleFileName)
{
    ProjectFileData data;
    // The kept start-up number matches the renumbered kept list, so a start-up entry that was lost
    // becomes 0.
    data.startupNumber = read.keptStartupNumber();
    data.projectName = removeFirstIgnoringCase(QFileInfo(bundleFileName).fileName(), u".prj");
    for (const ProjectPlaylist &playlist : read.keptPlaylists())
        data.playlists.append({ playlist.name, joinInside(playlistFolder, playlist.name) });
    return data;
}

} // namespace marlow2
