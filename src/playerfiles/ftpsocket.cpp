#include "playerfiles/ftpsocket.h"

#include "core/safefile.h"
#include "core/sourcefile.h"
#include "core/visiblename.h"
#include "network/socketerrors.h"
#include "playerfiles/ftpcontrol.h"
#include "playerfiles/ftplocalfile.h"
#include "playerfiles/ftpsteps.h"
#include "playerfiles/ftptransfer.h"

#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

namespace marlow2 {

// ---- FTPQueue ----

namespace {

FTPQueue::Operation makeOp(FTPQueue::Kind kind, const QString &remote, const QString &local, bool isFolder,
    bool customMode = false, bool isText = false)
{
    FTPQueue::Operation op;
    op.kind = kind;
    op.remotePath = remote;
    op.localPath = local;
    op.isFolder = isFolder;
    op.customMode = customMode;
    op.isText = isText;
    return op;
}

} // namespace

void FTPQueue::UploadFile(const QString &localFile, const QString &remotePath, bool customMode, bool isText)
{
    m_ops.append(makeOp(Kind::UploadFile, remotePath, localFile, false, customMode, isText));
}

void FTPQueue::UploadFolder(
    const QString &localFolder, const QString &remotePath, bool customMode, bool isText)
{
    m_ops.append(makeOp(Kind::UploadFolder, remotePath, localFolder, true, customMode, isText));
}

void FTPQueue::DownloadFile(
    const QString &remotePath, const QString &localFile, bool customMode, bool isText, qint64 listedSize)
{
    m_ops.append(makeOp(Kind::DownloadFile, remotePath, localFile, false, customMode, isText));
    m_ops.last().size = listedSize;
}

void FTPQueue::DownloadDirectory(
    const QString &remotePath, const QString &localFolder, bool customMode, bool isText)
{
    m_ops.append(makeOp(Kind::DownloadDirectory, remotePath, localFolder, true, customMode, isText));
}

void FTPQueue::Delete(const QString &remotePath, bool isFolder)
{
    m_ops.append(makeOp(Kind::Delete, remotePath, QString(), isFolder));
}

bool FTPQueue::succeeded() const
{
    for (const Operation &op : m_ops)
        if (op.result != Result::Done)
            return false;
    return true;
}

QString FTPQueue::localError() const
{
    for (const Operation &op : m_ops)
        if (!op.localError.isEmpty())
            return op.localError;
    return {};
}

QStringList FTPQueue::cutShortFiles() const
{
    QStringList out;
    for (const Operation &op : m_ops)
        if (!op.cutShort.isEmpty())
            out.append(op.cutShort);
    return out;
}

QStringList FTPQueue::failedItems() const
{
    QStringList out;
    for (const Operation &op : m_ops) {
        if (op.result == Result::Done)
            continue;
        if (!op.failures.isEmpty() && op.result == Result::Failed)
            out.append(op.failures);
        else
            out.append(visibleName(op.remotePath) + QStringLiteral(": ") + op.error);
    }
    return out;
}

// ---- FTPSocket ----
//
// An operation runs as a list of steps (ftp::StepPlan, ftpsteps.h: change folder, list,
// store, retrieve, make, delete, remove folder). Folder transfers and folder deletes add steps
// as their listings arrive. Private drives the steps: it logs in, sends each step's commands
// and takes their replies through one handler of the control connection, decides what a
// transfer's end means, aborts, and reports. The rest lives beside it:
// - ftp::ControlConnection (ftpcontrol.h): the control socket, the reply reader, the reply
//   timer (it runs while a reply or transfer data is awaited), the handler that takes each
//   reply, and the generation that drops replies after a close;
// - ftp::Transfer (ftptransfer.h): the passive data connection of one LIST, STOR or RETR with
//   its local file, the upload's pump and the download's drain, and the progress counts;
// - ftp::UploadSource, ftp::DownloadTarget (ftplocalfile.h): the local file of a transfer,
//   read or written on a medium thread.

namespace {

constexpr int kReadSliceMs = 20;

bool isCodeClass(const FTPResponse &r, int cls)
{
    return r.Code / 100 == cls;
}

} // namespace

struct FTPSocket::Private : ftp::StepPlan
{
    explicit Private(FTPSocket *owner)
        : q(owner)
        , control(owner, controlReports())
        , transfer(owner, transferReports())
    {
        abortWait.setSingleShot(true);
        QObject::connect(&abortWait, &QTimer::timeout, q, [this] { abortUnanswered(); });
        localWait.setSingleShot(true);
        QObject::connect(&localWait, &QTimer::timeout, q, [this] { localSlow(); });
    }

    FTPSocket *q;
    ftp::ControlConnection control;
    ftp::Transfer transfer;
    QTimer abortWait; // runs from an abort until the server has answered it

    QString host, user, password;
    quint16 port = 21;
    bool loggedIn = false;
    QString cwd;
    QString home; // the current folder when the running queue started

    bool running = false;
    quint64 nextId = 1;

    Step xfer { StepKind::List, 0, QString() }; // the running transfer's step
    bool finalReplied = false; // the server has answered the running transfer's command
    bool checkingStored = false; // the size of a file the server confirmed is asked
    QString transferDetail; // what the progress says of the running transfer
    TaskHandle<MediumTask<FTPSocket>> localAsk; // a local folder read or made
    QTimer localWait; // runs while a local file or folder is awaited
    QString localWaitPath;
    bool localNoted = false; // the progress names the local file that is awaited
    // an abort under way: the server has answered it, the part file of its download is gone
    bool abortServerBack = false;
    bool abortLocalGone = false;
    bool abortAll = true;
    quint64 resyncs = 0; // the times the server was brought back in step (ABOR, NOOP)
    std::unique_ptr<ftp::ListingReader> reading; // a listing that has arrived, being read
    quint64 readingSerial = 0;
    // what a single operation reports before its completion
    std::optional<FTPListing> shown;
    bool shownAll = false;
    std::optional<FTPResponse> refused;

    ftp::ControlConnection::Reports controlReports()
    {
        return {
            .connected = [this] { controlConnected(); },
            .timedOut = [this] { timedOut(); },
            .failed = [this](QAbstractSocket::SocketError e) { controlError(e); },
            .lineTooLong =
                [this] {
                    fatal(
                        FTPResponse { 0, QStringLiteral("The server sent a reply line that is too long.") });
                },
        };
    }

    // The transfer's reports act on the running transfer's step; each takes a copy, as what
    // it starts may put another step in xfer.
    ftp::Transfer::Reports transferReports()
    {
        const auto onStep = [this](void (Private::*act)(const Step &)) {
            return [this, act] {
                const Step step = xfer;
                (this->*act)(step);
            };
        };
        return {
            .ready = onStep(&Private::startPassive),
            .connected = onStep(&Private::sendTransferCommand),
            .dataEnded = onStep(&Private::maybeTransferDone),
            .failed =
                [this](const FTPResponse &why, bool abortServer) {
                    const Step step = xfer;
                    transferFailed(step, why, abortServer);
                },
            .localFailed = onStep(&Private::localFileFailed),
            .committed = [this] { stepDone(); },
            .awaitServer = [this] { control.armTimer(); },
            .awaitLocal = [this](const QString &path) { awaitLocal(path); },
            .localAnswered = [this] { localAnswered(); },
            .progress =
                [this](qint64 done, qint64 total) {
                    Q_EMIT q->TransferProgress(double(done), total < 0 ? -1.0 : double(total), 0);
                },
        };
    }

    // ---- commands and replies ----

    void send(const QString &command, ftp::ControlConnection::Handler handler, const QString &detail = {})
    {
        control.send(command, std::move(handler), [this, &detail](const QString &shownCommand) {
            Q_EMIT q->ProgressChange(taskText(), detail.isEmpty() ? shownCommand : detail);
        });
    }

    void controlConnected()
    {
        // The greeting (120 "wait" first on some servers).
        control.setHandler([this](const FTPResponse &r) {
            if (r.Code == 120)
                return;
            if (!isCodeClass(r, 2))
                return loginRefused(r);
            sendUser();
        });
    }

    void sendUser()
    {
        const QString name = user.isEmpty() ? QStringLiteral("anonymous") : user;
        send(
            QStringLiteral("USER ") + name,
            [this](const FTPResponse &r) {
                if (r.Code == 230)
                    return afterLogin();
                if (r.Code != 331 && r.Code != 332)
                    return loginRefused(r);
                const QString pass = user.isEmpty() ? QStringLiteral("guest@") : password;
                send(
                    QStringLiteral("PASS ") + pass,
                    [this](const FTPResponse &reply) {
                        if (reply.Code == 230 || reply.Code == 202)
                            return afterLogin();
                        loginRefused(reply);
                    },
                    QStringLiteral("Sending password"));
            },
            QStringLiteral("Sending user name"));
    }

    void afterLogin()
    {
        send(QStringLiteral("TYPE I"), [this](const FTPResponse &) {
            send(QStringLiteral("PWD"), [this](const FTPResponse &r) {
                cwd = r.Code == 257 ? ftp::parsePwd(r.Text) : QString();
                loggedIn = true;
                control.idle();
                queue.m_ops[0].result = FTPQueue::Result::Done;
                finish([this] { Q_EMIT q->LoggedIn(); });
            });
        });
    }

    void loginRefused(const FTPResponse &r)
    {
        closeAll();
        markRest(FTPQueue::Result::Failed, r.Text);
        finish([this, r] { Q_EMIT q->LoginFailed(r); });
    }

    // ---- the end of an operation ----

    // The remote path of the file a Store step sends.
    QString storedPath(const Step &step) const
    {
        const auto &o = queue.m_ops[step.op];
        return o.kind == FTPQueue::Kind::UploadFile ? o.remotePath : ftp::joinRemote(cwd, step.remote);
    }

    // A file being sent that is stopped now: when the server has taken some of its bytes, it
    // may keep the part it received (or, every byte taken, the whole file it did not
    // confirm); a file sent again holds what its first send stored, whatever the second has
    // done. A file none of whose bytes went after its STOR may be there empty.
    void noteCutShort()
    {
        if (steps.isEmpty())
            return;
        const Step &step = steps.front();
        if (step.kind != StepKind::Store)
            return;
        auto &o = queue.m_ops[step.op];
        if (checkingStored) {
            // Confirmed by the server, its size not yet told.
            o.unconfirmed = storedPath(step);
            if (o.isFolderTransfer())
                o.partArrived = true;
            return;
        }
        const bool sending = transfer.hasData() && transfer.commandSent();
        const qint64 taken = sending ? transfer.takenByServer() : 0;
        const QString path = storedPath(step);
        if (taken > 0 && taken >= transfer.total()) {
            o.unconfirmed = path;
        } else if (taken > 0 || step.attempt > 0) {
            o.cutShort = path;
        } else {
            if (sending)
                o.sentWithoutData = path;
            return;
        }
        if (o.isFolderTransfer())
            o.partArrived = true;
    }

    // Ends the running operation: idle first, then its own event, then the completion.
    void finish(const std::function<void()> &ownEvent)
    {
        running = false;
        steps.clear();
        control.idle();
        const FTPQueue finished = queue;
        if (ownEvent)
            ownEvent();
        Q_EMIT q->OperationCompleted(finished);
    }

    // The connection ends under the running work (a time-out, a lost connection, an
    // unanswered abort, a reply that cannot be read): it is closed, what is left of the work
    // fails with why, report() tells of the end, and the operation, if one ran, completes.
    // noteCut: an upload stopped so names its file (noteCutShort).
    void connectionEnds(const QString &why, const std::function<void()> &report, bool noteCut = true)
    {
        const bool wasRunning = running;
        if (wasRunning && noteCut)
            noteCutShort();
        closeAll();
        markRest(FTPQueue::Result::Failed, why);
        report();
        if (wasRunning)
            finish({});
    }

    void fatal(const FTPResponse &why)
    {
        connectionEnds(
            why.Text, [this, why] { Q_EMIT q->ProtocolError(why); }, false);
    }

    void timedOut()
    {
        const QString command = control.lastCommand();
        const FTPResponse reply = control.lastReply();
        connectionEnds(QStringLiteral("No reply from the server."),
            [this, command, reply] { Q_EMIT q->TimedOut(command, reply); });
    }

    // A server that serves one command at a time may never answer the abort of a transfer
    // it is stuck in: the connection is closed rather than waiting for the reply time-out.
    void abortUnanswered()
    {
        if (abortServerBack) {
            // Only the part file on this computer is awaited: it is left to its thread, which
            // removes it once the medium answers.
            dropData();
            abortLocalGone = true;
            return abortEnds();
        }
        // the abort has named the file it stopped
        connectionEnds(
            QStringLiteral("The connection was closed."), [this] { Q_EMIT q->AbortUnanswered(); }, false);
    }

    void controlError(QAbstractSocket::SocketError error)
    {
        if (!running && !loggedIn)
            return; // a connection that was already given up
        connectionEnds(QStringLiteral("The connection was lost."),
            [this, error] { Q_EMIT q->TCPError(network::socketErrorCode(error)); });
    }

    void closeAll()
    {
        abortWait.stop();
        dropData();
        control.close();
        loggedIn = false;
        cwd.clear();
        home.clear();
    }

    // Stops the running transfer and whatever is asked of the local side. keepPart: a
    // download's part file is kept for transfer.discardPart().
    void dropData(bool keepPart = false)
    {
        reading.reset();
        transfer.drop(keepPart);
        localAsk.reset();
        localAnswered();
    }

    // ---- the local side: a file or folder on this computer, asked on a medium thread ----

    // Nothing is awaited from the server while the local side is awaited: the reply timer
    // rests, and a file that keeps the transfer waiting is named in the progress.
    void awaitLocal(const QString &path)
    {
        control.stopTimer();
        if (localWait.isActive() || localNoted)
            return;
        localWaitPath = path;
        localWait.start(ftp::localPatienceMs);
    }

    void localAnswered()
    {
        localWait.stop();
        if (!localNoted)
            return;
        localNoted = false;
        if (running && !transferDetail.isEmpty())
            Q_EMIT q->ProgressChange(taskText(), transferDetail);
    }

    void localSlow()
    {
        localNoted = true;
        Q_EMIT q->ProgressChange(taskText(), ftp::waitingText(localWaitPath));
    }

    // Asks question() of the local medium; then(answer) runs on the event loop unless the
    // work is dropped first (an abort, a closed connection).
    template<typename Question, typename Then>
    void askLocal(const QString &path, Question question, Then then)
    {
        awaitLocal(path);
        using Answer = decltype(question());
        localAsk = askMedium(q, std::move(question),
            [this, then = std::move(then)](FTPSocket *, const Answer &answer) {
                localAsk.reset();
                localAnswered();
                then(answer);
            });
        if (!localAsk->wanted()) {
            // no thread could be made: not asked, and answered as such (an empty answer)
            localAsk.reset();
            localAnswered();
            then(Answer {});
        }
    }

    // ---- running a queue ----

    QString taskText() const
    {
        if (!running || queue.m_ops.isEmpty())
            return QStringLiteral("Working...");
        const auto kind = steps.isEmpty() ? queue.m_ops[0].kind : queue.m_ops[steps.front().op].kind;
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

    void startQueue(const FTPQueue &work, bool isSingle)
    {
        begin(work, nextId++, isSingle);
        shown.reset();
        refused.reset();
        running = true;
        home = cwd;
        plan(home);
        QTimer::singleShot(0, q, [this, gen = control.generation(), id = queue.m_id] {
            if (gen == control.generation() && running && queue.m_id == id)
                nextStep();
        });
    }

    // An upload's local folder, when its turn comes: read it, then make it on the server
    // and send its files, each sub-folder read in its own turn. A folder that cannot be read
    // fails with the system's reason and is not made; a name that holds a control character
    // fails alone. Symbolic links are not followed, and other kinds of entry (a pipe, a
    // device) are not sent: each fails alone too.
    void runLocalList(const Step &step)
    {
        askLocal(
            step.local, [path = step.local] { return ftp::readLocalFolder(path); },
            [this, step](const ftp::LocalFolderRead &read) { localListed(step, read); });
    }

    void localListed(const Step &step, const ftp::LocalFolderRead &read)
    {
        if (!read.ok) {
            const QString error = read.error.isEmpty() ? mediumThreadRefusedReason() : read.error;
            failStep(step, QStringLiteral("%1 could not be read: %2").arg(visibleName(step.local), error));
            return nextStep();
        }
        expandLocalFolder(step, read.entries);
        nextStep();
    }

    void nextStep()
    {
        if (!running)
            return;
        if (steps.isEmpty())
            return endQueue();
        const Step step = steps.front();
        auto &op = queue.m_ops[step.op];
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
            return runTransfer(step);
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
        }
    }

    // Sends command and the step's remote path; a 2xx reply (or a 550 when allow550) ends
    // the step, any other fails it.
    void runCommand(const QString &command, const Step &step, bool allow550)
    {
        send(command + QLatin1Char(' ') + step.remote, [this, step, allow550](const FTPResponse &r) {
            if (!isCodeClass(r, 2) && !(allow550 && r.Code == 550))
                return stepFailed(step, r);
            stepDone();
        });
    }

    // The MKD of a folder transfer, for a folder that may already be there: a 550 is no
    // failure when the folder can be entered; when it cannot, the folder fails with the
    // MKD's reply.
    void runFolderMkd(const Step &step)
    {
        send(QStringLiteral("MKD ") + step.remote, [this, step](const FTPResponse &r) {
            if (isCodeClass(r, 2)) {
                queue.m_ops[step.op].partArrived = true;
                return stepDone();
            }
            if (r.Code != 550)
                return stepFailed(step, r);
            send(QStringLiteral("CWD ") + step.remote, [this, step, r](const FTPResponse &c) {
                if (!isCodeClass(c, 2))
                    return stepFailed(step, r);
                send(QStringLiteral("PWD"), [this, step](const FTPResponse &p) {
                    cwd = p.Code == 257 ? ftp::parsePwd(p.Text) : step.remote;
                    stepDone();
                });
            });
        });
    }

    void runCwd(const Step &step)
    {
        if (step.remote == cwd)
            return stepDone();
        send(QStringLiteral("CWD ") + step.remote, [this, step](const FTPResponse &r) {
            if (!isCodeClass(r, 2) && step.flag)
                return stepDone(); // the way back is not part of the operation's result
            if (!isCodeClass(r, 2))
                return stepFailed(step, r);
            send(QStringLiteral("PWD"), [this, step](const FTPResponse &pwd) {
                cwd = pwd.Code == 257 ? ftp::parsePwd(pwd.Text) : step.remote;
                stepDone();
            });
        });
    }

    // A download's local folder, made when missing with the folders above it; a failure
    // names the folder with the system's reason.
    void runLocalFolder(const Step &step)
    {
        askLocal(
            step.local,
            [within = chosenLocalFolder(step), path = step.local] {
                return std::optional(ftp::makeLocalFolder(within, path));
            },
            [this, step](const std::optional<QString> &why) {
                if (!why || !why->isEmpty()) {
                    const QString reason = why ? *why : mediumThreadRefusedReason();
                    if (auto &o = queue.m_ops[step.op]; o.localError.isEmpty())
                        o.localError = reason;
                    failStep(step,
                        QStringLiteral("The folder %1 cannot be made: %2").arg(visibleName(step.local), reason));
                    return nextStep();
                }
                stepDone();
            });
    }

    void stepDone()
    {
        finishStep();
        nextStep();
    }

    void stepFailed(const Step &step, const FTPResponse &r)
    {
        const bool alone = queue.m_ops[step.op].isFolderTransfer()
            && queue.m_ops[step.op].result == FTPQueue::Result::NotRun;
        failStep(step, r.Text);
        if (!alone && !steps.isEmpty() && steps.front().op == step.op)
            steps.removeFirst();
        if (queue.m_single && !refused)
            refused = r;
        nextStep();
    }

    void endQueue()
    {
        const FTPQueue ended = queue;
        const std::optional<FTPListing> shownListing = std::exchange(shown, std::nullopt);
        const std::optional<FTPResponse> error = std::exchange(refused, std::nullopt);
        finish([this, ended, shownListing, error] {
            if (!ended.m_single || ended.m_ops.isEmpty())
                return;
            if (shownListing)
                Q_EMIT q->ListReceived(*shownListing, shownAll);
            const auto &op = ended.m_ops[0];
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

    // ---- data transfers: LIST, STOR, RETR over a passive data connection (ftp::Transfer) ----

    void runTransfer(const Step &step)
    {
        xfer = step;
        checkingStored = false;
        transferDetail.clear();
        // the local side first, so nothing is asked of the server that cannot be kept
        const auto kind = step.kind == StepKind::Store ? ftp::Transfer::Kind::Store
            : step.kind == StepKind::Retrieve          ? ftp::Transfer::Kind::Retrieve
                                                       : ftp::Transfer::Kind::List;
        transfer.begin(kind, step.local, step.size,
            step.kind == StepKind::List && step.purpose == ListPurpose::Show,
            step.kind == StepKind::Retrieve ? chosenLocalFolder(step) : QString());
    }

    // The local folder a download's operation was given, which holds what it makes: no link
    // below it is written through.
    QString chosenLocalFolder(const Step &step) const
    {
        return QFileInfo(queue.m_ops[step.op].localPath).path();
    }

    // The transfer's end, once the server has answered its command and its data has ended.
    void maybeTransferDone(const Step &step)
    {
        if (!finalReplied || !transfer.settle())
            return;
        if (step.kind == StepKind::Store && !transfer.sourceDone())
            return transferFailed(step, FTPResponse { 0, QStringLiteral("The upload ended early.") }, false);
        transfer.closeData();
        if (step.kind == StepKind::Store && transfer.sourceChanged()) {
            // Sent again once; a file that changes again is not left under its name.
            if (step.attempt == 0) {
                dropData();
                Step again = step;
                again.attempt = 1;
                if (!steps.isEmpty())
                    steps.front() = again;
                return nextStep();
            }
            return removeStored(
                step, QStringLiteral("%1 changed while it was copied").arg(visibleName(step.local)), true);
        }
        transfer.closeSource();
        if (step.kind == StepKind::Retrieve)
            return transfer.commit(); // the step is done once the file has its name
        if (step.kind == StepKind::List) {
            const QByteArray bytes = transfer.takeListing();
            return listed(step, bytes);
        }
        if (step.kind == StepKind::Store)
            return checkStored(step, transfer.handed());
        stepDone();
    }

    // A stored file is asked its size on the server: one that confirmed the transfer yet
    // kept fewer bytes than were sent (a disk that filled, a quota, a filter) holds it only in
    // part, which nothing else would tell. A server that gives no size is taken at its word.
    void checkStored(const Step &step, qint64 sent)
    {
        checkingStored = true;
        // The progress goes on naming the file.
        control.send(QStringLiteral("SIZE ") + step.remote,
            [this, step, sent](const FTPResponse &r) {
                checkingStored = false;
                bool ok = false;
                const qint64 held = r.Code == 213 ? r.Text.mid(4).trimmed().toLongLong(&ok) : -1;
                if (!ok || held >= sent)
                    return stepDone();
                auto &o = queue.m_ops[step.op];
                o.storedShort.append(storedPath(step));
                if (o.isFolderTransfer())
                    o.partArrived = true;
                stepFailed(step,
                    FTPResponse { 0, QStringLiteral("%1 of %2 bytes were stored").arg(held).arg(sent) });
            },
            {});
    }

    // A transfer that went wrong: nothing is kept under the final name; when the server
    // may still be sending, ABOR and a NOOP bring the control connection back in step. With
    // whole, the rest of the operation fails with it (its local medium failed).
    void transferFailed(const Step &step, const FTPResponse &why, bool abortServer, bool whole = false)
    {
        // An upload the server had begun to store (or that is sent again) is not left there.
        if (step.kind == StepKind::Store && (step.attempt > 0 || transfer.storeBegun()))
            return removeStored(step, why.Text, !abortServer);
        dropData(true);
        const auto fail = [this, step, why, whole] {
            if (!whole)
                return stepFailed(step, why);
            failWhole(step, why);
            nextStep();
        };
        transfer.discardPart([this, fail, abortServer, why] {
            if (!abortServer)
                return fail();
            // A server that serves one command at a time may answer nothing while it sends:
            // after the abort's wait the connection is closed with the failure's own reason,
            // rather than at the reply time-out (unless an abort of the operator's, with a
            // wait of its own, took over meanwhile).
            const quint64 gen = control.generation();
            auto answered = std::make_shared<bool>(false);
            resync([fail, answered] {
                *answered = true;
                fail();
            });
            QTimer::singleShot(q->m_abortWaitMs, q, [this, gen, answered, why, serial = resyncs] {
                if (!*answered && gen == control.generation() && serial == resyncs)
                    fatal(why);
            });
        });
    }

    // The operation fails with everything left of it; a folder transfer names the file.
    void failWhole(const Step &step, const FTPResponse &why)
    {
        auto &o = queue.m_ops[step.op];
        if (o.isFolderTransfer() && o.result == FTPQueue::Result::NotRun)
            o.failures.append(visibleName(stepPath(step)) + QStringLiteral(": ") + why.Text);
        failOp(step.op, why.Text);
        if (queue.m_single && !refused)
            refused = why;
    }

    void resync(const std::function<void()> &then)
    {
        ++resyncs;
        control.sendLines(
            "ABOR\r\nNOOP\r\n", QStringLiteral("ABOR"),
            [this, then](const FTPResponse &r) {
                if (r.Code != 200)
                    return;
                control.setHandler(nullptr);
                then();
            },
            false);
    }

    // The file on this computer could not be opened, read or written. A medium that failed
    // (full, read-only, gone) fails the rest of the operation with it; an upload whose file
    // failed after its bytes began to go has what the server holds of it removed again.
    void localFileFailed(const Step &step)
    {
        localAnswered();
        const bool opening = transfer.localPhase() == ftp::Transfer::LocalPhase::Opening;
        const int code = transfer.localErrorCode();
        const QString reason = transfer.localErrorText();
        if (transfer.readsLocal()) {
            // Named as every list that sends files names a source it cannot send.
            const QString why = visibleName(step.local) + QLatin1Char(' ') + reason;
            if (opening && step.attempt == 0) {
                dropData();
                failStep(step, why);
                return nextStep();
            }
            // Read in part, or sent before (the server holds what the first send stored).
            return removeStored(step, why, opening);
        }
        const QString why = QStringLiteral("%1 cannot be written: %2").arg(visibleName(step.local), reason);
        auto &o = queue.m_ops[step.op];
        const bool whole = ftp::isMediumError(code);
        if (o.localError.isEmpty())
            o.localError = reason;
        const bool serverSends = !opening && transfer.localPhase() != ftp::Transfer::LocalPhase::Committing;
        transferFailed(step, FTPResponse { 0, why }, serverSends, whole);
    }

    // What was sent of a file is not to stay under its name (its file changed while it was
    // read, could not be read to its end or opened for a second send, or the server failed
    // the transfer): the data connection is dropped, the server brought back in step (unless
    // serverDone: it has answered the transfer, or none ran), and the file deleted there. It
    // is named as held in part until the server confirms the delete, so that a Cancel or a
    // lost connection meanwhile names it too.
    void removeStored(const Step &step, const QString &why, bool serverDone)
    {
        auto &o = queue.m_ops[step.op];
        const bool partBefore = o.partArrived;
        o.cutShort = storedPath(step);
        if (o.isFolderTransfer())
            o.partArrived = true;
        const auto remove = [this, step, why, partBefore] {
            send(QStringLiteral("DELE ") + step.remote, [this, step, why, partBefore](const FTPResponse &r) {
                if (!isCodeClass(r, 2))
                    return stepFailed(step, FTPResponse { 0, why });
                auto &op = queue.m_ops[step.op];
                op.cutShort.clear();
                op.partArrived = partBefore;
                // A sentence of its own: why may be the server's reply, which ends with a stop.
                stepFailed(step,
                    FTPResponse { 0,
                        why + (why.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". "))
                            + QStringLiteral("What was sent was removed again.") });
            });
        };
        dropData();
        if (serverDone)
            return remove();
        resync(remove);
    }

    void startPassive(const Step &step)
    {
        send(QStringLiteral("PASV"), [this, step](const FTPResponse &r) {
            if (auto pasvPort = r.Code == 227 ? ftp::parsePasvPort(r.Text) : std::nullopt)
                return openData(*pasvPort);
            send(QStringLiteral("EPSV"), [this, step](const FTPResponse &epsv) {
                if (auto epsvPort = epsv.Code == 229 ? ftp::parseEpsvPort(epsv.Text) : std::nullopt)
                    return openData(*epsvPort);
                transferFailed(step, epsv, false);
            });
        });
    }

    // Data connections go to the server we are logged in to, whatever address the passive
    // reply names.
    void openData(quint16 dataPort)
    {
        finalReplied = false;
        transfer.openData(control.peerAddress(), dataPort);
    }

    QString transferCommand(const Step &step) const
    {
        switch (step.kind) {
        case StepKind::Store:
            return QStringLiteral("STOR ") + step.remote;
        case StepKind::Retrieve:
            return QStringLiteral("RETR ") + step.remote;
        default:
            // the folder listed has been made current
            return step.flag ? QStringLiteral("LIST -a") : QStringLiteral("LIST");
        }
    }

    // The data connection is up: the transfer's command goes.
    void sendTransferCommand(const Step &step)
    {
        const QString name = step.kind == StepKind::List ? step.remote : ftp::remoteName(step.remote);
        transferDetail
            = step.kind == StepKind::List ? QString() : QStringLiteral("Transferring \"%1\"").arg(name);
        send(
            transferCommand(step), [this, step](const FTPResponse &r) { transferReply(step, r); },
            transferDetail);
    }

    void transferReply(const Step &step, const FTPResponse &r)
    {
        if (r.Code == 125 || r.Code == 150) {
            if (step.kind == StepKind::Store)
                transfer.storeAnswered();
            return;
        }
        finalReplied = true;
        if (!isCodeClass(r, 2))
            return transferFailed(step, r, false);
        maybeTransferDone(step);
    }

    // A listing that has arrived is read in slices, each at most kReadSliceMs, the event
    // loop turning between them: a long one never holds the window.
    void listed(const Step &step, const QByteArray &bytes)
    {
        control.stopTimer(); // nothing is awaited from the server meanwhile
        reading = std::make_unique<ftp::ListingReader>(
            bytes, step.purpose == ListPurpose::Show ? cwd : step.remote);
        readListing(step, ++readingSerial);
    }

    void readListing(const Step &step, quint64 serial)
    {
        if (!reading || serial != readingSerial)
            return; // given up meanwhile (an abort, a closed connection)
        if (!reading->read(kReadSliceMs)) {
            QTimer::singleShot(0, q, [this, step, serial] { readListing(step, serial); });
            return;
        }
        const FTPListing result = reading->take();
        reading.reset();
        if (step.purpose == ListPurpose::Show) {
            shown = result;
            shownAll = step.flag;
            return stepDone();
        }
        expandListing(step, result);
        nextStep();
    }

    // ---- abort ----

    void abort(bool all)
    {
        if (!running) {
            Q_EMIT q->AbortSuccess();
            return;
        }
        noteCutShort();
        abortSteps(all);
        // The server is brought back in step while a download's part file is removed; the
        // abort ends once both have answered.
        dropData(true);
        abortAll = all;
        abortServerBack = false;
        abortLocalGone = false;
        abortWait.start(q->m_abortWaitMs);
        const quint64 gen = control.generation();
        transfer.discardPart([this, gen] {
            if (gen != control.generation())
                return;
            abortLocalGone = true;
            abortEnds();
        });
        resync([this] {
            // The operation may have walked into a folder: back to the one the operator was
            // in, so that the next listing, new folder or upload goes there.
            returnHome([this] {
                abortServerBack = true;
                abortEnds();
            });
        });
    }

    void abortEnds()
    {
        if (!abortServerBack || !abortLocalGone)
            return;
        abortWait.stop();
        Q_EMIT q->AbortSuccess();
        if (abortAll)
            finish({});
        else
            nextStep();
    }

    // CWD to the folder that was current when the queue started (when known), then PWD to
    // learn where the server is now.
    void returnHome(const std::function<void()> &then)
    {
        cwd.clear();
        QByteArray commands;
        auto replies = std::make_shared<int>(1);
        if (!home.isEmpty() && isSingleLine(home)) {
            commands += "CWD " + home.toUtf8() + "\r\n";
            *replies = 2;
        }
        commands += "PWD\r\n";
        control.sendLines(
            commands, QStringLiteral("PWD"),
            [this, replies, then](const FTPResponse &r) {
                if (--*replies > 0)
                    return;
                control.setHandler(nullptr);
                cwd = r.Code == 257 ? ftp::parsePwd(r.Text) : QString();
                then();
            },
            true);
    }
};

FTPSocket::FTPSocket(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    qRegisterMetaType<FTPQueue>();
    qRegisterMetaType<FTPListing>();
    qRegisterMetaType<FTPResponse>();
    d->control.setReplyTimeout(m_replyTimeoutMs);
}

FTPSocket::~FTPSocket()
{
    d->closeAll();
}

namespace {

bool allSingleLine(std::initializer_list<QString> texts)
{
    for (const QString &t : texts)
        if (!isSingleLine(t))
            return false;
    return true;
}

} // namespace

quint64 FTPSocket::Login(const QString &host, int port, const QString &user, const QString &password)
{
    m_lastRefusal = Refusal::None;
    if (port < 1 || port > 65535 || host.trimmed().isEmpty() || !allSingleLine({ host, user, password })) {
        m_lastRefusal = Refusal::BadArgument;
        return 0;
    }
    if (m_connectionType != 0) {
        m_lastRefusal = Refusal::BadArgument;
        return 0;
    }
    Disconnect();
    d->host = host.trimmed();
    d->port = quint16(port);
    d->user = user;
    d->password = password;
    FTPQueue login;
    login.m_ops.append(makeOp(FTPQueue::Kind::Login, QString(), QString(), false));
    d->queue = login;
    d->queue.m_id = d->nextId++;
    d->queue.m_single = true;
    d->running = true;
    d->steps.clear();
    Q_EMIT ProgressChange(QStringLiteral("Logging In..."), QStringLiteral("Opening Connection"));
    d->control.connectToHost(d->host, d->port);
    return d->queue.m_id;
}

quint64 FTPSocket::Perform(const FTPQueue &queue)
{
    return start(queue, false);
}

quint64 FTPSocket::start(const FTPQueue &queue, bool single)
{
    m_lastRefusal = Refusal::None;
    if (!isLoggedIn())
        m_lastRefusal = Refusal::NotConnected;
    else if (d->running)
        m_lastRefusal = Refusal::Busy;
    else if (queue.isEmpty())
        m_lastRefusal = Refusal::Empty;
    else
        for (const auto &op : queue.m_ops)
            if (!isSingleLine(op.remotePath))
                m_lastRefusal = Refusal::BadArgument;
    if (m_lastRefusal != Refusal::None)
        return 0;
    d->startQueue(queue, single);
    return d->queue.m_id;
}

quint64 FTPSocket::ListFiles(bool allFiles)
{
    return ListFiles(QString(), allFiles);
}

quint64 FTPSocket::ListFiles(const QString &path, bool allFiles)
{
    return performOne(makeOp(FTPQueue::Kind::ListFiles, path, QString(), allFiles));
}

quint64 FTPSocket::Delete(const QString &path, bool isFolder)
{
    return performOne(makeOp(FTPQueue::Kind::Delete, path, QString(), isFolder));
}

quint64 FTPSocket::CreateDirectory(const QString &name)
{
    return performOne(makeOp(FTPQueue::Kind::CreateDirectory, name, QString(), false));
}

quint64 FTPSocket::UploadFile(
    const QString &localFile, const QString &remotePath, bool customMode, bool isText)
{
    return performOne(makeOp(FTPQueue::Kind::UploadFile, remotePath, localFile, false, customMode, isText));
}

quint64 FTPSocket::DownloadFile(
    const QString &remotePath, const QString &localFile, bool customMode, bool isText)
{
    return performOne(makeOp(FTPQueue::Kind::DownloadFile, remotePath, localFile, false, customMode, isText));
}

quint64 FTPSocket::UploadFolder(
    const QString &localFolder, const QString &remotePath, bool customMode, bool isText)
{
    return performOne(
        makeOp(FTPQueue::Kind::UploadFolder, remotePath, localFolder, true, customMode, isText));
}

quint64 FTPSocket::DownloadDirectory(
    const QString &remotePath, const QString &localFolder, bool customMode, bool isText)
{
    return performOne(
        makeOp(FTPQueue::Kind::DownloadDirectory, remotePath, localFolder, true, customMode, isText));
}

quint64 FTPSocket::performOne(const FTPQueue::Operation &op)
{
    FTPQueue queue;
    queue.m_ops.append(op);
    return start(queue, true);
}

void FTPSocket::Abort(bool all)
{
    d->abort(all);
}

void FTPSocket::Disconnect()
{
    d->control.quit();
    d->running = false;
    d->steps.clear();
    d->closeAll();
    d->host.clear();
}

bool FTPSocket::IsConnected() const
{
    return d->control.isConnected();
}

bool FTPSocket::isLoggedIn() const
{
    return d->loggedIn && IsConnected();
}

bool FTPSocket::IsIdle() const
{
    return !d->running;
}

int FTPSocket::Timeout() const
{
    return (m_replyTimeoutMs + 999) / 1000;
}

QString FTPSocket::Address() const
{
    return d->host;
}

const FTPQueue *FTPSocket::runningQueue() const
{
    // a queue that ended before says nothing of the connection's end now
    return d->running ? &d->queue : nullptr;
}

quint64 FTPSocket::currentOperation() const
{
    return d->queue.m_id;
}

QString FTPSocket::currentFolder() const
{
    return d->cwd;
}

void FTPSocket::setReplyTimeout(int milliseconds)
{
    m_replyTimeoutMs = milliseconds;
    d->control.setReplyTimeout(milliseconds); // a reply awaited now is awaited that long from now
}

} // namespace marlow2
