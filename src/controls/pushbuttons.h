#pragma once

// Push-button codes and a track's button setting (column 9 of the track list).
//
// A push-button code is "A1" Play, "A2" Stop, "A3" Pause, "A6" Volume Up, "A7" Volume
// Down, "A8" Mute, "A9" Next Track, "AA" Previous Track, "AB" Repeat, "FF" no function,
// or a track number of 1 to 4 decimal digits. A button setting is empty (no push
// buttons) or the count N, "_", then N codes each followed by ",":
// 8_A1,A2,A3,AB,A9,A7,A6,A8, is the default setting of 8 buttons.

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace marlow2 {

inline constexpr QLatin1StringView kNoFunctionCode{"FF"};

// The nine player commands of the "Player mode" pop-up, in item order.
inline constexpr int kPlayerModeCount = 9;

// Code of pop-up item index ("A1" for 0 … "AB" for 8); empty outside 0..8.
QString playerModeCode(int index);
// Caption of pop-up item index ("Play" … "Repeat"); empty outside 0..8.
QString playerModeItem(int index);
// Pop-up index of one of the nine player-mode codes (exact text); -1 for any other code.
int playerModeIndex(QStringView code);

// Default code of button number button (1-based): A1, A2, A3, AB, A9, A7, A6, A8, then FF.
QString defaultButtonCode(int button);

// The largest count a button setting can carry: a playlist file stores it in one byte.
inline constexpr int kMaxButtonSettingCount = 255;

// A button setting read back: count and exactly count codes (a missing code is empty).
struct ButtonSetting
{
    int count = 0;
    QStringList codes;
    bool operator==(const ButtonSetting &) const = default;
};

// Reads a button setting: the count is the number before the first "_" (0 without "_",
// brought into 0..kMaxButtonSettingCount), the codes are taken one by one up to each ",".
ButtonSetting parseButtonSetting(QStringView text);

// The setting text of the given codes: their count, "_", each code followed by ",".
QString buttonSettingText(const QStringList &codes);

// The setting that loadNoOfButton(count) writes: count default codes ("0_" for 0).
// A negative count counts as 0, a count above kMaxButtonSettingCount as that limit.
QString defaultButtonSetting(int count);

// Which count radio shows a count: "None" for 0, "8 buttons", "16 buttons", else
// "User defined".
enum class ButtonCountRadio { None, Buttons8, Buttons16, UserDefined };
ButtonCountRadio buttonCountRadio(int count);

// The count choices that a series offers beside "None" and "8 buttons".
struct ButtonCountChoices
{
    bool buttons16 = true;
    bool userDefined = true;
};
// Kipra: none and 8; Lurna: none, 8 and 16; Nerka and Rokta: every count.
ButtonCountChoices buttonCountChoices(bool kiprabol, bool lurnabol);

// The digits of the user-defined count field (mask "##") and of the track field of "Play
// track" (mask "####"); the all-zero rule of each (isZeroNumber) reads at most that many.
inline constexpr int kCountFieldDigits = 2;
inline constexpr int kPlayTrackFieldDigits = 4;

// The rule of the user-defined count field (userDfTextField), applied to the text the
// operator typed: "0", "00" or empty become "1"; above 64 becomes "64"; exactly "8" or
// "16" choose that radio, disable the field and put "32" back into it.
struct UserCountFieldRule
{
    QString text;             // the field's text afterwards
    int count = 1;            // the count to load (loadNoOfButton)
    bool fieldDisabled = false; // true when "8 buttons" or "16 buttons" was chosen
    // The radio the rule turns on: "8 buttons" or "16 buttons" for those two texts,
    // otherwise "User defined" stays on. (Showing the track afterwards, getButtonSetting,
    // turns on the radio of the loaded count, so "08" then shows "8 buttons".)
    ButtonCountRadio radio = ButtonCountRadio::UserDefined;
};
UserCountFieldRule userCountFieldRule(const QString &typed);

// The rule of the track field of "Play track" (playTrackTextField): "0" … "0000" or
// empty become "1", above 9999 becomes "9999", above trackCount (when there are tracks)
// becomes trackCount. Returns the field's text afterwards, which is the code to write.
QString playTrackFieldRule(const QString &typed, int trackCount);

} // namespace marlow2
