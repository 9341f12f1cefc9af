// The IP Locator under a flood of discovery replies on loopback: 100,000 replies from one
// sender, then one each from 20,000 others (127.1.x.y), sent as fast as a second process
// can send them while the window lists them. Measured from the start of the flood until the
// list has settled: the longest time the window is held, as the longest gap between two
// ticks of a 10 ms timer (the replies are delivered as many posted events, which the event
// loop serves together), and beside it the longest single event; printed too: the rows
// listed and what the list says below them.
//
// Goal: no gap of 100 ms or more; the bench exits 1 when it is missed.
//
// Run by hand: bench_discovery [senders] (20,000 when not given)

#include "app/app.h"
#include "app/window1.h"
#include "common/benchsupport.h"
#include "common/holdclock.h"
#include "network/devicetools.h"
#include "ui/listbox.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

using namespace marlow2;

namespace {

constexpr double kGoalMs = 100;
constexpr int kOneSender = 100000;

// The flood, as the second process sends it to port.
int flood(quint16 port, int senders)
{
    const QHostAddress to(QHostAddress::LocalHost);
    QUdpSocket one;
    if (!one.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0))
        return 2;
    for (int i = 0; i < kOneSender; ++i)
        one.writeDatagram("Flooder\nMAC\n" + QByteArray::number(i), to, port);
    for (int i = 0; i < senders; ++i) {
        QUdpSocket socket;
        if (!socket.bind(QHostAddress(QStringLiteral("127.1.%1.%2").arg(i / 256).arg(i % 256)), 0))
            return 2;
        socket.writeDatagram("Player\nMAC\n" + QByteArray::number(i), to, port);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString first = benchsupport::argument(argc, argv, 1);
    if (first == QLatin1String("--flood")) {
        QCoreApplication sender(argc, argv);
        return flood(quint16(benchsupport::argument(argc, argv, 2).toUInt()),
            benchsupport::argument(argc, argv, 3).toInt());
    }
    const int senders = first.toInt() > 0 ? first.toInt() : 20000;

    QTemporaryDir home;
    benchsupport::isolateHome(home);
    benchsupport::HoldClock qapp(argc, argv);
    // Where the request goes: a socket of the bench's own that never answers.
    QUdpSocket silent;
    if (!silent.bind(QHostAddress::LocalHost, 0))
        return 2;
    App app;
    Window1 *w = app.window1();
    w->show();
    w->setMainPage(MainPage::Tools);
    DeviceTools *t = w->deviceTools();
    t->UDPSocket1().setTarget(
        network::discoveryTarget(QStringLiteral("127.0.0.1:") + QString::number(silent.localPort())));
    w->setToolsTab(ToolsTab::IpLocator);
    if (!t->UDPSocket1().isActive())
        return 2;

    // The window's first layout and paint are not the flood's.
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QElapsedTimer sinceTick;
    double longestGap = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.start();
    });
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedChannels);
    sinceTick.start();
    ticker.start();
    qapp.measure(true);
    sender.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--flood"), QString::number(t->UDPSocket1().localPort()), QString::number(senders) });
    QObject::connect(&sender, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&sender, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    loop.exec();
    if (sender.error() != QProcess::UnknownError || sender.exitCode() != 0)
        return 2;
    // What arrived is listed within a few turns once the sender is done; the last replies
    // may have been dropped, so the list is given a second to settle.
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    qapp.measure(false);
    ticker.stop();

    std::printf("flood: %d replies from one sender, then one each from %d senders\n", kOneSender, senders);
    std::printf("rows listed: %d\n", t->ipListbox->rowCount());
    std::printf("below the list: \"%s\"\n", qPrintable(t->unlistedText->text()));
    std::printf("longest hold: %.1f ms between timer ticks (goal under %.0f ms); longest event %.1f ms (%s), "
                "of which the thread ran %.1f ms\n",
        longestGap, kGoalMs, qapp.longestMs(), qapp.what().constData(), qapp.longestRanMs());
    return longestGap < kGoalMs ? 0 : 1;
}
