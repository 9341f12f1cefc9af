#pragma once

// DeviceTools: the "IP Locator" and "ZK Remote" tabs of the Tools page (ToolsTab 3 and 4
// of TabPanel2) and what they do: the discovery of players and the device list, the host
// name and password change, and the remote control of one player.
//
// Both tabs share one TCP connection (TCPSocket1 in PlayerConnection) and the window's
// countdown timer Tmttimeout. Whoever starts a connection last owns it: the remote tab
// (Connect, a double-click on a device) or a host change (its "Change" button). The owner
// is held explicitly, so a tick, a reply or a dropped connection goes to the operation
// that made the connection:
// - remote tab: Connecting (countdown in the display line, counted while the tab shows),
//   Connected (keys and command line enabled), Disconnected. A connection the player
//   closes or resets, or a socket error, returns it to Disconnected, with the reason after
//   it in the display line.
// - host change: connecting (countdown in timeOutTXT, counted while the IP Locator tab
//   shows and a Change button is enabled), then the command is built from the fields as
//   they stand and written once, and the player's answer is awaited for at most
//   answerWait(), with timeOutTXT saying so; any answer ends the change, a short one is
//   shown, runs a new discovery when the IP Locator tab shows, and empties the fields of
//   that change; one too long to show ends it with a message that says so (the rest of it
//   is never read). No answer in that time, or the connection closed before it, ends the
//   change with the message that the player did not answer. A press while the answer is
//   awaited is refused; a press while connecting replaces the attempt; emptying a field
//   the change needs (a deselection of the device row empties the address) while it
//   connects ends it with "Connection failed", so no count stays on the screen.
// When the countdown reaches 0 it asks whether to try again: on the remote tab Yes makes a
// new attempt from 11; on the IP Locator tab Yes presses the Change button that is enabled
// (the host name's first). No ends the attempt. The answer counts only for an attempt that
// is still connecting when the question closes: one that connected, or ended, while it was
// shown is left as it is, so no command is written twice.
//
// Every control carries its name as its object name.

#include "network/devicemessages.h"
#include "network/discoverysocket.h"
#include "network/networkstate.h"
#include "network/playerconnection.h"

#include <QHash>
#include <QLabel>
#include <QObject>
#include <QSet>
#include <QTimer>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;

namespace marlow2 {

class ListBox;
class OctetField;
class Shell;

// A picture key of the remote: normal, hover and pressed pictures; pressed() on a press
// of the left button.
class RemoteKeyCanvas : public QLabel
{
    Q_OBJECT
public:
    RemoteKeyCanvas(const QString &pictureStem, QWidget *parent = nullptr);
    // The picture shown: 1 normal, 2 hover, 3 pressed.
    int pictureState() const { return m_state; }

Q_SIGNALS:
    void pressed();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showPicture(int state);

    QString m_stem;
    int m_state = 1;
};

class DeviceTools : public QObject
{
    Q_OBJECT
public:
    DeviceTools(Shell *w, NetworkState &network);

    // ---- IP Locator tab (ToolsTab 3) ----
    QFrame *Separator27;
    QLabel *StaticText43;
    QLabel *Canvas8;
    QLabel *doubleClickInfo;
    ListBox *ipListbox;
    QLabel *devicesText;
    // Says how many more players answered than the list shows, and replies lost.
    QLabel *unlistedText;
    QPushButton *discoverButton;
    QGroupBox *hostNameGroupBox;
    QLineEdit *hostIP;
    QLineEdit *hostPassword;
    QLabel *StaticText48;
    QLabel *StaticText50;
    QLineEdit *hostNewName;
    QLineEdit *hostNewPassword;
    QLabel *StaticText51;
    QLabel *StaticText52;
    QLineEdit *hostPort;
    QLabel *StaticText49;
    QPushButton *changeHostNameButton;
    QPushButton *changeNewPasswordButton;
    QLabel *timeOutTXT;

    // ---- ZK Remote tab (ToolsTab 4) ----
    QGroupBox *advancedGroupBox;
    QLineEdit *commTextField;
    QCheckBox *chrReturnCheckBox;
    QRadioButton *chrRadioButton;
    QRadioButton *hexRadioButton;
    QPushButton *sendCommButton;
    QGroupBox *controlGroupBox;
    QFrame *RoundRectangle1;
    QLabel *displayStaticText;
    QLabel *charHexLabel;
    QLabel *connectLabel;
    QLabel *playerLabel;
    QPushButton *connectButton;
    QPushButton *disconnectButton;
    QGroupBox *controlKeyGroupBox;
    RemoteKeyCanvas *volUpCanvas;
    RemoteKeyCanvas *stopCanvas;
    RemoteKeyCanvas *playCanvas;
    RemoteKeyCanvas *nextCanvas;
    RemoteKeyCanvas *pauseCanvas;
    RemoteKeyCanvas *repeatCanvas;
    RemoteKeyCanvas *muteCanvas;
    RemoteKeyCanvas *volDownCanvas;
    QGroupBox *setupGroupBox;
    OctetField *ipTextField1;
    QLineEdit *remotePortTextField;
    QLabel *StaticText21;
    QLabel *StaticText44;
    OctetField *ipTextField2;
    OctetField *ipTextField3;
    OctetField *ipTextField4;
    QLabel *d1txt;
    QLabel *d1txt1;
    QLabel *d1txt2;
    QFrame *Separator28;
    QLabel *StaticText45;
    QLabel *Canvas9;

    network::DiscoverySocket &UDPSocket1() { return m_discovery; }
    network::PlayerConnection &connection() { return m_connection; }

    // ---- discovery and the device list ----
    void discoverIP();
    void ipListbox_Change();
    void ipListbox_DoubleClick();

    // ---- host change ----
    void changeHostNameButton_Action();
    void changeNewPasswordButton_Action();
    // True from a change's press until its answer, or until its connection ends.
    bool hostChangePending() const { return m_link == Link::HostName || m_link == Link::HostPassword; }
    // Runs from the write of a host change command until its answer; at its end (11 s) the
    // change is given up.
    QTimer &answerWait() { return m_answerWait; }
    QTimer &remoteCountdown() { return m_tmttimeout; }

    // ---- remote connection ----
    void tcpipConnect();
    void tcpipDisconnect();
    void Tmttimeout_Action();
    // The countdown ran out: asks whether to try again (remote: for the remote tab, else for
    // the host change) and goes on as answered.
    void askToRetry(bool remote);

    // ---- keys and command line ----
    void pressKey(network::RemoteKey key);
    void sendComm();

private:
    enum class Link { None, Remote, HostName, HostPassword };

    void buildIpLocatorTab(QWidget *page);
    void buildRemoteTab(QWidget *page);
    void wire();

    void UDPSocket1_Reply(const QString &sender, const QByteArray &payload);
    void UDPSocket1_Error(int code);
    void UDPSocket1_Lost(quint32 lost);
    // Empties the device list with what it knows of its rows.
    void deleteAllDeviceRows();
    void showUnlisted();
    // The Tools page shows its IP Locator tab.
    bool ipLocatorShows() const;
    void applyEnablingRule();
    void hostFieldEdited();
    // The Change button that a retry presses: the host name's when it is enabled, else the
    // password's when it is; none when both are disabled.
    QPushButton *enabledChangeButton() const;
    // The new host name or the new password, as kind says.
    QString hostChangeValue(network::HostChange kind) const;
    // True when the fields make a command of kind now: the password and the new name or
    // password are filled and hold no ":" or control character (else the refusal is shown;
    // with tellLater, once the slot that asks has returned).
    bool hostChangeAllowed(network::HostChange kind, bool tellLater = false);
    void startHostChange(network::HostChange kind);
    // Ends the host change (its label hidden, the connection closed), silently.
    void endHostChange();
    // Ends the host change that is still connecting and says that the connection failed.
    void abandonHostChange();
    // Ends the host change whose command is out and says that the player did not answer.
    void hostChangeUnanswered();

    void TCPSocket1_Connected();
    void TCPSocket1_Dropped(QAbstractSocket::SocketError error);
    void TCPSocket1_DataAvailable(const QByteArray &data);
    void setRemoteControls(bool connected);
    // The remote tab at rest: "Disconnected", the countdown back at its start, keys off.
    void showDisconnected();

    void chrRadioButton_Action();
    void hexRadioButton_Action();
    void chrReturnCheckBox_Action();
    bool commTextField_KeyDown(QKeyEvent *event);
    bool eventFilter(QObject *watched, QEvent *event) override;

    Shell *w;
    NetworkState &m_network;
    network::DiscoverySocket m_discovery;
    // The remote-control connect countdown (1000 ms, repeating), before the connection
    // that counts with it.
    QTimer m_tmttimeout;
    // The row of each listed address; the addresses that answered while the list was full
    // (as numbers); the replies the system dropped in this discovery.
    QHash<QString, QTreeWidgetItem *> m_deviceRows;
    QSet<quint32> m_unlisted;
    quint32 m_lostReplies = 0;
    network::PlayerConnection m_connection;
    Link m_link = Link::None;
    QTimer m_answerWait;
};

} // namespace marlow2
