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
class Window1;

namespace deploy {
class TrackFileReach;
}

// What the generated files are written from, gathered from the window as it stands, in mode
// (Playlist or Schedule). Without projectCodes the direct-track codes of a project's playlists
// are left for the caller to read from their .bcf files (deploy::projectDirectTrackCodes),
// off the GUI thread.
deploy::GeneratedSources generatedSourcesOf(Window1 *w, deploy::DeployMode mode, bool projectCodes = true);

class DeployPage : public QObject, public IniFileQueue
{
    Q_OBJECT
public:
    DeployPage(Window1 *w, App *app, DeployState &deploy, const TransferState &transfers);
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
    bool isCopying() const { return m_running; }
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
    CopyEngine *copyEngine() const { return m_engine; }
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
    void setRunning(bool running);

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

    // the run
    // As offThread, for the run's one piece of work at a time: what work returns is dropped
    // once the run has ended.
    void runOffThread(std::function<std::function<void()>()> work);
    // Off the GUI thread: the generated files are written into a staging folder on this
    // computer (generatedStaged), then the target's folders are made ready (prepared).
    void prepare();
    void generatedStaged(
        const QString &failure, const QString &staging, const QStringList &staged, const QStringList &errors);
    void prepared(const QString &failure);
    // Hands the rows from m_next on to the copy engine, a batch at a time: the generated
    // files one after another, each failing alone; the other files side by side, a target
    // failure that no later file escapes stopping the run.
    void runNext();
    void showRow(int index);
    // Sets the progress text ("Copying ... 1203 of 12000"), whole at any count: the text
    // keeps its right edge and widens to the left, the wheel and the bar giving way.
    void setCopyingText(const QString &text);
    void copyBatchFinished(bool cancelled);
    // Cancel while the engine copies: the engine is let go at once, naming no file from then
    // on, and the run ends with what was under its final name then (a stop for the program's
    // close says so); the engine is free for the next run.
    void stopCopying();
    // Counts the files of the batch that has ended and names the others.
    void settleBatch();
    // After a batch, off the GUI thread: whether a failure stops the run, and GETLOG.INI
    // withdrawn with UPDATE.INI; then the run goes on.
    void afterBatch();
    // GETLOG.INI withdrawn from the target by its own row, off the GUI thread.
    void withdrawGetlog();
    // Off the GUI thread: what there is to sync; then the sync of the medium.
    void finishRun();
    void endRun(bool cancelled);
    // A stopRun while the medium finishes writing: reported as stopped, nothing counted.
    void stopDuringTheSync();
    // The end of a run that Cancel stopped: silent, or a stopped run after stopRun.
    void endCancelled();
    // Marks the run stopped at row for reason (said once in the final message).
    void stopAt(int row, const QString &reason);
    // The rows that were not deployed, each with why: first those the run got to, then,
    // after a stop, every row from there on that it did not get to.
    QStringList rowsNotDeployed() const;
    // Puts what the run wrote on the medium, off the GUI thread, then ends the run.
    void syncMedium(const QStringList &folders, const QStringList &files);
    void mediumSynced(const QString &path, int error);
    bool stopped() const { return m_stopRow >= 0; } // a target failure ended the run

    Window1 *w;
    App *m_app;
    DeployState &m_deploy;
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
    CopyEngine *m_engine = nullptr;
    bool m_running = false;
    TaskHandle<Task> m_runTask; // the run's work off the GUI thread under way
    int m_stopRow = -1; // the row a target failure ended the run at
    QString m_stopReason;
    QString m_stopRequest; // why stopRun stopped the run (empty: not stopped so)
    deploy::GeneratedSources m_sources; // what the generated files of the run are written from
    QList<deploy::DeployStep> m_steps;
    QStringList m_staged; // per row: its generated file in the staging folder
    QString m_staging; // the staging folder on this computer
    int m_next = 0; // the next row to hand on
    QList<int> m_batch; // the row of each file of the engine's batch, in order
    bool m_copying = false; // the copy engine has a batch
    quint64 m_batchId = 0; // the engine's batch whose end the run waits for
    int m_shownRow = -1; // the last row the progress shows
    int m_written = 0;
    QString m_root;
    QStringList m_rowProblem; // per row: why it was not deployed (empty: none known)
    QList<bool> m_reached; // per row: the run got to it (handled it, or found it could not)
    bool m_syncing = false; // the run waits for the medium (syncMedium)
    QStringList m_syncFolders; // the folders the sync was given
    QString m_syncFailure; // why what the run wrote may not be on the medium
    QStringList m_readyFolders; // the folders the run made ready to write into
    QStringList m_leftBehind; // temporaries of failed copies that the medium kept
};

} // namespace marlow2
