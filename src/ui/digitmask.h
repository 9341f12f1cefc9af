#pragma once

// Digit masks of single-line text fields ("###", "#####"): the field takes digits only and
// at most maxDigits of them; a key or a paste that would break the mask is refused. Texts
// set by code are taken as they are.

class QLineEdit;

namespace marlow2 {

void setDigitMask(QLineEdit *field, int maxDigits);

} // namespace marlow2
