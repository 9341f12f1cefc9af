/*
 * Maps command-key action numbers to their captions and checks a command key typed in the options
 * dialog against the dialog's working copy. addCommandKey runs its checks one after another and
 * stops at the first refusal. Its outcome carries the message and tells the caller whether to
 * clear the code field or enable the action radios. Only a key that passes every check is
 * appended.
 */
#include "controls/commandkeys.h"

#include "core/textnumber.h"

#include <algorithm>
#include <array>

namespace marlow2 {

namespace {

// Indexed by action minus one, so action 1 is element 0.
constexpr std::array<const char *, kCommandKeyActions> kActionCaptions{
    "Play(1)", "Stop(2)", "Pause(3)", "Repeat(4)", "Next(5)", "Vol Down(6)", "Vol Up(7)", "Mute(8)"};

bool isDigitsAndBlanks(const QString &text)
{
    // An empty text passes this test, which is why addCommandKey checks for emptiness separately.
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == u' ' || (c >= u'0' && c <= u'9'); });
}

} // namespace

QString commandKeyActionCaption(int action)
{
    if (action < 1 || action > kCommandKeyActions)
        return {};
    return QString::fromLatin1(kActionCaptions[size_t(action - 1)]);
}

int commandKeyActionNumber(const QString &action)
{
    for (int n = 1; n <= kCommandKeyActions; ++n) {
        // Matches only the plain decimal text of 1 to 8, so "01" or " 1" gives 0.
        if (action == QString::number(n))
            return n;
    }
    return 0;
}

CommandKeyAddOutcome addCommandKey(QList<CommandKey> &workingCopy, const QString &typed, bool keyOFF,
                                   const QString &keyNo)
{
    CommandKeyAddOutcome outcome;
    if (typed.isEmpty() || !isDigitsAndBlanks(typed)) {
        outcome.message = QString(kMsgEnterCommand);
        return outcome;
    }
    // Both bounds are exclusive: a value of 500 is refused here, while 100 and 1000 pass on to the
    // next check.
    const qint64 value = leadingInteger(typed);
    if (value > 100 && value < 1000) {
        outcome.message = QString(kMsgCommandRange);
        outcome.clearCodeField = true;
        return outcome;
    }
    if (!keyOFF) {
        outcome.message = QString(kMsgSelectCommandKey);
        outcome.enableRadios = true;
        return outcome;
    }
    if (workingCopy.size() >= kMaxCommandKeys) {
        outcome.message = QString(kMsgMaxCommandKeys);
        return outcome;
    }
    // Duplicates are compared in this prefixed form, so typed "42" is stored and compared as
    // "00042".
    const QString code = QStringLiteral("000") + typed;
    for (const CommandKey &key : std::as_const(workingCopy)) {
        if (key.code == code) {
            outcome.message = QString(kMsgDuplicateCommandKey);
            outcome.clearCodeField = true;
            return outcome;
        }
    }
    workingCopy.append({code, keyNo});
    outcome.added = true;
    outcome.clearCodeField = true;
    return outcome;
}

} // namespace marlow2
