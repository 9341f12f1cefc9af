#pragma once

// ConnectWin: the dialog in which the operator says where the FTP connection goes: an
// address as four octets or a host name, the port, the user name and the password, and
// whether the other end is a player's own server ("Player") or the sync tool's server
// ("FTP Server"). Connect starts the login (FtpController::Start) and closes the dialog; Cancel
// closes it and goes back to the page the connection was wanted from.
//
// Every field's change is remembered at once in the main window (tempIP1..4, tempHost,
// tempPort, UnameStr, PwordStr), in memory only; the next opening fills the fields from
// them, except the password. The Connect button follows the field changed last: enabled
// when its text is not empty and the port is above 0 (a user-name change leaves it alone).

#include "network/networkstate.h"
#include "playerfiles/transferstate.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace marlow2 {

class OctetField;
class Shell;

class ConnectWin : public QDialog
{
    Q_OBJECT
public:
    // Creates the controls and runs the opening (the fields from the window's remembered
    // values, the mode radios from the page shown and the current mode).
    ConnectWin(Shell *window, TransferState &transfers, NetworkState &network);

    QPushButton *ConnectFtpButton = nullptr;
    QLabel *Canvas1 = nullptr;
    QPushButton *CancelFtpButton = nullptr;
    QLineEdit *PortField = nullptr;
    QLineEdit *UserField = nullptr;
    QLineEdit *PassField = nullptr;
    OctetField *ftpIPText1 = nullptr, *ftpIPText2 = nullptr, *ftpIPText3 = nullptr, *ftpIPText4 = nullptr;
    QRadioButton *ipRdButton = nullptr;
    QRadioButton *hostRdButton = nullptr;
    QLineEdit *hostTextField = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *zkRpRdButton = nullptr;
    QRadioButton *zkFtpRdButton = nullptr;

    // The host text built at Connect.
    QString ftpIPStr;

    void ConnectFtpButton_Action();
    void CancelFtpButton_Action();
    void ipRdButton_Action();
    void hostRdButton_Action();
    void zkRpRdButton_Action();
    void zkFtpRdButton_Action();
    // Selects a mode radio from code and runs its mode switch (also when it was on).
    void selectMode(bool serverMode);

protected:
    void reject() override; // Escape: Cancel

private:
    void EnableConnect(const QString &text);
    void Event_Open();

    Shell *m_w;
    TransferState &m_transfers;
    NetworkState &m_network; // the address last typed
    bool m_selectingMode = false;
};

} // namespace marlow2
