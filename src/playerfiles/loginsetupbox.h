#pragma once

// LoginSetupBox: the sheet that changes the FTP login of the connected player. The current
// user name and password must equal those of the connection (exactly, letter case
// included); the new password is typed twice and must be confirmed exactly. Change writes
// usr.kp4 and pwd.kp4 and sends them to the player's root folder.

#include "playerfiles/transferstate.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace marlow2 {

class Shell;

class LoginSetupBox : public QDialog
{
    Q_OBJECT
public:
    LoginSetupBox(Shell *window, TransferState &transfers);

    QLabel *Canvas1 = nullptr;
    QLineEdit *CurrentUsernameTextField = nullptr;
    QLineEdit *CurrentPasswordTextField = nullptr;
    QLineEdit *NewUsernameTextField = nullptr;
    QLineEdit *NewPasswordTextField = nullptr;
    QLineEdit *ConfirmedTextField = nullptr;
    QPushButton *ChangeButton = nullptr;
    QPushButton *CancelSetupButton = nullptr;

    void CurrentUsernameTextField_TextChange();
    void CurrentPasswordTextField_TextChange();
    void NewUsernameTextField_TextChange();
    void NewPasswordTextField_TextChange();
    void ConfirmedTextField_TextChange();
    void ChangeButton_Action();
    void CancelSetupButton_Action();

protected:
    void reject() override; // no way out but the two buttons

private:
    void applyChangeRule();

    Shell *m_w;
    TransferState &m_transfers;
};

} // namespace marlow2
