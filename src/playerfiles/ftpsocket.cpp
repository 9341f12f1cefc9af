#include "playerfiles/ftpsocket.h"

#include "core/safefile.h"
#include "core/visiblename.h"
#include "network/socketerrors.h"
#include "playerfiles/ftplocalfile.h"
#include "playerfiles/ftpsteps.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>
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
// An operation runs as a list of steps (ftp::StepPlan: change folder, list, store,
// retrieve, make, delete, remove folder). Folder transfers and folder deletes add steps as
// their listings arrive. Each step sends its commands and waits for the replies through one
// continuation (onReply); the reply timer runs while a reply or transfer data is awaited.
// The local file of a transfer is read or written on a medium thread (ftp::UploadSource,
// ftp::DownloadTarget).

namespace {

constexpr qint64 kChunk = 256 * 1024;
constexpr qint64 kMaxUnwritten = 1024 * 1024;
constexpr int kProgressEveryMs = 100;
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
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, q, [this] { timedOut(); });
        abortWait.setSingleShot(true);
        QObject::connect(&abortWait, &QTimer::timeout, q, [this] { abortUnanswered(); });
        localWait.setSingleShot(true);
        QObject::connect(&localWait, &QTimer::timeout, q, [this] { localSlow(); });
        uploadTick.setInterval(kProgressEveryMs);
        QObject::connect(&uploadTick, &QTimer::timeout, q, [this] { followUpload(); });
        QObject::connect(&ctrl, &QTcpSocket::connected, q, [this] { controlConnected(); });
        QObject::connect(&ctrl, &QTcpSocket::readyRead, q, [this] { controlReadable(); });
        QObject::connect(&ctrl, &QTcpSocket::errorOccurred, q,
            [this](QAbstractSocket::SocketError e) { controlError(e); });
    }

    FTPSocket *q;
    QTcpSocket ctrl;
    ftp::ReplyReader reader;
    QTimer timer;
    QTimer abortWait; // runs from an abort until the server has answered it
    std::function<void(const FTPResponse &)> onReply;
    QString lastCommand;
    FTPResponse lastReply;
    quint64 generation = 0;

    QString host, user, password;
    quint16 port = 21;
    bool loggedIn = false;
    QString cwd;
    QString home; // the current folder when the running queue started

    bool running = false;
    quint64 nextId = 1;

    // the data connection of the running step
    std::unique_ptr<QTcpSocket> data;
    // the file on this computer of the running transfer, read or written on a medium thread
    enum class LocalPhase { None, Opening, Running, Committing, Discarding };
    LocalPhase localPhase = LocalPhase::None;
    Step xfer { StepKind::List, 0, QString() }; // the running transfer's step
    std::unique_ptr<ftp::UploadSource> source;
    std::unique_ptr<ftp::DownloadTarget> target;
    std::shared_ptr<media::MediumTask<FTPSocket>> localAsk; // a local folder read or made
    QTimer localWait; // runs while a local file or folder is awaited
    QString localWaitPath;
    bool localNoted = false; // the progress names the local file that is awaited
    QString transferDetail; // what the progress says of the running transfer
    bool storeAnswered = false; // the server has answered the STOR: the bytes may go
    bool sourceDone = false; // every byte of the upload's file is in the data connection
    bool peerClosed = false; // the server has closed the data connection
    std::function<void()> afterDiscard; // runs once a given-up download's part file is gone
    // an abort under way: the server has answered it, the part file of its download is gone
    bool abortServerBack = false;
    bool abortLocalGone = false;
    bool abortAll = true;
    QByteArray listing;
    std::unique_ptr<ftp::ListingReader> reading; // a listing that has arrived, being read
    quint64 readingSerial = 0;
    qint64 done = 0; // reported as done: received, or (an upload) taken by the server
    qint64 handed = 0; // an upload: the bytes of the file written into the data connection
    qint64 total = -1;
    QTimer uploadTick; // follows what the server takes of an upload while it runs
    bool dataClosed = false;
    bool finalReplied = false;
    FTPResponse finalReply;
    QElapsedTimer progressClock;
    bool closing = false;
    bool commandSent = false;
    bool pumping = false;
    // what a single operation reports before its completion
    std::optional<FTPListing> shown;
    bool shownAll = false;
    std::optional<FTPResponse> refused;

    // ---- commands and replies ----

    void send(
        const QString &command, std::function<void(const FTPResponse &)> handler, const QString &detail = {})
    {
        lastCommand = command.startsWith(QLatin1String("PASS ")) ? QStringLiteral("PASS ****") : command;
        onReply = std::move(handler);
        Q_EMIT q->ProgressChange(taskText(), detail.isEmpty() ? lastCommand : detail);
        ctrl.write(command.toUtf8() + "\r\n");
        ctrl.flush(); // the command goes out now, not at the next turn of the event loop
        armTimer();
    }

    void armTimer() { timer.start(q->m_replyTimeoutMs); }

    void controlReadable()
    {
        if (!reader.feed(ctrl.readAll())) {
            fatal(FTPResponse { 0, QStringLiteral("The server sent a reply line that is too long.") });
            return;
        }
        const quint64 gen = generation;
        while (gen == generation) {
            const auto reply = reader.next();
            if (!reply)
                break;
            lastReply = *reply;
            if (onReply) {
                armTimer();
                auto handler = onReply; // the handler may replace itself
                handler(*reply);
            }
        }
    }

    void controlConnected()
    {
        // The greeting (120 "wait" first on some servers).
        onReply = [this](const FTPResponse &r) {
            if (r.Code == 120)
                return;
            if (!isCodeClass(r, 2))
                return loginRefused(r);
            sendUser();
        };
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
                timer.stop();
                onReply = nullptr;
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

    // A file whose STOR has begun and that is stopped now: when the server has taken some
    // of its bytes, it may keep the part it received (or, every byte taken, the whole file it
    // did not confirm). A file none of whose bytes went is left as it was on the server.
    void noteCutShort()
    {
        if (steps.isEmpty())
            return;
        const Step &step = steps.front();
        auto &o = queue.m_ops[step.op];
        if (step.kind != StepKind::Store || !data || !commandSent)
            return;
        const qint64 taken = takenByServer();
        const QString path
            = o.kind == FTPQueue::Kind::UploadFile ? o.remotePath : ftp::joinRemote(cwd, step.remote);
        if (taken <= 0) {
            o.sentWithoutData = path;
            return;
        }
        (taken < total ? o.cutShort : o.unconfirmed) = path;
        if (o.isFolderTransfer())
            o.partArrived = true;
    }

    // Ends the running operation: idle first, then its own event, then the completion.
    void finish(const std::function<void()> &ownEvent)
    {
        running = false;
        steps.clear();
        timer.stop();
        onReply = nullptr;
        const FTPQueue finished = queue;
        if (ownEvent)
            ownEvent();
        Q_EMIT q->OperationCompleted(finished);
    }

    void fatal(const FTPResponse &why)
    {
        const bool wasRunning = running;
        closeAll();
        markRest(FTPQueue::Result::Failed, why.Text);
        Q_EMIT q->ProtocolError(why);
        if (wasRunning)
            finish({});
    }

    void timedOut()
    {
        const QString command = lastCommand;
        const FTPResponse reply = lastReply;
        const bool wasRunning = running;
        if (wasRunning)
            noteCutShort();
        closeAll();
        markRest(FTPQueue::Result::Failed, QStringLiteral("No reply from the server."));
        Q_EMIT q->TimedOut(command, reply);
        if (wasRunning)
            finish({});
    }

    // A server that serves one command at a time may never answer the abort of a transfer
    // it is stuck in: the connection is closed rather than waiting for the reply time-out.
    void abortUnanswered()
    {
        if (abortServerBack) {
            // Only the part file on this computer is awaited: it is left to its thread, which
            // removes it once the medium answers.
            target.reset();
            localPhase = LocalPhase::None;
            afterDiscard = nullptr;
            localAnswered();
            abortLocalGone = true;
            return abortEnds();
        }
        const bool wasRunning = running;
        closeAll();
        markRest(FTPQueue::Result::Failed, QStringLiteral("The connection was closed."));
        Q_EMIT q->AbortUnanswered();
        if (wasRunning)
            finish({});
    }

    void controlError(QAbstractSocket::SocketError error)
    {
        if (closing || (!running && !loggedIn))
            return; // our own close, or a connection that was already given up
        const bool wasRunning = running;
        if (wasRunning)
            noteCutShort();
        closeAll();
        markRest(FTPQueue::Result::Failed, QStringLiteral("The connection was lost."));
        Q_EMIT q->TCPError(network::socketErrorCode(error));
        if (wasRunning)
            finish({});
    }

    void closeAll()
    {
        ++generation;
        timer.stop();
        abortWait.stop();
        onReply = nullptr;
        dropData();
        closing = true;
        ctrl.abort();
        closing = false;
        reader.reset();
        loggedIn = false;
        cwd.clear();
        home.clear();
    }

    void dropData()
    {
        reading.reset();
        uploadTick.stop();
        if (data) {
            data->disconnect();
            data->abort();
            data.release()->deleteLater();
        }
        source.reset();
        target.reset();
        afterDiscard = nullptr;
        if (localAsk) {
            localAsk->drop();
            localAsk.reset();
        }
        localPhase = LocalPhase::None;
        localAnswered();
        listing.clear();
    }

    // ---- the local side: a file or folder on this computer, asked on a medium thread ----

    // Nothing is awaited from the server while the local side is awaited: the reply timer
    // rests, and a file that keeps the transfer waiting is named in the progress.
    void awaitLocal(const QString &path)
    {
        timer.stop();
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
        Q_EMIT q->ProgressChange(
            taskText(), ftp::waitingText(localWaitPath));
    }

    // Asks question() of the local medium; then(answer) runs on the event loop unless the
    // work is dropped first (an abort, a closed connection).
    template<typename Question, typename Then>
    void askLocal(const QString &path, Question question, Then then)
    {
        awaitLocal(path);
        using Answer = decltype(question());
        localAsk = media::askMedium(q, std::move(question),
            [this, then = std::move(then), gen = generation](FTPSocket *, const Answer &answer) {
                if (gen != generation)
                    return;
                localAsk.reset();
                localAnswered();
                then(answer);
            });
        if (!localAsk->wanted()) {
            // no thread could be made: asked here, as nothing else can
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
        QTimer::singleShot(0, q, [this, gen = generation, id = queue.m_id] {
            if (gen == generation && running && queue.m_id == id)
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
            const QString error = read.error.isEmpty() ? systemErrorText(EAGAIN) : read.error;
            failStep(step, QStringLiteral("%1 cannot be read: %2").arg(visibleName(step.local), error));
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
            step.local, [path = step.local] { return std::optional(ftp::makeLocalFolder(path)); },
            [this, step](const std::optional<QString> &why) {
                if (!why || !why->isEmpty()) {
                    failStep(step,
                        QStringLiteral("The folder %1 cannot be made: %2")
                            .arg(visibleName(step.local), why ? *why : systemErrorText(EAGAIN)));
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

    // ---- data transfers: LIST, STOR, RETR over a passive data connection ----

    void runTransfer(const Step &step)
    {
        xfer = step;
        listing.clear();
        done = 0;
        handed = 0;
        total = -1;
        storeAnswered = false;
        sourceDone = false;
        peerClosed = false;
        transferDetail.clear();
        // the local side first, so nothing is asked of the server that cannot be kept
        const quint64 gen = generation;
        const auto moved = [this, gen] {
            if (gen == generation)
                localMoved();
        };
        if (step.kind == StepKind::Store || step.kind == StepKind::Retrieve) {
            localPhase = LocalPhase::Opening;
            // the progress tells of this file from now on (nothing of it yet, its size once
            // its transfer begins), not of the one before
            reportProgress(true);
            progressClock.invalidate();
            if (step.kind == StepKind::Store) {
                source = std::make_unique<ftp::UploadSource>(q, step.local, moved);
            } else {
                total = step.size;
                target = std::make_unique<ftp::DownloadTarget>(q, step.local, moved);
            }
            awaitLocal(step.local);
            return localMoved();
        }
        localPhase = LocalPhase::None;
        startPassive(step);
    }

    // The local file of the running transfer has moved on (opened, read, written, renamed, or
    // failed).
    void localMoved()
    {
        const Step step = xfer;
        switch (localPhase) {
        case LocalPhase::None:
            return;
        case LocalPhase::Opening: {
            const bool failed = source ? source->state() == ftp::UploadSource::State::Failed
                                       : target->state() == ftp::DownloadTarget::State::Failed;
            if (failed)
                return localFileFailed(step);
            const bool open = source ? source->state() == ftp::UploadSource::State::Open
                                     : target->state() == ftp::DownloadTarget::State::Open;
            if (!open)
                return;
            localAnswered();
            localPhase = LocalPhase::Running;
            if (source)
                total = source->size();
            return startPassive(step);
        }
        case LocalPhase::Running:
            if (source)
                return pump(step);
            if (target)
                return drainData(step);
            return;
        case LocalPhase::Committing:
            if (!target || target->state() == ftp::DownloadTarget::State::Committing)
                return;
            if (target->state() == ftp::DownloadTarget::State::Failed)
                return localFileFailed(step);
            if (target->state() != ftp::DownloadTarget::State::Committed)
                return;
            localAnswered();
            localPhase = LocalPhase::None;
            target.reset();
            return stepDone();
        case LocalPhase::Discarding: {
            if (!target
                || (target->state() != ftp::DownloadTarget::State::Discarded
                    && target->state() != ftp::DownloadTarget::State::Failed))
                return;
            localAnswered();
            localPhase = LocalPhase::None;
            target.reset();
            const auto then = std::exchange(afterDiscard, nullptr);
            if (then)
                then();
            return;
        }
        }
    }

    // A download given up: its part file is removed before then() runs, so that what is told
    // next is what the folder holds (at once when there is none).
    void discardPart(std::function<void()> then)
    {
        if (!target || target->state() == ftp::DownloadTarget::State::Failed
            || target->state() == ftp::DownloadTarget::State::Discarded) {
            target.reset();
            return then();
        }
        localPhase = LocalPhase::Discarding;
        afterDiscard = std::move(then);
        target->discard();
        awaitLocal(xfer.local);
    }

    // The file on this computer could not be opened, read or written. A medium that failed
    // (full, read-only, gone) fails the rest of the operation with it; an upload whose file
    // failed after its bytes began to go has what the server holds of it removed again.
    void localFileFailed(const Step &step)
    {
        localAnswered();
        const bool opening = localPhase == LocalPhase::Opening;
        const int code = source ? source->errorCode() : target->errorCode();
        const QString reason = source ? source->errorText() : target->errorText();
        if (source) {
            const QString why = opening
                ? QStringLiteral("%1 cannot be read: %2").arg(visibleName(step.local), reason)
                : QStringLiteral("the file on this computer could not be read (%1: %2)")
                      .arg(visibleName(step.local), reason);
            if (opening) {
                dropData();
                failStep(step, why);
                return nextStep();
            }
            return removeStored(step, why, false);
        }
        const QString why = QStringLiteral("%1 cannot be written: %2").arg(visibleName(step.local), reason);
        auto &o = queue.m_ops[step.op];
        const bool whole = ftp::isMediumError(code);
        if (whole && o.localError.isEmpty())
            o.localError = reason;
        const bool serverSends = !opening && localPhase != LocalPhase::Committing;
        transferFailed(step, FTPResponse { 0, why }, serverSends, whole);
    }

    // The file just sent is not to stay under its name (its file changed while it was read,
    // or could not be read to its end): the data connection is dropped, the server brought back
    // in step, and the file deleted there. What cannot be deleted is named as held in part.
    void removeStored(const Step &step, const QString &why, bool serverDone)
    {
        auto &o = queue.m_ops[step.op];
        const QString path
            = o.kind == FTPQueue::Kind::UploadFile ? o.remotePath : ftp::joinRemote(cwd, step.remote);
        const auto remove = [this, step, why, path] {
            send(QStringLiteral("DELE ") + step.remote, [this, step, why, path](const FTPResponse &r) {
                if (isCodeClass(r, 2))
                    return stepFailed(
                        step, FTPResponse { 0, why + QStringLiteral("; what was sent was removed again.") });
                auto &op = queue.m_ops[step.op];
                op.cutShort = path;
                if (op.isFolderTransfer())
                    op.partArrived = true;
                stepFailed(step, FTPResponse { 0, why });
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
                return openData(step, *pasvPort);
            send(QStringLiteral("EPSV"), [this, step](const FTPResponse &epsv) {
                if (auto epsvPort = epsv.Code == 229 ? ftp::parseEpsvPort(epsv.Text) : std::nullopt)
                    return openData(step, *epsvPort);
                transferFailed(step, epsv, false);
            });
        });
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

    void openData(const Step &step, quint16 dataPort)
    {
        // data connections go to the server we are logged in to, whatever address the
        // passive reply names
        data = std::make_unique<QTcpSocket>();
        data->setReadBufferSize(kMaxUnwritten);
        dataClosed = false;
        finalReplied = false;
        commandSent = false;
        QTcpSocket *d = data.get();
        const quint64 gen = generation;
        QObject::connect(d, &QTcpSocket::connected, q, [this, step, gen] {
            if (gen != generation)
                return;
            const QString name = step.kind == StepKind::List ? step.remote : ftp::remoteName(step.remote);
            transferDetail
                = step.kind == StepKind::List ? QString() : QStringLiteral("Transferring \"%1\"").arg(name);
            commandSent = true;
            send(
                transferCommand(step), [this, step](const FTPResponse &r) { transferReply(step, r); },
                transferDetail);
            // the progress shows this file from its first byte on, and its first block at once
            if (step.kind != StepKind::List) {
                reportProgress(true);
                progressClock.invalidate();
            }
        });
        QObject::connect(d, &QTcpSocket::readyRead, q, [this, step, gen] {
            if (gen == generation)
                dataReadable(step);
        });
        QObject::connect(d, &QTcpSocket::bytesWritten, q, [this, step, gen] {
            if (gen == generation)
                pump(step);
        });
        QObject::connect(d, &QTcpSocket::disconnected, q, [this, step, gen] {
            if (gen == generation)
                dataEnded(step);
        });
        QObject::connect(d, &QTcpSocket::errorOccurred, q, [this, step, gen](QAbstractSocket::SocketError e) {
            if (gen != generation)
                return;
            if (e == QAbstractSocket::RemoteHostClosedError)
                return; // the end of the data, "disconnected" follows
            if (!commandSent)
                return transferFailed(
                    step, FTPResponse { 0, QStringLiteral("The data connection failed.") }, false);
            dataEnded(step);
        });
        // An upload writes straight into the socket (no copy through the socket's own
        // buffer while the kernel takes the bytes).
        d->connectToHost(ctrl.peerAddress(), dataPort,
            step.kind == StepKind::Store ? QIODevice::ReadWrite | QIODevice::Unbuffered
                                         : QIODevice::ReadWrite);
        progressClock.invalidate(); // the first block is reported at once
    }

    void transferReply(const Step &step, const FTPResponse &r)
    {
        if (r.Code == 125 || r.Code == 150) {
            if (step.kind == StepKind::Store) {
                storeAnswered = true;
                uploadTick.start();
                pump(step);
            }
            return;
        }
        finalReplied = true;
        finalReply = r;
        if (!isCodeClass(r, 2))
            return transferFailed(step, r, false);
        maybeTransferDone(step);
    }

    void dataReadable(const Step &step)
    {
        if (!data)
            return;
        if (step.kind == StepKind::Retrieve)
            return drainData(step);
        armTimer();
        const QByteArray bytes = data->readAll();
        done += bytes.size();
        if (step.kind == StepKind::List) {
            if (listing.size() + bytes.size() > ftp::maxListing)
                return transferFailed(
                    step, FTPResponse { 0, QStringLiteral("The listing is too large.") }, true);
            listing.append(bytes);
            if (step.purpose == ListPurpose::Show)
                reportProgress(false); // a long listing shows what has arrived
        }
    }

    // A download: what has arrived goes to the local file's thread while it keeps up; what
    // it has not taken waits in the data connection, which then takes no more from the
    // server.
    void drainData(const Step &step)
    {
        if (!data || !target)
            return;
        if (target->state() == ftp::DownloadTarget::State::Failed)
            return localFileFailed(step);
        while (target->unwritten() < kMaxUnwritten) {
            const QByteArray bytes = data->read(kChunk);
            if (bytes.isEmpty())
                break;
            done += bytes.size();
            target->write(bytes);
        }
        reportProgress(false);
        if (data->bytesAvailable() > 0) {
            awaitLocal(step.local);
            return;
        }
        localAnswered();
        if (peerClosed) {
            if (!dataClosed) {
                dataClosed = true;
                maybeTransferDone(step);
            }
            return;
        }
        armTimer();
    }

    void pump(const Step &step)
    {
        if (!data || !source || step.kind != StepKind::Store || !storeAnswered || sourceDone)
            return;
        if (data->state() != QAbstractSocket::ConnectedState)
            return;
        if (pumping)
            return; // flush() reports bytesWritten from inside this loop
        const quint64 gen = generation;
        pumping = true;
        // Write while the kernel takes all; what it leaves waits in the socket's buffer
        // until bytesWritten. flush() may also end the transfer at once (an error): check
        // again after each one.
        bool cutOff = false;
        while (gen == generation && data && source && data->bytesToWrite() == 0) {
            const QByteArray bytes = source->take();
            if (bytes.isEmpty())
                break;
            // A connection the server has reset refuses the bytes (and says so by nothing
            // but this): they are not handed, and nothing more goes.
            if (data->write(bytes) != bytes.size()) {
                cutOff = true;
                break;
            }
            handed += bytes.size();
            data->flush(); // straight into the socket while it takes it
        }
        pumping = false;
        if (gen != generation || !data || !source)
            return;
        if (cutOff) {
            armTimer(); // what the server holds is told by its reply, or by its silence
            return dataEnded(step);
        }
        followUpload();
        if (data->bytesToWrite() > 0) {
            localAnswered();
            armTimer(); // the server takes what waits
            return;
        }
        if (source->state() == ftp::UploadSource::State::Failed)
            return localFileFailed(step);
        if (source->atEnd()) {
            localAnswered();
            armTimer();
            sourceDone = true;
            data->disconnectFromHost();
            return;
        }
        awaitLocal(step.local); // the file on this computer is read on
    }

    // What the server has taken of the running upload: what was written into the data
    // connection, less what still waits in the connection's buffer and in the system's send
    // queue. Reported as it grows; the whole file counts as done when the server confirms it.
    void followUpload()
    {
        if (!data || data->state() != QAbstractSocket::ConnectedState)
            return;
        const qint64 taken = takenByServer();
        if (taken == done)
            return;
        done = taken;
        reportProgress(false);
    }

    qint64 takenByServer() const
    {
        if (!data)
            return 0;
        qint64 waiting = data->bytesToWrite();
#ifdef Q_OS_LINUX
        int unsent = 0;
        if (data->state() == QAbstractSocket::ConnectedState
            && ::ioctl(int(data->socketDescriptor()), SIOCOUTQ, &unsent) == 0)
            waiting += unsent;
#endif
        return std::max<qint64>(0, handed - waiting);
    }

    void reportProgress(bool force)
    {
        if (!force && progressClock.isValid() && progressClock.elapsed() < kProgressEveryMs)
            return;
        progressClock.restart();
        Q_EMIT q->TransferProgress(double(done), total < 0 ? -1.0 : double(total), 0);
    }

    void dataEnded(const Step &step)
    {
        if (dataClosed || !data)
            return;
        peerClosed = true;
        if (step.kind == StepKind::Retrieve)
            return drainData(step);
        if (data->bytesAvailable() > 0)
            dataReadable(step);
        if (!data)
            return;
        dataClosed = true;
        if (step.kind == StepKind::List && step.purpose == ListPurpose::Show)
            reportProgress(true); // the whole listing has arrived
        maybeTransferDone(step);
    }

    void maybeTransferDone(const Step &step)
    {
        if (!finalReplied || !dataClosed) {
            // the data may end after the reply: wait for it
            if (!finalReplied || !data || data->state() != QAbstractSocket::UnconnectedState)
                return;
            peerClosed = true;
            if (step.kind == StepKind::Retrieve && (data->bytesAvailable() > 0 || !target))
                return drainData(step);
            dataClosed = true;
        }
        if (step.kind == StepKind::Store && !sourceDone)
            return transferFailed(step, FTPResponse { 0, QStringLiteral("The upload ended early.") }, false);
        uploadTick.stop();
        if (step.kind == StepKind::Store) {
            done = handed;
            reportProgress(true);
        }
        if (data) {
            data->disconnect();
            data.release()->deleteLater();
        }
        if (step.kind == StepKind::Store && source && source->changed()) {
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
        source.reset();
        if (step.kind != StepKind::Retrieve)
            localPhase = LocalPhase::None;
        if (step.kind == StepKind::Retrieve) {
            // The server's end-of-transfer reply has said the file is whole, also when it
            // grew or shrank since it was listed. The local file gets its name once every
            // byte is written.
            reportProgress(true);
            localPhase = LocalPhase::Committing;
            target->commit();
            awaitLocal(step.local);
            return;
        }
        if (step.kind == StepKind::List) {
            if (step.purpose == ListPurpose::Show)
                reportProgress(true);
            const QByteArray bytes = listing;
            listing.clear();
            return listed(step, bytes);
        }
        stepDone();
    }

    // A transfer that went wrong: nothing is kept under the final name; when the server
    // may still be sending, ABOR and a NOOP bring the control connection back in step. With
    // whole, the rest of the operation fails with it (its local medium failed).
    void transferFailed(const Step &step, const FTPResponse &why, bool abortServer, bool whole = false)
    {
        auto part = std::move(target);
        dropData();
        target = std::move(part);
        const auto fail = [this, step, why, whole] {
            if (!whole)
                return stepFailed(step, why);
            failWhole(step, why);
            nextStep();
        };
        discardPart([this, fail, abortServer] {
            if (!abortServer)
                return fail();
            resync(fail);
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
        onReply = nullptr;
        ctrl.write("ABOR\r\nNOOP\r\n");
        lastCommand = QStringLiteral("ABOR");
        armTimer();
        onReply = [this, then](const FTPResponse &r) {
            if (r.Code != 200)
                return;
            onReply = nullptr;
            then();
        };
    }

    // A listing that has arrived is read in slices, each at most kReadSliceMs, the event
    // loop turning between them: a long one never holds the window.
    void listed(const Step &step, const QByteArray &bytes)
    {
        timer.stop(); // nothing is awaited from the server meanwhile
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
        auto part = std::move(target);
        dropData();
        target = std::move(part);
        abortAll = all;
        abortServerBack = false;
        abortLocalGone = false;
        abortWait.start(q->m_abortWaitMs);
        const quint64 gen = generation;
        discardPart([this, gen] {
            if (gen != generation)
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
        ctrl.write(commands);
        ctrl.flush();
        lastCommand = QStringLiteral("PWD");
        armTimer();
        onReply = [this, replies, then](const FTPResponse &r) {
            if (--*replies > 0)
                return;
            onReply = nullptr;
            cwd = r.Code == 257 ? ftp::parsePwd(r.Text) : QString();
            then();
        };
    }
};

FTPSocket::FTPSocket(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    qRegisterMetaType<FTPQueue>();
    qRegisterMetaType<FTPListing>();
    qRegisterMetaType<FTPResponse>();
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
    d->lastCommand.clear();
    d->armTimer();
    d->ctrl.connectToHost(d->host, d->port);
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
    if (d->ctrl.state() == QAbstractSocket::ConnectedState) {
        d->ctrl.write("QUIT\r\n");
        d->ctrl.flush();
    }
    d->running = false;
    d->steps.clear();
    d->closeAll();
    d->host.clear();
}

bool FTPSocket::IsConnected() const
{
    return d->ctrl.state() == QAbstractSocket::ConnectedState;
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
    if (d->timer.isActive())
        d->armTimer(); // a reply awaited now is awaited that long from now
}

} // namespace marlow2
