// The IP Locator and ZK Remote tabs in the main window, against a fake player on loopback.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "fakeplayer.h"
#include "guitestmain.h"
#include "network/devicetools.h"
#include "ui/listbox.h"
#include "ui/octetfield.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"
#include "wakeups.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <functional>
#include <utility>

using namespace marlow2;
using marlow2::test::FakePlayer;
using marlow2::test::WakeUps;

namespace {

const QString kRetry = QStringLiteral("Connection failed , do you wish to try again ?");
const QString kWaiting = QStringLiteral("A change is already waiting for the player's answer.");
const QString kWaitingLabel = QStringLiteral("Waiting for the answer...");
const QString kNoAnswer = QStringLiteral("The player did not answer.");
const QString kTooLong = QStringLiteral("The player's answer is too long to show.");

// The scripted dialogs, with a step that runs while the next question is shown (after it is
// recorded, before it is answered), as the operator's modal question lets events run.
struct HookedDialogs : ScriptedDialogs
{
    std::function<void()> whileQuestionShows;

    int showMessage(QWidget *parent, const MessageRequest &request) override
    {
        const int answer = ScriptedDialogs::showMessage(parent, request);
        if (request.buttons.size() >= 2 && whileQuestionShows)
            std::exchange(whileQuestionShows, nullptr)();
        return answer;
    }
};

// The main window on the Tools page with the discovery aimed at the fake player and a
// short countdown.
struct Fixture
{
    HookedDialogs dialogs;
    FakePlayer player;
    App app;
    Window1 *w;
    DeviceTools *t;

    explicit Fixture(const QString &headed = QStringLiteral("ZKCMD"))
    {
        w = app.window1();
        w->show();
        QApplication::setActiveWindow(w);
        w->networkState().headed = headed;
        t = w->deviceTools();
        t->UDPSocket1().setTarget(
            network::discoveryTarget(QStringLiteral("127.0.0.1:") + QString::number(player.udpPort())));
        w->deviceTools()->remoteCountdown().setInterval(10);
        w->setMainPage(MainPage::Tools);
    }

    // The IP Locator tab shown, the discovery answered.
    void discover()
    {
        w->setToolsTab(ToolsTab::IpLocator);
        QVERIFY(QTest::qWaitFor([&] { return t->ipListbox->rowCount() == 1; }, 5000));
    }

    void connectRemote(quint16 port)
    {
        w->setToolsTab(ToolsTab::Remote);
        for (OctetField *field : { t->ipTextField1, t->ipTextField2, t->ipTextField3, t->ipTextField4 })
            field->clear();
        t->ipTextField1->setText(QStringLiteral("127"));
        t->ipTextField2->setText(QStringLiteral("0"));
        t->ipTextField3->setText(QStringLiteral("0"));
        t->ipTextField4->setText(QStringLiteral("1"));
        t->remotePortTextField->setText(QString::number(port));
        QTest::mouseClick(t->connectButton, Qt::LeftButton);
    }

    bool waitDisplay(const QString &text) const
    {
        return QTest::qWaitFor([&] { return t->displayStaticText->text() == text; }, 5000);
    }

    // The IP Locator tab with the player's row selected, its port and the password typed.
    void prepareHostChange()
    {
        discover();
        const QRect row = t->ipListbox->visualItemRect(t->ipListbox->row(0));
        QTest::mouseClick(t->ipListbox->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(t->hostIP->text(), QStringLiteral("127.0.0.1"));
        t->hostPort->selectAll();
        QTest::keyClicks(t->hostPort, QString::number(player.tcpPort()));
        QTest::keyClicks(t->hostPassword, QStringLiteral("pw"));
    }

    void clickTab(int index)
    {
        QTabBar *tabs = w->toolsPanel()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCOMPARE(w->ToolsTab(), index);
    }
};

// A second sender on loopback (127.0.0.2) for replies the player did not send.
struct OtherSender
{
    QUdpSocket socket;
    OtherSender() { socket.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0); }
    void send(const QByteArray &payload, quint16 port)
    {
        socket.writeDatagram(payload, QHostAddress::LocalHost, port);
    }
};

} // namespace

class TestDeviceTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void discoveryList();
    void discoveryPortInUse();
    void discoveryFlood();
    void hostChanges();
    void hostChangeRefusals();
    void hostChangeCountdown();
    void hostChangeRetry_data();
    void hostChangeRetry();
    void hostChangeWaitsForAnswer();
    void hostChangeHugeAnswer();
    void hostChangeEndsUnanswered_data();
    void hostChangeEndsUnanswered();
    void hostChangeEndsWhenDeviceDeselected();
    void retryQuestionOutlived_data();
    void retryQuestionOutlived();
    void hostChangeAnswerOnOtherTab();
    void remoteKeys_data();
    void remoteKeys();
    void commandLine();
    void countdown();
    void disconnectDuringAttempt();
    void playerCloses_data();
    void playerCloses();
    void octetsAreDecimal();
    void repliesShownOnOneLine();
    void newUserTrial();
};

void TestDeviceTools::layout()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.w->setToolsTab(ToolsTab::Remote);
    QCOMPARE(t->displayStaticText->text(), QStringLiteral("Disconnected"));
    QCOMPARE(t->playerLabel->text(), QStringLiteral("Player: Rokta"));
    QCOMPARE(t->charHexLabel->text(), QStringLiteral("Send: Char R"));
    QVERIFY(t->connectButton->isEnabled() && t->connectButton->isDefault());
    QVERIFY(!t->disconnectButton->isEnabled() && !t->sendCommButton->isEnabled()
        && !t->commTextField->isEnabled());
    QVERIFY(!t->playCanvas->isEnabled());
    QVERIFY(t->chrRadioButton->isChecked() && t->chrReturnCheckBox->isChecked());
    QCOMPARE(t->remotePortTextField->text(), QStringLiteral("2823"));
    QVERIFY(!t->playCanvas->pixmap().isNull() && !t->Canvas9->pixmap().isNull()
        && !t->Canvas8->pixmap().isNull());
    QCOMPARE(t->commTextField->maxLength(), 41);
    QCOMPARE(t->hostPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(t->hostNewPassword->echoMode(), QLineEdit::Password);
    // Only the group captions are bold, not the text in the groups' fields.
    for (QGroupBox *group :
        { t->hostNameGroupBox, t->setupGroupBox, t->controlGroupBox, t->advancedGroupBox })
        QVERIFY2(group->font().bold(), qPrintable(group->objectName()));
    for (QWidget *field : std::initializer_list<QWidget *> { t->hostIP, t->hostPassword, t->hostNewName,
             t->hostNewPassword, t->hostPort, t->ipTextField1, t->ipTextField2, t->ipTextField3,
             t->ipTextField4, t->remotePortTextField, t->commTextField })
        QVERIFY2(!field->font().bold(), qPrintable(field->objectName()));
    // A hex command as long as the command line takes is seen whole: with the cursor at its
    // end, its first character still stands at the field's left edge.
    t->commTextField->setText(QStringLiteral("DD ").repeated(13) + QStringLiteral("DD"));
    QCOMPARE(t->commTextField->text().size(), t->commTextField->maxLength());
    t->commTextField->end(false);
    t->commTextField->grab(); // lays the text out as it is painted
    const QRect inside = t->commTextField->contentsRect();
    QCOMPARE(t->commTextField->cursorPositionAt(QPoint(inside.left() + 3, inside.center().y())), 0);
    t->commTextField->clear();

    // At 1000 wide (the window's opening width) the list stretches; the groups stay centred.
    const auto windowRect = [&](QWidget *c) { return QRect(c->mapTo(f.w->frame(), QPoint(0, 0)), c->size()); };
    f.w->Event_Open();
    QCOMPARE(f.w->frame()->width(), 1000);
    QCOMPARE(windowRect(t->ipListbox), QRect(33, 105, 932, 330));
    QCOMPARE(windowRect(t->unlistedText), QRect(33, 436, 932, 18));
    QCOMPARE(windowRect(t->Canvas9).topLeft(), QPoint(714, 50));
    QCOMPARE(windowRect(t->hostNameGroupBox).topLeft(), QPoint(33, 457));
    for (QGroupBox *group : { t->setupGroupBox, t->controlGroupBox, t->advancedGroupBox })
        QCOMPARE(windowRect(group).left(), int(f.w->toolsPanel()->width() / 2.0 - 233.5));
}

void TestDeviceTools::discoveryList()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.discover();
    QCOMPARE(t->ipListbox->rowCells(0),
        (QStringList { "127.0.0.1", "ZK-Lobby", "00-04-A3-12-34-56", "Rokta fw 2.1" }));
    QVERIFY(t->devicesText->isHidden());
    const quint16 port = t->UDPSocket1().localPort();

    // Another device, then the player again: one row each, the latest reply last.
    OtherSender other;
    // Its long host name stays in its own column, cut there; so does the other information.
    other.send(QByteArray("\x1b[31mEvil") + QByteArray(2000, 'e') + "\r\nMAC\x07\n" + QByteArray(3000, 'o'), port);
    QVERIFY(QTest::qWaitFor([&] { return t->ipListbox->rowCount() == 2; }, 5000));
    QCOMPARE(t->ipListbox->cell(1, 1), QStringLiteral("[31mEvil") + QString(1024 - 8, u'e'));
    QCOMPARE(t->ipListbox->cell(1, 2), QStringLiteral("MAC"));
    QCOMPARE(t->ipListbox->cell(1, 3), QString(1024, u'o'));
    f.player.discoveryReply = "ZK-Lobby-2\nMAC2";
    t->discoverIP();
    QVERIFY(QTest::qWaitFor([&] { return t->ipListbox->cell(1, 0) == QLatin1String("127.0.0.1"); }, 5000));
    QCOMPARE(t->ipListbox->rowCount(), 2);
    QCOMPARE(t->ipListbox->cell(1, 1), QStringLiteral("ZK-Lobby-2"));

    // Selecting a row opens the host change for it; deselecting closes it.
    t->ipListbox->setListIndex(1);
    QVERIFY(t->doubleClickInfo->isVisibleTo(f.w) && t->hostNameGroupBox->isEnabled());
    QCOMPARE(t->hostIP->text(), QStringLiteral("127.0.0.1"));
    t->ipListbox->setListIndex(-1);
    QVERIFY(!t->doubleClickInfo->isVisibleTo(f.w) && !t->hostNameGroupBox->isEnabled());
    QCOMPARE(t->hostIP->text(), QString());
    // A double-click with no device selected does nothing.
    t->ipListbox_DoubleClick();
    QCOMPARE(f.w->ToolsTab(), 3);

    // Another program's request (any letter case) empties the list.
    other.send("DISCOVERY: WHO IS OUT THERE?", t->UDPSocket1().localPort());
    QVERIFY(QTest::qWaitFor([&] { return t->ipListbox->rowCount() == 0; }, 5000));

    // Another tab closes the socket: no replies are taken any more.
    f.w->setToolsTab(ToolsTab::UsbUpdate);
    QVERIFY(!t->UDPSocket1().isActive());
    QCOMPARE(f.dialogs.texts(), QStringList());
}

void TestDeviceTools::discoveryPortInUse()
{
    Fixture f;
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    network::DiscoveryTarget target = f.t->UDPSocket1().target();
    target.localPort = other.localPort();
    f.t->UDPSocket1().setTarget(target);
    f.t->ipListbox->addRow({ "10.0.0.9", "old" });
    f.w->setToolsTab(ToolsTab::IpLocator);
    QCOMPARE(f.dialogs.texts(),
        QStringList {
            "Unable to transmit discovery message. Check network connectivity and ensure that no other "
            "instances of this program are running." });
    QCOMPARE(f.t->ipListbox->rowCount(), 0);
    QVERIFY(!f.t->devicesText->isHidden());
}

// A flood of replies: one sender keeps one row; senders past the list's bound are counted
// below it, each once, while a listed player that answers again still moves to the end;
// a request that empties the list forgets them all; replies the system dropped are said.
void TestDeviceTools::discoveryFlood()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.discover();
    const quint16 port = t->UDPSocket1().localPort();
    const auto rowsAre = [&](int rows) {
        return QTest::qWaitFor([&] { return t->ipListbox->rowCount() == rows; }, 10000);
    };
    const auto noteIs = [&](const QString &text) {
        return QTest::qWaitFor([&] { return t->unlistedText->text() == text; }, 10000);
    };

    // Sent in batches that the socket's buffer holds, each waited for.
    OtherSender other;
    for (int i = 0; i < 500; ++i) {
        other.send("Flooder\nMAC\n" + QByteArray::number(i), port);
        if (i % 100 == 99)
            QVERIFY(QTest::qWaitFor([&] { return t->ipListbox->cell(1, 3) == QString::number(i); }, 10000));
    }
    QCOMPARE(t->ipListbox->rowCount(), 2);
    QVERIFY(t->unlistedText->isHidden());

    const auto address = [](int i) { return QStringLiteral("127.1.%1.%2").arg(i / 256).arg(i % 256); };
    const auto sendFrom = [&](const QString &from) {
        QUdpSocket socket;
        return socket.bind(QHostAddress(from), 0)
            && socket.writeDatagram("Player\nMAC", QHostAddress::LocalHost, port) > 0;
    };
    const int listed = network::kMaxDeviceRows - 2;
    for (int i = 0; i < listed; ++i) {
        QVERIFY(sendFrom(address(i)));
        if (i % 100 == 99 || i == listed - 1)
            QVERIFY(rowsAre(2 + i + 1));
    }
    for (int i = listed; i < listed + 5; ++i)
        QVERIFY(sendFrom(address(i)));
    QVERIFY(noteIs(QStringLiteral("5 more players answered than the list shows.")));
    QVERIFY(t->unlistedText->isVisibleTo(f.w));
    QCOMPARE(t->ipListbox->rowCount(), network::kMaxDeviceRows);
    QCOMPARE(t->ipListbox->cell(network::kMaxDeviceRows - 1, 0), address(listed - 1));

    // An unlisted player answers again: counted once. A listed one moves to the end.
    QVERIFY(sendFrom(address(listed)));
    other.send("Flooder\nMAC\nagain", port);
    QVERIFY(QTest::qWaitFor(
        [&] { return t->ipListbox->cell(network::kMaxDeviceRows - 1, 3) == QLatin1String("again"); }, 10000));
    QCOMPARE(t->ipListbox->rowCount(), network::kMaxDeviceRows);
    QCOMPARE(t->ipListbox->cell(network::kMaxDeviceRows - 1, 0), QStringLiteral("127.0.0.2"));
    QCOMPARE(t->unlistedText->text(), QStringLiteral("5 more players answered than the list shows."));
    QVERIFY(sendFrom(address(listed + 5)));
    QVERIFY(noteIs(QStringLiteral("6 more players answered than the list shows.")));

    // Another program's request empties the list: a player counted before is listed now.
    other.send("Discovery: Who is out there?", port);
    QVERIFY(rowsAre(0));
    QVERIFY(t->unlistedText->isHidden());
    QVERIFY(sendFrom(address(listed)));
    QVERIFY(rowsAre(1));
    QCOMPARE(t->ipListbox->cell(0, 0), address(listed));

    // Far more replies than the socket's buffer holds, sent while the window is busy: once
    // one is kept again, it tells how many were dropped.
    for (int i = 0; i < 3000; ++i)
        other.send("Flooder\nMAC\nflood", port);
    do
        other.send("Flooder\nMAC\nlast", port);
    while (!QTest::qWaitFor([&] { return t->ipListbox->cell(1, 3) == QLatin1String("last"); }, 2000));
    QVERIFY(QTest::qWaitFor(
        [&] { return t->unlistedText->text().endsWith(QLatin1String(" replies came faster than they could be read and were lost.")); },
        10000));
    QCOMPARE(t->ipListbox->rowCount(), 2);

    // A new discovery starts its count anew.
    t->discoverIP();
    QVERIFY(t->unlistedText->isHidden());
    QCOMPARE(f.dialogs.texts(), QStringList());
}

void TestDeviceTools::hostChanges()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.discover();
    t->ipListbox->setListIndex(0);
    t->hostPort->setText(QString::number(f.player.tcpPort()));
    QTest::keyClicks(t->hostPassword, QStringLiteral("pw1"));
    QTest::keyClicks(t->hostNewName, QStringLiteral("Lobby-2"));
    QVERIFY(t->changeHostNameButton->isEnabled());
    QVERIFY(!t->changeNewPasswordButton->isEnabled());
    f.player.answer = "Host name changed";
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.texts().isEmpty(); }, 5000));
    QCOMPARE(f.player.received, QByteArray(":zkqt:pw1:2:Lobby-2:\r"));
    QCOMPARE(f.dialogs.texts(), QStringList { "Host name changed" });
    QCOMPARE(t->hostNewName->text(), QString());
    QCOMPARE(t->hostPassword->text(), QStringLiteral("pw1"));
    QVERIFY(!t->hostChangePending());
    QVERIFY(!t->changeHostNameButton->isEnabled());
    // The answer ran a new discovery; the player's row came again, unselected.
    QVERIFY(QTest::qWaitFor([&] { return t->devicesText->isHidden() && t->hostIP->text().isEmpty(); }, 5000));
    t->ipListbox->setListIndex(0);

    // The password change; the new name field stays as typed and is not sent.
    f.dialogs.clear();
    f.player.received.clear();
    QTest::keyClicks(t->hostNewName, QStringLiteral("Kept"));
    QTest::keyClicks(t->hostNewPassword, QStringLiteral("s3cr3t"));
    f.player.answer = "Password changed";
    QTest::mouseClick(t->changeNewPasswordButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.texts().isEmpty(); }, 5000));
    QCOMPARE(f.player.received, QByteArray(":zkqt:pw1:1:s3cr3t:\r"));
    QCOMPARE(f.dialogs.texts(), QStringList { "Password changed" });
    QCOMPARE(t->hostPassword->text(), QString());
    QCOMPARE(t->hostNewPassword->text(), QString());
    QCOMPARE(t->hostNewName->text(), QStringLiteral("Kept"));
    QCOMPARE(f.player.connections, 2);
}

void TestDeviceTools::hostChangeRefusals()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.discover();
    t->ipListbox->setListIndex(0);
    t->hostPassword->setText(QStringLiteral("pw"));
    t->hostNewName->setText(QStringLiteral("a:b"));
    t->hostPort->setText(QString::number(f.player.tcpPort()));
    t->changeHostNameButton->click();
    t->hostNewName->setText(QStringLiteral("a\tb")); // pasted
    t->changeHostNameButton->click();
    const QString refused = QStringLiteral(
        "The password and the new host name or password cannot contain \":\" or control characters.");
    QCOMPARE(f.dialogs.texts(), (QStringList { refused, refused }));
    QVERIFY(!t->hostChangePending());
    t->hostNewName->setText(QStringLiteral("ab"));
    t->hostPort->setText(QStringLiteral("70000"));
    t->changeHostNameButton->click();
    QCOMPARE(f.dialogs.lastText(), QStringLiteral("The remote port must be a number from 1 to 65535."));
    QVERIFY(!t->hostChangePending());

    // No answer from the player: a second press while the first waits is refused, and the
    // command went out once.
    f.dialogs.clear();
    t->hostPort->setText(QString::number(f.player.tcpPort()));
    t->hostNewPassword->setText(QStringLiteral("np"));
    t->changeHostNameButton->click();
    QVERIFY(f.player.waitForReceived(":zkqt:pw:2:ab:\r"));
    t->changeHostNameButton->click();
    t->changeNewPasswordButton->click();
    QCOMPARE(f.dialogs.texts().size(), 2);
    QCOMPARE(f.player.received, QByteArray(":zkqt:pw:2:ab:\r"));
    QCOMPARE(f.player.connections, 1);
    // Typing a new name ends the waiting change.
    QTest::keyClick(t->hostNewName, Qt::Key_C);
    QVERIFY(!t->hostChangePending());
}

void TestDeviceTools::hostChangeCountdown()
{
    // A player that does not answer on its port: the count runs in timeOutTXT while the
    // IP Locator tab shows; Yes tries again from 11, No ends the change.
    Fixture f;
    DeviceTools *t = f.t;
    QStringList shown;
    QObject::connect(&f.w->deviceTools()->remoteCountdown(), &QTimer::timeout, t, [&] { shown << t->timeOutTXT->text(); });
    f.discover();
    t->ipListbox->setListIndex(0);
    t->hostPort->setText(QString::number(FakePlayer::closedPort()));
    t->hostPassword->setText(QStringLiteral("pw"));
    t->hostNewPassword->setText(QStringLiteral("new"));
    f.dialogs.setNextAnswer(1);
    f.dialogs.setNextAnswer(2);
    QTest::mouseClick(t->changeNewPasswordButton, Qt::LeftButton);
    QVERIFY(t->hostChangePending());
    QVERIFY(QTest::qWaitFor([&] { return f.dialogs.texts().size() == 2; }, 10000));
    QCOMPARE(f.dialogs.texts(), (QStringList { kRetry, kRetry }));
    QCOMPARE(shown.size(), 22);
    QCOMPARE(shown.first(), QStringLiteral("Connecting ... (10s)"));
    QCOMPARE(shown.at(10), QStringLiteral("Connecting ... (0s)"));
    QCOMPARE(shown.at(11), QStringLiteral("Connecting ... (10s)"));
    QVERIFY(t->timeOutTXT->isHidden());
    QVERIFY(!t->hostChangePending());
    QVERIFY(!f.w->deviceTools()->remoteCountdown().isActive());
    QCOMPARE(t->hostNewPassword->text(), QStringLiteral("new"));
}

void TestDeviceTools::hostChangeRetry_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // what replaces the field's text; empty: emptied
    QTest::addColumn<QByteArray>("command"); // what the retry sends; empty: the change ends
    QTest::newRow("New Password emptied") << "hostNewPassword" << QString() << QByteArray();
    QTest::newRow("Password emptied") << "hostPassword" << QString() << QByteArray();
    QTest::newRow("Remote Port emptied") << "hostPort" << QString() << QByteArray();
    QTest::newRow("New Password typed anew") << "hostNewPassword"
                                             << "np2" << QByteArray(":zkqt:pw:1:np2:\r");
    QTest::newRow("New Host Name typed") << "hostNewName"
                                         << "Lobby" << QByteArray(":zkqt:pw:2:Lobby:\r");
}

void TestDeviceTools::hostChangeRetry()
{
    // A password change to a player that refuses the connection. At the second tick the
    // operator selects a field's text and types over it, or deletes it. A field the change
    // needs emptied ends it at once, and it says so: no count stays on the screen. Otherwise
    // the count goes on to its question, and Yes presses the Change button that is enabled,
    // which sends what the fields hold then.
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QByteArray, command);
    Fixture f;
    DeviceTools *t = f.t;
    f.prepareHostChange();
    QTest::keyClicks(t->hostNewPassword, QStringLiteral("np1"));
    f.player.refuse();
    f.player.answer = "Done";
    auto *edited = f.w->findChild<QLineEdit *>(field);
    QVERIFY(edited);
    QString labelAfterEdit, textAfterEdit;
    bool pendingAfterEdit = false;
    int tickCount = 0;
    QObject::connect(&f.w->deviceTools()->remoteCountdown(), &QTimer::timeout, t, [&] {
        if (++tickCount != 2)
            return;
        edited->setFocus();
        QTest::keyClick(edited, Qt::Key_A, Qt::ControlModifier);
        if (typed.isEmpty())
            QTest::keyClick(edited, Qt::Key_Backspace);
        else
            QTest::keyClicks(edited, typed);
        textAfterEdit = edited->text();
        pendingAfterEdit = t->hostChangePending();
        labelAfterEdit = t->timeOutTXT->isVisibleTo(f.w) ? t->timeOutTXT->text() : QString();
        QVERIFY(f.player.listenAgain()); // a retry would connect now
    });
    f.dialogs.setNextAnswer(1);
    QTest::mouseClick(t->changeNewPasswordButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.texts().isEmpty() && !t->hostChangePending(); }, 10000));
    QCOMPARE(textAfterEdit, typed);

    if (command.isEmpty()) {
        QVERIFY(!pendingAfterEdit);
        QCOMPARE(labelAfterEdit, QString());
        QCOMPARE(f.dialogs.texts(), QStringList { "Connection failed" });
        QVERIFY(!f.w->deviceTools()->remoteCountdown().isActive());
        QCOMPARE(t->connection().state(), network::PlayerConnection::State::Idle);
        QCOMPARE(f.player.connections, 0);
        return;
    }
    QVERIFY(pendingAfterEdit);
    QCOMPARE(labelAfterEdit, QStringLiteral("Connecting ... (9s)"));
    QVERIFY(QTest::qWaitFor([&] { return f.dialogs.texts().size() == 2; }, 10000));
    QCOMPARE(f.dialogs.texts(), (QStringList { kRetry, "Done" }));
    QCOMPARE(f.player.received, command);
    QCOMPARE(f.player.connections, 1);
    QVERIFY(!t->hostChangePending());
    QVERIFY(t->timeOutTXT->isHidden()); // the count is over
}

void TestDeviceTools::hostChangeWaitsForAnswer()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.prepareHostChange();
    QTest::keyClicks(t->hostNewName, QStringLiteral("Lobby"));
    const QByteArray command = ":zkqt:pw:2:Lobby:\r";

    // The 11 s of the wait for the answer count from the write of the command: the wait
    // does not run while the change connects, and runs when the command has just been
    // handed to the socket.
    bool waitingAtWrite = false;
    QObject::connect(&t->connection(), &network::PlayerConnection::connected, t, [&] {
        waitingAtWrite = t->answerWait().isActive()
            && t->connection().TCPSocket1().bytesToWrite() == qint64(command.size());
    });

    // A press while the first is still connecting replaces it.
    f.player.refuse();
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(t->hostChangePending());
    QVERIFY(QTest::qWaitFor(
        [&] { return t->connection().TCPSocket1().state() == QAbstractSocket::UnconnectedState; }, 5000));
    QVERIFY(!t->answerWait().isActive());
    QVERIFY(f.player.listenAgain());
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(!t->answerWait().isActive());
    QVERIFY(f.player.waitForReceived(command));
    QVERIFY(waitingAtWrite);
    QCOMPARE(t->answerWait().interval(), 11000);
    QVERIFY(t->timeOutTXT->isVisibleTo(f.w));
    QCOMPARE(t->timeOutTXT->text(), kWaitingLabel);

    // The player does not answer: while its answer can still come a further press is
    // refused; then the change is given up and a press goes out again.
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QCOMPARE(f.dialogs.texts(), QStringList { kWaiting });
    QVERIFY(t->hostChangePending());
    t->answerWait().setInterval(0); // the 11 s are over
    QVERIFY(QTest::qWaitFor([&] { return !t->hostChangePending(); }, 5000));
    t->answerWait().setInterval(11000);
    QCOMPARE(f.dialogs.texts(), (QStringList { kWaiting, kNoAnswer }));
    f.dialogs.clear();

    // An answer of 30 characters is not shown, but ends the change all the same, saying so.
    f.player.answer = QByteArray(30, 'x');
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(f.player.waitForReceived(command + command));
    QVERIFY(QTest::qWaitFor([&] { return !t->hostChangePending(); }, 5000));
    QVERIFY(!t->answerWait().isActive());
    QVERIFY(t->timeOutTXT->isHidden());
    QCOMPARE(f.w->networkState().inDataStr, QString(30, QLatin1Char('x')));
    QCOMPARE(f.dialogs.texts(), QStringList { kTooLong });
    f.dialogs.clear();
    QCOMPARE(t->hostNewName->text(), QStringLiteral("Lobby"));
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(f.player.waitForReceived(command + command + command));
    QCOMPARE(f.player.connections, 3);
}

// A player that answers a host change with 10 MB and no line end: the change ends with a
// message, only the first of it is read, and the connection is closed on the rest.
void TestDeviceTools::hostChangeHugeAnswer()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.prepareHostChange();
    QTest::keyClicks(t->hostNewName, QStringLiteral("Lobby"));
    f.player.answer = QByteArray(10 << 20, 'x');
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(f.player.waitForReceived(":zkqt:pw:2:Lobby:\r"));
    QVERIFY(QTest::qWaitFor([&] { return !t->hostChangePending(); }, 10000));
    QCOMPARE(t->connection().state(), network::PlayerConnection::State::Idle);
    QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.texts().isEmpty(); }, 5000));
    QCOMPARE(f.dialogs.texts(), QStringList { kTooLong });
    QVERIFY(t->timeOutTXT->isHidden());
    QVERIFY2(f.w->networkState().inDataStr.size() < 65536,
        qPrintable(QString::number(f.w->networkState().inDataStr.size())));
    QCOMPARE(t->hostNewName->text(), QStringLiteral("Lobby"));
}

void TestDeviceTools::hostChangeEndsUnanswered_data()
{
    QTest::addColumn<bool>("playerCloses");
    QTest::newRow("no answer within the wait") << false;
    QTest::newRow("connection closed before the answer") << true;
}

void TestDeviceTools::hostChangeEndsUnanswered()
{
    // A change made at once: the tab says that it waits for the answer, then that the
    // player did not answer; the fields stay as typed.
    QFETCH(bool, playerCloses);
    Fixture f;
    DeviceTools *t = f.t;
    f.prepareHostChange();
    QTest::keyClicks(t->hostNewPassword, QStringLiteral("np"));
    QTest::mouseClick(t->changeNewPasswordButton, Qt::LeftButton);
    QVERIFY(f.player.waitForReceived(":zkqt:pw:1:np:\r"));
    QVERIFY(t->timeOutTXT->isVisibleTo(f.w));
    QCOMPARE(t->timeOutTXT->text(), kWaitingLabel);
    if (playerCloses)
        f.player.closeConnections();
    else
        t->answerWait().setInterval(0); // the 11 s are over
    QVERIFY(QTest::qWaitFor([&] { return !t->hostChangePending(); }, 5000));
    QCOMPARE(f.dialogs.texts(), QStringList { kNoAnswer });
    QVERIFY(t->timeOutTXT->isHidden());
    QCOMPARE(t->connection().state(), network::PlayerConnection::State::Idle);
    QCOMPARE(t->hostPassword->text(), QStringLiteral("pw"));
    QCOMPARE(t->hostNewPassword->text(), QStringLiteral("np"));
}

void TestDeviceTools::hostChangeEndsWhenDeviceDeselected()
{
    // A change to a player that refuses the connection counts down in timeOutTXT. The
    // operator leaves the tab and comes back: the new discovery lists the player's row
    // again, which drops the selection and closes the group, so no Change button can go
    // on with the attempt. It ends and says so, and no count stays on the screen.
    Fixture f;
    DeviceTools *t = f.t;
    f.w->deviceTools()->remoteCountdown().setInterval(24 * 3600 * 1000); // the ticks are the test's own
    f.prepareHostChange();
    QTest::keyClicks(t->hostNewName, QStringLiteral("Lobby"));
    f.player.refuse();
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&] { return t->connection().TCPSocket1().state() == QAbstractSocket::UnconnectedState; }, 5000));
    t->Tmttimeout_Action();
    t->Tmttimeout_Action();
    QCOMPARE(t->timeOutTXT->text(), QStringLiteral("Connecting ... (9s)"));
    // The message is shown once the discovery socket's slot has returned: while the operator
    // reads it, another device's reply is still taken.
    OtherSender other;
    bool otherListed = false;
    f.dialogs.onMessage = [&](const ScriptedDialogs::Shown &) {
        other.send("ZK-Other\nMAC9", t->UDPSocket1().localPort());
        otherListed = QTest::qWaitFor([&] { return t->ipListbox->rowCount() == 2; }, 5000);
    };
    f.clickTab(4);
    f.clickTab(3);
    QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.texts().isEmpty(); }, 5000));
    QCOMPARE(f.dialogs.texts(), QStringList { "Connection failed" });
    QVERIFY(otherListed);
    QVERIFY(!t->hostNameGroupBox->isEnabled());
    QVERIFY(!t->hostChangePending());
    QVERIFY(t->timeOutTXT->isHidden());
    QVERIFY(!f.w->deviceTools()->remoteCountdown().isActive());
    QCOMPARE(t->connection().state(), network::PlayerConnection::State::Idle);
    QCOMPARE(f.player.connections, 0);
}

void TestDeviceTools::retryQuestionOutlived_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("host change connected") << "connected";
    QTest::newRow("host change answered") << "answered";
    QTest::newRow("host change closed by the player") << "closed";
    QTest::newRow("host change unanswered in time") << "unanswered";
    QTest::newRow("remote tab connected") << "remote";
}

void TestDeviceTools::retryQuestionOutlived()
{
    // The count reaches 0 while the attempt is still connecting, and the connection comes
    // up while the question is shown. Yes then changes nothing: the command already written
    // is not written again on a new connection, and what became of the attempt meanwhile
    // is what the tab shows.
    QFETCH(QString, meanwhile);
    Fixture f;
    DeviceTools *t = f.t;
    f.w->deviceTools()->remoteCountdown().setInterval(24 * 3600 * 1000); // the ticks are the test's own
    const QByteArray command = ":zkqt:pw:1:np:\r";
    const bool remote = meanwhile == QLatin1String("remote");
    if (remote) {
        f.connectRemote(f.player.tcpPort());
    } else {
        f.prepareHostChange();
        QTest::keyClicks(t->hostNewPassword, QStringLiteral("np"));
        if (meanwhile == QLatin1String("answered"))
            f.player.answer = "Done";
        QTest::mouseClick(t->changeNewPasswordButton, Qt::LeftButton);
    }
    QCOMPARE(t->connection().TCPSocket1().state(), QAbstractSocket::ConnectingState);
    f.dialogs.setNextAnswer(1); // Yes
    f.dialogs.whileQuestionShows = [&] {
        if (remote) {
            QVERIFY(f.waitDisplay(QStringLiteral("Connected")));
            return;
        }
        QVERIFY(f.player.waitForReceived(command));
        if (meanwhile == QLatin1String("closed"))
            f.player.closeConnections();
        else if (meanwhile == QLatin1String("unanswered"))
            t->answerWait().setInterval(0); // the 11 s are over
        if (meanwhile != QLatin1String("connected"))
            QVERIFY(QTest::qWaitFor([&] { return !t->hostChangePending(); }, 5000));
    };
    f.w->networkState().Tout = 1;
    t->Tmttimeout_Action();
    // The question is asked once the tick's slot has returned.
    QCOMPARE(f.dialogs.texts(), QStringList());
    QCoreApplication::sendPostedEvents(t, QEvent::MetaCall);
    QVERIFY(!f.dialogs.whileQuestionShows);
    QCOMPARE(f.dialogs.texts().value(0), kRetry);

    if (remote) {
        QCOMPARE(t->connection().state(), network::PlayerConnection::State::Connected);
        QCOMPARE(t->displayStaticText->text(), QStringLiteral("Connected"));
        QVERIFY(t->commTextField->isEnabled() && !t->connectButton->isEnabled());
        QCOMPARE(f.player.connections, 1);
        return;
    }
    QCOMPARE(f.player.received, command);
    if (meanwhile == QLatin1String("connected")) {
        QCOMPARE(t->connection().state(), network::PlayerConnection::State::Connected);
        QVERIFY(t->hostChangePending() && t->answerWait().isActive());
        QVERIFY(t->timeOutTXT->isVisibleTo(f.w));
        QCOMPARE(t->timeOutTXT->text(), kWaitingLabel);
        QCOMPARE(f.dialogs.texts(), QStringList { kRetry });
        return;
    }
    QCOMPARE(t->connection().state(), network::PlayerConnection::State::Idle);
    QVERIFY(!t->hostChangePending());
    QVERIFY(t->timeOutTXT->isHidden());
    QCOMPARE(f.dialogs.texts(),
        (QStringList {
            kRetry, meanwhile == QLatin1String("answered") ? QStringLiteral("Done") : kNoAnswer }));
}

void TestDeviceTools::hostChangeAnswerOnOtherTab()
{
    // The answer comes while the ZK Remote tab shows: it is shown and ends the change, and
    // the discovery socket, closed on that tab, stays closed.
    Fixture f;
    DeviceTools *t = f.t;
    f.prepareHostChange();
    QTest::keyClicks(t->hostNewName, QStringLiteral("Lobby"));
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(f.player.waitForReceived(":zkqt:pw:2:Lobby:\r"));
    f.clickTab(4);
    QVERIFY(!t->UDPSocket1().isActive());
    f.player.sendToAll("Host name changed");
    QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.texts().isEmpty(); }, 5000));
    QCOMPARE(f.dialogs.texts(), QStringList { "Host name changed" });
    QVERIFY(!t->hostChangePending());
    QCOMPARE(t->hostNewName->text(), QString());
    QVERIFY(!t->UDPSocket1().isActive());
    // Back on the IP Locator tab the discovery runs.
    f.clickTab(3);
    QVERIFY(t->UDPSocket1().isActive());
}

void TestDeviceTools::remoteKeys_data()
{
    QTest::addColumn<QString>("headed");
    QTest::newRow("Rokta") << "ZKCMD";
    QTest::newRow("Kipra, Lurna, Nerka") << QString();
}

void TestDeviceTools::remoteKeys()
{
    QFETCH(QString, headed);
    Fixture f(headed);
    DeviceTools *t = f.t;
    f.connectRemote(f.player.tcpPort());
    QVERIFY(f.waitDisplay(QStringLiteral("Connected")));
    const struct
    {
        RemoteKeyCanvas *canvas;
        const char *code;
        const char *text;
    } presses[] = {
        { t->volUpCanvas, "0007", "Volume Up" },
        { t->stopCanvas, "0002", "Stop" },
        { t->playCanvas, "0001", "Play" },
        { t->nextCanvas, "0005", "Next" },
        { t->pauseCanvas, "0003", "Pause" },
        { t->pauseCanvas, headed.isEmpty() ? "0003" : "0001", "Play" },
        { t->repeatCanvas, "0004", "Repeat On" },
        { t->repeatCanvas, headed.isEmpty() ? "0004" : "0009", "Repeat Off" },
        { t->muteCanvas, "0008", "Mute On" },
        { t->volDownCanvas, "0006", "Volume Down" },
    };
    QByteArray expected;
    for (const auto &press : presses) {
        QTest::mouseClick(press.canvas, Qt::LeftButton);
        expected += headed.toLatin1() + press.code + '\r';
        QVERIFY2(f.player.waitForReceived(expected), press.code);
        QCOMPARE(t->displayStaticText->text(), QString::fromLatin1(press.text));
    }
    QCOMPARE(f.player.received, expected);
    QCOMPARE(t->playCanvas->pictureState(), 3);
}

void TestDeviceTools::commandLine()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.connectRemote(f.player.tcpPort());
    QVERIFY(f.waitDisplay(QStringLiteral("Connected")));
    t->commTextField->setFocus();

    // Character mode takes no key from the field: Tab goes into the text, the focus stays.
    QTest::keyClicks(t->commTextField, QStringLiteral("PLAY"));
    QTest::keyClick(t->commTextField, Qt::Key_Tab);
    QVERIFY(t->commTextField->hasFocus());
    QTest::keyClicks(t->commTextField, QStringLiteral("1"));
    QCOMPARE(t->commTextField->text(), QStringLiteral("PLAY\t1"));

    // Character mode: Return sends the text and a CR (not the tab's Connect).
    QTest::keyClick(t->commTextField, Qt::Key_Return);
    QVERIFY(f.player.waitForReceived("PLAY\t1\r"));
    QCOMPARE(t->displayStaticText->text(), QStringLiteral("PLAY\t1"));
    t->chrReturnCheckBox->click();
    QCOMPARE(t->charHexLabel->text(), QStringLiteral("Send: Char"));
    t->sendCommButton->click();
    QVERIFY(f.player.waitForReceived("PLAY\t1\rPLAY\t1"));

    // Hex mode: the field builds the pairs; lower-case letters and other keys are refused.
    QTest::mouseClick(t->hexRadioButton, Qt::LeftButton);
    QCOMPARE(t->charHexLabel->text(), QStringLiteral("Send: Hex"));
    QVERIFY(!t->chrReturnCheckBox->isEnabled() && !t->chrReturnCheckBox->isChecked());
    QCOMPARE(t->commTextField->text(), QString());
    t->commTextField->setFocus();
    QTest::keyClick(t->commTextField, Qt::Key_Tab); // dropped in Hex mode
    QVERIFY(t->commTextField->hasFocus());
    QTest::keyClicks(t->commTextField, QStringLiteral("12a3g4FF"));
    QCOMPARE(t->commTextField->text(), QStringLiteral("12 34 FF"));
    QCOMPARE(f.dialogs.texts(), QStringList { "Caps Lock is off." });
    QTest::keyClick(t->commTextField, Qt::Key_Return);
    QVERIFY(f.player.waitForReceived(QByteArray("PLAY\t1\x12\x34\xff")));
    QCOMPARE(t->displayStaticText->text(), QStringLiteral("12 34 FF"));
    QCOMPARE(t->commTextField->text(), QStringLiteral("12 34 FF"));

    // Text that is not pairs (pasted) is refused and nothing is sent.
    const QByteArray before = f.player.received;
    t->commTextField->setText(QStringLiteral("12345"));
    t->sendCommButton->click();
    QCOMPARE(f.dialogs.lastText(),
             QStringLiteral("The command must be pairs of hexadecimal digits separated by single blanks."));
    QTest::mouseClick(t->chrRadioButton, Qt::LeftButton);
    QCOMPARE(t->charHexLabel->text(), QStringLiteral("Send: Char"));
    QVERIFY(t->chrReturnCheckBox->isEnabled() && !t->chrReturnCheckBox->isChecked());
    QTest::keyClicks(t->commTextField, QStringLiteral("X"));
    t->sendCommButton->click();
    QVERIFY(f.player.waitForReceived(before + "X"));
}

void TestDeviceTools::countdown()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.w->deviceTools()->remoteCountdown().setInterval(40);
    QStringList shown; // the display line after each tick
    QObject::connect(&f.w->deviceTools()->remoteCountdown(), &QTimer::timeout, t, [&] { shown << t->displayStaticText->text(); });

    // Blank address, port out of range: refused before any attempt.
    f.w->setToolsTab(ToolsTab::Remote);
    t->connectButton->click();
    t->ipTextField1->setText(QStringLiteral("127"));
    t->remotePortTextField->setText(QStringLiteral("70000"));
    t->connectButton->click();
    QCOMPARE(f.dialogs.texts(),
        (QStringList { "IP Address or Remote Port cannot be blank!",
            "The remote port must be a number from 1 to 65535." }));
    QVERIFY(!f.w->deviceTools()->remoteCountdown().isActive());
    f.dialogs.clear();

    // A closed port: 10 ... 0 once a tick, then the question; Yes counts from 11 again, No
    // leaves the tab disconnected. Between the ticks the event loop sleeps: no loop polls
    // the socket, so the loop wakes only a few times per tick.
    f.dialogs.setNextAnswer(1);
    f.dialogs.setNextAnswer(2);
    QSignalSpy ticks(&f.w->deviceTools()->remoteCountdown(), &QTimer::timeout);
    const WakeUps wakeUps;
    f.connectRemote(FakePlayer::closedPort());
    QCOMPARE(t->displayStaticText->text(), QStringLiteral("Connecting..."));
    while (ticks.count() < 22)
        QVERIFY(ticks.wait(5000));
    // The question after the last tick is asked once that tick's slot has returned.
    QTRY_COMPARE(f.dialogs.texts().size(), 2);
    QCOMPARE(ticks.count(), 22);
    QVERIFY2(wakeUps.count() <= 4 * ticks.count(), qPrintable(QString::number(wakeUps.count())));
    // The count reaches 0s, which stays while the question is asked.
    QStringList expected;
    for (int round = 0; round < 2; ++round) {
        for (int s = 10; s >= 0; --s)
            expected << QStringLiteral("Connecting ... (%1s)").arg(s);
    }
    QCOMPARE(shown, expected);
    QCOMPARE(f.dialogs.texts(), (QStringList { kRetry, kRetry }));
    QCOMPARE(f.dialogs.shown().at(0).title, QStringLiteral("Marlow 2"));
    QCOMPARE(t->displayStaticText->text(), QStringLiteral("Disconnected"));
    QVERIFY(t->connectButton->isEnabled() && !t->disconnectButton->isEnabled()
        && !t->sendCommButton->isEnabled());
    QVERIFY(!f.w->deviceTools()->remoteCountdown().isActive());
    QCOMPARE(f.w->networkState().Tout, 11);
}

void TestDeviceTools::disconnectDuringAttempt()
{
    Fixture f;
    DeviceTools *t = f.t;
    int ticks = 0;
    QObject::connect(&f.w->deviceTools()->remoteCountdown(), &QTimer::timeout, t, [&] { ++ticks; });
    f.connectRemote(FakePlayer::closedPort());
    QVERIFY(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
    QTest::mouseClick(t->disconnectButton, Qt::LeftButton);
    QCOMPARE(t->displayStaticText->text(), QStringLiteral("Disconnected"));
    QVERIFY(!f.w->deviceTools()->remoteCountdown().isActive());
    QCOMPARE(t->connection().state(), network::PlayerConnection::State::Idle);
    QCOMPARE(f.w->networkState().Tout, 11);

    // The next attempt counts from 11 again and connects once.
    f.connectRemote(f.player.tcpPort());
    QVERIFY(f.waitDisplay(QStringLiteral("Connected")));
    QCOMPARE(f.player.connections, 1);
    QCOMPARE(f.dialogs.texts(), QStringList());
}

void TestDeviceTools::playerCloses_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("closed") << false;
    QTest::newRow("reset") << true;
}

// The player ends the connection, by a close or a reset: the tab returns to its rest and
// its display line says why.
void TestDeviceTools::playerCloses()
{
    QFETCH(bool, reset);
    Fixture f;
    DeviceTools *t = f.t;
    f.player.answer = "ACK";
    f.connectRemote(f.player.tcpPort());
    QVERIFY(f.waitDisplay(QStringLiteral("Connected")));
    QVERIFY(t->playCanvas->isEnabled() && t->commTextField->isEnabled());
    QTest::mouseClick(t->playCanvas, Qt::LeftButton);
    QVERIFY(f.waitDisplay(QStringLiteral("ACK")));
    if (reset)
        f.player.resetConnections();
    else
        f.player.closeConnections();
    const QString dropped = QStringLiteral("Disconnected: closed by the player");
    QVERIFY2(f.waitDisplay(dropped), qPrintable(t->displayStaticText->text()));
    QVERIFY(!t->playCanvas->isEnabled() && !t->commTextField->isEnabled() && t->connectButton->isEnabled());
    QCOMPARE(f.w->networkState().Tout, 11);
    t->pressKey(network::RemoteKey::Play); // does nothing now
    QCOMPARE(t->displayStaticText->text(), dropped);
    QCOMPARE(f.dialogs.texts(), QStringList());
    QCOMPARE(f.player.received, QByteArray("ZKCMD0001\r"));
}

// An address typed with leading zeros reaches the player its octets name in decimal, as
// their range check reads them: "010" is 10, on the remote tab and in the host change.
void TestDeviceTools::octetsAreDecimal()
{
    Fixture f;
    DeviceTools *t = f.t;
    QTcpServer player10; // 127.0.0.10; the octal reading of "010" would be 127.0.0.8
    QVERIFY(player10.listen(QHostAddress(QStringLiteral("127.0.0.10")), 0));
    QByteArray received;
    QObject::connect(&player10, &QTcpServer::newConnection, t, [&] {
        while (QTcpSocket *peer = player10.nextPendingConnection())
            QObject::connect(peer, &QTcpSocket::readyRead, t, [&, peer] { received += peer->readAll(); });
    });

    f.w->setToolsTab(ToolsTab::Remote);
    t->ipTextField1->setFocus();
    for (const QChar c : QStringLiteral("127.000.00.010")) // "." moves on to the next octet
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QCOMPARE(t->ipTextField4->text(), QStringLiteral("010"));
    t->remotePortTextField->setText(QString::number(player10.serverPort()));
    QTest::keyClick(t->ipTextField4, Qt::Key_Return);
    QVERIFY(f.waitDisplay(QStringLiteral("Connected")));
    QCOMPARE(f.w->networkState().ipN, QStringLiteral("127.000.00.010"));
    QTest::mouseClick(t->playCanvas, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return received == "ZKCMD0001\r"; }, 5000));

    f.discover();
    t->ipListbox->setListIndex(0);
    t->hostIP->selectAll();
    QTest::keyClicks(t->hostIP, QStringLiteral("127.0.0.010"));
    t->hostPort->setText(QString::number(player10.serverPort()));
    QTest::keyClicks(t->hostPassword, QStringLiteral("pw"));
    QTest::keyClicks(t->hostNewName, QStringLiteral("Ten"));
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return received.endsWith(":zkqt:pw:2:Ten:\r"); }, 5000));
    QCOMPARE(f.dialogs.texts(), QStringList());
}

// A player's reply is shown on one line, its line ends and other control characters left
// out: the display line and the host change's message show the words, not a cut line.
void TestDeviceTools::repliesShownOnOneLine()
{
    Fixture f;
    DeviceTools *t = f.t;
    f.player.answer = "OK\r\nREADY\r\n";
    f.connectRemote(f.player.tcpPort());
    QVERIFY(f.waitDisplay(QStringLiteral("Connected")));
    QTest::mouseClick(t->playCanvas, Qt::LeftButton);
    QVERIFY(f.waitDisplay(QStringLiteral("OK READY")));
    QCOMPARE(f.w->networkState().inDataStr, QStringLiteral("OK\r\nREADY\r\n")); // kept as read

    f.player.answer = "Host name\x07 changed\r\n";
    f.prepareHostChange();
    QTest::keyClicks(t->hostNewName, QStringLiteral("Lobby"));
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !f.dialogs.texts().isEmpty(); }, 5000));
    QCOMPARE(f.dialogs.texts(), QStringList { "Host name changed" });
}

void TestDeviceTools::newUserTrial()
{
    ScriptedDialogs dialogs;
    FakePlayer player;
    player.answer = "Host name changed";
    const QByteArray target = qgetenv("MARLOW2_DISCOVERY_TARGET");
    qputenv("MARLOW2_DISCOVERY_TARGET", "127.0.0.1:" + QByteArray::number(player.udpPort()));
    App app;
    app.start();
    QTest::mouseClick(app.chooseBox()->roktaButton, Qt::LeftButton);
    Window1 *w = app.window1();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    DeviceTools *t = w->deviceTools();
    QCOMPARE(t->playerLabel->text(), QStringLiteral("Player: Rokta"));

    // The player's port, typed on the remote tab first.
    QTest::mouseClick(w->toolbar()->widgetForAction(w->toolbar()->toolsItem()), Qt::LeftButton);
    QTabBar *tabs = w->toolsPanel()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    QCOMPARE(w->ToolsTab(), 4);
    t->remotePortTextField->setFocus();
    t->remotePortTextField->selectAll();
    QTest::keyClicks(t->remotePortTextField, QString::number(player.tcpPort()));

    // Search, and pick the player.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    QVERIFY(
        QTest::qWaitFor([&] { return t->devicesText->isHidden() && t->ipListbox->rowCount() == 1; }, 5000));
    const QRect row = t->ipListbox->visualItemRect(t->ipListbox->row(0));
    QTest::mouseClick(t->ipListbox->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(t->ipListbox->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(w->ToolsTab(), 4);
    QCOMPARE(w->networkState().tempIP1 + w->networkState().tempIP2 + w->networkState().tempIP3
            + w->networkState().tempIP4,
        QStringLiteral("127001"));
    QVERIFY(
        QTest::qWaitFor([&] { return t->displayStaticText->text() == QLatin1String("Connected"); }, 5000));

    // Play.
    QTest::mouseMove(t->playCanvas);
    QTest::mouseClick(t->playCanvas, Qt::LeftButton);
    QVERIFY(player.waitForReceived("ZKCMD0001\r"));
    QCOMPARE(t->displayStaticText->text(), QStringLiteral("Play"));
    if (qEnvironmentVariableIsSet("MARLOW2_SHOTS"))
        w->grab().save(qEnvironmentVariable("MARLOW2_SHOTS") + QStringLiteral("/remote.png"));

    // Change its name.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    QVERIFY(
        QTest::qWaitFor([&] { return t->devicesText->isHidden() && t->ipListbox->rowCount() == 1; }, 5000));
    QTest::mouseClick(t->ipListbox->viewport(), Qt::LeftButton, {},
        t->ipListbox->visualItemRect(t->ipListbox->row(0)).center());
    QCOMPARE(t->hostIP->text(), QStringLiteral("127.0.0.1"));
    QTest::mouseDClick(t->hostPort, Qt::LeftButton);
    t->hostPort->selectAll();
    QTest::keyClicks(t->hostPort, QString::number(player.tcpPort()));
    QTest::mouseClick(t->hostPassword, Qt::LeftButton);
    QTest::keyClicks(t->hostPassword, QStringLiteral("admin"));
    QTest::keyClick(t->hostPassword, Qt::Key_Tab);
    QVERIFY(t->hostNewName->hasFocus());
    QTest::keyClicks(t->hostNewName, QStringLiteral("Lobby"));
    QCOMPARE(t->displayStaticText->text(), QStringLiteral("Disconnected")); // typing dropped the remote
    if (qEnvironmentVariableIsSet("MARLOW2_SHOTS"))
        w->grab().save(qEnvironmentVariable("MARLOW2_SHOTS") + QStringLiteral("/iplocator.png"));

    // The player is not listening yet; during the countdown the name is corrected; the
    // player listens again and Yes sends the corrected name.
    player.refuse();
    w->deviceTools()->remoteCountdown().setInterval(20);
    int tickCount = 0;
    QObject::connect(&w->deviceTools()->remoteCountdown(), &QTimer::timeout, t, [&] {
        if (++tickCount == 3) {
            QTest::keyClick(t->hostNewName, Qt::Key_Backspace);
            QTest::keyClick(t->hostNewName, Qt::Key_Backspace);
            QTest::keyClicks(t->hostNewName, QStringLiteral("-2"));
            if (qEnvironmentVariableIsSet("MARLOW2_SHOTS"))
                w->grab().save(qEnvironmentVariable("MARLOW2_SHOTS") + QStringLiteral("/countdown.png"));
        } else if (tickCount == 6) {
            QVERIFY(player.listenAgain());
        }
    });
    dialogs.setNextAnswer(1);
    QTest::mouseClick(t->changeHostNameButton, Qt::LeftButton);
    QVERIFY(
        QTest::qWaitFor([&] { return dialogs.texts().contains(QStringLiteral("Host name changed")); }, 5000));
    // All the player was sent: the Play key, then the corrected name once.
    QCOMPARE(player.received, QByteArray("ZKCMD0001\r:zkqt:admin:2:Lob-2:\r"));
    QVERIFY(t->timeOutTXT->isHidden());
    QVERIFY(dialogs.texts().contains(QStringLiteral("Connection failed , do you wish to try again ?")));
    QCOMPARE(t->hostNewName->text(), QString());
    if (qEnvironmentVariableIsSet("MARLOW2_SHOTS"))
        w->grab().save(qEnvironmentVariable("MARLOW2_SHOTS") + QStringLiteral("/changed.png"));
    qputenv("MARLOW2_DISCOVERY_TARGET", target);
}

MARLOW2_GUI_TEST_MAIN(TestDeviceTools)
#include "tst_devicetools.moc"
