#pragma once

// Byte counts as the program shows them: the size text of the track list, the deploy and
// upload lists, the totals and the transfer progress.

#include <QString>

namespace marlow2 {

// The number text of a double: an integral value gives its digits with no decimal point
// (1024 gives "1024"), any other value its shortest exact digits with "." as the decimal
// separator; never an exponent and never group separators.
QString numberText(double x);

// The number text of x cut after n decimals: "1.09765625" with n = 2 gives "1.09"; n = 0
// gives the integer part. Digits beyond are dropped, never rounded; an integral value
// keeps all its digits.
QString Trunc(double x, int n);

// The size text of a byte count: below 1024 "<n> bytes"; below 1024^2 whole KB; below
// 1024^3 MB cut after 2 decimals; otherwise GB cut after 4 decimals ("1 bytes",
// "1023 KB", "1.09 MB", "1.0976 GB").
QString sizeCount(double bytes);

} // namespace marlow2
