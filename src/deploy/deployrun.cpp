// Writing a deployment into a folder (DeployRun, started by DeployPage::CopyProgressing): the rows as they stand when the run
// begins, in order. The GUI thread never touches the target: a thread of the run's own makes
// the folders ready and writes each generated file, by its writer in the table of generated
// files, from what the document held when the run began, into a staging folder on this
// computer; the copy engine then puts those and every other file on the target, on its
// worker threads, each under a temporary name renamed when whole. The progress shows from
// the first file. Cancel during the copy ends the run at once and lets the engine's run go:
// from then on it begins no file and names none, so what was under its final name then is
// what the medium keeps; the next run starts at once, whatever the cancelled one still waits
// on. Every piece of this work that may wait on the medium is a MediumTask. A file that cannot be written fails alone and the run goes on; only a
// target that no later file can be written to (no space left, a read-only file system, no
// writable folder) stops it. None leaves a partial file under a final name. Before the final
// message the target's file system is synced, off the GUI thread while the page says what it
// waits for, so what the message counts is on the medium; where that sync is refused, each
// written file and folder is synced on its own. The final message counts the files actually
// written and a warning lists the rows that were not with the reason of each; a stopped run
// says so, with its reason, keeps the progress where it stopped and lists every row it did
// not write. A run whose files may not be on the medium (its sync failed, a card pulled
// out) gives no count. Cancel while the
// medium is waited for outside the copy (the folders, the final sync) ends the run at once;
// a stop for the program's close then is reported as a stopped run whose files may not be
// on the medium yet.

#include "deploy/deployrun.h"

#include "deploy/deploycolumns.h"
#include "deploy/deploypage.h"

#include "app/app.h"
#include "app/toolbar1.h"
#include "bundle/bundlestate.h"
#include "ui/shell.h"
#include "core/folders.h"
#include "core/mediumtask.h"
#include "core/safefile.h"
#include "core/targetfolder.h"
#include "core/visiblename.h"
#include "deploy/copyengine.h"
#include "deploy/generatedfiles.h"
#include "media/progresswheel.h"
#include "project/projectrules.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace marlow2 {

using namespace deploy;

namespace {

// A folder that cannot take files for the system's error code, for the message of a stopped
// run: the reason (a medium gone said as such), and the folder on a line of its own (a path
// is never broken at a "/" across two lines).
QString folderCannotBeWritten(const QString &folder, int code, const QString &reason)
{
    return onMedium(code, QStringLiteral("the folder cannot be written: ") + reason) + u'\n'
        + visibleName(folder);
}

// Why folder cannot take files (the run stops there); empty when it can. The chosen folder
// (root, opened once for the run) must be there, and is taken as chosen (a link to a folder
// included); the media folder is made when missing, from root's descriptor, and a link in its
// place is refused, naming the link: nothing is written through it. Off the GUI thread.
QString folderFailure(const ChosenFolder &root, const QString &folder)
{
    const FolderWithin opened = openFolderWithin(root, folder, true);
    if (opened.fd < 0 && opened.error == kNotTheFolderChosen)
        return folderCannotBeWritten(root.path(), opened.error, notTheFolderChosen(root.path()));
    if (opened.fd < 0)
        return folderCannotBeWritten(
            opened.link.isEmpty() ? folder : opened.link, opened.error, opened.reason());
    const int error = ::faccessat(opened.fd, ".", W_OK | X_OK, 0) == 0 ? 0 : errno;
    ::close(opened.fd);
    return error == 0 ? QString() : folderCannotBeWritten(folder, error, systemErrorText(error));
}

// GETLOG.INI withdrawn from a target: the datalog is not asked for.
bool withdrawsGetlog(const DeployStep &step, bool getDatalog)
{
    return step.kind == DeployStep::Generated && !getDatalog
        && (step.generated == GeneratedKind::Getlog || step.generated == GeneratedKind::Update);
}

// Why the files a run generates cannot be staged: the folder on this computer, by its path,
// and the reason. The run then stops before it asks anything of the target.
QString stagingFailure(const QString &folder, const QString &reason)
{
    return QStringLiteral("the files it generates cannot be written in the folder on this computer: ")
        + reason + u'\n' + visibleName(folder);
}

// A staging folder of the run's own in this program's own folder, which no other program
// running for the same user touches; empty, with the reason in failure, when none can be made.
QString makeStagingFolder(QString *failure)
{
    int error = 0;
    const QString own = folders::instanceFolder(&error);
    if (own.isEmpty()) {
        *failure = stagingFailure(folders::tempParentFolder(), systemErrorText(error));
        return QString();
    }
    QByteArray pattern = QFile::encodeName(own + QStringLiteral("/deploy-XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        *failure = stagingFailure(own, systemErrorText(errno));
        return QString();
    }
    return QFile::decodeName(pattern);
}

// Writes each generated file of steps into a staging folder made for them (none when no file
// is generated), each under its row's number. Empty, or why they cannot be staged: a folder
// that cannot take them stops the run, since the target would be left with the media but
// without the files that play them. A file that fails for a reason of its own is left out
// with that reason in errors, and the run goes on.
QString stageGeneratedFiles(const QList<DeployStep> &steps, const GeneratedSources &sources, QString *staging,
    QStringList *staged, QStringList *errors)
{
    TargetFolder folder;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const DeployStep &step = steps.at(i);
        const bool withdrawn
            = withdrawsGetlog(step, sources.getDatalog) && step.generated == GeneratedKind::Getlog;
        if (step.kind != DeployStep::Generated || withdrawn)
            continue;
        QString failure;
        if (staging->isEmpty() && (*staging = makeStagingFolder(&failure)).isEmpty())
            return failure;
        if (!folder.isOpen() && !(folder = TargetFolder(*staging, *staging)).isOpen())
            return stagingFailure(*staging, folder.opened().reason());
        const QString path = *staging + u'/' + QString::number(i);
        QString error;
        int code = 0;
        if (writeGeneratedFile(step.generated, path, sources, &error, &folder, &code))
            (*staged)[i] = path;
        else if (isFolderFault(code)) // a file's own fault (too many playlists) has no error number
            return stagingFailure(*staging, error);
        else
            (*errors)[i] = error;
    }
    return QString();
}

} // namespace

DeployRun::DeployRun(DeployPage &page, Shell *shell, App *app, DeployState &deploy)
    : QObject(&page)
    , m_page(page)
    , w(shell)
    , m_app(app)
    , m_deploy(deploy)
    , m_engine(new CopyEngine(this))
{
    setObjectName(QStringLiteral("deployRun"));
    // A start reported after Cancel ended the run (or of a run before) shows nothing.
    connect(m_engine, &CopyEngine::fileStarted, this, [this](int index) {
        if (m_running && m_copying)
            showRow(m_batch.value(index, -1));
    });
    // A stopped run reports with a modal message: it opens from the event loop, after the
    // engine's signal, and only for the batch that is still the run's (a Cancel meanwhile
    // lets that batch go).
    connect(m_engine, &CopyEngine::finished, this, [this](bool cancelled) {
        QTimer::singleShot(0, this, [this, cancelled, batch = m_batchId] {
            if (batch == m_batchId)
                copyBatchFinished(cancelled);
        });
    });
    connect(m_engine, &CopyEngine::mediumSynced, this, &DeployRun::mediumSynced);
    m_engine->setWorkers(DeployPage::kCopyWorkers);
}

void DeployRun::cancel()
{
    if (!m_running)
        return;
    m_deploy.cancelCopy = true;
    if (m_syncing && !m_stopRequest.isEmpty())
        stopDuringTheSync();
    else if (m_syncing)
        endRun(true); // the medium's sync goes on, unwatched
    else if (m_copying)
        stopCopying();
    else
        endCancelled(); // the folders are asked: their answer is no longer waited for
}

void DeployRun::setRunning(bool running)
{
    m_running = running;
    w->toolbar()->setEnabled(!running);
    for (QToolButton *target :
        { m_page.toCFSDButton, m_page.toUSBDirveButton, m_page.toZKPlayButton, m_page.toVIRizuButton })
        target->setEnabled(!running);
    m_app->Event_EnableMenuItems();
}

TaskHandle<DeployRun::Task> DeployRun::offThread(std::function<std::function<void()>()> work)
{
    return askMedium(this, std::move(work), [](DeployRun *, const std::function<void()> &then) { then(); });
}

void DeployRun::runOffThread(std::function<std::function<void()>()> work)
{
    // One piece of a run's work at a time; the run's end drops it.
    m_runTask = offThread(std::move(work));
    if (!m_runTask->wanted()) {
        stopAt(m_next, mediumThreadRefusedReason());
        endRun(false);
    }
}

void DeployRun::start(const QString &root)
{
    if (root.isEmpty() || m_running)
        return;
    DeployPlanInput in;
    in.root = QFileInfo(root).absoluteFilePath();
    in.kipra = m_page.kipra();
    in.mode = m_page.m_builtMode;
    in.editorPlaylistName = m_page.m_builtPlaylistName;
    ListBox *list = w->deployFileListbox();
    in.rows.reserve(list->rowCount());
    for (int i = 0; i < list->rowCount(); ++i) {
        in.rows.append(list->rowCells(i));
        in.missingNames.append(list->cellTag(i, DeployListColumn::Name).toString());
        in.missingReasons.append(list->cellTag(i, DeployListColumn::Path).toString());
    }

    m_root = in.root;
    m_chosen = std::make_shared<ChosenFolders>();
    m_steps = planDeployment(in);
    m_staged = QStringList(m_steps.size());
    m_staging.clear();
    m_next = 0;
    m_batch.clear();
    m_copying = false;
    m_shownRow = -1;
    m_written = 0;
    m_stopReason.clear();
    m_stopRequest.clear();
    m_stopRow = -1;
    m_rowProblem = QStringList(m_steps.size());
    m_reached = QList<bool>(m_steps.size(), false);
    m_syncFailure.clear();
    m_syncFolders.clear();
    m_readyFolders.clear();
    // The codes of a project's playlists are read from their .bcf files off the GUI thread.
    m_sources = generatedSourcesOf(w,
        m_page.m_builtMode == DeployMode::Schedule ? DeployMode::Schedule : DeployMode::Playlist,
        m_page.m_bundle.exportBool, false);
    m_leftBehind.clear();
    m_deploy.cancelCopy = false;
    setRunning(true);
    prepare();
}

void DeployRun::showRow(int index)
{
    // Files side by side report their starts in any order: the progress never goes back.
    if (index <= m_shownRow || index >= m_steps.size())
        return;
    m_shownRow = index;
    const DeployStep &step = m_steps.at(index);
    m_page.copyingText->show();
    m_page.copyingProgressWheel->show();
    m_page.ProgressBar1->show();
    m_page.cancelDeployCopyButton->show();
    m_page.CopyFromStaticText->setText(QStringLiteral("Copy File: ") + visibleName(step.name));
    m_page.ProgressBar1->setValue(int(100.0 / double(m_steps.size()) * double(index + 1)));
    m_page.setCopyingText(QStringLiteral("Copying ... ") + QString::number(index + 1) + QStringLiteral(" of ")
        + QString::number(m_steps.size()));
}

void DeployRun::prepare()
{
    const QList<DeployStep> steps = m_steps;
    // Nothing is copied while the generated files are written on this computer: the page
    // says what it waits for (the home on a share may not answer).
    const bool generates = std::any_of(
        steps.begin(), steps.end(), [](const DeployStep &step) { return step.kind == DeployStep::Generated; });
    if (generates) {
        m_page.copyingProgressWheel->show();
        m_page.cancelDeployCopyButton->show();
        m_page.CopyFromStaticText->setText(QStringLiteral("Waiting for ") + visibleName(folders::tempParentFolder())
            + QStringLiteral(" on this computer ..."));
    }
    runOffThread([this, steps, sources = m_sources]() mutable -> std::function<void()> {
        if (sources.mode == DeployMode::Schedule)
            sources.projectCodes = projectDirectTrackCodes(sources.selection);
        // The generated files first, on this computer: when they cannot be made the run
        // stops before it asks anything of the target. An empty list writes nothing.
        QString staging;
        QStringList staged(steps.size()), errors(steps.size());
        const QString failure = stageGeneratedFiles(steps, sources, &staging, &staged, &errors);
        return [this, failure, staging, staged, errors] { generatedStaged(failure, staging, staged, errors); };
    });
}

void DeployRun::generatedStaged(
    const QString &failure, const QString &staging, const QStringList &staged, const QStringList &errors)
{
    m_staging = staging;
    m_staged = staged;
    for (int i = 0; i < m_steps.size(); ++i) {
        if (!errors.value(i).isEmpty())
            m_rowProblem[i] = visibleName(m_steps.at(i).name) + QStringLiteral(" - ") + errors.value(i);
    }
    if (!failure.isEmpty()) {
        stopAt(0, failure);
        finishRun();
        return;
    }
    // The progress shows from the first file on, while the target is still asked. An empty
    // list asks nothing of the target.
    if (m_steps.isEmpty()) {
        prepared(QString());
        return;
    }
    showRow(0);
    const QString root = m_root;
    const QString media = mediaFolder(m_root, m_page.kipra());
    const bool inRoot = std::any_of(m_steps.begin(), m_steps.end(), [](const DeployStep &step) {
        return step.kind == DeployStep::Generated && generatedFile(step.generated).folder == FolderRule::Root;
    });
    runOffThread([this, root, media, inRoot, chosen = m_chosen]() -> std::function<void()> {
        // The folder chosen is opened here, once for the run: every folder and file the run
        // makes below it is made from this descriptor.
        const std::shared_ptr<const ChosenFolder> opened = chosen->open(root);
        QString unwritable = folderFailure(*opened, media);
        if (unwritable.isEmpty() && inRoot)
            unwritable = folderFailure(*opened, root);
        return [this, unwritable] { prepared(unwritable); };
    });
}

void DeployRun::prepared(const QString &failure)
{
    // The folders the run may write into, which the medium's sync puts on the medium; a run
    // stopped here wrote nothing there.
    if (failure.isEmpty()) {
        m_readyFolders = QStringList { m_root };
        if (const QString media = mediaFolder(m_root, m_page.kipra()); media != m_root)
            m_readyFolders << media;
    }
    if (!failure.isEmpty()) {
        stopAt(0, failure);
        finishRun();
        return;
    }
    runNext();
}

void DeployRun::runNext()
{
    if (m_deploy.cancelCopy) {
        endCancelled();
        return;
    }
    // Rows with nothing to write pass here, a list of thousands of them no less: after a
    // share of them the rest follow from the event loop, so the window paints and Cancel is
    // taken meanwhile. The run's end, or the next run, drops that step as any of the run's.
    // The progress shows the last row passed when the event loop paints it; the rows in
    // between would never be seen.
    int passed = 0;
    while (m_next < m_steps.size()) {
        if (passed == kRowsPassedAtATime) {
            showRow(m_next - 1);
            m_runTask = answerLater(this, [](DeployRun *run) { run->runNext(); });
            return;
        }
        const DeployStep &step = m_steps.at(m_next);
        const bool generated = step.kind == DeployStep::Generated;
        if (generated && withdrawsGetlog(step, m_sources.getDatalog)
            && step.generated == GeneratedKind::Getlog) {
            showRow(m_next);
            withdrawGetlog();
            return;
        }
        if (step.kind == DeployStep::Copy || (generated && !m_staged.value(m_next).isEmpty())) {
            showRow(m_next);
            // The files up to the next row of another kind go to the engine as one batch.
            QList<CopyJob> jobs;
            m_batch.clear();
            while (m_next < m_steps.size()) {
                const DeployStep &next = m_steps.at(m_next);
                const bool same = generated
                    ? next.kind == DeployStep::Generated && !m_staged.value(m_next).isEmpty()
                    : next.kind == DeployStep::Copy;
                if (!same)
                    break;
                // No file of the list was empty when it was listed, nor is one copied empty.
                jobs.append({ generated ? m_staged.at(m_next) : next.source, next.target,
                    EmptyFiles::Refused, m_root });
                m_batch.append(m_next);
                ++m_next;
            }
            // The generated files one after another, each failing alone, as their writers
            // would write them; the other files side by side.
            m_engine->setWorkers(generated ? 1 : DeployPage::kCopyWorkers);
            m_engine->setChosenFolders(m_chosen);
            m_copying = true;
            ++m_batchId;
            m_engine->start(
                jobs, generated ? CopyEngine::ContinueOnFailure : CopyEngine::StopOnTargetFailure);
            return;
        }
        // Nothing to write: a missing or refused file, a generated file that could not be
        // made, or UPDATE.INI and GETLOG.INI passed over.
        if (step.kind == DeployStep::Missing || step.kind == DeployStep::Refused)
            m_rowProblem[m_next] = visibleName(step.reportName) + QStringLiteral(" - ") + step.reason;
        m_reached[m_next] = true;
        ++m_next;
        ++passed;
    }
    finishRun();
}

void DeployRun::settleBatch()
{
    // In row order, whatever order the files side by side finished in.
    const QList<CopyResult> &results = m_engine->results();
    for (int k = 0; k < m_batch.size() && k < results.size(); ++k) {
        const CopyResult &result = results.at(k);
        const int row = m_batch.at(k);
        if (!result.leftBehind.isEmpty())
            m_leftBehind << result.leftBehind;
        switch (result.status) {
        case CopyResult::Copied:
            ++m_written;
            m_reached[row] = true;
            break;
        case CopyResult::SourceFailed:
        case CopyResult::TargetFailed:
            m_rowProblem[row] = visibleName(m_steps.at(row).name) + QStringLiteral(" - ") + result.error;
            m_reached[row] = true;
            break;
        case CopyResult::Cancelled:
        case CopyResult::NotRun:
            break;
        }
    }
}

void DeployRun::copyBatchFinished(bool cancelled)
{
    if (!m_running || !m_copying)
        return;
    m_copying = false;
    settleBatch();
    if (cancelled || m_deploy.cancelCopy)
        endCancelled();
    else
        afterBatch();
}

void DeployRun::afterBatch()
{
    QList<CopyJob> failed; // the target failures that may stop the run, with their rows
    QList<int> failedRows;
    QList<CopyResult> failures;
    QString withdrawFrom; // GETLOG.INI's path, when UPDATE.INI was written without it
    const QList<CopyResult> &results = m_engine->results();
    for (int k = 0; k < m_batch.size() && k < results.size(); ++k) {
        const DeployStep &step = m_steps.at(m_batch.at(k));
        if (step.kind == DeployStep::Copy && results.at(k).status == CopyResult::TargetFailed) {
            failedRows << m_batch.at(k);
            failures << results.at(k);
            failed << CopyJob { step.source, step.target };
        }
        if (step.kind == DeployStep::Generated && withdrawsGetlog(step, m_sources.getDatalog)
            && results.at(k).status == CopyResult::Copied)
            withdrawFrom = QDir(m_root).filePath(generatedFile(GeneratedKind::Getlog).name.toString());
    }
    if (failed.isEmpty() && withdrawFrom.isEmpty()) {
        runNext();
        return;
    }
    runOffThread([this, failed, failedRows, failures, withdrawFrom, root = m_root,
                     chosen = m_chosen]() -> std::function<void()> {
        // The first file, in row order, whose failure no later file escapes stops the run.
        int stopRow = -1;
        QString reason;
        for (int k = 0; k < failed.size() && stopRow < 0; ++k) {
            const CopyResult &failure = failures.at(k);
            if (CopyEngine::stopsEveryLaterFile(failure, failed.at(k).destination)) {
                stopRow = failedRows.at(k);
                // A full medium is said as such; any other stop is the folder's, named as
                // a folder that cannot be written at the start is.
                const bool full = failure.code == ENOSPC || failure.code == EDQUOT;
                reason = full ? failure.error
                              : folderCannotBeWritten(
                                  QFileInfo(failed.at(k).destination).path(), failure.code, failure.error);
            }
        }
        // UPDATE.INI takes GETLOG.INI with it when the datalog is not asked for.
        if (!withdrawFrom.isEmpty()) {
            GeneratedSources withdraw;
            withdraw.getDatalog = false;
            const TargetFolder folder(chosen->open(root), QFileInfo(withdrawFrom).path());
            writeGeneratedFile(GeneratedKind::Getlog, withdrawFrom, withdraw, nullptr, &folder);
        }
        return [this, stopRow, reason] {
            if (stopRow >= 0) {
                stopAt(stopRow, reason);
                finishRun();
            } else {
                runNext();
            }
        };
    });
}

void DeployRun::withdrawGetlog()
{
    // With the box off GETLOG.INI is deleted from the target (in any letter case) instead of
    // written: nothing written.
    const QString path = QDir(m_root).filePath(generatedFile(GeneratedKind::Getlog).name.toString());
    const int row = m_next;
    runOffThread([this, path, row, root = m_root, chosen = m_chosen]() -> std::function<void()> {
        GeneratedSources withdraw;
        withdraw.getDatalog = false;
        const TargetFolder folder(chosen->open(root), QFileInfo(path).path());
        writeGeneratedFile(GeneratedKind::Getlog, path, withdraw, nullptr, &folder);
        return [this, row] {
            m_reached[row] = true;
            m_next = row + 1;
            runNext();
        };
    });
}

void DeployRun::finishRun()
{
    if (m_deploy.cancelCopy) {
        endCancelled();
        return;
    }
    // The folders made ready for the run, and the generated files written, which the copy
    // synced. A folder or file that no longer answers fails the sync: the run then gives no
    // count, as its files may not be on the medium.
    QStringList files;
    for (int i = 0; i < m_steps.size(); ++i) {
        if (m_steps.at(i).kind == DeployStep::Generated && m_reached.at(i) && m_rowProblem.at(i).isEmpty()
            && !m_staged.value(i).isEmpty())
            files << m_steps.at(i).target;
    }
    syncMedium(m_readyFolders, files);
}

void DeployRun::stop(const QString &reason)
{
    if (!m_running)
        return;
    m_stopRequest = reason;
    m_page.cancelDeployCopyButton_Action();
}

void DeployRun::endCancelled()
{
    if (m_stopRequest.isEmpty()) {
        endRun(true);
        return;
    }
    // The first row the run did not get to.
    int row = int(m_steps.size());
    for (int i = 0; i < m_steps.size(); ++i) {
        if (!m_reached.at(i)) {
            row = i;
            break;
        }
    }
    stopAt(row, m_stopRequest);
    m_deploy.cancelCopy = false;
    endRun(false);
}

void DeployRun::stopCopying()
{
    // The engine stops between two of its requests to the medium, removes what it had begun
    // and gives no file its final name from now on: what was named is what stays.
    const QList<int> naming = m_engine->abandon();
    m_copying = false;
    ++m_batchId;
    if (m_stopRequest.isEmpty()) {
        endRun(true);
        return;
    }
    // A stop for the program's close names the files written, at once.
    settleBatch();
    for (const int k : naming) {
        const int row = m_batch.value(k, -1);
        if (row < 0)
            continue;
        m_rowProblem[row] = visibleName(m_steps.at(row).name) + QStringLiteral(" - may not be on the medium");
        m_reached[row] = true;
        m_syncFailure = QStringLiteral("The medium had not finished writing.");
    }
    // The report opens from the event loop, once the close that asked for the stop has
    // returned.
    QTimer::singleShot(0, this, [this] {
        if (m_running && !m_copying && !m_syncing)
            endCancelled();
    });
}

void DeployRun::stopDuringTheSync()
{
    // Every file was written, but the medium's answer is no longer waited for: the run ends
    // stopped, and nothing is counted as on the medium.
    m_engine->abandonMediumSync();
    m_syncing = false;
    m_syncFailure = QStringLiteral("The medium had not finished writing.");
    stopAt(int(m_steps.size()), m_stopRequest);
    m_deploy.cancelCopy = false;
    endRun(false);
}

void DeployRun::stopAt(int row, const QString &reason)
{
    m_stopRow = row;
    m_stopReason = reason;
}

QStringList DeployRun::rowsNotDeployed() const
{
    QStringList out;
    for (int i = 0; i < m_steps.size(); ++i) {
        if (m_reached.at(i) && !m_rowProblem.at(i).isEmpty())
            out.append(m_rowProblem.at(i));
    }
    if (!stopped())
        return out;
    for (int i = m_stopRow; i < m_steps.size(); ++i) {
        const DeployStep &step = m_steps.at(i);
        if (m_reached.at(i) || step.kind == DeployStep::PassedOver)
            continue;
        if (step.kind == DeployStep::Missing || step.kind == DeployStep::Refused)
            out.append(visibleName(step.reportName) + QStringLiteral(" - ") + step.reason);
        else
            out.append(visibleName(step.name) + QStringLiteral(" - not written"));
    }
    return out;
}

void DeployRun::syncMedium(const QStringList &folders, const QStringList &files)
{
    // The progress shows where the run ended while the medium finishes writing.
    const QString n = QString::number(m_steps.size());
    if (stopped()) {
        m_page.ProgressBar1->setValue(int(100.0 / double(m_steps.size()) * double(m_stopRow + 1)));
        m_page.setCopyingText(
            QStringLiteral("Stopped at ") + QString::number(m_stopRow + 1) + QStringLiteral(" of ") + n);
    } else {
        m_page.ProgressBar1->setValue(100);
        m_page.setCopyingText(QStringLiteral("Copying ... ") + n + QStringLiteral(" of ") + n);
    }
    m_page.CopyFromStaticText->setText(QStringLiteral("Waiting for the medium to finish writing ..."));
    m_syncing = true;
    m_syncFolders = folders;
    m_engine->syncMedium(folders, files, m_root);
}

void DeployRun::mediumSynced(const QString &path, int error)
{
    if (!m_syncing)
        return;
    if (error != 0) {
        // A card pulled out, a share gone: the medium no longer answers. A file or folder
        // that is no longer there is said as such (the system's words).
        const bool gone = isMediumGone(error);
        m_syncFailure = (gone ? QStringLiteral("The medium stopped answering: the ") : QStringLiteral("The "))
            + (m_syncFolders.contains(path) ? QStringLiteral("folder ( ") : QStringLiteral("file ( "))
            + visibleName(path) + QStringLiteral(" ) could not be synced: ")
            + (error == CopyEngine::noThread ? mediumThreadRefusedReason() : systemErrorText(error));
    }
    endRun(false);
}

void DeployRun::endRun(bool cancelled)
{
    if (m_syncing && cancelled)
        m_engine->abandonMediumSync(); // what it finds is no longer reported
    m_runTask.reset(); // what the run's work off the GUI thread finds is no longer wanted
    m_syncing = false;
    m_copying = false;
    const QString media = mediaFolder(m_root, m_page.kipra());
    m_page.copyingProgressWheel->hide();
    // The medium's wait is over: the page no longer says it waits behind the final message.
    m_page.CopyFromStaticText->setText(QStringLiteral("Copy File: "));
    QStringList problems = rowsNotDeployed();
    problems.removeDuplicates(); // two tracks of one missing file: named once
    // The temporaries of failed copies that the medium would not let go (a card turned
    // read-only): hidden files the operator finds nowhere else.
    Dialogs::NameList leftBehind { leftBehindHeading(), {} };
    for (const QString &path : std::as_const(m_leftBehind))
        leftBehind.names << visibleName(path);
    // The lists go to the box as lists: it names what fits and holds the rest.
    const auto report = [this](const QString &text, const QString &informative, const QList<Dialogs::NameList> &lists) {
        Dialogs::MessageRequest request;
        request.text = text;
        request.informative = informative;
        request.icon = Dialogs::Icon::Caution;
        for (const Dialogs::NameList &list : lists) {
            if (!list.names.isEmpty())
                request.lists << list;
        }
        Dialogs::instance().showMessage(w->windowWidget(), request);
    };
    if (cancelled) {
        m_page.copyingText->hide();
        m_deploy.cancelCopy = false;
    } else if (stopped()) {
        // The bar and the text stay at the row the run stopped at. Files that may not be on
        // the medium are not counted as deployed.
        const QString written = m_syncFailure.isEmpty()
            ? QString(QStringLiteral("Total ") + QString::number(m_written) + QStringLiteral(" files were deployed."))
            : QString(m_syncFailure + QStringLiteral("\nThe files written may not be on the medium."));
        report(QStringLiteral("The deployment stopped: ") + m_stopReason, written,
            { { QStringLiteral("These files were not deployed:"), problems }, leftBehind });
    } else if (!m_syncFailure.isEmpty()) {
        // Written, but not known to be on the medium: not reported as deployed.
        report(QStringLiteral("The deployment did not complete: its files may not be on the medium."),
            m_syncFailure, { { QString(), problems }, leftBehind });
    } else {
        Dialogs::instance().message(w->windowWidget(),
            QStringLiteral("Total ") + QString::number(m_written) + QStringLiteral(" files were deployed."));
        if (!problems.isEmpty())
            report(QStringLiteral("These files were not deployed:"), QString(), { { QString(), problems }, leftBehind });
        else if (!leftBehind.names.isEmpty())
            report(leftBehind.heading, QString(), { { QString(), leftBehind.names } });
    }
    // The staging folder is the program's own, on this computer, in the home whose medium (a
    // share) may not answer: removed on a thread that nothing waits for. A folder it could not
    // remove goes with the program's own folder at its end.
    if (!m_staging.isEmpty() && !runOnMediumThread([staging = m_staging] { QDir(staging).removeRecursively(); })) {
        // No thread for it: it goes with the program's own folder at the program's end.
    }
    m_staging.clear();
    m_page.ProgressBar1->hide();
    m_page.copyingText->hide();
    m_page.ProgressBar1->setValue(0);
    m_page.cancelDeployCopyButton->setText(QStringLiteral("Deploy"));
    m_page.cancelDeployCopyButton->setEnabled(true);
    setRunning(false);
    if (m_page.launchCheckBox->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(media));
    Q_EMIT finished(cancelled);
}

} // namespace marlow2
