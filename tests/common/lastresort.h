#pragma once

// What the test kit must let go of before a test process is ended at once (a watchdog's
// exit): the FUSE mounts it serves from this process, whose waiting requests would hold
// the ending process for good, and the servers it started, which would outlive it. Each
// registers a release while it exists; releaseAll() runs them, from any thread.

#include <functional>
#include <map>
#include <mutex>

namespace marlow2::test::lastresort {

struct Registry
{
    std::mutex mutex;
    std::map<const void *, std::function<void()>> releases;
};

inline Registry &registry()
{
    static auto *all = new Registry; // never destroyed: a watchdog may run at the very end
    return *all;
}

inline void add(const void *owner, std::function<void()> release)
{
    const std::lock_guard lock(registry().mutex);
    registry().releases[owner] = std::move(release);
}

inline void remove(const void *owner)
{
    const std::lock_guard lock(registry().mutex);
    registry().releases.erase(owner);
}

inline void releaseAll()
{
    std::map<const void *, std::function<void()>> releases;
    {
        const std::lock_guard lock(registry().mutex);
        releases.swap(registry().releases);
    }
    for (const auto &[owner, release] : releases)
        release();
}

} // namespace marlow2::test::lastresort
