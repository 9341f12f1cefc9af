// Document commands of subsystems that are not built yet, in their least form: each one
// does what the shell relies on and nothing more. The owning subsystem replaces its
// functions here with the real ones in its own folder.

#include "app/app.h"
#include "app/window1.h"

namespace marlow2 {

// ---- import and export ----

void App::_ExportPlaylist_Action() {}
void App::_ExportSchedule_Action() {}
void App::_ImportPlaylist_Action() {}
void App::_ImportSchedule_Action() {}

// ---- deployment ----

void Window1::AllListboxListCount() {}

} // namespace marlow2
