#include "app/app.h"
#include "core/mediumtask.h"
#include "schedule/gtcalendar.h"
#include "ui/keyringsecretstore.h"

#include <QApplication>

#include <cstdio>

#include <unistd.h>

extern const char marlow2BuildStamp[]; // written by every build

int main(int argc, char **argv)
{
    int rc;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("marlow2"));
        QApplication::setOrganizationName(QStringLiteral("marlow2"));
        marlow2::setBuildDateTime(QString::fromLatin1(marlow2BuildStamp));
        marlow2::App app;
        app.start();
        rc = QApplication::exec();
        // A password written at close is stored before the program ends.
        if (app.keyring())
            app.keyring()->finish(3000);
    }
    // A thread still waiting on a medium that does not answer is left to the system: the
    // program ends at once, without the exit handlers, which would run while the thread may
    // still wake, or wait for it to stop (a leak checker stops every thread first).
    if (marlow2::mediumThreadsRunning() > 0) {
        std::fflush(nullptr);
        ::_exit(rc);
    }
    return rc;
}
