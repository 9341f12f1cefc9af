/*
 * Maps player-mode pop-up items to their codes and captions, builds and parses the count_codes
 * text of a track's button setting, and applies the typing rules of the count and track fields.
 * The tables are fixed, and every function works only from its arguments.
 */
#include "controls/pushbuttons.h"

#include "core/textnumber.h"

#include <algorithm>
#include <array>

namespace marlow2 {

namespace {

struct PlayerMode
{
    const char *code;
    const char *item;
};

constexpr std::array<PlayerMode, kPlayerModeCount> kPlayerModes{{
    {"A1", "Play"},
    {"A2", "Stop"},
    {"A3", "Pause"},
    {"A6", "Volume Up"},
    {"A7", "Volume Down"},
    {"A8", "Mute"},
    {"A9", "Next Track"},
    {"AA", "Previous Track"},
    {"AB", "Repeat"},
}};

// Indexed by button number minus one; any button past the eighth gets the no-function code
// instead.
constexpr std::array<const char *, 8> kDefaultCodes{"A1", "A2", "A3", "AB", "A9", "A7", "A6", "A8"};

} // namespace

QString playerModeCode(int index)
{
    if (index < 0 || index >= kPlayerModeCount)
        return {};
    return QString::fromLatin1(kPlayerModes[size_t(index)].code);
}

QString playerModeItem(int index)
{
    if (index < 0 || index >= kPlayerModeCount)
        return {};
    return QString::fromLatin1(kPlayerModes[size_t(index)].item);
}

int playerModeIndex(QStringView code)
{
    for (int i = 0; i < kPlayerModeCount; ++i) {
        if (code == QLatin1StringView(kPlayerModes[size_t(i)].code))
            return i;
    }
    return -1;
}

QString defaultButtonCode(int button)
{
    if (button >= 1 && button <= int(kDefaultCodes.size()))
        return QString::fromLatin1(kDefaultCodes[size_t(button - 1)]);
    return QString(kNoFunctionCode);
}

ButtonSetting parseButtonSetting(QStringView text)
{
    ButtonSetting setting;
    const qsizetype underscore = text.indexOf(u'_');
    if (underscore < 0)
        return setting;
    // The count alone decides how many codes are read: "3_A1,A2" gives A1, A2 and an empty third
    // code, and any codes past the count are dropped.
    setting.count = int(std::clamp<qint64>(leadingInteger(text.left(underscore)), 0, kMaxButtonSettingCount));
    QStringView rest = text.mid(underscore + 1);
    setting.codes.reserve(setting.count);
    for (int i = 0; i < setting.count; ++i) {
        const qsizetype comma = rest.indexOf(u',');
        if (comma < 0) {
            // The last code without its comma still reads; every code after it is empty.
            setting.codes.append(rest.toString());
            rest = {};
        } else {
            setting.codes.append(rest.left(comma).toString());
            rest = rest.mid(comma + 1);
        }
    }
    return setting;
}

QString buttonSettingText(const QStringList &codes)
{
    // Every code gets a trailing comma, the form parseButtonSetting reads; an empty list gives
    // "0_".
    QString text = QString::number(codes.size()) + u'_';
    for (const QString &code : codes) {
        text += code;
        text += u',';
    }
    return text;
}

QString defaultButtonSetting(int count)
{
    // Buttons past eight take FF, so a count of 10 ends with "FF,FF,".
    count = std::clamp(count, 0, kMaxButtonSettingCount);
    QStringList codes;
    codes.reserve(count);
    for (int b = 1; b <= count; ++b)
        codes.append(defaultButtonCode(b));
    return buttonSettingText(codes);
}

ButtonCountRadio buttonCountRadio(int count)
{
    switch (count) {
    case 0:
        return ButtonCountRadio::None;
    case 8:
        return ButtonCountRadio::Buttons8;
    case 16:
        return ButtonCountRadio::Buttons16;
    default:
        return ButtonCountRadio::UserDefined;
    }
}

ButtonCountChoices buttonCountChoices(bool kiprabol, bool lurnabol)
{
    ButtonCountChoices choices;
    choices.buttons16 = !kiprabol;
    // With kiprabol both extra choices go, with only lurnabol the user-defined choice goes, and
    // with neither flag both stay.
    choices.userDefined = !kiprabol && !lurnabol;
    return choices;
}

UserCountFieldRule userCountFieldRule(const QString &typed)
{
    UserCountFieldRule rule;
    rule.text = typed;
    // The checks run in order and the first match wins: "0" gives 1 and "99" gives 64 with count
    // 64. "08" keeps its text with count 8 and the user-defined radio, because only the exact
    // texts 8 and 16 pick a radio.
    if (isZeroNumber(typed, kCountFieldDigits)) {
        rule.text = QStringLiteral("1");
    } else if (leadingInteger(typed) > 64) {
        rule.text = QStringLiteral("64");
    } else if (typed == u"8" || typed == u"16") {
        rule.count = typed == u"8" ? 8 : 16;
        rule.radio = typed == u"8" ? ButtonCountRadio::Buttons8 : ButtonCountRadio::Buttons16;
        rule.fieldDisabled = true;
        rule.text = QStringLiteral("32");
        return rule;
    }
    // The count is read from the text after the rule, so a replacement "1" or "64" is what gets
    // loaded.
    rule.count = int(std::clamp<qint64>(leadingInteger(rule.text), 0, 64));
    return rule;
}

QString playTrackFieldRule(const QString &typed, int trackCount)
{
    if (isZeroNumber(typed, kPlayTrackFieldDigits))
        return QStringLiteral("1");
    const qint64 value = leadingInteger(typed);
    if (value > 9999)
        return QStringLiteral("9999");
    // A track count of 0 skips this cap and leaves only the 9999 limit; with 45 tracks, "120"
    // becomes "45".
    if (trackCount > 0 && value > trackCount)
        return QString::number(trackCount);
    return typed;
}

} // namespace marlow2
