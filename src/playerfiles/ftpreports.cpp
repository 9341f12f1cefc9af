/*
 * Keeps the reports of the FTP connection's work and shows them one at a time from the event loop.
 * Each public call builds a Report, and add() appends it and posts showNext. showNext takes
 * reports in order and waits behind any message box already up. It runs step entries in place,
 * shows a sheet and then stops until that sheet is destroyed, or shows a message and goes on.
 * m_shown keeps two reports from being on the screen at once.
 */
#include "playerfiles/ftpreports.h"

#include "app/errorwin.h"
#include "core/targetfolder.h"
#include "core/visiblename.h"
#include "playerfiles/ftpsocket.h"
#include "ui/shell.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace marlow2 {

QList<Dialogs::NameList> leftBehindLists(const FTPQueue &finished)
{
    return leftBehindLists(finished.leftBehind());
}

QList<Dialogs::NameList> leftBehindLists(const QStringList &paths)
{
    // No paths gives no list at all; otherwise there is one list under the heading, with each path
    // reduced to its visible name.
    if (paths.isEmpty())
        return {};
    Dialogs::NameList list { leftBehindHeading(), {} };
    for (const QString &path : paths)
        list.names << visibleName(path);
    return { list };
}

FtpReports::FtpReports(Shell *window)
    : QObject(window->windowWidget())
    , m_w(window)
{ }

void FtpReports::sheet(const QString &title, const QString &message, const QString &windowTitle)
{
    sheet(title, message, QList<Dialogs::NameList>(), windowTitle);
}

void FtpReports::sheet(
    const QString &title, const QString &message, const QList<Dialogs::NameList> &lists, const QString &windowTitle)
{
    Report r;
    r.sheet = true;
    r.title = title;
    r.text = message;
    r.lists = lists;
    r.gap = QStringLiteral("\n\n");
    r.windowTitle = windowTitle;
    add(std::move(r));
}

void FtpReports::sheet(const QString &title, const QStringList &lines, const QList<Dialogs::NameList> &more)
{
    Report r;
    r.sheet = true;
    r.title = title;
    // The lines become a first list with no heading, ahead of more. The blank-line gap is set only
    // when more lists follow; otherwise showNext falls back to a single newline.
    r.lists = QList<Dialogs::NameList> { { QString(), lines } } + more;
    if (!more.isEmpty())
        r.gap = QStringLiteral("\n\n");
    add(std::move(r));
}

void FtpReports::replySheet(const QString &title, const FTPResponse &reply)
{
    // One line a line of the reply, so that the sheet shows what fits of a long one and holds
    // it whole in its details.
    QStringList lines;
    // A reply without separate lines gives its Text as the only line.
    for (const QString &line : reply.Lines.isEmpty() ? QStringList { reply.Text } : reply.Lines)
        lines << visibleLine(line);
    sheet(title, lines);
}

void FtpReports::message(
    const QString &text, const QString &informative, const QList<Dialogs::NameList> &lists, const QString &gap)
{
    Report r;
    r.text = text;
    r.informative = informative;
    r.lists = lists;
    r.gap = gap;
    add(std::move(r));
}

void FtpReports::notice(const QString &text, std::function<void()> then)
{
    Report r;
    r.text = text;
    r.caution = false;
    r.then = std::move(then);
    add(std::move(r));
}

void FtpReports::then(std::function<void()> step)
{
    Report r;
    r.step = true;
    r.then = std::move(step);
    add(std::move(r));
}

void FtpReports::add(Report report)
{
    m_waiting.append(std::move(report));
    // The queued call means that a report added inside a socket or timer handler shows only after
    // that handler returns. Each add posts a call; a call that finds m_shown set or nothing
    // waiting does nothing.
    QMetaObject::invokeMethod(this, &FtpReports::showNext, Qt::QueuedConnection);
}

void FtpReports::showNext()
{
    // self is checked after each message, since this object may be gone by the time the message
    // returns.
    const QPointer<FtpReports> self(this);
    while (self && !m_shown && !m_waiting.isEmpty()) {
        // A message the operator has not answered yet (the program's own, shown while this
        // report waited) is not covered: the report follows when it has gone.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // The destroyed handler is connected once per box, so repeated calls while the same
            // box is up do not stack up wake-ups.
            if (m_blocker != box) {
                m_blocker = box;
                connect(box, &QObject::destroyed, this,
                    [this] { QMetaObject::invokeMethod(this, &FtpReports::showNext, Qt::QueuedConnection); });
            }
            return;
        }
        Report r = m_waiting.takeFirst();
        if (r.step) {
            if (r.then)
                r.then();
            continue;
        }
        m_shown = true;
        if (r.sheet) {
            // The sheet does not wait: the next report comes when it has gone.
            ErrorWin *sheet
                = m_w->ShowError(r.title, r.text, r.lists, r.gap.isEmpty() ? QStringLiteral("\n") : r.gap);
            if (!r.windowTitle.isEmpty())
                sheet->setWindowTitle(r.windowTitle);
            // m_shown stays true for the sheet's whole life; only its destruction lets the next
            // report through.
            connect(sheet, &QObject::destroyed, this, [this] {
                m_shown = false;
                QMetaObject::invokeMethod(this, &FtpReports::showNext, Qt::QueuedConnection);
            });
            return;
        }
        Dialogs::MessageRequest request;
        request.text = r.text;
        request.informative = r.informative;
        request.lists = r.lists;
        request.listGap = r.gap.isEmpty() ? QStringLiteral("\n") : r.gap;
        request.icon = r.caution ? Dialogs::Icon::Caution : Dialogs::Icon::None;
        Dialogs::instance().showMessage(m_w->windowWidget(), request);
        if (!self)
            return;
        // After showMessage returns, m_shown is cleared and then runs before the loop takes the
        // next report.
        m_shown = false;
        if (r.then)
            r.then();
    }
}

} // namespace marlow2
