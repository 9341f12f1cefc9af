/*
 * A window-modal sheet that reports a connection error. Window1::ShowError creates a new sheet for
 * each error, and Set fills it, sizes it through fitMessage and opens it without blocking.
 * WA_DeleteOnClose makes the sheet free itself once it closes. OK, Escape and the window's own
 * close all lead to OKButton_Action, which m_done limits to one run. That action ends the socket
 * through a shell hook and resets the main window's pages. m_window is a QPointer, so a main
 * window that is already gone is skipped.
 */
#include "app/errorwin.h"

#include "app/shellhooks.h"
#include "app/window1.h"
#include "datalog/datalogpage.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/remotefilelist.h"
#include "core/clock.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/listbox.h"
#include "ui/wordbreaklayout.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace marlow2 {

namespace {

// The message's place as laid out (two lines), and the most it grows to for a long message
// (a list of failed items), within the room of the screen; beyond that it scrolls.
const QRect kMessageArea(73, 33, 216, 28);
// With a line spacing of 14 px, 300 px allows 300 / 14 = 21 message lines before listsBounded cuts
// the lists.
constexpr int kMostMessageHeight = 300;

// parent may be nullptr for a label handed to a scroll area, which then takes ownership of it.
QLabel *makeText(QWidget *parent, const QRect &geometry, int pixelSize, bool bold, bool multiLine)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    // Titles and messages come from servers: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(multiLine);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    setPixelFont(label, pixelSize, bold);
    return label;
}

} // namespace

ErrorWin::ErrorWin(Window1 *window)
    : QDialog(window, Qt::Sheet)
    , m_window(window)
{
    setObjectName(QStringLiteral("ErrorWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Error"));
    setFixedSize(303, 105);

    IconCanvas = new QLabel(this);
    IconCanvas->setObjectName(QStringLiteral("IconCanvas"));
    IconCanvas->setGeometry(12, 13, 48, 48);
    IconCanvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    IconCanvas->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(48, 48));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(214, 72, 69, 20);
    QFont buttonFont = OKButton->font();
    buttonFont.setPixelSize(12);
    OKButton->setFont(buttonFont);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &ErrorWin::OKButton_Action);

    TitleField = makeText(this, QRect(73, 11, 216, 19), 13, true, false);
    TitleField->setObjectName(QStringLiteral("TitleField"));
    // Horizontal scrolling is off and the widget is resizable, so the label's width follows the
    // area and only vertical scrolling is possible.
    m_messageArea = new QScrollArea(this);
    m_messageArea->setObjectName(QStringLiteral("messageArea"));
    m_messageArea->setGeometry(kMessageArea);
    m_messageArea->setFrameShape(QFrame::NoFrame);
    m_messageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_messageArea->setWidgetResizable(true);
    m_messageArea->setFocusPolicy(Qt::NoFocus);
    m_messageArea->viewport()->setAutoFillBackground(false);
    // MessageField has no parent here; setWidget reparents it into the scroll area.
    MessageField = makeText(nullptr, kMessageArea, 11, false, true);
    MessageField->setObjectName(QStringLiteral("MessageField"));
    m_messageArea->setWidget(MessageField);
    errorTime = makeText(this, QRect(12, 72, 196, 20), 11, false, false);
    errorTime->setObjectName(QStringLiteral("errorTime"));

    setTabOrder(OKButton, OKButton);
}

QString ErrorWin::longTimeText(const QTime &time)
{
    // The locale's long time form, without the time zone it may carry.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Removes a run of t's, optionally in parentheses, together with the whitespace around it; for
    // example, "h:mm:ss AP t" becomes "h:mm:ss AP" after the trim.
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?\\s*"));
    format = format.replace(zone, QStringLiteral(" ")).trimmed();
    return QLocale::system().toString(time, format);
}

void ErrorWin::Set(QWidget *parent, const QString &title, const QString &message,
    const QList<Dialogs::NameList> &lists, const QString &gap)
{
    const QDateTime now = Clock::instance().now();
    TitleField->setText(title);
    // The floor of 1 keeps the division below from dividing by zero.
    const int lineSpacing = std::max(1, MessageField->fontMetrics().lineSpacing());
    const Dialogs::BoundedText text = Dialogs::listsBounded(
        message, lists, gap, MessageField->font(), kMessageArea.width(), kMostMessageHeight / lineSpacing);
    MessageField->setText(text.shown);
    // A word wider than the message's line (a long reply of a server without a blank) breaks
    // within it rather than running past the sheet's edge.
    breakWordsWiderThanLine(MessageField);
    // Any details from an earlier Set are deleted first. New details exist only when the lists
    // were cut, and they hold the whole text.
    delete m_details;
    m_details = text.cut ? Dialogs::makeDetails(this, message, lists, gap, Dialogs::detailLines(parent)) : nullptr;
    errorTime->setText(QStringLiteral("Time: ") + longTimeText(now.time()));
    // The sheet moves to a different parent while keeping its window flags, so it becomes a sheet
    // on that window.
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags());
    // The sheet is sized before open(), so it appears at its final size.
    fitMessage();
    setWindowModality(Qt::WindowModal);
    open();
}

void ErrorWin::fitMessage()
{
    // A message longer than the laid-out two lines makes the sheet taller, so every line
    // shows; past kMostMessageHeight, or past the room of the screen, the message scrolls.
    // The details, when there are any, lie under the message across the sheet.
    const int details = m_details ? m_details->height() + 8 : 0;
    // room is the screen height minus the sheet's fixed parts (105 − 28 = 77 px) and minus the
    // details.
    const int room = Dialogs::screenRoom(parentWidget()).height() - (height() - m_messageArea->height()) - details;
    const int most = std::max(kMessageArea.height(), std::min(kMostMessageHeight, room));
    const int needed = std::min(MessageField->heightForWidth(kMessageArea.width()), most);
    // Worked example: a message that needs 70 px, with no details and a tall screen, gives grow =
    // 42, so the sheet becomes 303×147 with OK at y 114.
    const int grow = std::max(0, needed - kMessageArea.height());
    m_messageArea->setGeometry(kMessageArea.adjusted(0, 0, 0, grow));
    if (m_details) {
        // QRect::bottom() is 33 + 28 − 1 = 60, so the details start 8 px under the grown message
        // area and span the sheet minus 12-px margins.
        m_details->setGeometry(12, kMessageArea.bottom() + grow + 8, 303 - 24, m_details->height());
        m_details->show();
    }
    OKButton->move(214, 72 + grow + details);
    errorTime->move(12, 72 + grow + details);
    setFixedSize(303, 105 + grow + details);
}

void ErrorWin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Dialogs::keepWithinScreen(this);
}

void ErrorWin::reject()
{
    OKButton_Action();
}

void ErrorWin::OKButton_Action()
{
    // OK and a close or Escape can both reach this method; m_done keeps its effects to a single
    // run.
    if (m_done)
        return;
    m_done = true;
    // The main window is copied into a local before done(), and the rest of the method uses that
    // local.
    Window1 *w = m_window;
    // The disconnect hook may be unset, so it is tested before the call.
    if (w && w->shellHooks().mySocketDisconnect)
        w->shellHooks().mySocketDisconnect();
    done(QDialog::Accepted);
    if (!w)
        return;
    w->setMainPage(MainPage::Deploy);
    w->toolbar()->deployItem()->setChecked(true);
    // The player-files page and each of its controls may not exist yet, so each is checked before
    // use.
    if (PlayerFilesPage *files = w->ftp()->playerFilesPage()) {
        if (files->FileList)
            files->FileList->deleteAllRows();
        if (files->playerPortStaticText)
            files->playerPortStaticText->setText(QStringLiteral("Player Port:"));
    }
    if (DatalogPage *datalog = w->datalogPage())
        datalog->netFolderBtn->setText(QStringLiteral("Connect To Network"));
    if (PlayerFilesPage *files = w->ftp()->playerFilesPage(); files && files->UploadButton)
        files->UploadButton->setEnabled(true);
}

// The sheet is created on the heap with this window as its parent, and it deletes itself when it
// closes.
ErrorWin *Window1::ShowError(
    const QString &title, const QString &message, const QList<Dialogs::NameList> &lists, const QString &gap)
{
    auto *sheet = new ErrorWin(this);
    sheet->Set(this, title, message, lists, gap);
    return sheet;
}

} // namespace marlow2
