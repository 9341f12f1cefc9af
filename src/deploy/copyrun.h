#pragma once

// The run of a copy (CopyEngine::Run): what its threads share, each step under its lock.

#include "deploy/copyengine_p.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace marlow2 {

// What the threads of one run share: the task they run as. Every step takes the one lock and
// says which thread calls it; nothing else of the run is touched from two threads.
class CopyEngine::Run : public MediumTask<CopyEngine>
{
public:
    struct Ticket
    {
        int index = 0;
        bool large = false;
    };

    // What a run is given when it starts; none of it changes while it goes on.
    struct Setup
    {
        QList<CopyJob> jobs;
        StopRule rule = StopOnTargetFailure;
        int workers = 1;
        qint64 chunk = 0;
        TargetOpener opener;
        SyncCalls calls;
        std::shared_ptr<WrittenThisRun> written;
        std::shared_ptr<ChosenFolders> chosen; // the folders chosen, open, or none
    };

    Run(CopyEngine *engine, Setup setup)
        : MediumTask(engine)
        , m_setup(std::move(setup))
        , m_results(size_t(m_setup.jobs.size()))
    { }

    // The run's own thread, before any worker starts: the sources' sizes, which the owner's
    // thread never waits for, and the temporaries that an earlier run left in the folders
    // this one writes (a card pulled out, a crash): they are removed before any file of
    // this run is written there.
    void prepare();

    // The door of job index's folder: any thread, once prepare() has run.
    std::shared_ptr<const TargetFolder> folderOf(int index) const;

    // Fixed for the run: any thread.
    const Setup &setup() const { return m_setup; }
    int count() const { return int(m_setup.jobs.size()); }
    const CopyJob &job(int index) const { return m_setup.jobs.at(index); }
    qint64 size(int index) const { return m_sizes.at(index); }
    qint64 total() const { return m_total; }
    const std::atomic<bool> *cancelFlag() const { return &m_cancel; }

    // A worker: waits until the next file may start and takes it. Files start in order; a
    // large file starts only when nothing else is copied, and nothing starts beside it.
    // Nothing when no file is left for this worker: all taken, or the run stopped or
    // cancelled.
    std::optional<Ticket> take();

    // A worker: the file it took is written whole or has failed; the next may start.
    void release(const Ticket &ticket);

    // A worker: bytes of one of its files are done; the run's sum grows and report is told
    // it in the same step, so that the reports never go back.
    void addProgress(qint64 bytes, const std::function<void(qint64 allDone)> &report);

    // A worker or the write-back thread, just before it renames file index into place:
    // false once the run is cancelled, and the file is not to take its name. Until its
    // result is settled the rename counts as under way (see cancelNow).
    bool mayName(int index);

    // A worker: the result of a file it took. A result that stops the run stops it here,
    // before anyone hears of it, so that no file starts after it.
    void settle(int index, const CopyResult &result);

    // The owner's thread: no file starts after this, none takes its final name, and the one
    // under way stops at its next chunk (copyFile reads cancelFlag).
    void cancel() { cancelNow(nullptr); }
    // As cancel, and the results as they stand then: a file's final name given or refused,
    // with the files whose renames were under way in naming.
    QList<CopyResult> cancelNow(QList<int> *naming);
    bool cancelled() const { return m_cancel.load(); }

    // The owner's thread before the run's thread starts, or the run's thread before its
    // workers take any file: the run cannot be made (no thread for it), every file fails
    // with reason and none starts.
    void refuse(const QString &reason);

    // The owner's thread, once the run's threads have ended.
    // The leftovers of earlier runs that the medium would not let go are named with the first
    // file's result, under the names they have there.
    QList<CopyResult> results() const
    {
        QList<CopyResult> all(m_results.begin(), m_results.end());
        if (!all.isEmpty()) {
            for (const QString &path : m_sweptKept) {
                if (!all.first().leftBehind.contains(path))
                    all.first().leftBehind << path;
            }
        }
        return all;
    }

    // A worker: a small file written whole joins the run's group of files that wait for
    // their sync and rename, one group for all the workers, so that a flush of the file
    // system serves the files of every worker. The group once full (kGroupFiles for each
    // worker, or kGroupBytes), for this worker to commit; nothing otherwise.
    std::vector<Written> addToGroup(Written written);
    // A worker: the group as it stands, for this worker to commit.
    std::vector<Written> takeGroup();

    // Any of the run's threads: call(engine) on the engine's thread, after every call told
    // before it, while the run is wanted. The calls told while earlier ones still wait are
    // taken there together, up to kToldAtOnce at a time, by one posted answer: an answer
    // posted for each small file's start, progress and end had the workers and the engine's
    // thread waiting on each other for the event queue.
    void tell(std::function<void(CopyEngine *)> call);

private:
    static constexpr size_t kToldAtOnce = 64;

    std::vector<Written> takeGroupLocked();

    // The answer that takes the calls told.
    void postTold();

    // The engine's thread: the calls told so far, in order, up to kToldAtOnce; the rest in
    // an answer of their own, so that other events are served between them.
    void deliverTold(CopyEngine *engine);

    bool over() const { return m_stopped || m_cancel || m_next >= count(); }

    const Setup m_setup;
    QList<qint64> m_sizes;
    // Filled by prepare(), before the workers start; only read afterwards.
    std::map<std::pair<QString, QString>, std::shared_ptr<const TargetFolder>> m_folders;
    QStringList m_sweptKept; // by prepare(), before any worker starts
    qint64 m_total = 0;
    std::atomic<bool> m_cancel { false }; // read without the lock by the copy's chunks

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // under m_mutex
    int m_next = 0; // the next file to start
    int m_running = 0; // files taken and not yet released
    bool m_largeRunning = false;
    bool m_stopped = false; // a target failure ended the run
    qint64 m_allDone = 0;
    std::vector<CopyResult> m_results;
    std::vector<int> m_naming; // files whose renames are under way

    // The files a group holds at most (groupFilesFor), set by prepare().
    size_t m_groupFiles = kGroupFiles;
    std::mutex m_groupMutex;
    // under m_groupMutex
    std::vector<Written> m_group;
    qint64 m_groupBytes = 0;

    std::mutex m_toldMutex;
    // under m_toldMutex
    // Calls told, not yet taken; while there are any, an answer that takes them is on its way.
    std::deque<std::function<void(CopyEngine *)>> m_told;
};

} // namespace marlow2
