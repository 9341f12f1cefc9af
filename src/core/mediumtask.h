#pragma once

// Work asked of a medium (a volume's size, a folder's entries, a file read or written, a
// sync). A medium that does not answer (a hung card reader, a stale network share, a stuck
// FUSE file system) holds such work until it answers, which may be never. So the one way to
// ask a medium anything is a MediumTask:
//
//  - the work runs on a thread of its own (startMediumTask), never on the GUI thread;
//  - its answers reach the receiver (an object of the event loop) on the receiver's own
//    thread, through answer(), and only while the task is wanted: an answer posted before
//    a drop() but taken after it is dropped too;
//  - drop() abandons it: nothing ever joins or waits for its thread (the program's end
//    included), wanted() turns false so that the work stops at its next look, and every
//    later answer is dropped;
//  - it is counted in mediumThreadsRunning() while its thread runs, so the program's end
//    knows that a thread may still be held by a medium.
//
// The receiver keeps the task in a TaskHandle (its one owner on the receiver's side; the work
// shares the task) while it wants the answer: the handle drops the task when it is reset,
// given another task or destroyed with the receiver, so no answer reaches a receiver that
// has gone.

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace marlow2 {

// When no thread can be made for work asked of a medium (startMediumTask or askMedium
// answers so, runOnMediumThread returns false), the work is not done: it never runs on the
// asker's thread instead (the GUI thread would then wait on the medium). The asker ends it as
// failed, and what the operator is told of it says mediumThreadRefusedText(): as the message
// of its own box, or mediumThreadRefusedReason() in the report of the work it was a part of.
// Housekeeping that nobody waits for (the removal of a folder the program's end removes
// anyway) is left to that end.

// Runs work on a thread of its own that nothing joins, counted in mediumThreadsRunning()
// until work returns. False, and work not run, when no thread could be made.
[[nodiscard]] bool runOnMediumThread(std::function<void()> work);

// The one text for work not done because no thread could be made for it: as a message of
// its own, and as the reason in a report that names what was not done.
QString mediumThreadRefusedText();
QString mediumThreadRefusedReason();

// Tests: while refuse is set, no thread can be made for medium work, as when the system has
// none to give.
void refuseMediumThreadsForTest(bool refuse);

// The threads of runOnMediumThread() whose work has not returned and been destroyed yet (with
// what it holds, such as its task), and other work that may wait on a medium (MediumWork)
// that has not ended.
int mediumThreadsRunning();

// Counts the work of its life among mediumThreadsRunning(), for work on a thread that
// runOnMediumThread() did not start (a back end's own thread) that may wait on a medium.
class MediumWork
{
public:
    MediumWork();
    ~MediumWork();
    MediumWork(const MediumWork &) = delete;
    MediumWork &operator=(const MediumWork &) = delete;
};

template<typename Task> class TaskHandle;

// A piece of work asked of a medium on behalf of Receiver (see above). Derive from it to
// share more with the work (what was asked, a condition to wait on).
template<typename Receiver> class MediumTask
{
public:
    explicit MediumTask(Receiver *receiver)
        : m_receiver(receiver)
    { }
    virtual ~MediumTask() = default;
    MediumTask(const MediumTask &) = delete;
    MediumTask &operator=(const MediumTask &) = delete;

    // Any thread. False once the receiver no longer wants the work.
    bool wanted() const { return m_wanted.load(std::memory_order_acquire); }

    // Any thread: runs call(receiver) on the receiver's thread, unless the task is dropped
    // before it runs there. False, and nothing posted, when it is dropped already.
    bool answer(std::function<void(Receiver *)> call)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_receiver)
            return false;
        QMetaObject::invokeMethod(
            m_receiver,
            [this, keep = m_self.lock(), receiver = m_receiver, call = std::move(call)] {
                if (wanted())
                    call(receiver);
            },
            Qt::QueuedConnection);
        return true;
    }

    // The receiver's thread: the work is no longer wanted. Returns at once: whatever the
    // work's thread is doing, it is neither joined nor waited for.
    void drop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_wanted.store(false, std::memory_order_release);
            m_receiver = nullptr;
        }
        onDropped();
    }

protected:
    // Called once a drop has taken effect, on the receiver's thread: wake the work where it
    // waits on a condition of the task's own.
    virtual void onDropped() { }

private:
    template<typename Task, typename Work>
    friend bool startMediumTask(const TaskHandle<Task> &task, Work work);
    template<typename R, typename Call>
    friend TaskHandle<MediumTask<R>> answerLater(R *receiver, Call call);

    std::mutex m_mutex;
    std::atomic<bool> m_wanted { true };
    Receiver *m_receiver; // under m_mutex; null once dropped
    std::weak_ptr<MediumTask> m_self; // keeps a posted answer's task alive until it runs
};

// The receiver's side of a task: its one owner there, which drops the task when it is reset,
// given another task (moved in) or destroyed. Lives and is used on the receiver's thread.
template<typename Task> class TaskHandle
{
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<Task> task) noexcept
        : m_task(std::move(task))
    { }
    ~TaskHandle() { reset(); }
    TaskHandle(TaskHandle &&other) noexcept
        : m_task(std::exchange(other.m_task, nullptr))
    { }
    TaskHandle &operator=(TaskHandle &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_task = std::exchange(other.m_task, nullptr);
        }
        return *this;
    }
    TaskHandle(const TaskHandle &) = delete;
    TaskHandle &operator=(const TaskHandle &) = delete;

    // Drops the task, if there is one, and lets go of it.
    void reset()
    {
        if (const std::shared_ptr<Task> task = std::exchange(m_task, nullptr))
            task->drop();
    }

    Task *get() const noexcept { return m_task.get(); }
    Task *operator->() const noexcept { return m_task.get(); }
    Task &operator*() const noexcept { return *m_task; }
    explicit operator bool() const noexcept { return m_task != nullptr; }
    // The task while anything holds it, this handle or its work, without holding it.
    std::weak_ptr<Task> weak() const noexcept { return m_task; }

private:
    template<typename T, typename Work> friend bool startMediumTask(const TaskHandle<T> &task, Work work);

    std::shared_ptr<Task> m_task;
};

// A new task of type Task, made of args, in its handle.
template<typename Task, typename... Args> TaskHandle<Task> makeTask(Args &&...args)
{
    return TaskHandle<Task>(std::make_shared<Task>(std::forward<Args>(args)...));
}

// Runs work(*task) on a thread of its own (runOnMediumThread), the thread sharing the task.
// False, and the work not run, when no thread could be made; the task is then dropped.
template<typename Task, typename Work> [[nodiscard]] bool startMediumTask(const TaskHandle<Task> &handle, Work work)
{
    const std::shared_ptr<Task> &task = handle.m_task;
    task->m_self = task;
    const bool started = runOnMediumThread([task, work = std::move(work)]() mutable { work(*task); });
    if (!started)
        task->drop();
    return started;
}

// Asks one question of a medium and hands its answer to then(receiver, answer) on the
// receiver's thread, unless the returned task is dropped first. The task is already dropped
// (not wanted()) when no thread could be made: the question is then not asked at all.
template<typename Receiver, typename Question, typename Then>
[[nodiscard]] TaskHandle<MediumTask<Receiver>> askMedium(Receiver *receiver, Question question, Then then)
{
    auto task = makeTask<MediumTask<Receiver>>(receiver);
    // No thread: the task is dropped, which the caller sees as it not being wanted().
    [[maybe_unused]] const bool started = startMediumTask(task, [question = std::move(question), then = std::move(then)](MediumTask<Receiver> &self) {
        if (!self.wanted())
            return;
        auto result = question();
        self.answer([then, result = std::move(result)](Receiver *r) { then(r, result); });
    });
    return task;
}

// An answer known without asking the medium (a request refused, no thread for the work):
// call(receiver) runs on the receiver's thread from the event loop, as a task's answer does,
// unless the returned task is dropped first. Kept in the handle of the work it stands for, it
// is dropped the way that work's task would be, so a later request never meets an earlier
// one's answer.
template<typename Receiver, typename Call>
[[nodiscard]] TaskHandle<MediumTask<Receiver>> answerLater(Receiver *receiver, Call call)
{
    auto task = std::make_shared<MediumTask<Receiver>>(receiver);
    task->m_self = task;
    task->answer(std::move(call));
    return TaskHandle<MediumTask<Receiver>>(std::move(task));
}

} // namespace marlow2
