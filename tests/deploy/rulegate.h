#pragma once

#include "testmount.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace deploytest {

// A gate in a test mount's rule: the request that meets it waits there until the test opens
// it, so the test acts while the program waits on that request.
struct RuleGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool left = false; // the request went on (the gate opened, or a minute passed)
    std::atomic<bool> open { false };
    void wait()
    {
        std::unique_lock lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(60), [this] { return open.load(); });
        left = true;
    }
    bool waitReached()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return reached; });
    }
    bool hasReached()
    {
        const std::lock_guard lock(mutex);
        return reached;
    }
    bool hasLeft()
    {
        const std::lock_guard lock(mutex);
        return left;
    }
    void letGo()
    {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// What a copy begins (a temporary made) and names (a rename) on a test mount once the test
// has stopped it: a rule calls note() with each request, the test starts() the record at the
// stop and reads it with seen().
struct AfterTheStop
{
    std::mutex mutex;
    std::atomic<bool> on { false };
    QStringList noted;
    QStringList all; // every request, for the message of a failure
    void start() { on = true; }
    void note(const marlow2::test::TestMount::Request &r)
    {
        using Op = marlow2::test::TestMount::Op;
        {
            const std::lock_guard lock(mutex);
            all << QString::number(int(r.op)) + u' ' + QString::fromUtf8(r.path);
        }
        if (!on.load() || (r.op != Op::Create && r.op != Op::Rename))
            return;
        // The file system hides a file unlinked while it is still open (its release comes
        // later) under a name of its own: the removal of a temporary, no name given.
        if (r.op == Op::Rename && r.to.mid(r.to.lastIndexOf('/') + 1).startsWith(".fuse_hidden"))
            return;
        const std::lock_guard lock(mutex);
        noted << (r.op == Op::Create ? QStringLiteral("create ") + QString::fromUtf8(r.name())
                                     : QStringLiteral("rename to ") + QString::fromUtf8(r.to));
    }
    QStringList seen()
    {
        const std::lock_guard lock(mutex);
        return noted;
    }
    // Every request so far (the number of its kind and its path).
    QString requests()
    {
        const std::lock_guard lock(mutex);
        return all.join(QStringLiteral(", "));
    }
};

} // namespace deploytest
