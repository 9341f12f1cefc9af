/*
 * Each constructor creates the control as a child of parent, styles it, and hands it to place,
 * which lays it out through the Anchors object of parent. parent must therefore already be an
 * anchored container. The default-button keys are Qt shortcuts on the page that click the button
 * through its own animateClick.
 */
#include "playerconfig/tabcontrols.h"

#include "ui/digitmask.h"
#include "ui/fonts.h"
#include "ui/pictures.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace marlow2::tabcontrols {

void setTextSize(QWidget *control, int points, bool bold)
{
    setPixelFont(control, points, bold);
}

void place(QWidget *parent, QWidget *control, const QRect &geometry, Locks locks)
{
    Anchors *anchors = Anchors::of(parent);
    // A parent without an Anchors object stops a debug build here.
    Q_ASSERT(anchors);
    anchors->place(control, geometry, locks);
}

QLabel *staticText(QWidget *parent, const QString &text, const QRect &geometry, Locks locks, int points,
                   bool bold)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(false);
    // The palette is copied, changed and set back, so only the text colour is forced and
    // everything else follows the style.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    setTextSize(label, points, bold);
    place(parent, label, geometry, locks);
    return label;
}

QFrame *separator(QWidget *parent, const QRect &geometry, Locks locks)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    place(parent, line, geometry, locks);
    return line;
}

QLabel *canvas(QWidget *parent, const QString &picture, const QRect &geometry, Locks locks)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setPixmap(Pictures::get(picture));
    place(parent, label, geometry, locks);
    return label;
}

QLineEdit *textField(QWidget *parent, const QString &text, const QRect &geometry, Locks locks)
{
    auto *field = new QLineEdit(text, parent);
    field->setFrame(true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the base and text colours are forced; the frame and selection colours stay with the
    // style.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    field->setPalette(palette);
    place(parent, field, geometry, locks);
    return field;
}

void addDefaultButtonKeys(QWidget *page, QPushButton *button)
{
    // Return is the main keyboard key and Enter is the keypad key; both are bound, so either one
    // clicks the button.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), page);
        // WidgetWithChildrenShortcut fires only while focus is inside page or its children, so
        // each tab's keys act on that tab's button alone.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            // As in a dialog, Return ends the typing in a field before the button takes it.
            finishTypingInFocusField();
            // A button whose default flag was cleared, or one that is hidden along with its tab,
            // lets the key pass without a click.
            if (button->isDefault() && button->isVisible())
                button->animateClick();
        });
    }
}

void makeDefaultButton(QWidget *page, QPushButton *button)
{
    // The lambda reads isDefault at each key press, so a later setDefault(false) turns the keys
    // off without removing the shortcuts.
    button->setDefault(true);
    addDefaultButtonKeys(page, button);
}

} // namespace marlow2::tabcontrols
