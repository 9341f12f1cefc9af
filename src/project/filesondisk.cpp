/*
 * Fingerprints files by presence, size and a SHA-256 of their bytes, and reports which recorded
 * files now differ on disk. record keeps one fingerprint per path in m_seen, and a later record
 * replaces an earlier one. changed checks each path's size first and hashes the file only when its
 * size still matches.
 */
#include "project/filesondisk.h"

#include "core/sourcefile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace marlow2 {

namespace {

// Without withHash only presence and size are filled, the cheap check changed makes first;
// anything that is not a regular file keeps the default, not existing.
FileFingerprint fingerprint(const QString &path, bool withHash)
{
    FileFingerprint print;
    const QFileInfo info(path);
    if (!info.isFile())
        return print;
    print.exists = true;
    print.size = info.size();
    if (!withHash)
        return print;
    // A pipe put in the file's place meanwhile is not waited for.
    const int fd = openSourceFile(path, kAnySourceSize, EmptyFiles::Sent, nullptr);
    if (fd < 0)
        return print;
    QFile file;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // With AutoCloseHandle the QFile closes fd itself once open, so fd is closed here only when
    // open failed; a failed read leaves the hash empty.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) && hash.addData(&file))
        print.hash = hash.result();
    else if (!file.isOpen())
        ::close(fd);
    return print;
}

} // namespace

FileFingerprint FileFingerprint::of(const QString &path)
{
    return fingerprint(path, true);
}

void FilesOnDisk::record(const QStringList &paths)
{
    record(fingerprints(paths));
}

QHash<QString, FileFingerprint> FilesOnDisk::fingerprints(const QStringList &paths)
{
    QHash<QString, FileFingerprint> files;
    for (const QString &path : paths)
        files.insert(path, FileFingerprint::of(path));
    return files;
}

void FilesOnDisk::record(const QHash<QString, FileFingerprint> &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        m_seen.insert(it.key(), it.value());
}

QStringList FilesOnDisk::changed() const
{
    QStringList changed;
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it) {
        const FileFingerprint &seen = it.value();
        // The size alone tells most changes without reading the file.
        const FileFingerprint quick = fingerprint(it.key(), false);
        if (!quick.exists)
            continue;
        // A file absent when recorded counts as changed once present; an unreadable file now has
        // an empty hash and so differs from any recorded non-empty hash.
        if (!seen.exists || quick.size != seen.size || FileFingerprint::of(it.key()).hash != seen.hash)
            changed << it.key();
    }
    changed.sort();
    return changed;
}

} // namespace marlow2
