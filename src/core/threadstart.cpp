#include "core/threadstart.h"

#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <pthread.h>

namespace marlow2 {

namespace {

struct Refusal
{
    int nth = 0; // the start that is refused first, counted from 1
    int seen = 0; // the starts asked for since
};

std::mutex g_refusalsMutex;
std::map<std::string, Refusal> g_refusals; // under g_refusalsMutex

bool refusedForTest(const char *purpose)
{
    const std::lock_guard lock(g_refusalsMutex);
    if (g_refusals.empty())
        return false;
    const auto it = g_refusals.find(purpose);
    return it != g_refusals.end() && ++it->second.seen >= it->second.nth;
}

// The threads of startWorkAside, each joined once its work has ended.
struct Aside
{
    struct Work
    {
        StartedThread thread;
        bool ended = false; // under mutex
    };
    std::mutex mutex;
    std::condition_variable ended;
    std::list<Work> works; // under mutex
};

Aside &aside()
{
    // Never destroyed: a thread still listed at the exit would end the program.
    static Aside *const a = new Aside;
    return *a;
}

} // namespace

StartedThread startThread(const char *purpose, std::function<void()> work)
{
    StartedThread started;
    if (refusedForTest(purpose))
        return started;
    try {
        started.m_thread = std::thread([name = std::string(purpose).substr(0, 15), work = std::move(work)] {
            ::pthread_setname_np(::pthread_self(), name.c_str());
            work();
        });
    } catch (const std::system_error &) {
        // No thread to be had: the asker refuses its work.
    }
    return started;
}

bool startWorkAside(const char *purpose, std::function<void()> work)
{
    Aside &a = aside();
    std::list<Aside::Work> over;
    std::unique_lock lock(a.mutex);
    // The threads whose work has ended are joined here (they only leave), and by the end.
    for (auto it = a.works.begin(); it != a.works.end();) {
        auto next = std::next(it);
        if (it->ended)
            over.splice(over.end(), a.works, it);
        it = next;
    }
    a.works.emplace_back();
    const auto entry = std::prev(a.works.end());
    // Started under the lock: the work's end, which takes it, finds its entry filled.
    entry->thread = startThread(purpose, [&a, entry, work = std::move(work)]() mutable {
        work();
        work = nullptr; // what it held goes with it
        const std::lock_guard ended(a.mutex);
        entry->ended = true;
        a.ended.notify_all();
    });
    const bool started = bool(entry->thread);
    if (!started)
        a.works.erase(entry);
    lock.unlock();
    for (Aside::Work &ended : over)
        ended.thread.join();
    return started;
}

void waitForWorkAside()
{
    Aside &a = aside();
    std::list<Aside::Work> over;
    {
        std::unique_lock lock(a.mutex);
        a.ended.wait(lock, [&a] {
            return std::all_of(a.works.begin(), a.works.end(), [](const Aside::Work &w) { return w.ended; });
        });
        over.splice(over.end(), a.works);
    }
    for (Aside::Work &ended : over)
        ended.thread.join();
}

void keepToolkitPoolThreads()
{
    static QPointer<QThreadPool> kept;
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool || kept == pool)
        return;
    kept = pool;
    // As many threads as the system gives now, found through the door, which is told a
    // refusal: each waits until all are asked for, then they go and make room for the pool's.
    const int wanted = qBound(1, QThread::idealThreadCount(), 4);
    std::mutex mutex;
    std::condition_variable asked;
    bool all = false;
    std::vector<StartedThread> probes;
    for (int i = 0; i < wanted; ++i) {
        StartedThread probe = startThread("toolkit pool", [&] {
            std::unique_lock lock(mutex);
            asked.wait(lock, [&] { return all; });
        });
        if (!probe)
            break;
        probes.push_back(std::move(probe));
    }
    {
        const std::lock_guard lock(mutex);
        all = true;
    }
    asked.notify_all();
    for (StartedThread &probe : probes)
        probe.join();
    // The pool's threads, made now and never let go; each held until all are asked for, so
    // that each part asked for makes a thread of its own. The pool never makes more.
    const int made = int(probes.size());
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(qMax(made, 1));
    const auto held = std::make_shared<QSemaphore>();
    for (int i = 0; i < made; ++i)
        pool->start([held] { held->acquire(); });
    held->release(made);
}

void refuseThreadsForTest(const char *purpose, int nth)
{
    const std::lock_guard lock(g_refusalsMutex);
    if (nth > 0)
        g_refusals[purpose] = Refusal { nth, 0 };
    else
        g_refusals.erase(purpose);
}

} // namespace marlow2
