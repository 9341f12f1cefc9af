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
// alone and their milliseconds; the milliseconds of the final sync of the medium.

#include "deploy/copyengine.h"
#include "deploy/synctally.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

using namespace marlow2;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_deploy_driver WORKERS SOURCEFOLDER TARGETFOLDER\n");
        return 2;
    }
    const QString source = args.at(2), target = args.at(3);
    QDir().mkpath(target);
    QList<CopyJob> jobs;
    for (const QString &name : QDir(source).entryList(QDir::Files, QDir::Name))
        jobs.append({ source + QLatin1Char('/') + name, target + QLatin1Char('/') + name, false,
            EmptyFiles::Refused, target });

    CopyEngine engine;
    engine.setWorkers(args.at(1).toInt());
    benchsupport::SyncTally tally;
    engine.setSyncCalls(benchsupport::timedSyncCalls(tally));
    QElapsedTimer finalSync;
    QObject::connect(&engine, &CopyEngine::finished, &app, [&](bool cancelled) {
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
        if (error != 0)
            std::fprintf(stderr, "the medium was not synced: %s (%d)\n", qPrintable(path), error);
        app.exit(error == 0 ? 0 : 1);
    });
    if (!engine.start(jobs, CopyEngine::StopOnTargetFailure))
        return 1;
    const int code = app.exec();
    std::printf("copied\t%d\n", engine.copiedCount());
    std::printf("flushes\t%d\t%.1f\n", tally.flushes.load(), tally.flushNs.load() / 1e6);
    std::printf("alone\t%d\t%.1f\n", tally.alone.load(), tally.aloneNs.load() / 1e6);
    std::printf("final sync\t%.1f\n", finalSync.isValid() ? finalSync.nsecsElapsed() / 1e6 : -1.0);
    return code;
}
