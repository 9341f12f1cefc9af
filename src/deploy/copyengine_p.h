#pragma once

// What the steps of a copy share, inside the copy engine alone: the file a worker has written
// whole, a file system's one flush, and the result of a file that a cancel stopped.

#include "deploy/copyengine.h"

#include <functional>
#include <map>

namespace marlow2 {

// A file written whole under its temporary name, still open, not yet synced or renamed.
struct CopyEngine::Written
{
    int fd = -1;
    std::shared_ptr<const TargetFolder> folder; // the door of its folder
    QString temporary; // its name there
    quint64 opened = 0; // the order in which the copies' files were opened
    quint64 fileSystem = 0; // the file system that holds it (SyncCalls::fileSystemOf)
    int index = 0;
    CopyResult result;
};

namespace copysteps {

// Calls sync on fd again while it is interrupted: 0 or the system's error number.
int retrySync(const std::function<int(int)> &sync, int fd);

// The one way a whole file system is flushed (SyncCalls::fileSystem): once, through the first
// file or folder asked about on it; every later one on it is given the same answer. 0: the
// file system is on the medium, and nothing on it needs a sync of its own. Else the system's
// error number, refused (refusedSync) or not: then each file is synced on its own instead,
// a group's files each before its rename (commitGroup), and, where the flush was refused, every
// file and folder of the medium's final sync (syncToMedium).
class FileSystemFlushes
{
public:
    explicit FileSystemFlushes(const std::function<int(int)> &flush)
        : m_flush(flush)
    { }
    int answer(quint64 fileSystem, int fd)
    {
        const auto [at, first] = m_answers.try_emplace(fileSystem, 0);
        if (first)
            at->second = retrySync(m_flush, fd);
        return at->second;
    }

private:
    const std::function<int(int)> &m_flush;
    std::map<quint64, int> m_answers;
};

// The result of a file that a cancel stopped before it took its name, naming the temporaries
// the medium kept: an earlier copy's (keptBefore) and the one just removed (kept).
CopyResult cancelledResult(const QStringList &keptBefore = {}, const QString &kept = {});

} // namespace copysteps

} // namespace marlow2
