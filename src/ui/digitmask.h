#pragma once

// Input limits of single-line text fields. They hold for what the operator types or pastes
// only; texts set by code are taken as they are.
// - Digit masks ("###", "#####"): the field takes digits only and at most maxDigits of
//   them; a key or a paste that would break the mask is refused.
// - Typing limits: a key or a paste that would make the text longer than maxChars is
//   refused; a longer text set by code stays whole and can still be shortened.

class QLineEdit;

namespace marlow2 {

void setDigitMask(QLineEdit *field, int maxDigits);
void setTypingLimit(QLineEdit *field, int maxChars);

} // namespace marlow2
