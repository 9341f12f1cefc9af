#pragma once

// PlaylistPage: the playlist editor on the Edit Playlist page (MainPage 0) of the main
// window. Its document is the window's two list boxes: trackListbox, one row per track
// (0 number, 1 file name, 2 size text, 3 full path, 4 size in bytes, 5 PlayTime,
// 6 ThenAction, 7 VolumeLevel, 8 direct-track codes, 9 push buttons; only 0 to 2 shown),
// and storePlaylistListbox, whose row 0 is the playlist (0 name, 1 path, 2 start-up
// flags, 3 start track, 4 sleep-button count, 5 "Yes" while saved). The page lays out the
// "Playlist" group (track list, start-up panel, settings tab panel with its "Play Mode"
// tab) and the three hidden staging lists of the Schedule page, and handles the media
// drop, the track settings, the start-up mode, the selection, removal and folding.
//
// It also holds the window's playlist file methods (savePlaylistFile, openPlaylistFile,
// checkPlaylistError and the adapters of deployment and of export and
// import), which move the lists to and from the playlist file codec.
//
// Its state beyond the lists is the playlist state (playlist/playliststate.h:
// addTrackSettingBool, sleepButArray, errorPLLBool), which the window owns and hands to it
// with the deploy state (the total line's figure totalSizeDob, the deploy list shown) and
// the bundle state (an export writes the playlist).

#include "bundle/bundlestate.h"
#include "deploy/deploystate.h"
#include "playlist/editorlinks.h"
#include "playlist/playliststate.h"
#include "project/filesondisk.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMimeData;
class QPushButton;
class QRadioButton;

namespace marlow2 {

class WrittenThisRun;
class ChosenFolders;

class App;
class ListBox;
class NumberField;
class PictureControl;
class TabPanel;
class UpDownArrows;
class Shell;
struct BcfRead;

namespace pll {
struct OpenPlaylistResult;
struct PlaylistData;
struct SaveResult;
struct TrackLocation;
}

class PlaylistPage : public QObject
{
    Q_OBJECT
public:
    // The playlist file and its .bcf as this window last opened or saved them; Save asks
    // before it replaces one that changed since.
    FilesOnDisk playlistFilesOnDisk;

    PlaylistPage(
        Shell *window, App *app, PlaylistState &playlist, DeployState &deploy, const BundleState &bundle);
    ~PlaylistPage() override;

    EditorLinks &links() { return m_links; }
    Shell *shell() const { return m_w; }

    // ---- controls (names of the layout) ----
    ListBox *trackListbox = nullptr; // the shell's, placed and set up here
    ListBox *storePlaylistListbox = nullptr; // the shell's
    QLabel *infoStaticText1 = nullptr; // "Please drag media to here."
    PictureControl *upDownList = nullptr; // the settings panel's fold button
    QGroupBox *GroupBox13 = nullptr;
    QRadioButton *startTrackRadioButton = nullptr;
    NumberField *startTrackTextField = nullptr;
    QCheckBox *repeatCheckBox = nullptr;
    QRadioButton *sleepRadioButton = nullptr;
    QPushButton *sleepDefPushButton = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *txttTrackSize = nullptr;
    QLabel *TrackText = nullptr;
    QFrame *Separator20 = nullptr;
    QPushButton *removeTrackButton = nullptr;
    TabPanel *TabPanel1 = nullptr; // "Play Mode", "Button", "RS-232"
    QGroupBox *GroupBox5 = nullptr; // "Preset Volume Level "
    QRadioButton *noChangeRadioButton = nullptr;
    QRadioButton *levelRadioButton = nullptr;
    QRadioButton *muteRadioButton = nullptr;
    QComboBox *levelComboBox = nullptr;
    QGroupBox *GroupBox6 = nullptr; // "Then"
    QRadioButton *nextRadioButton = nullptr;
    QRadioButton *stopRadioButton = nullptr;
    QRadioButton *trackRadioButton = nullptr;
    NumberField *trackTextField = nullptr;
    UpDownArrows *trackUpDown = nullptr;
    QGroupBox *GroupBox7 = nullptr; // "Play Time"
    QRadioButton *timesRadioButton = nullptr;
    QRadioButton *secondsRadioButton = nullptr;
    NumberField *timesTextField = nullptr;
    UpDownArrows *timesUpDown = nullptr;
    // hidden staging lists of the Schedule page (export and import)
    ListBox *tempStorePllListbox = nullptr;
    ListBox *tempTrackListbox = nullptr;
    ListBox *tempCopyFileListbox = nullptr;

    // ---- track list and playlist row ----
    // Fills the row just appended (empty) with the track's name, full path (empty for a
    // missing file) and size, the length of the file as a medium task found it (0 for no
    // file): picture by ext, columns 0 to 4, its number the row count. Asks the file system
    // nothing.
    void addTrackDataToTrackListbox(const QString &name, const QString &path, const QString &ext, qint64 size);
    void renewTrackNo();
    void trackSizeCount();
    void AddToStorePlaylistListbox(const QString &name, const QString &path);
    void newPLLReset();
    // The playlist's name: row 0 column 0 of the playlist row.
    QString playlistName() const;
    // The current row: the first selected row, -1 when none.
    int currentRow() const;
    // VolumeBrowser and placesListBox enabled (a playlist was started or opened); whether
    // VolumeBrowser is enabled (not while it lists a folder).
    void enableBrowser();
    bool volumeBrowserEnabled() const;

    // ---- media drop ----
    // The drop of items onto the track list. urls: the dropped items in order; an item that
    // is no local file (the first, fileless item of a drag from the media browser) is
    // passed over. The files are asked of their media once, on a medium task that the drop
    // waits for (waitForMedium: Cancel in its box ends the drop with nothing added); the
    // rows are then built from what it found, without letting events run in between.
    void trackListbox_DropObject(const QList<QUrl> &urls);
    // True while a drop is being processed (the commands that would interfere wait).
    bool busy() const { return m_busy; }

    // ---- track settings ----
    void getTrackSetting();
    // fieldText, when given, stands for the count or track field's text (the value of a
    // text of zeros the operator is still typing).
    void AddTrackSetting(int column, const QString &fieldText = QString());

    // ---- selection, removal, fold button ----
    void trackListbox_Change();
    void deleteTrackProcessing();
    bool isSettingsPanelFolded() const;
    // Moves the selected rows before targetRow (rowCount: to the end), as a drag inside the
    // list does; they stay selected and are numbered again.
    void moveSelectedTracks(int targetRow);

    // ---- playlist file methods of the window ----
    // Writes the editor's playlist at path; unless deployON, together with its .bcf
    // companion. False when either could not be written: error holds the system's reason
    // and failedFile the path of the file that failed; both files stay as they were.
    bool savePlaylistFile(const QString &path, QString *error = nullptr, QString *failedFile = nullptr);
    // The same write from the editor as it is now, to be run off the GUI thread.
    // With within (an export's folder chosen), the files are written through the door of their
    // folder below it, in the run that written records; with chosen, within is opened from
    // the run's folders chosen (opened once for the run), never by its path again.
    std::function<pll::SaveResult()> playlistFileWrite(const QString &path, const QString &within = QString(),
        std::shared_ptr<WrittenThisRun> written = {}, std::shared_ptr<ChosenFolders> chosen = {}) const;
    // Fills the reset editor from a playlist file as read (pll::openPlaylistFile); a
    // rejected file shows its message and sets errorPLLBool.
    void takePlaylistFile(const pll::OpenPlaylistResult &result);
    // Shows a message and sets errorPLLBool unless path is a playlist file.
    void checkPlaylistError(const QString &path);
    // Takes the .bcf companion at path, as read, through the control-code subsystem.
    void takeBcfFile(const QString &path, const BcfRead &read);

    // The editor's playlist as plain data (playlist row, tracks, sleep buttons).
    pll::PlaylistData collectPlaylistData() const;

Q_SIGNALS:
    // A drop has finished (tests and the menu enabling follow it).
    void dropFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTrackGroup();
    void buildPlayModeTab();
    void setTabChain();
    void buildStagingLists();
    void connectSettings();
    void connectStartUp();
    void showDropDefaults(const QString &extension);
    void foldSettingsPanel(bool fold);
    void needSaveMark();
    bool seriesKipra() const;
    bool seriesLurna() const;
    int appendTrackRow();
    int dropRow(const QPoint &viewportPos) const;
    void runPendingDrops();
    void endDrop();
    void select(QRadioButton *button);
    void setFieldText(NumberField *field, const QString &text);
    void setRepeat(bool on);
    void fillTrackRow(
        int row, const QString &name, const QString &storedPath, const pll::TrackLocation &location);

    // settings panel handlers
    void levelGroupAction(bool level);
    void thenGroupAction(bool track);
    void timesTextField_TextChange();
    void trackTextField_TextChange();
    void stepField(NumberField *field, int delta);
    void finishZeroTyping(NumberField *field);
    // start-up handlers
    void startTrackRadioButton_Action();
    void sleepRadioButton_Action();
    void repeatCheckBox_Action();
    void startTrackTextField_TextChange();
    // fold button
    void upDownList_MouseMove();
    void upDownList_MouseExit();
    void upDownList_MouseUp();

    Shell *m_w;
    App *m_app;
    PlaylistState &m_playlist;
    DeployState &m_deploy; // the total line's figure, the deploy list shown
    const BundleState &m_bundle; // an export writes the playlist
    EditorLinks m_links;
    QObject *m_viewport = nullptr; // the track list's viewport (drops), compared only
    bool m_busy = false;
    bool deleteTrackBool = false; // a removal is under way: the selection change waits
    bool m_radioTurnedOn = false; // the pressed radio button of the panel turned on
    int m_levelBefore = -1; // the level menu's index when the operator began to act on it
    QList<QList<QUrl>> m_pendingDrops;
};

} // namespace marlow2
