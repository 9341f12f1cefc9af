#include "playerfiles/ftpsocket.h"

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

void FTPQueue::UploadFolder(const QString &localFolder, const QString &remotePath, bool customMode, bool isText)
{
    m_ops.append(makeOp(Kind::UploadFolder, remotePath, localFolder, true, customMode, isText));
}

void FTPQueue::DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText)
{
    m_ops.append(makeOp(Kind::DownloadFile, remotePath, localFile, false, customMode, isText));
}

void FTPQueue::DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode,
                                 bool isText)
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

QStringList FTPQueue::failedItems() const
{
    QStringList out;
    for (const Operation &op : m_ops)
        if (op.result != Result::Done)
            out.append(op.remotePath + QStringLiteral(": ") + op.error);
    return out;
}

// ---- FTPSocket ----

struct FTPSocket::Private
{
};

FTPSocket::FTPSocket(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}
FTPSocket::~FTPSocket() = default;

quint64 FTPSocket::Login(const QString &, int, const QString &, const QString &) { return 0; }
quint64 FTPSocket::ListFiles(bool) { return 0; }
quint64 FTPSocket::ListFiles(const QString &, bool) { return 0; }
quint64 FTPSocket::Delete(const QString &, bool) { return 0; }
quint64 FTPSocket::CreateDirectory(const QString &) { return 0; }
quint64 FTPSocket::UploadFile(const QString &, const QString &, bool, bool) { return 0; }
quint64 FTPSocket::DownloadFile(const QString &, const QString &, bool, bool) { return 0; }
quint64 FTPSocket::UploadFolder(const QString &, const QString &, bool, bool) { return 0; }
quint64 FTPSocket::DownloadDirectory(const QString &, const QString &, bool, bool) { return 0; }
quint64 FTPSocket::Perform(const FTPQueue &) { return 0; }
void FTPSocket::Abort(bool) { Q_EMIT AbortSuccess(); }
void FTPSocket::Disconnect() {}
bool FTPSocket::IsConnected() const { return false; }
bool FTPSocket::isLoggedIn() const { return false; }
bool FTPSocket::IsIdle() const { return true; }
int FTPSocket::Timeout() const { return (m_replyTimeoutMs + 999) / 1000; }
QString FTPSocket::Address() const { return {}; }
QString FTPSocket::currentFolder() const { return {}; }
void FTPSocket::setReplyTimeout(int milliseconds) { m_replyTimeoutMs = milliseconds; }

} // namespace marlow2
