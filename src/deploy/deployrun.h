#pragma once

// DeployRun: one deployment into a folder at a time, for the Deploy page
// (DeployPage::CopyProgressing), from the deploy list as it stands when the run begins.
// How the run goes, from its staging of the generated files to its final message, is told
// at the top of deployrun.cpp. The page owns the one run; the run shows its progress in the
// page's controls and holds the page's targets and the window's toolbar while it runs.

#include "core/mediumtask.h"
#include "core/targetfolder.h"
#include "deploy/deploylist.h"
#include "deploy/deploystate.h"
#include "deploy/generatedfiles.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace marlow2 {

class App;
class CopyEngine;
class DeployPage;
class Shell;

class DeployRun : public QObject
{
    Q_OBJECT
public:
    DeployRun(DeployPage &page, Shell *shell, App *app, DeployState &deploy);

    // Writes the deploy list into root (the folder chosen): returns at once, the run goes
    // on in the background and ends with the final message.
    void start(const QString &root);
    bool isRunning() const { return m_running; }
    // Cancel while the run goes on: the run ends at once (see stopCopying).
    void cancel();
    // Stops the run through Cancel, but ends it as a stopped run: its final message says
    // that it stopped for reason and lists every row it did not write.
    void stop(const QString &reason);
    CopyEngine *engine() const { return m_engine; }

Q_SIGNALS:
    // The run has ended (after its final message, or at once when cancelled).
    void finished(bool cancelled);

private:
    void setRunning(bool running);
    // Runs work as a MediumTask (it may wait on a medium as long as that takes): the
    // function it returns then runs on the run's thread, unless the task was dropped first
    // (its handle reset, replaced or gone with the run). Dropped already when no thread
    // could be made.
    using Task = MediumTask<DeployRun>;
    TaskHandle<Task> offThread(std::function<std::function<void()>()> work);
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
    // failure that no later file escapes stopping the run. Rows with nothing to write pass
    // kRowsPassedAtATime at a time, the rest from the event loop.
    void runNext();
    static constexpr int kRowsPassedAtATime = 256;
    void showRow(int index);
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
    // A stop while the medium finishes writing: reported as stopped, nothing counted.
    void stopDuringTheSync();
    // The end of a run that Cancel stopped: silent, or a stopped run after stop().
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

    DeployPage &m_page;
    Shell *w;
    App *m_app;
    DeployState &m_deploy;
    CopyEngine *m_engine = nullptr;
    bool m_running = false;
    TaskHandle<Task> m_runTask; // the run's work off the GUI thread under way
    int m_stopRow = -1; // the row a target failure ended the run at
    QString m_stopReason;
    QString m_stopRequest; // why stop() stopped the run (empty: not stopped so)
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
    // The folder chosen (m_root), opened once for the run and kept open to its end.
    std::shared_ptr<ChosenFolders> m_chosen = std::make_shared<ChosenFolders>();
    QStringList m_rowProblem; // per row: why it was not deployed (empty: none known)
    QList<bool> m_reached; // per row: the run got to it (handled it, or found it could not)
    bool m_syncing = false; // the run waits for the medium (syncMedium)
    QStringList m_syncFolders; // the folders the sync was given
    QString m_syncFailure; // why what the run wrote may not be on the medium
    QStringList m_readyFolders; // the folders the run made ready to write into
    QStringList m_leftBehind; // temporaries of failed copies that the medium kept
};

} // namespace marlow2
