// Writing a deployment into a folder (CopyProgressing): the rows as they stand when the run
// begins, in order; each generated file written by its own writer into the target, each
// other file copied by the copy engine on its worker thread. A target that cannot be
// written stops the run; Cancel stops it after the current chunk. Neither leaves a partial
// file under a final name. The final message counts the files actually written and a
// warning lists the rows that were not.

#include "deploy/deploypage.h"

#include "app/app.h"
#include "app/toolbar1.h"
#include "app/window1.h"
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
    for (int i = 0; i < list->rowCount(); ++i)
        in.rows.append(list->rowCells(i));

    m_root = in.root;
    m_steps = planDeployment(in);
    m_next = 0;
    m_written = 0;
    m_stopped = false;
    m_problems.clear();
    m_runMode = m_builtMode;
    m_savedModeFlag = w->pllOrprjDeployBool;
    w->cancelCopy = false;
    w->deployON = true; // no .bcf beside a playlist written into the target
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
        if (!QFileInfo(m_root).isDir() || !createProjectFolder(media)) {
            m_problems.append(step.name + QStringLiteral(" - the folder ( ")
                + (QFileInfo(m_root).isDir() ? media : m_root) + QStringLiteral(" ) cannot be written"));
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
        if (!writeGenerated(step)) {
            m_stopped = true;
            endRun(false);
            return;
        }
        ++m_next;
    }
    endRun(false);
}

bool DeployPage::writeGenerated(const DeployStep &step)
{
    // The writers of the project and barcode files take the mode of the lists as built.
    w->pllOrprjDeployBool = m_runMode == DeployMode::Schedule;
    bool ok = true;
    bool written = true;
    const bool getDatalog = w->usbUpdateTab() && w->usbUpdateTab()->getDatalogCheckBox->isChecked();
    const QString getlogPath = QDir(m_root).filePath(kProjectGetlogIni.toString());
    QString error;
    switch (step.kind) {
    case DeployStep::ProjectFile:
        ok = w->saveProjectFile(step.target);
        break;
    case DeployStep::BarcodeFile:
        ok = w->saveBarcodeFile(QFileInfo(step.target).absolutePath());
        break;
    case DeployStep::PlaylistFile:
        ok = w->playlistPage() && w->playlistPage()->savePlaylistFile(step.target, &error);
        break;
    case DeployStep::ScheduleFile:
        ok = w->saveScheduleFile(step.target);
        break;
    case DeployStep::UpdateFile:
        ok = w->saveUSBupdateFile(step.target);
        if (ok && !getDatalog)
            w->saveGetlogFile(getlogPath); // deletes an earlier request
        break;
    case DeployStep::GetlogFile:
        ok = w->saveGetlogFile(step.target);
        written = getDatalog; // with the box off the request is deleted instead
        break;
    case DeployStep::VirizuFile:
        ok = w->saveVIrizuFile(step.target);
        break;
    case DeployStep::Missing:
    case DeployStep::Refused:
        m_problems.append(step.name + QStringLiteral(" - ") + step.reason);
        return true;
    case DeployStep::PassedOver:
    case DeployStep::Copy:
        return true;
    }
    if (!ok) {
        m_problems.append(step.name + QStringLiteral(" - could not be written")
            + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        return false;
    }
    if (written)
        ++m_written;
    return true;
}

void DeployPage::copyFileFinished(int index, const CopyResult &result)
{
    const DeployStep &step = m_steps.at(m_batchStart + index);
    switch (result.status) {
    case CopyResult::Copied:
        ++m_written;
        break;
    case CopyResult::SourceFailed:
        m_problems.append(step.name + QStringLiteral(" - ") + result.error);
        break;
    case CopyResult::TargetFailed:
        m_problems.append(step.name + QStringLiteral(" - ") + result.error);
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
    w->deployON = false;
    w->pllOrprjDeployBool = m_savedModeFlag;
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
