#include "playerfiles/ftpabort.h"

#include "playerfiles/ftpqueuerun.h"
#include "playerfiles/ftpsession.h"
#include "playerfiles/ftptransferdriver.h"

namespace marlow2::ftp {

Abort::Abort(FTPSocket *owner, Session &session, QueueRun &run, TransferDriver &transfer, Reports reports)
    : q(owner)
    , m_session(session)
    , m_run(run)
    , m_transfer(transfer)
    , m_reports(std::move(reports))
{
    m_wait.setSingleShot(true);
    QObject::connect(&m_wait, &QTimer::timeout, owner, [this] { unanswered(); });
}

void Abort::start(bool all)
{
    if (!m_run.running()) {
        Q_EMIT q->AbortSuccess();
        return;
    }
    m_transfer.noteCutShort();
    m_run.abortSteps(all);
    // The server is brought back in step while a download's part file is removed; the abort
    // ends once both have answered.
    m_transfer.drop(true);
    m_all = all;
    m_serverBack = false;
    m_localGone = false;
    m_wait.start(q->abortWait());
    const quint64 gen = m_session.control().generation();
    m_transfer.discardPart([this, gen] {
        if (gen != m_session.control().generation())
            return;
        m_localGone = true;
        ends();
    });
    m_session.resync([this] {
        // The files stored before, not yet confirmed, are asked their sizes; then the
        // operation may have walked into a folder: back to the one the operator was in, so
        // that the next listing, new folder or upload goes there.
        m_transfer.askSizes([this] {
            m_session.returnHome([this] {
                m_serverBack = true;
                ends();
            });
        });
    });
}

void Abort::ends()
{
    if (!m_serverBack || !m_localGone)
        return;
    m_wait.stop();
    Q_EMIT q->AbortSuccess();
    if (m_all)
        m_run.finish({});
    else
        m_run.nextStep();
}

// A server that serves one command at a time may never answer the abort of a transfer it is
// stuck in: the connection is closed rather than waiting for the reply time-out.
void Abort::unanswered()
{
    if (m_serverBack) {
        // Only the part file on this computer is awaited: it is left to its thread, which
        // removes it once the medium answers (one the medium keeps is told then).
        m_transfer.drop();
        m_localGone = true;
        return ends();
    }
    // the abort has named the file it stopped
    m_reports.unanswered();
}

} // namespace marlow2::ftp
