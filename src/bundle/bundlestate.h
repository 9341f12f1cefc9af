#pragma once

// BundleState: the export and import under way, owned by the main window and handed to the
// pages and commands that use it.

#include <QString>

namespace marlow2 {

struct BundleState
{
    // An export or an import is copying (from its start until it has ended).
    bool exportBool = false, importBool = false;
    // The file exported to or imported from, as chosen.
    QString fdnew;
    // The progress window's Cancel was pressed during the export or import: the copy stops
    // within the file it copies, and the files not written are named.
    bool cancelCopy = false;

    bool running() const { return exportBool || importBool; }
};

} // namespace marlow2
