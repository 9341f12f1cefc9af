#pragma once

// Log file names and the folder scan. A player names a log by its key (a 4-character ID
// for the Kipra and Lurna series, a 12-character MAC for the Nerka and Rokta series), the
// date MMDD and the extension: ".txt" play datalog (12 or 20 characters in all), ".virizu"
// sync log (23), ".system" system file (key and extension only, 19). Extensions are found
// anywhere in the name, ignoring letter case.
//
// The scan walks a folder depth first (items of a folder in name order, hidden items
// left out) and lists every file that passes the name rule of the type filter and the
// date and player filters, by its path below the folder. It never follows a symbolic link
// to a folder, so a loop or a link out of the folder cannot hang or mislead it.

#include "datalog/logreaders.h"

#include <QString>
#include <QStringList>

#include <atomic>

namespace marlow2::datalog {

// Rows of the type filter: 0 "All", 1 "*.txt", 2 "*.virizu", 3 "*.system".
enum LogTypeRow { AllTypes = 0, PlayDatalogs = 1, SyncLogs = 2, SystemFiles = 3 };

bool hasTxt(const QString &name);
bool hasVirizu(const QString &name);
bool hasSystem(const QString &name);

// The date (MMDD) and the player key a name gives the date and player filters, or "" when
// the name is too short for it.
QString dateOfName(const QString &name, LogFamily family);
QString playerOfName(const QString &name, LogFamily family);

struct ScanSettings
{
    LogFamily family = LogFamily::None;
    int typeRow = AllTypes;
    bool dateChosen = false;
    QString date; // the chosen date, when dateChosen
    bool playerChosen = false;
    QString player; // the chosen player key, when playerChosen
};

// True in the series' unfiltered setting: the only one that feeds the filters and reports
// wrongly named files.
bool isUnfiltered(const ScanSettings &settings);

enum class NameVerdict { Listed, Skipped, WrongName };
// What the scan does with a file of this name.
NameVerdict judgeName(const QString &name, const ScanSettings &settings);

struct ScanResult
{
    QStringList rows; // relative names, "/"-separated, in walk order
    QStringList dates; // unfiltered setting: the dates met, in order, without repeats
    QStringList players; // likewise the player keys
    bool wrongName = false; // unfiltered setting: a file's name broke the series' rule
};

// A stop set while the walk goes on ends it at its next item, with what it found so far.
ScanResult scanLogFolder(
    const QString &folder, const ScanSettings &settings, const std::atomic<bool> *stop = nullptr);

} // namespace marlow2::datalog
