// The player-file page's remote list with a folder of 100,000 entries, listed from pyftpdlib
// on loopback: the longest time the window is held by one event while the list is filled
// and while it is emptied for the next listing, with no row current, with a row current
// (a click, then Go Back; the last row; a folder opened by a double-click), and all of it
// again with the accessibility layer on (as for a user of a screen reader). Run with
// QT_QPA_PLATFORM=xcb and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 inside a session bus
// (dbus-run-session) to have the desktop's accessibility bridge take every change too.
//
// Goal: no hold of 100 ms or more in any case; the bench exits 1 when one is missed. The
// anchor is a bare QTreeWidget with the same rows, filled in one call and emptied in one
// call: what one change of all the rows costs the toolkit itself, beside which the ratio
// sets our longest hold (a slice of rows, or the window's layout between slices). The anchor
// runs five rounds, its median beside ours and its spread over them printed: on a machine
// shared with other work the same bare fill took up to 1.8 times its least time between rounds,
// and so may our holds, so a longest hold near the goal says as much of the machine as of
// the list.
//
// Run by hand: bench_remotelist [entries] (100,000 when not given)
//   BENCH_VERBOSE=1: also the receiver and event of each longest hold
//   BENCH_ACCESSIBLE_ONLY=1: the cases with the accessibility layer on only

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "playerfiles/ftpcontroller.h"
#include "common/benchsupport.h"
#include "common/holdclock.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/playerfilespage.h"
#include "ui/listbox.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

using namespace marlow2;

namespace {

constexpr double kGoalMs = 100;
constexpr int kAnchorRounds = 5;

using benchsupport::HoldClock;

// Runs the event loop until done() holds (false after 120 s).
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

struct Case
{
    const char *name;
    // Makes the state the list is emptied from (a row current or none), then asks for the
    // next listing.
    std::function<void(PlayerFilesPage *)> leave;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchsupport::isolateHome(home);
    HoldClock qapp(argc, argv);
    const int entries = qMax(10,
        benchsupport::argument(argc, argv, 1).toInt() > 0 ? benchsupport::argument(argc, argv, 1).toInt()
                                                          : 100000);

    // The server's folders: /big with the entries and a folder "sub"; /sub with one file.
    benchsupport::WorkFolder work;
    const QString root = work.path() + QStringLiteral("/root");
    QDir().mkpath(root + QStringLiteral("/big/sub"));
    for (int i = 0; i < entries; ++i) {
        QFile f(root + QStringLiteral("/big/file%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return 2;
    }
    QFile(root + QStringLiteral("/big/sub/one.jpg")).open(QIODevice::WriteOnly);
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(MARLOW2_FTPSERVER_SCRIPT), QStringLiteral("op"), QStringLiteral("secret"), root });
    if (!server.waitForStarted(10000) || !server.waitForReadyRead(20000))
        return 2;
    const int port = server.readLine().trimmed().toInt();

    App app;
    app.chooseBox()->nerkaBol = true;
    Window1 *w = app.window1();
    w->show();
    w->Win1Activate();
    w->setMainPage(MainPage::PlayerFiles);
    PlayerFilesPage *page = w->playerFilesPage();
    RemoteFileList *list = page->FileList;
    FTPSocket *socket = w->transferState().mySocket;
    if (!w->ftp()->Start(QStringLiteral("127.0.0.1"), port, QStringLiteral("op"), QStringLiteral("secret"), false)
        || !waitFor([&] { return socket->isLoggedIn() && socket->IsIdle() && list->rowCount() > 0; }))
        return 2;
    const auto shows = [&](const QString &path, int rows) {
        // The list's own state: every row of the listing of path is in.
        return waitFor([&] {
            return socket->IsIdle() && w->transferState().myPath == path && page->listShown()
                && list->rowCount() == rows;
        });
    };
    const auto rowOf = [&](const QString &name) {
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->cell(row, 0) == name)
                return row;
        return -1;
    };

    const QList<Case> cases {
        { "no row current, Go Back", [](PlayerFilesPage *p) { p->UpButton->click(); } },
        { "a row near the top current, Go Back",
            [](PlayerFilesPage *p) {
                p->FileList->setListIndex(5);
                p->UpButton->click();
            } },
        { "the last row current, Go Back",
            [](PlayerFilesPage *p) {
                p->FileList->setListIndex(p->FileList->rowCount() - 1);
                p->UpButton->click();
            } },
        { "a folder opened by a double-click",
            [&rowOf](PlayerFilesPage *p) {
                p->FileList->setListIndex(rowOf(QStringLiteral("sub")));
                p->FileList_DoubleClick();
            } },
    };

    std::printf(
        "remote list of %d entries, longest hold of the window (goal < %.0f ms)\n", entries + 1, kGoalMs);
    double worst = 0;
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    for (const bool accessible : { false, true }) {
        if (qEnvironmentVariableIsSet("BENCH_ACCESSIBLE_ONLY") && !accessible)
            continue;
        QAccessible::setActive(accessible);
        std::printf("accessibility %s:\n", accessible ? "on" : "off");
        for (const Case &c : cases) {
            // the list of "/" (big), then big listed: the fill
            if (w->transferState().myPath != QLatin1String("/")) {
                socket->ListFiles(QStringLiteral("/"), false);
                if (!shows(QStringLiteral("/"), 1))
                    return 2;
            }
            qapp.measure(true);
            list->setListIndex(0);
            page->FileList_DoubleClick();
            if (!shows(QStringLiteral("/big"), entries + 1)) {
                std::printf("  %s: the folder was not listed (%d rows)\n", c.name, list->rowCount());
                return 2;
            }
            const double fill = qapp.longestMs();
            const QByteArray fillWhat = qapp.what();
            qapp.measure(true);
            c.leave(page);
            const bool intoSub = QByteArray(c.name).contains("double-click");
            if (!shows(intoSub ? QStringLiteral("/big/sub") : QStringLiteral("/"), 1)) {
                std::printf("  %s: the next folder was not listed (%d rows)\n", c.name, list->rowCount());
                return 2;
            }
            const double empty = qapp.longestMs();
            const QByteArray emptyWhat = qapp.what();
            qapp.measure(false);
            worst = std::max({ worst, fill, empty });
            std::printf("  %-38s filled %7.1f ms   emptied %7.1f ms   %s\n", c.name, fill, empty,
                std::max(fill, empty) < kGoalMs ? "ok" : "MISSED");
            if (verbose)
                std::printf("    (longest: filled by %s, emptied by %s)\n", fillWhat.constData(),
                    emptyWhat.constData());
        }
    }
    QAccessible::setActive(false);
    socket->Disconnect();

    // The anchor: the same rows in a bare list, in one call each way, in rounds of their own.
    QList<double> bareFills, bareEmpties, bareLongest;
    for (int round = 0; round < kAnchorRounds; ++round) {
        QTreeWidget bare;
        bare.setColumnCount(3);
        bare.setUniformRowHeights(true);
        bare.show();
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i <= entries; ++i)
            items << new QTreeWidgetItem(QStringList { QStringLiteral("file%1.jpg").arg(i),
                QStringLiteral("0 bytes"), QStringLiteral("2024-01-01 00:00:00") });
        QElapsedTimer t;
        t.start();
        bare.addTopLevelItems(items);
        bare.repaint();
        bareFills << double(t.nsecsElapsed()) / 1e6;
        t.restart();
        bare.clear();
        bare.repaint();
        bareEmpties << double(t.nsecsElapsed()) / 1e6;
        bareLongest << std::max(bareFills.last(), bareEmpties.last());
    }
    const double anchor = benchsupport::median(bareLongest);
    const benchsupport::Spread spread = benchsupport::spreadOf(bareLongest);
    std::printf("anchor: a bare list filled in one call %.1f ms, emptied in one call %.1f ms (medians of %d)\n",
        benchsupport::median(bareFills), benchsupport::median(bareEmpties), kAnchorRounds);
    std::printf("spread of the anchor's longest over its rounds (the machine's own): %.1f-%.1f ms (%.2f x its "
                "least)\n",
        spread.least, spread.most, spread.times());
    std::printf("longest hold of ours %.1f ms = %.2f x the anchor's longest   goal < %.0f ms   %s\n", worst,
        worst / anchor, kGoalMs, worst < kGoalMs ? "ok" : "MISSED");
    server.kill();
    server.waitForFinished(5000);
    return worst < kGoalMs ? 0 : 1;
}
