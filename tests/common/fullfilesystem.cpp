/*
 * Gives the test executable its own write and copy_file_range, which forward to the C library's
 * through dlsym(RTLD_NEXT). While a FullFileSystem is alive, they trim or refuse writes to files
 * under its folder, using one process-wide state. SmallTmpfs makes a real full disk instead: it
 * mounts a small tmpfs and fills it with a file written through the C library's write. FullDisk
 * picks one of these two ways.
 */
#include "fullfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The one full file system of the process (tests make one at a time).
struct Full
{
    // Read without the mutex on every write, so unarmed writes skip the lock and the /proc lookup.
    std::atomic<bool> armed { false };
    std::mutex mutex;
    // The trailing slash keeps "/x/full" from matching "/x/fuller/file".
    std::string folder; // canonical, ending with "/"
    qint64 left = 0;
    int refused = 0;
};

Full &full()
{
    // Built at first use, so it exists even when write is called during static initialisation.
    static Full state;
    return state;
}

using WriteFn = ssize_t (*)(int, const void *, size_t);
using CopyRangeFn = ssize_t (*)(int, loff_t *, int, loff_t *, size_t, unsigned int);

WriteFn realWrite()
{
    static const auto fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return fn;
}

CopyRangeFn realCopyRange()
{
    static const auto fn = reinterpret_cast<CopyRangeFn>(dlsym(RTLD_NEXT, "copy_file_range"));
    return fn;
}

// True when fd is a file inside the full folder. An unnamed temporary file (O_TMPFILE) reads
// as "<folder>/#<number> (deleted)", inside its folder too.
bool inFullFolder(int fd)
{
    char link[48];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    const std::string &folder = full().folder;
    // The path must be strictly longer than the prefix, so only entries below the folder match.
    return size_t(n) > folder.size() && std::memcmp(target, folder.data(), folder.size()) == 0;
}

// How much of count the full file system takes: all of it while there is room, what is left
// of the room (a short write), or nothing (-1 with errno ENOSPC). Anything else is not ours.
template<typename Write> ssize_t limited(int fd, size_t count, Write &&write)
{
    Full &f = full();
    // A zero-length write passes through, so it is never counted as refused.
    if (!f.armed.load(std::memory_order_acquire) || count == 0 || !inFullFolder(fd))
        return write(count);
    std::lock_guard lock(f.mutex);
    if (f.left <= 0) {
        ++f.refused;
        errno = ENOSPC;
        return -1;
    }
    // With left at 100 and count at 4096, 100 bytes are written and left drops to 0; the next
    // write is refused and refused becomes 1.
    const ssize_t n = write(std::min(count, size_t(f.left)));
    // A failed write returns -1 and leaves the room as it was.
    if (n > 0)
        f.left -= n;
    return n;
}

} // namespace

extern "C" ssize_t write(int fd, const void *buf, size_t count)
{
    return limited(fd, count, [&](size_t n) { return realWrite()(fd, buf, n); });
}

extern "C" ssize_t copy_file_range(
    int in, loff_t *inOffset, int out, loff_t *outOffset, size_t count, unsigned int flags)
{
    // What is left to copy: at the end of the source the copy takes nothing, full or not.
    struct stat st
    {
    };
    // With a null inOffset the copy reads from the descriptor's own offset, which lseek reports.
    const off_t at = inOffset ? *inOffset : ::lseek(in, 0, SEEK_CUR);
    // Trims count to what the source still holds. A copy at the end of a 10-byte source then asks
    // for 0 bytes and passes through instead of being refused.
    if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && at >= 0)
        count = std::min(count, size_t(std::max<off_t>(st.st_size - at, 0)));
    return limited(
        out, count, [&](size_t n) { return realCopyRange()(in, inOffset, out, outOffset, n, flags); });
}

namespace marlow2::test {

FullFileSystem::FullFileSystem(const QString &folder, qint64 bytesLeft)
{
    Full &f = full();
    std::lock_guard lock(f.mutex);
    Q_ASSERT(!f.armed.load());
    // Canonical, so symbolic links resolve the same way as the /proc/self/fd link targets do.
    f.folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString() + '/';
    // A folder that does not exist has an empty canonical path, which would leave just "/", and
    // that matches every file.
    Q_ASSERT(f.folder.size() > 1);
    f.left = bytesLeft;
    f.refused = 0;
    // Set last with release, so a writer that sees armed also sees the new folder and left.
    f.armed.store(true, std::memory_order_release);
}

FullFileSystem::~FullFileSystem()
{
    Full &f = full();
    std::lock_guard lock(f.mutex);
    f.armed.store(false, std::memory_order_release);
}

qint64 FullFileSystem::bytesLeft() const
{
    std::lock_guard lock(full().mutex);
    return full().left;
}

int FullFileSystem::refusedWrites() const
{
    std::lock_guard lock(full().mutex);
    return full().refused;
}

SmallTmpfs::SmallTmpfs(const QString &folder, qint64 size)
    : m_folder(QDir(folder).absolutePath())
{
    QDir().mkpath(m_folder);
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0755";
    if (::mount("marlow2-test", QFile::encodeName(m_folder).constData(), "tmpfs", 0, options.constData())
        != 0) {
        m_reason = QByteArray("a tmpfs cannot be mounted here (") + std::strerror(errno) + ")";
        return;
    }
    m_mounted = true;
}

SmallTmpfs::~SmallTmpfs()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallTmpfs::makeReadOnly()
{
    return m_mounted
        && ::mount("marlow2-test", QFile::encodeName(m_folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr)
        == 0;
}

qint64 SmallTmpfs::bytesFree() const
{
    struct statvfs st
    {
    };
    if (::statvfs(QFile::encodeName(m_folder).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool SmallTmpfs::fillLeaving(qint64 room)
{
    if (!m_mounted)
        return false;
    const QByteArray filler = QFile::encodeName(m_folder + QStringLiteral("/.filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray page(4096, 'f');
    while (bytesFree() > room) {
        // With 12288 bytes free and room 5000, the first write takes 4096 bytes, leaving 8192. The
        // second asks for 3192 bytes but uses a whole page, leaving 4096, which is at most 5000.
        const qint64 want = std::min<qint64>(page.size(), bytesFree() - room);
        // Calls the C library's write directly, so an armed seam on this folder cannot refuse the
        // filler.
        if (realWrite()(fd, page.constData(), size_t(want)) <= 0)
            break;
    }
    ::close(fd);
    return bytesFree() <= room;
}

FullDisk::FullDisk(bool tmpfs, const QString &folder)
    : m_folder(folder)
{
    if (tmpfs)
        m_tmpfs = std::make_unique<SmallTmpfs>(folder);
    // Covers the seam's folder; the tmpfs constructor has already made its own.
    QDir().mkpath(folder);
}

FullDisk::~FullDisk() = default;

bool FullDisk::ready() const
{
    return !m_tmpfs || m_tmpfs->mounted();
}

QByteArray FullDisk::reason() const
{
    return m_tmpfs ? m_tmpfs->reason() : QByteArray();
}

bool FullDisk::fill(qint64 room)
{
    if (m_tmpfs)
        return m_tmpfs->fillLeaving(room);
    // The old seam has to disarm before a new one arms, since the constructor asserts that none is
    // armed.
    m_seam.reset();
    m_seam = std::make_unique<FullFileSystem>(m_folder, room);
    return true;
}

void FullDisk::release()
{
    m_seam.reset();
}

} // namespace marlow2::test
