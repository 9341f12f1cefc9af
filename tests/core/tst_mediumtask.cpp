#include "core/mediumtask.h"
#include "testmain.h"

#include <QObject>
#include <QSignalSpy>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace marlow2;

namespace {

// A medium that answers only when the test lets it.
struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

class Receiver : public QObject
{
public:
    QList<int> answers;
};

// What a task's work saw once its medium let it go on: whether the task was still wanted,
// and whether an answer could still be posted.
struct Seen
{
    std::atomic<bool> done { false };
    std::atomic<bool> wanted { false };
    std::atomic<bool> posted { false };
};

// Starts work on task that waits for gate, then records what it sees in seen and answers 1
// into answers (which outlives any receiver).
template<typename Task>
bool startHeld(const TaskHandle<Task> &task, std::shared_ptr<Gate> gate, std::shared_ptr<Seen> seen,
    std::shared_ptr<QList<int>> answers)
{
    return startMediumTask(task, [gate, seen, answers](Task &self) {
        gate->wait();
        seen->wanted.store(self.wanted());
        seen->posted.store(self.answer([answers](auto *) { answers->append(1); }));
        seen->done.store(true);
    });
}

// A receiver that keeps its task in a handle, as the program's do.
class Holder : public QObject
{
public:
    TaskHandle<MediumTask<Holder>> task;
};

// A task whose end waits for the test's word, telling when it has begun.
class SlowToGo : public MediumTask<Receiver>
{
public:
    SlowToGo(Receiver *receiver, std::shared_ptr<Gate> gate, std::shared_ptr<std::atomic<bool>> ending)
        : MediumTask(receiver)
        , m_gate(std::move(gate))
        , m_ending(std::move(ending))
    { }
    ~SlowToGo() override
    {
        m_ending->store(true);
        m_gate->wait();
    }

private:
    std::shared_ptr<Gate> m_gate;
    std::shared_ptr<std::atomic<bool>> m_ending;
};

} // namespace

class TestMediumTask : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Answers reach the receiver on its thread in order; the thread is counted until it ends.
    void answersWhileWanted()
    {
        const int before = mediumThreadsRunning();
        Receiver receiver;
        auto gate = std::make_shared<Gate>();
        auto task = makeTask<MediumTask<Receiver>>(&receiver);
        QVERIFY(startMediumTask(task, [gate](MediumTask<Receiver> &self) {
            for (int n = 1; n <= 3; ++n)
                self.answer([n](Receiver *r) {
                    QCOMPARE(QThread::currentThread(), r->thread());
                    r->answers.append(n);
                });
            gate->wait();
        }));
        QTRY_COMPARE(receiver.answers, (QList<int> { 1, 2, 3 }));
        QCOMPARE(mediumThreadsRunning(), before + 1); // held by its medium
        gate->release();
        QTRY_COMPARE(mediumThreadsRunning(), before);
    }

    // A dropped task returns at once while its medium holds the work, and no answer of it
    // arrives: neither one posted before the drop nor one made after it.
    void droppedTaskAnswersNothing()
    {
        Receiver receiver;
        auto gate = std::make_shared<Gate>();
        auto posted = std::make_shared<std::atomic<bool>>(false);
        auto sawDrop = std::make_shared<std::atomic<bool>>(false);
        auto task = makeTask<MediumTask<Receiver>>(&receiver);
        QVERIFY(startMediumTask(task, [gate, posted, sawDrop](MediumTask<Receiver> &self) {
            self.answer([](Receiver *r) { r->answers.append(1); });
            posted->store(true);
            gate->wait();
            sawDrop->store(!self.wanted());
            QVERIFY(!self.answer([](Receiver *r) { r->answers.append(2); }));
        }));
        while (!posted->load()) // without taking events: the first answer stays queued
            QThread::yieldCurrentThread();
        task.reset();
        gate->release();
        QTRY_VERIFY(sawDrop->load());
        QCoreApplication::processEvents();
        QVERIFY(receiver.answers.isEmpty());
    }

    // One question, one answer; a question dropped before its answer gives none.
    void askOneQuestion()
    {
        Receiver receiver;
        auto asked = askMedium(&receiver, [] { return 7; }, [](Receiver *r, int n) { r->answers.append(n); });
        QTRY_COMPARE(receiver.answers, QList<int> { 7 });

        QTRY_COMPARE(mediumThreadsRunning(), 0);
        auto gate = std::make_shared<Gate>();
        auto held = askMedium(
            &receiver,
            [gate] {
                gate->wait();
                return 8;
            },
            [](Receiver *r, int n) { r->answers.append(n); });
        held.reset();
        gate->release();
        QTRY_COMPARE(mediumThreadsRunning(), 0); // its answer, if any, is queued by now
        QCoreApplication::processEvents();
        QCOMPARE(receiver.answers, QList<int> { 7 });
    }

    // No thread to be had: every way of starting medium work says so, and none runs the work
    // anywhere (on the caller's thread least of all).
    void noThreadRunsNothing()
    {
        Receiver receiver;
        std::atomic<int> ran { 0 };
        refuseMediumThreadsForTest(true);
        const bool plain = runOnMediumThread([&ran] { ++ran; });
        auto task = makeTask<MediumTask<Receiver>>(&receiver);
        const bool started = startMediumTask(task, [&ran](MediumTask<Receiver> &) { ++ran; });
        auto asked = askMedium(
            &receiver,
            [&ran] {
                ++ran;
                return 1;
            },
            [](Receiver *r, int n) { r->answers.append(n); });
        refuseMediumThreadsForTest(false);
        QVERIFY(!plain);
        QVERIFY(!started);
        QVERIFY(!task->wanted());
        QVERIFY(!asked->wanted());
        QCoreApplication::processEvents();
        QCOMPARE(ran.load(), 0);
        QCOMPARE(receiver.answers, QList<int>());
        QCOMPARE(mediumThreadsRunning(), 0);
    }

    // An answer known at once comes from the event loop, never inside the call that gives it,
    // and is dropped as a task is: its handle reset or given another, or its receiver gone.
    void answerLaterComesFromTheLoopUnlessDropped()
    {
        Receiver receiver;
        auto told = answerLater(&receiver, [](Receiver *r) { r->answers.append(1); });
        QVERIFY(receiver.answers.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(receiver.answers, QList<int> { 1 });

        auto replaced = answerLater(&receiver, [](Receiver *r) { r->answers.append(2); });
        replaced = answerLater(&receiver, [](Receiver *r) { r->answers.append(3); });
        auto reset = answerLater(&receiver, [](Receiver *r) { r->answers.append(4); });
        reset.reset();
        auto answers = std::make_shared<QList<int>>();
        auto *holder = new Holder;
        holder->task = answerLater(holder, [answers](Holder *) { answers->append(5); });
        delete holder;
        QCoreApplication::processEvents();
        QCOMPARE(receiver.answers, (QList<int> { 1, 3 }));
        QVERIFY(answers->isEmpty());
    }

    // A receiver that goes while its handle holds a task gets no answer: the task is dropped
    // with it, and the work finds it no longer wanted.
    void receiverGoneGetsNoAnswer()
    {
        auto gate = std::make_shared<Gate>();
        auto seen = std::make_shared<Seen>();
        auto answers = std::make_shared<QList<int>>();
        auto *holder = new Holder;
        holder->task = makeTask<MediumTask<Holder>>(holder);
        QVERIFY(startHeld(holder->task, gate, seen, answers));
        delete holder;
        gate->release();
        QTRY_VERIFY(seen->done.load());
        QVERIFY(!seen->wanted.load());
        QVERIFY(!seen->posted.load());
        QCoreApplication::processEvents();
        QVERIFY(answers->isEmpty());
    }

    // A handle reset or given another task drops the task it held; one moved into another
    // handle hands the task over whole.
    void handleDropsWhatItLetsGo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("reset") << QStringLiteral("reset") << true;
        QTest::newRow("given another task") << QStringLiteral("replaced") << true;
        QTest::newRow("given an empty handle") << QStringLiteral("emptied") << true;
        QTest::newRow("moved into another handle") << QStringLiteral("moved") << false;
    }
    void handleDropsWhatItLetsGo()
    {
        QFETCH(QString, how);
        QFETCH(bool, dropped);
        Receiver receiver;
        auto gate = std::make_shared<Gate>();
        auto seen = std::make_shared<Seen>();
        auto answers = std::make_shared<QList<int>>();
        auto handle = makeTask<MediumTask<Receiver>>(&receiver);
        QVERIFY(startHeld(handle, gate, seen, answers));
        TaskHandle<MediumTask<Receiver>> other;
        if (how == QLatin1String("reset"))
            handle.reset();
        else if (how == QLatin1String("replaced"))
            handle = makeTask<MediumTask<Receiver>>(&receiver);
        else if (how == QLatin1String("emptied"))
            handle = TaskHandle<MediumTask<Receiver>>();
        else
            other = std::move(handle);
        gate->release();
        QTRY_VERIFY(seen->done.load());
        QCOMPARE(seen->wanted.load(), !dropped);
        QCOMPARE(seen->posted.load(), !dropped);
        QTRY_COMPARE(answers->size(), dropped ? 0 : 1);
        QCoreApplication::processEvents();
        QCOMPARE(answers->size(), dropped ? 0 : 1);
    }

    // The thread is counted until its work has gone with what it held, the task included:
    // a task whose end is held by its medium still counts.
    void countedUntilTheTaskHasGone()
    {
        QTRY_COMPARE(mediumThreadsRunning(), 0);
        Receiver receiver;
        auto gate = std::make_shared<Gate>();
        auto ending = std::make_shared<std::atomic<bool>>(false);
        auto started = std::make_shared<Gate>();
        {
            auto task = makeTask<SlowToGo>(&receiver, gate, ending);
            QVERIFY(startMediumTask(task, [started](SlowToGo &) { started->wait(); }));
        } // the work holds the task alone now
        started->release();
        QTRY_VERIFY(ending->load());
        QCOMPARE(mediumThreadsRunning(), 1);
        gate->release();
        QTRY_COMPARE(mediumThreadsRunning(), 0);
    }
};

MARLOW2_TEST_MAIN(TestMediumTask)
#include "tst_mediumtask.moc"
