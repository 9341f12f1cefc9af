// Deployment: the copy of a deployment into a folder as the Deploy page runs it (the copy
// engine with the page's workers, each file synced before its rename, then the target's file
// system synced) next to `cp -r` followed by the same sync of the target's file system
// (syncfs), of the same tree in the same run. Two trees: 2,000 files of 100 kB and four
// files of 200 MB, each with its sources in the page cache (read before each side) and, where
// the page cache can be dropped (as root), not in it (dropped before each side). Each round
// runs both sides, the first side alternating, after one untimed round: the first reads of
// sources just written took more than twice as long as later reads of them. Before each side
// (untimed) its own copy of the round before is removed, the disk catches up with all earlier
// writes and deletes and is left alone for 5 s, so that each side follows the same work of
// the disk. Goal: for each tree, with the sources in the page cache and not, the deployment
// takes no longer than cp and its sync (a median time ratio of at most 1) in the rounds
// where cp went first and in those where the deployment went first; each round's ratio is
// printed too. Five rounds each way by default: on a disk shared with other work, the medians
// of three swung from 0.55 to 1.30 between invocations for the same tree. The engine's start()
// holds the event loop no more than 20 ms, and no hold through a run reaches 50 ms; memory
// flat. Then building the deploy list through the Deploy item, until the page has filled its
// lists, for one playlist of 3000 tracks and for a project of 40 playlists x 100 tracks (goal:
// under 300 ms each, the list holding at least a row for each media file). The bench ends
// with a failure (exit status 1) when any goal it prints is missed: a median ratio over 1, a
// hold of 50 ms, a start() over 20 ms, a list too slow or short.
//
// Run: QT_QPA_PLATFORM=offscreen bench_deploy [folder] [pairs of rounds] [copy|list]
// (copy: the copies alone; list: the deploy list alone; both when neither is named). Each
// line is printed as soon as it is measured.
// The benchmark works in a new folder inside the folder named (which must be on the disk to
// measure), or inside $TMPDIR when none is named, and removes it at the end; the folder
// named itself is left alone. It prints the disk it writes to. Build with
// -DCMAKE_BUILD_TYPE=Release.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "common/benchsupport.h"
#include "deploy/copyengine.h"
#include "deploy/deploypage.h"
#include "playlist/playlistcolumns.h"
#include "playlistfile/playlistfile.h"
#include "schedule/schedulepage.h"
#include "schedule/scheduletask.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

using namespace marlow2;
using benchsupport::medianMs;

namespace {

QByteArray readLoad()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool writeFile(const QString &path, qint64 size, int seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + seed * 7 + i / 4093) & 0xff);
    for (qint64 done = 0; done < size;) {
        const qint64 n = qMin<qint64>(block.size(), size - done);
        block[0] = char(done >> 20); // no two blocks alike
        if (f.write(block.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

QStringList filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

pll::PlaylistData playlistOf(const QStringList &tracks)
{
    pll::PlaylistData data;
    data.startUpFlags = QStringLiteral("0");
    data.startTrack = QStringLiteral("1");
    data.sleepCount = QStringLiteral("0");
    for (const QString &t : tracks)
        data.tracks.append({ QFileInfo(t).fileName(), t, QStringLiteral("Time1"), QStringLiteral("Next"),
            QStringLiteral("NoChange"), QString() });
    return data;
}

// Everything written so far on the machine reaches its disk, and the disk is left alone
// for a while: untimed, before each side. Under a virtual machine the disk's own host goes
// on writing what the side before wrote after our sync has returned; without the pause the
// side that goes second took up to twice as long, whichever it was.
void settle()
{
    QProcess::execute(QStringLiteral("sync"), {});
    QThread::msleep(5000);
}

// Drops the clean pages of the page cache (written ones reach the disk first): false where
// that is not allowed.
bool dropPageCache()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("1\n") == 2 && drop.flush();
}

// Reads every file whole, so that they are in the page cache.
void readAll(const QStringList &files)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const QString &path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            while (f.read(buffer.data(), buffer.size()) > 0) { }
        }
    }
}

// The sync both sides end with: the file system that holds folder, as a deployment's end.
void syncFileSystemOf(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// True when the two files hold the same bytes.
bool sameBytes(const QString &a, const QString &b)
{
    QFile one(a), two(b);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly) || one.size() != two.size())
        return false;
    while (!one.atEnd()) {
        if (one.read(1 << 20) != two.read(1 << 20))
            return false;
    }
    return true;
}

struct Tree
{
    const char *title;
    int files;
    qint64 size;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/marlow2-bench-XXXXXX"));
    benchsupport::isolateHome(home);
    QApplication application(argc, argv);
    const benchsupport::WorkFolder workFolder(benchsupport::argument(argc, argv, 1));
    if (!workFolder.isValid()) {
        QTextStream(stderr) << "the work folder cannot be made\n";
        return 1;
    }
    const QString work = workFolder.path();
    const int pairs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    const QString part = benchsupport::argument(argc, argv, 3);
    const bool copies = part != QLatin1String("list"), lists = part != QLatin1String("copy");
    QTextStream out(stdout);
    {
        QProcess df;
        df.start(QStringLiteral("df"), { QStringLiteral("-T"), work });
        df.waitForFinished();
        out << "bench folder " << work << ":\n" << QString::fromLocal8Bit(df.readAllStandardOutput());
    }

    int copyMisses = 0;
    if (copies) {
        // The event loop's holds: the longest gap between ticks of a 5 ms timer through a run,
        // and the longest start() of the engine (the hold at a deployment's start).
        qint64 longestStall = 0;
        int stallsOver50 = 0;
        qint64 longestStart = 0;
        int roundsOverGoal = 0, mediansOverGoal = 0, medians = 0;
        const bool canDrop = dropPageCache();
        const long memoryBefore = peakKb();
        for (const Tree &tree : { Tree { "2,000 files of 100 kB", 2000, qint64(100) << 10 },
                 Tree { "four files of 200 MB", 4, qint64(200) << 20 } }) {
            const QString src = work + QStringLiteral("/src");
            QDir(src).removeRecursively();
            QDir().mkpath(src);
            for (int i = 0; i < tree.files; ++i)
                writeFile(src + QStringLiteral("/clip%1.mpg").arg(i, 4, 10, QLatin1Char('0')), tree.size, i);
            const QStringList sources = filesUnder(src);
            const qint64 totalBytes = tree.files * tree.size;
            const QString cpTarget = work + QStringLiteral("/cp");
            const QString engineTarget = work + QStringLiteral("/engine");

            for (const bool cold : { false, true }) {
                if (cold && !canDrop) {
                    out << "\n"
                        << tree.title << ", sources not in the page cache: skipped, the page cache "
                        << "cannot be dropped here (run as root)\n";
                    continue;
                }
                out << "\n"
                    << tree.title << " (" << totalBytes / (1 << 20) << " MB), "
                    << (cold ? "sources not in the page cache (dropped before each side)"
                             : "sources in the page cache (read before each side)")
                    << "\n";
                QList<double> cpTimes, engineTimes, cpFirst, engineFirst, cpFirstRatios, engineFirstRatios;
                int copied = 0;
                qint64 treeStall = 0, treeStart = 0;
                double copiedMs
                    = 0; // of the engine's last run: when its copy ended, before the medium's sync
                QElapsedTimer timer;
                // Before each side, untimed: its own copy of the round before removed, every
                // earlier write and delete on the disk, and the sources in the page cache or
                // not, alike for both.
                const auto prepare = [&](const QString &target) {
                    QDir(target).removeRecursively();
                    settle();
                    if (cold)
                        dropPageCache();
                    else
                        readAll(sources);
                };
                const auto runCp = [&] {
                    prepare(cpTarget);
                    timer.start();
                    QProcess::execute(QStringLiteral("cp"), { QStringLiteral("-r"), src, cpTarget });
                    syncFileSystemOf(cpTarget);
                    cpTimes.append(double(timer.nsecsElapsed()) / 1e6);
                };
                const auto runEngine = [&] {
                    CopyEngine engine;
                    engine.setWorkers(DeployPage::kCopyWorkers);
                    QEventLoop loop;
                    // The copy, then the medium's sync, as the deployment ends.
                    QObject::connect(&engine, &CopyEngine::finished, &loop, [&] {
                        copiedMs = double(timer.nsecsElapsed()) / 1e6;
                        engine.syncMedium({ engineTarget }, {});
                    });
                    QObject::connect(&engine, &CopyEngine::mediumSynced, &loop, &QEventLoop::quit);
                    QElapsedTimer tick;
                    QTimer beat;
                    beat.setTimerType(Qt::PreciseTimer);
                    beat.setInterval(5);
                    QObject::connect(&beat, &QTimer::timeout, [&] {
                        const qint64 gap = tick.restart();
                        treeStall = std::max(treeStall, gap);
                        stallsOver50 += gap > 50 ? 1 : 0;
                    });
                    prepare(engineTarget);
                    QDir().mkpath(engineTarget);
                    QList<CopyJob> jobs;
                    for (const QString &s : sources)
                        jobs.append({ s, engineTarget + u'/' + QFileInfo(s).fileName() });
                    timer.start();
                    tick.start();
                    beat.start();
                    QElapsedTimer startCall;
                    startCall.start();
                    engine.start(jobs);
                    treeStart = std::max(treeStart, startCall.elapsed());
                    loop.exec();
                    beat.stop();
                    engineTimes.append(double(timer.nsecsElapsed()) / 1e6);
                    copied = engine.copiedCount();
                };
                // The untimed round.
                runCp();
                runEngine();
                cpTimes.clear();
                engineTimes.clear();
                for (int round = 0; round < 2 * pairs; ++round) {
                    const bool cpGoesFirst = round % 2 == 0;
                    if (cpGoesFirst) {
                        runCp();
                        runEngine();
                        cpFirst << cpTimes.last();
                    } else {
                        runEngine();
                        runCp();
                        engineFirst << engineTimes.last();
                    }
                    const double ratio = engineTimes.last() / cpTimes.last();
                    roundsOverGoal += ratio > 1 ? 1 : 0;
                    (cpGoesFirst ? cpFirstRatios : engineFirstRatios) << ratio;
                    out << "round " << round + 1 << (cpGoesFirst ? " (cp first)" : " (engine first)")
                        << ": engine " << engineTimes.last() << " ms (its final sync "
                        << engineTimes.last() - copiedMs << " ms) / cp " << cpTimes.last()
                        << " ms = " << ratio << (ratio > 1 ? "  (slower than cp)" : "") << "\n";
                    out.flush();
                }
                const double cpMs = benchsupport::median(cpTimes),
                             engineMs = benchsupport::median(engineTimes);
                for (const bool cpWentFirst : { true, false }) {
                    const double ratio
                        = benchsupport::median(cpWentFirst ? cpFirstRatios : engineFirstRatios);
                    mediansOverGoal += ratio > 1 ? 1 : 0;
                    ++medians;
                    out << "rounds where " << (cpWentFirst ? "cp" : "the engine")
                        << " went first: median ratio " << ratio << " of " << pairs << " (goal <= 1) "
                        << (ratio > 1 ? "OVER GOAL" : "ok") << "\n";
                }
                out << "runs that went first (medians of " << pairs << " each): engine "
                    << benchsupport::median(engineFirst) << " ms / cp " << benchsupport::median(cpFirst)
                    << " ms = " << benchsupport::median(engineFirst) / benchsupport::median(cpFirst) << "\n";
                out << "all runs (medians of " << 2 * pairs << "): engine " << engineMs << " ms ("
                    << totalBytes / 1048.576 / engineMs << " MB/s) / cp " << cpMs << " ms ("
                    << totalBytes / 1048.576 / cpMs << " MB/s) = " << engineMs / cpMs << "; " << copied
                    << " copied\n";
                out << "event loop: start() held it at most " << treeStart << " ms (goal <= 20), the longest "
                    << "hold through the runs " << treeStall << " ms (goal < 50)\n";
                out.flush();
                longestStall = std::max(longestStall, treeStall);
                longestStart = std::max(longestStart, treeStart);
                // The last round's copies, byte for byte.
                int differ = 0;
                for (const QString &source : sources) {
                    const QString name = QFileInfo(source).fileName();
                    differ += sameBytes(source, engineTarget + u'/' + name)
                            && sameBytes(source, cpTarget + u'/' + name)
                        ? 0
                        : 1;
                }
                out << (differ == 0
                        ? QStringLiteral("both sides' copies equal their sources\n")
                        : QStringLiteral("copies differ from their sources: %1 files\n").arg(differ));
                if (differ != 0 || copied != tree.files)
                    return 1;
                QDir(cpTarget).removeRecursively();
                QDir(engineTarget).removeRecursively();
            }
            QDir(src).removeRecursively();
        }
        out << "\nmedian ratios over the goal of 1: " << mediansOverGoal << " of " << medians
            << " (goal: none); rounds over 1: " << roundsOverGoal << "; longest event-loop hold "
            << longestStall << " ms (goal < 50), " << stallsOver50
            << " holds over 50 ms; start() held it at most " << longestStart
            << " ms (goal <= 20); load average " << QString::fromLatin1(readLoad()) << "\n";
        out << "peak memory: " << memoryBefore / 1024 << " MB before, " << peakKb() / 1024 << " MB after\n";
        // The goals printed: every median ratio at most 1, no hold of 50 ms, start() within 20 ms.
        copyMisses = mediansOverGoal + (longestStall >= 50 ? 1 : 0) + (longestStart > 20 ? 1 : 0);
        out << "copy goals: " << (copyMisses == 0 ? "met" : "MISSED") << "\n";
        out.flush();
    }

    if (!lists)
        return copyMisses > 0 ? 1 : 0;
    // ---- list building through the Deploy item ----
    ScriptedDialogs dialogs;
    App app;
    app.chooseBox()->nerkaBol = true;
    Window1 *w = app.window1();
    w->Win1Activate();
    const QString mediaFolder = work + QStringLiteral("/media");
    QDir().mkpath(mediaFolder);
    QStringList media;
    for (int i = 0; i < 4000; ++i) {
        media << mediaFolder + QStringLiteral("/clip%1.mpg").arg(i);
        writeFile(media.last(), 1000, i);
    }

    // The Deploy item, until the page has checked the media and filled its lists (the checks
    // run off the window's thread).
    const auto buildList = [&] {
        w->deployPage()->deployProcessing();
        while (w->deployPage()->isBuilding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // The time, and whether the list holds a row for each media file at least; 1 when not.
    const auto reportList = [&](const char *what, double ms, int mediaFiles) {
        const int rows = w->deployFileListbox->rowCount();
        const bool built = rows >= mediaFiles;
        out << what << ": " << ms << " ms, " << rows << " rows (goal < 300 ms, at least " << mediaFiles
            << " rows)   " << (ms < 300 && built ? "ok" : "MISSED") << "\n";
        out.flush();
        return ms < 300 && built ? 0 : 1;
    };

    // One playlist of 3000 tracks in the editor.
    w->storePlaylistListbox->setCell(0, PlaylistRowColumn::Saved, QStringLiteral("Yes"));
    for (int i = 0; i < 3000; ++i) {
        QStringList row(TrackListColumn::Path + 1);
        row[TrackListColumn::Number] = QString::number(i + 1);
        row[TrackListColumn::Name] = QFileInfo(media[i]).fileName();
        row[TrackListColumn::Path] = media[i];
        w->trackListbox->addRow(row);
    }
    const double playlistMs = medianMs(
        3,
        [&] {
            w->passDeployBool = false;
            w->setMainPage(MainPage::Playlist);
        },
        buildList);
    int listMisses = reportList("deploy list, one playlist of 3000 tracks", playlistMs, 3000);

    // A project of 40 playlists x 100 tracks.
    SchedulePage *schedule = w->schedulePage();
    QList<ScheduleTask> tasks;
    for (int p = 0; p < 40; ++p) {
        const QString path = work + QStringLiteral("/pll/P%1.pll").arg(p);
        QDir().mkpath(work + QStringLiteral("/pll"));
        pll::savePlaylistFile(path, playlistOf(media.mid(p * 100, 100)), { .deployON = true });
        schedule->addPlaylist(QFileInfo(path).fileName(), path);
        tasks.append({ QString::number(p + 1), QStringLiteral("Daily"), QStringLiteral("Day"),
            QStringLiteral("08 : 00 : %1").arg(p, 2, 10, QLatin1Char('0')), QFileInfo(path).fileName(), {} });
    }
    schedule->setTasks(tasks);
    app.prjSavedBool = true;
    app.prjFullPath = work + QStringLiteral("/prj/Shop.prj");
    const double projectMs = medianMs(
        3,
        [&] {
            w->passDeployBool = false;
            w->setMainPage(MainPage::Schedule);
        },
        buildList);
    listMisses += reportList("deploy list, 40 playlists x 100 tracks", projectMs, 4000);

    return listMisses + copyMisses > 0 ? 1 : 0; // the work folder goes with workFolder
}
