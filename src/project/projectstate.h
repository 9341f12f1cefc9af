#pragma once

// ProjectState: the work folders and what the window knows of the project open, owned by
// the main window (Window1::projectState()) and handed to the pages that use it.

#include <QString>
#include <QStringList>

namespace marlow2 {

struct ProjectState
{
    // The work folder's Documents/Marlow2/{PRJ,Contents,PLL}, set by createDefaultFolder.
    QString prjFolder, contentFolder, playlistFolder;
    // The content folder of the options (the media browser's and the options dialog's);
    // contentFolder when none was set.
    QString contentFolderStr;
    // The project file just read was refused (its message was shown).
    bool errorPRJBool = false;
    // What a save over the project's files would leave out of what they held: the project
    // opened without some of it (a file not read whole), one line for each such file. Empty
    // once the project is saved, new or opened whole.
    QStringList projectLeftOut;
};

} // namespace marlow2
