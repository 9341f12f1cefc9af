/*
 * Reads the signed whole number at the start of a text, for UTF-16 and byte views alike, through
 * one template: blanks are skipped, one sign is taken, digits are read up to the first non-digit,
 * and the size is held at 10^15.
 */
#include "controls/fieldvalue.h"

namespace marlow2 {

namespace {

char16_t unit(QChar c) { return c.unicode(); }
uchar unit(char c) { return uchar(c); }

template<typename View>
qint64 leadingValue(View text)
{
    constexpr qint64 limit = Q_INT64_C(1000000000000000);
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const int c = int(unit(text[i]));
        if (c < '0' || c > '9')
            break;
        // Growth stops once the value reaches the limit, so seventeen nines keep sixteen digits
        // and the clamp below then gives 10^15.
        if (value < limit)
            value = value * 10 + (c - '0');
    }
    if (value > limit)
        value = limit;
    return negative ? -value : value;
}

} // namespace

qint64 fieldValue(QStringView text)
{
    return leadingValue(text);
}

qint64 fieldValue(QByteArrayView text)
{
    return leadingValue(text);
}

} // namespace marlow2
