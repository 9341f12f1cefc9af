#include "core/mediumtask.h"
#include "deploy/trackfilereach.h"
#include "testmain.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace marlow2;
using namespace marlow2::deploy;
using namespace std::chrono_literals;

namespace {

// Past this, what the test waits for is taken as never coming.
constexpr auto kBound = 20s;

// A medium of the test's own, which the reach looks at through its seam: a path holds a file
// (None), something else (its fault) or nothing, and a held path keeps the look at it until
// the test lets it go. It records each look and what the build was told, and the test waits
// for those on its condition.
class Medium
{
public:
    struct Look
    {
        QString path;
        bool onBuildThread = false; // made by the build itself, not a looker
    };

    explicit Medium(QHash<QString, SourceFault> paths)
        : m_paths(std::move(paths))
    { }

    // Where a track's file is looked for: the file of its name in the project's folder, then
    // the stored path, as the deploy list looks.
    TrackFileLook look(const TrackFileAsk &ask, bool reachOnly, const TrackFileReach::Reachable &reachable)
    {
        QStringList places;
        if (!reachOnly && !ask.projectFolder.isEmpty())
            places << ask.projectFolder + u'/' + ask.storedPath.section(u'/', -1);
        places << ask.storedPath;
        TrackFileLook answer;
        for (const QString &path : places) {
            if (!reachable(path)) {
                const std::lock_guard lock(mutex);
                refused << path;
                changed.notify_all();
                continue;
            }
            std::unique_lock lock(mutex);
            looked << Look { path, std::this_thread::get_id() == buildThread };
            changed.notify_all();
            changed.wait(lock, [&] { return !m_held.contains(path); });
            const SourceFault fault = m_paths.value(path, SourceFault::Missing);
            if (fault == SourceFault::None) {
                answer.found = path;
                return answer;
            }
            if (answer.refused.fault == SourceFault::Missing)
                answer.refused.fault = fault;
        }
        return answer;
    }

    TrackFileReach::Look seam(const std::shared_ptr<Medium> &self)
    {
        return [self](const TrackFileAsk &ask, bool reachOnly, const TrackFileReach::Reachable &reachable) {
            return self->look(ask, reachOnly, reachable);
        };
    }

    void waiting(const QString &file)
    {
        const std::lock_guard lock(mutex);
        named << file;
        changed.notify_all();
    }

    void hold(const QString &path)
    {
        const std::lock_guard lock(mutex);
        m_held.insert(path);
    }
    void release(const QString &path)
    {
        const std::lock_guard lock(mutex);
        m_held.remove(path);
        changed.notify_all();
    }
    void releaseAll()
    {
        const std::lock_guard lock(mutex);
        m_held.clear();
        changed.notify_all();
    }

    // Waits until done() holds (checked under the lock); false past the bound.
    bool until(const std::function<bool()> &done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kBound, done);
    }
    bool lookedAt(const QString &path) const
    {
        return std::any_of(
            looked.cbegin(), looked.cend(), [&](const Look &look) { return look.path == path; });
    }
    bool lookingAt(const QString &path) const { return m_held.contains(path) && lookedAt(path); }

    std::mutex mutex;
    std::condition_variable changed;
    // Under mutex.
    QList<Look> looked; // each path a look was at, in order
    QStringList refused; // each path reachable kept a look from
    QStringList named; // each waiting() call, in order (empty: on none)
    std::thread::id buildThread; // of the batch asked last

private:
    const QHash<QString, SourceFault> m_paths;
    QSet<QString> m_held;
};

// The build's side: each batch is asked on a thread of the test's own, as the deploy list's
// build asks it on its own thread. Whatever a test leaves, its end lets the medium go, stops
// the reach and ends that thread.
class Build
{
public:
    explicit Build(QHash<QString, SourceFault> paths)
        : medium(std::make_shared<Medium>(std::move(paths)))
        , reach(std::make_shared<TrackFileReach>(medium->seam(medium), 1ms))
    { }
    ~Build()
    {
        medium->releaseAll();
        reach->stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    void lookFor(const QList<TrackFileAsk> &asks)
    {
        run([this, asks] { answers = reach->lookFor(asks, waiting()); });
    }
    void reachFile(const QString &path)
    {
        run([this, path] { reached = reach->reach(path, waiting()); });
    }
    // Whether the batch asked has returned; ended() waits for it (false past the bound).
    bool returned()
    {
        const std::lock_guard lock(medium->mutex);
        return m_returned;
    }
    bool ended()
    {
        if (!medium->until([this] { return m_returned; }))
            return false;
        m_thread.join();
        return true;
    }

    // Each answer of the last lookFor: the path found, or why none was.
    QStringList answerTexts() const
    {
        QStringList texts;
        for (const TrackFileLook &look : answers) {
            if (!look.found.isEmpty())
                texts << look.found;
            else if (look.refused.fault == SourceFault::Missing)
                texts << QStringLiteral("missing");
            else
                texts << QStringLiteral("not sent: ") + look.refused.reason();
        }
        return texts;
    }

    std::shared_ptr<Medium> medium;
    std::shared_ptr<TrackFileReach> reach;
    QList<TrackFileLook> answers;
    bool reached = false;

private:
    TrackFileReach::Waiting waiting()
    {
        return [medium = medium](const QString &file) { medium->waiting(file); };
    }
    void run(std::function<void()> batch)
    {
        if (m_thread.joinable())
            m_thread.join();
        m_returned = false;
        m_thread = std::thread([this, batch = std::move(batch)] {
            {
                const std::lock_guard lock(medium->mutex);
                medium->buildThread = std::this_thread::get_id();
            }
            batch();
            const std::lock_guard lock(medium->mutex);
            m_returned = true;
            medium->changed.notify_all();
        });
    }

    std::thread m_thread;
    bool m_returned = false; // under medium->mutex
};

TrackFileAsk track(const QString &storedPath, const QString &projectFolder = {})
{
    return { storedPath, projectFolder };
}

// Each file named is followed by the word that the build no longer waits on it.
bool everyNamedLetGo(const QStringList &named)
{
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (named.at(i).isEmpty() != (i % 2 == 1))
            return false;
    }
    return named.size() % 2 == 0;
}

} // namespace

class TestTrackFileReach : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test's lookers have ended once the medium let them go.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000); }

    // The answers come back in the order asked, each as the look gave it (a file of the
    // project's folder before the stored path), batch after batch, from one looker off the
    // build's thread; a playlist file is reached when its look finds it.
    void answersInOrder()
    {
        Build build({ { "/m/a.mpg", SourceFault::None }, { "/m/b.mpg", SourceFault::None },
            { "/p/b.mpg", SourceFault::None }, { "/m/empty.mpg", SourceFault::Empty },
            { "/m/c.mpg", SourceFault::None }, { "/m/list.pll", SourceFault::None } });
        build.lookFor({ track("/m/a.mpg"), track("/m/gone.mpg"), track("/m/b.mpg", "/p"),
            track("/m/empty.mpg"), track("/m/c.mpg"), track("/m/c.mpg", "/p") });
        QVERIFY(build.ended());
        QCOMPARE(build.answerTexts(),
            QStringList({ "/m/a.mpg", "missing", "/p/b.mpg", "not sent: is empty", "/m/c.mpg", "/m/c.mpg" }));

        build.lookFor({ track("/m/c.mpg"), track("/m/a.mpg") });
        QVERIFY(build.ended());
        QCOMPARE(build.answerTexts(), QStringList({ "/m/c.mpg", "/m/a.mpg" }));
        build.reachFile("/m/list.pll");
        QVERIFY(build.ended());
        QVERIFY(build.reached);
        build.reachFile("/m/gone.pll");
        QVERIFY(build.ended());
        QVERIFY(!build.reached);

        QCOMPARE(mediumThreadsRunning(), 1); // one looker for every batch, waiting for the next
        const std::lock_guard lock(build.medium->mutex);
        QCOMPARE(build.medium->looked.size(), 11);
        for (const Medium::Look &look : std::as_const(build.medium->looked))
            QVERIFY(!look.onBuildThread);
        QVERIFY(everyNamedLetGo(build.medium->named));
    }

    // A file that holds the look is named to the build, which waits for it and is told once
    // it has answered; the batch then completes with its answer.
    void heldFileNamedUntilItAnswers_data()
    {
        QTest::addColumn<bool>("playlistFile");
        QTest::newRow("a track's file") << false;
        QTest::newRow("a playlist file") << true;
    }
    void heldFileNamedUntilItAnswers()
    {
        QFETCH(bool, playlistFile);
        Build build({ { "/m/a.mpg", SourceFault::None }, { "/card/b.mpg", SourceFault::None },
            { "/m/c.mpg", SourceFault::None } });
        Medium &medium = *build.medium;
        medium.hold("/card/b.mpg");
        if (playlistFile)
            build.reachFile("/card/b.mpg");
        else
            build.lookFor({ track("/m/a.mpg"), track("/card/b.mpg"), track("/m/c.mpg") });
        QVERIFY(medium.until([&] { return medium.named.contains("/card/b.mpg"); }));
        QVERIFY(!build.returned());

        medium.release("/card/b.mpg");
        QVERIFY(build.ended());
        if (playlistFile)
            QVERIFY(build.reached);
        else
            QCOMPARE(build.answerTexts(), QStringList({ "/m/a.mpg", "/card/b.mpg", "/m/c.mpg" }));
        const std::lock_guard lock(medium.mutex);
        QVERIFY(everyNamedLetGo(medium.named)); // b once it answered
    }

    // The operator goes on without the file named: the track is looked for again with that
    // file left out (found at its stored path here), and the batch completes. The looker left
    // on the file is let go: its answer, when its medium gives it while the batch goes on, is
    // never taken.
    void goOnLooksAgainWithoutTheFile()
    {
        Build build({ { "/m/a.mpg", SourceFault::None }, { "/card/t.mpg", SourceFault::None },
            { "/m/t.mpg", SourceFault::None }, { "/card/c.mpg", SourceFault::None } });
        Medium &medium = *build.medium;
        medium.hold("/card/t.mpg");
        medium.hold("/card/c.mpg");
        build.lookFor({ track("/m/a.mpg"), track("/m/t.mpg", "/card"), track("/card/c.mpg") });
        QVERIFY(medium.until([&] { return medium.named.contains("/card/t.mpg"); }));

        build.reach->goOn();
        // The new looker, past the track, is held at the next file of the batch.
        QVERIFY(medium.until([&] { return medium.lookingAt("/card/c.mpg"); }));
        QVERIFY(!build.returned());
        {
            const std::lock_guard lock(medium.mutex);
            QCOMPARE(medium.refused, QStringList { "/card/t.mpg" });
            QCOMPARE(medium.named.value(medium.named.indexOf("/card/t.mpg") + 1), QString());
        }
        medium.release("/card/t.mpg"); // the old looker finds it now, and ends
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 1, 20000);
        QVERIFY(!build.returned());

        medium.release("/card/c.mpg");
        QVERIFY(build.ended());
        QCOMPARE(build.answerTexts(), QStringList({ "/m/a.mpg", "/m/t.mpg", "/card/c.mpg" }));
        const std::lock_guard lock(medium.mutex);
        QVERIFY(everyNamedLetGo(medium.named));
    }

    // After a go-on, while its medium still holds the old looker, the next batches are
    // answered (a playlist file left out is not reached).
    void batchesAfterGoOn()
    {
        Build build({ { "/card/list.pll", SourceFault::None }, { "/m/a.mpg", SourceFault::None },
            { "/m/list.pll", SourceFault::None } });
        Medium &medium = *build.medium;
        medium.hold("/card/list.pll");
        build.reachFile("/card/list.pll");
        QVERIFY(medium.until([&] { return medium.named.contains("/card/list.pll"); }));
        build.reach->goOn();
        QVERIFY(build.ended());
        QVERIFY(!build.reached);

        build.lookFor({ track("/m/a.mpg"), track("/m/gone.mpg") });
        QVERIFY(build.ended());
        QCOMPARE(build.answerTexts(), QStringList({ "/m/a.mpg", "missing" }));
        build.reachFile("/m/list.pll");
        QVERIFY(build.ended());
        QVERIFY(build.reached);
        QCOMPARE(mediumThreadsRunning(), 2); // the held looker and the one that went on
    }

    // Dropping the build while a file holds the look ends the batch at once: the answers in
    // by then, none for the rest, which is never looked at; later batches find nothing and
    // look at nothing.
    void stopEndsTheBatch()
    {
        Build build({ { "/m/a.mpg", SourceFault::None }, { "/card/b.mpg", SourceFault::None },
            { "/m/c.mpg", SourceFault::None } });
        Medium &medium = *build.medium;
        medium.hold("/card/b.mpg");
        build.lookFor({ track("/m/a.mpg"), track("/card/b.mpg"), track("/m/c.mpg") });
        QVERIFY(medium.until([&] { return medium.named.contains("/card/b.mpg"); }));

        build.reach->stop();
        QVERIFY(build.ended()); // while the medium still holds the look at b
        QCOMPARE(build.answerTexts(), QStringList({ "/m/a.mpg", "missing", "missing" }));
        build.lookFor({ track("/m/a.mpg") });
        QVERIFY(build.ended());
        QCOMPARE(build.answerTexts(), QStringList { "missing" });

        medium.release("/card/b.mpg");
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        const std::lock_guard lock(medium.mutex);
        QCOMPARE(medium.looked.size(), 2); // a and b alone
        QVERIFY(everyNamedLetGo(medium.named)); // b once the build was dropped
    }

    // When no thread can be made for a looker, the build looks at the batch itself, in order,
    // and names nothing; the next batch has a looker again once a thread can be made.
    void noThreadLooksOnTheBuildThread()
    {
        Build build({ { "/m/a.mpg", SourceFault::None }, { "/p/b.mpg", SourceFault::None },
            { "/m/list.pll", SourceFault::None } });
        Medium &medium = *build.medium;
        struct Refused
        {
            Refused() { refuseMediumThreadsForTest(true); }
            ~Refused() { refuseMediumThreadsForTest(false); }
        };
        {
            const Refused refused;
            build.lookFor({ track("/m/a.mpg"), track("/m/gone.mpg"), track("/m/b.mpg", "/p") });
            QVERIFY(build.ended());
            QCOMPARE(build.answerTexts(), QStringList({ "/m/a.mpg", "missing", "/p/b.mpg" }));
            build.reachFile("/m/list.pll");
            QVERIFY(build.ended());
            QVERIFY(build.reached);
            // What the build's thread looked at itself named nothing. (The looker's batch
            // below may name its file on a busy machine: that is not what is asked here.)
            const std::lock_guard lock(medium.mutex);
            QVERIFY(medium.named.isEmpty());
        }
        build.lookFor({ track("/m/a.mpg") });
        QVERIFY(build.ended());
        QCOMPARE(build.answerTexts(), QStringList { "/m/a.mpg" });
        QCOMPARE(mediumThreadsRunning(), 1);
        const std::lock_guard lock(medium.mutex);
        QCOMPARE(medium.looked.size(), 5);
        for (qsizetype i = 0; i < medium.looked.size(); ++i)
            QCOMPARE(medium.looked.at(i).onBuildThread, i < 4);
        QVERIFY(everyNamedLetGo(medium.named));
    }
};

MARLOW2_TEST_MAIN(TestTrackFileReach)
#include "tst_trackfilereach.moc"
