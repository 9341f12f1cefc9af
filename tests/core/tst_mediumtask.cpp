#include "core/mediumtask.h"
#include "testmain.h"

#include <QObject>
#include <QSignalSpy>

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
        auto task = std::make_shared<MediumTask<Receiver>>(&receiver);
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
        auto task = std::make_shared<MediumTask<Receiver>>(&receiver);
        QVERIFY(startMediumTask(task, [gate, posted, sawDrop](MediumTask<Receiver> &self) {
            self.answer([](Receiver *r) { r->answers.append(1); });
            posted->store(true);
            gate->wait();
            sawDrop->store(!self.wanted());
            QVERIFY(!self.answer([](Receiver *r) { r->answers.append(2); }));
        }));
        while (!posted->load()) // without taking events: the first answer stays queued
            QThread::yieldCurrentThread();
        task->drop();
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
        held->drop();
        gate->release();
        QTRY_COMPARE(mediumThreadsRunning(), 0); // its answer, if any, is queued by now
        QCoreApplication::processEvents();
        QCOMPARE(receiver.answers, QList<int> { 7 });
    }
};

MARLOW2_TEST_MAIN(TestMediumTask)
#include "tst_mediumtask.moc"
