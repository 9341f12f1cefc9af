#pragma once

// Input limits of single-line text fields. They hold for what the operator types or pastes
// only; texts set by code are taken as they are.
// - Typing limits: a key or a paste that would make the text longer than maxChars is
//   refused; a longer text set by code stays whole and can still be shortened.
// - Digit masks ("###", "#####"): a typing limit of maxDigits for a field that takes
//   digits only; a key or a paste that would break the mask is refused.
// - Rules that wait for the end of the typing: a number field whose all-zero rule (an empty
//   text or a text of zeros becomes "1") acted on each key would turn the "0" of "007",
//   typed over a selected text, into "1" and give "107". Such a rule leaves a text of zeros
//   that the operator is still typing in the field and is applied once the typing ends:
//   Return, the focus leaving the field, or a command of the window (its menu keys, its
//   toolbar), which then finds the field showing the value it takes. Only typing ends: a
//   text the program set (a 0 read from a file) stays as it is when the focus merely
//   passes through the field.
// - A rule that would disable the field under the operator's typing waits for the end of
//   the typing too: a disabled field passes the focus on, and the Return that ends the
//   typing to whatever control takes it there.

#include <functional>

class QLineEdit;
class QObject;

namespace marlow2 {

void setDigitMask(QLineEdit *field, int maxDigits);
void setTypingLimit(QLineEdit *field, int maxChars);

// Whether the field's text is the operator's typing, not yet finished (typed or pasted
// since code last set the text, and since the typing last ended).
bool typingInProgress(const QLineEdit *field);
// Runs finished (in context) each time the operator ends typing into the field: Return, the
// focus leaving it, or finishTypingInFocusField(). It does not run when the field's text is
// not the operator's typing. When finished runs, the typing is over already
// (typingInProgress is false), so the field's rule applies in full.
void whenTypingFinished(QLineEdit *field, QObject *context, std::function<void()> finished);
// Ends the typing in the text field that has the keyboard focus, if one has it: for a
// Return that a page's default-button key takes before the field sees it, and for a
// command that reads the field while it keeps the focus (a menu key).
void finishTypingInFocusField();

} // namespace marlow2
