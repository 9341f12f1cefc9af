// BARCODE.INI. Goals:
//  - a full project, 41 playlists of 3000 tracks with five codes each, written and read back
//    in under 2 seconds;
//  - a file of 200,000 codes on one track (about 9.5 MB, as a bundle may bring), read as the
//    project's opening and the import read it, by a whole process of ours (this program with
//    --read) in at most 0.5 s from its start to its end. Beside it the anchor: a whole process
//    of the same program (--split) that reads the same file's bytes and splits them into
//    lines, and the ratio of the two, from the same run; the medians of five rounds, each
//    side going first in every other round;
//  - the reading grows in step with the file: the reading of 200,000 codes takes at most 6 x
//    that of 50,000 (4 x when linear), as each process times its own reading.
// The machine's load is printed beside the figures. A missed goal ends the bench with exit
// status 1.
// Run by hand: bench_barcodeini [rounds]

#include "common/benchsupport.h"
#include "controls/barcodeini.h"
#include "core/safefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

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

// A BARCODE.INI of count direct-track codes, all on the first track of the first playlist.
QByteArray oneTrackFile(int count)
{
    QByteArray bc;
    QByteArray sections;
    bc.reserve(qsizetype(count) * 16);
    sections.reserve(qsizetype(count) * 36);
    for (int i = 1; i <= count; ++i) {
        const QByteArray code = "C" + QByteArray::number(i).rightJustified(7, '0');
        bc += "BC" + QByteArray::number(i) + "=" + code + "\r\n";
        sections += "[" + code + "]\r\nplaylist=0\r\ntrack=0\r\n";
    }
    return QByteArray(kBarcodeIniHeader.data(), kBarcodeIniHeader.size()) + "\r\n\r\n[Barcode]\r\n" + bc + sections;
}

// --read FILE: the reader, as the opening and the import use it; prints the milliseconds of
// its reading and exits 0 when every code came.
int readMode(const QString &path, int expected)
{
    DirectTrackCodeStore store;
    QList<CommandKey> keys;
    QElapsedTimer timer;
    timer.start();
    const BarcodeReadStatus status = openBarcodeFile(path, store, keys);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("%.3f\n", ms);
    return status == BarcodeReadStatus::Read && store.rs232Array(0, 0).count(u',') == expected ? 0 : 1;
}

// --split FILE: the anchor: the file's bytes read and split into lines.
int splitMode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    qsizetype lines = 0;
    qsizetype longest = 0;
    for (qsizetype pos = 0; pos < bytes.size();) {
        const char *end = static_cast<const char *>(std::memchr(bytes.constData() + pos, '\n', size_t(bytes.size() - pos)));
        const qsizetype next = end ? end - bytes.constData() + 1 : bytes.size();
        longest = std::max(longest, QByteArrayView(bytes).sliced(pos, next - pos).trimmed().size());
        ++lines;
        pos = next;
    }
    std::printf("%lld lines, the longest %lld bytes\n", static_cast<long long>(lines), static_cast<long long>(longest));
    return lines > 0 ? 0 : 1;
}

struct WholeSides
{
    double ours = -1; // the reader's whole process, median ms
    double anchor = -1; // the anchor's whole process, median ms
    double reading = -1; // the reading inside ours, median ms
    bool ok = true;
};

WholeSides timeWhole(const QString &file, int codes, const QString &outFolder)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString out = outFolder + QStringLiteral("/read.out");
    QList<double> ours, anchor, reading;
    WholeSides sides;
    for (int round = 0; round < 5; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (round % 2 == 0);
            if (oursNow) {
                const benchsupport::WholeRun run = benchsupport::runWholeProcess(
                    self, { QStringLiteral("--read"), file, QString::number(codes) }, out);
                sides.ok = sides.ok && run.ok;
                ours.append(run.ms);
                QFile said(out);
                if (said.open(QIODevice::ReadOnly))
                    reading.append(said.readAll().trimmed().toDouble());
            } else {
                const benchsupport::WholeRun run
                    = benchsupport::runWholeProcess(self, { QStringLiteral("--split"), file }, out);
                sides.ok = sides.ok && run.ok;
                anchor.append(run.ms);
            }
        }
    }
    sides.ours = benchsupport::median(ours);
    sides.anchor = benchsupport::median(anchor);
    sides.reading = benchsupport::median(reading);
    return sides;
}

// The one-track goals; false when one is missed.
bool oneTrack(const QString &folder)
{
    constexpr int kLarge = 200000;
    constexpr int kSmall = 50000;
    const QByteArray large = oneTrackFile(kLarge);
    const QByteArray small = oneTrackFile(kSmall);
    const QString largePath = folder + QStringLiteral("/large/BARCODE.INI");
    const QString smallPath = folder + QStringLiteral("/small/BARCODE.INI");
    QDir().mkpath(folder + QStringLiteral("/large"));
    QDir().mkpath(folder + QStringLiteral("/small"));
    for (const auto &[path, bytes] : { std::pair { largePath, large }, std::pair { smallPath, small } }) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    const WholeSides big = timeWhole(largePath, kLarge, folder);
    const QString loadBig = benchsupport::lastMinuteLoad();
    const WholeSides little = timeWhole(smallPath, kSmall, folder);
    const QString loadLittle = benchsupport::lastMinuteLoad();
    if (!big.ok || !little.ok) {
        std::printf("GOAL MISSED: a process failed (the reader did not give every code back)\n");
        return false;
    }
    std::printf("\none track, %d codes (%.1f MB): the reader as a whole process %.1f ms (its reading %.1f ms); "
                "anchor (the bytes read and split into lines) %.1f ms; ratio %.2f; load %s\n",
        kLarge, double(large.size()) / 1e6, big.ours, big.reading, big.anchor, big.ours / big.anchor,
        qPrintable(loadBig));
    std::printf("one track, %d codes (%.1f MB): the reader as a whole process %.1f ms (its reading %.1f ms); "
                "anchor %.1f ms; ratio %.2f; load %s\n",
        kSmall, double(small.size()) / 1e6, little.ours, little.reading, little.anchor, little.ours / little.anchor,
        qPrintable(loadLittle));
    const bool fast = big.ours <= 500.0;
    std::printf("%s: %d codes on one track read by a whole process in %.1f ms (goal at most 500 ms)\n",
        fast ? "goal met" : "GOAL MISSED", kLarge, big.ours);
    const double growth = little.reading > 0 ? big.reading / little.reading : 0;
    const bool linear = growth > 0 && growth <= 6.0;
    std::printf("%s: 4 x the codes took %.2f x the reading (goal at most 6 x; 4 x when linear)\n",
        linear ? "goal met" : "GOAL MISSED", growth);
    return fast && linear;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3 && std::strcmp(argv[1], "--read") == 0) {
        QCoreApplication app(argc, argv);
        return readMode(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    if (argc > 2 && std::strcmp(argv[1], "--split") == 0) {
        QCoreApplication app(argc, argv);
        return splitMode(QString::fromLocal8Bit(argv[2]));
    }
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
    std::printf("%s (load %s)\n", ok ? "goal met: 41 x 3000 x 5 written and read in under 2 s"
                           : "GOAL MISSED: 41 x 3000 x 5 took 2 s or more", qPrintable(benchsupport::lastMinuteLoad()));
    const bool oneTrackMet = oneTrack(dir.path());
    return ok && oneTrackMet ? 0 : 1;
}
