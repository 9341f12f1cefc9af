#include "playerfiles/ftpsocket.h"

#include "core/safefile.h"
#include "core/visiblename.h"
#include "network/socketerrors.h"
#include "playerfiles/ftpabort.h"
#include "playerfiles/ftplocalquestions.h"
#include "playerfiles/ftpqueuerun.h"
#include "playerfiles/ftpsession.h"
#include "playerfiles/ftptransferdriver.h"

#include <functional>
#include <memory>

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

void FTPQueue::DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText,
    qint64 listedSize, bool mayReplace)
{
    m_ops.append(makeOp(Kind::DownloadFile, remotePath, localFile, false, customMode, isText));
    m_ops.last().size = listedSize;
    m_ops.last().mayReplace = mayReplace;
}

void FTPQueue::DownloadDirectory(
    const QString &remotePath, const QString &localFolder, bool customMode, bool isText, bool mayReplace)
{
    m_ops.append(makeOp(Kind::DownloadDirectory, remotePath, localFolder, true, customMode, isText));
    m_ops.last().mayReplace = mayReplace;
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
// as their listings arrive. Private joins the parts that run them, each of its own file:
// - ftp::Session (ftpsession.h): the control connection (ftp::ControlConnection, ftpcontrol.h:
//   the socket, the reply reader, the reply timer, the handler that takes each reply), the
//   login, the current folder, and the ways the server is brought back in step;
// - ftp::LocalQuestions (ftplocalquestions.h): what is asked of this computer's side on a
//   medium thread, the wait for it, and the judgement of a local file that failed;
// - ftp::QueueRun (ftpqueuerun.h): the steps run one after the other, the commands of the
//   steps that are one command, and the end of the queue with its events;
// - ftp::TransferDriver (ftptransferdriver.h): a LIST, STOR or RETR over one ftp::Transfer
//   (ftptransfer.h: the passive data connection with its local file, ftp::UploadSource or
//   ftp::DownloadTarget, ftplocalfile.h), and what its end means;
// - ftp::Abort (ftpabort.h): a Cancel of the running work.
// Private itself ends the connection under the running work, however that comes.

struct FTPSocket::Private
{
    explicit Private(FTPSocket *owner)
        : q(owner)
        , session(owner,
              {
                  .loggedIn = [this] { loggedIn(); },
                  .loginRefused = [this](const FTPResponse &r) { loginRefused(r); },
                  .announce
                  = [this](const QString &shown) { Q_EMIT q->ProgressChange(run.taskText(), shown); },
                  .timedOut = [this] { timedOut(); },
                  .failed = [this](QAbstractSocket::SocketError e) { controlError(e); },
                  .lineTooLong =
                      [this] {
                          fatal(FTPResponse {
                              0, QStringLiteral("The server sent a reply line that is too long.") });
                      },
                  .replyTooLong =
                      [this] { fatal(FTPResponse { 0, QStringLiteral("The server's reply is too long.") }); },
              })
        , local(owner,
              {
                  .waiting = [this] { session.control().stopTimer(); },
                  .slow =
                      [this](const QString &path) {
                          Q_EMIT q->ProgressChange(run.taskText(), ftp::waitingText(path));
                      },
                  .answered =
                      [this] {
                          if (run.running() && !transfer.detail().isEmpty())
                              Q_EMIT q->ProgressChange(run.taskText(), transfer.detail());
                      },
              })
        , run(owner, session, local,
              {
                  .transfer = [this](const ftp::StepPlan::Step &step) { transfer.run(step); },
                  .confirm = [this](const ftp::StepPlan::Step &step) { transfer.confirm(step); },
                  .ended = [this] { transfer.queueEnded(); },
              })
        , transfer(owner, session, local, run, { .fatal = [this](const FTPResponse &why) { fatal(why); } })
        , abort(owner, session, run, transfer,
              {
                  .unanswered =
                      [this] {
                          // the abort has named the file it stopped
                          connectionEnds(
                              QStringLiteral("The connection was closed."),
                              [this] { Q_EMIT q->AbortUnanswered(); }, false);
                      },
              })
    { }

    FTPSocket *q;
    ftp::Session session;
    ftp::LocalQuestions local;
    ftp::QueueRun run;
    ftp::TransferDriver transfer;
    ftp::Abort abort;

    void loggedIn()
    {
        run.operation(0).result = FTPQueue::Result::Done;
        run.finish([this] { Q_EMIT q->LoggedIn(); });
    }

    void loginRefused(const FTPResponse &r)
    {
        closeAll();
        run.markRest(FTPQueue::Result::Failed, r.Text);
        run.finish([this, r] { Q_EMIT q->LoginFailed(r); });
    }

    // The connection ends under the running work (a time-out, a lost connection, an
    // unanswered abort, a reply that cannot be read): it is closed, what is left of the work
    // fails with why, report() tells of the end, and the operation, if one ran, completes.
    // noteCut: an upload stopped so names its file (TransferDriver::noteCutShort).
    void connectionEnds(const QString &why, const std::function<void()> &report, bool noteCut = true)
    {
        const bool wasRunning = run.running();
        if (wasRunning && noteCut)
            transfer.noteCutShort();
        closeAll();
        run.markRest(FTPQueue::Result::Failed, why);
        report();
        if (wasRunning)
            run.finish({});
    }

    void fatal(const FTPResponse &why)
    {
        connectionEnds(
            why.Text, [this, why] { Q_EMIT q->ProtocolError(why); }, false);
    }

    void timedOut()
    {
        const QString command = session.control().lastCommand();
        const FTPResponse reply = session.control().lastReply();
        connectionEnds(QStringLiteral("No reply from the server."),
            [this, command, reply] { Q_EMIT q->TimedOut(command, reply); });
    }

    void controlError(QAbstractSocket::SocketError error)
    {
        if (!run.running() && !session.loggedIn())
            return; // a connection that was already given up
        connectionEnds(QStringLiteral("The connection was lost."),
            [this, error] { Q_EMIT q->TCPError(network::socketErrorCode(error)); });
    }

    void closeAll()
    {
        abort.stop();
        transfer.drop();
        session.close();
    }
};

FTPSocket::FTPSocket(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    qRegisterMetaType<FTPQueue>();
    qRegisterMetaType<FTPListing>();
    qRegisterMetaType<FTPResponse>();
    d->session.control().setReplyTimeout(m_replyTimeoutMs);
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
    d->session.setAccount(host.trimmed(), quint16(port), user, password);
    FTPQueue login;
    login.m_ops.append(makeOp(FTPQueue::Kind::Login, QString(), QString(), false));
    d->run.startLogin(login);
    Q_EMIT ProgressChange(QStringLiteral("Logging In..."), QStringLiteral("Opening Connection"));
    d->session.logIn();
    return d->run.queue.id();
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
    else if (d->run.running())
        m_lastRefusal = Refusal::Busy;
    else if (queue.isEmpty())
        m_lastRefusal = Refusal::Empty;
    else
        for (const auto &op : queue.m_ops)
            if (!isSingleLine(op.remotePath))
                m_lastRefusal = Refusal::BadArgument;
    if (m_lastRefusal != Refusal::None)
        return 0;
    d->run.start(queue, single);
    return d->run.queue.id();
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
    d->abort.start(all);
}

void FTPSocket::Disconnect()
{
    d->session.quit();
    d->run.stop();
    d->closeAll();
    d->session.forgetHost();
}

bool FTPSocket::IsConnected() const
{
    return d->session.control().isConnected();
}

bool FTPSocket::isLoggedIn() const
{
    return d->session.loggedIn() && IsConnected();
}

bool FTPSocket::tellsSizes() const
{
    return d->session.tellsSizes();
}

bool FTPSocket::IsIdle() const
{
    return !d->run.running();
}

int FTPSocket::Timeout() const
{
    return (m_replyTimeoutMs + 999) / 1000;
}

QString FTPSocket::Address() const
{
    return d->session.host();
}

const FTPQueue *FTPSocket::runningQueue() const
{
    // a queue that ended before says nothing of the connection's end now
    return d->run.running() ? &d->run.queue : nullptr;
}

quint64 FTPSocket::currentOperation() const
{
    return d->run.queue.id();
}

QString FTPSocket::currentFolder() const
{
    return d->session.cwd();
}

void FTPSocket::setReplyTimeout(int milliseconds)
{
    m_replyTimeoutMs = milliseconds;
    d->session.control().setReplyTimeout(milliseconds); // a reply awaited now is awaited that long from now
}

} // namespace marlow2
