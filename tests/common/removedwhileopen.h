#pragma once

// Included by one source file of a test program only: it defines the program's unlinkat.

#include "core/targetfolder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

// Every removal of the program's, through the system's unlinkat: the temporaries removed while
// this process still held them open. A share's file system keeps such a file under a hidden
// name of its own (".fuse_hidden…", ".nfs…") until its close reaches the server.
namespace {
std::mutex removedWhileOpenMutex;
QStringList removedWhileOpen;

QByteArray linkOf(const QByteArray &procEntry)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(procEntry.constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}
} // namespace

extern "C" int unlinkat(int dirfd, const char *path, int flags)
{
    const QString name = QFileInfo(QFile::decodeName(path)).fileName();
    if (marlow2::isTemporaryName(name) && dirfd >= 0) {
        const QByteArray removed = linkOf("/proc/self/fd/" + QByteArray::number(dirfd)) + '/' + path;
        for (int fd = 0; fd < 1024; ++fd) {
            if (fd != dirfd && linkOf("/proc/self/fd/" + QByteArray::number(fd)) == removed) {
                const std::lock_guard lock(removedWhileOpenMutex);
                removedWhileOpen << name;
                break;
            }
        }
    }
    return int(::syscall(SYS_unlinkat, dirfd, path, flags));
}

