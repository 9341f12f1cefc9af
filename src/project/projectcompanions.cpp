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

bool saveProjectCompanions(
    Window1 &w, const QString &folder, bool kipraSeries, const deploy::GeneratedSources &sources)
{
    // Every file that can be written is, so the new project file never stands beside
    // companions of an older save where only one of them failed.
    bool written = w.saveScheduleFile(inFolder(folder, kProjectScheduleIni));
    written = w.saveBarcodeFile(folder, sources) && written;
    if (!kipraSeries) {
        written = w.saveUSBupdateFile(inFolder(folder, kProjectUpdateIni)) && written;
        written = w.saveGetlogFile(inFolder(folder, kProjectGetlogIni)) && written;
    }
    return w.saveVIrizuFile(inFolder(folder, kProjectVirizuIni)) && written;
}

void loadProjectCompanions(Window1 &w, const QString &folder)
{
    w.openScheduleFile(inFolder(folder, kProjectScheduleIni));
    w.openBarcodeFile(folder);
    w.openUSBupdateFile(folder + QLatin1Char('/'));
    w.openVIRizuFile(inFolder(folder, kProjectVirizuIni));
}

} // namespace marlow2
