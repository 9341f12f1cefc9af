#pragma once

// The "VIRIZU Tool" tab of the Tools page (ToolsTab 1 of TabPanel2): the sync settings
// that VIRIZU.INI carries to a player's sync tool, under their input rules, and Apply /
// Cancel, which queue and withdraw VIRIZU.INI in the upload and deploy lists. The tab also
// holds the hidden include and exclude fields and two hidden rows of address octet fields.
//
// The settings are applied exactly while virizuApplyButton is disabled. The interval rule
// and the edit rule run on the operator's own edits only; texts set by the program (the
// options file, opening a project, the path normalisation) withdraw nothing and do not
// mark the document changed. Apply of settings other than those the project's files hold
// says so (appliedApartFromProject), and so does an Apply back to them (appliedAsProject),
// as on the USB Update tab.
//
// Every control carries its name as its object name; the main window's relayout keeps
// virizuGroupBox centred by that name.

#include "playerconfig/virizufile.h"
#include "ui/mediumwait.h"

#include "playerconfig/applycanceltab.h"

#include <optional>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace marlow2 {

class IniFileQueue;
class OctetField;
struct Options;

class VirizuTab : public ApplyCancelTab
{
    Q_OBJECT
public:
    // Creates the tab's controls on page (the tab's page of TabPanel2, whose Anchors place
    // controls in window coordinates). queue: the deploy and upload lists, not owned; it
    // must be set (here or by setIniFileQueue) before the operator can press a button.
    VirizuTab(QWidget *page, IniFileQueue *queue, QObject *parent = nullptr);

    // The controls, by their names, in the order of creation.
    QFrame *Separator4;
    QLabel *Canvas3;
    QLabel *StaticText4;
    QGroupBox *virizuGroupBox;
    QPushButton *virizuApplyButton;
    QPushButton *virizuCancelButton;
    QLineEdit *txtSyncDatalogPortNo;
    QLabel *StaticText18;
    QLineEdit *txtSyncDatalogUserPassword;
    QLabel *StaticText17;
    QLineEdit *txtSyncDatalogUserName;
    QLabel *StaticText16;
    QLabel *StaticText15;
    QLineEdit *txtSyncDatalogPath;
    QLabel *StaticText14;
    QLineEdit *txtSyncDatalogTime;
    QLabel *StaticText13;
    QLineEdit *txtSyncContentPortNo;
    QLabel *StaticText12;
    QLineEdit *txtSyncContentPassword;
    QLabel *StaticText11;
    QLineEdit *txtSyncContentUserName;
    QLabel *StaticText10;
    QLineEdit *txtSyncContentPath;
    QLabel *StaticText9;
    QLabel *StaticText8;
    QLineEdit *txtSyncIntTime;
    QLabel *StaticText5;
    QFrame *Separator19;
    QLineEdit *txtSyncContentIPName;
    QLineEdit *txtSyncDatalogIPName;
    QLineEdit *txtSyncIncFile;
    QLineEdit *txtSyncExcFile;
    QLabel *StaticText6;
    QLabel *StaticText7;
    OctetField *txtSyncContentIP3;
    QLabel *d1txt311;
    OctetField *txtSyncContentIP2;
    QLabel *d1txt31;
    OctetField *txtSyncContentIP1;
    QLabel *d1txt3;
    OctetField *txtSyncContentIP;
    QLabel *d1txt314;
    OctetField *txtSyncDatalogIP2;
    OctetField *txtSyncDatalogIP3;
    OctetField *txtSyncDatalogIP1;
    QLabel *d1txt312;
    OctetField *txtSyncDatalogIP;
    QLabel *d1txt313;

    // The texts of the fourteen sync fields, and setting them as the program does (no
    // edit rule, no interval rule).
    SyncSettings settings() const;
    void setSettings(const SyncSettings &settings);


    // The settings that the project's VIRIZU.INI holds, as the project was last opened or
    // saved; none for an untitled project.
    void setProjectSettings(const std::optional<SyncSettings> &kept) { m_projectSettings = kept; }

    // ---- handlers ----
    void virizuApplyButton_Action();
    void virizuCancelButton_Action();
    // The edit rule: withdraws VIRIZU.INI when the sync settings are applied.
    void reEditVIrizuFile();

    // ---- files ----
    // The write of VIRIZU.INI at path from the fields as they are now, to be written off the
    // GUI thread: on success the two path fields show their normalised texts; a failure
    // shows its message.
    DocumentWrite virizuFileWrite(const QString &path);
    // Sets the fields from the VIRIZU.INI at path; no file leaves them as they are.
    void openVIRizuFile(const QString &path);

    // ---- options.dat (records 10 to 21; the passwords come and go through the secret
    // store, which the options file handles) ----
    void readOptions(const Options &options);
    void writeOptions(Options &options) const;
    // A stored value that arrives after start-up: the field of option takes value only
    // while it still shows startText (the operator's and a project's texts stay).
    void takeLateOption(QString Options::*option, const QString &startText, const QString &value);

private:
    void intervalEdited(QLineEdit *field);
    QString fieldValue(const QLineEdit *field) const;
    void showPaths(const SyncSettings &settings);

    QWidget *m_page;
    std::optional<SyncSettings> m_projectSettings;
};

} // namespace marlow2
