#include "testmount.h"

#include "lastresort.h"

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marlow2::test {

struct TestMount::State
{
    QString backing;
    QString mountPoint;
    QByteArray reason;
    int rootFd = -1;
    QByteArray connection; // the kernel's number of this mount's FUSE connection
    fuse *session = nullptr;
    bool mounted = false;
    std::thread loop;
    pid_t watcher = -1; // the process that ends the connection once loop's thread has gone
    QByteArray watchedBy; // how the watcher learns of that thread's end

    mutable std::mutex lock;
    std::condition_variable gateOpened;
    std::condition_variable gateLeft; // a request passHeld let through has left the gate
    int delayMs = 0;
    bool holding = false;
    QByteArray heldName; // when set, only the requests for a file of this name are held
    quint64 passes = 0; // how many times passHeld let the held requests go
    int leaving = 0; // requests passHeld let through that have not yet left the gate
    int held = 0;
    int everHeld = 0;
    int requests = 0;
    int guardMs = 30000;
    bool overheld = false;
    std::atomic<bool> changeTimeKept { true };
    qint64 maker = 0; // the thread that made the mount
    int makerRequests = 0;
    std::function<int(const Request &)> rule;

    // Every request passes here before it is served: 0 serves it, a negative errno fails it.
    int pass(const Request &request)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (request.caller == maker)
                ++makerRequests;
        }
        wait(request.name());
        std::function<int(const Request &)> asked;
        {
            const std::lock_guard<std::mutex> guard(lock);
            asked = rule;
        }
        return asked ? asked(request) : 0;
    }

    // The gate holds a request for the file name (under lock).
    bool holds(const QByteArray &name) const { return holding && (heldName.isEmpty() || name == heldName); }

    void wait(const QByteArray &name)
    {
        std::unique_lock<std::mutex> guard(lock);
        ++requests;
        if (delayMs > 0) {
            const auto delay = std::chrono::milliseconds(delayMs);
            guard.unlock();
            std::this_thread::sleep_for(delay);
            guard.lock();
        }
        if (!holds(name))
            return;
        ++held;
        ++everHeld;
        const quint64 pass = passes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
        while (holds(name) && passes == pass) {
            if (gateOpened.wait_until(guard, deadline) == std::cv_status::timeout && holds(name)) {
                // Somebody waits on this medium where nothing may: let it go, and tell.
                overheld = true;
                holding = false;
                gateOpened.notify_all();
            }
        }
        --held;
        if (passes != pass && leaving > 0) {
            --leaving;
            gateLeft.notify_all();
        }
    }

    // The path inside the backing folder: "/" is ".", "/a/b" is "a/b".
    static std::string inside(const char *path)
    {
        while (*path == '/')
            ++path;
        return *path ? std::string(path) : std::string(".");
    }
};

namespace {

TestMount::State *state()
{
    return static_cast<TestMount::State *>(fuse_get_context()->private_data);
}

int fail()
{
    return -errno;
}

using Op = TestMount::Op;

// The gate and the test's rule: 0 serves the request, a negative errno fails it.
int gate(TestMount::State *s, Op op, const char *path, qint64 offset = 0, qint64 size = 0, const char *to = nullptr,
    unsigned flags = 0)
{
    TestMount::Request request;
    request.op = op;
    request.path = path ? QByteArray(path) : QByteArray("/");
    if (to)
        request.to = to;
    request.flags = flags;
    request.offset = offset;
    request.size = size;
    request.caller = fuse_get_context()->pid;
    return s->pass(request);
}

void *fsInit(fuse_conn_info *, fuse_config *config)
{
    // Nothing is cached: every look at the medium reaches the gate.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 0;
    config->direct_io = 0;
    return fuse_get_context()->private_data;
}

int fsGetattr(const char *path, struct stat *st, fuse_file_info *fi)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Getattr, path))
        return refused;
    const int rc = fi ? ::fstat(int(fi->fh), st)
                      : ::fstatat(s->rootFd, TestMount::State::inside(path).c_str(), st, AT_SYMLINK_NOFOLLOW);
    if (rc != 0)
        return fail();
    if (!s->changeTimeKept.load())
        st->st_ctim = st->st_mtim;
    return 0;
}

int fsReadlink(const char *path, char *buffer, size_t size)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Readlink, path))
        return refused;
    const ssize_t n = ::readlinkat(s->rootFd, TestMount::State::inside(path).c_str(), buffer, size - 1);
    if (n < 0)
        return fail();
    buffer[n] = '\0';
    return 0;
}

int fsReaddir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Readdir, path))
        return refused;
    const int fd = ::openat(s->rootFd, TestMount::State::inside(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return fail();
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    while (dirent *entry = ::readdir(dir)) {
        struct stat st = {};
        st.st_ino = entry->d_ino;
        st.st_mode = mode_t(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0)))
            break;
    }
    ::closedir(dir);
    return 0;
}

int fsMkdir(const char *path, mode_t mode)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Mkdir, path))
        return refused;
    return ::mkdirat(s->rootFd, TestMount::State::inside(path).c_str(), mode) == 0 ? 0 : fail();
}

// A pipe or a device node, as a test puts one in a file's place (mkfifo); asked as a creation.
int fsMknod(const char *path, mode_t mode, dev_t rdev)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Create, path))
        return refused;
    return ::mknodat(s->rootFd, TestMount::State::inside(path).c_str(), mode, rdev) == 0 ? 0 : fail();
}

int fsUnlink(const char *path)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Unlink, path))
        return refused;
    return ::unlinkat(s->rootFd, TestMount::State::inside(path).c_str(), 0) == 0 ? 0 : fail();
}

int fsRmdir(const char *path)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Rmdir, path))
        return refused;
    return ::unlinkat(s->rootFd, TestMount::State::inside(path).c_str(), AT_REMOVEDIR) == 0 ? 0 : fail();
}

int fsSymlink(const char *target, const char *path)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Symlink, path))
        return refused;
    return ::symlinkat(target, s->rootFd, TestMount::State::inside(path).c_str()) == 0 ? 0 : fail();
}

int fsRename(const char *from, const char *to, unsigned int flags)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Rename, from, 0, 0, to, flags))
        return refused;
    return ::renameat2(s->rootFd, TestMount::State::inside(from).c_str(), s->rootFd,
                       TestMount::State::inside(to).c_str(), flags) == 0
        ? 0
        : fail();
}

int fsChmod(const char *path, mode_t mode, fuse_file_info *fi)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Chmod, path))
        return refused;
    const int rc = fi ? ::fchmod(int(fi->fh), mode)
                      : ::fchmodat(s->rootFd, TestMount::State::inside(path).c_str(), mode, 0);
    return rc == 0 ? 0 : fail();
}

int fsChown(const char *path, uid_t, gid_t, fuse_file_info *)
{
    if (const int refused = gate(state(), Op::Chown, path))
        return refused;
    return 0;
}

int fsTruncate(const char *path, off_t size, fuse_file_info *fi)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Truncate, path, size))
        return refused;
    if (fi)
        return ::ftruncate(int(fi->fh), size) == 0 ? 0 : fail();
    const int fd = ::openat(s->rootFd, TestMount::State::inside(path).c_str(), O_WRONLY);
    if (fd < 0)
        return fail();
    const int rc = ::ftruncate(fd, size) == 0 ? 0 : fail();
    ::close(fd);
    return rc;
}

int fsUtimens(const char *path, const struct timespec times[2], fuse_file_info *fi)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Utimens, path))
        return refused;
    const int rc = fi ? ::futimens(int(fi->fh), times)
                      : ::utimensat(s->rootFd, TestMount::State::inside(path).c_str(), times, AT_SYMLINK_NOFOLLOW);
    return rc == 0 ? 0 : fail();
}

int fsOpen(const char *path, fuse_file_info *fi)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Open, path))
        return refused;
    const int fd = ::openat(s->rootFd, TestMount::State::inside(path).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return fail();
    fi->fh = uint64_t(fd);
    return 0;
}

int fsCreate(const char *path, mode_t mode, fuse_file_info *fi)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Create, path))
        return refused;
    const int fd = ::openat(s->rootFd, TestMount::State::inside(path).c_str(), fi->flags | O_CREAT, mode);
    if (fd < 0)
        return fail();
    fi->fh = uint64_t(fd);
    return 0;
}

int fsRead(const char *path, char *buffer, size_t size, off_t offset, fuse_file_info *fi)
{
    if (const int refused = gate(state(), Op::Read, path, offset, qint64(size)))
        return refused;
    const ssize_t n = ::pread(int(fi->fh), buffer, size, offset);
    return n < 0 ? fail() : int(n);
}

int fsWrite(const char *path, const char *buffer, size_t size, off_t offset, fuse_file_info *fi)
{
    if (const int refused = gate(state(), Op::Write, path, offset, qint64(size)))
        return refused;
    const ssize_t n = ::pwrite(int(fi->fh), buffer, size, offset);
    return n < 0 ? fail() : int(n);
}

int fsStatfs(const char *path, struct statvfs *st)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Statfs, path))
        return refused;
    return ::fstatvfs(s->rootFd, st) == 0 ? 0 : fail();
}

int fsFlush(const char *path, fuse_file_info *)
{
    if (const int refused = gate(state(), Op::Flush, path))
        return refused;
    return 0;
}

int fsRelease(const char *, fuse_file_info *fi)
{
    // Not gated: the kernel does not wait for it, and a close must not be left behind.
    ::close(int(fi->fh));
    return 0;
}

int fsFsync(const char *path, int dataOnly, fuse_file_info *fi)
{
    if (const int refused = gate(state(), Op::Fsync, path))
        return refused;
    const int rc = dataOnly ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh));
    return rc == 0 ? 0 : fail();
}

int fsFsyncdir(const char *path, int dataOnly, fuse_file_info *)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Fsyncdir, path))
        return refused;
    const int fd = ::openat(s->rootFd, TestMount::State::inside(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail();
    const int rc = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    const int error = errno;
    ::close(fd);
    return rc == 0 ? 0 : -error;
}

int fsOpendir(const char *path, fuse_file_info *)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Opendir, path))
        return refused;
    struct stat st;
    if (::fstatat(s->rootFd, TestMount::State::inside(path).c_str(), &st, 0) != 0)
        return fail();
    return S_ISDIR(st.st_mode) ? 0 : -ENOTDIR;
}

int fsAccess(const char *path, int mask)
{
    TestMount::State *s = state();
    if (const int refused = gate(s, Op::Access, path))
        return refused;
    return ::faccessat(s->rootFd, TestMount::State::inside(path).c_str(), mask, 0) == 0 ? 0 : fail();
}

fuse_operations operations()
{
    fuse_operations ops = {};
    ops.init = fsInit;
    ops.getattr = fsGetattr;
    ops.readlink = fsReadlink;
    ops.readdir = fsReaddir;
    ops.mkdir = fsMkdir;
    ops.mknod = fsMknod;
    ops.unlink = fsUnlink;
    ops.rmdir = fsRmdir;
    ops.symlink = fsSymlink;
    ops.rename = fsRename;
    ops.chmod = fsChmod;
    ops.chown = fsChown;
    ops.truncate = fsTruncate;
    ops.utimens = fsUtimens;
    ops.open = fsOpen;
    ops.create = fsCreate;
    ops.read = fsRead;
    ops.write = fsWrite;
    ops.statfs = fsStatfs;
    ops.flush = fsFlush;
    ops.release = fsRelease;
    ops.fsync = fsFsync;
    ops.fsyncdir = fsFsyncdir;
    ops.opendir = fsOpendir;
    ops.access = fsAccess;
    return ops;
}

void quietLog(fuse_log_level, const char *, va_list) {}

// The device minor number of the mount at mountPoint, read from the mount table (which asks
// the file system nothing): the name of its FUSE connection.
QByteArray connectionOf(const QString &mountPoint)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QByteArray found;
    const QByteArray wanted = QFile::encodeName(mountPoint);
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields.at(4) == wanted)
            found = fields.at(2).mid(fields.at(2).indexOf(':') + 1);
    }
    return found;
}

// The file that ends a FUSE connection. The control file system is mounted first where it is
// missing (in the test's own mount namespace).
QByteArray abortFile(const QByteArray &connection)
{
    const QByteArray control = "/sys/fs/fuse/connections/" + connection + "/abort";
    if (::access(control.constData(), W_OK) != 0)
        ::mount("fusectl", "/sys/fs/fuse/connections", "fusectl", 0, nullptr);
    return control;
}

// Ends a FUSE connection at once: every request still pending fails, and the loop that
// serves it returns.
void abortConnection(const QByteArray &connection)
{
    if (connection.isEmpty())
        return;
    const int fd = ::open(abortFile(connection).constData(), O_WRONLY);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = ::write(fd, "1", 1);
    ::close(fd);
}

// Whether the watcher below may watch the serving thread through a pidfd of that thread alone
// (Linux 6.9 on). MARLOW2_TESTMOUNT_NO_THREAD_PIDFD=1 makes every mount of the process use the
// way older kernels have (Debian 12's 6.1 among them), so that it can be tried on a newer one.
bool threadPidfdAllowed()
{
    const QByteArray forced = qgetenv("MARLOW2_TESTMOUNT_NO_THREAD_PIDFD");
    return forced.isEmpty() || forced == "0";
}

// A process of its own that ends the connection and takes the mount away once the thread
// serving it (the calling thread) has gone, however it went: a process killed at once
// (CTest's time-out, a crash, an interrupt) ends its serving threads, but one of its threads
// held in the kernel on a request to this mount keeps the process, and with it the
// connection, for good. Nothing but that thread's end wakes the watcher (the destructor ends
// the watcher first), so it never ends a connection whose number has gone to another mount:
// while the held process lives, the mount and its number stay.
//
// The watcher learns of the thread's end through a pidfd of that thread alone where the kernel
// has one (PIDFD_THREAD); elsewhere it is forked by that thread and asks the kernel for a
// signal at its parent's end (PR_SET_PDEATHSIG), whose parent is the thread that forked it,
// not the process. how says which; -1, with why, where no watcher can be started.
pid_t startWatcher(const QByteArray &connection, const QString &mountPoint, QByteArray *how, QByteArray *why)
{
    if (connection.isEmpty()) {
        *why = "the mount's FUSE connection is not in the mount table";
        return -1;
    }
    constexpr unsigned int kThreadOnly = O_EXCL; // PIDFD_THREAD: this thread's end, not the process's
    const pid_t process = ::getpid();
    const int thread = threadPidfdAllowed() ? int(::syscall(SYS_pidfd_open, pid_t(::syscall(SYS_gettid)), kThreadOnly)) : -1;
    const QByteArray control = abortFile(connection);
    const QByteArray point = QFile::encodeName(mountPoint);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        *why = QByteArray("no pipe: ") + std::strerror(errno);
        if (thread >= 0)
            ::close(thread);
        return -1;
    }
    constexpr int kParentGone = SIGUSR1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only system calls from here: another thread may have held any lock at the fork.
        sigset_t all;
        sigfillset(&all);
        ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &all, nullptr, sizeof(long));
        // Nothing of the test process is held open here: its output, its pipes, its mounts.
        const int low = thread >= 0 ? std::min(thread, ready[1]) : ready[1];
        const int high = thread >= 0 ? std::max(thread, ready[1]) : ready[1];
        if (low > 0)
            ::syscall(SYS_close_range, 0U, unsigned(low - 1), 0U);
        if (high > low + 1)
            ::syscall(SYS_close_range, unsigned(low + 1), unsigned(high - 1), 0U);
        ::syscall(SYS_close_range, unsigned(high + 1), ~0U, 0U);
        if (thread < 0) {
            // Blocked, so it waits for the sigtimedwait below. The thread that forked this
            // waits for the ready byte, so it lives now unless its whole process was killed
            // before the request was made: then this process has another parent already.
            ::syscall(SYS_prctl, PR_SET_PDEATHSIG, kParentGone, 0L, 0L, 0L);
            if (::syscall(SYS_getppid) != process) {
                ::syscall(SYS_close, ready[1]); // never ready: the starter kills this
                ::syscall(SYS_exit_group, 1);
            }
        }
        ::syscall(SYS_write, ready[1], "1", 1);
        ::syscall(SYS_close, ready[1]);
        if (thread >= 0) {
            pollfd gone = { thread, POLLIN, 0 };
            while (::syscall(SYS_ppoll, &gone, 1, nullptr, nullptr, 0) < 0) { }
        } else {
            // The kernel sends the signal as the thread ends; another sender of it is not the
            // test process.
            sigset_t parentGone;
            sigemptyset(&parentGone);
            sigaddset(&parentGone, kParentGone);
            siginfo_t info;
            while (::syscall(SYS_rt_sigtimedwait, &parentGone, &info, nullptr, sizeof(long)) != kParentGone
                || info.si_pid != process) { }
        }
        const long fd = ::syscall(SYS_openat, AT_FDCWD, control.constData(), O_WRONLY, 0);
        if (fd >= 0) {
            ::syscall(SYS_write, fd, "1", 1);
            ::syscall(SYS_close, fd);
        }
        ::syscall(SYS_umount2, point.constData(), MNT_DETACH);
        ::syscall(SYS_exit_group, 0);
    }
    const int forkError = errno;
    if (thread >= 0)
        ::close(thread);
    ::close(ready[1]);
    char byte = 0;
    // Watching once this returns: no request can have come to the mount before.
    const bool watching = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!watching) {
        *why = pid > 0 ? QByteArray("the watcher did not start") : QByteArray("no process: ") + std::strerror(forkError);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return -1;
    }
    *how = thread >= 0 ? QByteArray("thread pidfd") : QByteArray("parent death signal");
    return pid;
}

// Ends the watcher before the connection is ended here, so that it never ends another's.
void endWatcher(pid_t &watcher)
{
    if (watcher <= 0)
        return;
    ::kill(watcher, SIGKILL);
    while (::waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) { }
    watcher = -1;
}

} // namespace

bool canMountFuse(QByteArray *why)
{
    QByteArray reason;
    if (::geteuid() != 0)
        reason = "mounting a FUSE file system needs root";
    else if (::access("/dev/fuse", R_OK | W_OK) != 0)
        reason = "/dev/fuse is missing here";
    if (why)
        *why = reason;
    return reason.isEmpty();
}

TestMount::TestMount(const QString &backing, const QString &mountPoint)
    : d(std::make_unique<State>())
{
    d->backing = QDir(backing).absolutePath();
    d->mountPoint = QDir(mountPoint).absolutePath();
    d->maker = ::syscall(SYS_gettid);
    if (!canMountFuse(&d->reason))
        return;
    QDir().mkpath(d->backing);
    QDir().mkpath(d->mountPoint);
    d->rootFd = ::open(QFile::encodeName(d->backing).constData(), O_RDONLY | O_DIRECTORY);
    if (d->rootFd < 0) {
        d->reason = "the backing folder cannot be opened";
        return;
    }
    fuse_set_log_func(quietLog);
    const fuse_operations ops = operations();
    char name[] = "marlow2-testfs";
    char *argv[] = { name, nullptr };
    fuse_args args = FUSE_ARGS_INIT(1, argv);
    d->session = fuse_new(&args, &ops, sizeof ops, d.get());
    if (!d->session) {
        d->reason = "the FUSE session cannot be made";
        return;
    }
    if (fuse_mount(d->session, QFile::encodeName(d->mountPoint).constData()) != 0) {
        d->reason = "the FUSE file system cannot be mounted here";
        fuse_destroy(d->session);
        d->session = nullptr;
        return;
    }
    d->mounted = true;
    d->connection = connectionOf(d->mountPoint);
    fuse *session = d->session;
    // The watcher is started by the thread that serves the mount, whose end it watches.
    struct Watcher
    {
        pid_t pid = -1;
        QByteArray how;
        QByteArray why;
    };
    std::promise<Watcher> watching;
    std::future<Watcher> watcher = watching.get_future();
    d->loop = std::thread([session, connection = d->connection, point = d->mountPoint,
                              watching = std::move(watching)]() mutable {
        Watcher started;
        started.pid = startWatcher(connection, point, &started.how, &started.why);
        watching.set_value(std::move(started));
        fuse_loop_mt(session, 0);
    });
    const Watcher started = watcher.get();
    d->watcher = started.pid;
    d->watchedBy = started.how;
    if (started.pid < 0)
        std::fprintf(stderr, "The test mount at %s has no watcher (%s): a test killed while a request waits on it may hang.\n",
            QFile::encodeName(d->mountPoint).constData(), started.why.constData());
    // A process ended at once: every waiting request fails, so no thread stays held. The
    // connection is ended before the mount goes, while its number is still this mount's.
    lastresort::add(this, [state = d.get()] {
        endWatcher(state->watcher);
        {
            const std::lock_guard<std::mutex> guard(state->lock);
            state->holding = false;
            state->gateOpened.notify_all();
        }
        abortConnection(state->connection);
        ::umount2(QFile::encodeName(state->mountPoint).constData(), MNT_DETACH);
    });
}

TestMount::~TestMount()
{
    lastresort::remove(this);
    endWatcher(d->watcher);
    if (d->session) {
        release();
        fuse_exit(d->session);
        if (d->mounted) {
            // The connection is ended while the mount still holds it, so that its number
            // is still this mount's (a mount gone lets the kernel give the number to the
            // next FUSE mount, another test's among them): every request then fails and the
            // loop returns even while a file on the mount is still open somewhere. Detached
            // after, so no new request can come.
            abortConnection(d->connection);
            ::umount2(QFile::encodeName(d->mountPoint).constData(), MNT_DETACH);
        }
        if (d->loop.joinable())
            d->loop.join();
        fuse_destroy(d->session);
    }
    if (d->rootFd >= 0)
        ::close(d->rootFd);
}

QByteArray TestMount::watchedBy() const
{
    return d->watchedBy;
}

bool TestMount::mounted() const
{
    return d->mounted;
}

QByteArray TestMount::reason() const
{
    return d->reason;
}

QString TestMount::path() const
{
    return d->mountPoint;
}

QString TestMount::backing() const
{
    return d->backing;
}

void TestMount::setDelay(int milliseconds)
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->delayMs = milliseconds;
}

void TestMount::hold()
{
    holdOnly(QByteArray());
}

void TestMount::holdOnly(const QByteArray &name)
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->holding = true;
    d->heldName = name;
    d->gateOpened.notify_all();
}

void TestMount::release()
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->holding = false;
    d->heldName.clear();
    d->gateOpened.notify_all();
}

void TestMount::passHeld()
{
    std::unique_lock<std::mutex> guard(d->lock);
    d->leaving = d->held;
    ++d->passes;
    d->gateOpened.notify_all();
    // Once they have left, heldCount() counts only the requests that came after.
    d->gateLeft.wait_for(guard, std::chrono::seconds(10), [this] { return d->leaving <= 0; });
}

bool TestMount::holding() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->holding;
}

int TestMount::heldCount() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->held;
}

int TestMount::everHeld() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->everHeld;
}

int TestMount::requestCount() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->requests;
}

int TestMount::makerThreadRequests() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->makerRequests;
}

void TestMount::resetCount()
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->requests = 0;
    d->everHeld = 0;
}

void TestMount::setRule(std::function<int(const Request &)> rule)
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->rule = std::move(rule);
}

void TestMount::setChangeTimeKept(bool kept)
{
    d->changeTimeKept.store(kept);
}

void TestMount::setGuardTime(int milliseconds)
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->guardMs = milliseconds;
}

bool TestMount::overheld() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->overheld;
}

} // namespace marlow2::test
