// The file chooser on a folder of 100,000 files: how long until every file is in its list,
// and the longest time the window is held by one event meanwhile. The anchor is the
// toolkit's own widget file dialog (QFileDialog, not the desktop's) opened on the same folder
// in the same run, until every file is in its list.
//
// Goals: ours lists the folder in less time than the toolkit's dialog, and holds the window
// less than 100 ms at a time; the bench exits 1 when one is missed (2 when it could not run).
//
// Run by hand: bench_chooser [entries] [parent folder]
//   entries: 100,000 when not given; parent folder: where the folder of files is made
//   (the system's temporary folder when not given)

#include "common/benchsupport.h"
#include "common/holdclock.h"
#include "core/folderlister.h"
#include "ui/dialogs.h"
#include "ui/filechooser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace marlow2;

namespace {

constexpr double kHoldGoalMs = 100;
constexpr qint64 kGiveUpMs = 600000;

// Runs the event loop until done() holds; the milliseconds it took (-1: given up).
double msUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > kGiveUpMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchsupport::isolateHome(home);
    benchsupport::HoldClock app(argc, argv);
    const int given = benchsupport::argument(argc, argv, 1).toInt();
    const int entries = given > 0 ? given : 100000;
    benchsupport::WorkFolder work(benchsupport::argument(argc, argv, 2));
    if (!work.isValid())
        return 2;
    const QString folder = work.path() + QStringLiteral("/pictures");
    if (!QDir().mkpath(folder))
        return 2;
    for (int i = 0; i < entries; ++i) {
        QFile file(folder + QStringLiteral("/picture%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return 2;
    }
    // Both lists find the folder's entries in the system's cache alike.
    if (QDir(folder).entryList(QDir::Files).size() != entries)
        return 2;
    std::printf("a folder of %d files, listed in the file chooser and in the toolkit's dialog\n", entries);

    // Ours, from its opening until every file is in its list.
    Dialogs::FileRequest request;
    request.folder = folder;
    app.measure(true);
    QElapsedTimer clock;
    clock.start();
    auto *chooser = new FileChooser(nullptr, Dialogs::FileMode::Open, request);
    chooser->show();
    const QList<FolderLister *> listers = chooser->findChildren<FolderLister *>();
    const QAbstractItemModel *rows = chooser->folderList()->model();
    const double waited = msUntil([&] {
        return std::none_of(listers.cbegin(), listers.cend(), [](const FolderLister *l) { return l->isRunning(); })
            && rows->rowCount() == entries;
    });
    const double ours = double(clock.nsecsElapsed()) / 1e6;
    app.measure(false);
    const double hold = app.longestMs();
    const QByteArray holdWhat = app.what();
    delete chooser;
    if (waited < 0) {
        std::printf("the file chooser did not list the folder\n");
        return 2;
    }

    // The toolkit's widget dialog, the same way.
    clock.restart();
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Open"), folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->show();
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    if (!view)
        return 2;
    const double theirsWaited
        = msUntil([&] { return view->model()->rowCount(view->rootIndex()) == entries; });
    const double theirs = double(clock.nsecsElapsed()) / 1e6;
    delete dialog;
    if (theirsWaited < 0) {
        std::printf("the toolkit's dialog did not list the folder\n");
        return 2;
    }

    const bool faster = ours < theirs;
    const bool heldLittle = hold < kHoldGoalMs;
    std::printf("file chooser %.0f ms   toolkit's dialog %.0f ms   ratio %.3f   goal < 1   %s\n", ours, theirs,
        ours / theirs, faster ? "ok" : "MISSED");
    std::printf("longest hold of the file chooser %.1f ms (%s)   goal < %.0f ms   %s\n", hold,
        holdWhat.constData(), kHoldGoalMs, heldLittle ? "ok" : "MISSED");
    return faster && heldLittle ? 0 : 1;
}
