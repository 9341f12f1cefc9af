#pragma once

// Pictures: our own artwork in the program's resources (":/pictures/<name>"), loaded by
// name on first use and kept for the rest of the run, so each name always gives the same
// picture. A name may be given with or without its extension ("Newpll" finds
// "Newpll.png"). A picture that cannot be loaded is a null QPixmap (the control shows
// none), is not remembered, and is tried again at its next use.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace marlow2 {

class Pictures
{
public:
    static QPixmap get(const QString &name);
    // Has a worker read these pictures meanwhile, in this order: get() then takes each as
    // the worker read it (waiting while the worker reads that one), and reads one the
    // worker has not begun itself. For the pictures of the start-up's first windows.
    static void readMeanwhile(const QStringList &names);
    static QIcon icon(const QString &name);
    // Forgets every picture loaded (tests).
    static void clear();
};

} // namespace marlow2
