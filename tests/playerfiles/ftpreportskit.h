#pragma once

// What the GUI tests of the FTP side share: the error sheets of the connection's reports,
// as they stand or taken as they come.

#include "app/errorwin.h"
#include "app/window1.h"
#include "playerfiles/ftpreports.h"

#include <QLabel>
#include <QTest>

namespace marlow2::test {

// The error sheets on show.
inline QList<ErrorWin *> visibleSheets(Window1 *w)
{
    QList<ErrorWin *> out;
    for (ErrorWin *sheet : w->findChildren<ErrorWin *>()) {
        if (sheet->isVisible())
            out << sheet;
    }
    return out;
}

// The first error sheet on show, or none.
inline ErrorWin *errorSheet(Window1 *w)
{
    const QList<ErrorWin *> shown = visibleSheets(w);
    return shown.isEmpty() ? nullptr : shown.first();
}

// The error sheets shown, each as its title (and ": " and its message, withMessages), each
// closed as it comes: reports come from the event loop, one at a time, until none waits.
inline QStringList takeSheets(Window1 *w, bool withMessages = true)
{
    QStringList out;
    const bool settled = QTest::qWaitFor(
        [&] {
            for (ErrorWin *e : w->findChildren<ErrorWin *>()) {
                out << e->TitleField->text()
                        + (withMessages ? QStringLiteral(": ") + e->MessageField->text() : QString());
                e->setParent(nullptr);
                e->deleteLater();
            }
            return !w->transferState().ftpReports->pending();
        },
        10000);
    if (!settled)
        out << QStringLiteral("<a report is still waiting>");
    return out;
}

} // namespace marlow2::test
