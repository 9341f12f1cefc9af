// Chooses a movie of 2 GiB on this computer's own disk in the preview, with the file out of the
// system's cache, and times its first picture from the choice; beside it, the time to read the
// file once (`cat FILE > /dev/null`, a process of its own), the cache dropped the same way
// before each (`echo 3 > /proc/sys/vm/drop_caches`, as root). Both are timed from their start
// to their end: the choice is delivered as an event of its own (as the operator's click is) and
// ends with the picture in the player's video output. Also the longest hold of the window from
// the choice until a second after the picture: the longest gap between the ticks of a 5 ms
// timer, and the longest event delivered on the GUI thread, which names what held it.
// Goal: the first picture within 3 s, and no hold of 100 ms or more.
//
// The movie is made in the work folder (on the disk of $TMPDIR, or of the folder named) with
// GStreamer's command-line tool: one picture of noise in 1920 x 1080 (Motion JPEG, about
// 1.3 MB) repeated to 2 GiB in AVI, written to the disk before it is measured. The program's
// movie module is loaded by a small movie first, before anything is measured.
//
// Usage: bench_moviestart [rounds [folder]]   (3 rounds when not given). Exits 1 on a miss,
// 2 when the movie cannot be made or shows no picture within 60 s, 3 when the cache cannot be
// dropped (not root).

#include "common/benchsupport.h"
#include "media/mediafixtures.h"
#include "media/movieplayer.h"
#include "media/previewbench.h"
#include "media/previewgroup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstdio>
#include <unistd.h>

using namespace marlow2;

namespace {

constexpr double pictureGoalMs = 3000;
constexpr double holdGoalMs = 100;
constexpr qint64 movieBytes = qint64(2) << 30;

// The movie of 2 GiB in folder, written to the disk; its path, or an empty text.
QString makeLargeMovie(const QString &folder)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (tool.isEmpty())
        return {};
    const QString picture = folder + QStringLiteral("/noise.jpg");
    const QString movie = folder + QStringLiteral("/large.avi");
    const auto run = [&tool](const QStringList &args) {
        QProcess gst;
        gst.setStandardErrorFile(QProcess::nullDevice());
        gst.start(tool, args);
        return gst.waitForFinished(600000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
    };
    if (!run({ QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=snow"),
            QStringLiteral("num-buffers=1"), QStringLiteral("!"),
            QStringLiteral("video/x-raw,width=1920,height=1080"), QStringLiteral("!"), QStringLiteral("jpegenc"),
            QStringLiteral("quality=85"), QStringLiteral("!"), QStringLiteral("filesink"),
            QStringLiteral("location=") + picture }))
        return {};
    const qint64 pictureBytes = QFileInfo(picture).size();
    if (pictureBytes <= 0)
        return {};
    const qint64 pictures = movieBytes / pictureBytes + 1;
    if (!run({ QStringLiteral("-q"), QStringLiteral("multifilesrc"), QStringLiteral("location=") + picture,
            QStringLiteral("loop=true"), QStringLiteral("num-buffers=%1").arg(pictures),
            QStringLiteral("caps=image/jpeg,width=1920,height=1080,framerate=25/1"), QStringLiteral("!"),
            QStringLiteral("avimux"), QStringLiteral("!"), QStringLiteral("filesink"),
            QStringLiteral("location=") + movie }))
        return {};
    benchsupport::syncFileSystemOf(folder);
    return QFileInfo(movie).size() >= movieBytes ? movie : QString();
}

struct Start
{
    double pictureMs = -1; // -1: none within 60 s
    double gapMs = 0;
    double eventMs = 0;
    QByteArray what;
};

// Chooses movie in a new preview, as an event of its own, and times its first picture.
Start chooseMovie(const QString &movie)
{
    Preview p;
    runFor(200);
    TimedApplication *app = timedApp();
    app->startMeasuring();
    QElapsedTimer sinceChoice;
    QMetaObject::invokeMethod(
        app,
        [&] {
            sinceChoice.start();
            p.preview->filePreview(movie, true);
        },
        Qt::QueuedConnection);
    Start start;
    if (waitFor([&] { return sinceChoice.isValid() && pictureShown(p.player()); }, 60000))
        start.pictureMs = double(sinceChoice.nsecsElapsed()) / 1e6;
    runFor(1000);
    app->stopMeasuring();
    start.gapMs = app->longestGapMs();
    start.eventMs = app->longestMs();
    start.what = app->what();
    return start;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchsupport::isolateHome(home);
    TimedApplication app(argc, argv);
    const int asked = benchsupport::argument(argc, argv, 1).toInt();
    const int rounds = asked > 0 ? asked : 3;

    benchsupport::WorkFolder work(benchsupport::argument(argc, argv, 2));
    if (!work.isValid() || !test::haveGstreamer()) {
        std::fprintf(stderr, "cannot make the movies (a work folder and gst-launch-1.0 are needed)\n");
        return 2;
    }
    const QString small = test::makeClip(work.path(), QStringLiteral("small.avi"), 640, 480, 25);
    const QString movie = makeLargeMovie(work.path());
    if (small.isEmpty() || movie.isEmpty()) {
        std::fprintf(stderr, "the movies cannot be made\n");
        return 2;
    }
    {
        // The movie module and the multimedia libraries are loaded by the first movie.
        Preview p;
        p.preview->filePreview(small, true);
        if (!waitFor([&] { return pictureShown(p.player()); }, 60000)) {
            std::fprintf(stderr, "the small movie shows no picture\n");
            return 2;
        }
    }

    QList<double> reads, pictures;
    Start worst;
    for (int round = 0; round < rounds; ++round) {
        if (!dropCaches()) {
            std::fprintf(stderr, "the system's cache cannot be dropped (root is needed)\n");
            return 3;
        }
        const benchsupport::WholeRun cat = benchsupport::runWholeProcess(QStringLiteral("sh"),
            { QStringLiteral("-c"), QStringLiteral("cat \"$0\" > /dev/null"), movie });
        if (!cat.ok) {
            std::fprintf(stderr, "cat cannot read the movie\n");
            return 2;
        }
        reads << cat.ms;
        if (!dropCaches())
            return 3;
        const Start start = chooseMovie(movie);
        if (start.pictureMs < 0) {
            std::fprintf(stderr, "the movie shows no picture within 60 s (round %d)\n", round);
            return 2;
        }
        pictures << start.pictureMs;
        worst.pictureMs = qMax(worst.pictureMs, start.pictureMs);
        worst.gapMs = qMax(worst.gapMs, start.gapMs);
        if (start.eventMs > worst.eventMs) {
            worst.eventMs = start.eventMs;
            worst.what = start.what;
        }
    }

    const double size = double(QFileInfo(movie).size()) / (1 << 20);
    std::printf("A movie of %.0f MiB on this computer's own disk, out of the cache, over %d rounds\n", size, rounds);
    std::printf("  read once (cat FILE > /dev/null):   median %7.1f ms (%.0f..%.0f)\n", benchsupport::median(reads),
        benchsupport::spreadOf(reads).least, benchsupport::spreadOf(reads).most);
    const bool fast = worst.pictureMs < pictureGoalMs;
    std::printf("  first picture from the choice:      median %7.1f ms, at most %7.1f ms (goal < %.0f ms)   %s\n",
        benchsupport::median(pictures), worst.pictureMs, pictureGoalMs, fast ? "ok" : "MISSED");
    const bool held = worst.gapMs >= holdGoalMs || worst.eventMs >= holdGoalMs;
    std::printf("  longest hold of the window:         %7.1f ms between ticks, %7.1f ms in one event (%s) "
                "(goal < %.0f ms)   %s\n",
        worst.gapMs, worst.eventMs, worst.what.constData(), holdGoalMs, held ? "MISSED" : "ok");
    return fast && !held ? 0 : 1;
}
