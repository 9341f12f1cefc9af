#include "project/projectcompanions.h"

#include "app/window1.h"
#include "project/projectrules.h"

namespace marlow2 {

namespace {

QString inFolder(const QString &folder, QStringView name)
{
    return folder + QLatin1Char('/') + name.toString();
}

} // namespace

bool saveProjectCompanions(Window1 &w, const QString &folder, bool kipraSeries)
{
    if (!w.saveScheduleFile(inFolder(folder, kProjectScheduleIni)))
        return false;
    if (!w.saveBarcodeFile(folder))
        return false;
    if (!kipraSeries) {
        if (!w.saveUSBupdateFile(inFolder(folder, kProjectUpdateIni)))
            return false;
        if (!w.saveGetlogFile(inFolder(folder, kProjectGetlogIni)))
            return false;
    }
    return w.saveVIrizuFile(inFolder(folder, kProjectVirizuIni));
}

void loadProjectCompanions(Window1 &w, const QString &folder)
{
    w.openScheduleFile(inFolder(folder, kProjectScheduleIni));
    w.openBarcodeFile(folder);
    w.openUSBupdateFile(folder + QLatin1Char('/'));
    w.openVIRizuFile(inFolder(folder, kProjectVirizuIni));
}

} // namespace marlow2
