// Writing and reading a 3000-track playlist, and reading time against file size.
// Goal: writing and reading 3000 tracks each well under 50 ms; reading linear in size.
//
// Run: bench_playlistfile [rounds]   (build with -DCMAKE_BUILD_TYPE=Release)

#include "common/benchsupport.h"
#include "playlistfile/playlistfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace marlow2::pll;

namespace {

// Times encoding, saving, decoding and the three readers of one playlist of MaxTracks tracks, each
// as the median of its rounds, and fails when saving, reading, loading or opening takes 50 ms or
// more. Then it decodes six playlists of growing track count or path length and compares each
// one's nanoseconds per byte with the first one's, failing when the worst ratio reaches 3. The
// data comes from playlist(), which gives every track the same folder, lengthened by pathLength
// letters, and varies the other fields with the track's index. The exit status is 0 on a pass and
// 1 on a fail.
PlaylistData playlist(int tracks, int pathLength)
{
    PlaylistData d;
    d.startUpFlags = QStringLiteral("192");
    d.startTrack = QStringLiteral("1");
    d.sleepCount = QStringLiteral("64");
    d.sleepButtons = QList<int>(64, 300);
    const QString folder
        = QStringLiteral("/home/operator/Documents/Marlow2/Contents/") + QString(pathLength, u'm');
    for (int i = 0; i < tracks; ++i) {
        // Pads the number to four digits, so i = 6 gives "Clip 0007 café.mp4".
        const QString name = QStringLiteral("Clip %1 caf\u00e9.mp4").arg(i + 1, 4, 10, QLatin1Char('0'));
        // The fields cycle with the index: at i = 3000 the track gets "Second3001", "1" and "25",
        // since 3000 % 32 is 24.
        d.tracks.append({ name, folder + u'/' + name, QStringLiteral("Second%1").arg(i % 9999 + 1),
            QString::number(i % 3000 + 1), QString::number(i % 32 + 1),
            QStringLiteral("16_A1,A2,A3,AB,A9,A7,A6,A8,300,12,FF,FF,FF,FF,FF,FF,") });
    }
    return d;
}

} // namespace

using benchsupport::medianMs;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 21;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pll"));
    bool pass = true;

    const PlaylistData big = playlist(MaxTracks, 20);
    // Encoded once, outside the timed rounds, so that the decode rounds time decoding alone.
    const QByteArray bytes = encodePlaylist(big).value();
    const double encodeMs = medianMs(rounds, [&] { (void)encodePlaylist(big); });
    // Each round writes to the same path, which the three readers below then read.
    const double saveMs = medianMs(rounds, [&] { (void)savePlaylistFile(path, big, { .deployON = true }); });
    const double decodeMs = medianMs(rounds, [&] { (void)decodePlaylist(bytes); });
    const double deployMs = medianMs(rounds, [&] { (void)readPlaylistData(path, QString()); });
    const double loadMs = medianMs(rounds, [&] { (void)loadPlaylistData(path, QString()); });
    // The editor's reader also looks for every track's file (none exists here: two looks each).
    const double openMs = medianMs(rounds, [&] { (void)openPlaylistFile(path); });
    out << "3000 tracks, " << bytes.size() << " bytes (median of " << rounds << " runs)\n";
    out << QStringLiteral("  encode                 %1 ms\n").arg(encodeMs, 0, 'f', 2);
    out << QStringLiteral("  savePlaylistFile       %1 ms (goal < 50)\n").arg(saveMs, 0, 'f', 2);
    out << QStringLiteral("  decode                 %1 ms\n").arg(decodeMs, 0, 'f', 2);
    out << QStringLiteral("  readPlaylistData       %1 ms (goal < 50)\n").arg(deployMs, 0, 'f', 2);
    out << QStringLiteral("  loadPlaylistData       %1 ms (goal < 50)\n").arg(loadMs, 0, 'f', 2);
    out << QStringLiteral("  openPlaylistFile       %1 ms (goal < 50, with the file look-ups)\n")
               .arg(openMs, 0, 'f', 2);
    pass = pass && saveMs < 50 && deployMs < 50 && loadMs < 50 && openMs < 50;

    // Reading time per byte stays flat as the file grows, by track count and by path length.
    out << "reading against file size\n";
    double first = 0;
    double worst = 0;
    const QList<std::pair<int, int>> shapes
        = { { 375, 20 }, { 750, 20 }, { 1500, 20 }, { 3000, 20 }, { 3000, 400 }, { 3000, 3000 } };
    for (const auto &[tracks, pathLength] : shapes) {
        const QByteArray b = encodePlaylist(playlist(tracks, pathLength)).value();
        const double ms = medianMs(rounds, [&] { (void)decodePlaylist(b); });
        // Converts milliseconds to nanoseconds per byte: 2 ms over 400,000 bytes gives 5 ns per
        // byte.
        const double nsPerByte = ms * 1e6 / double(b.size());
        // The first shape, 375 tracks with paths +20, sets the baseline, so its own ratio is 1.
        if (first == 0)
            first = nsPerByte;
        worst = std::max(worst, nsPerByte / first);
        out << QStringLiteral("  %1 tracks, paths +%2: %3 bytes, %4 ms, %5 ns/byte\n")
                   .arg(tracks)
                   .arg(pathLength)
                   .arg(b.size())
                   .arg(ms, 0, 'f', 3)
                   .arg(nsPerByte, 0, 'f', 2);
    }
    out << QStringLiteral("  largest ns/byte over smallest: %1 (linear when near 1 or below)\n")
               .arg(worst, 0, 'f', 2);
    // A pass allows up to three times the baseline's time per byte for the largest files.
    pass = pass && worst < 3;
    out << (pass ? "PASS\n" : "FAIL\n");
    return pass ? 0 : 1;
}
