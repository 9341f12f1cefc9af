#pragma once

// FtpReports: how the work of the FTP connection is reported to the operator. A report is
// never shown inside the handler of a connection's event (a socket's or a timer's slot): a
// box that waits for the operator there would stop the socket's later replies until the
// time-out. Reports are kept and shown from the event loop once the handler has returned,
// one at a time, in order, so that no box covers another: the next one comes when the one
// on the screen has been answered (also a message of the program's own that was up first).
//
// Two kinds: an error sheet (ErrorWin, Shell::ShowError), whose OK ends the connection
// and resets the page, for a connection that failed or a request the server refused; and a
// message box with OK, after which the connection stays as it is, for work that ended
// without all of it done (an upload, a reboot request) and for the login change.

#include "ui/dialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace marlow2 {

class FTPQueue;
class Shell;
struct FTPResponse;

// The part files a queue's downloads left on this computer's medium (FTPQueue::leftBehind),
// as the list its report names them in, under the heading a deployment's and an export's
// report give theirs: no list when there are none.
QList<Dialogs::NameList> leftBehindLists(const FTPQueue &finished);
QList<Dialogs::NameList> leftBehindLists(const QStringList &paths);

class FtpReports : public QObject
{
public:
    explicit FtpReports(Shell *window);

    // An error sheet with title and message; windowTitle, when given, in place of the
    // sheet's own "Error" (a connection closed after the operator's Cancel is no error).
    void sheet(const QString &title, const QString &message, const QString &windowTitle = {});
    // The same with lists under the message, each after a blank line, bounded as a box
    // bounds its lists (what an upload cut off by the connection's end did).
    void sheet(const QString &title, const QString &message, const QList<Dialogs::NameList> &lists,
        const QString &windowTitle = {});
    // An error sheet whose message is a list of lines (the failed items of a queue), bounded
    // as a box bounds its lists, and more lists after a blank line.
    void sheet(const QString &title, const QStringList &lines, const QList<Dialogs::NameList> &more = {});
    // An error sheet with title and a server's reply: the reply's lines as far as the sheet
    // shows them (bounded as a box bounds its lists), the whole reply in its details when
    // they do not all show.
    void replySheet(const QString &title, const FTPResponse &reply);
    // A message box (caution icon, OK); lists under informative, each after gap, as the box
    // bounds them (Dialogs::MessageRequest::lists).
    void message(const QString &text, const QString &informative, const QList<Dialogs::NameList> &lists = {},
        const QString &gap = QStringLiteral("\n"));
    // The login change's box: no icon.
    void notice(const QString &text, std::function<void()> then = {});
    // step runs from the event loop once every report before it has been answered, before any
    // report after it is shown: work whose own boxes are not to cover a report (the opening of
    // fetched logs, which may say that a file is not a log).
    void then(std::function<void()> step);

    // A report waits or is on the screen.
    bool pending() const { return m_shown || !m_waiting.isEmpty(); }

private:
    struct Report
    {
        bool sheet = false;
        QString title, text, informative, windowTitle;
        QList<Dialogs::NameList> lists; // a message's lists; a sheet's lines
        QString gap;
        bool caution = true;
        std::function<void()> then;
        bool step = false; // no box: then runs in its turn
    };
    void add(Report report);
    void showNext();

    Shell *m_w;
    QList<Report> m_waiting;
    bool m_shown = false;
    QPointer<QWidget> m_blocker; // a box up when a report came, which it waits for
};

} // namespace marlow2
