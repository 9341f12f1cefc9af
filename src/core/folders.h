#pragma once

// The program's folders on this machine.
//  - The work folder "Marlow2" in the user's Documents folder, with PRJ, Contents and PLL.
//  - The per-user folder of options.dat (mode 0700 folder, the file itself 0600).
//  - The per-user folder "temp" (mode 0700), which holds a folder of each running program
//    of this user: the program's own temporary files (the files staged for a deployment or
//    an upload, a fetch's datalogs) are in its own folder, which it removes at its end. Two
//    programs running at once never share, overwrite or remove each other's files.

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
QString tempParentFolder();      // <dataFolder>/temp, the folders of the running programs

// This running program's own folder, <dataFolder>/temp/<pid>-XXXXXX (owner-only), made at its
// first use (again after removeInstanceFolder). Its file "lock" is held locked (flock) for as
// long as the program runs, so that another program knows that it is in use: the folder
// appears under that name only with its lock already held. Empty when it cannot be made,
// with the system's error number in *error. Any thread.
QString instanceFolder(int *error = nullptr);
// True once instanceFolder has made the folder (and it has not been removed since).
bool hasInstanceFolder();
// At the program's end: removes its own folder with everything in it and lets its lock go.
void removeInstanceFolder();
// Removes the folders in tempParentFolder() of programs that are no longer running (ended
// without removing theirs: a crash, a kill): those whose lock is held by no process. A
// folder whose lock is held is left alone, and so is anything of another form; the parent
// folder itself goes when nothing is left in it. Any thread.
void removeFoldersOfEndedInstances();

// The folders inside this program's own folder (empty when it cannot be made):
QString tempFolder();            // <instanceFolder>/temp: the files staged for an upload
QString datalogFolder();         // <instanceFolder>/datalog: the datalogs fetched from a player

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

// Makes folder ready for the user's own files, as ensurePrivateFolder does, but takes a
// symbolic link in its place (a settings folder kept elsewhere by the user's own setup) when
// it leads to a folder of this user that neither the group nor others can write; that folder
// is left as it is. Empty when the folder can be used, else the reason, for the operator:
// "The folder <path> is a link to a folder that its group can write." and the like.
QString makeOwnFolder(const QString &folder);

// Removes folder with everything in it, unless it is a symbolic link (then only the
// link's target is left alone and false is returned). A missing folder is fine.
bool removePrivateFolder(const QString &folder);

} // namespace marlow2::folders
