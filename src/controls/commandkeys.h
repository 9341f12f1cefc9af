#pragma once

// Command keys: global codes bound to one of eight player commands (the command-key
// list bcCodeStoreListbox: column 0 the code, column 1 the action number "1".."8").

#include "project/options.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

namespace marlow2 {

// One command key: code ("000" followed by digits for keys made here; taken unchanged
// when loaded) and action ("1".."8"; a key read from BARCODE.INI may hold another
// number, "256" for none). The same row as the options file keeps; the eight default
// rows are Options::defaultCommandKeys().
using CommandKey = Options::CommandKey;

// Number of actions and the caption of action n (1..8): "Play(1)", "Stop(2)",
// "Pause(3)", "Repeat(4)", "Next(5)", "Vol Down(6)", "Vol Up(7)", "Mute(8)"; empty
// outside 1..8.
inline constexpr int kCommandKeyActions = 8;
QString commandKeyActionCaption(int action);
// The action number (1..8) whose text is exactly action; 0 for any other text.
int commandKeyActionNumber(const QString &action);

inline constexpr int kMaxCommandKeys = 100;

inline constexpr QLatin1StringView kMsgEnterCommand{"Please enter the RS-232 command."};
inline constexpr QLatin1StringView kMsgCommandRange{"Cannot use the range from 000101 to 000999."};
inline constexpr QLatin1StringView kMsgSelectCommandKey{"Please select the command Key."};
inline constexpr QLatin1StringView kMsgMaxCommandKeys{"Command Key can support a maximum of 100 codes."};
inline constexpr QLatin1StringView kMsgDuplicateCommandKey{"Cannot use duplicate code."};

// What Window1.addCommandKey asks of the Command Key tab.
struct CommandKeyAddOutcome
{
    QString message;            // the refusal to show; empty when the key was added
    bool added = false;         // a row was appended to the working copy
    bool clearCodeField = false; // empty bcCodeTextField
    bool enableRadios = false;   // bcKayONOFF(true): refused for want of an action
};

// Window1.addCommandKey: adds "000" + typed with action keyNo to workingCopy (the
// dialog's bcCodeDisplayListbox), after the checks in this order: typed empty; its value
// above 100 and below 1000; no action chosen (keyOFF false); 100 rows or more; the code
// already present. A typed text with anything but digits and blanks is refused as empty.
// The selection, radios and keyOFF afterwards are the caller's (they follow the add).
CommandKeyAddOutcome addCommandKey(QList<CommandKey> &workingCopy, const QString &typed, bool keyOFF,
                                   const QString &keyNo);

} // namespace marlow2
