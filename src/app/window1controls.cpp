// The main window's and the application object's methods of the control-button and
// command-code subsystem, forwarded to its object (controls/controlcodes.h).

#include "app/app.h"
#include "app/window1.h"
#include "controls/controlcodes.h"

namespace marlow2 {

bool Window1::saveBcfFile(const QString &path, QString *error)
{
    return m_controlCodes->saveBcfFile(path, error);
}

bool Window1::takeBcfFile(const QString &path, const BcfRead &read)
{
    return m_controlCodes->takeBcfFile(path, read);
}

DirectTrackCodeStore Window1::openProjectBcfFiles(const QStringList &pllPaths)
{
    return m_controlCodes->openProjectBcfFiles(pllPaths);
}

bool Window1::openBarcodeFile(const QString &folder)
{
    return m_controlCodes->openBarcodeFile(folder);
}

void Window1::sleepDefPushButton_Action()
{
    m_controlCodes->sleepDefPushButton_Action();
}

void App::runSetupBox()
{
    window1()->controlCodes()->runSetupBox();
}

} // namespace marlow2
