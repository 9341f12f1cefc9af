// Writing a deployment into a folder (CopyProgressing): the rows as they stand when the run
// begins, in order; each generated file written by its writer in the table of generated
// files, from what the document held when the run began, each other file copied by the copy
// engine on its worker thread. A file that cannot be written fails alone and the run goes on;
// only a target that no later file can be written to (no space left, a read-only file system,
// no writable folder) stops it; Cancel stops it after the current chunk. None leaves a
// partial file under a final name. Before the final message the target's file system is
// synced, off the GUI thread while the page says what it waits for, so what the message
// counts is on the medium; where that sync is refused, each written file and folder is
// synced on its own. The final message counts the files actually written and a warning
// lists the rows that were not with the reason of each; a stopped run says so, with its
// reason, keeps the progress where it stopped and lists every row it did not write. A run
// whose files may not be on the medium gives no count. Cancel during the final sync ends
// the run at once, as a Cancel during a copy does; a stop for the program's close then is
// reported as a stopped run whose files may not be on the medium yet.

#include "deploy/deploycolumns.h"
#include "deploy/deploypage.h"

#include "app/app.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "core/safefile.h"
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
#include <QToolButton>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace marlow2 {

using namespace deploy;

void DeployPage::setRunning(bool running)
{
    m_running = running;
    w->Toolbar1->setEnabled(!running);
    for (QToolButton *target : { toCFSDButton, toUSBDirveButton, toZKPlayButton, toVIRizuButton })
        target->setEnabled(!running);
    m_app->Event_EnableMenuItems();
}

void DeployPage::CopyProgressing(const QString &root)
{
    if (root.isEmpty() || m_running)
        return;
    DeployPlanInput in;
    in.root = QFileInfo(root).absoluteFilePath();
    in.kipra = kipra();
    in.mode = m_builtMode;
    in.editorPlaylistName = m_builtPlaylistName;
    ListBox *list = w->deployFileListbox;
    in.rows.reserve(list->rowCount());
    for (int i = 0; i < list->rowCount(); ++i) {
        in.rows.append(list->rowCells(i));
        in.missingNames.append(list->cellTag(i, DeployListColumn::Name).toString());
    }

    m_root = in.root;
    m_steps = planDeployment(in);
    m_next = 0;
    m_shownRow = -1;
    m_written = 0;
    m_stopReason.clear();
    m_stopRequest.clear();
    m_stopRow = -1;
    m_problems.clear();
    m_syncFailure.clear();
    m_sources = generatedSources();
    w->cancelCopy = false;
    setRunning(true);
    runNext();
}

void DeployPage::showRow(int index)
{
    // Files side by side report their starts in any order: the progress never goes back.
    if (index <= m_shownRow)
        return;
    m_shownRow = index;
    const DeployStep &step = m_steps.at(index);
    copyingText->show();
    copyingProgressWheel->show();
    ProgressBar1->show();
    cancelDeployCopyButton->show();
    CopyFromStaticText->setText(QStringLiteral("Copy File: ") + step.name);
    ProgressBar1->setValue(int(100.0 / double(m_steps.size()) * double(index + 1)));
    setCopyingText(QStringLiteral("Copying ... ") + QString::number(index + 1) + QStringLiteral(" of ")
        + QString::number(w->fileNoOfTrack));
}

QString DeployPage::folderFailure(const QString &folder) const
{
    // The chosen folder must be there; the media folder is made when missing.
    int error = 0;
    const QFileInfo root(m_root);
    if (!root.isDir())
        error = root.exists() ? ENOTDIR : ENOENT;
    else if (!QFileInfo(folder).isDir() && ::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
        error = errno;
    else if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        error = errno;
    if (error == 0)
        return QString();
    // The folder on a line of its own: a path is never broken at a "/" across two lines.
    return QStringLiteral("the folder cannot be written: ") + systemErrorText(error)
        + u'\n' + visibleName(folder);
}

void DeployPage::runNext()
{
    const QString media = mediaFolder(m_root, kipra());
    while (m_next < m_steps.size()) {
        if (w->cancelCopy) {
            endCancelled();
            return;
        }
        const DeployStep &step = m_steps.at(m_next);
        showRow(m_next);
        const bool inRoot
            = step.kind == DeployStep::Generated && generatedFile(step.generated).folder == FolderRule::Root;
        QString failure = folderFailure(media);
        if (failure.isEmpty() && inRoot)
            failure = folderFailure(m_root);
        if (!failure.isEmpty()) {
            stopAt(m_next, failure);
            syncMedium();
            return;
        }
        if (step.kind == DeployStep::Copy) {
            // The copies up to the next generated row go to the engine as one batch.
            QList<CopyJob> jobs;
            m_batchStart = m_next;
            while (m_next < m_steps.size() && m_steps.at(m_next).kind == DeployStep::Copy) {
                jobs.append({ m_steps.at(m_next).source, m_steps.at(m_next).target });
                ++m_next;
            }
            m_engine->start(jobs, CopyEngine::StopOnTargetFailure);
            return;
        }
        writeGenerated(step);
        ++m_next;
    }
    syncMedium();
}

GeneratedSources DeployPage::generatedSources() const
{
    return generatedSourcesOf(
        w, m_builtMode == DeployMode::Schedule ? DeployMode::Schedule : DeployMode::Playlist);
}

bool DeployPage::writeGenerated(const DeployStep &step)
{
    switch (step.kind) {
    case DeployStep::Missing:
    case DeployStep::Refused:
        m_problems.append(visibleName(step.reportName) + QStringLiteral(" - ") + step.reason);
        return false;
    case DeployStep::PassedOver:
    case DeployStep::Copy:
        return false;
    case DeployStep::Generated:
        break;
    }
    QString error;
    if (!writeGeneratedFile(step.generated, step.target, m_sources, &error)) {
        m_problems.append(visibleName(step.name) + QStringLiteral(" - ") + error);
        return false;
    }
    // UPDATE.INI takes GETLOG.INI with it when the datalog is not asked for.
    if (step.generated == GeneratedKind::Update && !m_sources.getDatalog)
        writeGeneratedFile(GeneratedKind::Getlog,
            QDir(m_root).filePath(generatedFile(GeneratedKind::Getlog).name.toString()), m_sources);
    // With the box off GETLOG.INI is deleted instead: nothing written.
    const bool written = step.generated != GeneratedKind::Getlog || m_sources.getDatalog;
    if (written)
        ++m_written;
    return written;
}

void DeployPage::settleBatch()
{
    // In row order, whatever order the files side by side finished in.
    const QList<CopyResult> &results = m_engine->results();
    for (int index = 0; index < results.size(); ++index) {
        const CopyResult &result = results.at(index);
        const DeployStep &step = m_steps.at(m_batchStart + index);
        switch (result.status) {
        case CopyResult::Copied:
            ++m_written;
            break;
        case CopyResult::SourceFailed:
            m_problems.append(visibleName(step.name) + QStringLiteral(" - ") + result.error);
            break;
        case CopyResult::TargetFailed:
            // One file's name or place fails that file only; the rest goes on unless no
            // later file could be written either.
            if (CopyEngine::stopsEveryLaterFile(result, step.target) && !stopped())
                stopAt(m_batchStart + index, result.error);
            m_problems.append(visibleName(step.name) + QStringLiteral(" - ") + result.error);
            break;
        case CopyResult::Cancelled:
        case CopyResult::NotRun:
            break;
        }
    }
}

void DeployPage::copyBatchFinished(bool cancelled)
{
    if (!m_running)
        return;
    settleBatch();
    if (cancelled || w->cancelCopy)
        endCancelled();
    else if (stopped())
        syncMedium();
    else
        runNext();
}

void DeployPage::stopRun(const QString &reason)
{
    if (!m_running)
        return;
    m_stopRequest = reason;
    cancelDeployCopyButton_Action();
}

void DeployPage::endCancelled()
{
    if (m_stopRequest.isEmpty()) {
        endRun(true);
        return;
    }
    // The first row not written: in the batch that was stopped, or the next one.
    int row = m_next;
    const QList<CopyResult> &results = m_engine->results();
    for (int i = m_batchStart; i < m_next && i - m_batchStart < results.size(); ++i) {
        const CopyResult::Status status = results.at(i - m_batchStart).status;
        if (status == CopyResult::NotRun || status == CopyResult::Cancelled) {
            row = i;
            break;
        }
    }
    stopAt(row, m_stopRequest);
    w->cancelCopy = false;
    endRun(false);
}

void DeployPage::stopDuringTheSync()
{
    // Every file was written, but the medium's answer is no longer waited for: the run ends
    // stopped, and nothing is counted as on the medium.
    m_engine->abandonMediumSync();
    m_syncing = false;
    m_syncFailure = QStringLiteral("The medium had not finished writing.");
    stopAt(int(m_steps.size()), m_stopRequest);
    w->cancelCopy = false;
    endRun(false);
}

void DeployPage::stopAt(int row, const QString &reason)
{
    m_stopRow = row;
    m_stopReason = reason;
}

QStringList DeployPage::rowsNotWritten() const
{
    // The rows of the stopped batch that never started, and every row after it.
    QStringList out;
    const QList<CopyResult> &results = m_engine->results();
    for (int i = m_stopRow; i < m_steps.size(); ++i) {
        const DeployStep &step = m_steps.at(i);
        const bool inBatch = i >= m_batchStart && i < m_batchStart + results.size()
            && step.kind == DeployStep::Copy && i < m_next;
        const CopyResult::Status status = inBatch ? results.at(i - m_batchStart).status : CopyResult::NotRun;
        if (status != CopyResult::NotRun && status != CopyResult::Cancelled)
            continue; // copied, or named with its own reason
        if (step.kind == DeployStep::PassedOver)
            continue;
        if (step.kind == DeployStep::Missing || step.kind == DeployStep::Refused)
            out.append(visibleName(step.reportName) + QStringLiteral(" - ") + step.reason);
        else
            out.append(visibleName(step.name) + QStringLiteral(" - not written"));
    }
    return out;
}

void DeployPage::syncMedium()
{
    // The progress shows where the run ended while the medium finishes writing.
    const QString n = QString::number(w->fileNoOfTrack);
    if (stopped()) {
        ProgressBar1->setValue(int(100.0 / double(m_steps.size()) * double(m_stopRow + 1)));
        setCopyingText(
            QStringLiteral("Stopped at ") + QString::number(m_stopRow + 1) + QStringLiteral(" of ") + n);
    } else {
        ProgressBar1->setValue(100);
        setCopyingText(QStringLiteral("Copying ... ") + n + QStringLiteral(" of ") + n);
    }
    CopyFromStaticText->setText(QStringLiteral("Waiting for the medium to finish writing ..."));
    m_syncing = true;
    // The folders written into (a chosen folder that is not there had nothing written), and
    // the generated files, which their writers synced without a word on failure.
    QStringList folders;
    for (const QString &folder : { m_root, mediaFolder(m_root, kipra()) }) {
        if (QFileInfo(folder).isDir() && !folders.contains(folder))
            folders << folder;
    }
    QStringList files;
    for (int i = 0; i < m_next && i < m_steps.size(); ++i) {
        const DeployStep &step = m_steps.at(i);
        if (step.kind == DeployStep::Generated && QFileInfo(step.target).isFile())
            files << step.target;
    }
    m_engine->syncMedium(folders, files);
}

void DeployPage::mediumSynced(const QString &path, int error)
{
    if (!m_syncing)
        return;
    if (error != 0) {
        m_syncFailure
            = (QFileInfo(path).isDir() ? QStringLiteral("The folder ( ") : QStringLiteral("The file ( "))
            + visibleName(path) + QStringLiteral(" ) could not be synced: ")
            + systemErrorText(error);
    }
    endRun(false);
}

void DeployPage::endRun(bool cancelled)
{
    if (m_syncing && cancelled)
        m_engine->abandonMediumSync(); // what it finds is no longer reported
    m_syncing = false;
    const QString media = mediaFolder(m_root, kipra());
    copyingProgressWheel->hide();
    // The medium's wait is over: the page no longer says it waits behind the final message.
    CopyFromStaticText->setText(QStringLiteral("Copy File: "));
    m_problems.removeDuplicates(); // two tracks of one missing file: named once
    if (cancelled) {
        copyingText->hide();
        w->cancelCopy = false;
    } else if (stopped()) {
        // The bar and the text stay at the row the run stopped at.
        const QStringList lines = m_problems + rowsNotWritten();
        // Files that may not be on the medium are not counted as deployed.
        QStringList text;
        if (m_syncFailure.isEmpty())
            text << QStringLiteral("Total ") + QString::number(m_written) + QStringLiteral(" files were deployed.");
        else
            text << m_syncFailure << QStringLiteral("The files written may not be on the medium.");
        if (!lines.isEmpty())
            text << QStringLiteral("These files were not deployed:") << lines;
        Dialogs::instance().message(w, QStringLiteral("The deployment stopped: ") + m_stopReason,
            text.join(u'\n'), Dialogs::Icon::Caution);
    } else if (!m_syncFailure.isEmpty()) {
        // Written, but not known to be on the medium: not reported as deployed.
        QStringList lines = m_problems;
        lines.prepend(m_syncFailure);
        Dialogs::instance().message(w,
            QStringLiteral("The deployment did not complete: its files may not be on the medium."),
            lines.join(u'\n'), Dialogs::Icon::Caution);
    } else {
        Dialogs::instance().message(w,
            QStringLiteral("Total ") + QString::number(m_written) + QStringLiteral(" files were deployed."));
        if (!m_problems.isEmpty()) {
            Dialogs::instance().message(w, QStringLiteral("These files were not deployed:"),
                m_problems.join(u'\n'), Dialogs::Icon::Caution);
        }
    }
    ProgressBar1->hide();
    copyingText->hide();
    ProgressBar1->setValue(0);
    cancelDeployCopyButton->setText(QStringLiteral("Deploy"));
    cancelDeployCopyButton->setEnabled(true);
    setRunning(false);
    if (launchCheckBox->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(media));
    Q_EMIT runFinished(cancelled);
}

} // namespace marlow2
