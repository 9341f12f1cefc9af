/*
 * Runs the write-back thread of a run's large files. Workers hand it chunk steps through
 * startWrite and whole files through commit. push queues each step under the lock and wakes the
 * thread. loop takes the steps in the order handed over: it starts a chunk's write-back, or syncs
 * and renames a file through commitFile. finishAll lets the thread end only after the queue is
 * empty.
 */
#include "deploy/copywriteback.h"

#include "deploy/copyrun.h"

#include <chrono>
#include <fcntl.h>

namespace marlow2 {

bool CopyEngine::WriteBack::start()
{
    m_thread = startThread(CopyEngine::writeBackThread, [this] { loop(); });
    return static_cast<bool>(m_thread);
}

void CopyEngine::WriteBack::startWrite(const std::shared_ptr<File> &file, qint64 offset, qint64 length)
{
    std::unique_lock lock(m_mutex);
    // Re-checks every 50 ms, and stops waiting once the run is cancelled, so a full queue never
    // holds a cancelled worker.
    while (m_queuedBytes > kLead && !m_run.cancelled())
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    m_queuedBytes += length;
    push(lock, { file, offset, length, {} });
}

void CopyEngine::WriteBack::commit(Written written)
{
    std::unique_lock lock(m_mutex);
    push(lock, { {}, 0, 0, std::move(written) });
}

void CopyEngine::WriteBack::finishAll()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread)
        m_thread.join();
}

void CopyEngine::WriteBack::push(std::unique_lock<std::mutex> &lock, Step step)
{
    m_steps.push_back(std::move(step));
    lock.unlock();
    m_changed.notify_all();
}

void CopyEngine::WriteBack::loop()
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ending || !m_steps.empty(); });
        // The queue can be empty here only once m_ending is set, so every queued step is done
        // before the thread returns.
        if (m_steps.empty())
            return;
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        lock.unlock();
        if (step.written) {
            finish(m_run, step.written->index, commitFile(m_run, *step.written, false));
        } else if (!step.file->abandoned && !m_run.cancelled()) {
            ::sync_file_range(step.file->fd, step.offset, step.length, SYNC_FILE_RANGE_WRITE);
        }
        // Chunk steps only: releasing the File here drops the thread's share of it. The queued
        // bytes then shrink, which wakes startWrite callers waiting on kLead.
        if (step.file) {
            step.file.reset();
            lock.lock();
            m_queuedBytes -= step.length;
            lock.unlock();
            m_changed.notify_all();
        }
    }
}

} // namespace marlow2
