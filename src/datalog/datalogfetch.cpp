#include "datalog/datalogfetch.h"

#include "app/shellhooks.h"
#include "ui/shell.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "core/visiblename.h"
#include "playerfiles/ftpreports.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/playerfilescolumns.h"
#include "playerfiles/remotefilelist.h"
#include "ui/dialogs.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/playerfilespage.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <cerrno>

namespace marlow2 {

DatalogFetch::DatalogFetch(
    Shell *window, TransferState &transfers, QLabel *note, Reports reports, QObject *parent)
    : QObject(parent)
    , w(window)
    , m_transfers(transfers)
    , m_note(note)
    , m_reports(std::move(reports))
{ }

void DatalogFetch::press()
{
    FTPSocket *socket = m_transfers.mySocket;
    if (!socket || !socket->IsConnected()) {
        if (w->shellHooks().openConnectWin)
            w->shellHooks().openConnectWin();
        return;
    }
    watchConnection();
    // One transfer at a time: a press while another runs would take over its completion.
    if (!socket->IsIdle() || m_transfers.QueueID != FtpController::QueueNone || m_folderAsk) {
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("Another transfer is running."),
            QStringLiteral("Fetch the datalog folder when it has ended."), Dialogs::Icon::Caution);
        return;
    }
    m_note->show();
    if (!start())
        m_note->hide();
}

bool DatalogFetch::start()
{
    if (!m_transfers.mySocket || !m_transfers.mySocket->IsConnected())
        return false;
    QStringList remotes, names;
    const PlayerFilesPage *files = w->ftp()->playerFilesPage();
    RemoteFileList *fileList = files ? files->FileList : nullptr;
    for (int row = 0; fileList && row < fileList->rowCount(); ++row) {
        const QString name = fileList->cell(row, RemoteListColumn::Name);
        if (name.compare(QStringLiteral("datalog"), Qt::CaseInsensitive) != 0)
            continue;
        QString remote = fileList->item(row).Path;
        remotes.append(remote.isEmpty() ? name : remote);
        names.append(name);
    }
    if (remotes.isEmpty()) {
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("The player has no datalog folder."),
            QStringLiteral("List the player's login folder and try again."), Dialogs::Icon::Caution);
        return false;
    }
    // The logs go into the program's own private folder, made anew by the first fetch of
    // this run; later fetches add to it. Each row named "datalog" in any letter case has its
    // own folder in it, named as the row, so no remote folder's file replaces another's. The
    // folder is made on a thread of its own (its medium may not answer); the fetch starts once
    // it has.
    m_folderAsk = askMedium(
        this,
        [made = m_folderMade] {
            // The program's own folder is made here too at its first need. The folder, and
            // why it could not be made (empty when it was).
            int error = 0;
            if (folders::instanceFolder(&error).isEmpty())
                return std::make_pair(systemErrorText(error ? error : EACCES), folders::tempParentFolder());
            const QString local = folders::datalogFolder();
            if (!made)
                folders::removePrivateFolder(local);
            errno = 0;
            if (folders::ensurePrivateFolder(local))
                return std::make_pair(QString(), local);
            return std::make_pair(systemErrorText(errno ? errno : EACCES), local);
        },
        [remotes, names](DatalogFetch *fetch, const std::pair<QString, QString> &made) {
            fetch->folderMade(made.first, remotes, names, made.second);
        });
    if (!m_folderAsk->wanted()) {
        m_folderAsk.reset();
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("The datalog folder could not be fetched."),
            mediumThreadRefusedText(), Dialogs::Icon::Caution);
        return false;
    }
    return true;
}

void DatalogFetch::folderMade(
    const QString &failure, const QStringList &remotes, const QStringList &names, const QString &local)
{
    m_folderAsk.reset();
    const bool ok = failure.isEmpty();
    m_folderMade = ok;
    FTPQueue queue;
    for (qsizetype i = 0; ok && i < remotes.size(); ++i)
        queue.DownloadDirectory(remotes[i], local + QLatin1Char('/') + names[i], false, false);
    if (!ok || !m_transfers.mySocket || !w->ftp()->performQueue(queue, FtpController::QueueDatalog)) {
        m_note->hide();
        Dialogs::instance().message(w->windowWidget(), QStringLiteral("The datalog folder could not be fetched."),
            ok ? QString() : QDir::toNativeSeparators(local) + QStringLiteral(": ") + failure,
            Dialogs::Icon::Caution);
        return;
    }
    m_count = Count();
    m_count.operation = m_transfers.QueueOperation;
    m_opens = remotes.size() == 1 ? local + QLatin1Char('/') + names.first() : local;
    m_openFetched = true;
}

void DatalogFetch::watchConnection()
{
    if (m_watching || !m_transfers.mySocket)
        return;
    m_watching = true;
    FTPSocket *socket = m_transfers.mySocket;
    // The window's handlers run first and end the pending operation; the note goes with it.
    const auto lost = [this] {
        if (m_transfers.QueueID == FtpController::QueueDatalog)
            w->ftp()->endPending();
        if (m_transfers.QueueID == FtpController::QueueNone)
            m_note->hide();
    };
    connect(socket, &FTPSocket::TimedOut, this, lost);
    connect(socket, &FTPSocket::TCPError, this, lost);
    // A reply the client could not read on ends the connection too.
    connect(socket, &FTPSocket::ProtocolError, this, [socket, lost] {
        if (!socket->IsConnected())
            lost();
    });
    connect(socket, &FTPSocket::ProgressChange, this, &DatalogFetch::fileBegins);
    connect(socket, &FTPSocket::TransferProgress, this, &DatalogFetch::bytesArrive);
    connect(socket, &FTPSocket::OperationCompleted, this, [this](const FTPQueue &finished) {
        if (finished.id() != m_count.operation)
            return;
        m_count.operation = 0;
        // Stopped for its size: said now that the stop has let its part files go, so that the
        // message names those the medium kept (below a box of its local failure, if one
        // follows).
        const bool tooLarge = std::exchange(m_count.stopped, false);
        const QString why = finished.localError();
        if (tooLarge)
            tellTooLarge(why.isEmpty() ? leftBehindLists(finished) : QList<Dialogs::NameList>());
        // Files that could not be written here (the folder is full, read-only, failing): the
        // folder and the reason, once, and nothing is opened.
        if (!why.isEmpty()) {
            m_openFetched = false;
            m_transfers.ftpReports->message(QStringLiteral("The datalog folder could not be fetched."),
                QDir::toNativeSeparators(folders::datalogFolder()) + QStringLiteral(": ") + why,
                leftBehindLists(finished));
            return;
        }
        // Stopped by the operator's Cancel: say what arrived and where it is kept.
        bool cancelled = false;
        QStringList arrived;
        for (int i = 0; i < finished.Count(); ++i) {
            cancelled = cancelled || finished.Item(i).result == FTPQueue::Result::Aborted;
            for (const QString &file : finished.Item(i).arrivedFiles)
                arrived << visibleName(file);
        }
        if (!cancelled || tooLarge)
            return;
        if (arrived.isEmpty()) {
            m_transfers.ftpReports->message(QStringLiteral("The datalog fetch was cancelled."),
                QStringLiteral("No file of it arrived."), leftBehindLists(finished));
            return;
        }
        m_transfers.ftpReports->message(QStringLiteral("The datalog fetch was cancelled."), QString(),
            QList<Dialogs::NameList> { { QStringLiteral("These files arrived and are kept in ")
                    + QDir::toNativeSeparators(folders::datalogFolder()) + QLatin1Char(':'),
                arrived } }
                + leftBehindLists(finished));
    });
}

bool DatalogFetch::runs() const
{
    return m_count.operation != 0 && m_transfers.QueueID == FtpController::QueueDatalog
        && m_transfers.QueueOperation == m_count.operation;
}

void DatalogFetch::fileBegins(const QString &, const QString &detail)
{
    // The connection names each file as its download begins.
    if (!runs() || !detail.startsWith(QLatin1String("Transferring ")))
        return;
    m_count.doneBytes += m_count.fileBytes;
    m_count.fileBytes = 0;
    if (++m_count.files > m_maxFiles)
        stop();
}

void DatalogFetch::bytesArrive(double done, double total, double)
{
    if (!runs())
        return;
    // The size the listing gave counts from the file's first report on.
    m_count.fileBytes = qMax(m_count.fileBytes, qint64(qMax(done, total)));
    if (m_count.doneBytes + m_count.fileBytes > m_maxBytes)
        stop();
}

void DatalogFetch::stop()
{
    // The fetch is no longer pending: its completion opens nothing, and says why it stopped.
    w->ftp()->endPending();
    m_note->hide();
    m_count.stopped = true;
    // The connection is told once the event that reported the file has returned.
    QMetaObject::invokeMethod(
        this,
        [this, operation = m_count.operation] {
            if (m_count.operation != operation)
                return; // completed meanwhile, and told
            if (m_transfers.mySocket && !m_transfers.mySocket->IsIdle())
                return m_transfers.mySocket->Abort(true);
            m_count.operation = 0;
            m_count.stopped = false;
            tellTooLarge({});
        },
        Qt::QueuedConnection);
}

void DatalogFetch::disconnected()
{
    // No completion follows a Disconnect: a fetch stopped for its size says so now.
    m_count.operation = 0;
    if (std::exchange(m_count.stopped, false))
        tellTooLarge({});
}

void DatalogFetch::tellTooLarge(const QList<Dialogs::NameList> &leftBehind)
{
    m_transfers.ftpReports->message(QStringLiteral("The player's datalog folder is too large to fetch."),
        QStringLiteral("At most %1 files and %2 MB are fetched.").arg(m_maxFiles).arg(m_maxBytes >> 20),
        leftBehind);
}

void DatalogFetch::openFetched()
{
    if (!std::exchange(m_openFetched, true))
        return; // the fetch has told why its files did not arrive
    // Asked on a thread of its own: the folder's medium may not answer.
    m_openAsk = askMedium(
        this,
        [opens = m_opens] {
            const QString path = opens.isEmpty() ? folders::datalogFolder() : opens;
            const QFileInfo folder(path);
            return std::make_pair(!path.isEmpty() && folder.isDir() && !folder.isSymLink(), path);
        },
        [](DatalogFetch *fetch, const std::pair<bool, QString> &found) {
            fetch->m_openAsk.reset();
            if (found.first)
                fetch->m_reports.open(found.second);
        });
    if (!m_openAsk->wanted()) { // no thread for it: nothing is opened
        m_openAsk.reset();
        m_reports.noThread();
    }
}

} // namespace marlow2
