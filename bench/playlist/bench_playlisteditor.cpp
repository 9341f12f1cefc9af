// Dropping 3000 media files onto the track list, and opening a 3000-track playlist into
// the editor. Goal: each under a second, the size total counted once per drop or open.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_playlisteditor [rounds]
// (build with -DCMAKE_BUILD_TYPE=Release). HOME and the XDG folders point into a
// temporary folder, so the real home is never touched.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "common/benchsupport.h"
#include "playlist/playlistpage.h"
#include "playlistfile/playlistfile.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <functional>

using namespace marlow2;
using benchsupport::medianMs;

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/marlow2-bench-XXXXXX"));
    benchsupport::isolateHome(home);
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTextStream out(stdout);

    const QString media = home.path() + QStringLiteral("/media");
    QDir().mkpath(media);
    QList<QUrl> urls;
    for (int i = 0; i < 3000; ++i) {
        const QString path = media + QStringLiteral("/clip%1.mp4").arg(i, 4, 10, QLatin1Char('0'));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(64, 'x'));
        urls.append(QUrl::fromLocalFile(path));
    }

    ScriptedDialogs dialogs;
    bool pass = true;
    {
        App app;
        Window1 *w = app.window1();
        app.chooseBox()->roktaBol = true;
        PlaylistPage *page = w->playlistPage();

        const double drop = medianMs(
            rounds, [&] { app.newPLLProcessing(); }, [&] { page->trackListbox_DropObject(urls); });
        const bool dropOk = page->trackListbox->rowCount() == 3000 && drop < 1000;
        out << "drop of 3000 files:          " << drop << " ms" << (dropOk ? "" : "  (GOAL MISSED)") << '\n';

        const QString pll = home.path() + QStringLiteral("/big.pll");
        QString error;
        if (!page->savePlaylistFile(pll, &error)) {
            out << "could not write the playlist: " << error << '\n';
            return 1;
        }
        const double open = medianMs(
            rounds, [&] { page->newPLLReset(); }, [&] { page->takePlaylistFile(pll::openPlaylistFile(pll)); });
        const bool openOk = page->trackListbox->rowCount() == 3000 && open < 1000;
        out << "open of a 3000-track playlist: " << open << " ms" << (openOk ? "" : "  (GOAL MISSED)")
            << '\n';
        pass = dropOk && openOk;
    }
    return pass ? 0 : 1;
}
