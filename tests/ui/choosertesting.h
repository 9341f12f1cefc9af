#pragma once

// What the tests of the folder and file choosers share: the window they open over, their
// lists' rows as the operator sees them, a click on a row, the chooser shown, keys typed as
// the window system hands them over and the completions offered.

#include "ui/folderchooser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QListView>
#include <QTreeView>
#include <QTest>
#include <QWidget>

#include <memory>

namespace marlow2::test {

// A generous watchdog for waits that end as soon as the program has done its part.
constexpr int kChooserWaitMs = 60000;

// The texts of the rows shown (the first column's).
inline QStringList shownRows(const QAbstractItemView *list)
{
    QStringList out;
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto *tree = qobject_cast<const QTreeView *>(list);
        const auto *plain = qobject_cast<const QListView *>(list);
        if (!(tree && tree->isRowHidden(row, {})) && !(plain && plain->isRowHidden(row)))
            out.append(model->index(row, 0).data().toString());
    }
    return out;
}

// The row of text (invalid: none).
inline QModelIndex row(const QAbstractItemView *list, const QString &text)
{
    const QAbstractItemModel *model = list->model();
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first();
}

inline bool hasRow(const QAbstractItemView *list, const QString &text)
{
    return row(list, text).isValid();
}

// A click on the row of text; twice: a double-click.
inline void clickRow(QAbstractItemView *list, const QString &text, bool twice = false)
{
    const QModelIndex item = row(list, text);
    QVERIFY2(item.isValid(), qPrintable(text));
    const QPoint at = list->visualRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
        // As the window system gives a double-click: press, release, double-click, release.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
}

// The window the choosers open over: a plain window of 700 x 500, shown.
inline void showParentWindow(std::unique_ptr<QWidget> &window)
{
    window = std::make_unique<QWidget>();
    window->resize(700, 500);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// The chooser of this kind on the screen, if any.
template<typename Chooser = FolderChooser> Chooser *shownChooser()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *chooser = qobject_cast<Chooser *>(widget); chooser && chooser->isVisible())
            return chooser;
    }
    return nullptr;
}

// Where the window system hands a key over: to the list of completions while it is shown,
// else to the focused control of the active window. A window system gives the activation back
// to the window once its list of completions has closed; the tests' platform leaves no window
// active then, so window is made active again.
inline QWidget *keyTarget(QWidget *window)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    if (!QApplication::activeWindow()) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
    }
    return QApplication::focusWidget();
}

inline void press(QWidget *window, Qt::Key key)
{
    QTest::keyClick(keyTarget(window), key);
}

// Keys typed one by one, each handed over likewise.
inline void type(QWidget *window, const QString &keys)
{
    for (const QChar c : keys)
        QTest::keyClick(keyTarget(window), c.toLatin1());
}

// The completions offered under a line: none while their list is hidden.
inline QStringList offered(const QCompleter *completer)
{
    QStringList out;
    const QAbstractItemView *popup = completer->popup();
    for (int i = 0; popup->isVisible() && i < popup->model()->rowCount(); ++i)
        out << popup->model()->index(i, 0).data().toString();
    return out;
}

} // namespace marlow2::test
