#pragma once

// The USB update settings and the two files that carry them to a player updated from a
// USB flash drive: UPDATE.INI (what to do with files present in both places, in the
// player only and on the drive only) and GETLOG.INI (the datalog request).

#include "playerconfig/configfile.h"

#include <QByteArray>
#include <QString>

namespace marlow2 {

// The values of the USB Update tab. Each radio pair is held by its first button; the
// second button of a pair is always the opposite (RadioButton2 == !RadioButton1, and so
// on), so exactly one of each pair is on. The initial values are those of the tab at start.
struct UsbUpdateSettings
{
    // Files present in both Player and USB flash drive: keep them (RadioButton1) or
    // replace them by the drive's (RadioButton2).
    bool RadioButton1 = false;
    // Files present in Player only: keep them (RadioButton3) or delete them (RadioButton4).
    bool RadioButton3 = false;
    // Files present in USB flash drive only: copy them to the player (RadioButton5) or do
    // nothing (RadioButton6).
    bool RadioButton5 = true;
    // "Get Datalog from Player".
    bool getDatalogCheckBox = true;

    bool RadioButton2() const { return !RadioButton1; }
    bool RadioButton4() const { return !RadioButton3; }
    bool RadioButton6() const { return !RadioButton5; }

    bool operator==(const UsbUpdateSettings &) const = default;
};

inline const QString kUpdateIniName = QStringLiteral("UPDATE.INI");
inline const QString kGetlogIniName = QStringLiteral("GETLOG.INI");
inline const QString kUpdateIniFailure
    = QStringLiteral("The update.ini could not be created - unknown reason.");
inline const QString kGetlogIniFailure
    = QStringLiteral("The getlog.ini could not be created - unknown reason.");

// The bytes of UPDATE.INI: 23 ASCII lines, CR LF after each but the last, 617 bytes for
// every choice. getDatalogCheckBox is not part of it.
QByteArray updateIniBytes(const UsbUpdateSettings &settings);

// The bytes of GETLOG.INI: the line "getlog" ended by CR LF.
QByteArray getlogIniBytes();

// Applies the deciding lines of an UPDATE.INI to current and returns the result. Each line
// is compared whole with the "(*) " and "( ) " forms of the Replace, Delete and Copy lines;
// the last deciding line of a pair wins, a pair without one keeps its value, every other
// line is passed over. getDatalogCheckBox is left as it is.
UsbUpdateSettings parseUpdateIni(const QByteArray &data, const UsbUpdateSettings &current);

// Writes UPDATE.INI at path (a folder's path joined with "UPDATE.INI") atomically. On
// failure the old file stays and the result carries kUpdateIniFailure.
ConfigWriteResult saveUSBupdateFile(const QString &path, const UsbUpdateSettings &settings);

// With getDatalog on: writes GETLOG.INI at path atomically (failure: kGetlogIniFailure).
// With it off: deletes the file at path, and any file of the same name in another letter
// case beside it, so that the reader finds none; a missing file or a failed deletion is
// not reported (the result is a success).
ConfigWriteResult saveGetlogFile(const QString &path, bool getDatalog);

// Reads the settings of a project's or a card's folder into current and returns them:
// the three choices from the folder's UPDATE.INI (kept when there is none or it cannot be
// read), and getDatalogCheckBox on exactly when the folder holds a GETLOG.INI. Both names
// are found ignoring letter case. An UPDATE.INI that is there but is not read (a pipe, a
// folder, too large) is said in refusals (when given), naming it.
UsbUpdateSettings openUSBupdateFile(
    const QString &folderPath, const UsbUpdateSettings &current, QStringList *refusals = nullptr);

} // namespace marlow2
