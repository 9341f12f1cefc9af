/*
 * Provides the sleep-button rules: it clamps a count to 1..kMaxSleepButtons, turns stored function
 * codes into list texts, and decides what the count field does with typed text (the replacement
 * text, the radio to select and the resulting count).
 */
#include "controls/sleepbuttons.h"

#include "core/textnumber.h"

#include <algorithm>

namespace marlow2 {

int sleepButtonCountForUse(qint64 count)
{
    // Example: 0 or less becomes 1, and anything above kMaxSleepButtons becomes the maximum.
    return int(std::clamp<qint64>(count, 1, kMaxSleepButtons));
}

QString sleepFunctionText(int function)
{
    // An unset function (0) shows as "1", a jump to the first track.
    return function == 0 ? QStringLiteral("1") : QString::number(function);
}

QStringList sleepButtonFunctions(const QList<int> &functions, int count)
{
    count = std::clamp(count, 0, kMaxSleepButtons);
    QStringList texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i)
        texts.append(sleepFunctionText(i < functions.size() ? functions.at(i) : 0));
    return texts;
}

SleepCountFieldRule sleepCountFieldRule(const QString &text)
{
    SleepCountFieldRule rule;
    rule.text = text;
    // Zeros are tested first, so "00" becomes "1" rather than count 0; only the exact texts "8"
    // and "16" name a radio.
    if (isZeroNumber(text, kSleepCountFieldDigits))
        rule.text = QStringLiteral("1");
    else if (leadingInteger(text) > kMaxSleepButtons)
        rule.text = QString::number(kMaxSleepButtons);
    else if (text == u"8")
        rule.radio = 8;
    else if (text == u"16")
        rule.radio = 16;
    // The count follows the text as it stands after any rewrite.
    rule.count = int(std::clamp<qint64>(leadingInteger(rule.text), 0, kMaxSleepButtons));
    return rule;
}

} // namespace marlow2
