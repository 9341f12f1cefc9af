// How long a report box of many long names holds the window: from the call that shows it
// to the first turn of the box's own event loop (laid out, on the screen), for reports of
// 300 and 600 names of 1,000 letters and 20,000 short ones. Exits non-zero when one holds
// it 100 ms or more.
//
//     bench_messagebox        (QT_QPA_PLATFORM=offscreen for no display)

#include "ui/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace marlow2;

namespace {

double holdOfReport(QWidget *parent, int count, int length)
{
    Dialogs::MessageRequest request;
    request.text = QStringLiteral("The download is incomplete.");
    QStringList missing;
    for (int i = 0; i < count; ++i)
        missing << QStringLiteral("/media/%1%2: the name cannot be used.").arg(i).arg(QString(length, u'n'));
    request.lists = { { QStringLiteral("Not received:"), missing } };
    QElapsedTimer timer;
    double held = -1;
    QTimer::singleShot(0, parent, [&] {
        // The box's own loop turns: it is laid out and shown.
        QTimer::singleShot(0, parent, [&] {
            held = double(timer.nsecsElapsed()) / 1e6;
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(0);
        });
        timer.start();
        Dialogs::instance().showMessage(parent, request);
    });
    while (held < 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return held;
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
        const double ms = holdOfReport(&parent, report.count, report.length);
        std::printf("%6d names of %4d letters: the window held %.1f ms\n", report.count, report.length, ms);
        fast = fast && ms < 100;
    }
    return fast ? 0 : 1;
}
