#include "core/targetfolder.h"

#include "core/safefile.h"
#include "core/visiblename.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marlow2 {

QString linkNotWrittenThrough()
{
    return QStringLiteral("it is a link; it is not written through");
}

QString linkRefusal(const QString &link)
{
    return visibleName(link) + QStringLiteral(" is a link; it is not written through");
}

QString FolderWithin::reason() const
{
    return link.isEmpty() ? systemErrorText(error) : linkNotWrittenThrough();
}

namespace {

int openDirectoryAt(int dirFd, const QByteArray &name)
{
    int fd = -1;
    do
        fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

FolderWithin openFolderWithin(const QString &root, const QString &folder, bool make)
{
    FolderWithin out;
    const QString base = root.endsWith(u'/') && root.size() > 1 ? root.chopped(1) : root;
    QString rest;
    if (folder != base) {
        if (!folder.startsWith(base + u'/') && !(base == QLatin1String("/") && folder.startsWith(u'/'))) {
            out.error = EINVAL;
            out.failedAt = folder;
            return out;
        }
        rest = folder.mid(base == QLatin1String("/") ? 1 : base.size() + 1);
    }
    int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        out.failedAt = base;
        return out;
    }
    QString at = base;
    for (const QString &part : rest.split(u'/', Qt::SkipEmptyParts)) {
        at += (at.endsWith(u'/') ? QString() : QStringLiteral("/")) + part;
        const QByteArray name = QFile::encodeName(part);
        int next = openDirectoryAt(fd, name);
        if (next < 0 && errno == ENOENT && make) {
            if (::mkdirat(fd, name.constData(), 0777) == 0 || errno == EEXIST)
                next = openDirectoryAt(fd, name);
        }
        if (next < 0) {
            out.error = errno;
            out.failedAt = at;
            // A link, to a folder or not, is named as the link it is.
            struct stat st
            {
            };
            if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                out.error = ELOOP;
                out.link = at;
            }
            ::close(fd);
            return out;
        }
        ::close(fd);
        fd = next;
    }
    out.fd = fd;
    return out;
}

int createFileAt(int dirFd, const QString &name, int mode)
{
    return ::openat(dirFd, QFile::encodeName(name).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

bool isLinkAt(int dirFd, const QString &name)
{
    struct stat st
    {
    };
    return ::fstatat(dirFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(st.st_mode);
}

bool isMediumGone(int code)
{
    switch (code) {
    case ENXIO: // the device is no longer there
    case ENODEV:
    case ENOMEDIUM: // a card reader without its card
    case ENOTCONN: // a FUSE server or a share whose connection has ended
    case ECONNABORTED: // a FUSE connection aborted, a share's server that ended it
    case ECONNRESET:
    case ESHUTDOWN:
    case ESTALE: // a share's file handle that its server no longer knows
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
        return true;
    default:
        return false;
    }
}

} // namespace marlow2
