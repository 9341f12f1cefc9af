#pragma once

// Small widget helpers shared by the control-code tabs and dialogs.

#include "controls/commandkeys.h"
#include "ui/anchors.h"

#include <QLineEdit>
#include <QList>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QWidget;

namespace marlow2 {

class ListBox;

// A text field that takes at most maxDigits decimal digits and nothing else as typed
// (code may set any text), its text centred.
QLineEdit *digitField(const QString &text, int maxDigits);

// Text size in points, as 72-dpi pixels (the text not bold, also inside a bold group).
void setTextSize(QWidget *widget, int pixels);
// Bold or explicitly not bold (a control inside a group box with a bold caption).
void setBoldText(QWidget *widget, bool bold = true);

// A group box with a caption, placed by the parent's anchoring in window coordinates,
// whose own children are placed in window coordinates as well.
QGroupBox *placedGroupBox(
    Anchors *parent, const QString &caption, const QRect &windowRect, bool bold, Locks locks = LockTopLeft);

// The rows of a command-key list (column 0 the code, column 1 the action), and the list
// filled anew with keys.
QList<CommandKey> commandKeyRows(const ListBox *list);
void showCommandKeys(ListBox *list, const QList<CommandKey> &keys);

// Turns every button of an exclusive group off (an exclusive group never does so itself).
void uncheckAll(QButtonGroup *group);

// Disables a count field whose count a radio button of its group now shows. A field that
// has the keyboard focus (its typing just ended with Return) hands it to that radio, when
// the radio can take it, rather than to whatever control the focus chain offers next,
// where the next Return could act on something else.
void disableCountField(QWidget *field, QWidget *shownBy);

// The entry field of a code: Return (or Enter) raises returnPressed() and goes no
// further, so it neither presses a default button nor reaches a shortcut of the window.
// It refuses control characters as they are typed or pasted (a code that is written into
// a players' INI file must not hold CR, LF or any other); with maxDigits above 0 it takes
// at most that many decimal digits and nothing else.
class CodeField : public QLineEdit
{
    Q_OBJECT
public:
    explicit CodeField(int maxDigits = 0, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace marlow2
