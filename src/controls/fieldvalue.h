#pragma once

// The number that a typed or stored text spells, as the controls of this subsystem read it.

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

namespace marlow2 {

// The whole number formed by the decimal digits at the start of text, after leading
// blanks and an optional sign; 0 when there are none. Saturates far beyond any value
// the controls use (at +/- 10^15), so a long run of digits never overflows.
qint64 fieldValue(QStringView text);
// The same for ASCII digits in bytes.
qint64 fieldValue(QByteArrayView text);

} // namespace marlow2
