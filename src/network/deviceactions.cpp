// What the IP Locator and ZK Remote tabs do: discovery and the device list, the host
// change, the connection with its countdown, the keys and the command line.

#include "app/pages.h"
#include "ui/shell.h"
#include "network/devicetools.h"
#include "network/networkcolumns.h"
#include "network/socketerrors.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/octetfield.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace marlow2 {

using network::HostChange;

namespace {

const QString kRetryQuestion = QStringLiteral("Connection failed , do you wish to try again ?");
const QString kConnectionFailed = QStringLiteral("Connection failed");
const QString kWaitingForAnswer = QStringLiteral("Waiting for the answer...");
const QString kNoAnswer = QStringLiteral("The player did not answer.");
const QString kAnswerTooLong = QStringLiteral("The player's answer is too long to show.");

QString countdownText(int seconds)
{
    return QStringLiteral("Connecting ... (") + QString::number(seconds) + QStringLiteral("s)");
}

} // namespace

// ---- discovery and the device list ----

void DeviceTools::discoverIP()
{
    m_discovery.close();
    devicesText->show();
    m_lostReplies = 0;
    showUnlisted();
    if (const int code = m_discovery.discover())
        UDPSocket1_Error(code);
}

void DeviceTools::UDPSocket1_Error(int code)
{
    QString message;
    switch (code) {
    case network::kNoRouteError:
        message = QStringLiteral("Check network connectivity.");
        break;
    case network::kPortInUseError:
        message
            = QStringLiteral("Unable to transmit discovery message. Check network connectivity and ensure "
                             "that no other instances of this program are running.");
        break;
    default:
        return;
    }
    deleteAllDeviceRows();
    Dialogs::instance().message(w->windowWidget(), message);
    devicesText->show();
}

void DeviceTools::UDPSocket1_Reply(const QString &sender, const QByteArray &payload)
{
    if (network::isDiscoveryRequest(payload)) {
        deleteAllDeviceRows();
        return;
    }
    devicesText->hide();
    // One row per address, found by the address: a player that answers again moves to the
    // end with its new reply; a new one while the list is full is only counted.
    if (QTreeWidgetItem *listed = m_deviceRows.take(sender)) {
        ipListbox->removeRow(ipListbox->indexOfTopLevelItem(listed));
    } else if (ipListbox->rowCount() >= network::kMaxDeviceRows) {
        if (m_unlisted.size() <= network::kMaxUnlistedCounted) {
            m_unlisted.insert(QHostAddress(sender).toIPv4Address());
            showUnlisted();
        }
        return;
    }
    const int row = ipListbox->addRow(network::deviceRow(sender, payload).cells());
    m_deviceRows.insert(sender, ipListbox->row(row));
}

void DeviceTools::UDPSocket1_Lost(quint32 lost)
{
    m_lostReplies = lost;
    showUnlisted();
}

void DeviceTools::deleteAllDeviceRows()
{
    ipListbox->deleteAllRows();
    m_deviceRows.clear();
    m_unlisted.clear();
    showUnlisted();
}

void DeviceTools::showUnlisted()
{
    const QString note = network::deviceListNote(m_unlisted.size(), m_lostReplies);
    unlistedText->setText(note);
    unlistedText->setVisible(!note.isEmpty());
}

void DeviceTools::ipListbox_Change()
{
    const int row = ipListbox->listIndex();
    doubleClickInfo->setVisible(row >= 0);
    hostNameGroupBox->setEnabled(row >= 0);
    // With no device selected the address is emptied, which ends a change still connecting
    // (a new discovery lists the rows again and so drops the selection).
    hostIP->setText(row >= 0 ? ipListbox->cell(row, DeviceListColumn::Address) : QString());
}

void DeviceTools::ipListbox_DoubleClick()
{
    const int row = ipListbox->listIndex();
    if (row < 0)
        return;
    tcpipDisconnect();
    const QStringList octets = network::addressOctets(ipListbox->cell(row, DeviceListColumn::Address));
    OctetField *fields[] = { ipTextField1, ipTextField2, ipTextField3, ipTextField4 };
    QString *remembered[]
        = { &m_network.tempIP1, &m_network.tempIP2, &m_network.tempIP3, &m_network.tempIP4 };
    for (int i = 0; i < 4; ++i) {
        fields[i]->setText(octets.at(i));
        *remembered[i] = octets.at(i);
    }
    w->setToolsTab(ToolsTab::Remote);
    tcpipConnect();
}

bool DeviceTools::ipLocatorShows() const
{
    return w->MainPage() == MainPage::Tools && w->ToolsTab() == ToolsTab::IpLocator;
}

// ---- host change ----

void DeviceTools::applyEnablingRule()
{
    const bool common
        = !hostIP->text().isEmpty() && !hostPort->text().isEmpty() && !hostPassword->text().isEmpty();
    changeHostNameButton->setEnabled(common && !hostNewName->text().isEmpty());
    changeNewPasswordButton->setEnabled(common && !hostNewPassword->text().isEmpty());
    // A change still connecting counts down and may be tried again only while its own
    // Change button could start it: once a field it needs is emptied (or the device row
    // deselected), it ends, and says so. One whose command is out waits for its answer.
    if (hostChangePending() && m_connection.state() == network::PlayerConnection::State::Connecting) {
        const QPushButton *own = m_link == Link::HostName ? changeHostNameButton : changeNewPasswordButton;
        if (!own->isEnabled())
            abandonHostChange();
    }
}

void DeviceTools::hostFieldEdited()
{
    if (m_connection.isConnected()) {
        tcpipDisconnect();
        m_network.inDataStr.clear();
    }
}

void DeviceTools::changeHostNameButton_Action()
{
    startHostChange(HostChange::Name);
}

void DeviceTools::changeNewPasswordButton_Action()
{
    startHostChange(HostChange::Password);
}

QPushButton *DeviceTools::enabledChangeButton() const
{
    if (changeHostNameButton->isEnabled())
        return changeHostNameButton;
    return changeNewPasswordButton->isEnabled() ? changeNewPasswordButton : nullptr;
}

QString DeviceTools::hostChangeValue(HostChange kind) const
{
    return kind == HostChange::Name ? hostNewName->text() : hostNewPassword->text();
}

bool DeviceTools::hostChangeAllowed(HostChange kind, bool tellLater)
{
    const QString value = hostChangeValue(kind);
    if (hostPassword->text().isEmpty() || value.isEmpty())
        return false;
    if (!network::fitsHostChange(hostPassword->text()) || !network::fitsHostChange(value)) {
        if (tellLater) {
            QMetaObject::invokeMethod(
                this, [this] { Dialogs::instance().message(w->windowWidget(), network::kHostChangeRefusedMessage); },
                Qt::QueuedConnection);
        } else {
            Dialogs::instance().message(w->windowWidget(), network::kHostChangeRefusedMessage);
        }
        return false;
    }
    return true;
}

void DeviceTools::startHostChange(HostChange kind)
{
    // A change whose command is out waits for its answer (at most the answer wait); one
    // still connecting is replaced by this press.
    if (hostChangePending() && m_answerWait.isActive()) {
        Dialogs::instance().message(
            w->windowWidget(), QStringLiteral("A change is already waiting for the player's answer."));
        return;
    }
    const std::optional<quint16> port = network::portNumber(hostPort->text());
    if (!port) {
        Dialogs::instance().message(w->windowWidget(), network::kPortRangeMessage);
        return;
    }
    if (!hostChangeAllowed(kind))
        return;
    // The change takes the connection over: a remote-control connection ends here. The
    // remote tab's display is left as it stands; its keys work only on its own connection.
    if (m_link != Link::None)
        endHostChange();
    m_link = kind == HostChange::Name ? Link::HostName : Link::HostPassword;
    m_network.Tout = network::kCountdownStart;
    m_connection.start(network::decimalAddress(hostIP->text()), *port);
}

void DeviceTools::endHostChange()
{
    // The countdown or the wait for the answer of a host change is over: its label goes.
    if (hostChangePending())
        timeOutTXT->hide();
    m_link = Link::None;
    m_answerWait.stop();
    m_connection.close();
}

void DeviceTools::abandonHostChange()
{
    endHostChange();
    // Said from the event loop: the field may have been emptied in a socket's handler.
    QMetaObject::invokeMethod(
        this, [this] { Dialogs::instance().message(w->windowWidget(), kConnectionFailed); }, Qt::QueuedConnection);
}

void DeviceTools::hostChangeUnanswered()
{
    endHostChange();
    Dialogs::instance().message(w->windowWidget(), kNoAnswer);
}

// ---- the connection ----

void DeviceTools::tcpipConnect()
{
    const QString octets[]
        = { ipTextField1->text(), ipTextField2->text(), ipTextField3->text(), ipTextField4->text() };
    m_network.ipN = octets[0] + QLatin1Char('.') + octets[1] + QLatin1Char('.') + octets[2] + QLatin1Char('.')
        + octets[3];
    if (m_network.ipN == QLatin1String("...") || remotePortTextField->text().isEmpty()) {
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("IP Address or Remote Port cannot be blank!"));
        return;
    }
    const std::optional<quint16> port = network::portNumber(remotePortTextField->text());
    if (!port) {
        Dialogs::instance().message(w->windowWidget(), network::kPortRangeMessage);
        return;
    }
    if (hostChangePending())
        timeOutTXT->hide();
    m_answerWait.stop();
    m_link = Link::Remote;
    m_network.Tout = network::kCountdownStart;
    m_connection.start(network::decimalAddress(m_network.ipN), *port);
    displayStaticText->setText(QStringLiteral("Connecting..."));
    connectButton->setEnabled(false);
    disconnectButton->setEnabled(true);
}

void DeviceTools::tcpipDisconnect()
{
    showDisconnected();
    // An attempt of the remote tab ends too; a host change that is still connecting goes on.
    if (m_link == Link::Remote || m_connection.isConnected())
        endHostChange();
}

void DeviceTools::setRemoteControls(bool connected)
{
    connectButton->setEnabled(!connected);
    disconnectButton->setEnabled(connected);
    controlKeyGroupBox->setEnabled(connected);
    for (RemoteKeyCanvas *key : { volUpCanvas, stopCanvas, playCanvas, nextCanvas, pauseCanvas, repeatCanvas,
             muteCanvas, volDownCanvas })
        key->setEnabled(connected);
    commTextField->setEnabled(connected);
    sendCommButton->setEnabled(connected);
}

void DeviceTools::showDisconnected()
{
    displayStaticText->setText(QStringLiteral("Disconnected"));
    m_network.Tout = network::kCountdownStart;
    setRemoteControls(false);
}

void DeviceTools::Tmttimeout_Action()
{
    const bool remote = m_link == Link::Remote && w->ToolsTab() == ToolsTab::Remote;
    const bool host = hostChangePending() && w->ToolsTab() == ToolsTab::IpLocator && enabledChangeButton();
    if (!remote && !host)
        return; // counted while the owner's tab shows (and a Change button could retry)
    --m_network.Tout;
    if (remote)
        displayStaticText->setText(countdownText(m_network.Tout));
    else {
        timeOutTXT->setText(countdownText(m_network.Tout));
        timeOutTXT->show();
    }
    if (m_network.Tout > 0)
        return;

    m_connection.stopCountdown();
    // The question waits for the operator: it is asked once the tick's slot has returned.
    QMetaObject::invokeMethod(
        this, [this, remote] { askToRetry(remote); }, Qt::QueuedConnection);
}

void DeviceTools::askToRetry(bool remote)
{
    const bool retry = Dialogs::instance().question(w->windowWidget(), kRetryQuestion);
    m_network.Tout = network::kCountdownStart;
    // The answer is about an attempt still connecting. One that connected while the question
    // was shown goes on (a host change has written its command and waits for the answer);
    // one that ended meanwhile has shown its end.
    const bool stillConnecting = m_connection.state() == network::PlayerConnection::State::Connecting;
    if (remote) {
        if (m_link != Link::Remote || !stillConnecting)
            return;
        if (retry) {
            tcpipConnect();
        } else {
            endHostChange();
            showDisconnected();
        }
        return;
    }
    if (!hostChangePending() || !stillConnecting)
        return;
    endHostChange();
    // Yes presses the Change button that is enabled now, which makes a new change of its
    // own kind from the fields as they stand.
    if (QPushButton *button = retry ? enabledChangeButton() : nullptr)
        button->click();
}

void DeviceTools::TCPSocket1_Connected()
{
    if (m_link == Link::Remote) {
        displayStaticText->setText(QStringLiteral("Connected"));
        setRemoteControls(true);
    } else if (hostChangePending()) {
        // The command of the fields as they stand now; a change whose fields were emptied or
        // spoiled since its press is given up.
        const HostChange kind = m_link == Link::HostName ? HostChange::Name : HostChange::Password;
        if (!hostChangeAllowed(kind, true)) {
            endHostChange();
            return;
        }
        m_connection.write(network::hostChangeCommand(kind, hostPassword->text(), hostChangeValue(kind)));
        m_answerWait.start(); // written once; the change now waits for the answer
        timeOutTXT->setText(kWaitingForAnswer);
        timeOutTXT->show();
    }
}

void DeviceTools::TCPSocket1_Dropped(QAbstractSocket::SocketError error)
{
    if (m_link == Link::Remote) {
        m_link = Link::None;
        showDisconnected();
        displayStaticText->setText(QStringLiteral("Disconnected: ") + network::droppedReason(error));
    } else if (hostChangePending()) {
        hostChangeUnanswered(); // closed by the player before its answer
    }
}

void DeviceTools::TCPSocket1_DataAvailable(const QByteArray &data)
{
    m_network.inDataStr = QString::fromUtf8(data);
    const bool shown = data.size() < network::kMaxRemoteReply;
    if (m_link == Link::Remote) {
        if (shown)
            displayStaticText->setText(network::replyText(m_network.inDataStr));
        return;
    }
    if (!hostChangePending() || !m_answerWait.isActive())
        return; // no change waits for an answer
    // Any answer ends the change; one too long to show changes nothing else, and says so.
    // The connection is closed with the change, so the rest of a long answer is never read.
    const bool nameChange = m_link == Link::HostName;
    endHostChange();
    if (!shown) {
        Dialogs::instance().message(w->windowWidget(), kAnswerTooLong);
        return;
    }
    Dialogs::instance().message(w->windowWidget(), network::replyText(m_network.inDataStr));
    // The other tabs and pages keep the discovery socket closed.
    if (ipLocatorShows())
        discoverIP();
    if (nameChange) {
        hostNewName->clear();
    } else {
        hostPassword->clear();
        hostNewPassword->clear();
    }
}

// ---- keys and command line ----

void DeviceTools::pressKey(network::RemoteKey key)
{
    if (m_link != Link::Remote || !m_connection.isConnected())
        return;
    network::KeyFlags flags { m_network.pauseBool, m_network.repeatBool, m_network.muteBool };
    const network::KeyPress press = network::pressRemoteKey(key, m_network.headed, flags);
    displayStaticText->setText(press.text);
    m_connection.write(network::remoteCommand(m_network.headed, press.code));
    m_network.pauseBool = flags.pauseBool;
    m_network.repeatBool = flags.repeatBool;
    m_network.muteBool = flags.muteBool;
}

void DeviceTools::sendComm()
{
    if (m_link != Link::Remote || !m_connection.isConnected())
        return;
    const QString text = commTextField->text();
    if (hexRadioButton->isChecked()) {
        const std::optional<QByteArray> bytes = network::hexCommand(text);
        if (!bytes) {
            Dialogs::instance().message(w->windowWidget(), network::kHexFormMessage);
            return;
        }
        m_connection.write(*bytes);
    } else {
        m_connection.write(network::characterCommand(text, chrReturnCheckBox->isChecked()));
    }
    displayStaticText->setText(text);
}

void DeviceTools::chrRadioButton_Action()
{
    commTextField->clear();
    charHexLabel->setText(QStringLiteral("Send: Char"));
    chrReturnCheckBox->setEnabled(true);
}

void DeviceTools::hexRadioButton_Action()
{
    commTextField->clear();
    chrReturnCheckBox->setEnabled(false);
    chrReturnCheckBox->setChecked(false);
    charHexLabel->setText(QStringLiteral("Send: Hex"));
}

void DeviceTools::chrReturnCheckBox_Action()
{
    charHexLabel->setText(chrReturnCheckBox->isChecked() && chrRadioButton->isChecked()
            ? QStringLiteral("Send: Char R")
            : QStringLiteral("Send: Char"));
}

bool DeviceTools::commTextField_KeyDown(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_CapsLock || key == Qt::Key_AltGr)
        return false;
    const bool hex = hexRadioButton->isChecked();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool isBackspace = key == Qt::Key_Backspace;
    // A blank after each pair, before the key is judged.
    if (hex && !isReturn && commTextField->text().size() % 3 == 2 && !isBackspace) {
        commTextField->setText(commTextField->text() + QLatin1Char(' '));
        commTextField->setCursorPosition(int(commTextField->text().size()));
    }
    if (isReturn) {
        sendComm();
        return hex;
    }
    if (!hex) {
        // No key is taken from the field, Tab included: it goes into the text like any
        // other character instead of moving the focus on, which the line edit would do.
        const bool isTab = (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (!isTab)
            return false;
        commTextField->insert(QStringLiteral("\t"));
        return true;
    }
    const QString text = event->text();
    const QChar c = text.size() == 1 ? text.at(0) : QChar();
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) {
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("Caps Lock is off."));
        return true;
    }
    if (isBackspace || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
        return false;
    return true;
}

bool DeviceTools::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == commTextField) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Return sends the command instead of pressing the tab's default button.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            return commTextField_KeyDown(static_cast<QKeyEvent *>(event));
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace marlow2
