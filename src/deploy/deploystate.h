#pragma once

// DeployState: the deployment's lists and copy, owned by the main window
// (Window1::deployState()) and handed to the pages that use it (the Deploy page, the
// playlist editor for the total line, the export and import runs for the stop).

namespace marlow2 {

struct DeployState
{
    // The deploy lists were built for the documents as they are: the next Deploy keeps them.
    bool passDeployBool = false;
    // The deploy list is shown.
    bool showBool = false;
    // The size of the files listed, in bytes, as the total line shows it.
    double totalSizeDob = 0.0;
    // The running copy (deployment, export or import) was asked to stop.
    bool cancelCopy = false;
};

} // namespace marlow2
