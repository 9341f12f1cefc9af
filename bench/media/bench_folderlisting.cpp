// Lists a folder of 10,000 files in the file browser and measures the time until the
// listing ends and the longest stall of the event loop meanwhile.
// Goal: under 1 s in all, no stall over 100 ms.

#include "media/sourcegroup.h"
#include "media/volumebrowser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace marlow2;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kFiles = 10000;

    QTemporaryDir dir;
    for (int i = 0; i < kFiles; ++i) {
        QFile f(dir.filePath(QStringLiteral("clip %1.mov").arg(i, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot make the test folder\n");
            return 2;
        }
        f.write(QByteArray(i % 2048, 'x'));
    }

    QWidget page;
    page.resize(989, 568);
    SourceGroup source(&page);
    source.enableLists();
    page.show();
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
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            maxGap = std::max(maxGap, sinceTick.restart());
        });
        QEventLoop loop;
        QObject::connect(browser, &VolumeBrowser::listingFinished, &loop, &QEventLoop::quit);
        total.start();
        sinceTick.start();
        ticker.start();
        source.placesChoose(dir.path());
        maxGap = std::max(maxGap, sinceTick.elapsed()); // the synchronous part
        loop.exec();
        const qint64 elapsed = total.elapsed();
        ticker.stop();
        maxGap = std::max(maxGap, sinceTick.elapsed());
        const int rows = browser->topLevelItemCount();
        std::printf("run %d: %d rows in %lld ms, longest event-loop stall %lld ms\n", run + 1, rows,
                    static_cast<long long>(elapsed), static_cast<long long>(maxGap));
        ok = ok && rows == kFiles && elapsed < 1000 && maxGap <= 100;
        worst = std::max(worst, int(elapsed));
        ++runs;
    }
    std::printf("%s: %d files, slowest listing %d ms (goal < 1000 ms, stalls <= 100 ms)\n",
                ok ? "PASS" : "FAIL", kFiles, worst);
    return ok ? 0 : 1;
}
