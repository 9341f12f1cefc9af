// The quit guard: every way of closing the main window asks about an unsaved playlist and
// then an unsaved project, each on its own page, before the window may close. While a
// deployment, an export or an import copies, it asks only whether to stop the copy.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/shellhooks.h"
#include "app/window1.h"
#include "bundle/bundlerun.h"
#include "deploy/deploypage.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/progresswin.h"
#include "playlist/playlistcolumns.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace marlow2 {

namespace {

// Brings a document's page to the front before its question: the marker, the page, the
// page's toolbar item and the title, and nothing else of the toolbar's page switching.
void showQuestionPage(Window1 &w, int marker, int mainPage, QAction *item, const QString &header)
{
    w.moveMarker(marker);
    w.setMainPage(mainPage);
    item->setChecked(true);
    w.setTitle(header + kTitleSuffix);
}

QString closingQuestion(const QString &name)
{
    return QStringLiteral("Do you want to save changes to \"") + name + QStringLiteral("\" before closing ?");
}

} // namespace

bool Window1::askToSaveBeforeClosing()
{
    App &app = *m_app;
    // Both tests are decided before the first question.
    const bool playlistUnsaved = app.playlistUnsaved();
    const bool projectUnsaved = app.projectUnsaved();

    if (playlistUnsaved) {
        showQuestionPage(*this, 212, MainPage::Playlist, Toolbar1->editPlaylistItem(), app.pllHeader);
        if (!app.askToSavePlaylist(
                    1, false, closingQuestion(m_storePlaylistListbox->cell(0, PlaylistRowColumn::Name)))
                 .mayGoOn())
            return false; // cancelled, or the save did not complete
    }

    if (projectUnsaved) {
        showQuestionPage(*this, 287, MainPage::Schedule, Toolbar1->scheduleItem(), app.prjHeader);
        if (!app.askToSaveProject(1, closingQuestion(app.prjTempHeader)).mayGoOn())
            return false; // cancelled, or the save did not complete
    }
    return true;
}

bool Window1::holdCloseForCopy()
{
    if (!copyRunning())
        return false;
    if (m_stopForClose)
        return true; // the copy is stopping; the window closes once it has ended
    const bool deploying = deployBusy();
    const QString what = deploying ? QStringLiteral("deployment")
        : m_bundle.exportBool      ? QStringLiteral("export")
                                   : QStringLiteral("import");
    Dialogs::MessageRequest question;
    question.text = QStringLiteral("The ") + what
        + QStringLiteral(" is still copying files. Do you want to stop it and quit?");
    question.informative = QStringLiteral("The files it has not copied yet will not be written.");
    question.icon = Dialogs::Icon::Caution;
    question.buttons = { QStringLiteral("Yes"), QStringLiteral("No") };
    question.defaultButton = 1;
    question.escapeButton = 1;
    const bool stop = Dialogs::instance().showMessage(this, question) == 0;
    if (!copyRunning())
        return !stop; // it ended while the question was shown
    if (!stop) {
        showCopyProgress();
        return true;
    }
    // The copy's own stop, which reports what was not written; then the close again.
    const QString reason = QStringLiteral("the program is closing");
    const auto closeAgain = [this] {
        m_stopForClose = false;
        close();
    };
    const auto once = Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection);
    if (deploying) {
        m_stopForClose = true;
        connect(m_deployPage, &DeployPage::runFinished, this, closeAgain, once);
        m_deployPage->stopRun(reason);
    } else if (BundleRun *run = BundleRun::of(this)) {
        m_stopForClose = true;
        connect(run, &BundleRun::done, this, closeAgain, once);
        run->stop(reason);
    }
    return true;
}

bool Window1::holdCloseForTransfer()
{
    const auto running = [this] {
        return m_transfers.mySocket && !m_transfers.mySocket->IsIdle() && m_transfers.myProgress
            && m_transfers.myProgress->isVisible();
    };
    if (!running())
        return false;
    Dialogs::MessageRequest question;
    question.text
        = QStringLiteral("The transfer with the player is still running. Do you want to stop it and quit?");
    question.informative = QStringLiteral("A file it is sending or receiving now is left cut short.");
    question.icon = Dialogs::Icon::Caution;
    question.buttons = { QStringLiteral("Yes"), QStringLiteral("No") };
    question.defaultButton = 1;
    question.escapeButton = 1;
    const bool stop = Dialogs::instance().showMessage(this, question) == 0;
    // Yes goes on to close (the connection is closed with the window); a transfer that
    // ended while the question was shown leaves nothing to stop.
    return !stop && running();
}

void Window1::showCopyProgress()
{
    if (deployBusy()) {
        if (MainPage() != MainPage::Deploy) {
            moveMarker(398);
            setMainPage(MainPage::Deploy);
            Toolbar1->deployItem()->setChecked(true);
        }
    } else if (m_transfers.myProgress) {
        m_transfers.myProgress->show();
        m_transfers.myProgress->raise();
    }
}

bool Window1::Event_CancelClose()
{
    // No save question while a copy runs: a save would write files the copy may be reading.
    if (holdCloseForCopy() || holdCloseForTransfer())
        return true;
    // A logout's answers serve only the close with which that session ends the program;
    // any other close request (the logout did not happen after all) asks from the start.
    const bool approved = m_closeApproved && m_sessionEnding;
    m_closeApproved = false;
    if (!approved && !askToSaveBeforeClosing())
        return true;

    App &app = *m_app;
    if (app.hasChooseBox())
        app.chooseBox()->closeForQuit();
    if (m_shellHooks.closeConnectWin)
        m_shellHooks.closeConnectWin();
    if (m_shellHooks.closeUDPSocket1)
        m_shellHooks.closeUDPSocket1();
    return false;
}

bool Window1::approveSessionEnd(bool allowsInteraction)
{
    // A copy is not cut short by a logout: the session is told that the program cannot
    // quit now, and the copy goes on.
    if (copyRunning()) {
        m_closeApproved = false;
        return false;
    }
    if (!allowsInteraction)
        return true;
    // Every logout asks from the first question: one asked before did not happen.
    m_closeApproved = askToSaveBeforeClosing();
    if (m_closeApproved)
        QCoreApplication::instance()->installEventFilter(this);
    return m_closeApproved;
}

bool Window1::eventFilter(QObject *watched, QEvent *event)
{
    // The session ends the program by a quit event to the application, which closes its
    // windows: while it is handled, the close is the one the logout approved.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !m_sessionEnding) {
        const QPointer<Window1> self(this);
        m_sessionEnding = true;
        watched->event(event);
        if (self)
            m_sessionEnding = false;
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace marlow2
