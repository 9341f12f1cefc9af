// The workers of a run: each takes the next file, copies it, and puts the small files it
// wrote on the medium in groups.

#include "deploy/copyrun.h"
#include "deploy/copywriteback.h"

#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace marlow2 {

using copysteps::cancelledResult;
using copysteps::FileSystemFlushes;

size_t CopyEngine::groupFilesFor(int workers)
{
    // The process may hold more files open than its soft limit says, up to its hard limit:
    // the written files of a group are held open until their flush, and a group of a few
    // hundred files cost a flush of the whole file system (every other program's writes to
    // it included) each few dozen megabytes.
    static const rlim_t mayOpen = [] {
        struct rlimit limit
        {
        };
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return rlim_t(0);
        const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, rlim_t(kOpenFilesWanted));
        if (limit.rlim_cur < wanted) {
            struct rlimit raised = limit;
            raised.rlim_cur = wanted;
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
                limit = raised;
        }
        return limit.rlim_cur;
    }();
    // Half of what may be open, the rest left to the program and the other runs.
    const size_t least = kGroupFiles * size_t(qBound(1, workers, 4));
    return std::max(least, std::min(kGroupFilesMost, size_t(mayOpen / 2)));
}

void CopyEngine::work(Run &run, WriteBack &writeBack)
{
    while (const std::optional<Run::Ticket> ticket = run.take()) {
        const int i = ticket->index;
        run.tell([i, size = run.size(i)](CopyEngine *engine) { Q_EMIT engine->fileStarted(i, size); });
        qint64 reported = 0;
        Written written;
        // A large file's chunks are written back, and the file synced and renamed, by the
        // write-back thread; a small one's write-back starts here.
        std::shared_ptr<WriteBack::File> shared;
        const auto startWrite = [&](int fd, qint64 offset, qint64 length) {
            if (fd < 0) {
                // The copy so far was dropped (its source changed): a new one begins.
                if (shared)
                    shared->abandoned = true;
                shared.reset();
                return;
            }
            if (ticket->large && !shared) {
                const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
                if (own >= 0)
                    shared = std::make_shared<WriteBack::File>(own);
            }
            if (shared)
                writeBack.startWrite(shared, offset, length);
            else
                ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
        };
        CopyResult result = copyFile(
            run.job(i), run.folderOf(i), run.cancelFlag(),
            [&](qint64 done) {
                run.addProgress(done - reported, [&](qint64 allDone) {
                    run.tell([i, done, allDone, total = run.total()](CopyEngine *engine) {
                        Q_EMIT engine->progress(i, done, allDone, total);
                    });
                });
                reported = done;
            },
            startWrite, run.setup().chunk, run.setup().opener, &written);
        if (shared && written.fd < 0)
            shared->abandoned = true;
        shared.reset();
        if (written.fd >= 0) {
            written.index = i;
            written.result = result;
            if (ticket->large) {
                // The next file is copied while this one goes to the medium.
                writeBack.commit(std::move(written));
            } else {
                written.fileSystem = run.setup().calls.fileSystemOf(written.fd, written.temporary);
                std::vector<Written> full = run.addToGroup(std::move(written));
                commitGroup(run, full);
            }
        } else {
            std::vector<Written> group = run.takeGroup();
            commitGroup(run, group); // the results stay in order
            finish(run, i, result);
        }
        run.release(*ticket);
    }
}

void CopyEngine::commitGroup(Run &run, std::vector<Written> &group)
{
    // Cancelled: none of them takes its name, and their temporaries go.
    if (run.cancelled()) {
        for (Written &written : group)
            finish(run, written.index, cancelledResult(written.result.leftBehind, discardWritten(written)));
        group.clear();
        return;
    }
    // One flush of each file system the group touched, through the file of the group on it
    // that was opened first: when it succeeds (it reports any write-back error of that file
    // system since that file was opened), every file of the group on it is on the medium and
    // needs no sync of its own. A lone file, and every file of a file system whose flush
    // failed or was refused, is synced on its own.
    struct OnFileSystem
    {
        size_t files = 0;
        size_t firstOpened = 0;
    };
    std::map<quint64, OnFileSystem> fileSystems;
    for (size_t k = 0; k < group.size(); ++k) {
        const auto [at, first] = fileSystems.try_emplace(group[k].fileSystem, OnFileSystem { 0, k });
        ++at->second.files;
        if (group[k].opened < group[at->second.firstOpened].opened)
            at->second.firstOpened = k;
    }
    FileSystemFlushes flushes(run.setup().calls.fileSystem);
    std::vector<bool> synced(group.size(), false);
    for (size_t k = 0; k < group.size(); ++k) {
        const OnFileSystem &on = fileSystems.at(group[k].fileSystem);
        synced[k] = on.files > 1 && flushes.answer(group[k].fileSystem, group[on.firstOpened].fd) == 0;
    }
    for (size_t k = 0; k < group.size(); ++k)
        finish(run, group[k].index, commitFile(run, group[k], synced[k]));
    group.clear();
}

void CopyEngine::finish(Run &run, int index, const CopyResult &result)
{
    run.settle(index, result);
    run.tell([index, result](CopyEngine *engine) { Q_EMIT engine->fileFinished(index, result); });
}

} // namespace marlow2
