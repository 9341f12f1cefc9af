#pragma once

// FTPSocket: the program's own FTP client (plain RFC 959 as the players and common servers
// speak it) on one QTcpSocket control connection, with passive data connections (PASV, EPSV
// when PASV is refused) made to the control connection's peer. Every operation returns at
// once; what happens arrives later as the signals below, on the event loop. Transfers
// stream from and into files in chunks; nothing holds a whole file in memory.
//
// One operation or one queue runs at a time. An operation or queue asked while another
// runs, while the connection is not open, with an argument that carries CR, LF or NUL, or
// (a queue) with nothing in it is refused: the call returns 0 and lastRefusal() says why;
// no signal follows for it.
//
// FTPQueue: a list of operations handed to FTPSocket::Perform. They run one after the
// other; one that the server refuses is recorded in the queue (its result and the reply)
// and the queue goes on with the next. Inside a folder transfer a file that fails fails
// alone: the rest of the folder goes on, and the operation records each file or folder that
// did not arrive (an upload's local folder that cannot be read, a link in it, or a name
// that holds a control character, fails so too, with the reason). OperationCompleted passes
// the queue back with every result, so the caller sees which items failed.

#include "playerfiles/ftplisting.h"

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace marlow2 {

namespace ftp {
class QueueRun;
class StepPlan;
}

class FTPQueue
{
public:
    enum class Kind {
        UploadFile,
        UploadFolder,
        DownloadFile,
        DownloadDirectory,
        Delete,
        // operations started on the connection itself
        ListFiles,
        CreateDirectory,
        Login,
    };
    enum class Result { NotRun, Done, Failed, Aborted };

    struct Operation
    {
        Kind kind = Kind::Delete;
        QString remotePath;
        QString localPath; // local file or folder of a transfer
        bool isFolder = false; // Delete of a folder; ListFiles: allFiles
        bool customMode = false;
        bool isText = false;
        qint64 size = -1; // DownloadFile: the size a listing gave, -1 when none did
        // A download: a file of its name on this computer may be replaced. Without it one
        // there at its rename (come while the queue ran) stays, and the file fails.
        bool mayReplace = true;
        Result result = Result::NotRun;
        QString error; // the server's reply line or the local reason, when not Done
        // A folder transfer: each file or folder in it that did not arrive, as
        // "<remote path>: <reason>" (a folder that could not be made stands for its contents).
        QStringList failures;
        bool isFolderTransfer() const { return kind == Kind::UploadFolder || kind == Kind::DownloadDirectory; }
        // An upload stopped from outside (a Cancel, a time-out, a lost connection) while a
        // file was being sent, some of its bytes taken by the server and not all: that file's
        // remote path (the server may keep the part it received).
        QString cutShort;
        // An upload stopped so after the server had taken every byte of a file but before it
        // confirmed the file: that file's remote path (the server may hold it whole).
        QString unconfirmed;
        // An upload stopped so after a file's STOR went but before any of its bytes did: that
        // file's remote path (the server leaves it as it was, or absent).
        QString sentWithoutData;
        // Files the server confirmed but holds fewer bytes of than were sent (its SIZE after
        // the transfer said so), by their remote paths; each fails with what it holds.
        QStringList storedShort;
        // Files the server confirmed that its answer to SIZE did not show whole (no size for
        // that file, a size larger than was sent), by their remote paths; each fails with why.
        QStringList notConfirmed;
        // Files the server confirmed whose SIZE it did not take as a command: the listing of
        // their folder after the upload tells whether it holds them whole. Each with the bytes
        // sent and what the report says of it when the server does tell sizes.
        struct Unasked
        {
            QString path;
            qint64 sent = 0;
            QString why;
        };
        QList<Unasked> unasked;
        // Files that failed whose delete the server answered while it did not take SIZE as a
        // command: held in part (cutShort) unless the listing after the upload no longer shows
        // them.
        QStringList removalUnasked;
        // A folder transfer: something of it arrived (a folder made, a file sent or received
        // whole); and the files that arrived whole, by their remote paths.
        bool partArrived = false;
        QStringList arrivedFiles;
        // A download's file or folder could not be made or written on this computer: the
        // system's reason for the first. One that stops the rest of the operation too (its
        // medium is full, read-only or failing) failed the whole operation with it.
        QString localError;
        // The operation's first step has run (a command sent or a local file or folder read).
        bool begun = false;
        // Begun, then stopped from outside (a Cancel, a time-out, a lost connection) before
        // it ended on its own.
        bool interrupted = false;
    };

    // Each call adds one operation; nothing runs until FTPSocket::Perform.
    void UploadFile(
        const QString &localFile, const QString &remotePath, bool customMode = false, bool isText = false);
    void UploadFolder(
        const QString &localFolder, const QString &remotePath, bool customMode = false, bool isText = false);
    // listedSize: the file's size as a listing gave it (the progress shows it as the
    // total), -1 when none did.
    // mayReplace: see Operation.
    void DownloadFile(const QString &remotePath, const QString &localFile, bool customMode = false,
        bool isText = false, qint64 listedSize = -1, bool mayReplace = true);
    void DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode = false,
        bool isText = false, bool mayReplace = true);
    void Delete(const QString &remotePath, bool isFolder);

    int Count() const { return int(m_ops.size()); }
    bool isEmpty() const { return m_ops.isEmpty(); }
    const Operation &Item(int index) const { return m_ops.at(index); }

    // The number Perform gave the queue (0 before it ran); OperationCompleted carries it.
    quint64 id() const { return m_id; }
    // True when every operation is Done.
    bool succeeded() const;
    // The operations that are not Done, each as "<remote path>: <reason>" (the path in its
    // visible form); a folder transfer by each of its files and folders that did not arrive.
    QStringList failedItems() const;
    // The first operation's localError that is not empty (a file on this computer could not
    // be kept), or empty.
    QString localError() const;
    // The remote paths of the files an Abort stopped in the middle of their upload.
    QStringList cutShortFiles() const;
    // An operation started on the connection itself rather than a queue handed to Perform:
    // the server's refusal of it has come as ProtocolError before its completion.
    bool startedOnConnection() const { return m_single; }
    // The part files of its downloads that this computer's medium would not let go when they
    // failed or were given up (a folder turned read-only), by their paths: hidden files the
    // operator finds nowhere else, which the download's report names.
    const QStringList &leftBehind() const { return m_leftBehind; }

private:
    friend class FTPSocket;
    friend class ftp::QueueRun;
    friend class ftp::StepPlan;
    QList<Operation> m_ops;
    quint64 m_id = 0;
    bool m_single = false;
    QStringList m_leftBehind;
};

class FTPSocket : public QObject
{
    Q_OBJECT
public:
    enum class Refusal { None, NotConnected, Busy, Empty, BadArgument };

    explicit FTPSocket(QObject *parent = nullptr);
    ~FTPSocket() override;

    // 0 plain (the only one built); 3 asks for a TLS-secured control connection, which
    // this client does not offer: a Login then fails rather than send the password in the
    // clear.
    void setConnectionType(int type) { m_connectionType = type; }
    int connectionType() const { return m_connectionType; }

    // Operations. Each returns the number of the operation (the id() of the queue that
    // OperationCompleted passes), 0 when refused.
    //
    // Closes an open connection first, then connects and logs in: LoggedIn or LoginFailed
    // (or TimedOut, TCPError) follows. An empty user logs in as "anonymous". A port outside
    // 1 to 65535 or a value with CR, LF or NUL is refused.
    quint64 Login(const QString &host, int port, const QString &user, const QString &password);
    // Lists the current folder ("LIST -a" when allFiles): ListReceived.
    quint64 ListFiles(bool allFiles);
    // Makes path current first (CWD) when it is not empty and differs; then lists.
    quint64 ListFiles(const QString &path, bool allFiles);
    // A file (DELE) or a folder with everything in it (RMD after its contents).
    quint64 Delete(const QString &path, bool isFolder);
    // MKD relative to the current folder.
    quint64 CreateDirectory(const QString &name);
    // Transfers started on the connection itself: FileComplete / DirectoryComplete, or
    // ProtocolError when the server refuses.
    quint64 UploadFile(
        const QString &localFile, const QString &remotePath, bool customMode = false, bool isText = false);
    quint64 DownloadFile(
        const QString &remotePath, const QString &localFile, bool customMode = false, bool isText = false);
    quint64 UploadFolder(
        const QString &localFolder, const QString &remotePath, bool customMode = false, bool isText = false);
    quint64 DownloadDirectory(
        const QString &remotePath, const QString &localFolder, bool customMode = false, bool isText = false);
    // Runs the queue's operations in order: ProgressChange at the start of each, one
    // OperationCompleted after the last.
    quint64 Perform(const FTPQueue &queue);
    // Stops the running operation and its data transfer (all: the rest of the queue too):
    // AbortSuccess follows (at once when nothing runs). A server that has not answered the
    // abort within abortWait() milliseconds is given up: the connection is closed and
    // AbortUnanswered follows instead.
    void Abort(bool all = true);
    // QUIT when connected; the connection is closed. No event follows.
    void Disconnect();

    bool IsConnected() const;
    // The login has succeeded on the open connection.
    bool isLoggedIn() const;
    // No operation and no queue runs.
    bool IsIdle() const;
    // The reply time-out in whole seconds (30).
    int Timeout() const;
    // The host given at login.
    QString Address() const;
    // The server's current folder as last known.
    QString currentFolder() const;
    // The server has answered SIZE with a size since the login.
    bool tellsSizes() const;

    Refusal lastRefusal() const { return m_lastRefusal; }
    // The queue that runs, with the results so far (nullptr while none runs): read in the
    // handlers of TCPError and TimedOut, it tells what the dropped work left undone.
    const FTPQueue *runningQueue() const;
    // The number of the operation that runs, or of the last one to end while its events are
    // delivered (ProtocolError comes before its completion).
    quint64 currentOperation() const;
    // Tests shorten the reply time-out (milliseconds); Timeout() reports it rounded up. A
    // reply awaited now is then awaited that long from now.
    void setReplyTimeout(int milliseconds);
    int replyTimeout() const { return m_replyTimeoutMs; }
    // How long an abort waits for the server's answer (3 seconds).
    int abortWait() const { return m_abortWaitMs; }

    static QString ParentDirectory(const QString &path, const QString &base)
    {
        return ftp::ParentDirectory(path, base);
    }

Q_SIGNALS:
    void LoggedIn();
    void LoginFailed(const marlow2::FTPResponse &response);
    void ListReceived(const marlow2::FTPListing &listing, bool allFiles);
    // After the operation's own result event; IsIdle() is already true.
    void OperationCompleted(const marlow2::FTPQueue &finished);
    void FileComplete(const QString &remotePath, const QString &localFile, const QByteArray &data,
        bool customMode, bool isText, bool upload, bool resumed);
    void DirectoryComplete(
        const QString &remotePath, const QString &localFolder, bool customMode, bool isText, bool upload);
    // total below done when the size is not known.
    void TransferProgress(double done, double total, double third);
    void ProgressChange(const QString &task, const QString &detail);
    // The connection is already closed.
    void TimedOut(const QString &command, const marlow2::FTPResponse &response);
    void ProtocolError(const marlow2::FTPResponse &response);
    // The connection is already closed; code as network::socketErrorCode gives it.
    void TCPError(int code);
    void AbortSuccess();
    // The server did not answer an abort in time; the connection is already closed.
    void AbortUnanswered();
    // Part files of downloads that ended without waiting for their removal (an abort's wait
    // that ran out, a connection that ended) which their medium then kept, by their paths:
    // each named in no queue's completion.
    void LeftBehindLater(const QStringList &paths);

private:
    quint64 performOne(const FTPQueue::Operation &op);
    // Perform (single false) and the operations on the connection itself (single true).
    quint64 start(const FTPQueue &queue, bool single);

    struct Private;
    std::unique_ptr<Private> d;
    int m_connectionType = 0;
    int m_replyTimeoutMs = 30000;
    int m_abortWaitMs = 3000;
    Refusal m_lastRefusal = Refusal::None;
    friend struct Private;
};

} // namespace marlow2

Q_DECLARE_METATYPE(marlow2::FTPQueue)
