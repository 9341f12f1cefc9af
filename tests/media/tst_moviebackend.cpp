// The multimedia back end's start in a run: its first start reads, and with a new cache folder
// rebuilds, the registry of its library's plugins, seconds during which the window must not
// wait. The test is a process of its own, so that its movie is the run's first.

#include "guitestmain.h"
#include "media/movieengine.h"
#include "media/movieplayer.h"
#include "mediafixtures.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

using namespace marlow2;

class TestMovieBackEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The first movie's multimedia player is made only once the back end has been started on
    // a thread of its own; the movie then opens as any other.
    void firstPlayerWaitsForTheBackEndsStart()
    {
        if (!test::haveGstreamer())
            QSKIP("GStreamer's command-line tool is missing");
        QTemporaryDir dir;
        const QString clip = test::makeClip(dir.path(), QStringLiteral("first.avi"), 320, 240, 25);
        QVERIFY(!clip.isEmpty());
        QVERIFY(!movieEnginesPrepared());

        QList<bool> startedWhenMade; // for each player made: the back end had been started
        setMovieEngineMaker([&]() -> MovieEngine * {
            startedWhenMade << movieEnginesPrepared();
            return createModuleMovieEngine();
        });
        const auto restore = qScopeGuard([] { setMovieEngineMaker({}); });

        MoviePlayer player;
        player.resize(320, 256);
        player.show();
        QList<int> widths; // of each movie opened
        connect(&player, &MoviePlayer::opened, this, [&](const MovieInfo &info) { widths << info.width; });
        QSignalSpy failed(&player, &MoviePlayer::failed);
        player.open(clip);
        QVERIFY(QTest::qWaitFor([&] { return !widths.isEmpty() || !failed.isEmpty(); }, 60000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(widths, QList<int> { 320 });
        QCOMPARE(startedWhenMade, QList<bool> { true });
        player.Clear();
    }
};

MARLOW2_GUI_TEST_MAIN(TestMovieBackEnd)
#include "tst_moviebackend.moc"
