// Export and import of a project of 10 playlists x 300 tracks (about 1 GB of media),
// through the commands, next to `cp -r` of the same media and the syncfs of its file system
// in the same run (the commands put each file on the medium before its name). Exits with
// status 1 when a command's throughput is below 0.9 of that anchor's.
//
// Run by hand: bench_bundle [folder]
// It works in a new folder inside the folder named, or inside $TMPDIR when none is named,
// and removes it at the end; the folder named itself is left alone.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "bundle/bundlerun.h"
#include "common/benchsupport.h"
#include "deploy/copyengine.h"
#include "playlistfile/playlistfile.h"
#include "schedule/schedulepage.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>

using namespace marlow2;

namespace {

constexpr int kPlaylists = 10;
constexpr int kTracks = 300;
constexpr qint64 kFileSize = 350 * 1024; // 3000 files: about 1 GB

// Runs the command to its end: the whole time, and the time of its media copy alone.
struct Timing
{
    double whole = 1e9, copy = 1e9;
};

Timing runCommand(App &app, Window1 *w, const QString &name)
{
    QElapsedTimer timer;
    timer.start();
    app.runCommand(name);
    Timing timing;
    const qint64 copyStart = timer.nsecsElapsed();
    if (BundleRun *run = BundleRun::of(w)) {
        QEventLoop loop;
        QObject::connect(run->engine(), &CopyEngine::finished, &loop,
            [&] { timing.copy = (timer.nsecsElapsed() - copyStart) / 1e9; });
        QObject::connect(run, &BundleRun::done, &loop, &QEventLoop::quit);
        loop.exec();
    }
    timing.whole = timer.nsecsElapsed() / 1e9;
    return timing;
}

// cp -r of folder, timed after the disk has caught up with earlier writes, alone and with the
// syncfs of its file system after it (the export and the import put every file on the medium
// before its name, as a deployment does); the copy is removed again.
struct CpTiming
{
    double copy = 1e9; // cp -r alone
    double synced = 1e9; // cp -r and its syncfs
};

CpTiming copyWithCp(const QString &folder, const QString &root)
{
    QProcess::execute(QStringLiteral("sync"), {});
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(
        QStringLiteral("cp"), { QStringLiteral("-r"), folder, root + QStringLiteral("/cp-copy") });
    CpTiming timing;
    timing.copy = timer.nsecsElapsed() / 1e9;
    benchsupport::syncFileSystemOf(root);
    timing.synced = timer.nsecsElapsed() / 1e9;
    QDir(root + QStringLiteral("/cp-copy")).removeRecursively();
    QProcess::execute(QStringLiteral("sync"), {});
    return timing;
}

CpTiming best(const CpTiming &a, const CpTiming &b)
{
    return { std::min(a.copy, b.copy), std::min(a.synced, b.synced) };
}

} // namespace

int main(int argc, char **argv)
{
    const benchsupport::WorkFolder workFolder(benchsupport::argument(argc, argv, 1));
    if (!workFolder.isValid()) {
        std::fprintf(stderr, "the work folder cannot be made\n");
        return 1;
    }
    const QString root = workFolder.path();
    QDir().mkpath(root + QStringLiteral("/home"));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/home/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/share")));
    qputenv("MARLOW2_NO_KEYRING", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    qapp.setApplicationName(QStringLiteral("marlow2-bench"));

    // The media: one file per track.
    const QString media = root + QStringLiteral("/media");
    QDir().mkpath(media);
    QByteArray block(kFileSize, '\0');
    for (qint64 i = 0; i < kFileSize; ++i)
        block[i] = char((i * 131) & 0xff);
    qint64 bytes = 0;
    for (int n = 0; n < kPlaylists * kTracks; ++n) {
        QFile file(media + QStringLiteral("/m%1.mp4").arg(n, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        block[0] = char(n);
        bytes += file.write(block);
    }

    Timing exported, imported;
    CpTiming cpExport, cpImport;
    {
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = app.window1();
        app.chooseBox()->nerkaBol = true;
        QList<ProjectPlaylist> playlists;
        QList<ScheduleTask> tasks;
        for (int p = 0; p < kPlaylists; ++p) {
            pll::PlaylistData data;
            data.startUpFlags = QStringLiteral("0");
            data.startTrack = QStringLiteral("1");
            data.sleepCount = QStringLiteral("0");
            for (int t = 0; t < kTracks; ++t) {
                const QString name = QStringLiteral("m%1.mp4").arg(p * kTracks + t, 5, 10, QLatin1Char('0'));
                data.tracks.append({ name, media + u'/' + name, QStringLiteral("Time1"),
                    QStringLiteral("Next"), QStringLiteral("NoChange"), QString() });
            }
            const QString name = QStringLiteral("P%1.pll").arg(p);
            pll::savePlaylistFile(w->projectState().playlistFolder + u'/' + name, data);
            playlists.append({ name, w->projectState().playlistFolder + u'/' + name });
            tasks.append({ QString::number(p + 1), QStringLiteral("Daily"), QStringLiteral("Day"),
                QStringLiteral("08 : %1 : 00").arg(p, 2, 10, QLatin1Char('0')), name, QString() });
        }
        w->setMainPage(MainPage::Schedule);
        w->schedulePage()->setProjectPlaylists(playlists);
        w->schedulePage()->setTasks(tasks);
        app.needSaveMark(app.prjTempHeader);
        dialogs.setNextFileName(w->projectState().prjFolder + QStringLiteral("/bench.prj"));
        app.runCommand(QStringLiteral("SaveAsPRJFile"));

        // Rounds of each, taking the best time of each (the machine is shared).
        constexpr int kRounds = 3;
        for (int round = 0; round < kRounds; ++round) {
            cpExport = best(cpExport, copyWithCp(media, root));
            QDir(root + QStringLiteral("/bundle")).removeRecursively();
            QProcess::execute(QStringLiteral("sync"), {});
            dialogs.setNextFileName(root + QStringLiteral("/bundle.prj"));
            const Timing t = runCommand(app, w, QStringLiteral("ExportSchedule"));
            exported = { std::min(exported.whole, t.whole), std::min(exported.copy, t.copy) };
            std::printf("export: %s\n", qPrintable(dialogs.lastText()));
        }
        for (int round = 0; round < kRounds; ++round) {
            cpImport = best(cpImport, copyWithCp(root + QStringLiteral("/bundle"), root));
            dialogs.setNextFileName(root + QStringLiteral("/bundle/bundle.prj"));
            const Timing t = runCommand(app, w, QStringLiteral("ImportSchedule"));
            imported = { std::min(imported.whole, t.whole), std::min(imported.copy, t.copy) };
            std::printf("import: %s\n", qPrintable(dialogs.lastText()));
            QDir(w->projectState().contentFolder).removeRecursively();
            QDir().mkpath(w->projectState().contentFolder);
            QProcess::execute(QStringLiteral("sync"), {});
        }
    }

    const double mb = bytes / 1048576.0;
    std::printf("media: %d files, %.0f MB\n", kPlaylists * kTracks, mb);
    // Goal: the command's throughput at least 0.9 of cp -r's with its syncfs, for the same
    // files in the same run.
    constexpr double kGoal = 0.9;
    bool met = true;
    auto line = [mb, &met](const char *what, const Timing &t, const CpTiming &cp, const char *source) {
        const double ratio = cp.synced / t.whole;
        met = met && ratio >= kGoal;
        std::printf("%s: whole command %.2f s  %.0f MB/s | its media copy %.2f s  %.0f MB/s | cp -r of the %s "
                    "%.2f s, with its syncfs %.2f s  %.0f MB/s | ratio of the whole command to cp -r and its "
                    "syncfs %.2f (goal >= %.1f)%s; to cp -r alone %.2f\n",
            what, t.whole, mb / t.whole, t.copy, mb / t.copy, source, cp.copy, cp.synced, mb / cp.synced, ratio,
            kGoal, ratio >= kGoal ? "  ok" : "  MISSED", cp.copy / t.whole);
    };
    line("export", exported, cpExport, "media");
    line("import", imported, cpImport, "bundle");
    if (!met) {
        std::printf("goal MISSED\n");
        return 1;
    }
    return 0; // the work folder goes with workFolder
}
