#include "core/threadstart.h"

#include <map>
#include <mutex>
#include <string>
#include <system_error>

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

void refuseThreadsForTest(const char *purpose, int nth)
{
    const std::lock_guard lock(g_refusalsMutex);
    if (nth > 0)
        g_refusals[purpose] = Refusal { nth, 0 };
    else
        g_refusals.erase(purpose);
}

} // namespace marlow2
