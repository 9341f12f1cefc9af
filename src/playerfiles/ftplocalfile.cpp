#include "playerfiles/ftplocalfile.h"

#include "core/safefile.h"
#include "core/sourcefile.h"
#include "core/targetfolder.h"
#include "core/visiblename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <condition_variable>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace marlow2::ftp {

QString waitingText(const QString &path)
{
    return QStringLiteral("Waiting for %1 on this computer").arg(visibleName(path));
}

namespace {

constexpr qint64 kChunk = 256 * 1024;
// An upload reads this far ahead of the connection.
constexpr qint64 kReadAhead = 4 * kChunk;
// Buffers kept for reading into again: as many as a transfer has in flight.
constexpr size_t kSpareBuffers = 6;

// A buffer of size bytes from spare when one is there (the caller holds its lock), else a
// new one.
QByteArray spareOr(std::vector<QByteArray> &spare, qsizetype size)
{
    QByteArray buffer;
    if (!spare.empty()) {
        buffer = std::move(spare.back());
        spare.pop_back();
    }
    buffer.resize(size); // a spare one within the room it has: nothing allocated or copied
    return buffer;
}

// Keeps buffer in spare, unless enough are kept already or another holds it still (a socket
// that took none of a chunk keeps it whole); the caller holds spare's lock.
void keepSpare(std::vector<QByteArray> &spare, QByteArray buffer)
{
    if (spare.size() < kSpareBuffers && buffer.isDetached())
        spare.push_back(std::move(buffer));
}

} // namespace

// The side a medium thread shares with the event loop: a condition the thread waits on, and
// onChange told on the event loop, once for any number of moves made meanwhile.
struct LocalSide : MediumTask<QObject>
{
    using MediumTask::MediumTask;

    std::function<void()> onChange; // the event loop's
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool poked = false;

    // The thread, under mutex: the event loop is told that something moved on.
    void poke(std::unique_lock<std::mutex> &lock)
    {
        if (poked)
            return;
        poked = true;
        lock.unlock();
        answer([this](QObject *) {
            {
                const std::lock_guard relock(mutex);
                poked = false;
            }
            if (onChange)
                onChange();
        });
        lock.lock();
    }

    void onDropped() override
    {
        const std::lock_guard lock(mutex);
        cv.notify_all();
    }
};

// ---- UploadSource ----

struct UploadSource::Shared : LocalSide
{
    using LocalSide::LocalSide;

    QString path;
    std::deque<QByteArray> chunks;
    std::vector<QByteArray> spare; // chunks sent, to be read into again
    qint64 queued = 0;
    qint64 read = 0;
    qint64 size = -1;
    State state = State::Opening;
    bool eof = false;
    bool changed = false;
    int error = 0;
    QString errorText;

    // The source rule's words for what went wrong ("is a pipe", "could not be read: ...").
    void fail(const SourceJudgement &judgement, int code)
    {
        std::unique_lock lock(mutex);
        state = State::Failed;
        error = code;
        errorText = judgement.reason();
        poke(lock);
    }
    void fail(int code) { fail(judgeSourceError(code), code); }

    void run()
    {
        // Opened and judged as a deployment's copy opens its source: a pipe or a device put in
        // a listed file's place is refused by its true reason, never waited for.
        SourceJudgement judgement;
        const int fd = openSourceFile(path, kAnySourceSize, EmptyFiles::Sent, &judgement);
        if (fd < 0) {
            if (judgement.fault == SourceFault::Unreadable)
                return fail(judgement.code);
            return fail(judgement, judgement.fault == SourceFault::Missing ? ENOENT : EINVAL);
        }
        SourceIdentity before;
        if (const int code = sourceIdentityOf(fd, &before)) {
            ::close(fd);
            return fail(code);
        }
        {
            std::unique_lock lock(mutex);
            state = State::Open;
            size = before.size;
            poke(lock);
        }
        for (;;) {
            QByteArray chunk;
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [this] { return !wanted() || queued < kReadAhead; });
                if (!wanted())
                    break;
                chunk = spareOr(spare, kChunk);
            }
            ssize_t n = 0;
            do
                n = ::read(fd, chunk.data(), size_t(kChunk));
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                fail(errno);
                break;
            }
            std::unique_lock lock(mutex);
            if (n == 0) {
                const qint64 bytesRead = read;
                lock.unlock();
                // The file read, and the one now under its name, are still the one opened:
                // its change time tells a rewrite that put the size and the time back.
                const bool whole = judgeSourceReadEnd(fd, before, bytesRead, path).whole;
                lock.lock();
                changed = !whole;
                eof = true;
                poke(lock);
                break;
            }
            chunk.resize(n);
            read += n;
            queued += n;
            chunks.push_back(std::move(chunk));
            poke(lock);
        }
        ::close(fd);
    }
};

UploadSource::UploadSource(QObject *context, const QString &path, std::function<void()> onChange)
    : m_shared(makeTask<Shared>(context))
{
    m_shared->path = path;
    m_shared->onChange = std::move(onChange);
    if (!startMediumTask(m_shared, [](Shared &s) { s.run(); })) {
        m_shared->state = State::Failed;
        m_shared->error = EAGAIN;
        m_shared->errorText = QStringLiteral("could not be read: ") + mediumThreadRefusedReason();
    }
}

UploadSource::~UploadSource() = default;

UploadSource::State UploadSource::state() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->state;
}

qint64 UploadSource::size() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->size;
}

QByteArray UploadSource::take()
{
    QByteArray out;
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->chunks.empty())
            return out;
        out = std::move(m_shared->chunks.front());
        m_shared->chunks.pop_front();
        m_shared->queued -= out.size();
    }
    m_shared->cv.notify_all();
    return out;
}

void UploadSource::giveBack(QByteArray chunk)
{
    const std::lock_guard lock(m_shared->mutex);
    keepSpare(m_shared->spare, std::move(chunk));
}

bool UploadSource::atEnd() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->eof && m_shared->chunks.empty();
}

bool UploadSource::changed() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->eof && m_shared->changed;
}

int UploadSource::errorCode() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->error;
}

QString UploadSource::errorText() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->errorText;
}

qint64 UploadSource::bytesRead() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->read;
}

// ---- DownloadTarget ----

struct DownloadTarget::Shared : LocalSide
{
    using LocalSide::LocalSide;

    QString finalPath;
    DownloadPlace place;
    std::deque<QByteArray> pending;
    std::vector<QByteArray> spare; // bytes written, to be read into again
    qint64 unwritten = 0;
    bool commitAsked = false;
    bool discardAsked = false;
    bool roomAwaited = false; // the event loop waits for the queue to shrink
    State state = State::Opening;
    int error = 0;
    QString errorText;

    void fail(int code, const QString &text = {})
    {
        std::unique_lock lock(mutex);
        state = State::Failed;
        error = code;
        errorText = text.isEmpty() ? systemErrorText(code) : text;
        poke(lock);
    }

    void run()
    {
        // The folder that holds the file is opened from the folder chosen, without following a
        // link below it: the part file is made, and renamed, in that folder, so a link put in
        // a folder's place meanwhile has nothing written through it.
        const QFileInfo info(finalPath);
        const QString &within = place.within;
        const TargetFolder folder = place.chosen && !within.isEmpty()
            ? TargetFolder(place.chosen->open(within), info.path(), false, place.written)
            : TargetFolder(within.isEmpty() ? info.path() : within, info.path(), false, place.written);
        if (!folder.isOpen())
            return fail(folder.opened().error,
                folder.opened().link.isEmpty() ? folder.reasonFor(folder.opened().error)
                                               : linkRefusal(folder.opened().link));
        const QString finalName = info.fileName();
        if (folder.isLink(finalName))
            return fail(ELOOP, linkRefusal(finalPath));
        // The mode of any new file: the umask applies, and the door keeps one of a name that
        // holds passwords its owner's only.
        QString partName;
        int fd = folder.createTemporary(finalName, false, &partName);
        if (fd < 0) {
            const int code = errno;
            return fail(code, folder.reasonFor(code));
        }
        {
            std::unique_lock lock(mutex);
            state = State::Open;
            poke(lock);
        }
        int failure = 0;
        QString failureText; // the door's reason for a refused rename
        int keeper = -1;
        bool committed = false;
        for (;;) {
            QByteArray bytes;
            {
                std::unique_lock lock(mutex);
                cv.wait(
                    lock, [this] { return !wanted() || !pending.empty() || commitAsked || discardAsked; });
                if (!wanted() || discardAsked)
                    break;
                if (!pending.empty()) {
                    bytes = std::move(pending.front());
                    pending.pop_front();
                } else {
                    state = State::Committing;
                }
            }
            if (!bytes.isEmpty()) {
                failure = writeWhole(fd, bytes.constData(), bytes.size());
                if (failure != 0)
                    break;
                std::unique_lock lock(mutex);
                unwritten -= bytes.size();
                keepSpare(spare, std::move(bytes));
                if (roomAwaited && unwritten <= queueLimit / 2) {
                    roomAwaited = false;
                    poke(lock);
                }
                continue;
            }
            // The part file stays locked until it has its name (see TargetFolder).
            keeper = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            const int closed = ::close(fd);
            fd = -1;
            if (closed != 0) {
                failure = errno;
                break;
            }
            if (const int refused = folder.replace(partName, finalName, &failureText, place.mayReplace)) {
                failure = refused;
                break;
            }
            committed = true;
            break;
        }
        // Closed before it is removed, as the door's own temporaries are: a share keeps a file
        // removed while it is open under a hidden name until the close reaches its server.
        if (fd >= 0)
            ::close(fd);
        if (keeper >= 0)
            ::close(keeper);
        if (!committed)
            folder.removeTemporary(partName); // one the medium keeps is named in the download's report
        if (committed) {
            std::unique_lock lock(mutex);
            state = State::Committed;
            poke(lock);
            return;
        }
        if (failure != 0)
            return fail(failure, failure == ELOOP ? linkRefusal(finalPath) : failureText);
        std::unique_lock lock(mutex);
        if (discardAsked) {
            state = State::Discarded;
            poke(lock);
        }
    }
};

DownloadTarget::DownloadTarget(
    QObject *context, const QString &finalPath, std::function<void()> onChange, DownloadPlace place)
    : m_shared(makeTask<Shared>(context))
{
    m_shared->finalPath = finalPath;
    if (!place.written)
        place.written = std::make_shared<WrittenThisRun>();
    m_shared->place = std::move(place);
    m_shared->onChange = std::move(onChange);
    if (!startMediumTask(m_shared, [](Shared &s) { s.run(); })) {
        m_shared->state = State::Failed;
        m_shared->error = EAGAIN;
        m_shared->errorText = mediumThreadRefusedReason();
    }
}

DownloadTarget::~DownloadTarget() = default;

DownloadTarget::State DownloadTarget::state() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->state;
}

QByteArray DownloadTarget::buffer(qsizetype size)
{
    const std::lock_guard lock(m_shared->mutex);
    return spareOr(m_shared->spare, size);
}

void DownloadTarget::write(QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->unwritten += bytes.size();
        m_shared->pending.push_back(std::move(bytes));
    }
    m_shared->cv.notify_all();
}

qint64 DownloadTarget::unwritten() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->unwritten;
}

bool DownloadTarget::hasRoom()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->roomAwaited = m_shared->unwritten >= queueLimit;
    return !m_shared->roomAwaited;
}

void DownloadTarget::commit()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->commitAsked = true;
    }
    m_shared->cv.notify_all();
}

void DownloadTarget::discard()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->discardAsked = true;
    }
    m_shared->cv.notify_all();
}

int DownloadTarget::errorCode() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->error;
}

QString DownloadTarget::errorText() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->errorText;
}

void DownloadTarget::setOnChange(std::function<void()> onChange)
{
    m_shared->onChange = std::move(onChange); // called on the event loop only
}

const std::shared_ptr<WrittenThisRun> &DownloadTarget::written() const
{
    return m_shared->place.written; // set before its thread starts
}

// ---- local folders ----

LocalFolderRead readLocalFolder(const QString &folder)
{
    LocalFolderRead out;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        out.error = systemErrorText(errno);
        return out;
    }
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) {
            LocalEntry e;
            e.name = name;
            e.path = prefix + name;
            struct stat st
            {
            };
            if (::lstat(QFile::encodeName(e.path).constData(), &st) == 0) {
                e.isLink = S_ISLNK(st.st_mode);
                e.isDir = S_ISDIR(st.st_mode);
                e.isFile = S_ISREG(st.st_mode);
            }
            out.entries.append(e);
        }
        errno = 0;
    }
    const int failure = errno;
    ::closedir(dir);
    if (failure != 0) {
        out.error = systemErrorText(failure);
        out.entries.clear();
        return out;
    }
    std::sort(out.entries.begin(), out.entries.end(),
        [](const LocalEntry &a, const LocalEntry &b) { return a.name < b.name; });
    out.ok = true;
    return out;
}

QString makeLocalFolder(const QString &within, const QString &folder, ChosenFolders &chosen)
{
    // The folder chosen, made when missing (none of the folders above it was there to be a
    // link), is opened once for the queue; the folders below it are made from it.
    std::shared_ptr<const ChosenFolder> root = chosen.open(within);
    if (!root->isOpen() && root->error() == ENOENT && QDir().mkpath(within))
        root = chosen.open(within);
    FolderWithin made = openFolderWithin(*root, folder, true);
    if (made.fd >= 0) {
        ::close(made.fd);
        return {};
    }
    if (!made.link.isEmpty())
        return linkRefusal(made.link);
    if (made.error == kNotTheFolderChosen)
        return notTheFolderChosen(within);
    // Something else than a folder stands in its place.
    return systemErrorText(made.error == ENOTDIR && made.failedAt == folder ? EEXIST : made.error);
}

} // namespace marlow2::ftp
