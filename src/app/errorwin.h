#pragma once

// ErrorWin: the sheet that reports a failure of the FTP connection on the main window: a
// caution icon, the bold title, the message, the time of the error and "OK". A new sheet
// is made for every error (Window1::ShowError); it lives until its OK closes it. OK, Return,
// Enter and Escape all run OKButton_Action: the connection ends and the main window goes
// back to the Deploy page with the player-file controls reset.

#include "ui/dialogs.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QScrollArea;
class QTime;

namespace marlow2 {

class Window1;

class ErrorWin : public QDialog
{
    Q_OBJECT
public:
    explicit ErrorWin(Window1 *window);

    // Fills the sheet (title, message, "Time: " and now in the long time form) and shows
    // it window-modal on parent without waiting. lists (failed items, what an upload cut off
    // did) follow the message, each after gap, bounded as a message box bounds its lists: the
    // sheet names what fits and holds them whole in its details.
    void Set(QWidget *parent, const QString &title, const QString &message,
        const QList<Dialogs::NameList> &lists = {}, const QString &gap = QStringLiteral("\n"));
    void OKButton_Action();

    // Controls, named as laid out.
    QLabel *IconCanvas = nullptr;
    QPushButton *OKButton = nullptr;
    QLabel *TitleField = nullptr;
    QLabel *MessageField = nullptr;
    QLabel *errorTime = nullptr;

    // The system's long time form: hours, minutes and seconds in the user's format.
    static QString longTimeText(const QTime &time);

protected:
    // Escape and the window's own close are "OK".
    void reject() override;
    // Placed on its window, within the screen.
    void showEvent(QShowEvent *event) override;

private:
    // The sheet grows with a long message (up to a limit, then the message scrolls).
    void fitMessage();

    QScrollArea *m_messageArea = nullptr; // holds MessageField
    QWidget *m_details = nullptr; // the lines whole, when the message names only some
    QPointer<Window1> m_window;
    bool m_done = false;
};

} // namespace marlow2
