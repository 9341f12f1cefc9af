// The deploy bench's side of ours as a program of its own, timed whole as `cp -r` and its
// sync are: it copies the files of a folder into another with the copy engine and the
// workers the Deploy page gives it, as a deployment copies its files (each into the folder
// chosen, an empty file refused, the run stopped by a target failure), then syncs the
// medium as a deployment ends, and quits.
//
//     bench_deploy_driver WORKERS SOURCEFOLDER TARGETFOLDER
//
// Status 0 when every file was copied and the medium synced, 1 (with the reason on the error
// output) when not. Prints, a line each with tabs between: the files copied; the flushes of
// a file system and their milliseconds in all (the final sync's among them); the files synced
// alone and their milliseconds; the milliseconds of the final sync of the medium; and the
// run's steps as the milliseconds since the program's start at which each began: the copy
// started, each flush of a file system began and ended, the copy finished (every file with
// its name), the medium synced.

#include "deploy/copyengine.h"
#include "deploy/synctally.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

using namespace marlow2;

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_deploy_driver WORKERS SOURCEFOLDER TARGETFOLDER\n");
        return 2;
    }
    const QString source = args.at(2), target = args.at(3);
    QDir().mkpath(target);
    // The files of the folder by name, read as cp reads them: each entry's kind from the
    // folder's listing (asked of the file system only where the listing does not say), without
    // the toolkit's look at each file, which cost a 20,000-file folder a tenth of a second
    // before the first file was copied.
    std::vector<QByteArray> names;
    if (DIR *folder = ::opendir(QFile::encodeName(source).constData())) {
        while (const dirent *entry = ::readdir(folder)) {
            bool file = entry->d_type == DT_REG;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st
                {
                };
                file = ::fstatat(::dirfd(folder), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
            }
            if (file)
                names.emplace_back(entry->d_name);
        }
        ::closedir(folder);
    }
    std::sort(names.begin(), names.end());
    QList<CopyJob> jobs;
    for (const QByteArray &entry : names) {
        const QString name = QFile::decodeName(entry);
        jobs.append({ source + QLatin1Char('/') + name, target + QLatin1Char('/') + name,
            EmptyFiles::Refused, target });
    }

    CopyEngine engine;
    engine.setWorkers(args.at(1).toInt());
    benchsupport::SyncTally tally;
    CopyEngine::SyncCalls calls = benchsupport::timedSyncCalls(tally);
    // Where each flush of a file system began and ended.
    std::mutex stepsMutex;
    std::vector<std::pair<double, double>> flushSteps;
    calls.fileSystem = [&, flush = calls.fileSystem](int fd) {
        const double began = sinceStart.nsecsElapsed() / 1e6;
        const int done = flush(fd);
        const double ended = sinceStart.nsecsElapsed() / 1e6;
        std::lock_guard lock(stepsMutex);
        flushSteps.emplace_back(began, ended);
        return done;
    };
    engine.setSyncCalls(calls);
    double started = -1, finishedAt = -1, syncedAt = -1;
    QElapsedTimer finalSync;
    QObject::connect(&engine, &CopyEngine::finished, &app, [&](bool cancelled) {
        finishedAt = sinceStart.nsecsElapsed() / 1e6;
        if (cancelled || engine.copiedCount() != jobs.size()) {
            for (const CopyResult &r : engine.results()) {
                if (r.status != CopyResult::Copied) {
                    std::fprintf(stderr, "not copied: %s\n", qPrintable(r.error));
                    break;
                }
            }
            app.exit(1);
            return;
        }
        finalSync.start();
        engine.syncMedium({ target }, {}, target);
    });
    QObject::connect(&engine, &CopyEngine::mediumSynced, &app, [&](const QString &path, int error) {
        syncedAt = sinceStart.nsecsElapsed() / 1e6;
        if (error != 0)
            std::fprintf(stderr, "the medium was not synced: %s (%d)\n", qPrintable(path), error);
        app.exit(error == 0 ? 0 : 1);
    });
    started = sinceStart.nsecsElapsed() / 1e6;
    if (!engine.start(jobs, CopyEngine::StopOnTargetFailure))
        return 1;
    const int code = app.exec();
    std::printf("copied\t%d\n", engine.copiedCount());
    std::printf("flushes\t%d\t%.1f\n", tally.flushes.load(), tally.flushNs.load() / 1e6);
    std::printf("alone\t%d\t%.1f\n", tally.alone.load(), tally.aloneNs.load() / 1e6);
    std::printf("final sync\t%.1f\n", finalSync.isValid() ? finalSync.nsecsElapsed() / 1e6 : -1.0);
    std::printf("steps\tstarted %.1f", started);
    for (const auto &[began, ended] : flushSteps)
        std::printf("\tflush %.1f-%.1f", began, ended);
    std::printf("\tfinished %.1f\tsynced %.1f\n", finishedAt, syncedAt);
    return code;
}
