#pragma once

// Input limits of single-line text fields. They hold for what the operator types or pastes
// only; texts set by code are taken as they are.
// - Typing limits: a key or a paste that would make the text longer than maxChars is
//   refused; a longer text set by code stays whole and can still be shortened.
// - Digit masks ("###", "#####"): a typing limit of maxDigits for a field that takes
//   digits only; a key or a paste that would break the mask is refused.

class QLineEdit;

namespace marlow2 {

void setDigitMask(QLineEdit *field, int maxDigits);
void setTypingLimit(QLineEdit *field, int maxChars);

} // namespace marlow2
