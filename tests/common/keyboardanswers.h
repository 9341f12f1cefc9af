#pragma once

// Answers the real dialogs as the operator does, with the keyboard. In the first file
// dialog each step is taken in turn while the dialog stays open: a step "[name]" opens the
// folder name from the dialog's list (its name typed into the list, then Return), once the
// dialog has read its folder; any other step is typed into the name field, then Return. A
// dialog still open after the last step is cancelled. Each message box is answered with its
// key ("Return", "Escape", or "Yes": Tab to the Yes button and Space), and its text kept.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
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
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            QPointer<QFileDialog> open = dialog;
            for (const QString &step : std::as_const(m_steps)) {
                if (!open || !open->isVisible())
                    break;
                if (step.startsWith(u'[') && step.endsWith(u']')) {
                    openFolder(dialog, step.mid(1, step.size() - 2));
                    continue;
                }
                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                edit->setFocus();
                edit->clear();
                QTest::keyClicks(edit, step);
                QTest::keyClick(edit, Qt::Key_Return);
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
    static void openFolder(QFileDialog *dialog, const QString &folder)
    {
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        const auto listed = [&] {
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row) {
                if (list->model()->index(row, 0, root).data().toString() == folder)
                    return true;
            }
            return false;
        };
        if (!QTest::qWaitFor(listed, 10000))
            return;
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
