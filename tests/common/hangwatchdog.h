#pragma once

// A hang detector for tests whose failure is a freeze: armed around a piece of work, it
// ends the process with the stacks of all its threads when the work has not finished
// within the bound. The bound only tells a hang from slow work: it is no timing check.
//
// Every test program runs each of its test functions under a FunctionWatchdog (the kit's
// runTests, testmain.h): a function that has not ended within functionBound is reported as
// frozen. A test may arm a HangWatchdog of its own around a smaller piece of work.
//
// Whatever its bound, a watchdog fires no later than processBound() after the test process
// started, well before CTest ends the test at its limit (MARLOW2_TEST_TIMEOUT_S, set from the
// test's TIMEOUT): CTest's kill prints no stacks. The stacks are taken by gdb within
// gdbLimit, also on a loaded machine; then what the test kit holds (its FUSE mounts, its
// servers: lastresort.h) is let go, so that the process ends and nothing it started
// outlives it, and the test fails.

#include "lastresort.h"

#include <QTest>

#include <algorithm>
#include <atomic>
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
    // From the process's start: what CTest's limit leaves once gdb has had its time, with a
    // margin (210 s of 300 s).
    static constexpr std::chrono::seconds processBound { MARLOW2_TEST_TIMEOUT_S - 90 };
    static_assert(processBound + gdbLimit + std::chrono::seconds(30) <= ctestLimit);
    // A test function that runs longer than this is taken for frozen.
    static constexpr std::chrono::seconds functionBound { 150 };

    static Clock::time_point processStart()
    {
        static const Clock::time_point start = Clock::now();
        return start;
    }

    HangWatchdog(std::chrono::seconds bound, std::string what)
        : m_what(std::move(what))
    {
        allowStacks();
        const Clock::time_point deadline = std::min(Clock::now() + bound, processStart() + processBound);
        m_thread = std::thread([this, deadline] {
            std::unique_lock lock(m_mutex);
            if (!m_cv.wait_until(lock, deadline, [this] { return m_done; }))
                fire(m_what);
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

    // Reports what did not finish with every thread's stack, lets go of what the test kit
    // holds, and ends the process. Once: a second watchdog that fires meanwhile waits.
    [[noreturn]] static void fire(const std::string &what)
    {
        static std::mutex once;
        once.lock(); // never unlocked: the process ends
        const auto ran = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - processStart());
        // The test function running: the main thread is stuck in it.
        const char *function = QTest::currentTestFunction();
        const char *tag = QTest::currentDataTag();
        std::fprintf(stderr,
            "FAIL! %s did not finish (in %s%s%s%s, %lld s after the test began): the program froze. "
            "Stacks:\n",
            what.c_str(), function ? function : "no test function", tag ? "(" : "", tag ? tag : "",
            tag ? ")" : "", static_cast<long long>(ran.count()));
        std::fflush(stderr);
        const std::string gdb = "timeout -s KILL " + std::to_string(gdbLimit.count())
            + " gdb -batch -nx -p " + std::to_string(getpid()) + " -ex 'thread apply all bt' 1>&2 2>/dev/null";
        if (std::system(gdb.c_str()) != 0)
            std::fprintf(stderr, "(gdb could not take the stacks)\n");
        std::fflush(stderr);
        lastresort::releaseAll();
        std::_Exit(1);
    }

    static void allowStacks()
    {
#if defined(PR_SET_PTRACER) && defined(PR_SET_PTRACER_ANY)
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0); // lets gdb take our stacks
#endif
    }

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

// Watches each test function of the test program: armed anew whenever another function
// begins, for functionBound, within the process's bound.
class FunctionWatchdog
{
public:
    using Clock = HangWatchdog::Clock;

    explicit FunctionWatchdog(std::string program)
        : m_program(std::move(program))
    {
        HangWatchdog::processStart();
        HangWatchdog::allowStacks();
        m_thread = std::thread([this] { watch(); });
    }
    ~FunctionWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    FunctionWatchdog(const FunctionWatchdog &) = delete;
    FunctionWatchdog &operator=(const FunctionWatchdog &) = delete;

private:
    void watch()
    {
        const Clock::time_point processEnd = HangWatchdog::processStart() + HangWatchdog::processBound;
        // Only the function's name is compared, never read, until the watchdog fires: the
        // main thread may be changing it.
        const char *function = QTest::currentTestFunction();
        Clock::time_point began = Clock::now();
        std::unique_lock lock(m_mutex);
        while (!m_cv.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_done; })) {
            const char *now = QTest::currentTestFunction();
            if (now != function) {
                function = now;
                began = Clock::now();
            }
            const Clock::time_point at = Clock::now();
            if (at >= std::min(began + HangWatchdog::functionBound, processEnd))
                HangWatchdog::fire("the test function of " + m_program);
        }
    }

    std::string m_program;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace marlow2::test
