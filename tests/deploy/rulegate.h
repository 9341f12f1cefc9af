#pragma once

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
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return reached; });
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

} // namespace deploytest
