/*
 * Keeps one atomic count of work that may wait on a medium: runOnMediumThread counts each detached
 * thread's work, MediumWork counts for its own life, and endLeavingMediumThreads ends the process
 * at once while that count is above zero.
 */
#include "core/mediumtask.h"
#include "core/programend.h"
#include "core/threadstart.h"

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace marlow2 {

namespace {
std::atomic<int> g_running { 0 };
constexpr const char *kMediumThread = "medium";
}

bool runOnMediumThread(std::function<void()> work)
{
    // Counted before the thread exists, so its work is never running uncounted; taken back below
    // when no thread could be made.
    ++g_running;
    StartedThread thread = startThread(kMediumThread, [work = std::move(work)]() mutable {
        {
            // The work and what it holds (its task among them) go before the count falls.
            std::function<void()> running;
            running.swap(work);
            running();
        }
        --g_running;
    });
    if (!thread) {
        --g_running;
        return false;
    }
    thread.detach();
    return true;
}

QString mediumThreadRefusedText()
{
    return QStringLiteral("The program could not start a thread for this work, so it was not done.");
}

QString mediumThreadRefusedReason()
{
    return QStringLiteral("the program could not start a thread");
}

void refuseMediumThreadsForTest(bool refuse)
{
    refuseThreadsForTest(kMediumThread, refuse ? 1 : 0);
}

MediumWork::MediumWork()
{
    ++g_running;
}

MediumWork::~MediumWork()
{
    --g_running;
}

int mediumThreadsRunning()
{
    return g_running.load();
}

int endLeavingMediumThreads(int status)
{
    if (mediumThreadsRunning() > 0) {
        // _exit runs no exit handlers and flushes no stdio streams, so every open stream is
        // flushed here first.
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

} // namespace marlow2
