#pragma once

// Message boxes as the operator sees them, for tests that drive a page: ShownBoxes answers
// file dialogs and questions as ScriptedDialogs does and records every message, and shows
// each report (a message of one button) as the real box over its real parent, reads what
// the box shows (its texts under the main one, its details part once that holds them all),
// saves a picture of it when MARLOW2_SHOT names a folder, and closes it.
//
// boxFaults() is the reader: every line the box's labels lay out lies within the label's
// visible width, every label lies whole within the box (or its scroll area) and the box
// within its screen.

#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

namespace marlow2::test {

// What is wrong with what box shows: a line of a label wider than the label's visible
// width, a label cut short at its bottom or not within the box (or the scroll area that
// holds it), the box not within the free room of its screen.
inline QStringList boxFaults(QMessageBox *box)
{
    QStringList found;
    for (const char *name : { "qt_msgbox_label", "qt_msgbox_informativelabel" }) {
        auto *label = box->findChild<QLabel *>(QLatin1String(name));
        if (!label || label->text().isEmpty())
            continue;
        const QString which = QLatin1String(name).mid(10);
        if (!label->isVisible()) {
            found << which + QStringLiteral(" is hidden");
            continue;
        }
        const auto *document = label->findChild<QTextDocument *>();
        if (!document)
            return found << which + QStringLiteral(": no document");
        label->heightForWidth(label->width()); // lays the text out as it is painted
        const QRect room = label->contentsRect();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const qreal right = layout->position().x() + line.x() + line.naturalTextWidth();
                if (right > room.width() + 0.5)
                    found << QStringLiteral("%1: \"%2\" ends at %3 px of its %4")
                                 .arg(which, block.text().mid(line.textStart(), line.textLength()))
                                 .arg(qCeil(right))
                                 .arg(room.width());
            }
        }
        if (document->size().height() > room.height() + 1)
            found << QStringLiteral("%1 is cut: %2 of %3 px high").arg(which).arg(room.height()).arg(qCeil(document->size().height()));
        const QWidget *frame = box;
        for (const QWidget *up = label->parentWidget(); up && up != box; up = up->parentWidget()) {
            if (up->objectName() == QLatin1String("qt_scrollarea_viewport"))
                frame = up;
        }
        const QRect placed(label->mapTo(frame, QPoint(0, 0)), label->size());
        // In a scroll area a label reaches past its bottom: it scrolls there.
        const QRect within = frame == box ? frame->rect() : frame->rect().adjusted(0, -placed.height(), 0, placed.height());
        if (!within.contains(placed))
            found << QStringLiteral("%1 lies at %2,%3 %4x%5, past the box's %6x%7")
                         .arg(which)
                         .arg(placed.x())
                         .arg(placed.y())
                         .arg(placed.width())
                         .arg(placed.height())
                         .arg(frame->width())
                         .arg(frame->height());
    }
    const QScreen *screen = box->screen();
    if (screen && !screen->availableGeometry().contains(box->frameGeometry())) {
        const QRect at = box->frameGeometry();
        found << QStringLiteral("the box at %1,%2 %3x%4 is not within its screen")
                     .arg(at.x())
                     .arg(at.y())
                     .arg(at.width())
                     .arg(at.height());
    }
    return found;
}

// The message box shown now, once on the screen and as it lies after the event loop has done
// what its showing posted (a box is seen by the operator only then); null when none shows.
inline QMessageBox *shownBox()
{
    QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !QTest::qWaitForWindowExposed(box))
        return nullptr;
    // What is posted while the posted events are handled is handled in the next round.
    for (int round = 0; round < 2 && box; ++round)
        QCoreApplication::processEvents();
    return box;
}

class ShownBoxes : public ScriptedDialogs
{
public:
    // What was wrong with each box shown, in order ("" for a box without fault).
    QStringList faults;
    // What each box showed under its main text, in order, as it laid it out.
    QStringList informatives;
    // The text of each box's details part, in order, read once it held the whole text the
    // box was given ("" for a box without one).
    QStringList details;

    int showMessage(QWidget *parent, const MessageRequest &request) override
    {
        const int scripted = ScriptedDialogs::showMessage(parent, request);
        if (request.buttons.size() != 1)
            return scripted;
        const int index = int(faults.size());
        faults << QStringLiteral("not shown");
        informatives << QString();
        details << QString();
        const qsizetype whole = shown().constLast().informative.size();
        QTimer::singleShot(0, qApp, [this, index, whole] {
            QMessageBox *box = shownBox();
            if (!box) {
                faults[index] = QStringLiteral("no box");
                return;
            }
            const QString folder = qEnvironmentVariable("MARLOW2_SHOT");
            if (!folder.isEmpty())
                box->grab().save(QStringLiteral("%1/%2-%3-%4.png").arg(folder, QString::fromLatin1(QTest::currentTestFunction()), QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',')).arg(index));
            QStringList found = boxFaults(box);
            informatives[index] = box->informativeText();
            if (QPointer<QPlainTextEdit> area = box->findChild<QPlainTextEdit *>(QStringLiteral("messageDetails"))) {
                if (!area->isVisible())
                    found << QStringLiteral("the details are hidden");
                // They take the text a slice at a time from the event loop.
                (void)QTest::qWaitFor([&] { return !area || area->document()->characterCount() > whole; }, 20000);
                if (area)
                    details[index] = area->toPlainText();
            }
            faults[index] = found.join(QStringLiteral("; "));
            box->done(0);
        });
        Dialogs::showMessage(parent, request);
        return scripted;
    }
};

} // namespace marlow2::test
