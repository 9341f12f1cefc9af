#pragma once

// Two ways for a test to meet a full file system.
//
// FullFileSystem (no root needed): while one lives, every file written inside its folder
// meets a file system with bytesLeft bytes free. The system calls themselves fail, as on a
// real full disk: write(2) and copy_file_range(2) take what still fits (a short write), then
// fail with ENOSPC, after the program's own buffered write has long returned. The test
// executable's write() stands in front of the C library's for this, so the program's code
// is run as it is. Link the test with marlow2_fullfilesystem.
//
// SmallTmpfs (root): a real tmpfs of a few pages mounted over a folder for the length of a
// test and filled until only a given room is left; unmounted when it goes. Where mounting is
// refused, mounted() is false and reason() says why, for QSKIP.
//
// FullDisk: a folder that a test makes full in either way, so one test runs on both.

#include <QByteArray>
#include <QString>

#include <memory>

namespace marlow2::test {

class FullFileSystem
{
public:
    explicit FullFileSystem(const QString &folder, qint64 bytesLeft = 0);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    // The room still left.
    qint64 bytesLeft() const;
    // How many writes found the file system full.
    int refusedWrites() const;
};

class SmallTmpfs
{
public:
    // Mounts a tmpfs of size bytes over folder (made when missing).
    SmallTmpfs(const QString &folder, qint64 size = qint64(256) << 10);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    QByteArray reason() const { return m_reason; }
    QString path() const { return m_folder; }

    // Fills the file system with a file of its own until only room bytes are free (rounded
    // down to whole pages: tmpfs counts pages). False when it cannot.
    bool fillLeaving(qint64 room);
    // Bytes free, as the file system reports them.
    qint64 bytesFree() const;
    // Mounts it again read-only (a card with its lock on, a read-only medium): nothing can
    // be written or made in it from now on, not even by root. False when it cannot.
    bool makeReadOnly();

private:
    QString m_folder;
    bool m_mounted = false;
    QByteArray m_reason;
};

class FullDisk
{
public:
    // The folder (made when missing) on a small tmpfs of its own, or left where it is for
    // the seam.
    FullDisk(bool tmpfs, const QString &folder);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // False (reason() says why, for QSKIP) when the tmpfs cannot be mounted.
    bool ready() const;
    QByteArray reason() const;
    // From now on only room bytes are free in the folder: the tmpfs filled, or the seam set.
    bool fill(qint64 room = 0);
    // The seam lets the writes through again; a filled tmpfs stays full.
    void release();

private:
    QString m_folder;
    std::unique_ptr<SmallTmpfs> m_tmpfs;
    std::unique_ptr<FullFileSystem> m_seam;
};

} // namespace marlow2::test
