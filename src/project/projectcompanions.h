#pragma once

// The companion files of a project folder, written beside the project file and read after
// it, each through the subsystem that owns it: SCHEDULE.INI (the schedule page),
// BARCODE.INI (the direct-track codes and command keys), UPDATE.INI and GETLOG.INI (the
// USB Update tab; not for the Kipra series) and VIRIZU.INI (the sync settings tab).

#include "controls/controlcodes.h"
#include "controls/controlsstate.h"
#include "deploy/generatedfiles.h"
#include "playerconfig/usbupdatefiles.h"
#include "playerconfig/virizufile.h"
#include "playerfiles/transferstate.h"
#include "project/filesondisk.h"
#include "project/projectstate.h"
#include "schedule/schedulefile.h"
#include "ui/dialogs.h"
#include "ui/mediumwait.h"

#include <QHash>
#include <QString>

#include <optional>

namespace marlow2 {

class Shell;

// What a project save writes from, gathered once: the Schedule page's project in schedule
// mode, named after projectFileName (its trailer), the direct-track codes read from its
// playlists' .bcf files (an unreadable one reported) and the command keys.
deploy::GeneratedSources projectSaveSources(Shell &w, const QString &projectFileName);
// The same in halves, for a save whose files lie where the GUI thread may not wait: the
// sources without the codes (the GUI thread), then the codes read from the playlists' .bcf
// files (any thread; the GUI thread says each unreadable one through
// ControlCodes::sayUnreadableBcfFiles).
deploy::GeneratedSources projectSaveSourcesWithoutCodes(Shell &w, const QString &projectFileName);
// refusals (when given) receives why each unreadable .bcf was not read, in order.
QList<BcfReadStatus> readProjectCodes(deploy::GeneratedSources &sources, QStringList *refusals = nullptr);

// After a save the project's codes (directTrackCodes) are those of the playlist table of
// sources.
void keepSavedProject(ControlsState &controls, const deploy::GeneratedSources &sources);

// The writes of the companion files into folder in the project's order: SCHEDULE.INI,
// BARCODE.INI (from sources), then (unless kipraSeries) UPDATE.INI and GETLOG.INI, and
// VIRIZU.INI last, from the window as it is now, to be written off the GUI thread. None of
// them needs the project file written first.
QList<DocumentWrite> projectCompanionWrites(
    Shell &w, const QString &folder, bool kipraSeries, const deploy::GeneratedSources &sources);

// A file of an opened project that could not be read whole: the message names it and what
// was kept, the details say why: one reason, or the faults found, one a line (as many as
// the reading found; the box names what fits and holds them all in its details part).
struct DamagedProjectFile
{
    QString message;
    QString details;
    QList<Dialogs::NameList> faults;
    // What a save over the file leaves out of what it held, for the save's question.
    QString leftOut;
};
// Says file over parent: its message, and under it its reason or its faults.
void sayDamagedProjectFile(QWidget *parent, const DamagedProjectFile &file);

// The project file at path as read, when its table does not hold the playlists its count
// names: "The project file ( NAME ) could not be read whole: K of N playlists were kept."
// (", P without their paths" when the table ends among the paths); the details say where
// the table ends. Nothing for a whole table.
std::optional<DamagedProjectFile> damagedProjectTable(const QString &path, const ProjectFileReadResult &read);
// The same for a project being opened, whose details also name each task of its schedule
// that plays a playlist the table did not keep: "Task N plays NAME, which the project file
// did not keep."
struct ProjectFolderRead;
std::optional<DamagedProjectFile> damagedProjectTable(const ProjectFolderRead &read);

// What opening a project reads: the project file at path and, when it is accepted, the
// companion files of its folder and the .bcf files of the playlists its table keeps, and the
// project's files as they are (projectFilePaths). All of it is read at once on any thread
// (readProjectFolder), where the medium may hold it; the window takes it in afterwards
// (takeProjectFile). usbUpdate and sync are the settings tabs' values before, which
// UPDATE.INI, GETLOG.INI and VIRIZU.INI change.
struct ProjectFolderRead
{
    QString path;
    ProjectFileReadResult project;
    ScheduleFileRead schedule;
    ControlCodes::BarcodeFileRead barcode;
    QList<DamagedProjectFile> damagedBcfs; // a .bcf not read whole, or not read
    QList<DamagedProjectFile> damagedSettings; // UPDATE.INI or VIRIZU.INI there but not read
    UsbUpdateSettings usbUpdate;
    SyncSettings sync;
    QHash<QString, FileFingerprint> files;
};
ProjectFolderRead readProjectFolder(
    const QString &path, bool kipraSeries, const UsbUpdateSettings &usbUpdate, const SyncSettings &sync);

// Takes the companion files of read in, in the order they are read (each missing file
// changes nothing of its own). Returns each schedule or code file of the project that could
// not be read whole: SCHEDULE.INI when its reading found a fault, or when the table names a
// playlist (the start-up entry aside) that no task read plays; BARCODE.INI when its reading
// found a fault; a playlist's .bcf that is not whole or could not be read; UPDATE.INI or
// VIRIZU.INI when it is there but could not be read (a pipe, a folder, too large).
QList<DamagedProjectFile> loadProjectCompanions(Shell &w, ControlsState &controls, const ProjectFolderRead &read);

// Asks before a Save replaces a document file that another hand changed on disk since this
// window opened or saved it: "The <kind> ( <name> ) was changed on disk since this window
// opened or saved it." True for Yes; No (the default), Escape and a closed box keep it.
bool mayReplaceChangedDocument(Shell &w, const QString &kind, const QString &name);

// The files of the project whose project file is at path: that file and the companion files
// a save writes beside it.
QStringList projectFilePaths(const QString &path, bool kipraSeries);

// The message shown when the project file at path cannot be written (the system's reason
// goes under it).
QString projectFileWriteFailure(const QString &path);

// The write of the project file at path from sources, in their mode (generatedfiles.h), to be
// written off the GUI thread; its second half shows the message (over parent) when the file
// could not be written.
DocumentWrite projectFileWrite(QWidget *parent, const QString &path, const deploy::GeneratedSources &sources);

// Takes the project file read (readProjectFolder) into the Schedule page, and the companion
// files of its folder; a rejected file shows its message, sets errorPRJBool and stops. The
// upload list is emptied unless the file control is in the server mode.
void takeProjectFile(Shell &w, ProjectState &project, ControlsState &controls, const TransferState &transfers,
    const ProjectFolderRead &read);

} // namespace marlow2
