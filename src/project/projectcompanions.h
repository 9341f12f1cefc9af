#pragma once

// The companion files of a project folder, written beside the project file and read after
// it, each through the subsystem that owns it: SCHEDULE.INI (the schedule page),
// BARCODE.INI (the direct-track codes and command keys), UPDATE.INI and GETLOG.INI (the
// USB Update tab; not for the Kipra series) and VIRIZU.INI (the sync settings tab).

#include "deploy/generatedfiles.h"

#include <QString>

#include <optional>

namespace marlow2 {

class Window1;

// What a project save writes from, gathered once: the Schedule page's project in schedule
// mode, named after projectFileName (its trailer), the direct-track codes read from its
// playlists' .bcf files (an unreadable one reported) and the command keys.
deploy::GeneratedSources projectSaveSources(Window1 &w, const QString &projectFileName);

// After a save the window's project arrays (pllNameArray, pllPathArray, tk) and its codes
// (directTrackCodes, pllBC) describe the playlist table of sources.
void keepSavedProject(Window1 &w, const deploy::GeneratedSources &sources);

// Writes the companion files into folder in the project's order: SCHEDULE.INI,
// BARCODE.INI (from sources), then (unless kipraSeries) UPDATE.INI and GETLOG.INI, and
// VIRIZU.INI last. None of them needs the project file written first. A file that cannot
// be written (its writer shows its message) does not stop the others: every file that can
// be written is; false when any failed, and the project is not saved.
bool saveProjectCompanions(
    Window1 &w, const QString &folder, bool kipraSeries, const deploy::GeneratedSources &sources);

// A file of an opened project that could not be read whole: the message names it and what
// was kept, the details say why.
struct DamagedProjectFile
{
    QString message;
    QString details;
};

// The project file at path as read, when its table does not hold the playlists its count
// names: "The project file ( NAME ) could not be read whole: K of N playlists were kept."
// (", P without their paths" when the table ends among the paths); the details say where
// the table ends. Nothing for a whole table.
std::optional<DamagedProjectFile> damagedProjectTable(const QString &path, const ProjectFileReadResult &read);

// Reads the companion files of folder back in the same order (each missing file changes
// nothing of its own), for the project whose file named playlists (the table as read) and
// startupNumber. Returns each schedule or code file of the project that could not be read
// whole: SCHEDULE.INI when its reading found a fault, or when the table names a playlist
// (the start-up entry aside) that no task read plays; BARCODE.INI when its reading found a
// fault; a playlist's .bcf that is not whole. UPDATE.INI, GETLOG.INI and VIRIZU.INI are
// read as they always were.
QList<DamagedProjectFile> loadProjectCompanions(
    Window1 &w, const QString &folder, const QList<ProjectPlaylist> &playlists = {}, int startupNumber = 0);

// Asks before a Save replaces a document file that another hand changed on disk since this
// window opened or saved it: "The <kind> ( <name> ) was changed on disk since this window
// opened or saved it." True for Yes; No (the default), Escape and a closed box keep it.
bool mayReplaceChangedDocument(Window1 &w, const QString &kind, const QString &name);

// The files of the project whose project file is at path: that file and the companion files
// a save writes beside it.
QStringList projectFilePaths(const QString &path, bool kipraSeries);

// The message shown when the project file at path cannot be written (the system's reason
// goes under it).
QString projectFileWriteFailure(const QString &path);

} // namespace marlow2
