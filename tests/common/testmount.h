#pragma once

// A small FUSE file system of the tests' own, for a medium that answers slowly or not at
// all: a card behind a slow reader, a hung card reader, a stale network share.
//
// TestMount mounts a pass-through of a backing folder over a mount point, in the test's own
// mount namespace (see testmain.h), served by threads of the test process itself. Every
// request the kernel sends it passes a gate first:
// - setDelay(ms): each request waits ms milliseconds, then is served (a slow card);
// - hold(): each request waits until release() (a medium that does not answer). heldCount()
//   tells how many wait now, so a test can see that the program reached the medium;
//   holdOnly(name): only the requests for a file of that name wait (one file of a share that
//   does not answer, the others served).
//
// A request held longer than the guard time (30 s unless set) is let through all the same,
// and overheld() turns true: the code under test was waiting on the medium where it must
// not (the GUI thread, typically), and the test fails instead of hanging. The destructor
// lets every request through before it unmounts, so nothing stays in uninterruptible sleep.
// A test process that ends without it (killed at CTest's time-out, a crash, an interrupt)
// has the mount's connection ended by a watcher process of the mount's own, once the thread
// serving the mount has gone: a request still in flight then fails, the process is reaped and
// the mount is taken away. The watcher learns of that thread's end through a pidfd of the
// thread where the kernel has one (Linux 6.9 on), else through the signal the kernel sends a
// process when the thread that forked it ends; MARLOW2_TESTMOUNT_NO_THREAD_PIDFD=1 in the
// environment makes every mount use the second way, for trying it on a newer kernel (a whole
// test run too: CTest passes its environment on).
//
// A test can also make requests fail: setRule() is asked about every request before it is
// served (a card pulled at a given write, just before or after a rename, a share that fails
// reading a source, a source changed by another program between two reads).
//
// Mounting needs root and /dev/fuse; where it cannot be done, mounted() is false and
// reason() says why, for QSKIP.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace marlow2::test {

class TestMount
{
public:
    // Mounts a pass-through of backing (made when missing) over mountPoint (made when missing).
    TestMount(const QString &backing, const QString &mountPoint);
    ~TestMount();
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;

    bool mounted() const;
    // How the watcher (above) learns that the thread serving the mount has gone: "thread
    // pidfd" or "parent death signal"; empty where no watcher could be started (said on
    // standard error).
    QByteArray watchedBy() const;
    QByteArray reason() const;
    QString path() const;
    QString backing() const;

    // Each request waits this long before it is served (0: none).
    void setDelay(int milliseconds);
    // From now on each request waits at the gate until release().
    void hold();
    // From now on only the requests for a file named name (the last part of its path) wait at
    // the gate, until release() or another hold: those held now for another name go through.
    void holdOnly(const QByteArray &name);
    // Opens the gate: every request held now, and every later one, goes through.
    void release();
    // Lets the requests held now go through, and returns once they have left the gate; it
    // stays closed for every later one. A test steps the program through its work on the
    // medium so, one answer at a time.
    void passHeld();
    bool holding() const;
    // Requests waiting at the gate now, and all that ever waited there.
    int heldCount() const;
    int everHeld() const;
    // Requests served since the mount (or since resetCount()).
    int requestCount() const;
    void resetCount();
    // Requests asked by the thread that made the mount (a GUI test's GUI thread), whatever
    // the rule answers them; resetCount() leaves them.
    int makerThreadRequests() const;

    // false: the file system keeps no change time of its own (a card's FAT keeps none), and
    // each file's is given as its modification time, which a program can set. Kept unless set.
    void setChangeTimeKept(bool kept);

    // How long a request may wait at the gate before the guard lets it through.
    void setGuardTime(int milliseconds);
    // True once the guard had to let a request through.
    bool overheld() const;

    // What a request asks of the file system, as the rule sees it.
    enum class Op {
        Getattr, Readlink, Readdir, Opendir, Access, Statfs, Mkdir, Unlink, Rmdir, Symlink, Rename,
        Chmod, Chown, Truncate, Utimens, Open, Create, Read, Write, Flush, Fsync, Fsyncdir
    };
    struct Request
    {
        Op op = Op::Getattr;
        QByteArray path; // as the mount sees it: "/" or "/a/b"
        QByteArray to; // Rename: the new path
        unsigned flags = 0; // Rename: its flags (RENAME_NOREPLACE, ...)
        qint64 offset = 0; // Read, Write
        qint64 size = 0; // Read, Write
        qint64 caller = 0; // the thread that asked (its id, as gettid() gives it)
        QByteArray name() const { return path.mid(path.lastIndexOf('/') + 1); }
    };
    // Asked about every request, on the file system's threads, after the gate and before the
    // request is served: 0 serves it, a negative errno fails it with that error. The rule may
    // change the backing folder's files (through backing(), never through the mount). An empty
    // rule (the default) serves everything.
    void setRule(std::function<int(const Request &)> rule);

    struct State;

private:
    std::unique_ptr<State> d;
};

// True when FUSE mounts can be made here; otherwise why not, for QSKIP.
bool canMountFuse(QByteArray *why = nullptr);

} // namespace marlow2::test
