// The file chooser on a folder of 100,000 files: how long until every file is in its list,
// and the longest time the window is held by one event meanwhile. The anchor is the
// toolkit's own widget file dialog (QFileDialog, not the desktop's) opened on the same folder
// in the same run, until every file is in its list.
//
// Both are opened in rounds, ours first in one round and the toolkit's dialog first in the
// next, and each round is printed. Goals: the median of ours is less than the median of the
// toolkit's dialog, and ours holds the window less than 100 ms at a time in every round; the
// bench exits 1 when one is missed (2 when it could not run). The spread of each over its
// rounds is printed too: on a machine shared with other work (load 7 to 20) the toolkit's
// dialog alone took up to twice its least time between the rounds of one run, so a median
// ratio near 1 says as much of the machine as of the chooser.
//
// Run by hand: bench_chooser [entries] [parent folder] [rounds]
//   entries: 100,000 when not given; parent folder: where the folder of files is made
//   (the system's temporary folder when not given); rounds: 6 when not given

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
// Rounds of both, ours first in the odd ones and the toolkit's in the even ones.
constexpr int kRounds = 6;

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

// One opening of ours, until every file is in its list: its time, and its longest hold of the
// window with what held it (a time of -1: it did not list the folder).
struct OursRun
{
    double ms = -1;
    double holdMs = 0;
    QByteArray holdWhat;
};

OursRun runOurs(benchsupport::HoldClock &app, const QString &folder, int entries)
{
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
    OursRun run;
    run.ms = waited < 0 ? -1 : double(clock.nsecsElapsed()) / 1e6;
    app.measure(false);
    run.holdMs = app.longestMs();
    run.holdWhat = app.what();
    delete chooser;
    return run;
}

// One opening of the toolkit's widget dialog, the same way: its time (-1: it did not list the
// folder).
double runToolkit(const QString &folder, int entries)
{
    QElapsedTimer clock;
    clock.start();
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Open"), folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->show();
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    const double waited
        = view ? msUntil([&] { return view->model()->rowCount(view->rootIndex()) == entries; }) : -1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    delete dialog;
    return waited < 0 ? -1 : ms;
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
    const int givenRounds = benchsupport::argument(argc, argv, 3).toInt();
    const int rounds = givenRounds > 0 ? givenRounds : kRounds;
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
    std::printf("a folder of %d files, listed in the file chooser and in the toolkit's dialog, %d rounds\n",
        entries, rounds);

    QList<double> ours, theirs;
    double hold = 0;
    QByteArray holdWhat;
    for (int round = 0; round < rounds; ++round) {
        // Each round the other goes first, so that neither always follows the other's work.
        const bool oursFirst = round % 2 == 0;
        OursRun run;
        double toolkit = -1;
        if (oursFirst) {
            run = runOurs(app, folder, entries);
            toolkit = runToolkit(folder, entries);
        } else {
            toolkit = runToolkit(folder, entries);
            run = runOurs(app, folder, entries);
        }
        if (run.ms < 0) {
            std::printf("the file chooser did not list the folder\n");
            return 2;
        }
        if (toolkit < 0) {
            std::printf("the toolkit's dialog did not list the folder\n");
            return 2;
        }
        ours << run.ms;
        theirs << toolkit;
        if (run.holdMs > hold) {
            hold = run.holdMs;
            holdWhat = run.holdWhat;
        }
        std::printf("round %d (%s first): file chooser %.0f ms   toolkit's dialog %.0f ms   ratio %.3f\n",
            round + 1, oursFirst ? "ours" : "the toolkit's", run.ms, toolkit, run.ms / toolkit);
    }

    const double oursMs = benchsupport::median(ours), theirsMs = benchsupport::median(theirs);
    const bool faster = oursMs < theirsMs;
    const bool heldLittle = hold < kHoldGoalMs;
    std::printf("medians of %d: file chooser %.0f ms   toolkit's dialog %.0f ms   ratio %.3f   goal < 1   %s\n",
        rounds, oursMs, theirsMs, oursMs / theirsMs, faster ? "ok" : "MISSED");
    // The machine's own spread: how far the same dialog's rounds lie apart in this run.
    const benchsupport::Spread theirSpread = benchsupport::spreadOf(theirs), ourSpread = benchsupport::spreadOf(ours);
    std::printf("spread over the rounds (the machine's own): toolkit's dialog %.0f-%.0f ms (%.2f x its least), "
                "file chooser %.0f-%.0f ms (%.2f x)\n",
        theirSpread.least, theirSpread.most, theirSpread.times(), ourSpread.least, ourSpread.most, ourSpread.times());
    std::printf("longest hold of the file chooser %.1f ms (%s)   goal < %.0f ms   %s\n", hold,
        holdWhat.constData(), kHoldGoalMs, heldLittle ? "ok" : "MISSED");
    return faster && heldLittle ? 0 : 1;
}
