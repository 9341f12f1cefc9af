#pragma once

// Answers the real dialogs as the operator does, with the keyboard. In the first file
// chooser each step is taken in turn while the chooser stays open: a step "[name]" opens the
// folder name from the chooser's list (its name typed into the list, then Return), once the
// chooser has read its folder; any other step is typed into the name line, then Return, and
// the next waits for the chooser's answer to it. A chooser still open after the last step is
// cancelled. Each message box is answered with its
// key ("Return", "Escape", or "Yes": Tab to the Yes button and Space), and its text kept.

#include <QApplication>
#include "ui/filechooser.h"

#include <QDialog>
#include <QLineEdit>
#include <QTreeView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace marlow2::test {

class KeyboardAnswers : public QObject
{
public:
    KeyboardAnswers(const QStringList &steps, const QString &answer)
        : m_steps(steps)
        , m_answer(answer)
    {
        m_timer.callOnTimeout(this, &KeyboardAnswers::look);
        m_timer.start(10);
    }
    // The folder openFirst opened from the list first, when one is given; then name typed.
    KeyboardAnswers(const QString &name, const QString &answer, const QString &openFirst = {})
        : KeyboardAnswers(
            openFirst.isEmpty() ? QStringList { name } : QStringList { u'[' + openFirst + u']', name },
            answer)
    { }
    QStringList questions;

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_done)
            return;
        m_done = modal;
        // The keys go in on a turn of the event loop of their own, so that a box they open
        // is answered by this timer meanwhile.
        QTimer::singleShot(0, this, [this, modal = QPointer<QWidget>(modal)] {
            if (modal)
                answer(modal);
        });
    }
    void answer(QWidget *modal)
    {
        modal->activateWindow();
        if (!QTest::qWaitForWindowActive(modal)) {
            // Never left waiting: the command then sees a cancelled dialog.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return;
        }
        if (auto *dialog = qobject_cast<FileChooser *>(modal)) {
            QPointer<FileChooser> open = dialog;
            for (const QString &step : std::as_const(m_steps)) {
                if (!open || !open->isVisible())
                    break;
                if (step.startsWith(u'[') && step.endsWith(u']')) {
                    openFolder(dialog, step.mid(1, step.size() - 2));
                    continue;
                }
                QLineEdit *edit = dialog->nameLine();
                edit->setFocus();
                edit->clear();
                QTest::keyClicks(edit, step);
                QTest::keyClick(edit, Qt::Key_Return);
                (void)QTest::qWaitFor([&] { return !open || !open->asking(); }, 10000);
            }
            if (open && open->isVisible())
                open->reject();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            questions << box->text();
            if (m_answer == QLatin1String("Yes")) {
                for (int i = 0; i < 4 && !isYes(QApplication::focusWidget()); ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            } else {
                QTest::keyClick(QApplication::focusWidget(),
                    m_answer == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
            }
        }
    }
    // The folder's row in the dialog's list, once the dialog has read its folder, found by
    // typing its name and opened with Return.
    static void openFolder(FileChooser *dialog, const QString &folder)
    {
        QTreeView *list = dialog->folderList();
        const auto listed = [&] {
            const QAbstractItemModel *rows = list->model();
            return !rows->match(rows->index(0, 0), Qt::DisplayRole, folder, 1, Qt::MatchExactly).isEmpty();
        };
        if (!QTest::qWaitFor(listed, 10000))
            return;
        list->setFocus();
        QTest::keyClicks(list, folder);
        QTest::keyClick(list, Qt::Key_Return);
    }
    static bool isYes(QWidget *focus)
    {
        auto *button = qobject_cast<QPushButton *>(focus);
        return button && button->text().remove(u'&') == QLatin1String("Yes");
    }

    QStringList m_steps;
    QString m_answer;
    QTimer m_timer;
    QPointer<QWidget> m_done;
};

} // namespace marlow2::test
