#include "deploy/copyengine.h"

#include "core/safefile.h"
#include "core/targetfolder.h"
#include "core/threadstart.h"
#include "core/visiblename.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace marlow2 {

namespace {

// Opens path to sync it: a folder, or a file (without waiting on a pipe); -1 with errno set.
// A link is refused unless follow is set (the folder the operator chose may be one).
int openForSync(const QString &path, bool folder, bool follow = false)
{
    return ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW) | (folder ? O_DIRECTORY : O_NONBLOCK));
}

// Removes a temporary that is not to take its name: empty, or its path when it may still be
// on the medium (a card that turned read-only keeps it; one pulled out or gone may), so that
// every unfinished file left is named.
QString removeTemporary(const TargetFolder *folder, const QString &temporary)
{
    if (temporary.isEmpty() || !folder)
        return QString();
    const int error = folder->remove(temporary);
    return error == 0 || error == ENOENT ? QString() : folder->pathOf(temporary);
}

// Calls sync on fd again while it is interrupted: 0 or the system's error number.
int retrySync(const std::function<int(int)> &sync, int fd)
{
    int done = 0;
    do
        done = sync(fd);
    while (done != 0 && errno == EINTR);
    return done == 0 ? 0 : errno;
}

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

// The number of the next copy's file to be opened (Written::opened).
std::atomic<quint64> nextOpened { 0 };

// Adds a temporary the medium kept (removeTemporary's answer) to those named in result.
void keepNamed(CopyResult &result, const QString &leftBehind)
{
    if (!leftBehind.isEmpty() && !result.leftBehind.contains(leftBehind))
        result.leftBehind << leftBehind;
}

// The result of a file that a cancel stopped before it took its name, naming the temporaries
// the medium kept: an earlier copy's (keptBefore) and the one just removed (kept).
CopyResult cancelledResult(const QStringList &keptBefore = {}, const QString &kept = {})
{
    CopyResult result;
    result.status = CopyResult::Cancelled;
    result.error = QStringLiteral("Cancelled");
    for (const QString &path : keptBefore)
        keepNamed(result, path);
    keepNamed(result, kept);
    return result;
}

} // namespace

bool CopyEngine::isTemporaryName(const QString &name)
{
    return marlow2::isTemporaryName(name);
}

QString CopyEngine::temporaryNameFor(const QString &finalPath, quint64 unique)
{
    return marlow2::temporaryNameFor(finalPath, unique);
}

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

bool CopyEngine::stopsEveryLaterFile(const CopyResult &result, const QString &destination)
{
    if (result.status != CopyResult::TargetFailed)
        return false;
    if (takesNoLaterFile(result.code))
        return true;
    const QByteArray folder = QFile::encodeName(QFileInfo(destination).path());
    struct stat st
    {
    };
    return ::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || ::access(folder.constData(), W_OK | X_OK) != 0;
}

// ---- the run and its threads ----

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
    void prepare()
    {
        m_sizes.reserve(m_setup.jobs.size());
        for (const CopyJob &job : std::as_const(m_setup.jobs)) {
            struct stat st
            {
            };
            const bool file
                = ::stat(QFile::encodeName(job.source).constData(), &st) == 0 && S_ISREG(st.st_mode);
            m_sizes.append(file ? qint64(st.st_size) : 0);
            m_total += m_sizes.last();
            // Each folder written is opened once, from the folder chosen above it (or as it
            // is, with none), and kept for the run: its files are made, renamed and removed
            // through it.
            const std::pair key { QFileInfo(job.destination).path(), job.within };
            if (m_folders.count(key) == 0) {
                m_folders.emplace(key,
                    std::make_shared<const TargetFolder>(
                        job.within.isEmpty() ? key.first : job.within, key.first, false, m_setup.written));
            }
        }
        for (const auto &[key, folder] : m_folders) {
            if (m_cancel)
                break;
            folder->removeLeftoverTemporaries();
        }
        m_groupFiles = groupFilesFor(m_setup.workers);
    }

    // The door of job index's folder: any thread, once prepare() has run.
    std::shared_ptr<const TargetFolder> folderOf(int index) const
    {
        const CopyJob &copy = job(index);
        return m_folders.at({ QFileInfo(copy.destination).path(), copy.within });
    }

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
    std::optional<Ticket> take()
    {
        std::unique_lock lock(m_mutex);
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

    // A worker: the file it took is written whole or has failed; the next may start.
    void release(const Ticket &ticket)
    {
        {
            std::lock_guard lock(m_mutex);
            --m_running;
            if (ticket.large)
                m_largeRunning = false;
        }
        m_changed.notify_all();
    }

    // A worker: bytes of one of its files are done; the run's sum grows and report is told
    // it in the same step, so that the reports never go back.
    void addProgress(qint64 bytes, const std::function<void(qint64 allDone)> &report)
    {
        std::lock_guard lock(m_mutex);
        m_allDone += bytes;
        report(m_allDone);
    }

    // A worker or the write-back thread, just before it renames file index into place:
    // false once the run is cancelled, and the file is not to take its name. Until its
    // result is settled the rename counts as under way (see cancelNow).
    bool mayName(int index)
    {
        std::lock_guard lock(m_mutex);
        if (m_cancel)
            return false;
        m_naming.push_back(index);
        return true;
    }

    // A worker: the result of a file it took. A result that stops the run stops it here,
    // before anyone hears of it, so that no file starts after it.
    void settle(int index, const CopyResult &result)
    {
        const bool stops
            = m_setup.rule == StopOnTargetFailure && stopsEveryLaterFile(result, job(index).destination);
        {
            std::lock_guard lock(m_mutex);
            m_results[size_t(index)] = result;
            m_naming.erase(std::remove(m_naming.begin(), m_naming.end(), index), m_naming.end());
            m_stopped = m_stopped || stops;
        }
        if (stops)
            m_changed.notify_all();
    }

    // The owner's thread: no file starts after this, none takes its final name, and the one
    // under way stops at its next chunk (copyFile reads cancelFlag).
    void cancel() { cancelNow(nullptr); }
    // As cancel, and the results as they stand then: a file's final name given or refused,
    // with the files whose renames were under way in naming.
    QList<CopyResult> cancelNow(QList<int> *naming)
    {
        QList<CopyResult> results;
        {
            std::lock_guard lock(m_mutex);
            m_cancel = true;
            if (naming) {
                *naming = QList<int>(m_naming.begin(), m_naming.end());
                results = QList<CopyResult>(m_results.begin(), m_results.end());
            }
        }
        m_changed.notify_all();
        return results;
    }
    bool cancelled() const { return m_cancel.load(); }

    // The owner's thread before the run's thread starts, or the run's thread before its
    // workers take any file: the run cannot be made (no thread for it), every file fails
    // with reason and none starts.
    void refuse(const QString &reason)
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        for (CopyResult &result : m_results) {
            result.status = CopyResult::TargetFailed;
            result.error = reason;
        }
    }

    // The owner's thread, once the run's threads have ended.
    QList<CopyResult> results() const { return QList<CopyResult>(m_results.begin(), m_results.end()); }

    // A worker: a small file written whole joins the run's group of files that wait for
    // their sync and rename, one group for all the workers, so that a flush of the file
    // system serves the files of every worker. The group once full (kGroupFiles for each
    // worker, or kGroupBytes), for this worker to commit; nothing otherwise.
    std::vector<Written> addToGroup(Written written)
    {
        std::lock_guard lock(m_groupMutex);
        m_groupBytes += written.result.bytes;
        m_group.push_back(std::move(written));
        if (m_group.size() < m_groupFiles && m_groupBytes < kGroupBytes)
            return {};
        return takeGroupLocked();
    }
    // A worker: the group as it stands, for this worker to commit.
    std::vector<Written> takeGroup()
    {
        std::lock_guard lock(m_groupMutex);
        return takeGroupLocked();
    }

    // Any of the run's threads: call(engine) on the engine's thread, after every call told
    // before it, while the run is wanted. The calls told while earlier ones still wait are
    // taken there together, up to kToldAtOnce at a time, by one posted answer: an answer
    // posted for each small file's start, progress and end had the workers and the engine's
    // thread waiting on each other for the event queue.
    void tell(std::function<void(CopyEngine *)> call)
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

private:
    static constexpr size_t kToldAtOnce = 64;

    std::vector<Written> takeGroupLocked()
    {
        m_groupBytes = 0;
        return std::exchange(m_group, {});
    }

    // The answer that takes the calls told.
    void postTold()
    {
        answer([this](CopyEngine *engine) { deliverTold(engine); });
    }

    // The engine's thread: the calls told so far, in order, up to kToldAtOnce; the rest in
    // an answer of their own, so that other events are served between them.
    void deliverTold(CopyEngine *engine)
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
        if (more)
            postTold();
        for (const auto &call : calls) {
            // A call may end the run's wish (abandon): no later call is made.
            if (!wanted())
                return;
            call(engine);
        }
    }

    bool over() const { return m_stopped || m_cancel || m_next >= count(); }

    const Setup m_setup;
    QList<qint64> m_sizes;
    // Filled by prepare(), before the workers start; only read afterwards.
    std::map<std::pair<QString, QString>, std::shared_ptr<const TargetFolder>> m_folders;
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
    bool start()
    {
        m_thread = startThread(CopyEngine::writeBackThread, [this] { loop(); });
        return static_cast<bool>(m_thread);
    }

    // A worker: start the write-back of length bytes of file at offset. Waits while the
    // chunks handed over and not yet started come to more than kLead, so that the copy does
    // not run far ahead of the medium.
    void startWrite(const std::shared_ptr<File> &file, qint64 offset, qint64 length)
    {
        std::unique_lock lock(m_mutex);
        while (m_queuedBytes > kLead && !m_run.cancelled())
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
        m_queuedBytes += length;
        push(lock, { file, offset, length, {} });
    }

    // A worker: file index is whole under its temporary name; sync, close and rename it, and
    // report its result.
    void commit(Written written)
    {
        std::unique_lock lock(m_mutex);
        push(lock, { {}, 0, 0, std::move(written) });
    }

    // The run's thread, once its workers are done: every step handed over is done.
    void finishAll()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        if (m_thread)
            m_thread.join();
    }

private:
    static constexpr qint64 kLead = qint64(64) << 20;

    struct Step
    {
        std::shared_ptr<File> file; // a chunk to write back, or
        qint64 offset = 0;
        qint64 length = 0;
        std::optional<Written> written; // a whole file to sync and rename
    };

    void push(std::unique_lock<std::mutex> &lock, Step step)
    {
        m_steps.push_back(std::move(step));
        lock.unlock();
        m_changed.notify_all();
    }

    void loop()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_ending || !m_steps.empty(); });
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
            if (step.file) {
                step.file.reset();
                lock.lock();
                m_queuedBytes -= step.length;
                lock.unlock();
                m_changed.notify_all();
            }
        }
    }

    Run &m_run;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // under m_mutex
    std::deque<Step> m_steps;
    qint64 m_queuedBytes = 0;
    bool m_ending = false;
    StartedThread m_thread; // started with the run, for its large files
};

CopyEngine::CopyEngine(QObject *parent)
    : QObject(parent)
    , m_calls(systemSyncCalls())
{
    qRegisterMetaType<marlow2::CopyResult>();
}

CopyEngine::~CopyEngine()
{
    // Neither the run nor the sync is waited for: a medium that does not answer holds their
    // threads alone.
    if (m_run)
        m_run->cancel();
}

int CopyEngine::copiedCount() const
{
    int n = 0;
    for (const CopyResult &r : m_results)
        n += r.status == CopyResult::Copied ? 1 : 0;
    return n;
}

bool CopyEngine::start(const QList<CopyJob> &jobs, StopRule rule)
{
    if (m_run)
        return false;
    m_results = QList<CopyResult>(jobs.size());
    m_run = makeTask<Run>(this,
        Run::Setup { jobs, rule, m_workers, m_chunk, m_opener, m_calls,
            m_written ? m_written : std::make_shared<WrittenThisRun>() });
    const bool started = startMediumTask(m_run, [](Run &run) {
        run.prepare();
        {
            WriteBack writeBack(run);
            // The run's helpers are its own: it joins them, and nothing joins it. Every thread
            // the run needs is made before any file starts: a run that cannot have one copies
            // nothing, each file failing for want of a thread.
            bool large = false;
            for (int i = 0; i < run.count(); ++i)
                large = large || run.size(i) > kSmallFile;
            bool made = !large || writeBack.start();
            std::promise<bool> allMade;
            const std::shared_future<bool> begin = allMade.get_future().share();
            std::vector<StartedThread> helpers;
            for (int n = 1; made && n < run.setup().workers && n < run.count(); ++n) {
                helpers.push_back(startThread(workerThread, [&run, &writeBack, begin] {
                    if (begin.get())
                        work(run, writeBack);
                }));
                made = static_cast<bool>(helpers.back());
            }
            allMade.set_value(made);
            if (made)
                work(run, writeBack);
            else
                run.refuse(mediumThreadRefusedReason());
            for (StartedThread &helper : helpers) {
                if (helper)
                    helper.join();
            }
            // What the workers left in the group, once the last of them has ended: one flush
            // for all of it, rather than one for the first worker to end and a file or two
            // synced alone for each of the others.
            std::vector<Written> rest = run.takeGroup();
            commitGroup(run, rest);
            writeBack.finishAll();
        }
        run.tell([run = &run](CopyEngine *engine) { engine->runEnded(run); });
    });
    if (!started) {
        // No thread: nothing was copied, each file says why, and the run ends as it would.
        m_run->refuse(mediumThreadRefusedReason());
        Run *run = m_run.get();
        QMetaObject::invokeMethod(this, [this, run] { runEnded(run); }, Qt::QueuedConnection);
    }
    return true;
}

void CopyEngine::cancel()
{
    if (m_run)
        m_run->cancel();
}

QList<int> CopyEngine::abandon()
{
    QList<int> naming;
    if (!m_run)
        return naming;
    const TaskHandle<Run> run = std::move(m_run);
    m_results = run->cancelNow(&naming);
    return naming;
}

void CopyEngine::runEnded(Run *run)
{
    if (m_run.get() != run)
        return;
    const TaskHandle<Run> ended = std::move(m_run);
    m_results = ended->results();
    Q_EMIT finished(ended->cancelled());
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

// ---- the sync of the medium ----

namespace {

// The type of a file system run by a FUSE server (statfs's f_type).
constexpr decltype(statfs::f_type) kFuseSuperMagic = 0x65735546;

// A file system's sync that cannot be had here (not an error of the medium): each file and
// folder is synced on its own instead.
bool refusedSync(int error)
{
    return error == EPERM || error == EACCES || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}

struct MediumFailure
{
    QString path;
    int error = 0;
};

// Syncs path whole (a file or a folder) with sync: 0 or the system's error number.
int syncWhole(const QString &path, bool folder, const std::function<int(int)> &sync, bool follow = false)
{
    const int fd = openForSync(path, folder, follow);
    if (fd < 0)
        return errno;
    const int error = retrySync(sync, fd);
    ::close(fd);
    return error;
}

// The work of syncMedium, on its own thread.
MediumFailure syncToMedium(const CopyEngine::SyncCalls &calls, const QStringList &folders,
    const QStringList &files, const QString &chosen)
{
    // Each file system once, through the first folder that lies on it.
    FileSystemFlushes flushes(calls.fileSystem);
    bool refused = false;
    for (const QString &folder : folders) {
        const int fd = openForSync(folder, true, folder == chosen);
        if (fd < 0)
            return { folder, errno };
        const int error = flushes.answer(calls.fileSystemOf(fd, folder), fd);
        ::close(fd);
        if (refusedSync(error))
            refused = true;
        else if (error != 0)
            return { folder, error };
    }
    if (!refused)
        return {};
    // Refused: each file and each folder on its own, as the copy syncs a file of a group
    // whose file system could not be flushed.
    for (const QString &file : files) {
        if (const int error = syncWhole(file, false, calls.whole))
            return { file, error };
    }
    for (const QString &folder : folders) {
        if (const int error = syncWhole(folder, true, calls.whole, folder == chosen))
            return { folder, error };
    }
    return {};
}

} // namespace

void CopyEngine::syncMedium(const QStringList &folders, const QStringList &files, const QString &chosen)
{
    abandonMediumSync();
    m_mediumSync = askMedium(
        this,
        [calls = m_calls, folders, files, chosen] { return syncToMedium(calls, folders, files, chosen); },
        [](CopyEngine *engine, const MediumFailure &failure) {
            engine->m_mediumSync.reset();
            Q_EMIT engine->mediumSynced(failure.path, failure.error);
        });
    if (!m_mediumSync->wanted()) {
        // No thread to ask the medium with: nothing is known to be on it.
        m_mediumSync.reset();
        const QString path = folders.value(0);
        QMetaObject::invokeMethod(
            this, [this, path] { Q_EMIT mediumSynced(path, noThread); }, Qt::QueuedConnection);
    }
}

void CopyEngine::abandonMediumSync()
{
    m_mediumSync.reset();
}

CopyEngine::SyncCalls CopyEngine::systemSyncCalls()
{
    SyncCalls calls;
    calls.data = [](int fd) { return ::fdatasync(fd); };
    calls.whole = [](int fd) { return ::fsync(fd); };
    calls.fileSystem = [](int fd) {
        // A file system run by a FUSE server is not asked anything by syncfs (the kernel
        // keeps that request to itself): the server's medium (a drive of a FUSE driver, a
        // share, an sshfs folder) would not be synced at all. Refused, so that each file and
        // folder is synced on its own, which the server is asked.
        struct statfs st
        {
        };
        if (::fstatfs(fd, &st) == 0 && st.f_type == kFuseSuperMagic) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return ::syncfs(fd);
    };
    calls.fileSystemOf = [](int fd, const QString &) -> quint64 {
        struct stat st
        {
        };
        return ::fstat(fd, &st) == 0 ? quint64(st.st_dev) : 0;
    };
    return calls;
}

CopyResult CopyEngine::copyFile(const CopyJob &job, const std::shared_ptr<const TargetFolder> &folder,
    const std::atomic<bool> *cancel,
    const std::function<void(qint64)> &progress, const StartWrite &startWrite, qint64 chunk,
    const TargetOpener &opener, Written *written)
{
    // The progress of a second copy shows only once it has passed the first's: it never goes
    // back.
    qint64 shown = 0;
    const auto forward = [&](qint64 done) {
        if (done > shown) {
            shown = done;
            if (progress)
                progress(done);
        }
    };
    bool changed = false;
    CopyResult result = copyOnce(job, folder, cancel, forward, startWrite, chunk, opener, written, &changed);
    if (!changed)
        return result;
    startWrite(-1, 0, 0);
    // The first copy's temporary, if the medium kept it, is named with the second's result.
    const QStringList first = result.leftBehind;
    result = copyOnce(job, folder, cancel, forward, startWrite, chunk, opener, written, &changed);
    if (changed)
        startWrite(-1, 0, 0);
    for (const QString &kept : first)
        keepNamed(result, kept);
    return result;
}

namespace {

// A source's failure, naming the source: "B2.jpg - Input/output error" would read as the
// target's.
QString sourceFailure(const QString &source, int code)
{
    return sourceRefusal(source, SourceJudgement { SourceFault::Unreadable, code });
}

} // namespace

CopyResult CopyEngine::copyOnce(const CopyJob &job, const std::shared_ptr<const TargetFolder> &folder,
    const std::atomic<bool> *cancel,
    const std::function<void(qint64)> &progress, const StartWrite &startWrite, qint64 chunk,
    const TargetOpener &opener, Written *written, bool *changed)
{
    *changed = false;
    CopyResult result;
    const auto refuse = [&](const SourceJudgement &judgement) {
        result.status = CopyResult::SourceFailed;
        result.error = sourceRefusal(job.source, judgement);
        result.code = judgement.code;
        return result;
    };
    SourceJudgement judged;
    const int in = openSourceFile(job.source, kAnySourceSize, job.empty, &judged);
    if (in < 0)
        return refuse(judged);
    SourceIdentity before;
    if (const int error = sourceIdentityOf(in, &before)) {
        ::close(in);
        result.status = CopyResult::SourceFailed;
        result.error = sourceFailure(job.source, error);
        return result;
    }

    // No temporary is made once the copy is cancelled.
    if (cancel && cancel->load()) {
        ::close(in);
        return cancelledResult();
    }
    QString temporary;
    QString why;
    const QString finalName = QFileInfo(job.destination).fileName();
    int out = -1;
    if (opener) {
        out = opener(job.destination, &temporary);
        temporary = temporary.isEmpty() ? QString() : QFileInfo(temporary).fileName();
    } else if (!folder->isOpen()) {
        // A link in place of a folder on the way is named; any other failure is the system's.
        const FolderWithin &opened = folder->opened();
        if (!opened.link.isEmpty())
            why = linkRefusal(opened.link);
        errno = opened.error;
    } else if (folder->isLink(finalName)) {
        // Refused before a byte is written; one put there later is refused at the rename.
        why = linkNotWrittenThrough();
        errno = ELOOP;
    } else {
        QString kept;
        out = folder->createTemporary(finalName, job.ownerOnly, &temporary, &kept);
        const int error = errno;
        keepNamed(result, kept);
        errno = error;
    }
    const quint64 opened = nextOpened++;
    if (out < 0) {
        const int error = errno;
        ::close(in);
        result.status = CopyResult::TargetFailed;
        result.error = why.isEmpty() ? systemErrorText(error) : why;
        result.code = error;
        return result;
    }

    // Removes the temporary file and returns the failure; fail closes both files first.
    auto discard = [&](CopyResult::Status status, int code) {
        keepNamed(result, removeTemporary(folder.get(), temporary));
        result.status = status;
        result.error = code ? systemErrorText(code) : QStringLiteral("Cancelled");
        if (status == CopyResult::SourceFailed)
            result.error = sourceFailure(job.source, code);
        result.code = code;
        return result;
    };
    auto fail = [&](CopyResult::Status status, int code) {
        ::close(in);
        ::close(out);
        return discard(status, code);
    };

    bool kernelCopy = true;
    QByteArray buffer;
    qint64 done = 0;
    // How far ahead the source has been asked for (a large file's only).
    qint64 askedUpTo = before.size > kSmallFile ? 0 : before.size;
    for (;;) {
        if (cancel && cancel->load())
            return fail(CopyResult::Cancelled, 0);
        // A large source is asked for well ahead of the copy, so that its disk always has
        // reads queued: with only the kernel's own read-ahead in flight, cold reads of a large
        // file went about half as fast.
        if (askedUpTo < before.size && askedUpTo < done + kReadAhead / 2) {
            ::posix_fadvise(in, askedUpTo, kReadAhead, POSIX_FADV_WILLNEED);
            askedUpTo += kReadAhead;
        }
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(chunk), 0);
            if (n < 0
                && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
                    || errno == EPERM || errno == ETXTBSY)
                && done == 0) {
                kernelCopy = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // A read failure of the source or a write failure of the target: tell
                // which by trying the source alone.
                const int error = errno;
                char probe;
                if (::pread(in, &probe, 1, done) < 0)
                    return fail(CopyResult::SourceFailed, error);
                return fail(CopyResult::TargetFailed, error);
            }
        } else {
            if (buffer.isEmpty())
                buffer.resize(int(qMin<qint64>(chunk, qint64(4) << 20)));
            n = ::read(in, buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(CopyResult::SourceFailed, errno);
            if (n > 0) {
                if (const int code = writeWhole(out, buffer.constData(), n))
                    return fail(CopyResult::TargetFailed, code);
            }
        }
        if (n == 0)
            break;
        // Its write-back starts now, so the medium is kept busy while the copy goes on and
        // the sync before the rename finds little left to write.
        if (n > 0)
            startWrite(out, done, n);
        done += n;
        result.bytes = done;
        if (progress)
            progress(done);
    }
    // The source as it is now against what it was before its first byte was read: another
    // program may have cut it short, rewritten it or written more to it meanwhile, even
    // with its size and modification time put back (its change time tells).
    const SourceReadEnd end = judgeSourceReadEnd(in, before, done);
    if (end.code)
        return fail(CopyResult::SourceFailed, end.code);
    if (!end.whole) {
        fail(CopyResult::SourceFailed, 0);
        result.error = QStringLiteral("changed while it was copied");
        *changed = true;
        return result;
    }
    ::close(in);
    result.status = CopyResult::Copied;
    written->fd = out;
    written->folder = folder;
    written->temporary = temporary;
    written->opened = opened;
    return result;
}

QString CopyEngine::discardWritten(Written &written)
{
    ::close(written.fd);
    written.fd = -1;
    return removeTemporary(written.folder.get(), written.temporary);
}

CopyResult CopyEngine::commitFile(Run &run, Written &written, bool synced)
{
    // Cancelled: nothing more is asked of the medium for it but its removal.
    if (run.cancelled()) {
        return cancelledResult(written.result.leftBehind, discardWritten(written));
    }
    const CopyJob &job = run.job(written.index);
    CopyResult result = written.result;
    const int out = written.fd;
    written.fd = -1;
    // The temporary stays locked (another run's removal of leftovers passes it over) until it
    // has its final name or is removed: the lock goes with the last descriptor of the file.
    const int keeper = ::fcntl(out, F_DUPFD_CLOEXEC, 0);
    const auto release = [keeper] {
        if (keeper >= 0)
            ::close(keeper);
    };
    auto discard = [&](int code, const QString &why = QString()) {
        keepNamed(result, removeTemporary(written.folder.get(), written.temporary));
        release();
        result.status = CopyResult::TargetFailed;
        result.error = why.isEmpty() ? systemErrorText(code) : why;
        result.code = code;
        return result;
    };
    // The data is on the medium before the name is: a rename that reached the card ahead of
    // the bytes would leave a short file under its final name.
    if (const int error = synced ? 0 : retrySync(run.setup().calls.data, out)) {
        ::close(out);
        return discard(error);
    }
    if (::close(out) != 0)
        return discard(errno);
    if (written.temporary.isEmpty()) {
        release();
        return result;
    }
    // Cancelled: the file does not take its name.
    if (!run.mayName(written.index)) {
        const CopyResult cancelled
            = cancelledResult(result.leftBehind, removeTemporary(written.folder.get(), written.temporary));
        release();
        return cancelled;
    }
    QString why;
    if (const int error
        = written.folder->replace(written.temporary, QFileInfo(job.destination).fileName(), &why))
        return discard(error, why);
    release();
    return result;
}

} // namespace marlow2
