#pragma once

// The number a text begins with, as the number fields and the list cells read it.

#include <QStringView>

namespace marlow2 {

// Blanks (spaces and tabs), an optional sign, digits and a fraction after "."; 0 when the
// text begins with no number. No exponent. Very long digit runs grow as doubles do, which
// keeps them above any limit.
double leadingNumber(QStringView text);

} // namespace marlow2
