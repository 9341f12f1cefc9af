#pragma once

// Sleep buttons of a playlist in sleep mode: a count (8, 16 or 1..64) and per button
// either no function (10001) or a track to jump to (1-based; 0 is never defined and
// counts as track 1).

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

namespace marlow2 {

inline constexpr int kSleepNoFunction = 10001;
inline constexpr int kMaxSleepButtons = 64;
// The digits of the dialog's count field (mask "##"), which its all-zero rule reads.
inline constexpr int kSleepCountFieldDigits = 2;

// A sleep-button count as the dialog and the playlist writer may use it: brought into
// 1..64 (a count from a playlist file can be anything).
int sleepButtonCountForUse(qint64 count);

// Column 1 of a row of the dialog's list for a stored function: "1" for 0, else the
// value in decimal.
QString sleepFunctionText(int function);

// loadNoOfSleepButton: the function texts of buttons 1..count from the stored
// functions (functions[i] for button i + 1; a missing entry counts as 0). The count is
// brought into 0..64.
QStringList sleepButtonFunctions(const QList<int> &functions, int count);

// The rule of the dialog's count field (userTextField), on every change of its text,
// as it settles: "0", "00" or empty become "1", above 64 becomes "64", exactly "8" or
// "16" select that radio.
struct SleepCountFieldRule
{
    QString text;     // the field's text afterwards
    int count = 1;    // the number of rows to load
    int radio = 0;    // 8 or 16 when that radio is selected, 0 for "User defined"
};
SleepCountFieldRule sleepCountFieldRule(const QString &text);

} // namespace marlow2
