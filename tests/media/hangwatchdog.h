#pragma once

// A hang detector for tests whose failure is a freeze: armed around a piece of work, it
// ends the process with the stacks of all its threads when the work has not finished
// within the bound. The bound only tells a hang from slow work: it is no timing check.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>
#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif

namespace marlow2::test {

class HangWatchdog
{
public:
    HangWatchdog(std::chrono::seconds bound, std::string what)
        : m_what(std::move(what))
    {
#if defined(PR_SET_PTRACER) && defined(PR_SET_PTRACER_ANY)
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0); // lets gdb take our stacks
#endif
        m_thread = std::thread([this, bound] {
            std::unique_lock lock(m_mutex);
            if (m_cv.wait_for(lock, bound, [this] { return m_done; }))
                return;
            std::fprintf(stderr, "FAIL! %s did not finish within %lld s: the program froze. Stacks:\n",
                m_what.c_str(), static_cast<long long>(bound.count()));
            std::fflush(stderr);
            const std::string gdb = "gdb -batch -nx -p " + std::to_string(getpid())
                + " -ex 'thread apply all bt' 1>&2 2>/dev/null";
            if (std::system(gdb.c_str()) != 0)
                std::fprintf(stderr, "(gdb could not take the stacks)\n");
            std::fflush(stderr);
            std::_Exit(1);
        });
    }
    ~HangWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace marlow2::test
