/*
 * Each function only drives IniFileQueue calls; the Apply and Cancel button state stays with the
 * caller, which passes applied in.
 */
#include "playerconfig/settingstabs.h"

#include "playerconfig/usbupdatefiles.h"

namespace marlow2 {

void applyUSBupdateSettings(IniFileQueue &queue, bool getDatalog)
{
    // GETLOG.INI is queued before UPDATE.INI, so it sits above it in the deploy list.
    if (getDatalog)
        queue.appendToDeployList(kGetlogIniName);
    queue.appendToDeployList(kUpdateIniName);
    queue.AllListboxListCount();
    queue.setDeployListHeading();
}

void cancelUSBupdateSettings(IniFileQueue &queue)
{
    queue.Cancel_ini_item(kGetlogIniName);
    queue.Cancel_ini_item(kUpdateIniName);
}

bool reEditUSBupdateFile(bool applied, IniFileQueue &queue)
{
    // Not applied means this tab has queued nothing, so nothing is withdrawn and the caller leaves
    // its buttons as they are.
    if (!applied)
        return false;
    cancelUSBupdateSettings(queue);
    queue.AllListboxListCount();
    return true;
}

void applyVIrizuSettings(IniFileQueue &queue, SyncSettings &settings)
{
    // settings is updated in place, so the caller's copy holds the normalised paths afterwards.
    settings = withNormalizedSyncPaths(settings);
    queue.appendToUploadList(kVirizuIniName);
    queue.appendToDeployList(kVirizuIniName);
    queue.AllListboxListCount();
    queue.setDeployListHeading();
}

void cancelVIrizuSettings(IniFileQueue &queue)
{
    queue.Cancel_ini_item(kVirizuIniName);
}

bool reEditVIrizuFile(bool applied, IniFileQueue &queue)
{
    if (!applied)
        return false;
    cancelVIrizuSettings(queue);
    queue.AllListboxListCount();
    return true;
}

} // namespace marlow2
