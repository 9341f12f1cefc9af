#pragma once

// Rules of the project commands that need no window: the file-name length rule of the
// player series, the project folder named after the project file, and which companion
// files a project folder holds.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace marlow2 {

// The file-name length rule of the chosen player series: 8+3 (at most 12 characters,
// extension included) for the Kipra and Lurna series, 16+3 (at most 20) for the Nerka and
// Rokta series, none while no series is chosen.
enum class FileNameRule { None, EightPlusThree, SixteenPlusThree };

FileNameRule projectFileNameRule(bool kipraSeries, bool lurnaSeries, bool nerkaSeries, bool roktaSeries);

// Empty when fileName is accepted; else the exact message to show:
// "The filename ( <name> ) must be in 8+3 character format." or "... 16+3 character format.".
QString projectFileNameError(const QString &fileName, FileNameRule rule);

// Where Save As puts a project: chosenPath is the file the save dialog returned. The
// project folder is named like the chosen file name with its first suffix (".prj" unless
// told otherwise) removed (letter case ignored; a name without it is used whole) and lies
// beside the chosen file; the project file keeps the chosen name inside that folder.
// Nothing when the name leaves no folder name (e.g. ".prj") or is not a plain file name.
struct ProjectLocation
{
    QString folderPath; // absolute, no trailing separator
    QString filePath; // folderPath + "/" + chosen file name
};
std::optional<ProjectLocation> projectLocation(const QString &chosenPath, QStringView suffix = u".prj");
// What is said of a chosen file name that projectLocation refuses, the name made visible
// as every message shows a name (a line break in it as \n): "The filename ( <name> )
// cannot name a project folder.".
QString projectFolderNameError(const QString &fileName);

// A project's folder: a folder that holds its project file, named like the folder followed
// by ".prj", both in any letter case (a folder "Up" holding "UP.PRJ"), as Save As lays a
// project out. projectFileIn gives that
// file's name (the exact "<folder>.prj" first), empty when the folder holds none. The
// export's bundles are laid out the same way, a playlist's with the suffix ".pll".
QString projectFileIn(const QString &folderPath, QStringView suffix = u".prj");
bool isProjectFolder(const QString &folderPath, QStringView suffix = u".prj");

// What Save As (and the export, with its suffix) writes for the path its dialog chose. No
// project is ever written inside the folder of another:
// - a project's folder (the save dialog chooses one by its typed name): that project, into
//   its own project file (folderChosen set, so the question names the folder as typed);
// - a file inside a project's folder named for that project (letter case ignored): that
//   project, into its own project file;
// - any other name inside a project's folder, at any depth: nothing, and enclosingProject
//   names that folder;
// - anything else: projectLocation(chosenPath, suffix).
struct SaveAsTarget
{
    std::optional<ProjectLocation> location;
    bool folderChosen = false;
    QString enclosingProject; // the name of the project folder that would hold it
};
SaveAsTarget projectSaveAsTarget(const QString &chosenPath, QStringView suffix = u".prj");

// The name of the untitled project's file.
inline const QString kUntitledProject = QStringLiteral("newprj.prj");

// The name that Save As and the project export offer for the project whose title names
// header: the untitled project's own name for it; otherwise fileName (the project's file
// name, prjTempHeader), which keeps ".prj" from then on: it is added when the name holds
// none in any letter case.
QString offeredProjectFileName(const QString &header, QString &fileName);

// Creates the project folder; an existing folder is reused. False (error set) when it
// cannot be made or a file of that name stands in its way.
bool createProjectFolder(const QString &folderPath, QString *error = nullptr);

// The companion files of a project folder, in the order Save writes them after the project
// file. Every series: SCHEDULE.INI, BARCODE.INI, VIRIZU.INI; all but the Kipra series also
// UPDATE.INI and GETLOG.INI (before VIRIZU.INI).
inline constexpr QStringView kProjectScheduleIni = u"SCHEDULE.INI";
inline constexpr QStringView kProjectBarcodeIni = u"BARCODE.INI";
inline constexpr QStringView kProjectUpdateIni = u"UPDATE.INI";
inline constexpr QStringView kProjectGetlogIni = u"GETLOG.INI";
inline constexpr QStringView kProjectVirizuIni = u"VIRIZU.INI";

QStringList projectCompanionFiles(bool kipraSeries);

// What a save into location would replace of a project already there: the project file's
// name when that file exists, else the project folder's name when the folder holds one of
// the companion files the save writes; empty when nothing would be replaced.
QString projectFilesReplaced(const ProjectLocation &location, bool kipraSeries);

} // namespace marlow2
