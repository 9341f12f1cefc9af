#include "playerfiles/ftptransfer.h"

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>
#include <utility>

namespace marlow2::ftp {

namespace {

constexpr qint64 kChunk = 256 * 1024;
constexpr int kProgressEveryMs = 100;

// The download's file is done with: renamed, removed, or failed.
bool settled(const DownloadTarget &target)
{
    const auto state = target.state();
    return state == DownloadTarget::State::Committed || state == DownloadTarget::State::Failed
        || state == DownloadTarget::State::Discarded;
}

} // namespace

Transfer::Transfer(QObject *context, Reports reports)
    : m_context(context)
    , m_reports(std::move(reports))
{
    m_uploadTick.setInterval(kProgressEveryMs);
    QObject::connect(&m_uploadTick, &QTimer::timeout, context, [this] { followUpload(); });
}

Transfer::~Transfer() = default;

void Transfer::begin(Kind kind, const QString &localPath, qint64 size, bool shownListing, DownloadPlace place)
{
    m_kind = kind;
    m_localPath = localPath;
    m_shownListing = shownListing;
    m_listing.clear();
    m_done = 0;
    m_handed = 0;
    m_total = -1;
    m_storeAnswered = false;
    m_sourceDone = false;
    m_peerClosed = false;
    if (kind == Kind::Store || kind == Kind::Retrieve) {
        m_localPhase = LocalPhase::Opening;
        // the progress tells of this file from now on (nothing of it yet, its size once
        // its transfer begins), not of the one before
        reportProgress(true);
        m_progressClock.invalidate();
        const auto moved = [this, serial = m_serial] {
            if (serial == m_serial)
                localMoved();
        };
        Prepared prepared;
        if (!m_prepared.empty()) {
            prepared = std::move(m_prepared.front());
            m_prepared.pop_front();
        }
        const bool taken = prepared.path == localPath
            && (kind == Kind::Store ? bool(prepared.source) : bool(prepared.target));
        if (!taken)
            forgetPrepared(); // prepared for another order of work
        if (taken)
            *prepared.onChange = moved;
        if (kind == Kind::Store) {
            m_source = taken ? std::move(prepared.source)
                             : std::make_unique<UploadSource>(m_context, localPath, moved);
        } else {
            m_total = size;
            m_target = taken ? std::move(prepared.target)
                             : std::make_unique<DownloadTarget>(m_context, localPath, moved, std::move(place));
        }
        m_reports.awaitLocal(localPath);
        return localMoved();
    }
    forgetPrepared();
    m_localPhase = LocalPhase::None;
    m_reports.ready();
}

void Transfer::prepare(Kind kind, const QList<Following> &files)
{
    // What is prepared already is kept where it is the start of files.
    qsizetype kept = 0;
    while (kept < qsizetype(m_prepared.size()) && kept < files.size()
        && m_prepared[size_t(kept)].path == files.at(kept).path)
        ++kept;
    for (size_t i = size_t(kept); i < m_prepared.size(); ++i)
        leaveToThread(std::move(m_prepared[i].target));
    m_prepared.resize(size_t(kept));
    for (qsizetype i = kept; i < files.size() && i < preparedFiles; ++i) {
        auto onChange = std::make_shared<std::function<void()>>();
        const auto changed = [onChange] {
            if (*onChange)
                (*onChange)();
        };
        Prepared next;
        next.path = files.at(i).path;
        next.onChange = onChange;
        if (kind == Kind::Store)
            next.source = std::make_unique<UploadSource>(m_context, next.path, changed);
        else if (kind == Kind::Retrieve)
            next.target = std::make_unique<DownloadTarget>(m_context, next.path, changed, files.at(i).place);
        else
            return;
        m_prepared.push_back(std::move(next));
    }
}

bool Transfer::nextDownloadOpen() const
{
    return !m_prepared.empty() && m_prepared.front().target
        && m_prepared.front().target->state() == DownloadTarget::State::Open;
}

// The local file of the running transfer has moved on (opened, read, written, renamed, or
// failed).
void Transfer::localMoved()
{
    switch (m_localPhase) {
    case LocalPhase::None:
        return;
    case LocalPhase::Opening: {
        const bool failed = m_source ? m_source->state() == UploadSource::State::Failed
                                     : m_target->state() == DownloadTarget::State::Failed;
        if (failed)
            return m_reports.localFailed();
        const bool open = m_source ? m_source->state() == UploadSource::State::Open
                                   : m_target->state() == DownloadTarget::State::Open;
        if (!open)
            return;
        m_reports.localAnswered();
        m_localPhase = LocalPhase::Running;
        if (m_source)
            m_total = m_source->size();
        return m_reports.ready();
    }
    case LocalPhase::Running:
        if (m_source)
            return pump();
        if (m_target)
            return drainData();
        return;
    case LocalPhase::Committing:
        if (!m_target || m_target->state() == DownloadTarget::State::Committing)
            return;
        if (m_target->state() == DownloadTarget::State::Failed)
            return m_reports.localFailed();
        if (m_target->state() != DownloadTarget::State::Committed)
            return;
        m_reports.localAnswered();
        m_localPhase = LocalPhase::None;
        m_target.reset();
        return m_reports.committed();
    case LocalPhase::Discarding: {
        if (!m_target
            || (m_target->state() != DownloadTarget::State::Discarded
                && m_target->state() != DownloadTarget::State::Failed))
            return;
        m_reports.localAnswered();
        m_localPhase = LocalPhase::None;
        m_target.reset();
        const auto then = std::exchange(m_afterDiscard, nullptr);
        if (then)
            then();
        return;
    }
    }
}

void Transfer::openData(const QHostAddress &address, quint16 port)
{
    m_data = std::make_unique<QTcpSocket>();
    m_data->setReadBufferSize(DownloadTarget::queueLimit);
    m_dataClosed = false;
    m_commandSent = false;
    QTcpSocket *socket = m_data.get();
    const quint64 serial = m_serial;
    QObject::connect(socket, &QTcpSocket::connected, m_context, [this, serial] {
        if (serial != m_serial)
            return;
        m_commandSent = true;
        m_reports.connected();
        // the progress shows this file from its first byte on, and its first block at once
        if (m_kind != Kind::List) {
            reportProgress(true);
            m_progressClock.invalidate();
        }
    });
    QObject::connect(socket, &QTcpSocket::readyRead, m_context, [this, serial] {
        if (serial == m_serial)
            dataReadable();
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, m_context, [this, serial] {
        if (serial == m_serial)
            pump();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, m_context, [this, serial] {
        if (serial == m_serial)
            dataEnded();
    });
    QObject::connect(
        socket, &QTcpSocket::errorOccurred, m_context, [this, serial](QAbstractSocket::SocketError e) {
            if (serial != m_serial)
                return;
            if (e == QAbstractSocket::RemoteHostClosedError)
                return; // the end of the data, "disconnected" follows
            if (!m_commandSent)
                return m_reports.failed(
                    FTPResponse { 0, QStringLiteral("The data connection failed.") }, false);
            dataEnded();
        });
    // An upload writes straight into the socket, and a download reads straight out of it
    // (no copy through the socket's own buffer); a listing is gathered in that buffer.
    socket->connectToHost(address, port,
        m_kind == Kind::List ? QIODevice::ReadWrite : QIODevice::ReadWrite | QIODevice::Unbuffered);
    m_progressClock.invalidate(); // the first block is reported at once
}

void Transfer::storeAnswered()
{
    m_storeAnswered = true;
    m_uploadTick.start();
    pump();
}

bool Transfer::settle()
{
    if (m_dataClosed)
        return true;
    // the data may end after the reply: wait for it
    if (!m_data || m_data->state() != QAbstractSocket::UnconnectedState)
        return false;
    m_peerClosed = true;
    if (m_kind == Kind::Retrieve && (m_data->bytesAvailable() > 0 || !m_target)) {
        drainData();
        return false;
    }
    m_dataClosed = true;
    return true;
}

void Transfer::closeData()
{
    m_uploadTick.stop();
    if (m_kind == Kind::Store) {
        m_done = m_handed;
        reportProgress(true);
    }
    if (m_data) {
        m_data->disconnect();
        m_data.release()->deleteLater();
    }
}

void Transfer::closeSource()
{
    m_source.reset();
    if (m_kind != Kind::Retrieve)
        m_localPhase = LocalPhase::None;
}

void Transfer::commit()
{
    // The server has confirmed the transfer, and holds as many bytes as arrived (the owner
    // asked it). The local file gets its name once every byte is written.
    reportProgress(true);
    m_localPhase = LocalPhase::Committing;
    // A write that failed while the server was asked is told now: the data connection that
    // would have told it is gone.
    if (m_target->state() == DownloadTarget::State::Failed)
        return m_reports.localFailed();
    m_target->commit();
    m_reports.awaitLocal(m_localPath);
}

QByteArray Transfer::takeListing()
{
    if (m_shownListing)
        reportProgress(true);
    return std::exchange(m_listing, QByteArray());
}

void Transfer::drop(bool keepPart)
{
    if (!keepPart)
        ++m_serial;
    m_uploadTick.stop();
    if (m_data) {
        m_data->disconnect();
        m_data->abort();
        m_data.release()->deleteLater();
    }
    m_source.reset();
    if (!keepPart) {
        leaveToThread(std::move(m_target));
        forgetPrepared();
    } else {
        // the part files of downloads prepared wait for discardPart()
        std::erase_if(m_prepared, [](const Prepared &p) { return !p.target; });
    }
    m_afterDiscard = nullptr;
    m_localPhase = LocalPhase::None;
    m_listing.clear();
}

void Transfer::forgetPrepared()
{
    for (Prepared &p : m_prepared)
        leaveToThread(std::move(p.target));
    m_prepared.clear();
}

void Transfer::leaveToThread(std::unique_ptr<DownloadTarget> target)
{
    if (!target || settled(*target))
        return;
    target->discard();
    target->setOnChange([this, watched = target.get()] { leftToThreadMoved(watched); });
    m_leftToThread.push_back(std::move(target));
}

void Transfer::leftToThreadMoved(DownloadTarget *target)
{
    const auto at = std::find_if(m_leftToThread.begin(), m_leftToThread.end(),
        [target](const std::unique_ptr<DownloadTarget> &t) { return t.get() == target; });
    if (at == m_leftToThread.end() || !settled(*target))
        return;
    const std::shared_ptr<WrittenThisRun> written = target->written();
    m_leftToThread.erase(at);
    // Named in the report of its queue when the removal answered before it.
    const QStringList kept = written ? written->untoldLeftBehind() : QStringList();
    if (!kept.isEmpty() && m_reports.leftBehindLater)
        m_reports.leftBehindLater(kept);
}

void Transfer::discardPart(std::function<void()> then)
{
    // The part files of the downloads prepared go first.
    const auto gone = [](const Prepared &p) {
        return !p.target || p.target->state() == DownloadTarget::State::Discarded
            || p.target->state() == DownloadTarget::State::Failed;
    };
    if (!std::all_of(m_prepared.begin(), m_prepared.end(), gone)) {
        const auto allGone = [this, gone, then] {
            if (!std::all_of(m_prepared.begin(), m_prepared.end(), gone))
                return;
            m_prepared.clear();
            discardPart(then);
        };
        for (Prepared &p : m_prepared) {
            *p.onChange = allGone;
            if (p.target)
                p.target->discard();
        }
        return;
    }
    m_prepared.clear();
    if (!m_target || m_target->state() == DownloadTarget::State::Failed
        || m_target->state() == DownloadTarget::State::Discarded) {
        m_target.reset();
        return then();
    }
    m_localPhase = LocalPhase::Discarding;
    m_afterDiscard = std::move(then);
    m_target->discard();
    m_reports.awaitLocal(m_localPath);
}

int Transfer::localErrorCode() const
{
    if (m_source)
        return m_source->errorCode();
    return m_target ? m_target->errorCode() : 0;
}

QString Transfer::localErrorText() const
{
    if (m_source)
        return m_source->errorText();
    return m_target ? m_target->errorText() : QString();
}

void Transfer::dataReadable()
{
    if (!m_data)
        return;
    if (m_kind == Kind::Retrieve)
        return drainData();
    m_reports.awaitServer();
    const QByteArray bytes = m_data->readAll();
    m_done += bytes.size();
    if (m_kind == Kind::List) {
        if (m_listing.size() + bytes.size() > maxListing)
            return m_reports.failed(FTPResponse { 0, QStringLiteral("The listing is too large.") }, true);
        m_listing.append(bytes);
        if (m_shownListing)
            reportProgress(false); // a long listing shows what has arrived
    }
}

// A download: what has arrived goes to the local file's thread while it keeps up; what it
// has not taken waits in the data connection, which then takes no more from the server.
void Transfer::drainData()
{
    if (!m_data || !m_target)
        return;
    if (m_target->state() == DownloadTarget::State::Failed)
        return m_reports.localFailed();
    // The connection is unbuffered: each read takes what the system holds straight into the
    // bytes handed to the thread. A read that finds the peer gone leaves the socket
    // unconnected, and says so by nothing else.
    while (m_target->hasRoom()) {
        const qint64 waiting = m_data->bytesAvailable();
        QByteArray bytes = m_target->buffer(std::clamp<qint64>(waiting, 1, kChunk));
        const qint64 n = m_data->read(bytes.data(), bytes.size());
        if (n <= 0) {
            if (m_data->state() == QAbstractSocket::UnconnectedState)
                m_peerClosed = true;
            break;
        }
        bytes.truncate(n);
        m_done += n;
        if (m_total >= 0 && m_done > mostReceived(m_total))
            return m_reports.failed(FTPResponse { 0,
                                        QStringLiteral("the server sent more than %1 bytes of a file it gave as "
                                                       "%2 bytes, so the transfer was stopped")
                                            .arg(mostReceived(m_total))
                                            .arg(m_total) },
                true);
        m_target->write(std::move(bytes));
    }
    reportProgress(false);
    if (!m_peerClosed && m_data->bytesAvailable() > 0) {
        m_reports.awaitLocal(m_localPath);
        return;
    }
    m_reports.localAnswered();
    if (m_peerClosed) {
        if (!m_dataClosed) {
            m_dataClosed = true;
            m_reports.dataEnded();
        }
        return;
    }
    m_reports.awaitServer();
}

void Transfer::dataEnded()
{
    if (m_dataClosed || !m_data)
        return;
    m_peerClosed = true;
    if (m_kind == Kind::Retrieve)
        return drainData();
    if (m_data->bytesAvailable() > 0)
        dataReadable();
    if (!m_data)
        return;
    m_dataClosed = true;
    if (m_kind == Kind::List && m_shownListing)
        reportProgress(true); // the whole listing has arrived
    m_reports.dataEnded();
}

void Transfer::pump()
{
    if (!m_data || !m_source || m_kind != Kind::Store || !m_storeAnswered || m_sourceDone)
        return;
    if (m_data->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_pumping)
        return; // flush() reports bytesWritten from inside this loop
    const quint64 serial = m_serial;
    m_pumping = true;
    // Write while the kernel takes all; what it leaves waits in the socket's buffer until
    // bytesWritten. flush() may also end the transfer at once (an error): check again after
    // each one.
    bool cutOff = false;
    while (serial == m_serial && m_data && m_source && m_data->bytesToWrite() == 0) {
        QByteArray bytes = m_source->take();
        if (bytes.isEmpty())
            break;
        // A connection the server has reset refuses the bytes (and says so by nothing but
        // this): they are not handed, and nothing more goes.
        if (m_data->write(bytes) != bytes.size()) {
            cutOff = true;
            break;
        }
        m_handed += bytes.size();
        m_source->giveBack(std::move(bytes));
        m_data->flush(); // straight into the socket while it takes it
    }
    m_pumping = false;
    if (serial != m_serial || !m_data || !m_source)
        return;
    if (cutOff) {
        m_reports.awaitServer(); // what the server holds is told by its reply, or by its silence
        return dataEnded();
    }
    followUpload();
    if (m_data->bytesToWrite() > 0) {
        m_reports.localAnswered();
        m_reports.awaitServer(); // the server takes what waits
        return;
    }
    if (m_source->state() == UploadSource::State::Failed)
        return m_reports.localFailed();
    if (m_source->atEnd()) {
        m_reports.localAnswered();
        m_reports.awaitServer();
        m_sourceDone = true;
        m_data->disconnectFromHost();
        return;
    }
    m_reports.awaitLocal(m_localPath); // the file on this computer is read on
}

// Reported as it grows; the whole file counts as done when the server confirms it.
void Transfer::followUpload()
{
    if (!m_data || m_data->state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 taken = takenByServer();
    if (taken == m_done)
        return;
    m_done = taken;
    reportProgress(false);
}

qint64 Transfer::takenByServer() const
{
    if (!m_data)
        return 0;
    qint64 waiting = m_data->bytesToWrite();
#ifdef Q_OS_LINUX
    int unsent = 0;
    if (m_data->state() == QAbstractSocket::ConnectedState
        && ::ioctl(int(m_data->socketDescriptor()), SIOCOUTQ, &unsent) == 0)
        waiting += unsent;
#endif
    return std::max<qint64>(0, m_handed - waiting);
}

void Transfer::reportProgress(bool force)
{
    if (!force && m_progressClock.isValid() && m_progressClock.elapsed() < kProgressEveryMs)
        return;
    m_progressClock.restart();
    m_reports.progress(m_done, m_total);
}

} // namespace marlow2::ftp
