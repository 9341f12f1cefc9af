#include "playerfiles/progresswin.h"

#include "app/toolbar1.h"
#include "core/filetexts.h"
#include "core/visiblename.h"
#include "datalog/datalogpage.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/playerfilespage.h"
#include "ui/fonts.h"
#include "ui/shell.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace marlow2 {

namespace {

QLabel *makeField(QWidget *parent, const char *name, const QRect &geometry, int pixelSize, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    // Tasks and details carry file names and server texts: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setPixelFont(label, pixelSize, bold);
    return label;
}

} // namespace

ProgressWin::ProgressWin(QWidget *parent)
    : QDialog(parent, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressWin"));
    setWindowTitle(QStringLiteral("Progressing - Marlow 2"));
    setFixedSize(253, 123);

    AbortButton = new QPushButton(QStringLiteral("Cancel"), this);
    AbortButton->setObjectName(QStringLiteral("AbortButton"));
    AbortButton->setGeometry(167, 90, 69, 20);
    AbortButton->setAutoDefault(false);
    AbortButton->setDefault(false);
    setPixelFont(AbortButton, 12);
    connect(AbortButton, &QPushButton::clicked, this, &ProgressWin::AbortButton_Action);

    TaskField = makeField(this, "TaskField", QRect(15, 13, 222, 20), 13, true);
    ProgressField = makeField(this, "ProgressField", QRect(14, 35, 222, 20), 11, false);

    TransferBar = new QProgressBar(this);
    TransferBar->setObjectName(QStringLiteral("TransferBar"));
    TransferBar->setGeometry(14, 63, 222, 12);
    TransferBar->setTextVisible(false);
    TransferBar->setRange(0, 0); // an activity bar, no proportion

    TransferDetails = makeField(this, "TransferDetails", QRect(14, 88, 141, 20), 11, false);

    setTabOrder(AbortButton, TaskField);
    setTabOrder(TaskField, ProgressField);
    setTabOrder(ProgressField, TransferBar);
    setTabOrder(TransferBar, TransferDetails);
    AbortButton->setFocus();
}

void ProgressWin::Set(Shell *owner, FtpController *ftp)
{
    Parent = owner;
    m_ftp = ftp;
    if (owner && owner->windowWidget() != parentWidget())
        setParent(owner->windowWidget(), windowFlags());
    showAgain();
}

void ProgressWin::showAgain()
{
    if (isVisible())
        return;
    // The window blocks nothing by itself: an export or import holds the main window's
    // controls itself and leaves its close button to the quit guard (bundle/bundlerun.cpp);
    // FTP work holds them here.
    setWindowModality(Qt::NonModal);
    if (Parent && m_ftp && !m_ftp->bundleRunning())
        holdOwner(true);
    show();
}

void ProgressWin::holdOwner(bool hold)
{
    if (!hold) {
        for (const QPointer<QWidget> &held : std::as_const(m_held))
            if (held)
                held->setEnabled(true);
        m_held.clear();
        return;
    }
    Shell *w = Parent;
    if (!w || !m_held.isEmpty())
        return;
    // Everything of the main window (its menus too) but the way to the page's Disconnect,
    // which ends the connection whatever the server does.
    QList<QWidget *> toHold;
    if (QWidget *toolbar = w->toolbar())
        toHold << toolbar;
    if (QWidget *menus = w->menus())
        toHold << menus;
    QWidget *root = w->pagesArea();
    auto *keep = root ? root->findChild<QWidget *>(QStringLiteral("disconnectFTPButton")) : nullptr;
    if (keep) {
        for (QWidget *c = keep; c != root; c = c->parentWidget()) {
            for (QObject *o : c->parentWidget()->children()) {
                auto *sibling = qobject_cast<QWidget *>(o);
                if (sibling && sibling != c && !sibling->isWindow())
                    toHold << sibling;
            }
        }
    } else if (root) {
        toHold << root;
    }
    for (QWidget *x : std::as_const(toHold)) {
        if (x->testAttribute(Qt::WA_ForceDisabled))
            continue; // disabled already, and left so
        x->setEnabled(false);
        m_held << x;
    }
}

void ProgressWin::Update(const QString &task, const QString &detail)
{
    TaskField->setText(shownText(task));
    ProgressField->setText(shownText(detail));
    showAgain();
}

void ProgressWin::Transfer(double done, double total, double third)
{
    Q_UNUSED(third);
    if (total < done)
        TransferDetails->setText(sizeCount(done) + QStringLiteral(" transferred"));
    else
        TransferDetails->setText(sizeCount(done) + QStringLiteral(" of ") + sizeCount(total));
    showAgain();
}

void ProgressWin::Hide()
{
    hide();
    holdOwner(false);
    AbortButton->setEnabled(true);
    TaskField->clear();
    ProgressField->clear();
    TransferDetails->clear();
    TransferBar->setRange(0, 0);
    TransferBar->setValue(0);
}

void ProgressWin::AbortButton_Action()
{
    Shell *w = Parent;
    if (!w || !m_ftp) {
        hide();
        return;
    }
    if (m_ftp->bundleRunning()) {
        // The export or import stops its copy; the texts stay as they are.
        if (m_copyCancel)
            m_copyCancel();
        hide();
        return;
    }
    // Disabled before the abort: when the login was not finished the abort hides the
    // window at once, and that hide must leave Cancel enabled for the next use.
    AbortButton->setEnabled(false);
    m_ftp->AbortTransfer();
    m_ftp->endPending();
    if (PlayerFilesPage *page = m_ftp->playerFilesPage(); page && page->UploadButton)
        page->UploadButton->setEnabled(true);
    if (DatalogPage *datalog = w->datalogPage())
        datalog->openingStaticText->hide();
}

void ProgressWin::reject()
{
    if (AbortButton->isEnabled())
        AbortButton->click();
}

void ProgressWin::closeEvent(QCloseEvent *event)
{
    // Only the program closes this window (Window1 drops it after a protocol error).
    if (!property("closing").toBool()) {
        event->ignore();
        return;
    }
    holdOwner(false);
    Parent = nullptr;
    QDialog::closeEvent(event);
}

} // namespace marlow2
