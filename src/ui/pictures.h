#pragma once

// Pictures: our own artwork in the program's resources (":/pictures/<name>"), loaded by
// name on first use and kept for the rest of the run, so each name always gives the same
// picture. A name may be given with or without its extension ("Newpll" finds
// "Newpll.png"). A picture that cannot be loaded is a null QPixmap (the control shows
// none), is not remembered, and is tried again at its next use.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace marlow2 {

class Pictures
{
public:
    static QPixmap get(const QString &name);
    static QIcon icon(const QString &name);
    // Forgets every picture loaded (tests).
    static void clear();
};

} // namespace marlow2
