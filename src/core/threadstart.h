#pragma once

// Every thread the program starts is started here. The system may have no thread to give (the
// process's or the user's limit reached, no memory for a stack): a start that cannot be
// made returns an empty StartedThread and the work is not run, so the asker refuses its work
// with mediumThreadRefusedReason() (core/mediumtask.h) and nothing ends the program.
//
// The work that the global pool runs (reading the system's fonts and the pictures meanwhile,
// a datalog read in parts, a large list or log let go) touches no medium and is not started
// here: the pool's own threads run it (docs/architecture.md, "Waiting on a medium").

#include <functional>
#include <thread>

namespace marlow2 {

// A thread of startThread: joined by its starter before the work's data goes, or let go.
class StartedThread
{
public:
    StartedThread() = default;
    StartedThread(StartedThread &&) noexcept = default;
    StartedThread &operator=(StartedThread &&) noexcept = default;

    // False when no thread was started (or it was joined or let go since).
    explicit operator bool() const noexcept { return m_thread.joinable(); }
    void join() { m_thread.join(); }
    // The thread is nobody's to join any more (a medium may hold it: runOnMediumThread).
    void detach() { m_thread.detach(); }

private:
    friend StartedThread startThread(const char *purpose, std::function<void()> work);
    std::thread m_thread;
};

// Runs work on a new thread, named purpose where the system shows its threads (the first 15
// bytes). An empty StartedThread, and work not run (it is destroyed on this thread), when
// no thread could be made.
[[nodiscard]] StartedThread startThread(const char *purpose, std::function<void()> work);

// Tests: of the starts for purpose from now on, the nth and every later one cannot be made,
// as when the system has no more threads to give (1: none can); 0 lifts it.
void refuseThreadsForTest(const char *purpose, int nth);

} // namespace marlow2
