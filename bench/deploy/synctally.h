#pragma once

// The engine's sync calls timed, for the deploy bench and its driver: how often the engine
// flushed a file system, synced a file alone, and how long each took, from all its threads.

#include "deploy/copyengine.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <functional>

namespace benchsupport {

// The time the engine's sync calls took in a run, from all its threads.
struct SyncTally
{
    std::atomic<int> flushes { 0 }; // of a file system: a group's, or the medium's at the end
    std::atomic<qint64> flushNs { 0 };
    std::atomic<int> alone { 0 }; // a file's data synced on its own
    std::atomic<qint64> aloneNs { 0 };
    std::atomic<qint64> lookupNs { 0 }; // which file system holds each file

    double perFileUs(int files) const
    {
        return double(flushNs + aloneNs + lookupNs) / 1e3 / std::max(1, files);
    }
};

// The system's sync calls, each timed into tally.
inline marlow2::CopyEngine::SyncCalls timedSyncCalls(SyncTally &tally)
{
    const marlow2::CopyEngine::SyncCalls system = marlow2::CopyEngine::systemSyncCalls();
    const auto timed = [](std::function<int(int)> call, std::atomic<int> *count, std::atomic<qint64> *ns) {
        return [call, count, ns](int fd) {
            QElapsedTimer timer;
            timer.start();
            const int done = call(fd);
            *ns += timer.nsecsElapsed();
            if (count)
                ++*count;
            return done;
        };
    };
    marlow2::CopyEngine::SyncCalls calls = system;
    calls.fileSystem = timed(system.fileSystem, &tally.flushes, &tally.flushNs);
    calls.data = timed(system.data, &tally.alone, &tally.aloneNs);
    calls.fileSystemOf = [&tally, lookup = system.fileSystemOf](int fd, const QString &path) {
        QElapsedTimer timer;
        timer.start();
        const quint64 fileSystem = lookup(fd, path);
        tally.lookupNs += timer.nsecsElapsed();
        return fileSystem;
    };
    return calls;
}

} // namespace benchsupport
