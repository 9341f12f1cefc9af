/*
 * Reads the number at the start of a text, from UTF-16 text or from bytes, through one template
 * that both overloads share. The template skips blanks if the rule allows them and takes a sign.
 * It then gathers the digits, an optional fraction and an optional exponent into an ASCII string
 * for std::from_chars. An out-of-range result becomes the limit or zero, as tooLarge decides, and
 * every value saturates at the rule's limit; the integer forms then clamp and truncate that
 * double.
 */
#include "core/textnumber.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace marlow2 {

namespace {

char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t unitAt(QByteArrayView text, qsizetype i)
{
    // Widened through uchar, so a byte of 0x80 or above becomes 128 to 255 rather than a negative
    // value, and it matches no digit, sign or blank.
    return uchar(text[i]);
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Whether a number text (digits, an optional fraction and exponent, no sign) that a double
// cannot hold is too large rather than too small.
bool tooLarge(const std::string &number)
{
    const std::size_t e = number.find_first_of("eE");
    const std::string mantissa = number.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos)
        return false; // all zeros
    // The power of ten of the first significant digit, plus one.
    qint64 magnitude = first < point ? qint64(point - first) : -qint64(first - point - 1);
    if (e != std::string::npos) {
        qint64 exponent = 0;
        std::size_t k = e + 1;
        const bool negative = k < number.size() && number[k] == '-';
        if (k < number.size() && (number[k] == '-' || number[k] == '+'))
            ++k;
        for (; k < number.size(); ++k)
            exponent = std::min<qint64>(exponent * 10 + (number[k] - '0'), Q_INT64_C(1) << 40);
        magnitude += negative ? -exponent : exponent;
    }
    // "1e400" gives 1 + 400 > 0 and saturates at the limit; "1e-400" gives 1 - 400 and reads as 0.
    return magnitude > 0;
}

template<typename View>
double parse(View text, const NumberRule &rule)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (rule.blanks) {
        while (i < n && (unitAt(text, i) == u' ' || unitAt(text, i) == u'\t'))
            ++i;
    }
    bool negative = false;
    if (i < n && (unitAt(text, i) == u'-' || unitAt(text, i) == u'+')) {
        negative = unitAt(text, i) == u'-';
        ++i;
    }
    std::string number;
    qsizetype digits = 0;
    // digits counts the fraction's digits too, so ".5" reads as 0.5 while "." or "-" alone reads
    // as 0.
    for (; i < n && isDigit(unitAt(text, i)); ++i, ++digits)
        number += char(unitAt(text, i));
    if (rule.fraction && i < n && unitAt(text, i) == u'.') {
        number += '.';
        for (++i; i < n && isDigit(unitAt(text, i)); ++i, ++digits)
            number += char(unitAt(text, i));
    }
    if (digits == 0)
        return 0;
    if (rule.exponent && i < n && (unitAt(text, i) == u'e' || unitAt(text, i) == u'E')) {
        qsizetype j = i + 1;
        std::string exponent(1, 'e');
        if (j < n && (unitAt(text, j) == u'-' || unitAt(text, j) == u'+'))
            exponent += char(unitAt(text, j++));
        // The exponent is kept only when a digit follows it, so "2e" and "2e+x" read as 2.
        if (j < n && isDigit(unitAt(text, j))) {
            for (; j < n && isDigit(unitAt(text, j)); ++j)
                exponent += char(unitAt(text, j));
            number += exponent;
        }
    }
    double value = 0;
    const std::from_chars_result result = std::from_chars(number.data(), number.data() + number.size(), value);
    // On out of range from_chars leaves value untouched, so tooLarge alone decides between the
    // limit and 0.
    if (result.ec == std::errc::result_out_of_range)
        value = tooLarge(number) ? rule.limit : 0.0;
    value = std::min(value, rule.limit);
    // The sign is applied after the clamp, so a negative value saturates at -limit.
    return negative ? -value : value;
}

qint64 toInteger(double value)
{
    // Within the range of qint64 whatever the rule's limit.
    constexpr double bound = 9e18;
    // The clamp comes before the cast, because converting a double outside qint64's range is
    // undefined; the cast then truncates toward zero (2.9 gives 2, -2.9 gives -2).
    return qint64(std::clamp(value, -bound, bound));
}

} // namespace

double leadingNumber(QStringView text, const NumberRule &rule)
{
    return parse(text, rule);
}

double leadingNumber(QByteArrayView text, const NumberRule &rule)
{
    return parse(text, rule);
}

qint64 leadingInteger(QStringView text, const NumberRule &rule)
{
    return toInteger(parse(text, rule));
}

qint64 leadingInteger(QByteArrayView text, const NumberRule &rule)
{
    return toInteger(parse(text, rule));
}

bool isZeroNumber(QStringView text, qsizetype maxDigits, EmptyText empty)
{
    if (text.isEmpty())
        return empty == EmptyText::IsZero;
    // A text longer than maxDigits is refused before any character is looked at.
    if (maxDigits > 0 && text.size() > maxDigits)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'0'; });
}

} // namespace marlow2
