#pragma once

#include <QStringList>

namespace marlow2 {

// The mount points of the volumes, in the system's order, read from the mount table alone
// (no mount is asked anything); kernel and run-time file systems left out.
QStringList mountPoints();

} // namespace marlow2
