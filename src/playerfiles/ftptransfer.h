#pragma once

// One data transfer of the FTP client (LIST, STOR or RETR) with its file on this computer:
// the passive data connection, the upload's source (ftp::UploadSource) or the download's
// target (ftp::DownloadTarget), and the counts of the progress. It sends no command and reads
// no reply: the client (ftp::TransferDriver) asks for the data connection, sends the
// transfer's command and decides what the transfer's end means; the transfer tells it, through
// Reports, when its local file is ready, when the data connection is up, when the data has
// ended, and when the local file failed.
//
// Each transfer ends one of two ways: done (closeData(), then the source let go or the
// download committed), or stopped (drop(), the part file of a download kept for
// discardPart() when asked, so that what is told next is what the folder holds).

#include "playerfiles/ftplisting.h"
#include "playerfiles/ftplocalfile.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace marlow2::ftp {

class Transfer
{
public:
    enum class Kind { List, Store, Retrieve };
    // The local file: being opened, open while the data goes, being renamed into place
    // (a download whose server confirmed it) or being removed (a download given up).
    enum class LocalPhase { None, Opening, Running, Committing, Discarding };

    // What the transfer tells its owner. Each runs on the event loop; the owner may end or
    // drop the transfer from inside any of them.
    struct Reports
    {
        // The local file is open (at once for a listing): the data connection may be asked.
        std::function<void()> ready;
        // The data connection is up: the transfer's command may go.
        std::function<void()> connected;
        // The data has ended: the peer closed the connection and every byte of it was taken.
        std::function<void()> dataEnded;
        // The data connection failed (abortServer: the server may still be sending).
        std::function<void(const FTPResponse &why, bool abortServer)> failed;
        // The local file could not be opened, read, written or renamed (localError()).
        std::function<void()> localFailed;
        // The download's file has its final name.
        std::function<void()> committed;
        // Something is awaited from the server (the reply timer runs again from now).
        std::function<void()> awaitServer;
        // The local file keeps the transfer waiting; and it has answered.
        std::function<void(const QString &path)> awaitLocal;
        std::function<void()> localAnswered;
        // done of total bytes (total -1 when not known).
        std::function<void(qint64 done, qint64 total)> progress;
        // Downloads let go before their part files' removal had answered (drop()): the part
        // files their medium kept, by their paths, once it has answered.
        std::function<void(const QStringList &paths)> leftBehindLater;
    };

    // context: the object whose life bounds the connections of the data socket, the timer and
    // the local file's thread.
    Transfer(QObject *context, Reports reports);
    ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // A new transfer: its local file is opened first (Store, Retrieve), so that nothing is
    // asked of the server that cannot be kept; ready follows. size: a download's size as
    // listed (-1 when not). shownListing: a listing the progress follows. place: a
    // download's folder chosen, below which no link is written through, and what it may replace.
    void begin(Kind kind, const QString &localPath, qint64 size, bool shownListing, DownloadPlace place = {});
    // The local files of the transfers that follow this one (uploads after an upload,
    // downloads after a download), each with the folder chosen for a download, are opened,
    // an upload's read ahead, while the server is busy with this one: the begin() of each
    // takes its file as it stands then (open, read or failed), so that its time on this
    // computer (a thread started, a file opened) is not spent between two transfers. A begin()
    // of another file, a drop() and forgetPrepared() let them go; the part files of
    // downloads made meanwhile are removed by discardPart() before its then() runs, as this
    // transfer's own is.
    struct Following
    {
        QString path;
        DownloadPlace place;
    };
    // At most this many files are prepared at once.
    static constexpr int preparedFiles = 3;
    void prepare(Kind kind, const QList<Following> &files);
    void forgetPrepared();
    // The file of the next download is prepared and open.
    bool nextDownloadOpen() const;

    // Connects the passive data connection to address and port.
    void openData(const QHostAddress &address, quint16 port);
    // The server has answered an upload's STOR with 125 or 150: its bytes may go.
    void storeAnswered();
    // The server has confirmed the transfer: whether the data has ended too. A data connection
    // gone meanwhile counts as ended; a download's bytes still waiting are drained first
    // (dataEnded follows then).
    bool settle();
    // The data has ended and the server confirmed it: the data connection is let go (an
    // upload counts every byte handed as done).
    void closeData();
    // The upload's source, read to its end, was not what it was when opened.
    bool sourceChanged() const { return m_source && m_source->changed(); }
    // The upload's source is let go.
    void closeSource();
    // A download whose server confirmed it and holds what it received gets its final name:
    // committed (or localFailed) follows.
    void commit();
    // The listing received (emptied here).
    QByteArray takeListing();
    // Stops the transfer: the data connection is aborted and the local file let go; keepPart
    // keeps a download's part file for discardPart(). A download's part file let go is left to
    // its thread, which removes it: nothing waits for that, and a part file the medium then
    // keeps is told through leftBehindLater.
    void drop(bool keepPart = false);
    // A download given up: its part file is removed before then() runs (at once when there
    // is none).
    void discardPart(std::function<void()> then);

    LocalPhase localPhase() const { return m_localPhase; }
    bool hasData() const { return bool(m_data); }
    // The transfer's command has gone (the data connection was up).
    bool commandSent() const { return m_commandSent; }
    // The server has answered the upload's STOR: it has opened the file to store it.
    bool storeBegun() const { return m_storeAnswered; }
    // Every byte of the upload's file is in the data connection.
    bool sourceDone() const { return m_sourceDone; }
    qint64 total() const { return m_total; }
    // A download: the bytes of its file received.
    qint64 received() const { return m_kind == Kind::Retrieve ? m_done : 0; }
    // The most a download whose listing gave it size bytes may receive: a file may grow while
    // it is fetched (a log the player writes meanwhile), by a quarter of its size and 1 MiB at
    // most; a server that sends more is broken or hostile and would fill the disk, so the
    // transfer is stopped there and named.
    static constexpr qint64 mostReceived(qint64 size) { return size + size / 4 + (qint64(1) << 20); }
    // An upload: the bytes of its file written into the data connection.
    qint64 handed() const { return m_handed; }
    // The local file failed: whether it was the upload's source, and the system's error.
    bool readsLocal() const { return bool(m_source); }
    int localErrorCode() const;
    QString localErrorText() const;
    // What the server has taken of the running upload: what was written into the data
    // connection, less what still waits in the connection's buffer and in the system's send
    // queue.
    qint64 takenByServer() const;
    // Reports the progress (force: also sooner than one report per interval).
    void reportProgress(bool force);

private:
    // A download's file let go: its part file, unless already removed or renamed, is removed on
    // its thread, watched until the medium has answered.
    void leaveToThread(std::unique_ptr<DownloadTarget> target);
    void leftToThreadMoved(DownloadTarget *target);
    void localMoved();
    void dataReadable();
    void drainData();
    void dataEnded();
    void pump();
    void followUpload();

    QObject *m_context;
    Reports m_reports;
    Kind m_kind = Kind::List;
    QString m_localPath;
    bool m_shownListing = false;
    quint64 m_serial = 0; // counts the drops: work of a dropped transfer does not go on

    std::unique_ptr<QTcpSocket> m_data;
    LocalPhase m_localPhase = LocalPhase::None;
    std::unique_ptr<UploadSource> m_source;
    // A following transfer's local file (prepare()); its changes reach localMoved() once
    // begin() has taken it, through onChange.
    struct Prepared
    {
        QString path;
        std::unique_ptr<UploadSource> source;
        std::unique_ptr<DownloadTarget> target;
        std::shared_ptr<std::function<void()>> onChange;
    };
    std::deque<Prepared> m_prepared; // in the order of their transfers
    std::unique_ptr<DownloadTarget> m_target;
    // Downloads let go whose part file's removal has not answered yet (leaveToThread()).
    std::vector<std::unique_ptr<DownloadTarget>> m_leftToThread;
    std::function<void()> m_afterDiscard; // runs once a given-up download's part file is gone
    bool m_storeAnswered = false; // the server has answered the STOR: the bytes may go
    bool m_sourceDone = false; // every byte of the upload's file is in the data connection
    bool m_peerClosed = false; // the server has closed the data connection
    bool m_dataClosed = false; // ... and every byte of it has been taken
    bool m_commandSent = false;
    bool m_pumping = false;
    QByteArray m_listing;
    qint64 m_done = 0; // reported as done: received, or (an upload) taken by the server
    qint64 m_handed = 0; // an upload: the bytes of the file written into the data connection
    qint64 m_total = -1;
    QTimer m_uploadTick; // follows what the server takes of an upload while it runs
    QElapsedTimer m_progressClock;
};

} // namespace marlow2::ftp
