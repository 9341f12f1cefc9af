/*
 * Keeps the state a run's threads share and hands it out only under locks. prepare runs first, on
 * the run's thread: it reads the source sizes, opens each target folder once and sweeps old
 * temporaries. Workers then loop take, copy, addProgress, mayName, settle, release, while small
 * written files collect in the group (addToGroup, takeGroup) under its own lock. cancelNow and
 * refuse end the run early. tell queues calls for the owner's thread, which deliverTold makes in
 * order.
 */
#include "deploy/copyrun.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace marlow2 {

void CopyEngine::Run::prepare()
{
    m_sizes.reserve(m_setup.jobs.size());
    for (const CopyJob &job : std::as_const(m_setup.jobs)) {
        struct stat st
        {
        };
        const bool file
            = ::stat(QFile::encodeName(job.source).constData(), &st) == 0 && S_ISREG(st.st_mode);
        // Anything but a regular file counts as 0 bytes here; copying it fails later as a source,
        // so the total counts only bytes that can be copied.
        m_sizes.append(file ? qint64(st.st_size) : 0);
        m_total += m_sizes.last();
        // Each folder written is opened once, from the folder chosen above it (or as it
        // is, with none), and kept for the run: its files are made, renamed and removed
        // through it.
        const std::pair key { QFileInfo(job.destination).path(), job.within };
        // Jobs with the same destination folder and the same within share one TargetFolder, so
        // that folder is opened and swept once for the whole run.
        if (m_folders.count(key) == 0) {
            const std::shared_ptr<ChosenFolders> &chosen = m_setup.chosen;
            m_folders.emplace(key,
                chosen && !job.within.isEmpty()
                    ? std::make_shared<const TargetFolder>(chosen->open(job.within), key.first, false, m_setup.written)
                    : std::make_shared<const TargetFolder>(
                          job.within.isEmpty() ? key.first : job.within, key.first, false, m_setup.written));
        }
    }
    for (const auto &[key, folder] : m_folders) {
        if (m_cancel)
            break;
        // Temporaries the medium would not let go are kept for the results; a cancel stops the
        // sweep before its next folder.
        m_sweptKept << folder->removeLeftoverTemporaries();
    }
    m_groupFiles = groupFilesFor(m_setup.workers);
}

std::shared_ptr<const TargetFolder> CopyEngine::Run::folderOf(int index) const
{
    const CopyJob &copy = job(index);
    return m_folders.at({ QFileInfo(copy.destination).path(), copy.within });
}

std::optional<CopyEngine::Run::Ticket> CopyEngine::Run::take()
{
    std::unique_lock lock(m_mutex);
    // A large file waits until nothing else is running, and while it runs no other file is taken.
    // For example, with two 1 MiB files running and a 20 MiB file next, take blocks until both are
    // released.
    m_changed.wait(lock, [&] {
        return over() || (!m_largeRunning && (m_running == 0 || m_sizes.at(m_next) <= kSmallFile));
    });
    if (over())
        return std::nullopt;
    const Ticket ticket { m_next, m_sizes.at(m_next) > kSmallFile };
    ++m_next;
    ++m_running;
    m_largeRunning = ticket.large;
    return ticket;
}

void CopyEngine::Run::release(const Ticket &ticket)
{
    {
        std::lock_guard lock(m_mutex);
        --m_running;
        if (ticket.large)
            m_largeRunning = false;
    }
    // Notified outside the lock; this wakes workers in take that are waiting for a large file to
    // end or for room to start one.
    m_changed.notify_all();
}

void CopyEngine::Run::addProgress(qint64 bytes, const std::function<void(qint64 allDone)> &report)
{
    std::lock_guard lock(m_mutex);
    m_allDone += bytes;
    // The report runs under the lock, so allDone values are reported in increasing order even when
    // several workers add at once.
    report(m_allDone);
}

bool CopyEngine::Run::mayName(int index)
{
    std::lock_guard lock(m_mutex);
    if (m_cancel)
        return false;
    // Recorded so that abandon can return the files whose rename may still finish after the
    // cancel.
    m_naming.push_back(index);
    return true;
}

void CopyEngine::Run::settle(int index, const CopyResult &result)
{
    // Computed before taking the lock, because stopsEveryLaterFile may stat and access the target
    // folder on a slow medium.
    const bool stops
        = m_setup.rule == StopOnTargetFailure && stopsEveryLaterFile(result, job(index).destination);
    {
        std::lock_guard lock(m_mutex);
        m_results[size_t(index)] = result;
        m_naming.erase(std::remove(m_naming.begin(), m_naming.end(), index), m_naming.end());
        m_stopped = m_stopped || stops;
    }
    // Only a stop changes what take waits on, so other results wake no one.
    if (stops)
        m_changed.notify_all();
}

QList<CopyResult> CopyEngine::Run::cancelNow(QList<int> *naming)
{
    QList<CopyResult> results;
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
        // Only abandon passes naming; it needs the snapshot of results taken at the moment of the
        // cancel.
        if (naming) {
            *naming = QList<int>(m_naming.begin(), m_naming.end());
            results = QList<CopyResult>(m_results.begin(), m_results.end());
        }
    }
    m_changed.notify_all();
    return results;
}

void CopyEngine::Run::refuse(const QString &reason)
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    // Every job fails with the same reason, including any not yet reached.
    for (CopyResult &result : m_results) {
        result.status = CopyResult::TargetFailed;
        result.error = reason;
    }
}

std::vector<CopyEngine::Written> CopyEngine::Run::addToGroup(Written written)
{
    std::lock_guard lock(m_groupMutex);
    m_groupBytes += written.result.bytes;
    m_group.push_back(std::move(written));
    // The group is returned for committing once it holds m_groupFiles files or kGroupBytes bytes;
    // 64 files of 8 MiB reach 512 MiB on the 64th.
    if (m_group.size() < m_groupFiles && m_groupBytes < kGroupBytes)
        return {};
    return takeGroupLocked();
}

std::vector<CopyEngine::Written> CopyEngine::Run::takeGroup()
{
    std::lock_guard lock(m_groupMutex);
    return takeGroupLocked();
}

void CopyEngine::Run::tell(std::function<void(CopyEngine *)> call)
{
    {
        std::lock_guard lock(m_toldMutex);
        // Calls already waiting have an answer on its way, which takes this one too.
        const bool waiting = !m_told.empty();
        m_told.push_back(std::move(call));
        if (waiting)
            return;
    }
    postTold();
}

std::vector<CopyEngine::Written> CopyEngine::Run::takeGroupLocked()
{
    m_groupBytes = 0;
    return std::exchange(m_group, {});
}

void CopyEngine::Run::postTold()
{
    answer([this](CopyEngine *engine) { deliverTold(engine); });
}

void CopyEngine::Run::deliverTold(CopyEngine *engine)
{
    std::vector<std::function<void(CopyEngine *)>> calls;
    bool more = false;
    {
        std::lock_guard lock(m_toldMutex);
        const size_t n = std::min(m_told.size(), kToldAtOnce);
        calls.assign(std::make_move_iterator(m_told.begin()), std::make_move_iterator(m_told.begin() + n));
        m_told.erase(m_told.begin(), m_told.begin() + n);
        more = !m_told.empty();
    }
    // The next batch is posted before this batch runs, and it runs after it on the owner's thread,
    // so calls keep the order they were told in.
    if (more)
        postTold();
    for (const auto &call : calls) {
        // A call may end the run's wish (abandon): no later call is made.
        if (!wanted())
            return;
        call(engine);
    }
}

} // namespace marlow2
