#pragma once

// A hang detector for tests whose failure is a freeze: armed around a piece of work, it
// ends the process with the stacks of all its threads when the work has not finished
// within the bound. The bound only tells a hang from slow work: it is no timing check.
//
// Every test program runs each of its test functions under a FunctionWatchdog (the kit's
// runTests, testmain.h): a function that has not ended within functionBound of its own
// start is reported as frozen, whatever the functions before it took. A test may arm a
// HangWatchdog of its own around a smaller piece of work, bounded by its own bound alone.
//
// CTest's limit for the whole program (MARLOW2_TEST_TIMEOUT_S, set from the test's TIMEOUT)
// leaves every function its bound; should a program still come near that limit, it is
// reported as having run out of its time (not as frozen) with the stacks, before CTest's
// kill, which prints none. The stacks are taken by gdb within gdbLimit, also on a loaded
// machine; then what the test kit holds (its FUSE mounts, its servers: lastresort.h) is let
// go, so that the process ends and nothing it started outlives it, and the test fails.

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
    // margin. Reaching it is no freeze: the program as a whole ran out of its time.
    static constexpr std::chrono::seconds processBound { MARLOW2_TEST_TIMEOUT_S - 90 };
    static_assert(processBound + gdbLimit + std::chrono::seconds(30) <= ctestLimit);
    // A test function that runs longer than this alone is taken for frozen.
    static constexpr std::chrono::seconds functionBound { 240 };
    static_assert(functionBound * 4 <= processBound, "CTest's limit leaves a few functions their whole bound");

    static Clock::time_point processStart()
    {
        static const Clock::time_point start = Clock::now();
        return start;
    }

    HangWatchdog(std::chrono::seconds bound, std::string what)
        : m_what(std::move(what))
    {
        allowStacks();
        const Clock::time_point deadline = Clock::now() + bound;
        const Clock::time_point processEnd = processStart() + processBound;
        m_thread = std::thread([this, deadline, processEnd] {
            std::unique_lock lock(m_mutex);
            if (!m_cv.wait_until(lock, std::min(deadline, processEnd), [this] { return m_done; }))
                fire(m_what, deadline <= processEnd ? Verdict::Frozen : Verdict::OutOfTime);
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

    // Frozen: the work did not end within its own bound. OutOfTime: the program as a whole
    // reached what CTest's limit leaves it, whatever each piece of work took.
    enum class Verdict { Frozen, OutOfTime };

    // Reports what did not finish with every thread's stack, lets go of what the test kit
    // holds, and ends the process. Once: a second watchdog that fires meanwhile waits.
    [[noreturn]] static void fire(const std::string &what, Verdict verdict)
    {
        static std::mutex once;
        once.lock(); // never unlocked: the process ends
        const auto ran = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - processStart());
        // The test function running: the main thread is stuck in it.
        const char *function = QTest::currentTestFunction();
        const char *tag = QTest::currentDataTag();
        std::fprintf(stderr,
            "FAIL! %s did not finish (in %s%s%s%s, %lld s after the test began): %s. Stacks:\n",
            what.c_str(), function ? function : "no test function", tag ? "(" : "", tag ? tag : "",
            tag ? ")" : "", static_cast<long long>(ran.count()),
            verdict == Verdict::Frozen ? "the program froze"
                                       : "the test program ran out of the time its CTest limit leaves it");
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
// begins, for functionBound of its own.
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
            if (at >= began + HangWatchdog::functionBound)
                HangWatchdog::fire("the test function of " + m_program, HangWatchdog::Verdict::Frozen);
            if (at >= processEnd)
                HangWatchdog::fire("the test function of " + m_program, HangWatchdog::Verdict::OutOfTime);
        }
    }

    std::string m_program;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace marlow2::test
