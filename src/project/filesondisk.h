#pragma once

// What a window last read or wrote of a document's files, to tell when another hand (another
// window, another program) changed one of them on disk since: each file's presence, size
// and a hash of its bytes. The hash sees a change that keeps the size and falls within the
// file system's time stamp granularity (two saves within one second).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace marlow2 {

struct FileFingerprint
{
    bool exists = false;
    qint64 size = 0;
    QByteArray hash; // of the bytes; empty for a file that is not there or cannot be read

    // The file at path as it is now (it is read whole).
    static FileFingerprint of(const QString &path);
    bool operator==(const FileFingerprint &other) const = default;
};

class FilesOnDisk
{
public:
    // Forgets every file: nothing is taken as changed.
    void clear() { m_seen.clear(); }
    // Records each file as it is on disk now (after this window read or wrote it).
    void record(const QStringList &paths);
    // The same in two halves, for files read off the GUI thread: each file as it is on disk
    // now (any thread), and recording them.
    static QHash<QString, FileFingerprint> fingerprints(const QStringList &paths);
    void record(const QHash<QString, FileFingerprint> &files);
    bool isEmpty() const { return m_seen.isEmpty(); }
    // The recorded files that another hand changed since: there now, and not as recorded
    // (a file that is gone now is not counted: nothing of it would be replaced).
    QStringList changed() const;

private:
    QHash<QString, FileFingerprint> m_seen;
};

} // namespace marlow2
