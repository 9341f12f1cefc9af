// The controls of the IP Locator and ZK Remote tabs, at their layout places, and their
// wiring. What the handlers do is in deviceactions.cpp.

#include "network/devicetools.h"

#include "app/pages.h"
#include "app/shellhooks.h"
#include "ui/shell.h"
#include "playerconfig/tabcontrols.h"
#include "ui/digitmask.h"
#include "ui/listbox.h"
#include "ui/octetfield.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace marlow2 {

using namespace tabcontrols;

namespace {

// Edge sets for place and groupBox: kTopRight serves the bar pictures, kTopLeftRight the
// separators, kLeftBottom the Discover button and host group, kLeftRightBottom the note under the
// list.
constexpr Locks kTopRight = Locks(LockTop) | LockRight;
constexpr Locks kTopLeftRight = Locks(LockLeft) | LockTop | LockRight;
constexpr Locks kLeftBottom = Locks(LockLeft) | LockBottom;
constexpr Locks kLeftRightBottom = Locks(LockLeft) | LockRight | LockBottom;

// A group box whose children are placed in window coordinates.
QGroupBox *groupBox(QWidget *parent, const QString &caption, const QRect &geometry, Locks locks, int points)
{
    auto *box = new QGroupBox(caption, parent);
    // The caption is drawn bold only when there is one; the last argument is the weight flag that
    // regularWeight passes as false.
    setTextSize(box, points, !caption.isEmpty());
    place(parent, box, geometry, locks);
    // Records the box's size and window position, the base its children's window coordinates are
    // measured from.
    Anchors::attach(box, geometry.size(), geometry.topLeft());
    return box;
}

QLabel *label(QWidget *parent, const QString &text, const QRect &geometry, int points = 0)
{
    // Points 0 is passed on as the default size.
    return staticText(parent, text, geometry, LockTopLeft, points);
}

QPushButton *pushButton(
    QWidget *parent, const QString &caption, const QRect &geometry, int points = 0, Locks locks = LockTopLeft)
{
    auto *button = new QPushButton(caption, parent);
    setTextSize(button, points);
    place(parent, button, geometry, locks);
    return button;
}

// An entry field of a group box shows its text in the regular weight, whatever the weight
// of the group's caption.
void regularWeight(QWidget *field)
{
    // Points 0 keeps the default size; only the weight is reset.
    setTextSize(field, 0, false);
}

QLineEdit *limitedField(QWidget *parent, const QRect &geometry, int maxLength, bool password = false)
{
    QLineEdit *field = textField(parent, QString(), geometry, LockTopLeft);
    regularWeight(field);
    field->setMaxLength(maxLength);
    if (password)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

QLineEdit *portField(QWidget *parent, const QRect &geometry)
{
    QLineEdit *field = textField(parent, QStringLiteral("2823"), geometry, LockTopLeft);
    regularWeight(field);
    // Six digits, matching portNumber's pattern; values above 65535 are refused only when
    // portNumber reads the text, with kPortRangeMessage.
    setDigitMask(field, 6);
    field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return field;
}

OctetField *octet(QWidget *parent, int left)
{
    auto *field = new OctetField(parent);
    regularWeight(field);
    // All four octets share top 140 and width 30; only left differs.
    place(parent, field, QRect(left, 140, 30, 22), LockTopLeft);
    return field;
}

QLabel *dot(QWidget *parent, int left)
{
    // Set 5 pixels lower than the octet fields, at 15 points and bold, between two octets.
    return staticText(parent, QStringLiteral("."), QRect(left, 145, 6, 20), LockTopLeft, 15, true);
}

RemoteKeyCanvas *key(QWidget *parent, const char *stem, const QRect &geometry)
{
    // The stem names the pictures: stem "play" loads "play1.png", "play2.png" and "play3.png".
    auto *canvas = new RemoteKeyCanvas(QString::fromLatin1(stem), parent);
    place(parent, canvas, geometry, LockTopLeft);
    return canvas;
}

} // namespace

// ---- RemoteKeyCanvas ----

RemoteKeyCanvas::RemoteKeyCanvas(const QString &pictureStem, QWidget *parent)
    : QLabel(parent)
    , m_stem(pictureStem)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Tracking delivers moves with no button held, which mouseMoveEvent needs to show the hover
    // picture.
    setMouseTracking(true);
    showPicture(1);
}

void RemoteKeyCanvas::showPicture(int state)
{
    m_state = state;
    // State 1 is rest, 2 hover, 3 pressed; m_state keeps the last one shown.
    setPixmap(Pictures::get(m_stem + QString::number(state) + QStringLiteral(".png")));
}

void RemoteKeyCanvas::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    // While the left button is held the pressed picture stays; once it is released, the next move
    // shows hover again.
    if (!(event->buttons() & Qt::LeftButton))
        showPicture(2);
}

void RemoteKeyCanvas::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    showPicture(2);
}

void RemoteKeyCanvas::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    // Leaving always returns to rest, from hover or pressed.
    showPicture(1);
}

void RemoteKeyCanvas::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    // Other buttons neither change the picture nor emit pressed.
    if (event->button() != Qt::LeftButton)
        return;
    showPicture(3);
    Q_EMIT pressed();
}

// ---- DeviceTools ----

DeviceTools::DeviceTools(Shell *window, NetworkState &network)
    : QObject(window->windowWidget())
    , w(window)
    , m_network(network)
    , m_connection(m_tmttimeout)
{
    // The timer the connection was built with ticks every second and repeats until stopped.
    m_tmttimeout.setInterval(1000);
    m_tmttimeout.setSingleShot(false);
    // Both tabs must be built before wire, which names and connects every control they create.
    buildIpLocatorTab(w->toolsTab(ToolsTab::IpLocator));
    buildRemoteTab(w->toolsTab(ToolsTab::Remote));
    wire();
}

void DeviceTools::buildIpLocatorTab(QWidget *page)
{
    // The heading and the hint.
    Separator27 = separator(page, QRect(33, 95, 830, 4), kTopLeftRight);
    StaticText43
        = staticText(page, QStringLiteral("Devices IP list:"), QRect(33, 73, 240, 20), LockTopLeft, 16, true);
    Canvas8 = canvas(page, QStringLiteral("ipLocatorBar.png"), QRect(614, 50, 250, 48), kTopRight);
    doubleClickInfo = staticText(page, QStringLiteral("Double Click to Connect the Device ..."),
        QRect(160, 75, 403, 20), LockTopLeft, 12, true);
    doubleClickInfo->setIndent(12); // clear of the heading's last letters, which reach into its box
    doubleClickInfo->hide();

    // The list leaves a line below it for what it cannot show.
    const QRect listGeometry(33, 105, 832, 330);
    // Four columns, one for each heading and each DeviceRow cell.
    ipListbox = new ListBox(4, page);
    place(page, ipListbox, listGeometry, LockAll);
    ipListbox->setHasHeading(true);
    ipListbox->setHeadings({ QStringLiteral("IP Address"), QStringLiteral("Host Name"),
        QStringLiteral("MAC Address"), QStringLiteral("Other Info") });
    // Percentages of the width for three columns, the rest for Other Info.
    ipListbox->setColumnWidths(QStringLiteral("15%,20%,22%,*"));
    // Fixed sections with the horizontal bar off keep the four columns within the list's width.
    ipListbox->header()->setSectionResizeMode(QHeaderView::Fixed);
    ipListbox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ipListbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ipListbox->setUniformRowHeights(true);
    // With uniform heights every row takes the 18 pixels set here.
    ipListbox->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
    setTextSize(ipListbox, 13);
    // Lets devicesText, a child of the list, be placed in window coordinates: (200, 270) lies
    // inside the list's 33 to 865 by 105 to 435.
    Anchors::attach(ipListbox, listGeometry.size(), listGeometry.topLeft());
    devicesText
        = staticText(ipListbox, QStringLiteral("Devices not found."), QRect(200, 270, 448, 20), LockAll, 15);
    devicesText->setAlignment(Qt::AlignCenter);
    // Clicks and double clicks go through the text to the list below it.
    devicesText->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Top 436 is the line just under the list, whose bottom is 105 + 330 = 435.
    unlistedText = staticText(page, QString(), QRect(33, 436, 832, 18), kLeftRightBottom, 12);
    unlistedText->hide();

    discoverButton
        = pushButton(page, QStringLiteral("Discover Devices"), QRect(736, 535, 127, 20), 12, kLeftBottom);
    hostNameGroupBox = groupBox(
        page, QStringLiteral("Change Host Name / Password"), QRect(33, 457, 691, 100), kLeftBottom, 0);
    hostNameGroupBox->setEnabled(false);
    QWidget *group = hostNameGroupBox;
    hostIP = limitedField(group, QRect(217, 486, 135, 22), 15);
    hostPassword = limitedField(group, QRect(217, 524, 135, 22), 16, true);
    StaticText48 = label(group, QStringLiteral("IP Address:"), QRect(140, 486, 74, 20));
    StaticText50 = label(group, QStringLiteral("Password:"), QRect(140, 525, 65, 20));
    hostNewName = limitedField(group, QRect(483, 486, 142, 22), 16);
    hostNewPassword = limitedField(group, QRect(483, 524, 142, 22), 16, true);
    StaticText51 = label(group, QStringLiteral("New Host Name:"), QRect(369, 486, 110, 20));
    StaticText52 = label(group, QStringLiteral("New Password:"), QRect(369, 525, 110, 20));
    hostPort = portField(group, QRect(47, 512, 61, 22));
    StaticText49 = label(group, QStringLiteral("Remote Port:"), QRect(47, 486, 85, 20));
    changeHostNameButton = pushButton(group, QStringLiteral("Change"), QRect(633, 487, 80, 20));
    // Both Change buttons start disabled; applyEnablingRule, run on every change of the five
    // fields (see wire), sets them afterward.
    changeHostNameButton->setEnabled(false);
    changeNewPasswordButton = pushButton(group, QStringLiteral("Change"), QRect(633, 525, 80, 20));
    changeNewPasswordButton->setEnabled(false);
    // Sits on the page, not in the group, and starts hidden.
    timeOutTXT = label(page, QStringLiteral("timeOut"), QRect(604, 454, 166, 20));
    timeOutTXT->hide();

    const QList<QWidget *> entries { hostPort, hostIP, hostPassword, hostNewName, changeHostNameButton,
        hostNewPassword, changeNewPasswordButton };
    // Siblings created later stack above earlier ones, so the labels made after the fields would
    // cover them; raising puts the fields and buttons on top.
    for (QWidget *entry : entries)
        entry->raise();
    // The tab order runs port, IP, password, new name and its Change, then new password and its
    // Change, not the order of creation.
    QWidget::setTabOrder(hostPort, hostIP);
    QWidget::setTabOrder(hostIP, hostPassword);
    QWidget::setTabOrder(hostPassword, hostNewName);
    QWidget::setTabOrder(hostNewName, changeHostNameButton);
    QWidget::setTabOrder(changeHostNameButton, hostNewPassword);
    QWidget::setTabOrder(hostNewPassword, changeNewPasswordButton);
}

void DeviceTools::buildRemoteTab(QWidget *page)
{
    advancedGroupBox = groupBox(page, QStringLiteral("Advanced"), QRect(200, 395, 500, 100), LockTopLeft, 12);
    QWidget *advanced = advancedGroupBox;
    // Up to 41 characters, typed in character or hex form; disabled at first.
    commTextField = limitedField(advanced, QRect(217, 454, 364, 22), 41);
    commTextField->setEnabled(false);
    chrReturnCheckBox = new QCheckBox(QStringLiteral("Character Return"), advanced);
    setTextSize(chrReturnCheckBox, 12);
    place(advanced, chrReturnCheckBox, QRect(324, 423, 124, 20), LockTopLeft);
    chrReturnCheckBox->setChecked(true);
    chrRadioButton = new QRadioButton(QStringLiteral("Character"), advanced);
    setTextSize(chrRadioButton, 12);
    place(advanced, chrRadioButton, QRect(451, 423, 82, 20), LockTopLeft);
    // Radio buttons of one parent exclude each other, so Hex starts off.
    chrRadioButton->setChecked(true);
    hexRadioButton = new QRadioButton(QStringLiteral("Hex"), advanced);
    setTextSize(hexRadioButton, 12);
    place(advanced, hexRadioButton, QRect(538, 423, 57, 20), LockTopLeft);
    sendCommButton = pushButton(advanced, QStringLiteral("Send Comm"), QRect(589, 455, 95, 20), 12);
    sendCommButton->setEnabled(false);

    controlGroupBox = groupBox(page, QStringLiteral("Control"), QRect(200, 223, 500, 160), LockTopLeft, 12);
    QWidget *control = controlGroupBox;
    RoundRectangle1 = new QFrame(control);
    RoundRectangle1->setStyleSheet(
        QStringLiteral("background-color: #E5F9D4; border: 1px solid #000000; border-radius: 8px;"));
    place(control, RoundRectangle1, QRect(217, 249, 465, 45), LockTopLeft);
    // The display line centered over the rounded frame placed just before it.
    displayStaticText = label(control, QStringLiteral("Disconnected"), QRect(217, 254, 465, 25), 20);
    displayStaticText->setAlignment(Qt::AlignCenter);
    charHexLabel = label(control, QStringLiteral("Send: Char R"), QRect(510, 276, 100, 20), 12);
    connectLabel = label(control, QStringLiteral("Mode: TCP/ IP"), QRect(408, 276, 93, 20), 12);
    playerLabel = label(control, QStringLiteral("Player: Rokta"), QRect(323, 276, 82, 20), 12);
    connectButton = pushButton(control, QStringLiteral("Connect"), QRect(596, 311, 85, 20), 12);
    makeDefaultButton(page, connectButton);
    disconnectButton = pushButton(control, QStringLiteral("Disconnect"), QRect(596, 345, 85, 20), 12);
    disconnectButton->setEnabled(false);
    // An untitled frame around the keys; the keys are children of control, not of this box, so
    // disabling it does not reach them and wire disables each key itself.
    controlKeyGroupBox = new QGroupBox(control);
    place(control, controlKeyGroupBox, QRect(217, 299, 372, 76), LockTopLeft);
    controlKeyGroupBox->setEnabled(false);
    volUpCanvas = key(control, "volUp", QRect(552, 310, 25, 25));
    stopCanvas = key(control, "stop", QRect(227, 325, 30, 30));
    playCanvas = key(control, "play", QRect(267, 317, 45, 45));
    nextCanvas = key(control, "next", QRect(322, 325, 30, 30));
    pauseCanvas = key(control, "pause", QRect(362, 330, 53, 20));
    repeatCanvas = key(control, "repeat", QRect(426, 330, 53, 20));
    muteCanvas = key(control, "mute", QRect(490, 330, 53, 20));
    volDownCanvas = key(control, "volDown", QRect(552, 343, 25, 25));

    setupGroupBox = groupBox(page, QStringLiteral("Setup"), QRect(200, 111, 500, 100), LockTopLeft, 12);
    QWidget *setup = setupGroupBox;
    // Octets at left 241, 278, 315 and 353; each dot at 273, 310 and 347 fills the gap after a
    // 30-pixel field.
    ipTextField1 = octet(setup, 241);
    remotePortTextField = portField(setup, QRect(307, 177, 76, 22));
    StaticText21 = label(setup, QStringLiteral("IP:"), QRect(223, 141, 20, 20), 12);
    StaticText44 = label(setup, QStringLiteral("Remote Port:"), QRect(223, 177, 100, 20), 12);
    ipTextField2 = octet(setup, 278);
    ipTextField3 = octet(setup, 315);
    ipTextField4 = octet(setup, 353);
    d1txt = dot(setup, 273);
    d1txt1 = dot(setup, 310);
    d1txt2 = dot(setup, 347);
    OctetField::linkAddress({ ipTextField1, ipTextField2, ipTextField3, ipTextField4 });
    remotePortTextField->raise(); // its label's box reaches into the field
    // Tab moves from the last octet straight to the port field.
    QWidget::setTabOrder(ipTextField4, remotePortTextField);

    // The heading, separator and bar take the same places as on the IP Locator tab.
    Separator28 = separator(page, QRect(33, 95, 830, 4), kTopLeftRight);
    StaticText45 = staticText(
        page, QStringLiteral("ZK Remote options:"), QRect(33, 73, 240, 20), LockTopLeft, 16, true);
    Canvas9 = canvas(page, QStringLiteral("zkremoteBar.png"), QRect(614, 50, 250, 48), kTopRight);
}

void DeviceTools::wire()
{
    // Every control, the timer and both sockets get an objectName; the sockets are named
    // TCPSocket1 and UDPSocket1, and the timer Tmttimeout.
    const std::pair<QObject *, const char *> names[] = {
        { Separator27, "Separator27" },
        { StaticText43, "StaticText43" },
        { Canvas8, "Canvas8" },
        { doubleClickInfo, "doubleClickInfo" },
        { ipListbox, "ipListbox" },
        { devicesText, "devicesText" },
        { unlistedText, "unlistedText" },
        { discoverButton, "discoverButton" },
        { hostNameGroupBox, "hostNameGroupBox" },
        { hostIP, "hostIP" },
        { hostPassword, "hostPassword" },
        { StaticText48, "StaticText48" },
        { StaticText50, "StaticText50" },
        { hostNewName, "hostNewName" },
        { hostNewPassword, "hostNewPassword" },
        { StaticText51, "StaticText51" },
        { StaticText52, "StaticText52" },
        { hostPort, "hostPort" },
        { StaticText49, "StaticText49" },
        { changeHostNameButton, "changeHostNameButton" },
        { changeNewPasswordButton, "changeNewPasswordButton" },
        { timeOutTXT, "timeOutTXT" },
        { advancedGroupBox, "advancedGroupBox" },
        { commTextField, "commTextField" },
        { chrReturnCheckBox, "chrReturnCheckBox" },
        { chrRadioButton, "chrRadioButton" },
        { hexRadioButton, "hexRadioButton" },
        { sendCommButton, "sendCommButton" },
        { controlGroupBox, "controlGroupBox" },
        { RoundRectangle1, "RoundRectangle1" },
        { displayStaticText, "displayStaticText" },
        { charHexLabel, "charHexLabel" },
        { connectLabel, "connectLabel" },
        { playerLabel, "playerLabel" },
        { connectButton, "connectButton" },
        { disconnectButton, "disconnectButton" },
        { controlKeyGroupBox, "controlKeyGroupBox" },
        { volUpCanvas, "volUpCanvas" },
        { stopCanvas, "stopCanvas" },
        { playCanvas, "playCanvas" },
        { nextCanvas, "nextCanvas" },
        { pauseCanvas, "pauseCanvas" },
        { repeatCanvas, "repeatCanvas" },
        { muteCanvas, "muteCanvas" },
        { volDownCanvas, "volDownCanvas" },
        { setupGroupBox, "setupGroupBox" },
        { ipTextField1, "ipTextField1" },
        { remotePortTextField, "remotePortTextField" },
        { StaticText21, "StaticText21" },
        { StaticText44, "StaticText44" },
        { ipTextField2, "ipTextField2" },
        { ipTextField3, "ipTextField3" },
        { ipTextField4, "ipTextField4" },
        { d1txt, "d1txt" },
        { d1txt1, "d1txt1" },
        { d1txt2, "d1txt2" },
        { Separator28, "Separator28" },
        { StaticText45, "StaticText45" },
        { Canvas9, "Canvas9" },
        { &m_tmttimeout, "Tmttimeout" },
        { &m_connection.TCPSocket1(), "TCPSocket1" },
        { &m_discovery, "UDPSocket1" },
    };
    for (const auto &[control, name] : names)
        control->setObjectName(QLatin1String(name));

    // The shell's part: the discovery hooks.
    w->shellHooks().discoverIP = [this] { discoverIP(); };
    w->shellHooks().closeUDPSocket1 = [this] { m_discovery.close(); };

    // Discovery and the device list. What the sockets and the timers report is handled from
    // the event loop once their own slots have returned (queued): a handler may show a message
    // that waits for the operator, and a socket takes no further reply while its slot runs.
    connect(discoverButton, &QPushButton::clicked, this, &DeviceTools::discoverIP);
    connect(&m_discovery, &network::DiscoverySocket::replyReceived, this, &DeviceTools::UDPSocket1_Reply,
        Qt::QueuedConnection);
    connect(&m_discovery, &network::DiscoverySocket::failed, this, &DeviceTools::UDPSocket1_Error,
        Qt::QueuedConnection);
    connect(&m_discovery, &network::DiscoverySocket::repliesLost, this, &DeviceTools::UDPSocket1_Lost,
        Qt::QueuedConnection);
    // Selection and double click are direct, not queued.
    connect(ipListbox, &QTreeWidget::itemSelectionChanged, this, &DeviceTools::ipListbox_Change);
    connect(ipListbox, &QTreeWidget::itemDoubleClicked, this, &DeviceTools::ipListbox_DoubleClick);

    // Host change: the enabling rule follows every change of the five fields; the
    // operator's typing into the new name or password drops an open connection.
    for (QLineEdit *field : { hostIP, hostPort, hostPassword, hostNewName, hostNewPassword })
        connect(field, &QLineEdit::textChanged, this, &DeviceTools::applyEnablingRule);
    // textEdited fires only on the operator's typing, not when the program sets the text, so
    // filling a field in code keeps the connection.
    for (QLineEdit *field : { hostNewName, hostNewPassword })
        connect(field, &QLineEdit::textEdited, this, &DeviceTools::hostFieldEdited);
    connect(changeHostNameButton, &QPushButton::clicked, this, &DeviceTools::changeHostNameButton_Action);
    connect(
        changeNewPasswordButton, &QPushButton::clicked, this, &DeviceTools::changeNewPasswordButton_Action);

    // The connection.
    connect(connectButton, &QPushButton::clicked, this, &DeviceTools::tcpipConnect);
    connect(disconnectButton, &QPushButton::clicked, this, &DeviceTools::tcpipDisconnect);
    // The countdown and the connection's start are handled at once (the count shows as it
    // goes, the command goes out as the connection opens); what they ask of the operator
    // waits until their slots have returned.
    connect(&m_connection, &network::PlayerConnection::tick, this, &DeviceTools::Tmttimeout_Action);
    connect(&m_connection, &network::PlayerConnection::connected, this, &DeviceTools::TCPSocket1_Connected);
    connect(&m_connection, &network::PlayerConnection::dropped, this, &DeviceTools::TCPSocket1_Dropped,
        Qt::QueuedConnection);
    connect(&m_connection, &network::PlayerConnection::replyReceived, this,
        &DeviceTools::TCPSocket1_DataAvailable, Qt::QueuedConnection);
    // A host change whose answer does not come within the countdown's time is given up.
    m_answerWait.setSingleShot(true);
    // kCountdownStart 11 gives 11000 ms, one wait with no repeat.
    m_answerWait.setInterval(network::kCountdownStart * 1000);
    connect(
        &m_answerWait, &QTimer::timeout, this,
        [this] {
            // An answer handled before the timeout leaves nothing pending, and the timeout then
            // does nothing.
            if (hostChangePending())
                hostChangeUnanswered();
        },
        Qt::QueuedConnection);

    // Keys and command line.
    using network::RemoteKey;
    const std::pair<RemoteKeyCanvas *, RemoteKey> keys[] = {
        { volUpCanvas, RemoteKey::VolumeUp },
        { stopCanvas, RemoteKey::Stop },
        { playCanvas, RemoteKey::Play },
        { nextCanvas, RemoteKey::Next },
        { pauseCanvas, RemoteKey::Pause },
        { repeatCanvas, RemoteKey::Repeat },
        { muteCanvas, RemoteKey::Mute },
        { volDownCanvas, RemoteKey::VolumeDown },
    };
    for (const auto &[canvas, k] : keys) {
        // Each key starts disabled on its own, since it is not inside controlKeyGroupBox.
        canvas->setEnabled(false);
        // The init-capture copies the key, because a structured binding can't be captured directly
        // before C++20.
        connect(canvas, &RemoteKeyCanvas::pressed, this, [this, key = k] { pressKey(key); });
    }
    // toggled fires for both the button turned off and the one turned on; testing on runs each
    // action once per switch.
    connect(chrRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            chrRadioButton_Action();
    });
    connect(hexRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            hexRadioButton_Action();
    });
    connect(chrReturnCheckBox, &QCheckBox::toggled, this, &DeviceTools::chrReturnCheckBox_Action);
    connect(sendCommButton, &QPushButton::clicked, this, &DeviceTools::sendComm);
    // DeviceTools's eventFilter sees the command field's events before the field does.
    commTextField->installEventFilter(this);
}

} // namespace marlow2
