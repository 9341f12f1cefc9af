// Deployment: copying 2 GB of media (a few large files and 1,000 small ones) into a folder
// on the same disk with the copy engine as a deployment does it (each file synced before its
// rename, the target's file system synced at the end), next to `cp -r` followed by `sync` of
// the same files in the same run (goal: the deployment takes no longer, a time ratio of at
// most 1; the longest event-loop stall under 50 ms, memory flat); and building the deploy
// list through the Deploy item for one playlist of 3000 tracks and for a project of 40
// playlists x 100 tracks (goal: under 300 ms each).
//
// Run: QT_QPA_PLATFORM=offscreen bench_deploy [folder] [rounds]
// The benchmark works in a new folder inside the folder named (which must be on the disk to
// measure), or inside $TMPDIR when none is named, and removes it at the end; the folder
// named itself is left alone. Build with -DCMAKE_BUILD_TYPE=Release.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "common/benchsupport.h"
#include "deploy/copyengine.h"
#include "deploy/deploypage.h"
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
#include <QTimer>

#include <sys/resource.h>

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
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    QTextStream out(stdout);
    const QString src = work + QStringLiteral("/src");
    QDir().mkpath(src + QStringLiteral("/small"));

    // ---- 2 GB: four large files and 1,000 small ones ----
    const qint64 large = qint64(460) << 20, small = qint64(200) << 10;
    for (int i = 0; i < 4; ++i)
        writeFile(src + QStringLiteral("/large%1.mpg").arg(i), large, i);
    for (int i = 0; i < 1000; ++i)
        writeFile(src + QStringLiteral("/small/s%1.jpg").arg(i), small, i);
    const QStringList sources = filesUnder(src);
    const qint64 totalBytes = 4 * large + 1000 * small;
    out << "copy: " << sources.size() << " files, " << totalBytes / (1 << 20) << " MB\n";

    // cp and the engine take turns, rounds times; the medians are compared.
    QList<double> cpTimes, engineTimes;
    qint64 longestStall = 0;
    int stallsOver50 = 0, copied = 0;
    qint64 startMs = 0;
    const long memoryBefore = peakKb();
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        QDir(work + QStringLiteral("/cp")).removeRecursively();
        QDir(work + QStringLiteral("/engine")).removeRecursively();
        // cp first in odd rounds, the engine first in even ones: neither always finds the
        // other's output in the page cache.
        const auto runCp = [&] {
            QProcess::execute(QStringLiteral("sync"), {});
            timer.start();
            QProcess::execute(
                QStringLiteral("cp"), { QStringLiteral("-r"), src, work + QStringLiteral("/cp") });
            QProcess::execute(QStringLiteral("sync"), {});
            cpTimes.append(double(timer.nsecsElapsed()) / 1e6);
        };
        const auto runEngine = [&] {
            QList<CopyJob> jobs;
            QDir().mkpath(work + QStringLiteral("/engine/small"));
            for (const QString &s : sources)
                jobs.append({ s, work + QStringLiteral("/engine/") + QDir(src).relativeFilePath(s) });
            CopyEngine engine;
            QEventLoop loop;
            QObject::connect(&engine, &CopyEngine::finished, &loop, &QEventLoop::quit);
            // The event loop's longest stall: the gap between ticks of a 1 ms timer.
            QElapsedTimer tick;
            QTimer beat;
            beat.setTimerType(Qt::PreciseTimer);
            beat.setInterval(1);
            QObject::connect(&beat, &QTimer::timeout, [&] {
                const qint64 gap = tick.restart();
                longestStall = std::max(longestStall, gap);
                stallsOver50 += gap > 50 ? 1 : 0;
            });
            QProcess::execute(QStringLiteral("sync"), {});
            timer.start();
            tick.start();
            beat.start();
            QElapsedTimer startCall;
            startCall.start();
            engine.start(jobs);
            startMs = std::max(startMs, startCall.elapsed());
            loop.exec();
            beat.stop();
            engine.syncTarget(work + QStringLiteral("/engine")); // as the deployment's final step
            engineTimes.append(double(timer.nsecsElapsed()) / 1e6);
            copied = engine.copiedCount();
        };
        if (round % 2 == 0) {
            runCp();
            runEngine();
        } else {
            runEngine();
            runCp();
        }
    }
    for (int round = 0; round < rounds; ++round)
        out << "round " << round + 1 << ": cp " << cpTimes[round] << " ms, engine " << engineTimes[round]
            << " ms\n";
    // The run that goes second in a round pays for the first one's write-back, so the runs
    // that went first are compared as well.
    QList<double> cpFirst, engineFirst;
    for (int round = 0; round < rounds; ++round)
        (round % 2 == 0 ? cpFirst : engineFirst).append(round % 2 == 0 ? cpTimes[round] : engineTimes[round]);
    if (!cpFirst.isEmpty() && !engineFirst.isEmpty()) {
        std::sort(cpFirst.begin(), cpFirst.end());
        std::sort(engineFirst.begin(), engineFirst.end());
        out << "time ratio engine/cp of the runs that went first (medians): "
            << engineFirst[engineFirst.size() / 2] / cpFirst[cpFirst.size() / 2] << "\n";
    }
    std::sort(cpTimes.begin(), cpTimes.end());
    std::sort(engineTimes.begin(), engineTimes.end());
    const double cpMs = cpTimes[cpTimes.size() / 2], engineMs = engineTimes[engineTimes.size() / 2];
    out << "cp -r + sync:          " << cpMs << " ms median of " << rounds << " ("
        << totalBytes / 1048.576 / cpMs << " MB/s)\n";
    out << "engine, synced files:  " << engineMs << " ms median of " << rounds << " ("
        << totalBytes / 1048.576 / engineMs << " MB/s), " << copied << " copied\n";
    out << "time ratio engine/cp: " << engineMs / cpMs << " (goal <= 1)\n";
    out << "longest event-loop stall: " << longestStall << " ms (goal < 50), " << stallsOver50
        << " stalls over 50 ms; start() took at most " << startMs << " ms; load average "
        << QString::fromLatin1(readLoad()) << "\n";
    out << "peak memory: " << memoryBefore / 1024 << " MB before, " << peakKb() / 1024 << " MB after\n";
    QDir(work + QStringLiteral("/cp")).removeRecursively();
    QDir(work + QStringLiteral("/engine")).removeRecursively();
    QDir(src).removeRecursively();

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

    // One playlist of 3000 tracks in the editor.
    w->storePlaylistListbox->setCell(0, 5, QStringLiteral("Yes"));
    for (int i = 0; i < 3000; ++i)
        w->trackListbox->addRow({ QString::number(i + 1), QFileInfo(media[i]).fileName(), {}, media[i] });
    const double playlistMs = medianMs(
        rounds,
        [&] {
            w->passDeployBool = false;
            w->setMainPage(MainPage::Playlist);
        },
        [&] { w->deployPage()->deployProcessing(); });
    out << "deploy list, one playlist of 3000 tracks: " << playlistMs << " ms, "
        << w->deployFileListbox->rowCount() << " rows (goal < 300)\n";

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
        rounds,
        [&] {
            w->passDeployBool = false;
            w->setMainPage(MainPage::Schedule);
        },
        [&] { w->deployPage()->deployProcessing(); });
    out << "deploy list, 40 playlists x 100 tracks: " << projectMs << " ms, "
        << w->deployFileListbox->rowCount() << " rows (goal < 300)\n";

    return 0; // the work folder goes with workFolder
}
