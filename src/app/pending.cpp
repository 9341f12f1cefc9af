// Document commands of subsystems that are not built yet, in their least form: each one
// does what the shell relies on and nothing more. The owning subsystem replaces its
// functions here with the real ones in its own folder.

#include "app/app.h"
#include "app/window1.h"

namespace marlow2 {

// ---- player file control ----

// Until the FTP client is there, Cancel of FTP work only closes the progress window and
// ends the connection.
void Window1::AbortTransfer()
{
    CloseProgress();
    if (m_shellHooks.mySocketDisconnect)
        m_shellHooks.mySocketDisconnect();
}

} // namespace marlow2
