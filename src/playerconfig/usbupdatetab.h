#pragma once

// The "USB Update" tab of the Tools page (ToolsTab 0 of TabPanel2): the USB update options
// (three radio pairs), the datalog request "Get Datalog from Player", and Apply / Cancel,
// which queue and withdraw UPDATE.INI and GETLOG.INI in the deploy list.
//
// The settings are applied exactly while usbApplyButton is disabled; nothing else holds
// that state. The edit rule runs on the operator's own changes only (a click that changes
// a radio pair or the check box); values set by the program (the options file, opening a
// project) withdraw nothing and do not mark the document changed. An edit marks nothing
// either; Apply of settings other than those the project's files hold says so
// (appliedApartFromProject), for the project to be marked changed: what was applied, and
// perhaps deployed, is then kept by the project's next Save rather than lost. An Apply
// back to what the files hold says that too (appliedAsProject), for that mark to go.
//
// Every control carries its name as its object name; the main window's relayout keeps
// getDatalogCheckBox, the three group boxes and the two buttons centred by those names.

#include "playerconfig/usbupdatefiles.h"
#include "ui/mediumwait.h"

#include "playerconfig/applycanceltab.h"

#include <optional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace marlow2 {

class IniFileQueue;
struct Options;

class UsbUpdateTab : public ApplyCancelTab
{
    Q_OBJECT
public:
    // Creates the tab's controls on page (the tab's page of TabPanel2, whose Anchors place
    // controls in window coordinates). queue: the deploy and upload lists, not owned; it
    // must be set (here or by setIniFileQueue) before the operator can press a button.
    UsbUpdateTab(QWidget *page, IniFileQueue *queue, QObject *parent = nullptr);

    // The controls, by their names, in the order of creation.
    QLabel *Canvas2;
    QFrame *Separator3;
    QLabel *StaticText3;
    QGroupBox *GroupBox9;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QGroupBox *GroupBox10;
    QRadioButton *RadioButton3;
    QRadioButton *RadioButton4;
    QGroupBox *GroupBox11;
    QRadioButton *RadioButton5;
    QRadioButton *RadioButton6;
    QCheckBox *getDatalogCheckBox;
    QPushButton *usbApplyButton;
    QPushButton *usbCancelButton;

    // The values of the controls, and setting them as the program does (no edit rule).
    UsbUpdateSettings settings() const;
    void setSettings(const UsbUpdateSettings &settings);


    // The settings that the project's files hold, as the project was last opened or saved;
    // none while no project file keeps them (an untitled project, the Kipra series).
    void setProjectSettings(const std::optional<UsbUpdateSettings> &kept) { m_projectSettings = kept; }

    // ---- handlers ----
    void usbApplyButton_Action();
    void usbCancelButton_Action();
    // The edit rule: withdraws the queued files when the settings are applied.
    void reEditUSBupdateFile();

    // ---- files ----
    // The writes of UPDATE.INI and GETLOG.INI at path from the settings as they are now, to
    // be written off the GUI thread; each shows its failure message.
    DocumentWrite usbUpdateFileWrite(const QString &path) const;
    DocumentWrite getlogFileWrite(const QString &path) const;
    // Sets the controls from the UPDATE.INI and GETLOG.INI in folderPath.
    void openUSBupdateFile(const QString &folderPath);

    // ---- options.dat (records 3 to 9) ----
    void readOptions(const Options &options);
    void writeOptions(Options &options) const;

private:
    QWidget *m_page;
    // Whether the radio button being clicked was on before; a click on the button already
    // chosen changes nothing.
    bool m_wasChecked = false;
    std::optional<UsbUpdateSettings> m_projectSettings;
};

} // namespace marlow2
