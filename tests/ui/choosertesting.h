#pragma once

// What the tests of the folder and file choosers share: the window they open over, their
// lists' rows as the operator sees them, a click on a row, and the chooser shown.

#include "ui/folderchooser.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QWidget>

#include <memory>

namespace marlow2::test {

// A generous watchdog for waits that end as soon as the program has done its part.
constexpr int kChooserWaitMs = 60000;

// The texts of the rows shown (a file of another type has a hidden row).
inline QStringList shownRows(const QListWidget *list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row) {
        if (!list->item(row)->isHidden())
            out.append(list->item(row)->text());
    }
    return out;
}

inline QListWidgetItem *row(const QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// A click on the row of text; twice: a double-click.
inline void clickRow(QListWidget *list, const QString &text, bool twice = false)
{
    QListWidgetItem *item = row(list, text);
    QVERIFY2(item, qPrintable(text));
    const QPoint at = list->visualItemRect(item).center();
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

} // namespace marlow2::test
