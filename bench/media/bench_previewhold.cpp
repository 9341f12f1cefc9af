// How long a movie's preview holds the window, pinged as a window manager pings a window: a
// thread of the program's process asks the window's event loop for an answer every 10 ms and
// keeps the longest time one ask waited for its answer. Each round is a whole process of its
// own (this program, run again), started in a new home with a new cache folder, so that the
// multimedia library finds no registry of its plugins and rebuilds it, as at the first movie
// after an installation. In it, in this order:
//   - the anchor: the window shown and idle for 2 s, pinged the same way: what the machine
//     itself holds an event loop for meanwhile (the other work on it, the scheduler);
//   - the first preview: a small movie chosen (an MPEG-4 part 2 video in MP4), pinged from the
//     choice until a second after its first picture;
//   - a large movie chosen (the same kind, 2 GiB unless asked otherwise, made on this
//     computer's own disk at bench time), the system's cache dropped first when the bench
//     runs as root, pinged from the choice until a second after its first picture.
// The choice is delivered as an event of its own, as the operator's click is. Beside each
// figure, the longest event the GUI thread delivered meanwhile (which names what held it) and
// the load of the machine. Goal: no ask waits 100 ms or more, in any round; the ratio to the
// anchor is printed beside.
//
// Usage: bench_previewhold [rounds [GiB [folder]]]   (3 rounds of 2 GiB when not given; the
// movies are made in folder, or in $TMPDIR). Exits 1 on a miss, 2 when the movies cannot be
// made or one shows no picture within 60 s.

#include "common/benchsupport.h"
#include "core/threadstart.h"
#include "media/movieplayer.h"
#include "media/previewbench.h"
#include "media/previewgroup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace marlow2;

namespace {

constexpr double goalMs = 100;
constexpr int pingMs = 10;

bool runGst(const QStringList &args)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (tool.isEmpty())
        return false;
    QProcess gst;
    gst.setStandardErrorFile(QProcess::nullDevice());
    gst.start(tool, QStringList { QStringLiteral("-q") } + args);
    return gst.waitForFinished(1800000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
}

// An MPEG-4 part 2 movie in MP4 of the given size in pixels: `frames` pictures of noise, each
// a picture of its own (no picture refers to another) at the encoder's best quality, so that
// one of 1920 x 1080 takes about 2.3 MB. Its path, or an empty text.
QString makeMovie(const QString &folder, const QString &name, int width, int height, int frames)
{
    const QString movie = folder + u'/' + name;
    if (!runGst({ QStringLiteral("videotestsrc"), QStringLiteral("pattern=snow"),
            QStringLiteral("num-buffers=1"), QStringLiteral("!"),
            QStringLiteral("video/x-raw,width=%1,height=%2,framerate=25/1").arg(width).arg(height),
            QStringLiteral("!"), QStringLiteral("imagefreeze"), QStringLiteral("num-buffers=%1").arg(frames),
            QStringLiteral("!"), QStringLiteral("avenc_mpeg4"), QStringLiteral("gop-size=1"),
            QStringLiteral("qmin=2"), QStringLiteral("qmax=2"), QStringLiteral("bitrate=800000000"),
            QStringLiteral("!"), QStringLiteral("mp4mux"), QStringLiteral("!"), QStringLiteral("filesink"),
            QStringLiteral("location=") + movie }))
        return {};
    return QFileInfo(movie).size() > 0 ? movie : QString();
}

// Asks the GUI thread's event loop for an answer every pingMs from a thread of its own, one
// ask at a time, as a window manager's ping waits for the window's answer; keeps the longest
// wait for an answer while measuring.
class Pinger
{
public:
    Pinger()
        : m_receiver(new QObject)
    {
        m_thread = startThread("bench ping", [this] { run(); });
    }
    ~Pinger()
    {
        m_stop = true;
        if (m_thread)
            m_thread.join();
        delete m_receiver;
    }
    bool running() const { return bool(m_thread); }
    void start()
    {
        m_longestNs = 0;
        m_measuring = true;
    }
    double stop()
    {
        m_measuring = false;
        return m_longestNs / 1e6;
    }

private:
    void run()
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pingMs));
            const qint64 asked = clock.nsecsElapsed();
            m_answered = false;
            QMetaObject::invokeMethod(
                m_receiver, [this] { m_answered = true; }, Qt::QueuedConnection);
            // The wait is counted while it lasts: a hold is seen also before it ends.
            while (!m_answered && !m_stop) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (m_measuring)
                    m_longestNs = qMax<qint64>(m_longestNs, clock.nsecsElapsed() - asked);
            }
            if (m_measuring)
                m_longestNs = qMax<qint64>(m_longestNs, clock.nsecsElapsed() - asked);
        }
    }

    QObject *m_receiver; // on the GUI thread
    StartedThread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_measuring { false };
    std::atomic<bool> m_answered { false };
    std::atomic<qint64> m_longestNs { 0 };
};

struct Hold
{
    double pingMs = 0;
    double eventMs = 0;
    QByteArray what;
    double pictureMs = -1; // -1: no picture within 60 s
};

// Pings while measured() runs its part, and keeps the longest event meanwhile.
Hold measure(Pinger &pinger, const std::function<double()> &measured)
{
    TimedApplication *app = timedApp();
    app->measure(true);
    pinger.start();
    Hold hold;
    hold.pictureMs = measured();
    hold.pingMs = pinger.stop();
    app->measure(false);
    hold.eventMs = app->longestMs();
    hold.what = app->what();
    return hold;
}

// Chooses movie in the preview, as an event of its own; the time to its first picture, or -1.
double chooseMovie(Preview &p, const QString &movie)
{
    QElapsedTimer sinceChoice;
    QMetaObject::invokeMethod(
        timedApp(),
        [&] {
            sinceChoice.start();
            p.preview->filePreview(movie, true);
        },
        Qt::QueuedConnection);
    double pictureMs = -1;
    if (waitFor([&] { return sinceChoice.isValid() && pictureShown(p.player()); }, 60000))
        pictureMs = double(sinceChoice.nsecsElapsed()) / 1e6;
    runFor(1000);
    return pictureMs;
}

void print(const char *part, const Hold &hold)
{
    std::printf("%s\t%.1f\t%.1f\t%s\t%.1f\n", part, hold.pingMs, hold.eventMs,
        hold.what.isEmpty() ? "-" : hold.what.constData(), hold.pictureMs);
}

// One round, in a process of its own: prints a line per part (its name, the longest ping in
// ms, the longest event in ms, what that event was, the first picture in ms).
int childMain(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    const QString small = QString::fromLocal8Bit(argv[2]);
    const QString large = QString::fromLocal8Bit(argv[3]);
    Pinger pinger;
    if (!pinger.running())
        return 2;
    Preview p;
    runFor(500);
    print("anchor", measure(pinger, [] {
        runFor(2000);
        return 0.0;
    }));
    print("first", measure(pinger, [&] { return chooseMovie(p, small); }));
    p.preview->stopmovie();
    runFor(1000);
    const bool dropped = dropCaches();
    print(dropped ? "large" : "large-cached", measure(pinger, [&] { return chooseMovie(p, large); }));
    p.preview->stopmovie();
    runFor(500);
    std::fflush(stdout);
    return 0;
}

struct Part
{
    QList<double> pings;
    double worstEvent = 0;
    QByteArray worstWhat;
    QList<double> pictures;
    bool missing = false; // a round showed no picture
};

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--round") == 0)
        return childMain(argc, argv);

    QTemporaryDir home;
    benchsupport::isolateHome(home);
    QCoreApplication app(argc, argv);
    const int askedRounds = benchsupport::argument(argc, argv, 1).toInt();
    const int rounds = askedRounds > 0 ? askedRounds : 3;
    const int askedGiB = benchsupport::argument(argc, argv, 2).toInt();
    const int gib = askedGiB > 0 ? askedGiB : 2;
    benchsupport::WorkFolder work(benchsupport::argument(argc, argv, 3));
    if (!work.isValid()) {
        std::fprintf(stderr, "no work folder\n");
        return 2;
    }
    std::printf("Making the movies (GStreamer's command-line tool)...\n");
    std::fflush(stdout);
    const QString small = makeMovie(work.path(), QStringLiteral("small.mp4"), 640, 480, 50);
    // About 2.3 MB a picture.
    const int frames = int((qint64(gib) << 30) / 2300000) + 1;
    const QString large = makeMovie(work.path(), QStringLiteral("large.mp4"), 1920, 1080, frames);
    if (small.isEmpty() || large.isEmpty()) {
        std::fprintf(
            stderr, "the movies cannot be made (gst-launch-1.0 with avenc_mpeg4 and mp4mux is needed)\n");
        return 2;
    }
    benchsupport::syncFileSystemOf(work.path());

    QHash<QByteArray, Part> parts;
    QList<QByteArray> order;
    QStringList loads;
    for (int round = 0; round < rounds; ++round) {
        // A new home and cache folder for each round: the multimedia library's registry is
        // rebuilt, as at its first run.
        QTemporaryDir roundHome;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), roundHome.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), roundHome.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), roundHome.path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), roundHome.path() + QStringLiteral("/.cache"));
        // A build with the address sanitizer would end the round with a report of what the
        // libraries keep until the process's end.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--round"), small, large });
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0) {
            std::fprintf(stderr, "round %d did not end well\n", round);
            return 2;
        }
        loads << benchsupport::lastMinuteLoad();
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> cells = line.split('\t');
            if (cells.size() != 5)
                continue;
            if (!parts.contains(cells[0]))
                order << cells[0];
            Part &part = parts[cells[0]];
            part.pings << cells[1].toDouble();
            if (cells[2].toDouble() > part.worstEvent) {
                part.worstEvent = cells[2].toDouble();
                part.worstWhat = cells[3];
            }
            const double picture = cells[4].toDouble();
            part.missing = part.missing || (cells[0] != "anchor" && picture < 0);
            part.pictures << picture;
        }
    }
    if (!parts.contains("anchor")) {
        std::fprintf(stderr, "no round reported\n");
        return 2;
    }

    const double anchor = benchsupport::spreadOf(parts["anchor"].pings).most;
    std::printf("The window pinged every %d ms, %d rounds, each a new process in a new home (load %s)\n",
        pingMs, rounds, qPrintable(loads.join(QStringLiteral(", "))));
    std::printf(
        "  large movie: %.0f MiB on this computer's own disk\n", double(QFileInfo(large).size()) / (1 << 20));
    bool met = true;
    bool pictures = true;
    for (const QByteArray &name : order) {
        const Part &part = parts[name];
        const double most = benchsupport::spreadOf(part.pings).most;
        const char *label = name == "anchor" ? "anchor (idle window, 2 s)"
            : name == "first"                ? "first preview, new cache folder"
            : name == "large"                ? "large movie, cache dropped"
                                             : "large movie (cache NOT dropped: not root)";
        std::printf("  %-42s longest wait for an answer %7.1f ms (median of rounds %7.1f)", label, most,
            benchsupport::median(part.pings));
        if (name == "anchor") {
            std::printf("\n");
            continue;
        }
        const bool ok = most < goalMs;
        met = met && ok;
        pictures = pictures && !part.missing;
        std::printf(", %.1f x the anchor, first picture after %.0f ms (median), longest event %.1f ms (%s)  "
                    "goal < %.0f ms  %s\n",
            anchor > 0 ? most / anchor : 0.0, benchsupport::median(part.pictures), part.worstEvent,
            part.worstWhat.constData(), goalMs, ok ? "ok" : "MISSED");
    }
    if (!pictures) {
        std::fprintf(stderr, "a movie showed no picture within 60 s\n");
        return 2;
    }
    return met ? 0 : 1;
}
