// The sync that puts what a run wrote on the medium, the system's sync calls (each asked again
// while interrupted), and the target failures that no later file can escape.

#include "core/mediumtask.h"
#include "core/sourcefile.h"
#include "core/targetfolder.h"
#include "deploy/copyengine_p.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace marlow2 {

namespace copysteps {

int retrySync(const std::function<int(int)> &sync, int fd)
{
    int done = 0;
    do
        done = sync(fd);
    while (done != 0 && errno == EINTR);
    return done == 0 ? 0 : errno;
}

} // namespace copysteps

using copysteps::FileSystemFlushes;
using copysteps::retrySync;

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

namespace {

// Opens path to sync it: a folder, or a file (without waiting on a pipe); -1 with errno set.
// A link is refused unless follow is set (the folder the operator chose may be one).
int openForSync(const QString &path, bool folder, bool follow = false)
{
    return ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW) | (folder ? O_DIRECTORY : O_NONBLOCK));
}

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

} // namespace marlow2
