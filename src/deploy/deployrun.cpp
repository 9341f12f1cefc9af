// Writing a deployment into a folder (CopyProgressing): the rows as they stand when the run
// begins, in order; each generated file written by its own writer into the target, each
// other file copied by the copy engine on its worker thread. A file that cannot be written
// fails alone and the run goes on; only a target that no later file can be written to (no
// space left, a read-only file system, no writable folder) stops it; Cancel stops it after
// the current chunk. None leaves a partial file under a final name. The final message
// counts the files actually written and a warning lists the rows that were not.

#include "deploy/deploycolumns.h"
#include "deploy/deploypage.h"

#include "app/app.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "core/visiblename.h"
#include "deploy/copyengine.h"
#include "media/progresswheel.h"
#include "playerconfig/usbupdatetab.h"
#include "playlist/playlistpage.h"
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
#include <cstring>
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
    m_written = 0;
    m_stopped = false;
    m_problems.clear();
    w->cancelCopy = false;
    setRunning(true);
    runNext();
}

void DeployPage::showRow(int index)
{
    const DeployStep &step = m_steps.at(index);
    copyingText->show();
    copyingProgressWheel->show();
    ProgressBar1->show();
    cancelDeployCopyButton->show();
    CopyFromStaticText->setText(QStringLiteral("Copy File: ") + step.name);
    ProgressBar1->setValue(int(100.0 / double(m_steps.size()) * double(index + 1)));
    copyingText->setText(QStringLiteral("Copying ... ") + QString::number(index + 1) + QStringLiteral(" of ")
        + QString::number(w->fileNoOfTrack));
}

bool DeployPage::folderTakesFiles(const QString &folder)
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
        return true;
    m_problems.append(QStringLiteral("The folder ( ") + visibleName(folder)
        + QStringLiteral(" ) cannot be written: ") + QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

void DeployPage::runNext()
{
    const QString media = mediaFolder(m_root, kipra());
    while (m_next < m_steps.size()) {
        if (w->cancelCopy) {
            endRun(true);
            return;
        }
        const DeployStep &step = m_steps.at(m_next);
        showRow(m_next);
        const bool inRoot = step.kind == DeployStep::UpdateFile || step.kind == DeployStep::GetlogFile;
        if (!folderTakesFiles(media) || (inRoot && !folderTakesFiles(m_root))) {
            m_stopped = true;
            endRun(false);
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
    endRun(false);
}

bool DeployPage::writeGeneratedFile(DeployStep::Kind kind, const QString &target, QString *error)
{
    // The writers read the mode flag and deployON: set for this file from the lists as
    // built, then given back.
    const bool savedMode = w->pllOrprjDeployBool;
    const bool savedDeployOn = w->deployON;
    w->pllOrprjDeployBool = m_builtMode == DeployMode::Schedule;
    w->deployON = true;
    bool ok = false;
    switch (kind) {
    case DeployStep::ProjectFile:
        ok = w->saveProjectFile(target);
        break;
    case DeployStep::BarcodeFile:
        ok = w->saveBarcodeFile(QFileInfo(target).absolutePath());
        break;
    case DeployStep::PlaylistFile:
        ok = w->playlistPage() && w->playlistPage()->savePlaylistFile(target, error);
        break;
    case DeployStep::ScheduleFile:
        ok = w->saveScheduleFile(target);
        break;
    case DeployStep::UpdateFile:
        ok = w->saveUSBupdateFile(target);
        break;
    case DeployStep::GetlogFile:
        ok = w->saveGetlogFile(target);
        break;
    case DeployStep::VirizuFile:
        ok = w->saveVIrizuFile(target);
        break;
    case DeployStep::Copy:
    case DeployStep::Missing:
    case DeployStep::Refused:
    case DeployStep::PassedOver:
        break;
    }
    w->pllOrprjDeployBool = savedMode;
    w->deployON = savedDeployOn;
    return ok;
}

bool DeployPage::writeGenerated(const DeployStep &step)
{
    bool written = true;
    const bool getDatalog = w->usbUpdateTab() && w->usbUpdateTab()->getDatalogCheckBox->isChecked();
    QString error;
    switch (step.kind) {
    case DeployStep::Missing:
    case DeployStep::Refused:
        m_problems.append(visibleName(step.reportName) + QStringLiteral(" - ") + step.reason);
        return false;
    case DeployStep::PassedOver:
    case DeployStep::Copy:
        return false;
    case DeployStep::GetlogFile:
        written = getDatalog; // with the box off the request is deleted instead
        break;
    default:
        break;
    }
    if (!writeGeneratedFile(step.kind, step.target, &error)) {
        m_problems.append(visibleName(step.name) + QStringLiteral(" - could not be written")
            + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        return false;
    }
    if (step.kind == DeployStep::UpdateFile && !getDatalog)
        writeGeneratedFile(DeployStep::GetlogFile, QDir(m_root).filePath(kProjectGetlogIni.toString()));
    if (written)
        ++m_written;
    return written;
}

void DeployPage::copyFileFinished(int index, const CopyResult &result)
{
    const DeployStep &step = m_steps.at(m_batchStart + index);
    switch (result.status) {
    case CopyResult::Copied:
        ++m_written;
        break;
    case CopyResult::SourceFailed:
        m_problems.append(visibleName(step.name) + QStringLiteral(" - ") + result.error);
        break;
    case CopyResult::TargetFailed:
        m_problems.append(visibleName(step.name) + QStringLiteral(" - ") + result.error);
        // One file's name or place fails that file only; the rest goes on unless no
        // later file could be written either.
        if (CopyEngine::stopsEveryLaterFile(result, step.target))
            m_stopped = true;
        break;
    case CopyResult::Cancelled:
    case CopyResult::NotRun:
        break;
    }
}

void DeployPage::copyBatchFinished(bool cancelled)
{
    if (!m_running)
        return;
    if (cancelled || w->cancelCopy)
        endRun(true);
    else if (m_stopped)
        endRun(false);
    else
        runNext();
}

void DeployPage::endRun(bool cancelled)
{
    const QString media = mediaFolder(m_root, kipra());
    if (cancelled) {
        copyingProgressWheel->hide();
        copyingText->hide();
        w->cancelCopy = false;
    } else {
        const QString n = QString::number(w->fileNoOfTrack);
        ProgressBar1->setValue(100);
        copyingText->setText(QStringLiteral("Copying ... ") + n + QStringLiteral(" of ") + n);
        copyingProgressWheel->hide();
        Dialogs::instance().message(w,
            QStringLiteral("Total ") + QString::number(m_written) + QStringLiteral(" files were deployed."));
        m_problems.removeDuplicates(); // two tracks of one missing file: named once
        if (!m_problems.isEmpty()) {
            Dialogs::instance().message(w, QStringLiteral("These files were not deployed:"),
                m_problems.join(u'\n'), Dialogs::Icon::Caution);
        }
    }
    ProgressBar1->hide();
    copyingText->hide();
    CopyFromStaticText->setText(QStringLiteral("Copy File: "));
    ProgressBar1->setValue(0);
    cancelDeployCopyButton->setText(QStringLiteral("Deploy"));
    cancelDeployCopyButton->setEnabled(true);
    setRunning(false);
    if (launchCheckBox->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(media));
    Q_EMIT runFinished(cancelled);
}

} // namespace marlow2
