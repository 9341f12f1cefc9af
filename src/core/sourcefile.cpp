/*
 * Judges and opens files to be sent. Results from stat or fstat become a SourceJudgement by type
 * and size, and error numbers become Missing, Folder or Unreadable. SourceIdentity records device,
 * inode, size and both times, so a later look can tell a changed file. openSourceFile judges the
 * path, opens without blocking, judges the descriptor and only then clears O_NONBLOCK;
 * readSourceFile and judgeSourceByOpening both go through it. The last functions turn a judgement
 * into report wording.
 */
#include "core/sourcefile.h"

#include "core/safefile.h"
#include "core/visiblename.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace marlow2 {

QString SourceJudgement::reason() const
{
    switch (fault) {
    case SourceFault::None:
        return {};
    case SourceFault::Missing:
        return QStringLiteral("is missing");
    case SourceFault::Folder:
        return QStringLiteral("is a folder");
    case SourceFault::Pipe:
        return QStringLiteral("is a pipe");
    case SourceFault::Device:
        return QStringLiteral("is a device");
    case SourceFault::Socket:
        return QStringLiteral("is a socket");
    case SourceFault::Other:
        return QStringLiteral("is not a regular file");
    case SourceFault::Empty:
        return QStringLiteral("is empty");
    case SourceFault::TooLarge:
        return QStringLiteral("is too large");
    case SourceFault::Unreadable:
        break;
    }
    // Reached only for Unreadable, since every other case returns, so the system's text for code
    // follows the fixed prefix.
    return QStringLiteral("could not be read: ") + systemErrorText(code);
}

// Type is checked before size, so an empty folder is Folder, not Empty. A 0-byte regular file is
// Empty only under EmptyFiles::Refused, and size is otherwise ignored here.
SourceJudgement judgeSource(mode_t mode, qint64 size, EmptyFiles empty)
{
    SourceJudgement judgement;
    if (S_ISDIR(mode))
        judgement.fault = SourceFault::Folder;
    else if (S_ISFIFO(mode))
        judgement.fault = SourceFault::Pipe;
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        judgement.fault = SourceFault::Device;
    else if (S_ISSOCK(mode))
        judgement.fault = SourceFault::Socket;
    else if (!S_ISREG(mode))
        judgement.fault = SourceFault::Other;
    else if (size == 0 && empty == EmptyFiles::Refused)
        judgement.fault = SourceFault::Empty;
    return judgement;
}

namespace {

SourceIdentity identityOf(const struct stat &st)
{
    return { quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
        quint32(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), quint32(st.st_ctim.tv_nsec) };
}

SourceJudgement judgeSized(const struct stat &st, qint64 maxSize, EmptyFiles empty)
{
    SourceJudgement judgement = judgeSource(st.st_mode, qint64(st.st_size), empty);
    // TooLarge is given only to a file judgeSource passed, so a folder whose st_size exceeds
    // maxSize still reports Folder.
    if (judgement.sendable() && qint64(st.st_size) > maxSize)
        judgement.fault = SourceFault::TooLarge;
    return judgement;
}

} // namespace

SourceJudgement judgeSourceError(int code)
{
    SourceJudgement judgement;
    // ENOTDIR, a component on the way that is not a folder, is reported as Missing like ENOENT.
    // Only Unreadable keeps code; the other faults leave it 0.
    if (code == ENOENT || code == ENOTDIR) {
        judgement.fault = SourceFault::Missing;
    } else if (code == EISDIR) {
        judgement.fault = SourceFault::Folder;
    } else {
        judgement.fault = SourceFault::Unreadable;
        judgement.code = code;
    }
    return judgement;
}

SourceJudgement judgeSourceAt(const QString &path, EmptyFiles empty, SourceIdentity *identity)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so a link to a folder is judged a Folder; identity is filled
    // only when stat succeeds.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return judgeSourceError(errno);
    if (identity)
        *identity = identityOf(st);
    return judgeSource(st.st_mode, qint64(st.st_size), empty);
}

namespace {

int identityBy(int dirfd, const char *path, int flags, SourceIdentity *identity)
{
    struct statx sx
    {
    };
    constexpr unsigned mask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    // AT_STATX_FORCE_SYNC asks the file's own file system rather than cached attributes. The
    // device is rebuilt with makedev so it compares equal to the st_dev that identityOf records.
    if (::statx(dirfd, path, flags | AT_STATX_FORCE_SYNC, mask, &sx) == 0) {
        *identity = { quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)), quint64(sx.stx_ino),
            qint64(sx.stx_size), qint64(sx.stx_mtime.tv_sec), sx.stx_mtime.tv_nsec,
            qint64(sx.stx_ctime.tv_sec), sx.stx_ctime.tv_nsec };
        return 0;
    }
    // Only a missing statx (ENOSYS) or refused flags (EINVAL) fall back to fstatat; any other
    // error is returned as is.
    if (errno != ENOSYS && errno != EINVAL)
        return errno;
    struct stat st
    {
    };
    // Only AT_EMPTY_PATH is passed on, since fstatat takes no statx flags; for a path this leaves
    // 0, which follows links.
    if (::fstatat(dirfd, path, &st, flags & AT_EMPTY_PATH) != 0)
        return errno;
    *identity = identityOf(st);
    return 0;
}

} // namespace

int sourceIdentityOf(int fd, SourceIdentity *identity)
{
    // An empty path with AT_EMPTY_PATH makes the look apply to the descriptor itself.
    return identityBy(fd, "", AT_EMPTY_PATH, identity);
}

int sourceIdentityAt(const QString &path, SourceIdentity *identity)
{
    return identityBy(AT_FDCWD, QFile::encodeName(path).constData(), 0, identity);
}

SourceReadEnd judgeSourceReadEnd(int fd, const SourceIdentity &opened, qint64 bytesRead, const QString &path)
{
    SourceIdentity now;
    if (const int code = sourceIdentityOf(fd, &now))
        return { false, code };
    // A changed identity gives whole false with code 0: the file changed, it was not unreadable.
    if (!(now == opened))
        return {};
    if (!path.isEmpty()) {
        if (const int code = sourceIdentityAt(path, &now))
            return { false, code };
        if (!(now == opened))
            return {};
    }
    // Example: opened.size 1000 with 1000 bytes read gives whole true; 999 bytes read gives false.
    return { bytesRead == opened.size, 0 };
}

int openSourceFile(
    const QString &path, qint64 maxSize, EmptyFiles empty, SourceJudgement *judgement, SourceIdentity *identity)
{
    SourceJudgement unused;
    // said points at a local when no judgement was asked for, so the writes below need no null
    // checks.
    SourceJudgement &said = judgement ? *judgement : unused;
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    // A pipe, a device or a folder is not even opened; what can be read is left to the open.
    if (::stat(name.constData(), &st) == 0) {
        said = judgeSized(st, maxSize, empty);
        if (!said.sendable())
            return -1;
    }
    // A failed stat is not judged; the open and the fstat after it report instead.
    int fd = -1;
    do
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        said = judgeSourceError(errno);
        return -1;
    }
    // What was opened, which may not be what was judged at the path.
    said = ::fstat(fd, &st) == 0 ? judgeSized(st, maxSize, empty) : judgeSourceError(errno);
    // Setting the flags to 0 clears O_NONBLOCK, so reads block normally; a failure closes the
    // descriptor as Unreadable.
    if (said.sendable() && ::fcntl(fd, F_SETFL, 0) != 0)
        said = { SourceFault::Unreadable, errno };
    if (!said.sendable()) {
        ::close(fd);
        return -1;
    }
    // identity comes from the descriptor's fstat, the file actually opened, not the earlier stat
    // of the path.
    if (identity)
        *identity = identityOf(st);
    return fd;
}

SourceJudgement judgeSourceByOpening(const QString &path, EmptyFiles empty, SourceIdentity *identity)
{
    SourceJudgement judgement;
    // kAnySourceSize rules out TooLarge; the descriptor is closed at once, since only the
    // judgement is wanted.
    const int fd = openSourceFile(path, kAnySourceSize, empty, &judgement, identity);
    if (fd >= 0)
        ::close(fd);
    return judgement;
}

std::optional<QByteArray> readSourceFile(const QString &path, qint64 maxSize, SourceJudgement *judgement)
{
    SourceJudgement unused;
    SourceJudgement &said = judgement ? *judgement : unused;
    SourceIdentity opened;
    const int fd = openSourceFile(path, maxSize, EmptyFiles::Sent, &said, &opened);
    if (fd < 0)
        return std::nullopt;
    // Room for the size it had, and one byte more to see its end; a file that grows while it
    // is read takes more, up to one byte past maxSize.
    const qint64 limit = maxSize < kAnySourceSize ? maxSize + 1 : maxSize;
    QByteArray data;
    // Example: size 10 and maxSize 100 give limit 101 and a first buffer of 11. Ten bytes are
    // read, then a read of 0 ends the loop; a file that grew would fill all 11 and enlarge the
    // buffer.
    data.resize(qsizetype(std::min(opened.size + 1, limit)));
    qint64 length = 0;
    for (;;) {
        if (length == data.size()) {
            // The buffer holding limit bytes means more than maxSize were read, because limit is
            // maxSize + 1.
            if (length >= limit) {
                said = { SourceFault::TooLarge, 0 };
                break;
            }
            // Growth doubles the buffer, at least 64 KiB, never past limit.
            data.resize(qsizetype(std::min(std::max<qint64>(length * 2, 64 * 1024), limit)));
        }
        // Each read asks for at most 1 GiB, whatever room is left.
        const ssize_t n = ::read(fd, data.data() + length, size_t(std::min<qint64>(data.size() - length, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            said = { SourceFault::Unreadable, errno };
            break;
        }
        // Zero bytes is end of file, leaving the judgement sendable.
        if (n == 0)
            break;
        length += n;
    }
    ::close(fd);
    // TooLarge or a read error discards the bytes already read.
    if (!said.sendable())
        return std::nullopt;
    // Shrinks to the bytes actually read, fewer than the opened size if the file shrank.
    data.resize(qsizetype(length));
    return data;
}

QString refusalSentence(const QString &path, const SourceJudgement &judgement)
{
    return visibleName(path) + u' ' + judgement.reason() + u'.';
}

QString listedFileFault(const SourceJudgement &judgement)
{
    // Missing reads "file missing" rather than "file is missing"; every other fault is "file "
    // plus reason().
    if (judgement.fault == SourceFault::Missing)
        return QStringLiteral("file missing");
    return QStringLiteral("file ") + judgement.reason();
}

QString sourceRefusal(const QString &path, const SourceJudgement &judgement)
{
    // Delegates to the text overload, so both give the same wording.
    return sourceRefusal(path, judgement.reason());
}

QString sourceRefusal(const QString &path, const QString &reason)
{
    return QStringLiteral("the source ( ") + visibleName(path) + QStringLiteral(" ) ") + reason;
}

} // namespace marlow2
