// How long a report box of many names holds the window: a click on a button whose handler
// shows the box of a report (its own event loop, as every report is shown), then the longest
// time the event loop is held (the longest gap between two of its turns, counted by a timer
// of no interval) until the box is on the screen, while its details take the whole list, and
// while it closes (the details' text let go). Reports of 200,000 and 1,000,000 names of 255
// characters by default.
//
// The anchor is the toolkit's own message box with the same main text and no list, opened by
// the same click and closed the same way in rounds of its own: what any box costs the window
// at the least. Its median and its spread over its rounds are printed beside ours: on a
// machine shared with other work the same bare box took up to twice its least time between
// rounds, and so may ours.
//
// Goal: no hold of 100 ms or more; the bench exits 1 when one is missed. Of the longest hold,
// the time the thread ran and the time it waited for a processor are printed too: on a
// machine loaded far past its processors (load 20 on 8) a slice of the details that ran 4 ms
// waited 60 to 100 ms to run.
//
// Run by hand: bench_messagebox [names [letters]]   (QT_QPA_PLATFORM=offscreen for no display)
//   names, letters: one report of that many names of that many letters in place of the two

#include "common/benchsupport.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

using namespace marlow2;

namespace {

constexpr double kGoalMs = 100;
constexpr int kAnchorRounds = 5;

// The GUI thread's time on a processor and its time waiting for one, in milliseconds, as the
// system counts them (0 where it does not).
struct ThreadTimes
{
    double ran = 0;
    double waited = 0;
};

ThreadTimes threadTimes()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().split(' ');
    return { fields.value(0).toDouble() / 1e6, fields.value(1).toDouble() / 1e6 };
}

// The longest holds of the window: until the box is shown, while its details fill, and from
// the box's close until the click's handler has returned; and of the longest, how long the
// thread ran and how long it waited for a processor (a loaded machine's share).
struct Holds
{
    double shown = -1;
    double filling = 0;
    double closing = -1;
    ThreadTimes ofLongest;
    double longest() const { return qMax(shown, qMax(filling, closing)); }
};

// A click on the button, as the window system delivers one.
void click(QPushButton *button)
{
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// The holds of the box that a click on button opens with show (its own loop), closed once
// done(box) holds for it: closing lasts until the click's handler has returned.
Holds holdsOfClick(QPushButton *button, const std::function<void()> &show,
    const std::function<bool(QMessageBox *box)> &done)
{
    bool handled = false; // the click's handler has returned
    const auto connection = QObject::connect(button, &QPushButton::clicked, button, [&] {
        show();
        handled = true;
    });
    QElapsedTimer sinceTurn;
    Holds holds;
    enum { Opening, Shown, Closing, Closed } stage = Opening;
    QTimer turns; // each turn of the event loop, the window's or the box's
    turns.setInterval(0);
    ThreadTimes atTurn = threadTimes();
    QObject::connect(&turns, &QTimer::timeout, button, [&] {
        const double held = double(sinceTurn.nsecsElapsed()) / 1e6;
        const ThreadTimes now = threadTimes();
        if (held >= holds.longest() && stage != Closed)
            holds.ofLongest = { now.ran - atTurn.ran, now.waited - atTurn.waited };
        atTurn = now;
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        switch (stage) {
        case Opening:
            if (!box || !box->isVisible())
                break;
            holds.shown = held; // the click's handler until the box's first turn
            stage = Shown;
            break;
        case Shown:
            holds.filling = qMax(holds.filling, held);
            if (box && done(box)) {
                box->done(0);
                stage = Closing;
            }
            break;
        case Closing:
            holds.closing = qMax(holds.closing, held);
            if (handled)
                stage = Closed;
            break;
        case Closed:
            break;
        }
        sinceTurn.start();
    });
    turns.start();
    atTurn = threadTimes();
    sinceTurn.start();
    click(button);
    while (stage != Closed)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    turns.stop();
    QObject::disconnect(connection);
    return holds;
}

// The report's box: its details hold the whole text once they have taken it.
Holds holdsOfReport(QPushButton *button, const Dialogs::MessageRequest &request, qsizetype whole)
{
    return holdsOfClick(
        button, [&] { Dialogs::instance().showMessage(button->window(), request); },
        [whole](QMessageBox *box) {
            const auto *details = box->findChild<QPlainTextEdit *>(QStringLiteral("messageDetails"));
            return !details || details->document()->characterCount() > whole;
        });
}

// The anchor: the toolkit's own box with the text alone.
Holds holdsOfBareBox(QPushButton *button, const QString &text)
{
    return holdsOfClick(
        button,
        [&] {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Marlow 2"), text, QMessageBox::Ok, button->window());
            box.exec();
        },
        [](QMessageBox *) { return true; });
}

QByteArray load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchsupport::isolateHome(home);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    auto *button = new QPushButton(QStringLiteral("Report"), &window);
    button->setGeometry(20, 20, 120, 30);
    window.show();
    // The window's first layout and paint are not the box's.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);

    struct Report
    {
        int names, letters;
    };
    QList<Report> reports { { 200000, 255 }, { 1000000, 255 } };
    if (const int names = benchsupport::argument(argc, argv, 1).toInt(); names > 0)
        reports = { { names, qMax(1, benchsupport::argument(argc, argv, 2).toInt()) } };
    const QString text = QStringLiteral("The upload is incomplete.");

    QList<double> anchorShown, anchorClosing, anchorLongest;
    for (int round = 0; round < kAnchorRounds; ++round) {
        const Holds holds = holdsOfBareBox(button, text);
        anchorShown << holds.shown;
        anchorClosing << holds.closing;
        anchorLongest << holds.longest();
    }
    const double anchor = benchsupport::median(anchorLongest);
    const benchsupport::Spread spread = benchsupport::spreadOf(anchorLongest);
    std::printf("anchor: the toolkit's own box with the text alone, shown after %.1f ms, closed in %.1f ms "
                "(medians of %d); its longest %.1f ms, spread over its rounds %.1f-%.1f ms (%.2f x its least)\n",
        benchsupport::median(anchorShown), benchsupport::median(anchorClosing), kAnchorRounds, anchor, spread.least,
        spread.most, spread.times());

    bool fast = true;
    for (const Report &report : reports) {
        Dialogs::MessageRequest request;
        request.text = text;
        request.icon = Dialogs::Icon::Caution;
        QStringList names;
        names.reserve(report.names);
        for (int i = 0; i < report.names; ++i) {
            QString name = QStringLiteral("/media/%1: ").arg(i, 7, 10, QLatin1Char('0'));
            name += QString(qMax(0, report.letters - int(name.size())), u'n');
            names << name;
        }
        request.lists = { { QStringLiteral("Not sent:"), names } };
        const qsizetype whole = Dialogs::wholeText(request.informative, request.lists, request.listGap).size();
        const QByteArray before = load();
        const Holds holds = holdsOfReport(button, request, whole);
        const double longest = holds.longest();
        const bool ok = holds.shown >= 0 && longest < kGoalMs;
        fast = fast && ok;
        std::printf("%7d names of %3d letters: held %.1f ms until shown, at most %.1f ms while the details "
                    "fill, %.1f ms closing; longest %.1f ms = %.2f x the anchor's   goal < %.0f ms   %s\n"
                    "    of the longest, the thread ran %.1f ms and waited %.1f ms for a processor "
                    "(load before: %s)\n",
            report.names, report.letters, holds.shown, holds.filling, holds.closing, longest, longest / anchor,
            kGoalMs, ok ? "ok" : "MISSED", holds.ofLongest.ran, holds.ofLongest.waited, before.constData());
    }
    return fast ? 0 : 1;
}
