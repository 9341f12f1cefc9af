// Document commands of subsystems that are not built yet, in their least form: each one
// does what the shell relies on and nothing more. The owning subsystem replaces its
// functions here with the real ones in its own folder.

#include "app/app.h"
#include "app/window1.h"

namespace marlow2 {

// ---- datalog reader ----

void Window1::openDatalogFromNet() {}

} // namespace marlow2
