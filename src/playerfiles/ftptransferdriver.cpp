#include "playerfiles/ftptransferdriver.h"

#include "core/sourcefile.h"
#include "core/visiblename.h"
#include "playerfiles/ftplisting.h"
#include "playerfiles/ftplocalquestions.h"
#include "playerfiles/ftpqueuerun.h"
#include "playerfiles/ftpsession.h"
#include "playerfiles/serverholds.h"

#include <QTimer>

namespace marlow2::ftp {

namespace {

constexpr int kReadSliceMs = 20;
// Fewer files stored than this are each asked their SIZE: a listing costs the server a data
// connection and a line for every entry of the folder.
constexpr qsizetype kListFrom = 8;
// A larger file goes only once the files stored before it are confirmed: the turns their sizes
// save are worth little beside its transfer, and a connection lost meanwhile would leave them
// unconfirmed.
constexpr qint64 kSmallUpload = qint64(1) << 20;

bool isCodeClass(const FTPResponse &r, int cls)
{
    return r.Code / 100 == cls;
}

} // namespace

TransferDriver::TransferDriver(
    FTPSocket *owner, Session &session, LocalQuestions &local, QueueRun &run, Reports reports)
    : q(owner)
    , m_session(session)
    , m_local(local)
    , m_run(run)
    , m_reports(std::move(reports))
    , m_transfer(owner, this->reports())
{ }

TransferDriver::~TransferDriver() = default;

// The transfer's reports act on the running transfer's step; each takes a copy, as what it
// starts may put another step in m_step.
Transfer::Reports TransferDriver::reports()
{
    const auto onStep = [this](void (TransferDriver::*act)(const Step &)) {
        return [this, act] {
            const Step step = m_step;
            (this->*act)(step);
        };
    };
    return {
        .ready = onStep(&TransferDriver::startPassive),
        .connected = onStep(&TransferDriver::sendCommand),
        .dataEnded = onStep(&TransferDriver::maybeDone),
        .failed =
            [this](const FTPResponse &why, bool abortServer) {
                const Step step = m_step;
                failed(step, why, abortServer);
            },
        .localFailed =
            [this] {
                const Step step = m_step;
                afterPassiveAhead([this, step] { localFailed(step); });
            },
        .committed = [this] { afterPassiveAhead([this] { m_run.stepDone(); }); },
        .awaitServer = [this] { m_session.control().armTimer(); },
        .awaitLocal = [this](const QString &path) { m_local.await(path); },
        .localAnswered = [this] { m_local.answered(); },
        .progress =
            [this](qint64 done, qint64 total) {
                Q_EMIT q->TransferProgress(double(done), total < 0 ? -1.0 : double(total), 0);
            },
        .leftBehindLater = [this](const QStringList &paths) { Q_EMIT q->LeftBehindLater(paths); },
    };
}

void TransferDriver::run(const Step &step)
{
    m_step = step;
    m_checkingStored = false;
    m_detail.clear();
    // the local side first, so nothing is asked of the server that cannot be kept
    const auto kind = step.kind == StepKind::Store ? Transfer::Kind::Store
        : step.kind == StepKind::Retrieve          ? Transfer::Kind::Retrieve
                                                   : Transfer::Kind::List;
    ++m_runs;
    m_transfer.begin(kind, step.local, step.size,
        step.kind == StepKind::List && step.purpose == StepPlan::ListPurpose::Show,
        step.kind == StepKind::Retrieve ? m_run.downloadPlace(step) : DownloadPlace {});
}

// The transfers of kind that come after the running step one after the other, with nothing
// between them but changes of folder, at most as many as the transfer prepares.
QList<Transfer::Following> TransferDriver::nextTransfers(StepKind kind) const
{
    QList<Transfer::Following> out;
    for (qsizetype i = 1; i < m_run.steps.size() && out.size() < Transfer::preparedFiles; ++i) {
        const Step &s = m_run.steps.at(i);
        if (s.kind == StepKind::Cwd)
            continue;
        if (s.kind != kind || s.attempt != 0)
            break;
        out.append({ s.local, kind == StepKind::Retrieve ? m_run.downloadPlace(s) : DownloadPlace {} });
    }
    return out;
}

void TransferDriver::drop(bool keepPart)
{
    m_reading.reset();
    m_passiveAhead.reset();
    m_passiveOwed = false;
    m_afterPassive = nullptr;
    m_transfer.drop(keepPart);
    m_local.drop();
}

QString TransferDriver::storedPath(const Step &step) const
{
    const auto &o = m_run.operation(step.op);
    return o.kind == FTPQueue::Kind::UploadFile ? o.remotePath : joinRemote(m_session.cwd(), step.remote);
}

// A file being sent that is stopped now: when the server has taken some of its bytes, it may
// keep the part it received (or, every byte taken, the whole file it did not confirm); a file
// sent again holds what its first send stored, whatever the second has done. A file none of
// whose bytes went after its STOR may be there empty.
void TransferDriver::noteCutShort()
{
    if (m_run.steps.isEmpty())
        return;
    const Step &step = m_run.steps.front();
    if (step.kind != StepKind::Store)
        return;
    auto &o = m_run.operation(step.op);
    if (m_checkingStored) {
        // Confirmed by the server, its size not yet told.
        o.unconfirmed = storedPath(step);
        if (o.isFolderTransfer())
            o.partArrived = true;
        return;
    }
    const bool sending = m_transfer.hasData() && m_transfer.commandSent();
    const qint64 taken = sending ? m_transfer.takenByServer() : 0;
    const QString path = storedPath(step);
    if (taken > 0 && taken >= m_transfer.total()) {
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

// The transfer's end, once the server has answered its command and its data has ended.
void TransferDriver::maybeDone(const Step &step)
{
    if (!m_finalReplied || !m_transfer.settle())
        return;
    if (step.kind == StepKind::Store && !m_transfer.sourceDone())
        return failed(step, FTPResponse { 0, QStringLiteral("The upload ended early.") }, false);
    m_transfer.closeData();
    if (step.kind == StepKind::Store && m_transfer.sourceChanged()) {
        // Sent again once; a file that changes again is not left under its name.
        if (step.attempt == 0) {
            drop();
            Step again = step;
            again.attempt = 1;
            if (!m_run.steps.isEmpty())
                m_run.steps.front() = again;
            return m_run.nextStep();
        }
        return removeStored(step, sourceRefusal(step.local, QStringLiteral("changed while it was copied")), true);
    }
    m_transfer.closeSource();
    if (step.kind == StepKind::Retrieve)
        return checkReceived(step);
    if (step.kind == StepKind::List || step.kind == StepKind::Confirm) {
        const QByteArray bytes = m_transfer.takeListing();
        return listed(step, bytes);
    }
    if (step.kind == StepKind::Store)
        return checkStored(step, m_transfer.handed());
    m_run.stepDone();
}

// A stored file is asked its size on the server: it counts as stored only when the server
// holds the bytes sent. One that confirmed the transfer yet kept fewer (a disk that filled, a
// quota, a filter) holds it only in part; one that gives no size for it, or another size,
// has not confirmed it, which nothing else would tell. A server that does not take SIZE at
// all leaves it to the listing after the upload.
void TransferDriver::checkStored(const Step &step, qint64 sent)
{
    // Files stored one after the other into one folder wait for their sizes: the Confirm step
    // after the last asks for all of them.
    if (!m_run.toConfirm.isEmpty() || m_run.storesOn(1, step.remote)) {
        m_run.awaitSize(storedPath(step), m_session.cwd(), sent);
        return m_run.nextStep();
    }
    m_checkingStored = true;
    const auto judge = [this, step, sent](const FTPResponse &r) {
        m_checkingStored = false;
        const Holding holding = judgeSize(step, storedPath(step), sent, r);
        if (holding.held == Held::Whole || holding.held == Held::Unasked)
            return m_run.stepDone();
        m_run.stepFailed(step, FTPResponse { 0, holding.why });
    };
    // The progress goes on naming the file.
    m_session.control().send(QStringLiteral("SIZE ") + step.remote, judge, {});
}

// A download whose transfer the server has confirmed counts as received only when as many
// bytes arrived as the server holds: its SIZE tells, or, on a server that does not take SIZE
// at all, the size the listing gave. A file received short (a transfer the server ended early)
// or long (one that grew or changed since) is named with both counts and kept under no name.
void TransferDriver::checkReceived(const Step &step)
{
    const qint64 received = m_transfer.received();
    const auto judge = [this, step, received](const FTPResponse &r) {
        if (toldSize(r))
            m_session.noteSizeTold();
        Holding holding = heldBySize(r, Asked::Retrieved, received);
        if (holding.held == Held::Unasked && m_session.tellsSizes())
            holding = unaskedOfOne(holding);
        else if (holding.held == Held::Unasked)
            holding = heldByListing(step.size >= 0,
                { step.size >= 0, step.size >= 0 ? std::optional<qint64>(step.size) : std::nullopt },
                Asked::Retrieved, received);
        if (holding.held != Held::Whole)
            return failed(step, FTPResponse { 0, holding.why }, false);
        askPassiveAhead();
        m_transfer.commit(); // the step is done once the file has its name
    };
    // The progress goes on naming the file.
    m_session.control().send(QStringLiteral("SIZE ") + step.remote, judge, {});
}

Holding TransferDriver::judgeSize(const Step &step, const QString &path, qint64 sent, const FTPResponse &r)
{
    if (toldSize(r))
        m_session.noteSizeTold();
    const Holding holding = heldBySize(r, Asked::Stored, sent);
    auto &o = m_run.operation(step.op);
    switch (holding.held) {
    case Held::Whole:
        return holding;
    case Held::Unasked:
        o.unasked.append({ path, sent, holding.why });
        return holding;
    case Held::InPart:
        o.storedShort.append(path);
        break;
    default:
        o.notConfirmed.append(path);
        break;
    }
    if (o.isFolderTransfer())
        o.partArrived = true;
    return holding;
}

void TransferDriver::confirm(const Step &step)
{
    // A listing of the folder the server is in, and only with enough files to show.
    if (m_run.toConfirm.size() < kListFrom || step.remote != m_session.cwd()) {
        m_step = step;
        return askSizes([this] { confirmed(); });
    }
    run(step);
}

// A file the listing shows whole, with nothing else of its name, is confirmed; any other is
// asked its SIZE, which decides as it does after a single file (a listing cut short, or one
// that shows the file short, larger, twice or not at all, confirms nothing of it).
void TransferDriver::confirmListed(const FTPListing &listing)
{
    const ListedFiles listed(listing);
    for (qsizetype i = 0; i < m_run.toConfirm.size();) {
        const auto &file = m_run.toConfirm.at(i);
        if (heldByListing(true, listed.of(file.step.remote), Asked::Stored, file.sent).held == Held::Whole)
            m_run.sizeJudged(i, {});
        else
            ++i;
    }
    askSizes([this] { confirmed(); });
}

void TransferDriver::confirmed()
{
    if (!m_run.steps.isEmpty() && m_run.steps.front().kind == StepKind::Confirm)
        m_run.steps.removeFirst();
    m_run.nextStep();
}

void TransferDriver::askSizes(const std::function<void()> &then)
{
    if (m_run.toConfirm.isEmpty())
        return then();
    const auto &file = m_run.toConfirm.front();
    // by its name in its folder, as it was stored; by its path when the server is elsewhere
    const QString name = file.folder == m_session.cwd() ? file.step.remote : file.path;
    m_session.control().send(QStringLiteral("SIZE ") + name,
        [this, then, file = m_run.toConfirm.front()](const FTPResponse &r) {
            const Holding holding = judgeSize(file.step, file.path, file.sent, r);
            m_run.sizeJudged(
                0, holding.held == Held::Whole || holding.held == Held::Unasked ? QString() : holding.why);
            askSizes(then);
        },
        {});
}

// A transfer that went wrong: nothing is kept under the final name; when the server may
// still be sending, ABOR and a NOOP bring the control connection back in step. With whole,
// the rest of the operation fails with it (its local medium failed).
void TransferDriver::failed(const Step &step, const FTPResponse &why, bool abortServer, bool whole)
{
    // An upload the server had begun to store (or that is sent again) is not left there.
    if (step.kind == StepKind::Store && (step.attempt > 0 || m_transfer.storeBegun()))
        return removeStored(step, why.Text, !abortServer);
    drop(true);
    // The server may still be sending: the transfer's reply that it sends once it has seen
    // the data connection go is not taken for the transfer's end; the failure is this one.
    if (abortServer)
        m_session.control().setHandler(nullptr);
    const auto fail = [this, step, why, whole] {
        if (step.kind == StepKind::Confirm)
            return askSizes([this] { confirmed(); }); // the listing confirms nothing: each file is asked
        if (!whole)
            return m_run.stepFailed(step, why);
        m_run.failWhole(step, why);
        m_run.nextStep();
    };
    m_transfer.discardPart([this, fail, abortServer, why] {
        if (!abortServer)
            return fail();
        // A server that serves one command at a time may answer nothing while it sends:
        // after the abort's wait the connection is closed with the failure's own reason,
        // rather than at the reply time-out (unless an abort of the operator's, with a wait
        // of its own, took over meanwhile).
        const quint64 gen = m_session.control().generation();
        auto answered = std::make_shared<bool>(false);
        m_session.resync([fail, answered] {
            *answered = true;
            fail();
        });
        QTimer::singleShot(q->abortWait(), q, [this, gen, answered, why, serial = m_session.resyncs()] {
            if (!*answered && gen == m_session.control().generation() && serial == m_session.resyncs())
                m_reports.fatal(why);
        });
    });
}

// The file on this computer could not be opened, read or written. A medium that failed
// (full, read-only, gone) fails the rest of the operation with it; an upload whose file
// failed after its bytes began to go has what the server holds of it removed again.
void TransferDriver::localFailed(const Step &step)
{
    m_local.answered();
    const LocalQuestions::Failure failure = LocalQuestions::judge(m_transfer, step.local);
    if (failure.reading) {
        if (failure.opening && step.attempt == 0) {
            drop();
            m_run.failStep(step, failure.why);
            return m_run.nextStep();
        }
        // Read in part, or sent before (the server holds what the first send stored).
        return removeStored(step, failure.why, failure.opening);
    }
    if (auto &o = m_run.operation(step.op); o.localError.isEmpty())
        o.localError = failure.reason;
    failed(step, FTPResponse { 0, failure.why }, failure.serverSends, failure.mediumGone);
}

// What was sent of a file is not to stay under its name (its file changed while it was read,
// could not be read to its end or opened for a second send, or the server failed the
// transfer): the data connection is dropped, the server brought back in step (unless
// serverDone: it has answered the transfer, or none ran), and the file deleted there. It is
// named as held in part until the server shows it no longer has the file (its SIZE after the
// delete, whatever the delete answered; on a server that does not take SIZE, the listing
// after the upload), so that a delete answered but not made, a Cancel or a lost connection
// meanwhile names it too, and a delete refused for a file that went counts as made.
void TransferDriver::removeStored(const Step &step, const QString &why, bool serverDone)
{
    auto &o = m_run.operation(step.op);
    const bool partBefore = o.partArrived;
    o.cutShort = storedPath(step);
    if (o.isFolderTransfer())
        o.partArrived = true;
    const auto removed = [this, step, why, partBefore](const FTPResponse &r) {
        if (toldSize(r))
            m_session.noteSizeTold();
        auto &op = m_run.operation(step.op);
        switch (heldBySize(r, Asked::Deleted).held) {
        case Held::Absent:
            op.cutShort.clear();
            op.partArrived = partBefore;
            return m_run.stepFailed(step, FTPResponse { 0, removedAgain(why) });
        case Held::Unasked:
            op.removalUnasked.append(storedPath(step));
            break;
        default:
            break;
        }
        m_run.stepFailed(step, FTPResponse { 0, why });
    };
    // Whatever the DELE's reply, what the server holds after it tells: a 550 may come for a
    // file that went, a 250 for one that stayed.
    const auto remove = [this, step, removed] {
        m_session.send(QStringLiteral("DELE ") + step.remote,
            [this, step, removed](const FTPResponse &) { m_session.send(QStringLiteral("SIZE ") + step.remote, removed); });
    };
    drop();
    if (serverDone)
        return remove();
    m_session.resync(remove);
}

// A download whose server has confirmed it gets its final name on its file's thread; when the
// next step is a download whose file is open already, its data connection is asked for
// meanwhile, so that the rename and the server's turn overlap. The step ends once both have
// answered: no command goes while the PASV's reply is owed, and the next transfer takes it.
void TransferDriver::askPassiveAhead()
{
    if (m_run.steps.size() < 2 || m_run.steps.at(1).kind != StepKind::Retrieve || m_run.steps.at(1).attempt != 0
        || !m_transfer.nextDownloadOpen())
        return;
    m_passiveOwed = true;
    m_session.control().send(QStringLiteral("PASV"), [this](const FTPResponse &r) {
        if (!m_passiveOwed)
            return;
        m_passiveOwed = false;
        m_passiveAhead = r;
        m_passiveAheadSends = m_session.control().sends();
        m_passiveAheadAge.start();
        if (const auto then = std::exchange(m_afterPassive, nullptr))
            return then();
        m_session.control().stopTimer(); // the rename on this computer is awaited, not the server
    });
}

void TransferDriver::afterPassiveAhead(std::function<void()> then)
{
    if (!m_passiveOwed)
        return then();
    m_afterPassive = std::move(then);
    m_session.control().armTimer(); // the server's reply is awaited now
}

void TransferDriver::startPassive(const Step &step)
{
    if (step.kind == StepKind::Store && !m_run.toConfirm.isEmpty() && m_transfer.total() > kSmallUpload) {
        // The files stored before are confirmed first: a connection lost while a larger one
        // goes would leave them unconfirmed. The file is sent after that.
        drop();
        m_run.steps.prepend(
            { StepKind::Confirm, m_run.toConfirm.last().step.op, m_run.toConfirm.last().folder });
        return m_run.nextStep();
    }
    // A passive reply fetched ahead serves while the server surely still listens.
    constexpr qint64 kPassiveAheadMs = 5000;
    if (const auto ahead = std::exchange(m_passiveAhead, std::nullopt); ahead
        && m_passiveAheadSends == m_session.control().sends()
        && m_passiveAheadAge.elapsed() < kPassiveAheadMs)
        return passiveAnswered(step, *ahead);
    m_session.send(QStringLiteral("PASV"), [this, step](const FTPResponse &r) { passiveAnswered(step, r); });
}

void TransferDriver::passiveAnswered(const Step &step, const FTPResponse &r)
{
    if (auto pasvPort = r.Code == 227 ? parsePasvPort(r.Text) : std::nullopt)
        return openData(*pasvPort);
    m_session.send(QStringLiteral("EPSV"), [this, step](const FTPResponse &epsv) {
        if (auto epsvPort = epsv.Code == 229 ? parseEpsvPort(epsv.Text) : std::nullopt)
            return openData(*epsvPort);
        failed(step, epsv, false);
    });
}

// Data connections go to the server we are logged in to, whatever address the passive reply
// names.
void TransferDriver::openData(quint16 dataPort)
{
    m_finalReplied = false;
    m_transfer.openData(m_session.control().peerAddress(), dataPort);
}

QString TransferDriver::command(const Step &step) const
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
void TransferDriver::sendCommand(const Step &step)
{
    if (step.kind == StepKind::Confirm) {
        // The progress goes on naming the last file stored.
        m_session.control().send(command(step), [this, step](const FTPResponse &r) { reply(step, r); }, {});
        return;
    }
    const QString name = step.kind == StepKind::List ? step.remote : remoteName(step.remote);
    m_detail = step.kind == StepKind::List ? QString() : QStringLiteral("Transferring \"%1\"").arg(name);
    const quint64 runs = m_runs;
    m_session.send(
        command(step), [this, step](const FTPResponse &r) { reply(step, r); }, m_detail);
    // The local files of the transfers that follow are prepared while the server works on
    // this one: a thread started and a file opened for them never stand between this
    // transfer's passive reply and its command (unless another step runs already).
    if (step.kind != StepKind::List && runs == m_runs)
        m_transfer.prepare(step.kind == StepKind::Store ? Transfer::Kind::Store : Transfer::Kind::Retrieve,
            nextTransfers(step.kind));
}

void TransferDriver::reply(const Step &step, const FTPResponse &r)
{
    if (r.Code == 125 || r.Code == 150) {
        if (step.kind == StepKind::Store)
            m_transfer.storeAnswered();
        return;
    }
    m_finalReplied = true;
    if (!isCodeClass(r, 2))
        return failed(step, r, false);
    maybeDone(step);
}

// A listing that has arrived is read in slices, each at most kReadSliceMs, the event loop
// turning between them: a long one never holds the window.
void TransferDriver::listed(const Step &step, const QByteArray &bytes)
{
    m_session.control().stopTimer(); // nothing is awaited from the server meanwhile
    m_reading = std::make_unique<ListingReader>(
        bytes, step.purpose == StepPlan::ListPurpose::Show ? m_session.cwd() : step.remote);
    readListing(step, ++m_readingSerial);
}

void TransferDriver::readListing(const Step &step, quint64 serial)
{
    if (!m_reading || serial != m_readingSerial)
        return; // given up meanwhile (an abort, a closed connection)
    if (!m_reading->read(kReadSliceMs)) {
        QTimer::singleShot(0, q, [this, step, serial] { readListing(step, serial); });
        return;
    }
    const FTPListing result = m_reading->take();
    m_reading.reset();
    if (step.kind == StepKind::Confirm)
        return confirmListed(result);
    if (step.purpose == StepPlan::ListPurpose::Show) {
        m_run.showListing(result, step.flag);
        return m_run.stepDone();
    }
    m_run.expandListing(step, result);
    m_run.nextStep();
}

} // namespace marlow2::ftp
