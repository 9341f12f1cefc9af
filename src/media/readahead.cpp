#include "media/readahead.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace marlow2::media {

namespace {

// File systems that keep their files on a disk of this computer, or in its memory.
bool isLocalType(const QByteArray &type)
{
    static const QList<QByteArray> local { "ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "reiserfs",
        "zfs", "bcachefs", "tmpfs", "ramfs", "overlay" };
    return local.contains(type);
}

// Whether the block device dev is removable or hangs on a bus of removable media (a USB
// drive, a card reader), as the system's device tree tells.
bool isRemovableDisk(dev_t dev)
{
    const QByteArray node = "/sys/dev/block/" + QByteArray::number(major(dev)) + ':' + QByteArray::number(minor(dev));
    char resolved[PATH_MAX];
    if (!::realpath(node.constData(), resolved))
        return true; // not known: not taken as this computer's own
    const QByteArray device(resolved);
    for (const char *bus : { "/usb", "/mmc", "/memstick", "/firewire" }) {
        if (device.contains(bus))
            return true;
    }
    // A partition tells it by its disk.
    for (const QByteArray &flag : { QByteArray(device + "/removable"), QByteArray(device + "/../removable") }) {
        QFile file(QFile::decodeName(flag));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed() != "0";
    }
    return false;
}

} // namespace

bool onOwnDisk(int fd)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return false;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray device = QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
    // id parent major:minor root mountpoint options [optional...] - fstype source options
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size() || fields.at(2) != device)
            continue;
        if (!isLocalType(fields.at(dash + 1)))
            return false;
        // A disk's file system is asked about its disk; one of memory, or of several disks,
        // has no one disk to ask.
        struct stat source
        {
        };
        const QByteArray from = fields.at(dash + 2);
        if (from.startsWith("/dev/") && ::stat(from.constData(), &source) == 0 && S_ISBLK(source.st_mode))
            return !isRemovableDisk(source.st_rdev);
        return major(st.st_dev) == 0 || !isRemovableDisk(st.st_dev);
    }
    return false;
}

ReadAhead::ReadAhead(int fd, qint64 size, qint64 memory)
    : m_fd(fd)
    , m_size(size)
    , m_piece(std::clamp<qint64>(memory / 64, 4096, qint64(1) << 20))
    , m_capacity(int(std::max<qint64>(memory / m_piece, 8)))
    , m_ahead(m_capacity / 2)
{
    struct statfs fs
    {
    };
    m_inMemory = ::fstatfs(fd, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
    // Mapped only to be asked which of its pages the system's cache holds (never read through).
    if (size > 0) {
        m_map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
        if (m_map == MAP_FAILED)
            m_map = nullptr;
    }
}

ReadAhead::~ReadAhead()
{
    if (m_map)
        ::munmap(m_map, size_t(m_size));
    ::close(m_fd);
}

bool ReadAhead::readPiece(qint64 index, std::unique_lock<std::mutex> &lock)
{
    const qint64 start = index * m_piece;
    std::vector<char> bytes(size_t(std::min(m_piece, m_size - start)));
    lock.unlock();
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(m_fd, bytes.data() + done, bytes.size() - done, off_t(start + qint64(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO; // cut short since it was opened
            break;
        }
        done += size_t(n);
    }
    lock.lock();
    if (error) {
        m_error = error;
    } else {
        m_bytesRead += qint64(done);
        m_pieces[index] = std::move(bytes);
        m_lastUse[index] = ++m_uses;
        std::erase(m_asked, index);
    }
    m_changed.notify_all();
    return !error;
}

bool ReadAhead::readEnds(int *error)
{
    std::unique_lock lock(m_mutex);
    const qint64 count = pieceCount();
    const qint64 each = std::max<qint64>(m_ahead / 2, 1);
    std::vector<qint64> ends;
    for (qint64 i = 0; i < std::min(each, count); ++i)
        ends.push_back(i);
    for (qint64 i = std::max(each, count - each); i < count; ++i)
        ends.push_back(i);
    for (const qint64 i : ends) {
        if (!makeRoom() || !readPiece(i, lock)) {
            *error = m_error ? m_error : ENOMEM;
            return false;
        }
    }
    return true;
}

qint64 ReadAhead::nextPiece() const
{
    for (const qint64 index : m_asked) {
        if (!m_pieces.contains(index))
            return index;
    }
    for (qint64 i = m_at; i < std::min(m_at + m_ahead, pieceCount()); ++i) {
        if (!m_pieces.contains(i))
            return i;
    }
    return -1;
}

bool ReadAhead::makeRoom()
{
    if (m_pieces.size() < size_t(m_capacity))
        return true;
    // The piece used longest ago that no read waits for and that lies not just ahead.
    qint64 oldest = -1;
    for (const auto &[index, use] : m_lastUse) {
        const bool wanted = (index >= m_at && index < m_at + m_ahead)
            || std::find(m_asked.cbegin(), m_asked.cend(), index) != m_asked.cend();
        if (!wanted && (oldest < 0 || use < m_lastUse.at(oldest)))
            oldest = index;
    }
    if (oldest < 0)
        return false;
    m_pieces.erase(oldest);
    m_lastUse.erase(oldest);
    return true;
}

void ReadAhead::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_ended) {
        const qint64 next = m_error ? -1 : nextPiece();
        if (next < 0 || !makeRoom()) {
            m_changed.wait(lock);
            continue;
        }
        readPiece(next, lock);
    }
}

qint64 ReadAhead::bytesRead() const
{
    std::lock_guard lock(m_mutex);
    return m_bytesRead;
}

bool ReadAhead::copyCached(qint64 pos, char *data, qint64 length) const
{
    // Read only where the system's cache holds every page of the bytes: a read of a page it
    // lacks would start the disk's read on this thread, and with it the file system's own
    // reads of where the file lies, which wait on the disk even when the read is told not to.
    if (!m_map)
        return false;
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 start = pos / page * page;
    std::vector<unsigned char> resident(size_t((pos + length - start + page - 1) / page));
    if (::mincore(static_cast<char *>(m_map) + start, size_t(pos + length - start), resident.data()) != 0)
        return false;
    if (std::any_of(resident.cbegin(), resident.cend(), [](unsigned char flags) { return !(flags & 1); }))
        return false;
    // RWF_NOWAIT: a page let go of since is not waited for either (EAGAIN). A file system of
    // memory, which keeps its files nowhere else and knows no such read, is read as it is.
    qint64 done = 0;
    while (done < length) {
        iovec part { data + done, size_t(length - done) };
        const ssize_t n = ::preadv2(m_fd, &part, 1, off_t(pos + done), m_inMemory ? 0 : RWF_NOWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

qint64 ReadAhead::copy(qint64 pos, char *data, qint64 length, int waitMs)
{
    length = std::min(length, m_size - pos);
    if (pos < 0 || length <= 0)
        return 0;
    const qint64 first = pos / m_piece;
    const qint64 last = (pos + length - 1) / m_piece;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::unique_lock lock(m_mutex);
    // Bytes not read yet are taken from the system's cache of the file where it holds them all
    // (a local copy just written, pages the reader has just read in): once before any wait,
    // and once the wait has passed, so that a reader kept from running by a busy machine ends
    // no movie. What the cache does not hold is never waited for here.
    const auto fromCache = [&](qint64 missing) {
        lock.unlock();
        const bool cached = copyCached(pos, data, length);
        lock.lock();
        if (!cached)
            return false;
        std::erase(m_asked, missing);
        m_at = (pos + length) / m_piece;
        m_changed.notify_all();
        return true;
    };
    bool cacheAsked = false;
    // Piece by piece, each as it comes in: a read longer than the memory held is copied whole
    // too, the pieces behind it making room for those ahead.
    for (qint64 i = first; i <= last; ++i) {
        m_at = i;
        while (!m_pieces.contains(i)) {
            if (std::find(m_asked.cbegin(), m_asked.cend(), i) == m_asked.cend())
                m_asked.push_back(i);
            m_changed.notify_all();
            if (m_error) {
                std::erase(m_asked, i);
                return 0; // the file cannot be read there
            }
            if (!std::exchange(cacheAsked, true)) {
                if (fromCache(i))
                    return length;
                continue;
            }
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && !m_pieces.contains(i)) {
                if (fromCache(i))
                    return length;
                std::erase(m_asked, i);
                return 0; // all or nothing: the back end takes a short read for the whole
            }
        }
        const std::vector<char> &bytes = m_pieces.at(i);
        const qint64 from = std::max(pos, i * m_piece);
        const qint64 to = std::min(pos + length, i * m_piece + qint64(bytes.size()));
        std::memcpy(data + (from - pos), bytes.data() + (from - i * m_piece), size_t(to - from));
        m_lastUse[i] = ++m_uses;
    }
    // Read on from where this read ends.
    m_at = (pos + length) / m_piece;
    m_changed.notify_all();
    return length;
}

void ReadAhead::expect(qint64 pos)
{
    std::lock_guard lock(m_mutex);
    m_at = std::clamp<qint64>(pos / m_piece, 0, std::max<qint64>(pieceCount() - 1, 0));
    m_changed.notify_all();
}

void ReadAhead::end()
{
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

ReadAheadDevice::ReadAheadDevice(std::shared_ptr<ReadAhead> file)
    : m_file(std::move(file))
{ }

ReadAheadDevice::~ReadAheadDevice()
{
    m_file->end();
}

bool ReadAheadDevice::seek(qint64 pos)
{
    if (!QIODevice::seek(pos))
        return false;
    m_file->expect(pos);
    return true;
}

qint64 ReadAheadDevice::readData(char *data, qint64 maxSize)
{
    return m_file->copy(pos(), data, maxSize, ReadAhead::missWaitMs);
}

} // namespace marlow2::media
