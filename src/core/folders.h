#pragma once

// The program's folders on this machine.
//  - The work folder "Marlow2" in the user's Documents folder, with PRJ, Contents and PLL.
//  - The per-user folder of options.dat (mode 0700 folder, the file itself 0600).
//  - The per-user folders "temp" and "datalog" (mode 0700), which the program empties
//    and removes when it closes.

#include <QString>

namespace marlow2::folders {

QString documentsFolder();
QString workFolder();            // <Documents>/Marlow2
QString prjFolder();             // <Documents>/Marlow2/PRJ
QString contentsFolder();        // <Documents>/Marlow2/Contents
QString pllFolder();             // <Documents>/Marlow2/PLL

QString optionsFolder();         // AppConfigLocation
QString optionsFilePath();       // <optionsFolder>/options.dat
QString dataFolder();            // AppLocalDataLocation
QString tempFolder();            // <dataFolder>/temp
QString datalogFolder();         // <dataFolder>/datalog

// Creates the work folder and its three sub-folders when missing; existing files are
// untouched. False when one of them could not be made.
bool ensureWorkFolder();

// What is wrong with the work folder and its three sub-folders, for the start-up to say:
// the first of them that is not there (it could not be made) or cannot be written, as
// "The folder ( <path> ) cannot be made." or "... cannot be written."; empty when every one
// is there and can be written.
QString workFolderProblem();

// Creates folder (and its parents) with owner-only access. Refuses (false) when the
// folder, or the path to it, is a symbolic link.
bool ensurePrivateFolder(const QString &folder);

// Removes folder with everything in it, unless it is a symbolic link (then only the
// link's target is left alone and false is returned). A missing folder is fine.
bool removePrivateFolder(const QString &folder);

} // namespace marlow2::folders
