#pragma once

// ControlCodes: the control-button and command-code subsystem of the main window. The
// window creates it once (Shell::controlCodes()); it builds the "Button" and "RS-232"
// tabs into the settings tab panel of the Edit Playlist page, holds the direct-track code
// store, and carries the window methods that write and read the .bcf files and
// BARCODE.INI, the sleep-button dialog's opener and the options dialog's opener.
//
// The codes of the editor's playlist live in the track list (column 8); the codes of the
// current project's playlists in the store, filled from BARCODE.INI when a project is
// opened and from the playlists' .bcf files when it is saved; the command keys in
// bcCodeStoreListbox.

#include "controls/barcodeini.h"
#include "controls/bcffile.h"
#include "controls/codestore.h"
#include "controls/codetabshost.h"
#include "controls/commandkeys.h"
#include "controls/controlsstate.h"
#include "playlist/playliststate.h"
#include "project/projectstate.h"
#include "ui/mediumwait.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace marlow2 {

class App;
class ButtonTab;
class ListBox;
class Rs232Tab;
class SetupBox;
class SleepButtonBox;
class TabPanel;
class Shell;
namespace deploy {
struct GeneratedSources;
}

class ControlCodes : public QObject
{
    Q_OBJECT
public:
    ControlCodes(
        Shell *window, App *app, ControlsState &controls, PlaylistState &playlist, ProjectState &project);

    // Builds the "Button" (tab 1) and "RS-232" (tab 2) panels into TabPanel1 of the Edit
    // Playlist page. Once.
    void buildTabs(TabPanel *tabPanel1);
    ButtonTab *buttonTab() const;
    Rs232Tab *rs232Tab() const;

    // ---- what the playlist editor calls ----
    // The editor's reset (a new or opened playlist).
    void resetCodeTabs();
    // The track list's selection changed (not while the editor removes a track): the tabs
    // enabled by the selection and the series, then, with a track selected, its codes and
    // its button setting shown; the range boxes by the number of tracks.
    void codeTabsSelectionChanged(bool trackSelected, int trackCount);
    // A track was removed.
    void codeTabsTrackRemoved(int trackCount);
    void getRS232Code();
    void getButtonSetting();
    // "Button definition": the sleep-button dialog for the editor's playlist (modal; OK
    // stores the count and the functions and marks the playlist changed).
    void sleepDefPushButton_Action();
    SleepButtonBox *sleepButtonBox() const;

    // ---- the .bcf beside a playlist ----
    // Writes the .bcf at bcfPath from the track list's codes. False (and error set to the
    // reason) when it could not be written (the old file stays).
    bool saveBcfFile(const QString &bcfPath, QString *error = nullptr);
    // Takes the .bcf at bcfPath, as read (readBcfFile), into the track list. A missing file
    // changes nothing; an unreadable one beeps and shows "There was an error loading the
    // file." (false).
    bool takeBcfFile(const QString &bcfPath, const BcfRead &read);
    // The codes of a project's playlists: each playlist's .bcf (beside its .pll) read into
    // playlist index 0, 1, ... in the order of pllPaths, the project's playlist table; an
    // unreadable one reported as above. Changes nothing of the window.
    DirectTrackCodeStore openProjectBcfFiles(const QStringList &pllPaths);
    // Its message for each .bcf that could not be read, of what marlow2::openProjectBcfFiles
    // found off the GUI thread.
    // refusals: why each unreadable one was not read, in order (shown under the message).
    void sayUnreadableBcfFiles(const QList<BcfReadStatus> &statuses, const QStringList &refusals = {});

    // ---- BARCODE.INI ----
    // Reads folder/BARCODE.INI (found regardless of letter case) into the store and the
    // command-key list. False when there is none or it cannot be read (both keep theirs).
    // faults (if given): why the file could not be read whole, empty when it was or when
    // there is none.
    bool openBarcodeFile(const QString &folder, QStringList *faults = nullptr);
    // The write of folder/BARCODE.INI from sources, in their mode (generatedfiles.h), off the
    // GUI thread: a file that cannot be written shows "The barcode.ini could not be created."
    // and the old file stays. The reading (any thread) and its taking in.
    DocumentWrite barcodeFileWrite(const QString &folder, const deploy::GeneratedSources &sources);
    struct BarcodeFileRead
    {
        BarcodeReadStatus status = BarcodeReadStatus::Missing;
        DirectTrackCodeStore store;
        QList<CommandKey> keys;
        QStringList refused;
        QStringList faults;
    };
    static BarcodeFileRead readBarcodeFile(const QString &folder);
    bool takeBarcodeFile(const BarcodeFileRead &read, QStringList *faults = nullptr);

    // ---- command keys (bcCodeStoreListbox) ----
    QList<CommandKey> commandKeys() const;
    void setCommandKeys(const QList<CommandKey> &keys);

    // ---- options dialog ----
    // Opens the options dialog, modal to the main window, and returns at once; OK stores
    // the content folder and the command keys. The dialog is closed by OK or Cancel.
    void runSetupBox();
    SetupBox *setupBox() const;

private:
    CodeTabsHost host() const;

    Shell *m_w;
    App *m_app;
    ControlsState &m_controls;
    PlaylistState &m_playlist; // the sleep buttons
    ProjectState &m_project; // the folders (the options dialog sets contentFolderStr)
    QPointer<ButtonTab> m_buttonTab;
    QPointer<Rs232Tab> m_rs232Tab;
    QPointer<SleepButtonBox> m_sleepButtonBox;
    QPointer<SetupBox> m_setupBox;
    // The options dialog's command-key choice, kept from one opening to the next.
    QString keyNo;
    bool keyOFF = false;
};

} // namespace marlow2
