#include "core/mediumtask.h"
#include "core/programend.h"

#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace marlow2 {

namespace {
std::atomic<int> g_running { 0 };
std::atomic<bool> g_refused { false };
}

bool runOnMediumThread(std::function<void()> work)
{
    if (g_refused.load())
        return false;
    ++g_running;
    try {
        std::thread([work = std::move(work)]() mutable {
            {
                // The work and what it holds (its task among them) go before the count falls.
                std::function<void()> running;
                running.swap(work);
                running();
            }
            --g_running;
        }).detach();
    } catch (const std::system_error &) {
        --g_running;
        return false;
    }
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
    g_refused.store(refuse);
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
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

} // namespace marlow2
