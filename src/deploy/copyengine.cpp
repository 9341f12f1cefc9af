#include "deploy/copyengine.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace marlow2 {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A temporary file beside finalPath, created exclusively with the usual permissions.
int openTemporaryBeside(const QString &finalPath, QString *temporaryPath)
{
    thread_local std::mt19937_64 random { std::random_device {}() };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = CopyEngine::temporaryNameFor(finalPath, random());
        const int fd = ::open(QFile::encodeName(candidate).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            *temporaryPath = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Writes all of buffer; false with errno set on failure.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QString CopyEngine::temporaryNameFor(const QString &finalPath, quint64 unique)
{
    const QFileInfo info(finalPath);
    const QString name = info.fileName();
    const QString suffix = QStringLiteral(".part-") + QString::number(unique & 0xffffffffffULL, 36);
    // A short name may grow a little; a long one gives up its end so that the temporary
    // name is no longer than the final one, in bytes (most file systems) and in characters
    // (the cards' file systems).
    const qsizetype budgetChars = qMax<qsizetype>(name.size(), 48);
    const qsizetype budgetBytes = qMax<qsizetype>(QFile::encodeName(name).size(), 48);
    QString kept = name;
    auto candidate = [&]() -> QString { return QLatin1Char('.') + kept + suffix; };
    while (!kept.isEmpty()
        && (candidate().size() > budgetChars || QFile::encodeName(candidate()).size() > budgetBytes)) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return info.path() + QLatin1Char('/') + candidate();
}

bool CopyEngine::stopsEveryLaterFile(const CopyResult &result, const QString &destination)
{
    if (result.status != CopyResult::TargetFailed)
        return false;
    if (result.code == ENOSPC || result.code == EDQUOT || result.code == EROFS)
        return true;
    const QByteArray folder = QFile::encodeName(QFileInfo(destination).path());
    struct stat st
    {
    };
    return ::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || ::access(folder.constData(), W_OK | X_OK) != 0;
}

int CopyEngine::syncTarget(const QString &folder) const
{
    if (m_targetSyncer)
        return m_targetSyncer(folder);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

CopyEngine::CopyEngine(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<marlow2::CopyResult>();
}

CopyEngine::~CopyEngine()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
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
    if (m_thread)
        return false;
    m_jobs = jobs;
    m_results = QList<CopyResult>(jobs.size());
    m_cancel = false;
    qint64 total = 0;
    QList<qint64> sizes;
    sizes.reserve(jobs.size());
    for (const CopyJob &job : jobs) {
        const QFileInfo info(job.source);
        sizes.append(info.isFile() ? info.size() : 0);
        total += sizes.last();
    }
    CopyResult *results = m_results.data(); // each worker writes its own entries
    m_thread = QThread::create([this, rule, sizes, total, results] { runJobs(rule, sizes, total, results); });
    connect(m_thread, &QThread::finished, this, &CopyEngine::threadEnded);
    m_thread->start();
    return true;
}

void CopyEngine::cancel()
{
    m_cancel = true;
}

void CopyEngine::threadEnded()
{
    QThread *thread = m_thread;
    m_thread = nullptr;
    thread->deleteLater();
    // Results are written by the worker before each fileFinished; the thread has ended,
    // so every one is in place now.
    Q_EMIT finished(m_cancel.load());
}

void CopyEngine::runJobs(StopRule rule, const QList<qint64> &sizes, qint64 total, CopyResult *results)
{
    // Files are handed out in order. A large file waits until nothing else is copied and
    // nothing starts beside it, so large files are written one at a time, front to back.
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int running = 0;
    bool largeRunning = false;
    bool stopped = false;
    std::mutex progressMutex;
    qint64 allDone = 0;
    const int count = int(m_jobs.size());

    // Reports a file's result; a stop is settled before the failure is reported, so no file
    // starts after it.
    auto finish = [&](int i, const CopyResult &result) {
        results[i] = result;
        const bool stops
            = rule == StopOnTargetFailure && stopsEveryLaterFile(result, m_jobs.at(i).destination);
        if (stops) {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        Q_EMIT fileFinished(i, result);
    };

    auto work = [&] {
        // The files this worker has written whole and not yet synced and renamed. They are
        // synced as a group, so that the file system commits them together rather than once
        // per file; each file's data is still on the medium before its name is.
        std::vector<Written> pending;
        qint64 writtenBytes = 0;
        auto commitWritten = [&] {
            // One flush of the file system for the whole group: when it succeeds (it reports
            // any write-back error of the file system since the files were opened), every
            // file of the group is on the medium and needs no sync of its own. A replaced
            // syncer (tests) is asked for each file.
            const bool groupSynced = !m_syncer && pending.size() > 1 && ::syncfs(pending.front().fd) == 0;
            const FileSyncer alreadySynced = [](int) { return 0; };
            for (Written &w : pending)
                finish(w.index, commitFile(m_jobs.at(w.index), w, groupSynced ? alreadySynced : m_syncer));
            pending.clear();
            writtenBytes = 0;
        };
        for (;;) {
            int i = 0;
            bool large = false;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return stopped || m_cancel || next >= count
                        || (!largeRunning && (running == 0 || sizes.at(next) <= kSmallFile));
                });
                if (stopped || m_cancel || next >= count)
                    break;
                i = next++;
                large = sizes.at(i) > kSmallFile;
                ++running;
                largeRunning = large;
            }
            const CopyJob &job = m_jobs.at(i);
            Q_EMIT fileStarted(i, sizes.at(i));
            qint64 reported = 0;
            Written written;
            const CopyResult result = copyFile(
                job, &m_cancel,
                [&](qint64 done) {
                    // the sum and its report in one step, so the reports never go back
                    std::lock_guard lock(progressMutex);
                    allDone += done - reported;
                    reported = done;
                    Q_EMIT progress(i, done, allDone, total);
                },
                m_chunk, m_opener, &written);
            if (written.fd >= 0) {
                // Written whole: synced and renamed with the others of its group.
                written.index = i;
                written.result = result;
                writtenBytes += result.bytes;
                pending.push_back(written);
                if (pending.size() >= kGroupFiles || writtenBytes >= kGroupBytes)
                    commitWritten();
            } else {
                commitWritten(); // the results stay in order
                finish(i, result);
            }
            {
                std::lock_guard lock(mutex);
                --running;
                if (large)
                    largeRunning = false;
            }
            changed.notify_all();
        }
        commitWritten();
        changed.notify_all();
    };

    std::vector<std::thread> helpers;
    for (int n = 1; n < m_workers && n < count; ++n)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
}

CopyResult CopyEngine::copyFile(const CopyJob &job, const std::atomic<bool> *cancel,
    const std::function<void(qint64)> &progress, qint64 chunk, const TargetOpener &opener, Written *written)
{
    CopyResult result;
    // O_NONBLOCK: opening a pipe named as a source must not wait for a writer; it is
    // refused just below as not a regular file.
    const int in = ::open(QFile::encodeName(job.source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        result.status = CopyResult::SourceFailed;
        result.error = errnoText(errno);
        return result;
    }
    struct stat st
    {
    };
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        result.status = CopyResult::SourceFailed;
        result.error = QStringLiteral("Not a regular file");
        return result;
    }
    ::fcntl(in, F_SETFL, 0);

    QString temporary;
    const int out
        = opener ? opener(job.destination, &temporary) : openTemporaryBeside(job.destination, &temporary);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        result.status = CopyResult::TargetFailed;
        result.error = errnoText(error);
        result.code = error;
        return result;
    }

    // Removes the temporary file and returns the failure; fail closes both files first.
    auto discard = [&](CopyResult::Status status, int code) {
        if (!temporary.isEmpty())
            ::unlink(QFile::encodeName(temporary).constData());
        result.status = status;
        result.error = code ? errnoText(code) : QStringLiteral("Cancelled");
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
    for (;;) {
        if (cancel && cancel->load())
            return fail(CopyResult::Cancelled, 0);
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
                if (error == EIO && ::pread(in, &probe, 1, done) < 0)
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
            if (n > 0 && !writeAll(out, buffer.constData(), n))
                return fail(CopyResult::TargetFailed, errno);
        }
        if (n == 0)
            break;
        // Its write-back starts now, so the medium is kept busy while the copy goes on and
        // the sync before the rename finds little left to write.
        if (n > 0)
            ::sync_file_range(out, done, n, SYNC_FILE_RANGE_WRITE);
        done += n;
        result.bytes = done;
        if (progress)
            progress(done);
    }
    ::close(in);
    result.status = CopyResult::Copied;
    written->fd = out;
    written->temporary = temporary;
    return result;
}

CopyResult CopyEngine::commitFile(const CopyJob &job, Written &written, const FileSyncer &syncer)
{
    CopyResult result = written.result;
    const int out = written.fd;
    written.fd = -1;
    auto discard = [&](int code) {
        if (!written.temporary.isEmpty())
            ::unlink(QFile::encodeName(written.temporary).constData());
        result.status = CopyResult::TargetFailed;
        result.error = errnoText(code);
        result.code = code;
        return result;
    };
    // The data is on the medium before the name is: a rename that reached the card ahead of
    // the bytes would leave a short file under its final name.
    int synced = 0;
    do
        synced = syncer ? syncer(out) : ::fdatasync(out);
    while (synced != 0 && errno == EINTR);
    if (synced != 0) {
        const int error = errno;
        ::close(out);
        return discard(error);
    }
    if (::close(out) != 0)
        return discard(errno);
    if (!written.temporary.isEmpty()
        && ::rename(QFile::encodeName(written.temporary).constData(),
               QFile::encodeName(job.destination).constData())
            != 0)
        return discard(errno);
    return result;
}

} // namespace marlow2
