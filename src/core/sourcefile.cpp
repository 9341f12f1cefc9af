#include "core/sourcefile.h"

#include "core/safefile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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
    case SourceFault::Unreadable:
        break;
    }
    return QStringLiteral("could not be read: ") + systemErrorText(code);
}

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

} // namespace

SourceJudgement judgeSourceError(int code)
{
    SourceJudgement judgement;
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
    if (::statx(dirfd, path, flags | AT_STATX_FORCE_SYNC, mask, &sx) == 0) {
        *identity = { quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)), quint64(sx.stx_ino),
            qint64(sx.stx_size), qint64(sx.stx_mtime.tv_sec), sx.stx_mtime.tv_nsec,
            qint64(sx.stx_ctime.tv_sec), sx.stx_ctime.tv_nsec };
        return 0;
    }
    if (errno != ENOSYS && errno != EINVAL)
        return errno;
    struct stat st
    {
    };
    if (::fstatat(dirfd, path, &st, flags & AT_EMPTY_PATH) != 0)
        return errno;
    *identity = identityOf(st);
    return 0;
}

} // namespace

int sourceIdentityOf(int fd, SourceIdentity *identity)
{
    return identityBy(fd, "", AT_EMPTY_PATH, identity);
}

int sourceIdentityAt(const QString &path, SourceIdentity *identity)
{
    return identityBy(AT_FDCWD, QFile::encodeName(path).constData(), 0, identity);
}

} // namespace marlow2
