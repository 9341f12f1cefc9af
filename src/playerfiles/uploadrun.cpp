#include "playerfiles/uploadrun.h"

#include "ui/shell.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "core/sourcefile.h"
#include "core/visiblename.h"
#include "deploy/deploycolumns.h"
#include "deploy/deploypage.h"
#include "playerfiles/filecontrolrules.h"
#include "playerfiles/ftpready.h"
#include "playerfiles/ftpreports.h"
#include "playerfiles/ftptransfer.h"
#include "playerfiles/progresswin.h"
#include "playerfiles/remotefilelist.h"
#include "ui/listbox.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/playerfilespage.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>

#include <optional>

namespace marlow2 {

namespace {

QString stagingFailureText(const QString &fileName)
{
    return QStringLiteral("The file ( ") + visibleName(fileName)
        + QStringLiteral(" ) could not be written, so nothing was sent.");
}

// The report's parts as the box's lists, each after a blank line (listGap).
QList<Dialogs::NameList> listsOf(const QList<filecontrol::ReportPart> &parts)
{
    QList<Dialogs::NameList> lists;
    lists.reserve(parts.size());
    for (const filecontrol::ReportPart &part : parts)
        lists << Dialogs::NameList { part.heading, part.items };
    return lists;
}

const QString kListGap = QStringLiteral("\n\n");

} // namespace

UploadRun::UploadRun(Shell *w, TransferState &transfers, const RemoteFileModel *remote, QObject *parent)
    : QObject(parent)
    , m_w(w)
    , m_transfers(transfers)
    , m_remote(remote)
{
    setObjectName(QStringLiteral("uploadRun"));
    // A Cancel while a press's files are looked at: the connection has nothing to stop and
    // says so at once; the press is dropped.
    connect(m_transfers.mySocket, &FTPSocket::AbortSuccess, this, [this] {
        if (!m_task)
            return;
        dropCheck();
        m_w->ftp()->deleteTempFolder();
    });
    // Once the look has taken longer than the patience, the progress names where it is, and
    // follows it on: what held it then may have answered, and another file hold it now.
    m_waitTimer.setInterval(ftp::localPatienceMs);
    connect(&m_waitTimer, &QTimer::timeout, this, &UploadRun::showWait);
}

UploadRun::~UploadRun() = default;

QString UploadRun::folderFailureText(const QString &folder)
{
    return QStringLiteral("The folder for the files to send ( ") + folder
        + QStringLiteral(" ) could not be made.");
}

// ---- the Upload press ----

UploadRun::Press UploadRun::gather(Shell *w, const TransferState &transfers)
{
    Press press;
    ListBox *upload = w->localPortListbox();
    DeployPage *deployPage = w->deployPage();
    press.projectBuilt = deployPage && deployPage->builtMode() == deploy::DeployMode::Schedule;
    press.target = filecontrol::uploadTargetFolder(transfers.ftpModeBool, transfers.myPath);
    press.sources
        = deployPage ? deployPage->generatedSources() : generatedSourcesOf(w, deploy::DeployMode::Playlist, false);
    // A playlist row is written from the editor only below a DEFAULT.PRJ row.
    bool projectWritten = false;
    for (int row = 0; row < upload->rowCount(); ++row) {
        const QString name = upload->cell(row, DeployListColumn::Name);
        const QString path = upload->cell(row, DeployListColumn::Path);
        press.rows.append({ name, path.trimmed() });
        press.listed.append({ !upload->cell(row, DeployListColumn::SizeText).isEmpty(),
            upload->cell(row, DeployListColumn::Length).trimmed().toLongLong() > 0 ? EmptyFiles::Refused
                                                                                   : EmptyFiles::Sent,
            upload->cellTag(row, DeployListColumn::Name).toString(),
            upload->cellTag(row, DeployListColumn::Path).toString() });
        const QString trimmed = name.trimmed();
        const std::optional<deploy::GeneratedKind> kind
            = filecontrol::generatedFileOf(trimmed, path, projectWritten);
        if (!kind)
            continue;
        if (*kind == deploy::GeneratedKind::Playlist && press.projectBuilt) {
            // A project's playlist that could not be read: never replaced by the editor's
            // (the upload's report names it).
            continue;
        }
        if (*kind == deploy::GeneratedKind::Project)
            projectWritten = true;
        press.generated.append({ row, *kind,
            *kind == deploy::GeneratedKind::Playlist ? trimmed
                                                     : deploy::generatedFile(*kind).name.toString() });
    }
    return press;
}

UploadRun::Staged UploadRun::stageInto(const Press &press, const QString &folder, LookingAt *looking)
{
    Staged staged;
    // The files written for this upload, by row; the rows themselves stay as they are.
    staged.files = QStringList(press.rows.size());
    for (const Press::Generated &file : press.generated) {
        const QString path = joinInside(folder, file.fileName);
        if (path.isEmpty())
            continue;
        QFile::remove(path); // written afresh for every upload
        QString error;
        if (!deploy::writeGeneratedFile(file.kind, path, press.sources, &error)) {
            staged.failure = stagingFailureText(file.fileName);
            staged.reason = error;
            return staged;
        }
        staged.files[file.row] = path;
    }

    staged.target = press.target;
    // Each row that is not sent, with the reason: the upload is then partial, and the report
    // names it.
    const auto leaveOut = [&staged](const QString &name, const QString &reason) {
        staged.rows.append({ name, reason });
    };
    // The REBOOT file: it makes the server restart every player, so it goes up last and
    // only once everything else has arrived.
    bool projectRowAbove = false;
    QStringList paths;
    for (qsizetype row = 0; row < press.rows.size(); ++row) {
        QString path = staged.files.at(row);
        const auto &[name, rowPath] = press.rows.at(row);
        if (filecontrol::isRebootName(name)) {
            if (staged.rebootRow)
                continue; // one marker, whatever the number of rows
            staged.rebootRow = true;
            const QString file = folder + QLatin1Char('/') + filecontrol::rebootName();
            QString why;
            if (!writeFileAtomically(file, filecontrol::rebootFileBytes(), &why, true)) {
                leaveOut(
                    name, QStringLiteral("the REBOOT file could not be written (") + why + QLatin1Char(')'));
                continue;
            }
            staged.marker = file;
            continue;
        }
        if (filecontrol::generatedFileOf(name, rowPath, false) == deploy::GeneratedKind::Project)
            projectRowAbove = true;
        if (path.isEmpty())
            path = rowPath;
        const Press::Listed listed = press.listed.value(row);
        if (path.isEmpty()) {
            if (!listed.missingReason.isEmpty())
                leaveOut(listed.missingName.isEmpty() ? name : listed.missingName, listed.missingReason);
            else if (filecontrol::generatedFileOf(name, rowPath, true) != deploy::GeneratedKind::Playlist)
                leaveOut(name, listedFileFault({ SourceFault::Missing }));
            else if (press.projectBuilt)
                leaveOut(name, QStringLiteral("the playlist file could not be read"));
            else if (!projectRowAbove)
                leaveOut(name, QStringLiteral("it is written only with the DEFAULT.PRJ row above it"));
            else
                leaveOut(name, QStringLiteral("the playlist was not written"));
            continue;
        }
        if (listed.file) {
            // A row listed as a file is sent only as such a file: a folder, a pipe or an
            // emptied file in its place is named, not sent.
            if (looking)
                looking->set(path);
            const SourceJudgement judgement = judgeSourceAt(path, listed.empty);
            if (!judgement.sendable()) {
                leaveOut(name, sourceRefusal(path, judgement));
                continue;
            }
        }
        staged.rows.append({ name, QString(), paths.size() });
        paths << path;
    }
    staged.items = examineDrop(paths, looking);
    return staged;
}

void UploadRun::press()
{
    Shell *w = m_w;
    if (m_task || !ftpConnectionReady(w->windowWidget(), m_transfers))
        return;
    const Press press = gather(w, m_transfers);
    // The files are staged and looked at on a thread of their own: a home or a share that
    // does not answer holds that thread, never the window. Meanwhile the page is held as
    // during the transfer, with Cancel and Disconnect live. A press dropped meanwhile leaves
    // no folder behind once its medium answers.
    auto looking = std::make_shared<LookingAt>();
    auto task = makeTask<MediumTask<UploadRun>>(this);
    const FtpController::StagingTurn turn = w->ftp()->nextStagingTurn();
    const bool started = startMediumTask(task, [press, looking, turn](MediumTask<UploadRun> &self) {
        looking->set(folders::tempParentFolder());
        turn.waitForBefore(); // a removal of the staging folder asked for before
        if (!self.wanted())
            return;
        // In this program's own folder: another program running for the same user stages its
        // uploads in its own, and neither removes the other's.
        Staged done;
        int error = 0;
        const QString own = folders::instanceFolder(&error);
        const QString folder = own.isEmpty() ? QString() : folders::tempFolder();
        if (!folder.isEmpty())
            looking->set(folder);
        if (folder.isEmpty() || !folders::ensurePrivateFolder(folder)) {
            done.failure = folderFailureText(folder.isEmpty() ? folders::tempParentFolder() : folder);
            done.reason = error ? systemErrorText(error) : QString();
        } else {
            done = stageInto(press, folder, looking.get());
        }
        if (!self.answer([done = std::move(done)](UploadRun *run) { run->staged(done); }))
            FtpController::removeTempFolderNow();
    });
    if (!started) { // no thread to stage and look with: nothing is sent
        m_transfers.ftpReports->message(mediumThreadRefusedText(), {});
        return;
    }
    m_task = std::move(task);
    m_looking = looking;
    // Disabled before the progress holds the window: the hold's end gives every widget it
    // held back enabled, and the button is to stay off while the upload goes on.
    w->ftp()->playerFilesPage()->UploadButton->setEnabled(false);
    w->ftp()->ShowProgress();
    m_transfers.myProgress->Update(QStringLiteral("Uploading File..."), QString());
    m_waitTimer.start();
}

void UploadRun::showWait()
{
    if (!m_task || !m_transfers.myProgress)
        return;
    const QString waiting = ftp::waitingText(m_looking->get());
    if (m_transfers.myProgress->ProgressField->text() != waiting)
        m_transfers.myProgress->Update(QStringLiteral("Uploading File..."), waiting);
}

void UploadRun::dropCheck()
{
    m_waitTimer.stop();
    m_task.reset();
    m_looking.reset();
}

void UploadRun::staged(const Staged &staged)
{
    dropCheck();
    if (!staged.failure.isEmpty() || !m_transfers.mySocket->isLoggedIn()) {
        // The files could not be staged, or the connection ended meanwhile, and said so:
        // nothing goes.
        m_w->ftp()->CloseProgress();
        m_w->ftp()->deleteTempFolder();
        enableUpload();
        if (!staged.failure.isEmpty())
            m_transfers.ftpReports->message(staged.failure, staged.reason);
        return;
    }
    start(staged);
}

void UploadRun::start(const Staged &staged)
{
    Shell *w = m_w;
    FTPQueue queue;
    QStringList leftOut;
    const auto leaveOut = [&leftOut](const QString &name, const QString &reason) {
        leftOut << visibleName(name.trimmed()) + QStringLiteral(": ") + reason;
    };
    const QString &target = staged.target;
    for (const Staged::Row &row : staged.rows) {
        if (row.item < 0) {
            leaveOut(row.name, row.reason);
            continue;
        }
        const DroppedItem &item = staged.items.at(row.item);
        if (!hasNoControlChars(item.name)) {
            leaveOut(row.name, controlCharacterReason());
        } else if (item.folder) {
            queue.UploadFolder(item.path, target + item.name, false, false);
        } else if (item.file) {
            queue.UploadFile(item.path, target + item.name, false, false);
        } else {
            // Gone since it was listed, or not a file at all (a device, a pipe): not sent.
            leaveOut(row.name, sourceRefusal(item.path, item.refusal));
        }
    }
    QString marker = staged.marker;
    const QString markerTarget = target + filecontrol::rebootName();
    if (queue.isEmpty() && !marker.isEmpty() && leftOut.isEmpty()) {
        queue.UploadFile(marker, markerTarget, false, false); // nothing else to wait for
        marker.clear();
    }
    if (queue.isEmpty() && !leftOut.isEmpty()) {
        // Nothing to send but rows left out: that is the whole report.
        filecontrol::UploadFacts facts;
        facts.serverMode = m_transfers.ftpModeBool;
        facts.restartHeldBack = facts.serverMode
            ? staged.rebootRow
            : w->ftp()->playerFilesPage()->autoRebootCheckBox && w->ftp()->playerFilesPage()->autoRebootCheckBox->isChecked();
        facts.leftOut = leftOut;
        const filecontrol::UploadOutcome outcome = filecontrol::uploadOutcome({}, facts);
        w->ftp()->CloseProgress();
        w->ftp()->deleteTempFolder();
        enableUpload();
        m_transfers.ftpReports->message(QStringLiteral("Nothing was uploaded.")
                + (outcome.restartNote.isEmpty() ? QString() : QLatin1Char(' ') + outcome.restartNote),
            QString(), listsOf(outcome.details), kListGap);
        return;
    }
    if (!w->ftp()->performQueue(queue, FtpController::QueueUpload)) {
        w->ftp()->CloseProgress();
        enableUpload();
        reportFtpRefusal(w->windowWidget(), m_transfers);
        w->ftp()->deleteTempFolder();
        return;
    }
    Q_EMIT stagingSent(m_transfers.QueueOperation);
    m_state = State();
    m_state.stage = Stage::Files;
    m_state.operation = m_transfers.QueueOperation;
    m_state.facts.serverMode = m_transfers.ftpModeBool;
    m_state.facts.leftOut = leftOut;
    m_state.rebootRow = staged.rebootRow;
    m_state.marker = marker;
    m_state.markerTarget = markerTarget;
    if (m_state.facts.serverMode && staged.rebootRow)
        m_state.facts.rebootTarget = markerTarget;
    w->ftp()->playerFilesPage()->UploadButton->setEnabled(false);
}

// ---- the upload under way ----

filecontrol::UploadOutcome UploadRun::outcomeNow()
{
    // Server mode: the REBOOT file of the list; player mode: Auto Reboot, read when the
    // files have gone.
    m_state.facts.restartHeldBack = m_state.facts.serverMode
        ? m_state.rebootRow
        : m_w->ftp()->playerFilesPage()->autoRebootCheckBox && m_w->ftp()->playerFilesPage()->autoRebootCheckBox->isChecked();
    // Kept once told: the connection may have ended since.
    m_state.facts.sizesTold = m_state.facts.sizesTold || m_transfers.mySocket->tellsSizes();
    return filecontrol::uploadOutcome(m_state.operations, m_state.facts);
}

bool UploadRun::stepCompleted(const FTPQueue &finished, bool pendingUpload)
{
    if (m_state.stage == Stage::None || finished.id() != m_state.operation) {
        if (!pendingUpload)
            return false;
        // A queue handed over as the upload without the Upload button: its own files only.
        m_state = State();
        m_state.stage = Stage::Files;
        m_state.operation = finished.id();
        m_state.facts.serverMode = m_transfers.ftpModeBool;
    }
    const bool ok = finished.succeeded();
    const FTPListing &listing = m_remote->listing();
    switch (m_state.stage) {
    case Stage::Files:
        m_state.operations += filecontrol::operationsOf(finished);
        filesEnded();
        break;
    case Stage::Reboot:
        if (ok) {
            // The player restarts: Upload stays disabled.
            m_state = State();
            break;
        }
        if (finished.Count() > 0 && finished.Item(0).result == FTPQueue::Result::Aborted) {
            // The request goes in one command: once sent, the player may have taken it.
            m_transfers.ftpReports->message(finished.Item(0).begun
                    ? QStringLiteral("Every file arrived. The reboot request was cancelled after it "
                                     "was sent, so the player may restart.")
                    : QStringLiteral("Every file arrived. The reboot request was cancelled before it "
                                     "was sent: no reboot was requested."),
                {});
            m_state = State();
            enableUpload();
            break;
        }
        m_transfers.ftpReports->message(
            QStringLiteral("Every file arrived, but the player refused the reboot request."),
            finished.Count() > 0 ? finished.Item(0).error : QString());
        m_state = State();
        enableUpload();
        break;
    case Stage::Listing:
        if (ok) {
            // The folder the files went into, as it is now: which of them are there, and is a
            // REBOOT file there?
            m_state.facts.folderListed = true;
            m_state.facts.listedFolder = listing.Path;
            m_state.facts.listedFiles = ftp::ListedFiles(listing);
        }
        if (std::exchange(m_state.checking, false)) {
            // The listing has told what a server without SIZE holds: the upload goes on when
            // it holds every file whole.
            if (outcomeNow().whole) {
                filesEnded();
                break;
            }
            m_state.headline = QStringLiteral("The upload is incomplete.");
        }
        if (ok || m_state.headline.isEmpty() || finished.Count() == 0
            || finished.Item(0).result == FTPQueue::Result::Aborted) {
            end();
            break;
        }
        if (!m_state.facts.serverMode) {
            // Is the media folder missing, or only closed? The player's top folder tells.
            m_state.facts.folderProblem
                = QStringLiteral("The player's media folder (/media/) cannot be opened: ")
                + finished.Item(0).error;
            if (const quint64 id = m_transfers.mySocket->ListFiles(QStringLiteral("/"), false)) {
                m_state.stage = Stage::RootListing;
                m_state.operation = id;
                break;
            }
        } else {
            m_state.facts.folderProblem = QStringLiteral("The folder ( ") + visibleName(m_transfers.myPath)
                + QStringLiteral(" ) cannot be listed: ") + finished.Item(0).error;
        }
        end();
        break;
    case Stage::RootListing: {
        bool mediaFolder = false;
        for (const FTPListItem &item : listing.items())
            mediaFolder = mediaFolder || (ok && item.IsDirectory && item.Name == QLatin1String("media"));
        if (ok && !mediaFolder)
            m_state.facts.folderProblem = QStringLiteral("The player has no media folder (/media/).");
        end();
        break;
    }
    case Stage::None:
        break;
    }
    return true;
}

void UploadRun::filesEnded()
{
    Shell *w = m_w;
    const filecontrol::UploadOutcome outcome = outcomeNow();
    if (!outcome.whole) {
        if (outcome.awaitsListing && !outcome.cancelled) {
            // A server that tells no sizes: its listing is asked what it holds before the
            // restart held back may go.
            m_state.checking = true;
            listFolder();
            // The staging folder keeps the REBOOT file until the listing has answered.
            if (m_state.stage == Stage::Listing && !m_state.marker.isEmpty())
                Q_EMIT stagingSent(m_state.operation);
            return;
        }
        m_state.headline = outcome.cancelled ? QStringLiteral("The upload was cancelled.")
                                             : QStringLiteral("The upload is incomplete.");
        listFolder();
        return;
    }
    // Everything arrived: now the restart it held back.
    if (!m_state.marker.isEmpty()) {
        FTPQueue queue;
        queue.UploadFile(std::exchange(m_state.marker, QString()), m_state.markerTarget, false, false);
        if (w->ftp()->performQueue(queue, FtpController::QueueUpload)) {
            // The staging folder stays until the REBOOT file is sent.
            Q_EMIT stagingSent(m_transfers.QueueOperation);
            m_state.operation = m_transfers.QueueOperation;
            m_state.stage = Stage::Files;
            forgetListing(); // the REBOOT file is not in it
            return;
        }
        m_state.facts.leftOut << filecontrol::rebootName() + QStringLiteral(": it could not be sent");
        m_state.headline = QStringLiteral("The upload is incomplete.");
        listFolder();
        return;
    }
    if (!m_state.facts.serverMode && w->ftp()->playerFilesPage()->autoRebootCheckBox && w->ftp()->playerFilesPage()->autoRebootCheckBox->isChecked()) {
        if (const quint64 id = m_transfers.mySocket->Delete(QStringLiteral("/.Reboot"), false)) {
            m_state.stage = Stage::Reboot;
            m_state.operation = id;
            return;
        }
        m_state = State();
        m_transfers.ftpReports->message(
            QStringLiteral("Every file arrived, but the reboot request could not be sent."), {});
        enableUpload();
        return;
    }
    enableUpload();
    if (m_state.facts.folderListed) {
        end(); // listed already, when it was asked what it holds
        return;
    }
    listFolder();
}

void UploadRun::forgetListing()
{
    m_state.facts.folderListed = false;
    m_state.facts.listedFolder.clear();
    m_state.facts.listedFiles.clear();
}

void UploadRun::listFolder()
{
    const quint64 id = m_w->ftp()->listUploadFolder();
    if (!id) {
        end();
        return;
    }
    m_state.stage = Stage::Listing;
    m_state.operation = id;
}

void UploadRun::end()
{
    const QString headline = m_state.headline;
    const filecontrol::UploadOutcome outcome = outcomeNow();
    m_state = State();
    if (headline.isEmpty())
        return;
    enableUpload();
    m_transfers.ftpReports->message(
        headline + (outcome.restartNote.isEmpty() ? QString() : QLatin1Char(' ') + outcome.restartNote),
        QString(), listsOf(outcome.details), kListGap);
}

bool UploadRun::takeRefusal() const
{
    if (m_state.operation == 0 || m_transfers.mySocket->currentOperation() != m_state.operation)
        return false;
    return m_state.stage == Stage::Reboot
        || ((m_state.stage == Stage::Listing || m_state.stage == Stage::RootListing)
            && (!m_state.headline.isEmpty() || m_state.checking));
}

UploadRun::CutOff UploadRun::cutOff()
{
    dropCheck();
    if (m_state.stage == Stage::None)
        return {};
    const FTPQueue *running = m_transfers.mySocket->runningQueue();
    if (!running || running->id() != m_state.operation) {
        // An upload left behind when the connection was closed on purpose: nothing to add.
        m_state = State();
        return {};
    }
    if (m_state.stage == Stage::Files)
        m_state.operations += filecontrol::operationsOf(*running);
    // The reboot request was the last step: the files had arrived.
    const bool filesArrived = m_state.stage == Stage::Reboot
        || ((m_state.stage == Stage::Listing || m_state.stage == Stage::RootListing)
            && m_state.headline.isEmpty() && !m_state.checking);
    const filecontrol::UploadOutcome outcome = outcomeNow();
    m_state = State();
    if (filesArrived || outcome.whole)
        return {};
    return { outcome.restartNote.isEmpty() ? QString() : QLatin1Char(' ') + outcome.restartNote,
        listsOf(outcome.details) };
}

void UploadRun::disconnected()
{
    // Upload comes back only for an upload this stops: after a reboot request that went, the
    // player restarts, and Upload stays off.
    const bool underWay = checking() || m_state.stage != Stage::None;
    dropCheck(); // a press still looking at its files: nothing went
    FTPSocket *socket = m_transfers.mySocket;
    const FTPQueue *running = socket->runningQueue();
    const bool own = m_state.stage != Stage::None && running && running->id() == m_state.operation;
    if (own && (m_state.stage == Stage::Files || m_state.stage == Stage::Reboot)) {
        // Stopped first as a Cancel stops it, so that its queue tells which file the server
        // took only in part; the connection is closed next, whatever the server does.
        socket->Abort(true);
        running = socket->runningQueue();
    }
    QString text;
    QList<Dialogs::NameList> lists;
    if (m_state.stage == Stage::Reboot) {
        // The files had arrived; the request goes in one command.
        const bool sent = own && running && running->Count() > 0 && running->Item(0).begun;
        text = sent
            ? QStringLiteral("Every file arrived. The connection was closed after the reboot request "
                             "was sent, so the player may restart.")
            : QStringLiteral("Every file arrived. The connection was closed before the reboot request "
                             "was sent: no reboot was requested.");
    } else if (m_state.stage != Stage::None) {
        if (m_state.stage == Stage::Files && own && running)
            m_state.operations += filecontrol::operationsOf(*running);
        const filecontrol::UploadOutcome outcome = outcomeNow();
        // An upload whose files all arrived was only being listed: nothing to tell.
        if (!outcome.whole) {
            text = (m_state.headline.isEmpty() ? QStringLiteral("The upload was stopped by the Disconnect.")
                                               : m_state.headline)
                + (outcome.restartNote.isEmpty() ? QString() : QLatin1Char(' ') + outcome.restartNote);
            if (!outcome.sent.isEmpty())
                lists << Dialogs::NameList { QStringLiteral("Sent:"), outcome.sent };
            lists << listsOf(outcome.details);
        }
    }
    m_state = State();
    if (underWay)
        enableUpload();
    if (!text.isEmpty())
        m_transfers.ftpReports->message(text, QString(), lists, kListGap);
}

void UploadRun::enableUpload()
{
    if (PlayerFilesPage *page = m_w->ftp()->playerFilesPage(); page && page->UploadButton)
        page->UploadButton->setEnabled(true);
}

} // namespace marlow2
