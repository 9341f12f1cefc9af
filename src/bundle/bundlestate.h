#pragma once

// BundleState: the export and import under way, owned by the main window
// (Window1::bundleState()) and handed to the pages that use it.

#include <QString>

namespace marlow2 {

struct BundleState
{
    // An export or an import is copying (from its start until it has ended).
    bool exportBool = false, importBool = false;
    // The file exported to or imported from, as chosen.
    QString fdnew;
};

} // namespace marlow2
