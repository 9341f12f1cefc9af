/*
 * Shows a small non-modal tool window where the operator types the name of a new remote folder. OK
 * stays disabled while the name is empty. Pressing OK passes the text to the player files page's
 * createDirectory(), which checks the name and sends the request. The window remains open
 * afterwards and deletes itself when closed.
 */
#include "playerfiles/newdirwin.h"

#include "ui/shell.h"
#include "playerfiles/playerfilespage.h"
#include "ui/fonts.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace marlow2 {

newDIRwin::newDIRwin(Shell *window)
    : QDialog(window->windowWidget(), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_w(window)
{
    setObjectName(QStringLiteral("newDIRwin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Create directory - Marlow 2"));
    setFixedSize(250, 123);
    // Non-modal, so the main window stays usable while this one is open.
    setModal(false);

    StaticText1 = new QLabel(
        QStringLiteral("Please enter the name of the directory\nwhich should be created:"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(12, 6, 228, 33);
    setPixelFont(StaticText1, 12);
    dirTextField = new QLineEdit(this);
    dirTextField->setObjectName(QStringLiteral("dirTextField"));
    dirTextField->setGeometry(12, 45, 226, 22);
    auto *separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Separator1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(0, 78, 250, 4);
    OKPushButton = new QPushButton(QStringLiteral("OK"), this);
    OKPushButton->setObjectName(QStringLiteral("OKPushButton"));
    OKPushButton->setGeometry(85, 89, 80, 22);
    OKPushButton->setDefault(true);
    // OK stays disabled until dirTextField_TextChange() finds a name.
    OKPushButton->setEnabled(false);

    // textChanged also fires on setText(), so OK follows the field however its text changes.
    connect(dirTextField, &QLineEdit::textChanged, this, &newDIRwin::dirTextField_TextChange);
    connect(OKPushButton, &QPushButton::clicked, this, &newDIRwin::OKPushButton_Action);

    // Centres the window on the primary screen's free area by moving its top-left by half its size
    // (125, 61); with no screen, it keeps its default place.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    dirTextField->setFocus();
}

void newDIRwin::dirTextField_TextChange()
{
    OKPushButton->setEnabled(!dirTextField->text().isEmpty());
}

void newDIRwin::OKPushButton_Action()
{
    if (!OKPushButton->isEnabled())
        return;
    // The window is not closed here; if the page refuses the name, the window stays open for
    // another try.
    m_w->playerFilesPage()->createDirectory(dirTextField->text());
}

} // namespace marlow2
