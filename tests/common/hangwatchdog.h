#pragma once

// A hang detector for tests whose failure is a freeze: armed around a piece of work, it
// ends the process with the stacks of all its threads when the work has not finished
// within the bound. The bound only tells a hang from slow work: it is no timing check.
//
// Whatever its bound, a watchdog fires no later than processBound() after the test process
// started, well before CTest ends the test at its limit (MARLOW2_TEST_TIMEOUT_S, set by
// tests/media/CMakeLists.txt from the test's TIMEOUT): CTest's kill prints no stacks. The
// stacks are taken by gdb within gdbLimit, also on a loaded machine, and the test fails.

#include <QTest>

#include <algorithm>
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

#ifndef MARLOW2_TEST_TIMEOUT_S
#error "MARLOW2_TEST_TIMEOUT_S: the test's CTest limit in seconds"
#endif

namespace marlow2::test {

class HangWatchdog
{
public:
    using Clock = std::chrono::steady_clock;

    // CTest's limit for this test.
    static constexpr std::chrono::seconds ctestLimit { MARLOW2_TEST_TIMEOUT_S };
    // What gdb may take for the stacks before the process ends without them.
    static constexpr std::chrono::seconds gdbLimit { 60 };
    // From the process's start: three fifths of CTest's limit (180 s of 300 s), which
    // leaves gdb its time and a margin before the kill.
    static constexpr std::chrono::seconds processBound { MARLOW2_TEST_TIMEOUT_S * 3 / 5 };
    static_assert(processBound + gdbLimit + std::chrono::seconds(30) < ctestLimit);

    static Clock::time_point processStart()
    {
        static const Clock::time_point start = Clock::now();
        return start;
    }

    HangWatchdog(std::chrono::seconds bound, std::string what)
        : m_what(std::move(what))
    {
#if defined(PR_SET_PTRACER) && defined(PR_SET_PTRACER_ANY)
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0); // lets gdb take our stacks
#endif
        const Clock::time_point deadline = std::min(Clock::now() + bound, processStart() + processBound);
        m_thread = std::thread([this, deadline] {
            std::unique_lock lock(m_mutex);
            if (m_cv.wait_until(lock, deadline, [this] { return m_done; }))
                return;
            const auto ran = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - processStart());
            // The test function running: the main thread is stuck in it.
            const char *function = QTest::currentTestFunction();
            const char *tag = QTest::currentDataTag();
            std::fprintf(stderr,
                "FAIL! %s did not finish (in %s%s%s%s, %lld s after the test began): the program froze. "
                "Stacks:\n",
                m_what.c_str(), function ? function : "no test function", tag ? "(" : "", tag ? tag : "",
                tag ? ")" : "", static_cast<long long>(ran.count()));
            std::fflush(stderr);
            const std::string gdb = "timeout -s KILL " + std::to_string(gdbLimit.count())
                + " gdb -batch -nx -p " + std::to_string(getpid())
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

// Watches a whole test process: a member of the test object, made before the first test
// function and ended after the last.
class TestRunWatchdog : public HangWatchdog
{
public:
    explicit TestRunWatchdog(const char *test)
        : HangWatchdog(processBound, std::string("the test run of ") + test)
    { }
};

} // namespace marlow2::test
