// The datalog bench's side of ours as a program of its own, timed whole as awk is: it starts
// the program's window for the Nerka series on the Datalog Reader tab, waits until the window
// is painted (as the operator sees it before choosing a log), then opens one log there as the
// tab opens a chosen file, waits until the line table has every row of the log and the counts
// of the plays are made, paints the table, and ends.
//
//     bench_datalog_driver LOG [--counts]
//
// Prints the rows of the table and the names counted, and the milliseconds from the window
// painted to the table painted (a line "painted to painted ms<tab>MS", left out with --counts). --counts then
// also prints the plays of each track in each hour, as "HH NAME<tab>COUNT" lines (as the bench's awk program
// does), taken from the page's own counts hour by hour.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/pages.h"
#include "app/window1.h"
#include "datalog/datalogpage.h"
#include "datalog/logtable.h"

#include "app/paintclock.h"

#include <QApplication>
#include <QSlider>

#include <cstdio>

using namespace marlow2;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    paintclock::TimedApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_datalog_driver LOG [--counts]\n");
        return 2;
    }
    App app;
    app.chooseBox()->nerkaBol = true;
    Window1 *w = app.window1();
    w->show();
    w->Win1Activate();
    w->setMainPage(MainPage::Tools);
    w->setToolsTab(ToolsTab::DatalogReader);
    DatalogPage *page = w->datalogPage();
    // The opening starts once the window is on the screen, so that it does not share its time
    // with the first paint, which a run on an empty log pays too.
    qapp.waitPainted(w);
    const qint64 windowPainted = paintclock::monotonicNs();

    page->FilterFile(args.at(1));
    LogTable *table = page->TrackInfoList;
    while (page->isReading() || table->model()->rowCount() < table->rowCount())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    table->repaint();
    const double openedMs = double(paintclock::monotonicNs() - windowPainted) / 1e6;
    std::printf("%d rows, %lld names counted\n", table->rowCount(), qlonglong(page->trackTimes().size()));
    if (!args.contains(QStringLiteral("--counts"))) // those lines are the counts alone
        std::printf("painted to painted ms\t%.3f\n", openedMs);

    if (args.contains(QStringLiteral("--counts"))) {
        for (int hour = 0; hour < 24; ++hour) {
            page->clockSlider->setValue(hour);
            for (const datalog::TrackCount &track : page->trackTimes())
                std::printf("%02d %s\t%d\n", hour, qPrintable(track.name), track.count);
        }
    }
    return 0;
}
