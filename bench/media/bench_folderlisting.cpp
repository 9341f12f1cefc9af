// Lists a folder of 10,000 files in the file browser and measures the time until the
// listing ends and the longest stall of the event loop meanwhile.
// Goal: under 1 s in all, no stall over 100 ms.

#include "media/sourcegroup.h"
#include "media/volumebrowser.h"
#include "ui/anchors.h"
#include "ui/pagepanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace marlow2;

// Makes 10,000 files in a temporary folder, builds the source group on an anchored page panel, and
// lists that folder through it three times. Each run starts the listing with placesChoose, then
// spins a local event loop until the volume browser emits listingFinished; meanwhile a 5 ms timer
// records the longest gap between its ticks as the longest stall. Exits 0 only when every run
// passes, 1 on any miss, 2 when the folder cannot be made.
int main(int argc, char **argv)
{
    // A platform set by the caller is kept; otherwise the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kFiles = 10000;

    QTemporaryDir dir;
    for (int i = 0; i < kFiles; ++i) {
        // Names are padded to five digits, so file 42 becomes "clip 00042.mov".
        QFile f(dir.filePath(QStringLiteral("clip %1.mov").arg(i, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot make the test folder\n");
            return 2;
        }
        // Sizes cycle through 0..2047 bytes.
        f.write(QByteArray(i % 2048, 'x'));
    }

    // The Edit Playlist page as the main window lays it out, 1000 wide.
    QWidget frame;
    frame.resize(900, 600);
    Anchors *anchors = Anchors::attach(&frame, QSize(900, 600));
    auto *panel = new PagePanel(1, QRect(6, 8, 889, 568));
    anchors->place(panel, QRect(6, 8, 889, 568), LockAll);
    auto *group = new QGroupBox(QStringLiteral("Source"));
    Anchors::of(panel->page(0))->place(group, QRect(9, 9, 883, 223), LockLeft | LockTop | LockRight);
    Anchors::attach(group, QSize(883, 223), QPoint(9, 9));
    SourceGroup source(group, panel->page(0));
    source.enableLists();
    frame.resize(1000, 600);
    frame.show();
    VolumeBrowser *browser = source.volumeBrowser();

    int worst = 0;
    int runs = 0;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer total;
        QElapsedTimer sinceTick;
        qint64 maxGap = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // A stall delays the next timeout, so the restart() interval grows by the stall's length.
        QObject::connect(&ticker, &QTimer::timeout, [&] { maxGap = std::max(maxGap, sinceTick.restart()); });
        QEventLoop loop;
        // The connection ends when loop is destroyed at the end of the run, so runs do not stack
        // quits.
        QObject::connect(browser, &VolumeBrowser::listingFinished, &loop, &QEventLoop::quit);
        total.start();
        sinceTick.start();
        ticker.start();
        source.placesChoose(dir.path());
        maxGap = std::max(maxGap, sinceTick.elapsed()); // the synchronous part
        loop.exec();
        const qint64 elapsed = total.elapsed();
        ticker.stop();
        // Catches a stall after the last tick that no later timeout measured.
        maxGap = std::max(maxGap, sinceTick.elapsed());
        const int rows = browser->topLevelItemCount();
        std::printf("run %d: %d rows in %lld ms, longest event-loop stall %lld ms\n", run + 1, rows,
            static_cast<long long>(elapsed), static_cast<long long>(maxGap));
        // One failed run fails the whole bench.
        ok = ok && rows == kFiles && elapsed < 1000 && maxGap <= 100;
        worst = std::max(worst, int(elapsed));
        ++runs;
    }
    std::printf("%s: %d files, slowest listing %d ms (goal < 1000 ms, stalls <= 100 ms)\n",
        ok ? "PASS" : "FAIL", kFiles, worst);
    return ok ? 0 : 1;
}
