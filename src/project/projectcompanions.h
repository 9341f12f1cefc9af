#pragma once

// The companion files of a project folder, written after the project file and read after
// it, each through the subsystem that owns it: SCHEDULE.INI (the schedule page),
// BARCODE.INI (the direct-track codes and command keys), UPDATE.INI and GETLOG.INI (the
// USB Update tab; not for the Kipra series) and VIRIZU.INI (the sync settings tab).

#include <QString>

namespace marlow2 {

class Window1;

// Writes the companion files into folder in the project's order: SCHEDULE.INI,
// BARCODE.INI, then (unless kipraSeries) UPDATE.INI and GETLOG.INI, and VIRIZU.INI last.
// A file that cannot be written (its writer shows its message) does not stop the others:
// every file that can be written is; false when any failed, and the project is not saved.
bool saveProjectCompanions(Window1 &w, const QString &folder, bool kipraSeries);

// Reads the companion files of folder back in the same order (each missing file changes
// nothing of its own).
void loadProjectCompanions(Window1 &w, const QString &folder);

// The message shown when the project file at path cannot be written.
QString projectFileWriteFailure(const QString &path);

} // namespace marlow2
