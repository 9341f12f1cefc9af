// Plays a short movie in the preview and ends it each way the operator does: another movie
// chosen, the page's stop (the Stop of the media page), and the preview's end (its page
// closed while the program runs on; at the program's end the window has closed first). For each way, the longest time the window was held from the ending
// until a second after (the next movie shown, for another file), over several rounds.
// Goal: no hold of 200 ms or more.
//
// The holds are measured twice: the longest gap between the ticks of a 5 ms timer (which
// sees every hold, also one outside any event), and the longest event delivered on the GUI
// thread, which names what held it. The movies are made with GStreamer's command-line tool,
// as the tests make theirs; without it the bench cannot run.
//
// Usage: bench_movieend [rounds]   (3 when not given). Exits 1 on a miss, 2 when the movies
// cannot be made or one does not play (its position has not passed 500 ms within 30 s; the
// multimedia player's playback state, status and error are printed then).

#include "common/benchsupport.h"
#include "media/mediafixtures.h"
#include "media/movieplayer.h"
#include "media/previewbench.h"
#include "media/previewgroup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QMediaPlayer>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

using namespace marlow2;

namespace {

constexpr double goalMs = 200;

// Opens clip in the preview and plays it until its position has moved on; false when it
// does not.
bool playClip(Preview &p, const QString &clip)
{
    const int before = p.shown;
    p.preview->filePreview(clip, true);
    if (!waitFor([&] { return p.shown > before; }, 60000) || !p.player()->hasMovie()) {
        std::fprintf(stderr, "%s does not open\n", qPrintable(clip));
        return false;
    }
    p.player()->Play();
    auto *slider = p.player()->findChild<QSlider *>();
    if (!slider)
        return false;
    if (waitFor([slider] { return slider->value() > 500; }, 30000))
        return true;
    const QMediaPlayer *media = p.player()->mediaPlayer();
    std::fprintf(stderr,
        "%s does not play: the player's state %d, its position %d ms of %d; the multimedia player's "
        "playback %d, status %d, error %d %s\n",
        qPrintable(clip), int(p.player()->state()), slider->value(), slider->maximum(),
        media ? int(media->playbackState()) : -1, media ? int(media->mediaStatus()) : -1,
        media ? int(media->error()) : -1, media ? qPrintable(media->errorString()) : "");
    return false;
}

struct Hold
{
    double gapMs = 0;
    double eventMs = 0;
    QByteArray what;
};

// Measures the holds from ending(), delivered as an event of its own (as the operator's
// click is), until settled() (or 60 s), and a second after that.
Hold measure(const std::function<void()> &ending, const std::function<bool()> &settled)
{
    TimedApplication *app = timedApp();
    runFor(200);
    app->startMeasuring();
    bool ended = false;
    QMetaObject::invokeMethod(
        app,
        [&] {
            ending();
            ended = true;
        },
        Qt::QueuedConnection);
    waitFor([&] { return ended && settled(); }, 60000);
    runFor(1000);
    app->stopMeasuring();
    return { app->longestGapMs(), app->longestMs(), app->what() };
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchsupport::isolateHome(home);
    TimedApplication app(argc, argv);
    const int asked = benchsupport::argument(argc, argv, 1).toInt();
    const int rounds = asked > 0 ? asked : 3;

    benchsupport::WorkFolder work;
    if (!work.isValid() || !test::haveGstreamer()) {
        std::fprintf(stderr, "cannot make the movies (a work folder and gst-launch-1.0 are needed)\n");
        return 2;
    }
    // Ten seconds each; one of each kind the tests make.
    const QString first = test::makeClip(work.path(), QStringLiteral("first.avi"), 640, 480, 250);
    const QString second = test::makeClip(work.path(), QStringLiteral("second.webm"), 640, 360, 250);
    if (first.isEmpty() || second.isEmpty()) {
        std::fprintf(stderr, "the movies cannot be made\n");
        return 2;
    }

    struct Way
    {
        const char *name;
        Hold worst;
    };
    Way ways[] = { { "another movie chosen", {} }, { "the page's stop", {} }, { "the preview's end", {} } };
    const auto keep = [](Way &way, const Hold &hold) {
        way.worst.gapMs = qMax(way.worst.gapMs, hold.gapMs);
        if (hold.eventMs > way.worst.eventMs) {
            way.worst.eventMs = hold.eventMs;
            way.worst.what = hold.what;
        }
    };

    for (int round = 0; round < rounds; ++round) {
        auto p = std::make_unique<Preview>();
        // The first movie of the run loads the movie module: that is the opening's cost, not
        // an ending's, and happens before anything is measured.
        if (!playClip(*p, first)) {
            std::fprintf(stderr, "the movie does not play (round %d)\n", round);
            return 2;
        }
        {
            const int before = p->shown;
            keep(ways[0],
                measure([&] { p->preview->filePreview(second, true); }, [&] { return p->shown > before; }));
        }
        if (!p->player()->hasMovie()) {
            std::fprintf(stderr, "the second movie did not open\n");
            return 2;
        }
        p->player()->Play();
        runFor(1000);
        keep(ways[1], measure([&] { p->preview->stopmovie(); }, [] { return true; }));

        if (!playClip(*p, first)) {
            std::fprintf(stderr, "the movie does not play after the page's stop\n");
            return 2;
        }
        keep(ways[2], measure([&] { p.reset(); }, [] { return true; }));
    }

    std::printf("Ending a playing movie, the longest hold of the window over %d rounds (goal < %.0f ms)\n",
        rounds, goalMs);
    int missed = 0;
    for (const Way &way : ways) {
        const bool ok = way.worst.gapMs < goalMs && way.worst.eventMs < goalMs;
        missed += ok ? 0 : 1;
        std::printf("  %-22s %7.1f ms between ticks, %7.1f ms in one event (%s)   %s\n", way.name,
            way.worst.gapMs, way.worst.eventMs, way.worst.what.constData(), ok ? "ok" : "MISSED");
    }
    return missed ? 1 : 0;
}
