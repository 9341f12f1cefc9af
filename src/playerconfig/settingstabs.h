#pragma once

// Apply, Cancel and the edit rules of the USB update tab and the sync settings tab, on the
// deploy and upload lists through the small interface that the deployment provides.
//
// A tab's settings are applied exactly while its Apply button is disabled; the window
// keeps that state in its buttons and passes it in. After applyX the window disables
// Apply and enables Cancel; after cancelX, and after a reEditX that answers true, it
// enables Apply and disables Cancel. The edit rules run on the operator's own edits only.

#include "playerconfig/virizufile.h"

#include <QString>

namespace marlow2 {

// The deploy list (deployFileListbox) and the upload list (localPortListbox) as the
// settings tabs use them.
class IniFileQueue
{
public:
    virtual ~IniFileQueue() = default;

    // Appends a generated INI file's row at the end of the list: the name in column 0, the
    // row picture INIicon, every other column empty.
    virtual void appendToDeployList(const QString &name) = 0;
    virtual void appendToUploadList(const QString &name) = 0;
    // Removes the first row of that name from the upload list, then from the deploy list,
    // recounts both lists and sets the deploy list's heading.
    virtual void Cancel_ini_item(const QString &name) = 0;
    // Recounts both lists and renews their captions.
    virtual void AllListboxListCount() = 0;
    // Sets heading 0 of the deploy list to "File Name ( n )", n its row count now (counted
    // or not).
    virtual void setDeployListHeading() = 0;
};

// Apply of the USB update tab: queues GETLOG.INI (only while getDatalog is on) and then
// UPDATE.INI in the deploy list, recounts and renews the heading.
void applyUSBupdateSettings(IniFileQueue &queue, bool getDatalog);

// Cancel of the USB update tab: withdraws GETLOG.INI and UPDATE.INI.
void cancelUSBupdateSettings(IniFileQueue &queue);

// The USB update tab's edit rule, run when the operator changes a radio button or the
// datalog check box. applied: usbApplyButton is disabled. Withdraws the queued files and
// answers true when applied; does nothing and answers false otherwise.
bool reEditUSBupdateFile(bool applied, IniFileQueue &queue);

// Apply of the sync settings tab: normalises both path fields of settings, queues
// VIRIZU.INI in the upload list and then in the deploy list, recounts and renews the
// heading. Validates nothing (empty servers and passwords go out as they are).
void applyVIrizuSettings(IniFileQueue &queue, SyncSettings &settings);

// Cancel of the sync settings tab: withdraws VIRIZU.INI.
void cancelVIrizuSettings(IniFileQueue &queue);

// The sync settings tab's edit rule, run when the operator changes a sync field or an IP
// octet field. applied: virizuApplyButton is disabled (also so for the Kipra and Lurna
// series right after the series choice). Withdraws VIRIZU.INI and answers true when
// applied; does nothing and answers false otherwise.
bool reEditVIrizuFile(bool applied, IniFileQueue &queue);

} // namespace marlow2
