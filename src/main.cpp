#include "app/app.h"
#include "core/programend.h"
#include "schedule/gtcalendar.h"
#include "ui/keyringsecretstore.h"

#include <QApplication>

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
    // A thread still waiting on a medium that does not answer is left to the system.
    return marlow2::endLeavingMediumThreads(rc);
}
