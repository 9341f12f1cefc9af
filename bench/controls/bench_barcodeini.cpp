// BARCODE.INI for a full project: 41 playlists of 3000 tracks with five codes each,
// written and read back. Goal: under 2 seconds, linear in the size of the file.
// Run by hand: bench_barcodeini [rounds]

#include "controls/barcodeini.h"
#include "core/safefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace marlow2;

namespace {

DirectTrackCodeStore makeStore(int playlists, int tracks)
{
    DirectTrackCodeStore store;
    for (int p = 0; p < playlists; ++p) {
        QStringList codes;
        codes.reserve(tracks);
        for (int t = 0; t < tracks; ++t) {
            QString text;
            for (int k = 0; k < 5; ++k)
                text += QStringLiteral("P%1T%2C%3,").arg(p).arg(t).arg(k);
            codes.append(text);
        }
        store.setPlaylist(p, codes);
    }
    return store;
}

struct Timing
{
    qint64 bytes = 0;
    double writeMs = 0;
    double readMs = 0;
};

Timing run(const QString &folder, int playlists, int tracks)
{
    const DirectTrackCodeStore store = makeStore(playlists, tracks);
    const QList<CommandKey> keys = Options::defaultCommandKeys();
    const QString path = folder + QStringLiteral("/BARCODE.INI");

    QElapsedTimer timer;
    timer.start();
    if (saveBarcodeFile(path, store, playlists, keys) != BarcodeWriteStatus::Written) {
        std::fprintf(stderr, "write failed\n");
        std::exit(1);
    }
    Timing timing;
    timing.writeMs = timer.nsecsElapsed() / 1e6;

    DirectTrackCodeStore read;
    QList<CommandKey> readKeys;
    timer.restart();
    if (openBarcodeFile(path, read, readKeys) != BarcodeReadStatus::Read) {
        std::fprintf(stderr, "read failed\n");
        std::exit(1);
    }
    timing.readMs = timer.nsecsElapsed() / 1e6;
    timing.bytes = QFileInfo(path).size();
    if (!(read == store) || readKeys != keys) {
        std::fprintf(stderr, "read back differs\n");
        std::exit(1);
    }
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    bool ok = true;
    std::printf("%10s %12s %10s %10s %10s %12s\n", "playlists", "bytes", "write ms", "read ms", "total ms",
                "ns per byte");
    for (int playlists : {5, 10, 20, 41}) {
        Timing best;
        for (int r = 0; r < rounds; ++r) {
            const Timing t = run(dir.path(), playlists, 3000);
            if (r == 0 || t.writeMs + t.readMs < best.writeMs + best.readMs)
                best = t;
        }
        const double total = best.writeMs + best.readMs;
        std::printf("%10d %12lld %10.1f %10.1f %10.1f %12.2f\n", playlists, static_cast<long long>(best.bytes),
                    best.writeMs, best.readMs, total, total * 1e6 / double(best.bytes));
        if (playlists == 41 && total >= 2000.0)
            ok = false;
    }
    std::printf("%s\n", ok ? "goal met: 41 x 3000 x 5 written and read in under 2 s"
                           : "GOAL MISSED: 41 x 3000 x 5 took 2 s or more");
    return ok ? 0 : 1;
}
