#pragma once

// ftp::TransferDriver: the FTP client's data transfers (LIST, STOR, RETR) as steps of its
// queue, over one ftp::Transfer: the local file first, then the passive data connection
// (PASV, else EPSV), the transfer's command and its replies, and what the end of a transfer
// means (a listing read in slices, a stored file asked its size, a source that changed sent
// once more, a download asked its size and given its final name). A transfer that goes wrong keeps nothing
// under its final name: what the server stored of an upload is deleted again, and the server
// is brought back in step when it may still be sending.

#include "playerfiles/ftpsteps.h"
#include "playerfiles/ftptransfer.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace marlow2::ftp {

struct Holding;
class ListingReader;
class LocalQuestions;
class QueueRun;
class Session;

class TransferDriver
{
public:
    using Step = StepPlan::Step;
    using StepKind = StepPlan::StepKind;

    struct Reports
    {
        // The server cannot be brought back in step: the connection ends with why.
        std::function<void(const FTPResponse &why)> fatal;
    };

    TransferDriver(FTPSocket *owner, Session &session, LocalQuestions &local, QueueRun &run, Reports reports);
    ~TransferDriver();
    TransferDriver(const TransferDriver &) = delete;
    TransferDriver &operator=(const TransferDriver &) = delete;

    // Runs the running step, a transfer's.
    void run(const Step &step);
    // Runs the running step, a Confirm: what the server holds of the files stored and not yet
    // confirmed is asked by one listing of their folder (enough of them waiting), and each that
    // it does not show whole by its SIZE.
    void confirm(const Step &step);
    // Asks the SIZE of each file still awaiting it (a Cancel's, once the server is back in
    // step), then runs then.
    void askSizes(const std::function<void()> &then);
    // Stops the running transfer and whatever is asked of the local side. keepPart: a
    // download's part file is kept for discardPart().
    void drop(bool keepPart = false);
    // The queue has ended: nothing is kept for a transfer that was to follow.
    void queueEnded()
    {
        m_transfer.forgetPrepared();
        m_passiveAhead.reset();
    }
    // A download given up: its part file is removed before then() runs.
    void discardPart(std::function<void()> then) { m_transfer.discardPart(std::move(then)); }
    // The running upload is stopped now: the file it sends is named as the server may hold it
    // (in part, whole but not confirmed, or empty).
    void noteCutShort();
    // What the progress says of the running transfer ("" for a listing).
    QString detail() const { return m_detail; }

private:
    Transfer::Reports reports();
    // The remote path of the file a Store step sends.
    QString storedPath(const Step &step) const;
    QList<Transfer::Following> nextTransfers(StepKind kind) const;
    void maybeDone(const Step &step);
    void checkStored(const Step &step, qint64 sent);
    // What the server's SIZE reply r tells of a stored file, noted on its operation.
    Holding judgeSize(const Step &step, const QString &path, qint64 sent, const FTPResponse &r);
    void confirmListed(const FTPListing &listing);
    void checkReceived(const Step &step);
    // The Confirm step has ended: the next step runs.
    void confirmed();
    void failed(const Step &step, const FTPResponse &why, bool abortServer, bool whole = false);
    void localFailed(const Step &step);
    void removeStored(const Step &step, const QString &why, bool serverDone);
    void askPassiveAhead();
    // Runs then now, or once the reply to the PASV asked ahead has arrived.
    void afterPassiveAhead(std::function<void()> then);
    void startPassive(const Step &step);
    void passiveAnswered(const Step &step, const FTPResponse &r);
    void openData(quint16 dataPort);
    QString command(const Step &step) const;
    void sendCommand(const Step &step);
    void reply(const Step &step, const FTPResponse &r);
    void listed(const Step &step, const QByteArray &bytes);
    void readListing(const Step &step, quint64 serial);

    FTPSocket *q;
    Session &m_session;
    LocalQuestions &m_local;
    QueueRun &m_run;
    Reports m_reports;
    Transfer m_transfer;
    Step m_step { StepKind::List, 0, QString() }; // the running transfer's step
    bool m_finalReplied = false; // the server has answered the running transfer's command
    bool m_checkingStored = false; // the size of a file the server confirmed is asked
    QString m_detail; // what the progress says of the running transfer
    std::unique_ptr<ListingReader> m_reading; // a listing that has arrived, being read
    quint64 m_readingSerial = 0;
    quint64 m_runs = 0; // counts the transfers begun
    // The reply to a PASV sent while a download's file took its name (askPassiveAhead()),
    // for the next transfer: it serves only when no other command has gone since (the control
    // connection's sends() as it was then), and not long after (a listener the server opened
    // that long ago may be gone).
    std::optional<FTPResponse> m_passiveAhead;
    quint64 m_passiveAheadSends = 0;
    QElapsedTimer m_passiveAheadAge;
    // A PASV asked ahead while a download's file takes its name, its reply not yet in; and
    // what the end of that download waits on it for.
    bool m_passiveOwed = false;
    std::function<void()> m_afterPassive;
};

} // namespace marlow2::ftp
