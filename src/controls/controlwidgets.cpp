/*
 * Provides the widget helpers for the control-code tabs and dialogs: copying command keys between
 * a ListBox and a list, digit-only and control-character-free entry fields, font tweaks, placed
 * group boxes and button-group and focus handling. CodeField combines its validator with two event
 * overrides, so that Return is kept from both window shortcuts and the parent dialog.
 */
#include "controls/controlwidgets.h"

#include "controls/controlcolumns.h"
#include "controls/directtrackcodes.h"
#include "ui/digitmask.h"
#include "ui/fonts.h"
#include "ui/listbox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QValidator>

namespace marlow2 {

namespace {

// Accepts a text only while it holds no control character.
class NoControlCharsValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Returns Invalid rather than Intermediate, so a control character is refused as it is typed
    // or pasted.
    State validate(QString &input, int &) const override { return isValidCode(input) ? Acceptable : Invalid; }
};

} // namespace

QList<CommandKey> commandKeyRows(const ListBox *list)
{
    QList<CommandKey> keys;
    if (!list)
        return keys;
    keys.reserve(list->rowCount());
    for (int row = 0; row < list->rowCount(); ++row)
        keys.append({ list->cell(row, CommandKeyColumn::Code), list->cell(row, CommandKeyColumn::Action) });
    return keys;
}

void showCommandKeys(ListBox *list, const QList<CommandKey> &keys)
{
    if (!list)
        return;
    // All rows are deleted first, so the list ends up holding exactly keys, in their order.
    list->deleteAllRows();
    for (const CommandKey &key : keys)
        list->addRow({ key.code, key.action });
}

QLineEdit *digitField(const QString &text, int maxDigits)
{
    auto *field = new QLineEdit(text);
    field->setAlignment(Qt::AlignCenter);
    setDigitMask(field, maxDigits); // a longer count shown from a file stays whole
    return field;
}

void setTextSize(QWidget *widget, int pixels)
{
    setPixelFont(widget, pixels, false);
}

void setBoldText(QWidget *widget, bool bold)
{
    // Starts from the widget's current font, so only the weight changes.
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

QGroupBox *placedGroupBox(
    Anchors *parent, const QString &caption, const QRect &windowRect, bool bold, Locks locks)
{
    auto *box = new QGroupBox(caption);
    if (bold)
        setBoldText(box);
    parent->place(box, windowRect, locks);
    Anchors::attach(box, windowRect.size(), windowRect.topLeft());
    return box;
}

void uncheckAll(QButtonGroup *group)
{
    // An exclusive group keeps one button checked, so exclusivity is switched off while unchecking
    // and then restored to its earlier setting.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    const QList<QAbstractButton *> buttons = group->buttons();
    for (QAbstractButton *button : buttons)
        button->setChecked(false);
    group->setExclusive(exclusive);
}

void disableCountField(QWidget *field, QWidget *shownBy)
{
    // Focus moves before the field is disabled, because disabling a focused widget passes the
    // focus along the focus chain.
    if (field->hasFocus() && shownBy && shownBy->isEnabled() && shownBy->isVisible())
        shownBy->setFocus(Qt::OtherFocusReason);
    field->setEnabled(false);
}

CodeField::CodeField(int maxDigits, QWidget *parent)
    : QLineEdit(parent)
{
    if (maxDigits > 0) {
        setMaxLength(maxDigits);
        // QRegularExpressionValidator matches the whole text. With maxDigits 4, "0123" is accepted
        // and "12a" refused, and setMaxLength stops a fifth digit.
        const QRegularExpression digits(QStringLiteral("[0-9]{0,%1}").arg(maxDigits));
        setValidator(new QRegularExpressionValidator(digits, this));
    } else {
        // Without a digit limit, any text without control characters is allowed.
        setValidator(new NoControlCharsValidator(this));
    }
}

namespace {

bool isReturn(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

bool CodeField::event(QEvent *event)
{
    // Accepting the ShortcutOverride makes Return arrive as a key press in this field instead of
    // firing a window shortcut.
    if (event->type() == QEvent::ShortcutOverride && isReturn(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CodeField::keyPressEvent(QKeyEvent *event)
{
    // The base class emits returnPressed for Return but leaves the event ignored. Accepting it
    // afterwards keeps it from reaching the dialog's default button.
    QLineEdit::keyPressEvent(event);
    if (isReturn(event))
        event->accept();
}

} // namespace marlow2
