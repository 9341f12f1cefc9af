#pragma once

// ProgressWin: the small sheet over the main window that shows what a long piece of work
// is doing: the FTP client's operations, export and import. A bold task line, a detail
// line, an activity bar, the bytes transferred and "Cancel".
//
// The FTP controller owns the one instance (TransferState::myProgress) and drives it through
// FtpController::ShowProgress and FtpController::CloseProgress. Cancel during an export or
// import runs the copy's cancel (setCopyCancel) and hides the window; otherwise it is the
// FTP side of Cancel (FtpController::AbortTransfer).

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace marlow2 {

class FtpController;
class Shell;

class ProgressWin : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressWin(QWidget *parent = nullptr);

    // Shows the window as a sheet of the shell's window, whose FTP work (ftp) Cancel works on
    // from then on.
    void Set(Shell *owner, FtpController *ftp);
    // What Cancel does while an export or import copies (empty: nothing but the hide).
    void setCopyCancel(std::function<void()> cancel) { m_copyCancel = std::move(cancel); }
    // Sets the task and detail lines; shows the window when it is hidden.
    void Update(const QString &task, const QString &detail);
    // The transfer line: "<done> of <total>", or "<done> transferred" when total is less
    // than done (no size known); shows the window when it is hidden.
    void Transfer(double done, double total, double third = 0);
    // Hides the window, enables Cancel and clears every field, ready for the next use.
    void Hide();
    void AbortButton_Action();

    // Controls, named as laid out.
    QLabel *TaskField = nullptr;
    QLabel *ProgressField = nullptr;
    QProgressBar *TransferBar = nullptr;
    QLabel *TransferDetails = nullptr;
    QPushButton *AbortButton = nullptr;

protected:
    // Escape presses Cancel; the window has no close button of its own.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showAgain();
    // While FTP work shows here, the main window's pages, toolbar and menus take no input,
    // but for the page's Disconnect; false gives back what it held.
    void holdOwner(bool hold);

    Shell *Parent = nullptr;
    QPointer<FtpController> m_ftp;
    std::function<void()> m_copyCancel;
    QList<QPointer<QWidget>> m_held;
};

} // namespace marlow2
