// How long a report box of many long names holds the window: from the call that shows it
// to the first turn of the box's own event loop (laid out, on the screen), then the longest
// between two turns while its details take the whole text, for reports of 300 and 600 names
// of 1,000 letters and 20,000 short ones. Exits non-zero when one holds it
// 100 ms or more.
//
//     bench_messagebox        (QT_QPA_PLATFORM=offscreen for no display)

#include "ui/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace marlow2;

namespace {

// The hold until the box is shown, and the longest hold after it while its details fill.
struct Holds
{
    double shown = -1;
    double filling = 0;
};

Holds holdOfReport(QWidget *parent, int count, int length)
{
    Dialogs::MessageRequest request;
    request.text = QStringLiteral("The download is incomplete.");
    QStringList missing;
    for (int i = 0; i < count; ++i)
        missing << QStringLiteral("/media/%1%2: the name cannot be used.").arg(i).arg(QString(length, u'n'));
    request.lists = { { QStringLiteral("Not received:"), missing } };
    const qsizetype whole = Dialogs::wholeText(request.informative, request.lists, request.listGap).size();
    QElapsedTimer timer;
    Holds holds;
    bool done = false;
    QTimer turns; // each turn of the box's loop, until its details hold the whole text
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, parent, [&] {
        const double now = double(timer.nsecsElapsed()) / 1e6;
        if (holds.shown < 0)
            holds.shown = now;
        else
            holds.filling = qMax(holds.filling, now);
        timer.start();
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        const auto *details = box ? box->findChild<QPlainTextEdit *>(QStringLiteral("messageDetails")) : nullptr;
        if (box && (!details || details->document()->characterCount() > whole)) {
            turns.stop();
            box->done(0);
            done = true;
        }
    });
    QTimer::singleShot(0, parent, [&] {
        turns.start();
        timer.start();
        Dialogs::instance().showMessage(parent, request);
    });
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return holds;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    bool fast = true;
    const struct
    {
        int count, length;
    } reports[] = { { 300, 1000 }, { 600, 1000 }, { 20000, 12 } };
    for (const auto &report : reports) {
        const Holds holds = holdOfReport(&parent, report.count, report.length);
        std::printf("%6d names of %4d letters: the window held %.1f ms, then at most %.1f ms while the details fill\n",
            report.count, report.length, holds.shown, holds.filling);
        fast = fast && holds.shown < 100 && holds.filling < 100;
    }
    return fast ? 0 : 1;
}
