#include "playerfiles/ftpqueuerun.h"

#include "core/mediumtask.h"
#include "core/safefile.h"
#include "core/sourcefile.h"
#include "core/targetfolder.h"
#include "core/visiblename.h"
#include "playerfiles/ftplocalquestions.h"
#include "playerfiles/ftpsession.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace marlow2::ftp {

namespace {

bool isCodeClass(const FTPResponse &r, int cls)
{
    return r.Code / 100 == cls;
}

} // namespace

QueueRun::QueueRun(FTPSocket *owner, Session &session, LocalQuestions &local, Reports reports)
    : q(owner)
    , m_session(session)
    , m_local(local)
    , m_reports(std::move(reports))
{ }

void QueueRun::startLogin(const FTPQueue &login)
{
    begin(login, m_nextId++, true);
    written = std::make_shared<WrittenThisRun>();
    chosen = std::make_shared<ChosenFolders>();
    m_running = true;
}

void QueueRun::start(const FTPQueue &work, bool single)
{
    begin(work, m_nextId++, single);
    written = std::make_shared<WrittenThisRun>();
    chosen = std::make_shared<ChosenFolders>();
    m_shown.reset();
    m_refused.reset();
    m_running = true;
    m_session.setHome(m_session.cwd());
    plan(m_session.home());
    QTimer::singleShot(0, q, [this, gen = m_session.control().generation(), id = queue.id()] {
        if (gen == m_session.control().generation() && m_running && queue.id() == id)
            nextStep();
    });
}

void QueueRun::stop()
{
    m_running = false;
    steps.clear();
    toConfirm.clear();
}

bool QueueRun::storesOn(qsizetype from, const QString &also) const
{
    if (toConfirm.size() >= mostToConfirm)
        return false;
    for (qsizetype i = from; i < steps.size(); ++i) {
        const Step &s = steps.at(i);
        if (s.kind == StepKind::Cwd && s.remote == m_session.cwd())
            continue;
        return s.kind == StepKind::Store && s.remote != also
            && std::none_of(toConfirm.begin(), toConfirm.end(),
                [&s](const Stored &f) { return f.step.remote == s.remote; });
    }
    return false;
}

QString QueueRun::taskText() const
{
    if (!m_running || queue.isEmpty())
        return QStringLiteral("Working...");
    const auto kind = steps.isEmpty() ? queue.Item(0).kind : queue.Item(steps.front().op).kind;
    switch (kind) {
    case FTPQueue::Kind::Login:
        return QStringLiteral("Logging In...");
    case FTPQueue::Kind::UploadFile:
    case FTPQueue::Kind::UploadFolder:
        return QStringLiteral("Uploading File...");
    case FTPQueue::Kind::DownloadFile:
    case FTPQueue::Kind::DownloadDirectory:
        return QStringLiteral("Downloading File...");
    case FTPQueue::Kind::Delete:
        return QStringLiteral("Deleting...");
    case FTPQueue::Kind::ListFiles:
        return QStringLiteral("Listing Directory...");
    case FTPQueue::Kind::CreateDirectory:
        return QStringLiteral("Creating Directory...");
    }
    return {};
}

// An upload's local folder, when its turn comes: read it, then make it on the server and
// send its files, each sub-folder read in its own turn. A folder that cannot be read fails
// with the system's reason and is not made; a name that holds a control character fails
// alone. Symbolic links are not followed, and other kinds of entry (a pipe, a device) are not
// sent: each fails alone too.
void QueueRun::runLocalList(const Step &step)
{
    m_local.ask(
        step.local, [path = step.local] { return readLocalFolder(path); },
        [this, step](const LocalFolderRead &read) { localListed(step, read); });
}

void QueueRun::localListed(const Step &step, const LocalFolderRead &read)
{
    if (!read.ok) {
        const QString error = read.error.isEmpty() ? mediumThreadRefusedReason() : read.error;
        failStep(step, sourceRefusal(step.local, QStringLiteral("could not be read: ") + error));
        return nextStep();
    }
    expandLocalFolder(step, read.entries);
    nextStep();
}

void QueueRun::nextStep()
{
    if (!m_running)
        return;
    // The files stored and not yet confirmed are confirmed before anything but the next file
    // of their folder.
    if (!toConfirm.isEmpty() && (steps.isEmpty() || steps.front().kind != StepKind::Confirm) && !storesOn(0))
        steps.prepend({ StepKind::Confirm, toConfirm.last().step.op, toConfirm.last().folder });
    if (steps.isEmpty())
        return endQueue();
    const Step step = steps.front();
    auto &op = operation(step.op);
    op.begun = true;
    if (op.result == FTPQueue::Result::NotRun && !isSingleLine(step.remote)) {
        failStep(step, QStringLiteral("The name cannot be sent to the server."));
        return nextStep();
    }
    switch (step.kind) {
    case StepKind::Cwd:
        return runCwd(step);
    case StepKind::List:
    case StepKind::Store:
    case StepKind::Retrieve:
        return m_reports.transfer(step);
    case StepKind::Mkd:
        if (step.flag)
            return runFolderMkd(step);
        return runCommand(QStringLiteral("MKD"), step, false);
    case StepKind::Dele:
        return runCommand(QStringLiteral("DELE"), step, false);
    case StepKind::Rmd:
        return runCommand(QStringLiteral("RMD"), step, false);
    case StepKind::LocalFolder:
        return runLocalFolder(step);
    case StepKind::LocalList:
        return runLocalList(step);
    case StepKind::Confirm:
        return m_reports.confirm(step);
    }
}

// Sends command and the step's remote path; a 2xx reply (or a 550 when allow550) ends the
// step, any other fails it.
void QueueRun::runCommand(const QString &command, const Step &step, bool allow550)
{
    m_session.send(command + QLatin1Char(' ') + step.remote, [this, step, allow550](const FTPResponse &r) {
        if (!isCodeClass(r, 2) && !(allow550 && r.Code == 550))
            return stepFailed(step, r);
        stepDone();
    });
}

// The MKD of a folder transfer, for a folder that may already be there: a 550 is no failure
// when the folder can be entered; when it cannot, the folder fails with the MKD's reply.
void QueueRun::runFolderMkd(const Step &step)
{
    m_session.send(QStringLiteral("MKD ") + step.remote, [this, step](const FTPResponse &r) {
        if (isCodeClass(r, 2)) {
            operation(step.op).partArrived = true;
            return stepDone();
        }
        if (r.Code != 550)
            return stepFailed(step, r);
        m_session.send(QStringLiteral("CWD ") + step.remote, [this, step, r](const FTPResponse &c) {
            if (!isCodeClass(c, 2))
                return stepFailed(step, r);
            m_session.send(QStringLiteral("PWD"), [this, step](const FTPResponse &p) {
                m_session.setCwd(p.Code == 257 ? parsePwd(p.Text) : step.remote);
                stepDone();
            });
        });
    });
}

void QueueRun::runCwd(const Step &step)
{
    if (step.remote == m_session.cwd())
        return stepDone();
    m_session.send(QStringLiteral("CWD ") + step.remote, [this, step](const FTPResponse &r) {
        if (!isCodeClass(r, 2) && step.flag)
            return stepDone(); // the way back is not part of the operation's result
        if (!isCodeClass(r, 2))
            return stepFailed(step, r);
        m_session.send(QStringLiteral("PWD"), [this, step](const FTPResponse &pwd) {
            m_session.setCwd(pwd.Code == 257 ? parsePwd(pwd.Text) : step.remote);
            stepDone();
        });
    });
}

// A download's local folder, made when missing with the folders above it; a failure names
// the folder with the system's reason.
void QueueRun::runLocalFolder(const Step &step)
{
    m_local.ask(
        step.local,
        [within = chosenLocalFolder(step), path = step.local, folders = chosen] {
            return std::optional(makeLocalFolder(within, path, *folders));
        },
        [this, step](const std::optional<QString> &why) {
            if (!why || !why->isEmpty()) {
                const QString reason = why ? *why : mediumThreadRefusedReason();
                if (auto &o = operation(step.op); o.localError.isEmpty())
                    o.localError = reason;
                failStep(step,
                    QStringLiteral("The folder %1 cannot be made: %2")
                        .arg(visibleName(step.local), reasonAfterNaming(step.local, reason)));
                return nextStep();
            }
            stepDone();
        });
}

QString QueueRun::chosenLocalFolder(const Step &step) const
{
    return QFileInfo(operation(step.op).localPath).path();
}

DownloadPlace QueueRun::downloadPlace(const Step &step) const
{
    return { chosenLocalFolder(step), chosen, operation(step.op).mayReplace, written };
}

void QueueRun::stepDone()
{
    finishStep();
    nextStep();
}

void QueueRun::stepFailed(const Step &step, const FTPResponse &r)
{
    const bool alone
        = operation(step.op).isFolderTransfer() && operation(step.op).result == FTPQueue::Result::NotRun;
    failStep(step, r.Text);
    if (!alone && !steps.isEmpty() && steps.front().op == step.op)
        steps.removeFirst();
    if (queue.startedOnConnection() && !m_refused)
        m_refused = r;
    nextStep();
}

void QueueRun::failWhole(const Step &step, const FTPResponse &why)
{
    auto &o = operation(step.op);
    if (o.isFolderTransfer() && o.result == FTPQueue::Result::NotRun)
        o.failures.append(visibleName(stepPath(step)) + QStringLiteral(": ") + visibleName(why.Text));
    failOp(step.op, why.Text);
    if (queue.startedOnConnection() && !m_refused)
        m_refused = why;
}

void QueueRun::showListing(const FTPListing &listing, bool allFiles)
{
    m_shown = listing;
    m_shownAll = allFiles;
}

void QueueRun::finish(const std::function<void()> &ownEvent)
{
    m_running = false;
    steps.clear();
    m_session.control().idle();
    if (m_reports.ended)
        m_reports.ended();
    // The removals of its part files that the queue waited for have answered. One left to its
    // thread (the abort's wait ran out, the connection ended) is told when it answers
    // (FTPSocket::LeftBehindLater).
    queue.m_leftBehind = written->untoldLeftBehind();
    const FTPQueue finished = queue;
    if (ownEvent)
        ownEvent();
    Q_EMIT q->OperationCompleted(finished);
}

void QueueRun::endQueue()
{
    const FTPQueue ended = queue;
    const std::optional<FTPListing> shownListing = std::exchange(m_shown, std::nullopt);
    const std::optional<FTPResponse> error = std::exchange(m_refused, std::nullopt);
    finish([this, ended, shownListing, error] {
        if (!ended.startedOnConnection() || ended.isEmpty())
            return;
        if (shownListing)
            Q_EMIT q->ListReceived(*shownListing, m_shownAll);
        const auto &op = ended.Item(0);
        if (op.result != FTPQueue::Result::Done) {
            Q_EMIT q->ProtocolError(error ? *error : FTPResponse { 0, op.error });
            return;
        }
        switch (op.kind) {
        case FTPQueue::Kind::UploadFile:
        case FTPQueue::Kind::DownloadFile:
            Q_EMIT q->FileComplete(op.remotePath, op.localPath, QByteArray(), op.customMode, op.isText,
                op.kind == FTPQueue::Kind::UploadFile, false);
            break;
        case FTPQueue::Kind::UploadFolder:
        case FTPQueue::Kind::DownloadDirectory:
            Q_EMIT q->DirectoryComplete(op.remotePath, op.localPath, op.customMode, op.isText,
                op.kind == FTPQueue::Kind::UploadFolder);
            break;
        default:
            break;
        }
    });
}

} // namespace marlow2::ftp
