#pragma once

// DeployPage: MainPage 4, the Deploy page. It names the document being deployed, offers
// the four targets (a card, a USB drive, a player, the sync tool's FTP server), holds the
// deploy list (hidden until asked for) and the copy status. It builds the deploy list and
// its copy in the upload list (the Deploy item's deployProcessing), counts both lists and
// withdraws queued INI files from them (it is the settings tabs' IniFileQueue), and writes
// a deployment into a folder: every generated file by its own writer into a staging folder,
// then every file through the copy engine; nothing of it on the GUI thread.
//
// While a deployment runs, everything that could change what it writes is disabled (the
// toolbar, the menus, the targets, the settings tabs' buttons); only Cancel stays live.
// The rows are taken as they stood when the run began.

#include "deploy/deploylist.h"
#include "deploy/deploystate.h"
#include "deploy/generatedfiles.h"
#include "core/mediumtask.h"
#include "playerconfig/settingstabs.h"
#include "playerfiles/transferstate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace marlow2 {

class App;
class CopyEngine;
class ListBox;
class ProgressWheel;
class DeployRun;
class Shell;
struct BundleState;

namespace deploy {
class TrackFileReach;
}

// What the generated files are written from, gathered from the pages as they stand, in mode
// (Playlist or Schedule), for an export (exportMode) or not. Without projectCodes the direct-track codes of a project's playlists
// are left for the caller to read from their .bcf files (deploy::projectDirectTrackCodes),
// off the GUI thread.
deploy::GeneratedSources generatedSourcesOf(
    Shell *w, deploy::DeployMode mode, bool exportMode, bool projectCodes = true);

class DeployPage : public QObject, public IniFileQueue
{
    Q_OBJECT
public:
    DeployPage(Shell *w, App *app, DeployState &deploy, const BundleState &bundle, const TransferState &transfers);
    ~DeployPage() override;

    // ---- controls ----
    QLabel *expFileStaticText = nullptr; // hidden count caption
    QCheckBox *launchCheckBox = nullptr; // hidden, never ticked
    QLabel *deployFileStatic = nullptr;
    QLineEdit *deployPathTextField = nullptr;
    QLabel *StaticText53 = nullptr;
    QToolButton *toCFSDButton = nullptr;
    QToolButton *toUSBDirveButton = nullptr;
    QToolButton *toZKPlayButton = nullptr;
    QToolButton *toVIRizuButton = nullptr;
    QPushButton *showFLButton = nullptr;
    QFrame *Separator21 = nullptr;
    QLabel *CopyFromStaticText = nullptr;
    QLabel *ToStaticText = nullptr;
    QPushButton *cancelDeployCopyButton = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    ProgressWheel *copyingProgressWheel = nullptr;
    QLabel *copyingText = nullptr;
    // Shown while the checks of the deploy list wait on a file that does not answer.
    QPushButton *skipFileButton = nullptr; // "Go On Without It"
    QPushButton *stopCheckingButton = nullptr; // "Cancel"

    // ---- the deploy command and the list builder ----
    void deployProcessing();
    void addINIandTrackFileToDeploylist();

    // ---- counts and withdrawal ----
    void AllListboxListCount() override;
    void Cancel_ini_item(const QString &name) override;

    // ---- IniFileQueue of the settings tabs ----
    void appendToDeployList(const QString &name) override;
    void appendToUploadList(const QString &name) override;
    void setDeployListHeading() override;

    // ---- handlers ----
    void showFLButton_Action();
    void toCFSDButton_Action();
    void toUSBDirveButton_Action();
    void toZKPlayButton_Action();
    void toVIRizuButton_Action();
    void cancelDeployCopyButton_Action();

    // ---- writing into a folder ----
    // Writes the deploy list into root (the folder chosen): returns at once, the run goes
    // on in the background and ends with the final message.
    void CopyProgressing(const QString &root);
    bool isCopying() const;
    // Stops the running deployment through Cancel, but ends it as a stopped run: its final
    // message says that it stopped for reason and lists every row it did not write.
    void stopRun(const QString &reason);

    // What the generated files of the lists are written from, in the mode the lists were
    // built in: the project with its playlists after a schedule deploy, the editor's
    // playlist otherwise. The run into a folder and the upload to a player or server both
    // write from it (deploy::writeGeneratedFile).
    deploy::GeneratedSources generatedSources() const;
    // The mode of the lists as last built (None before the first build).
    deploy::DeployMode builtMode() const { return m_builtMode; }
    // The deploy list is being built: its media are checked off the GUI thread, and the
    // lists are filled when the checks are done.
    bool isBuilding() const { return m_building; }
    CopyEngine *copyEngine() const;
    // How many small files the run copies at once: the medium is kept busy while a file is
    // opened, renamed or synced.
    static constexpr int kCopyWorkers = 4;
    // How long a target waits for the removable media's folder to answer before its folder
    // chooser opens at home instead.
    static constexpr int kMediaFolderWaitMs = 200;
    // How long the checks of the deploy list wait on one file before the page names it.
    static constexpr int kNotAnsweringMs = 1000;

Q_SIGNALS:
    // A run has ended (after its final message, or at once when cancelled).
    void runFinished(bool cancelled);

private:
    // The run shows itself in the page's controls and writes from the lists as last built.
    friend class DeployRun;

    bool kipra() const; // the Kipra series is chosen
    void buildControls();
    void chooseFolder(bool usb);
    void openChooser(const QString &folder, bool usb);
    void folderChosen(const QString &folder, bool usb);
    void sendToServer(bool serverMode);
    void fillLists(const deploy::DeployBuild &build);
    void appendRow(ListBox *list, const deploy::DeployRow &row);
    void showDeployPage(const QString &name, const QString &caption, bool setLabels);
    void closingSteps();
    void clearLists();
    void recountSoon();
    // Sets the progress text ("Copying ... 1203 of 12000"), whole at any count: the text
    // keeps its right edge and widens to the left, the wheel and the bar giving way.
    void setCopyingText(const QString &text);

    // Runs work as a MediumTask (it may wait on a medium as long as that takes): the
    // function it returns then runs on the page's thread, unless the task was dropped first
    // (its handle reset, replaced or gone with the page). Dropped already when no thread
    // could be made.
    using Task = MediumTask<DeployPage>;
    TaskHandle<Task> offThread(std::function<std::function<void()>()> work);

    // the list builder's checks of the media, off the GUI thread
    void startBuild(const deploy::DeployBuildInput &input);
    void listBuilt(const deploy::DeployBuild &build);
    // While the checks go on, the page says so and the targets wait.
    void showChecking(bool checking);
    // The checks wait on file (empty: on none): after kNotAnsweringMs the page names it and
    // offers to go on without it, or to cancel the checks.
    void checkWaitsOn(const QString &file);
    void goOnWithoutFile();
    void cancelChecking();
    // The build is no longer wanted: its checks stop, and its answer is dropped.
    void dropBuild();

    Shell *w;
    App *m_app;
    DeployState &m_deploy;
    const BundleState &m_bundle; // an export's generated files (exportBool)
    const TransferState &m_transfers; // the upload list's REBOOT row, the connection's mode
    // The mode of the lists as last built (what the writers of a run use).
    deploy::DeployMode m_builtMode = deploy::DeployMode::None;
    QString m_builtPlaylistName; // the editor's playlist row when the lists were built
    bool m_recountPending = false;
    bool m_building = false;
    TaskHandle<Task> m_buildTask; // the build whose checks are waited for
    std::shared_ptr<deploy::TrackFileReach> m_reach; // its looks at the files (deploy/trackfilereach.h)
    QString m_checkWaitsOn; // the file the checks wait on (empty: none)
    QTimer *m_notAnswering = nullptr; // names that file once it has not answered for a while
    TaskHandle<Task> m_folderTask; // the look for the removable media's folder
    QString m_copyFromText; // the status text the checks' note stands in for
    bool m_deployButtonEnabled = false; // the Deploy button as the checks found it

    // the run
    QString tempCopyPath; // the last folder chosen, which the button's next press deploys into
    DeployRun *m_run = nullptr;
};

} // namespace marlow2
