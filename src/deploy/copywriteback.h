#pragma once

// The write-back thread of a run's large files (CopyEngine::WriteBack) and its queue of steps.

#include "core/threadstart.h"
#include "deploy/copyengine_p.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace marlow2 {

// The write to the medium of a run's large files, on a thread of its own, so that the copy
// of the next chunk or file never waits for it: the worker copying a large file hands it each
// chunk as it is written, to start its write-back, and the file once it is whole, to sync,
// close and rename; the worker goes on with the next file meanwhile. Its steps run in the
// order they were handed over, so a file's chunks are all started before its sync.
class CopyEngine::WriteBack
{
public:
    // A file being copied, as the write-back thread holds it: its own descriptor, and whether
    // the copy gave it up (failed or cancelled), after which its chunks are not written.
    struct File
    {
        explicit File(int descriptor)
            : fd(descriptor)
        { }
        ~File() { ::close(fd); }
        const int fd;
        std::atomic<bool> abandoned { false };
    };

    explicit WriteBack(Run &run)
        : m_run(run)
    { }
    ~WriteBack() { finishAll(); }

    // The run's thread, before any worker starts, when the run has a large file: its thread.
    // False when none could be made.
    bool start();

    // A worker: start the write-back of length bytes of file at offset. Waits while the
    // chunks handed over and not yet started come to more than kLead, so that the copy does
    // not run far ahead of the medium.
    void startWrite(const std::shared_ptr<File> &file, qint64 offset, qint64 length);

    // A worker: file index is whole under its temporary name; sync, close and rename it, and
    // report its result.
    void commit(Written written);

    // The run's thread, once its workers are done: every step handed over is done.
    void finishAll();

private:
    static constexpr qint64 kLead = qint64(64) << 20;

    struct Step
    {
        std::shared_ptr<File> file; // a chunk to write back, or
        qint64 offset = 0;
        qint64 length = 0;
        std::optional<Written> written; // a whole file to sync and rename
    };

    void push(std::unique_lock<std::mutex> &lock, Step step);

    void loop();

    Run &m_run;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // under m_mutex
    std::deque<Step> m_steps;
    qint64 m_queuedBytes = 0;
    bool m_ending = false;
    StartedThread m_thread; // started with the run, for its large files
};

} // namespace marlow2
