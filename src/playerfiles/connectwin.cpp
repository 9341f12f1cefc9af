/*
 * A window-modal sheet dialog that gathers a connection's address (four octet fields or a host
 * text), port, user name and password, and whether to reach a player or an FTP server. Each change
 * of a text is copied at once into the shared TransferState and NetworkState, so the next opening
 * (Event_Open) starts from the last values, and it recomputes whether Connect is enabled. Connect
 * builds the address string, starts the transfer through the shell's ftp controller and closes the
 * dialog; Cancel, Escape and closing the window all go through CancelFtpButton_Action, which
 * closes it and sends the main window to Tools or Deploy. The dialog deletes itself when closed.
 */
#include "playerfiles/connectwin.h"

#include "app/pages.h"
#include "ui/shell.h"
#include "network/devicemessages.h"
#include "playerfiles/filecontrolrules.h"
#include "ui/dialogs.h"
#include "ui/digitmask.h"
#include "ui/fonts.h"
#include "ui/octetfield.h"
#include "ui/pictures.h"
#include "datalog/datalogpage.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/playerfilespage.h"
#include "app/toolbar1.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace marlow2 {

namespace {

QLabel *makeLabel(
    QWidget *parent, const char *name, const QString &text, const QRect &geometry, int pixelSize)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    setPixelFont(label, pixelSize, true);
    return label;
}

// A pixelSize of 0 or below keeps the field's default font; hostTextField is made that way.
QLineEdit *makeField(QWidget *parent, const char *name, const QRect &geometry, int pixelSize)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(geometry);
    if (pixelSize > 0)
        setPixelFont(field, pixelSize);
    return field;
}

} // namespace

ConnectWin::ConnectWin(Shell *window, TransferState &transfers, NetworkState &network)
    : QDialog(window->windowWidget(), Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_w(window)
    , m_transfers(transfers)
    , m_network(network)
{
    setObjectName(QStringLiteral("ConnectWin"));
    // With WA_DeleteOnClose the dialog is deleted once done() closes it, so the button handlers
    // copy m_w into a local before calling done().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Files Control - Marlow 2"));
    setFixedSize(428, 232);
    setWindowModality(Qt::WindowModal);

    ConnectFtpButton = new QPushButton(QStringLiteral("Connect"), this);
    ConnectFtpButton->setObjectName(QStringLiteral("ConnectFtpButton"));
    ConnectFtpButton->setGeometry(342, 165, 75, 20);
    setPixelFont(ConnectFtpButton, 12);
    // Connect is the default button for Return but starts disabled; EnableConnect turns it on once
    // Event_Open fills the fields.
    ConnectFtpButton->setDefault(true);
    ConnectFtpButton->setEnabled(false);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(0, 1, 156, 193);
    Canvas1->setPixmap(Pictures::get(QStringLiteral("logoin")));

    CancelFtpButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelFtpButton->setObjectName(QStringLiteral("CancelFtpButton"));
    CancelFtpButton->setGeometry(258, 165, 75, 20);
    // Cancel is kept from becoming the default when it takes the focus, so Return stays with
    // Connect.
    CancelFtpButton->setAutoDefault(false);
    setPixelFont(CancelFtpButton, 12);

    makeLabel(this, "StaticText2", QStringLiteral("Port:"), QRect(364, 3, 44, 22), 13);
    PortField = makeField(this, "PortField", QRect(364, 25, 53, 22), 13);
    // The port takes at most six digits; portNumber turns the text into the number that must be
    // above 0 for Connect.
    setDigitMask(PortField, 6);
    UserField = makeField(this, "UserField", QRect(171, 96, 246, 22), 13);
    UserField->setMaxLength(32);
    PassField = makeField(this, "PassField", QRect(171, 137, 246, 22), 13);
    PassField->setMaxLength(32);
    PassField->setEchoMode(QLineEdit::Password);
    // PassField has just been created and is empty here, so the remembered password is cleared at
    // each opening; Event_Open never fills PassField.
    m_transfers.PwordStr = PassField->text(); // PassField_Open
    makeLabel(this, "StaticText4", QStringLiteral("Password:"), QRect(171, 117, 94, 22), 13);
    makeLabel(this, "StaticText3", QStringLiteral("Username:"), QRect(171, 75, 104, 22), 13);
    makeLabel(this, "StaticText1", QStringLiteral("Devices IP / Host:"), QRect(171, 3, 150, 22), 13);

    const QRect octets[]
        = { QRect(194, 25, 30, 22), QRect(235, 25, 30, 22), QRect(277, 25, 30, 22), QRect(319, 25, 30, 22) };
    OctetField **fields[] = { &ftpIPText1, &ftpIPText2, &ftpIPText3, &ftpIPText4 };
    for (int i = 3; i >= 0; --i) { // created right to left
        *fields[i] = new OctetField(this);
        (*fields[i])->setObjectName(QStringLiteral("ftpIPText%1").arg(i + 1));
        (*fields[i])->setGeometry(octets[i]);
    }
    // The four octet fields are linked into one address.
    OctetField::linkAddress({ ftpIPText1, ftpIPText2, ftpIPText3, ftpIPText4 });
    makeLabel(this, "d1txt2", QStringLiteral("."), QRect(311, 30, 6, 20), 15);
    makeLabel(this, "d1txt1", QStringLiteral("."), QRect(269, 30, 6, 20), 15);

    ipRdButton = new QRadioButton(this);
    ipRdButton->setObjectName(QStringLiteral("ipRdButton"));
    ipRdButton->setGeometry(171, 26, 20, 20);
    ipRdButton->setChecked(true);
    makeLabel(this, "d1txt", QStringLiteral("."), QRect(228, 30, 6, 20), 15);
    hostRdButton = new QRadioButton(this);
    hostRdButton->setObjectName(QStringLiteral("hostRdButton"));
    hostRdButton->setGeometry(171, 56, 20, 20);
    hostTextField = makeField(this, "hostTextField", QRect(194, 55, 223, 22), 0);
    hostTextField->setText(QStringLiteral("ftp://"));
    hostTextField->setEnabled(false);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(156, 199, 261, 28);
    auto *connectTo
        = makeLabel(GroupBox1, "StaticText5", QStringLiteral("Connect to:"), QRect(10, 3, 100, 20), 13);
    connectTo->raise();
    zkRpRdButton = new QRadioButton(QStringLiteral("Player"), GroupBox1);
    zkRpRdButton->setObjectName(QStringLiteral("zkRpRdButton"));
    zkRpRdButton->setGeometry(95, 3, 68, 20);
    setPixelFont(zkRpRdButton, 12);
    zkRpRdButton->setChecked(true);
    zkFtpRdButton = new QRadioButton(QStringLiteral("FTP Server"), GroupBox1);
    zkFtpRdButton->setObjectName(QStringLiteral("zkFtpRdButton"));
    zkFtpRdButton->setGeometry(166, 3, 86, 20);
    setPixelFont(zkFtpRdButton, 12);

    auto *separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Separator1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(156, 191, 272, 4);

    setTabOrder(ipRdButton, ftpIPText1);
    setTabOrder(ftpIPText1, ftpIPText2);
    setTabOrder(ftpIPText2, ftpIPText3);
    setTabOrder(ftpIPText3, ftpIPText4);
    setTabOrder(ftpIPText4, PortField);
    setTabOrder(PortField, hostRdButton);
    setTabOrder(hostRdButton, hostTextField);
    setTabOrder(hostTextField, UserField);
    setTabOrder(UserField, PassField);
    setTabOrder(PassField, ConnectFtpButton);
    setTabOrder(ConnectFtpButton, CancelFtpButton);
    setTabOrder(CancelFtpButton, zkRpRdButton);
    setTabOrder(zkRpRdButton, zkFtpRdButton);

    // Change handling: every change of a text, typed or set by the opening.
    OctetField *octetFields[] = { ftpIPText1, ftpIPText2, ftpIPText3, ftpIPText4 };
    QString *remembered[]
        = { &m_network.tempIP1, &m_network.tempIP2, &m_network.tempIP3, &m_network.tempIP4 };
    // Each octet writes to its own remembered slot (tempIP1 to tempIP4), in the same order as
    // octetFields.
    for (int i = 0; i < 4; ++i) {
        QString *value = remembered[i];
        // EnableConnect is given the text that just changed, so Connect follows that field and the
        // port: emptying any octet disables it.
        connect(octetFields[i], &QLineEdit::textChanged, this, [this, value](const QString &text) {
            EnableConnect(text);
            *value = text;
        });
    }
    connect(PortField, &QLineEdit::textChanged, this, [this](const QString &text) {
        EnableConnect(text);
        // The port is kept as the number portNumber makes of the text, not as the text.
        m_transfers.tempPort = filecontrol::portNumber(text);
    });
    connect(hostTextField, &QLineEdit::textChanged, this, [this](const QString &text) {
        EnableConnect(text);
        m_transfers.tempHost = text;
    });
    // User name changes are only remembered; they never change Connect's state.
    connect(UserField, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_transfers.UnameStr = text; });
    connect(PassField, &QLineEdit::textChanged, this, [this](const QString &text) {
        EnableConnect(text);
        m_transfers.PwordStr = text;
    });
    // toggled fires for the button turning off as well as on; only the one turning on acts.
    connect(ipRdButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ipRdButton_Action();
    });
    connect(hostRdButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            hostRdButton_Action();
    });
    // While selectMode checks a button itself, m_selectingMode keeps these handlers quiet, so the
    // mode action runs once, from selectMode.
    connect(zkRpRdButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_selectingMode)
            zkRpRdButton_Action();
    });
    connect(zkFtpRdButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_selectingMode)
            zkFtpRdButton_Action();
    });
    connect(ConnectFtpButton, &QPushButton::clicked, this, &ConnectWin::ConnectFtpButton_Action);
    connect(CancelFtpButton, &QPushButton::clicked, this, &ConnectWin::CancelFtpButton_Action);

    // Event_Open runs after the connections so that its setText calls go through the change
    // handling and set Connect's state.
    Event_Open();
}

void ConnectWin::Event_Open()
{
    ftpIPText1->setText(m_network.tempIP1);
    ftpIPText2->setText(m_network.tempIP2);
    ftpIPText3->setText(m_network.tempIP3);
    ftpIPText4->setText(m_network.tempIP4);
    // Set twice so that the change handling runs even when the text stays "21".
    PortField->setText(QString());
    PortField->setText(QString::number(m_transfers.tempPort));
    hostTextField->setText(m_transfers.tempHost.isEmpty() ? QStringLiteral("ftp://") : m_transfers.tempHost);
    hostTextField->setCursorPosition(int(hostTextField->text().size()));
    UserField->setText(m_transfers.UnameStr);

    // On the Tools page only the player can be reached: an FTP-server mode is switched to the
    // player setting and the FTP Server button is disabled.
    if (m_w->MainPage() == MainPage::Tools) {
        if (m_transfers.ftpModeBool)
            m_w->ftp()->zkRemotePlayerSetting();
        zkFtpRdButton->setEnabled(false);
        if (PlayerFilesPage *page = m_w->ftp()->playerFilesPage(); page && page->playerPortStaticText)
            page->playerPortStaticText->setText(QStringLiteral("Player Port: "));
    } else {
        zkFtpRdButton->setEnabled(true);
    }
    // The mode buttons are brought in line with ftpModeBool only when they differ, so an opening
    // that already matches runs no mode action.
    if (m_transfers.ftpModeBool && !zkFtpRdButton->isChecked())
        selectMode(true);
    else if (!m_transfers.ftpModeBool && !zkRpRdButton->isChecked())
        selectMode(false);
    ftpIPText1->setFocus();
}

// Connect is enabled only when text is non-empty and the port is above 0. Example: text "192" with
// port "21" enables it; port "0" or an empty port disables it.
void ConnectWin::EnableConnect(const QString &text)
{
    ConnectFtpButton->setEnabled(!text.isEmpty() && filecontrol::portNumber(PortField->text()) > 0);
}

void ConnectWin::selectMode(bool serverMode)
{
    // setChecked on the other button of the group unchecks this one, emitting toggled twice; the
    // flag keeps both handlers from acting, and the action below then runs exactly once.
    m_selectingMode = true;
    (serverMode ? zkFtpRdButton : zkRpRdButton)->setChecked(true);
    m_selectingMode = false;
    if (serverMode)
        zkFtpRdButton_Action();
    else
        zkRpRdButton_Action();
}

void ConnectWin::zkRpRdButton_Action()
{
    m_w->ftp()->zkRemotePlayerSetting();
}

void ConnectWin::zkFtpRdButton_Action()
{
    m_w->ftp()->viRizuFTPSetting();
}

// Address mode: the four octets take input and the host field is disabled, so only one source of
// the address can be edited.
void ConnectWin::ipRdButton_Action()
{
    for (OctetField *field : { ftpIPText1, ftpIPText2, ftpIPText3, ftpIPText4 })
        field->setEnabled(true);
    hostTextField->setEnabled(false);
    ftpIPText1->setFocus();
}

void ConnectWin::hostRdButton_Action()
{
    for (OctetField *field : { ftpIPText1, ftpIPText2, ftpIPText3, ftpIPText4 })
        field->setEnabled(false);
    hostTextField->setEnabled(true);
    hostTextField->setFocus();
}

void ConnectWin::ConnectFtpButton_Action()
{
    // Returns at once while Connect is disabled, whoever calls it.
    if (!ConnectFtpButton->isEnabled())
        return;
    const QString user = UserField->text();
    const QString password = PassField->text();
    // A user name or password that is not sendable stops here with a message; the dialog stays
    // open and nothing is started.
    if (!filecontrol::isSendable(user) || !filecontrol::isSendable(password)) {
        Dialogs::instance().message(
            this, QStringLiteral("The username and the password cannot hold line breaks."));
        return;
    }
    if (ipRdButton->isChecked()) {
        ftpIPStr = ftpIPText1->text() + QLatin1Char('.') + ftpIPText2->text() + QLatin1Char('.')
            + ftpIPText3->text() + QLatin1Char('.') + ftpIPText4->text();
    } else {
        ftpIPStr = filecontrol::hostFromText(hostTextField->text());
    }
    const int port = filecontrol::portNumber(PortField->text());
    Shell *w = m_w;
    // Octets are decimal, as their fields check them ("010" is 10, not the octal 8).
    w->ftp()->Start(network::decimalAddress(ftpIPStr), port, user, password, false);
    // After done() only locals are read, since the dialog deletes itself on close.
    done(QDialog::Accepted);
    // When a datalog page exists, its network button becomes the default and reads "Open From
    // Player" once a connection has been started.
    if (DatalogPage *datalog = w->datalogPage()) {
        datalog->netFolderBtn->setDefault(true);
        datalog->netFolderBtn->setText(QStringLiteral("Open From Player"));
    }
}

void ConnectWin::CancelFtpButton_Action()
{
    Shell *w = m_w;
    done(QDialog::Rejected);
    // Cancel from the datalog reader keeps the Tools page; from anywhere else the main window goes
    // to Deploy and its toolbar item is checked to match.
    if (w->MainPage() == MainPage::Tools && w->ToolsTab() == ToolsTab::DatalogReader) {
        w->setMainPage(MainPage::Tools);
        w->toolbar()->toolsItem()->setChecked(true);
    } else {
        w->setMainPage(MainPage::Deploy);
        w->toolbar()->deployItem()->setChecked(true);
    }
}

// Escape and closing the window count as Cancel, so the main window changes page the same way.
void ConnectWin::reject()
{
    CancelFtpButton_Action();
}

} // namespace marlow2
