#include "playerfiles/ftplocalquestions.h"

#include "core/sourcefile.h"
#include "core/targetfolder.h"
#include "core/visiblename.h"

namespace marlow2::ftp {

LocalQuestions::LocalQuestions(FTPSocket *owner, Reports reports)
    : m_owner(owner)
    , m_reports(std::move(reports))
{
    m_wait.setSingleShot(true);
    QObject::connect(&m_wait, &QTimer::timeout, owner, [this] { slow(); });
}

void LocalQuestions::await(const QString &path)
{
    // Nothing is awaited from the server while the local side is awaited: the reply timer
    // rests, and a file that keeps the transfer waiting is named in the progress.
    m_reports.waiting();
    if (m_wait.isActive() || m_noted)
        return;
    m_waitPath = path;
    m_wait.start(localPatienceMs);
}

void LocalQuestions::answered()
{
    m_wait.stop();
    if (!m_noted)
        return;
    m_noted = false;
    m_reports.answered();
}

void LocalQuestions::slow()
{
    m_noted = true;
    m_reports.slow(m_waitPath);
}

void LocalQuestions::drop()
{
    m_asked.reset();
    answered();
}

LocalQuestions::Failure LocalQuestions::judge(const Transfer &transfer, const QString &localPath)
{
    Failure failure;
    failure.opening = transfer.localPhase() == Transfer::LocalPhase::Opening;
    failure.reading = transfer.readsLocal();
    const int code = transfer.localErrorCode();
    failure.reason = transfer.localErrorText();
    if (failure.reading) {
        // Named as every list that sends files names a source it cannot send: the source
        // rule's own words, which the upload's source gives.
        failure.why = sourceRefusal(localPath, failure.reason);
        return failure;
    }
    failure.why = onMedium(code,
        QStringLiteral("%1 cannot be written: %2")
            .arg(visibleName(localPath), reasonAfterNaming(localPath, failure.reason)));
    failure.mediumGone = isMediumError(code);
    failure.serverSends = !failure.opening && transfer.localPhase() != Transfer::LocalPhase::Committing;
    return failure;
}

} // namespace marlow2::ftp
