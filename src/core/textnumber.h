#pragma once

// The number a text begins with: the one reader of leading numbers for the number fields,
// the list cells, the control codes, the schedule's time fields, the connect dialog's port
// and the settings records. Fields differ only in the rule they pass. Beside it, the one
// test of the number fields' all-zero rule.

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

#include <limits>

namespace marlow2 {

struct NumberRule
{
    // Spaces and tabs before the sign are passed over; otherwise a blank ends the text's
    // number before it begins (0).
    bool blanks = true;
    // A "." and the digits after it belong to the number; otherwise the number ends at "."
    bool fraction = true;
    // "e" or "E", an optional sign and at least one digit after the digits scale the number
    // (the form a double's text takes when it is very large or small).
    bool exponent = false;
    // The value saturates at -limit and +limit, so a long run of digits never overflows.
    double limit = std::numeric_limits<double>::max();
};

// The typed number fields and the list cells (sizes, play times, levels, octets,
// intervals): blanks, an optional sign, digits and a fraction; no exponent.
inline constexpr NumberRule kDecimalNumber {};
// Whole-number fields (the control codes' counts, track numbers and key codes, the
// schedule's time fields): blanks, an optional sign and digits, saturating at 10^15.
inline constexpr NumberRule kWholeNumber { true, false, false, 1e15 };
// The integers of a settings record (FileStream: its field lengths, integers and colour
// parts): the sign or the digits must come first, and the value saturates at 2^31.
inline constexpr NumberRule kRecordInteger { false, false, false, 2147483648.0 };
// The doubles of a settings record: the sign or the digits first, with a fraction and an
// exponent, as a double's text is written there.
inline constexpr NumberRule kRecordNumber { false, true, true };

// The number text begins with under rule; 0 when it begins with none.
double leadingNumber(QStringView text, const NumberRule &rule = kDecimalNumber);
// The same read from ASCII bytes.
double leadingNumber(QByteArrayView text, const NumberRule &rule = kDecimalNumber);

// The whole number that text begins with (kWholeNumber unless a rule is given): the
// value truncated toward zero.
qint64 leadingInteger(QStringView text, const NumberRule &rule = kWholeNumber);
qint64 leadingInteger(QByteArrayView text, const NumberRule &rule = kWholeNumber);

// The all-zero rule of the number fields, the one test of it: whether text is a number of
// zeros that a field's rule replaces (play time, track numbers, button counts, the track
// range, the sync intervals). True for "0", "00" and so on up to maxDigits zeros (any
// number of them when maxDigits is 0); the empty text counts as zero unless empty says
// it does not. Any other character, a blank or a sign included, makes it no zero.
enum class EmptyText { IsZero, IsNotZero };
bool isZeroNumber(QStringView text, qsizetype maxDigits = 0, EmptyText empty = EmptyText::IsZero);

} // namespace marlow2
