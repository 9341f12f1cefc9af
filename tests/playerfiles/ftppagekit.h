#pragma once

// What the GUI tests of the player-file page against an FTP server share: the window shown,
// the page logged in through its connect dialog as the operator does, the rows of the upload
// list, and the waits for a piece of work to end.

#include "app/app.h"
#include "app/window1.h"
#include "connectwinkit.h"
#include "ftpreportskit.h"
#include "ftptestkit.h"
#include "listtexts.h"
#include "playerfiles/connectwin.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/playerfilespage.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"
#include "playerfiles/remotefilelist.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace marlow2::test {

// The program's main window, shown.
inline Window1 *shownWindow(App &app)
{
    Window1 *w = app.window1();
    w->show();
    return w;
}

// A click through the window system, where a window that blocks the main window would
// take it away.
inline void clickThroughWindow(Window1 *w, QWidget *button)
{
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, button->mapTo(w, button->rect().center()));
}

// The player-file page's connect dialog (for a player, or with serverMode for a server)
// filled in by keyboard, and Connect pressed.
inline void connectThroughDialog(
    Window1 *w, int port, const QString &user, const QString &password, bool serverMode)
{
    w->setMainPage(MainPage::PlayerFiles);
    w->playerFilesPage()->openConnectWinFor(serverMode);
    ConnectWin *c = w->playerFilesPage()->openConnectWin();
    typeConnection(c, port, user, password);
    QTest::keyClick(c->PassField, Qt::Key_Return);
}

// The page shows the login folder "/" and its connection is idle (withRows: and the list
// holds a row).
inline bool showsLoginFolder(Window1 *w, bool withRows = false)
{
    return QTest::qWaitFor(
        [w, withRows] {
            return w->transferState().myPath == QLatin1String("/") && w->transferState().mySocket->IsIdle()
                && (!withRows || w->playerFilesPage()->FileList->rowCount() > 0);
        },
        20000);
}

// The page logged in as "op" through the connect dialog and showing the server's first
// listing.
inline bool connectPage(
    Window1 *w, int port, bool serverMode, const QString &password = QStringLiteral("secret"))
{
    connectThroughDialog(w, port, QStringLiteral("op"), password, serverMode);
    return showsLoginFolder(w);
}

// Upload rows for local files and folders: in server mode dropped (after the REBOOT row), for
// a player added as the deploy list adds them, each with `length` in its length column.
inline void addUploadRows(Window1 *w, bool serverMode, const QStringList &paths, const QString &length)
{
    if (serverMode) {
        w->playerFilesPage()->localPortListbox_DropObject(paths);
        // looked at off the GUI thread
        QVERIFY(QTest::qWaitFor([w] { return !w->playerFilesPage()->dropChecking(); }, 20000));
        return;
    }
    for (const QString &path : paths)
        w->localPortListbox()->addRow({ QFileInfo(path).fileName(), QString(), QString(), path, length });
}

// Local files and folders in `folder`, each file holding its own name and a name ending in
// '/' a folder holding in.jpg ("in"); their paths, in order.
inline QStringList writeLocalFiles(const QString &folder, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1Char('/')))
            writeFile(path + QStringLiteral("in.jpg"), "in");
        else
            writeFile(path, name.toUtf8());
        paths << QDir::cleanPath(path);
    }
    return paths;
}

// The work has ended with its report: a message shown and the connection idle.
inline bool reported(Window1 *w, const ScriptedDialogs &dialogs)
{
    return QTest::qWaitFor(
        [&] { return !dialogs.texts().isEmpty() && w->transferState().mySocket->IsIdle(); }, 20000);
}

// The upload has ended: the connection idle, Upload enabled again.
inline bool uploadEnded(Window1 *w)
{
    return QTest::qWaitFor(
        [w] { return w->playerFilesPage()->UploadButton->isEnabled() && w->transferState().mySocket->IsIdle(); }, 20000);
}

// A box has come after the first shown ones (its text is then for the test to compare, so
// that a failure names what was said); false when none came.
inline bool boxShown(const ScriptedDialogs &dialogs, qsizetype shown = 0)
{
    return QTest::qWaitFor([&] { return dialogs.texts().size() > shown; }, 20000);
}

// The upload has ended with its report: a message shown, the connection idle, Upload enabled
// again.
inline bool uploadReported(Window1 *w, const ScriptedDialogs &dialogs)
{
    return QTest::qWaitFor(
        [&] {
            return !dialogs.texts().isEmpty() && w->playerFilesPage()->UploadButton->isEnabled()
                && w->transferState().mySocket->IsIdle();
        },
        20000);
}

} // namespace marlow2::test
