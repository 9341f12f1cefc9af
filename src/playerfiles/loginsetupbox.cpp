/*
 * Builds the login sheet as a fixed 422 by 250 window-modal dialog and checks what is typed as it
 * is typed. A current user name that matches the connection's, ignoring letter case, unlocks the
 * new user name. A current password that matches exactly unlocks the new and confirmed passwords.
 * The new name and password are copied into the shared transfer state on each edit, and Change
 * hands over to the player files page's ChangeLoginSetup(), which reads them from there. Only the
 * two buttons close the sheet.
 */
#include "playerfiles/loginsetupbox.h"

#include "ui/shell.h"
#include "playerfiles/playerfilespage.h"
#include "ui/fonts.h"
#include "ui/pictures.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace marlow2 {

namespace {

// Every field shares the x position 173, the width 233 and the 32-character limit; only its top,
// masking and starting state differ.
QLineEdit *makeField(QWidget *parent, const char *name, int top, bool masked, bool enabled)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(173, top, 233, 22);
    field->setMaxLength(32);
    if (masked)
        field->setEchoMode(QLineEdit::Password);
    field->setEnabled(enabled);
    return field;
}

} // namespace

LoginSetupBox::LoginSetupBox(Shell *window, TransferState &transfers)
    : QDialog(window->windowWidget(), Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_w(window)
    , m_transfers(transfers)
{
    setObjectName(QStringLiteral("LoginSetupBox"));
    // done() deletes the sheet; the page clears its pointer on finished().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Login Setup - Marlow 2"));
    setFixedSize(422, 250);
    // Only the main window is blocked, so the sheet stays tied to it.
    setWindowModality(Qt::WindowModal);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(0, 0, 157, 250);
    Canvas1->setPixmap(Pictures::get(QStringLiteral("setupLogin")));
    const struct
    {
        const char *name;
        const char *text;
        QRect r;
    } labels[] = {
        { "StaticText1", "Current Username:", QRect(173, 0, 148, 20) },
        { "StaticText2", "Current Password:", QRect(173, 42, 148, 20) },
        { "StaticText3", "New Username:", QRect(173, 84, 121, 20) },
        { "StaticText4", "New Password:", QRect(173, 126, 121, 20) },
        { "StaticText5", "Confirmed Password:", QRect(173, 169, 167, 20) },
    };
    for (const auto &l : labels) {
        auto *label = new QLabel(QString::fromLatin1(l.text), this);
        label->setObjectName(QString::fromLatin1(l.name));
        label->setGeometry(l.r);
        setPixelFont(label, 0, true);
    }
    CurrentUsernameTextField = makeField(this, "CurrentUsernameTextField", 19, false, true);
    CurrentPasswordTextField = makeField(this, "CurrentPasswordTextField", 61, true, true);
    // The new fields start disabled and open only once the current user name or password matches.
    NewUsernameTextField = makeField(this, "NewUsernameTextField", 104, false, false);
    NewPasswordTextField = makeField(this, "NewPasswordTextField", 147, true, false);
    ConfirmedTextField = makeField(this, "ConfirmedTextField", 190, true, false);

    ChangeButton = new QPushButton(QStringLiteral("Change"), this);
    ChangeButton->setObjectName(QStringLiteral("ChangeButton"));
    ChangeButton->setGeometry(331, 220, 75, 20);
    // Change starts disabled until applyChangeRule() allows it; as the default button it takes
    // Return, while Cancel never does.
    ChangeButton->setEnabled(false);
    ChangeButton->setDefault(true);
    CancelSetupButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelSetupButton->setObjectName(QStringLiteral("CancelSetupButton"));
    CancelSetupButton->setGeometry(246, 220, 75, 20);
    CancelSetupButton->setAutoDefault(false);

    setTabOrder(CurrentUsernameTextField, CurrentPasswordTextField);
    setTabOrder(CurrentPasswordTextField, NewUsernameTextField);
    setTabOrder(NewUsernameTextField, NewPasswordTextField);
    setTabOrder(NewPasswordTextField, ConfirmedTextField);
    setTabOrder(ConfirmedTextField, ChangeButton);
    setTabOrder(ChangeButton, CancelSetupButton);

    // textEdited fires only on typing, not on setText(), so only the operator's input drives these
    // checks.
    connect(CurrentUsernameTextField, &QLineEdit::textEdited, this,
        &LoginSetupBox::CurrentUsernameTextField_TextChange);
    connect(CurrentPasswordTextField, &QLineEdit::textEdited, this,
        &LoginSetupBox::CurrentPasswordTextField_TextChange);
    connect(
        NewUsernameTextField, &QLineEdit::textEdited, this, &LoginSetupBox::NewUsernameTextField_TextChange);
    connect(
        NewPasswordTextField, &QLineEdit::textEdited, this, &LoginSetupBox::NewPasswordTextField_TextChange);
    connect(ConfirmedTextField, &QLineEdit::textEdited, this, &LoginSetupBox::ConfirmedTextField_TextChange);
    connect(ChangeButton, &QPushButton::clicked, this, &LoginSetupBox::ChangeButton_Action);
    connect(CancelSetupButton, &QPushButton::clicked, this, &LoginSetupBox::CancelSetupButton_Action);
    CurrentUsernameTextField->setFocus();
}

// The user name is compared without regard to letter case; the passwords compare exactly:
// a password that differs in letter case is another password.
void LoginSetupBox::CurrentUsernameTextField_TextChange()
{
    // For example, with UnameStr "Admin", typing "admin" enables the new user name field.
    NewUsernameTextField->setEnabled(
        CurrentUsernameTextField->text().compare(m_transfers.UnameStr, Qt::CaseInsensitive) == 0);
}

void LoginSetupBox::CurrentPasswordTextField_TextChange()
{
    // The password must match exactly: with "Pass1" stored, "pass1" leaves both new password
    // fields disabled.
    const bool match = CurrentPasswordTextField->text() == m_transfers.PwordStr;
    NewPasswordTextField->setEnabled(match);
    ConfirmedTextField->setEnabled(match);
}

void LoginSetupBox::applyChangeRule()
{
    // For example, new password "ab" with confirmation "ab" enables Change; "AB" or an empty new
    // user name does not.
    ChangeButton->setEnabled(!NewUsernameTextField->text().isEmpty()
        && !NewPasswordTextField->text().isEmpty()
        && ConfirmedTextField->text() == NewPasswordTextField->text());
}

void LoginSetupBox::NewUsernameTextField_TextChange()
{
    applyChangeRule();
    // Stored on every edit, because ChangeLoginSetup() reads the new user name from the shared
    // state, not from this field.
    m_transfers.newUnameStr = NewUsernameTextField->text();
}

void LoginSetupBox::NewPasswordTextField_TextChange()
{
    applyChangeRule();
    m_transfers.newPwordStr = NewPasswordTextField->text();
}

void LoginSetupBox::ConfirmedTextField_TextChange()
{
    applyChangeRule();
}

void LoginSetupBox::ChangeButton_Action()
{
    // A call while Change is disabled does nothing.
    if (!ChangeButton->isEnabled())
        return;
    // Disabled while the change runs, so a second press meanwhile does nothing.
    ChangeButton->setEnabled(false);
    Shell *w = m_w;
    // Refused changes (line breaks, a busy or closed connection) keep the dialog open.
    if (!w->playerFilesPage()->ChangeLoginSetup()) {
        // When the change is refused, Change is enabled again only as far as the fields still
        // allow.
        applyChangeRule();
        return;
    }
    // The sheet closes and deletes itself only when the page has taken the change.
    done(QDialog::Accepted);
}

void LoginSetupBox::CancelSetupButton_Action()
{
    done(QDialog::Rejected);
}

// Left empty so that Escape does not close the sheet; Cancel calls done() directly and bypasses
// it.
void LoginSetupBox::reject() { }

} // namespace marlow2
