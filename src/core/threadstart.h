#pragma once

// Every thread the program starts is started here. The system may have no thread to give (the
// process's or the user's limit reached, no memory for a stack): a start that cannot be
// made returns an empty StartedThread and the work is not run, so the asker refuses its work
// with mediumThreadRefusedReason() (core/mediumtask.h) and nothing ends the program.
//
// The program's own work that touches no medium and that its end waits for (reading the
// system's fonts and the pictures meanwhile, a datalog read in parts, a large list or log let
// go) runs on threads started here too (startWorkAside), never on the toolkit's pool: that
// pool is the toolkit's alone (keepToolkitPoolThreads).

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

// Runs work, which touches no medium, on a thread of its own that the program's end waits for
// (waitForWorkAside), as it waited for the pool's. False when no thread could be made: the
// work is not run, and is destroyed on this thread (what it held is let go here), and the
// asker does without it.
[[nodiscard]] bool startWorkAside(const char *purpose, std::function<void()> work);
// Waits until every work of startWorkAside has ended, what it held with it, and its thread
// has gone. The application's end, before the toolkit goes; and tests.
void waitForWorkAside();

// The toolkit draws in parts on its own pool (QThreadPool::globalInstance()) and waits for
// every part; a part given to a pool thread that the system could not make is lost, and the
// window would wait for it for ever. So the pool's threads are made here, as many as the
// system gives now (4 at most), and kept for the whole run: drawing never asks for another,
// and at the process's limit the window keeps answering. Once for each pool; at the start,
// before anything draws.
void keepToolkitPoolThreads();

// Tests: of the starts for purpose from now on, the nth and every later one cannot be made,
// as when the system has no more threads to give (1: none can); 0 lifts it.
void refuseThreadsForTest(const char *purpose, int nth);

} // namespace marlow2
