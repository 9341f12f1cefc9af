#include "playerfiles/uploadoutcome.h"

#include "core/visiblename.h"
#include "media/mediatexts.h"

namespace marlow2::filecontrol {

namespace {

void addParagraph(QStringList *paragraphs, const QString &heading, const QStringList &lines)
{
    if (!lines.isEmpty())
        paragraphs->append(heading + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

} // namespace

QList<FTPQueue::Operation> operationsOf(const FTPQueue &queue)
{
    QList<FTPQueue::Operation> out;
    out.reserve(queue.Count());
    for (int i = 0; i < queue.Count(); ++i)
        out.append(queue.Item(i));
    return out;
}

UploadOutcome uploadOutcome(const QList<FTPQueue::Operation> &operations, const UploadFacts &facts)
{
    UploadOutcome outcome;
    QStringList partly, unconfirmed, notStored, notSent;
    bool rebootBegun = false;
    bool allDone = true;
    for (const FTPQueue::Operation &op : operations) {
        if (op.result == FTPQueue::Result::Aborted)
            outcome.cancelled = true;
        if (op.result == FTPQueue::Result::Done) {
            outcome.sent << visibleName(op.remotePath);
            continue;
        }
        for (const QString &file : op.arrivedFiles)
            outcome.sent << visibleName(file);
        allDone = false;
        const QString path = visibleName(op.remotePath);
        if (!op.begun) {
            notSent << path;
            continue;
        }
        if (!facts.rebootTarget.isEmpty() && op.remotePath == facts.rebootTarget)
            rebootBegun = true;
        if (!op.cutShort.isEmpty())
            partly << visibleName(op.cutShort);
        if (!op.unconfirmed.isEmpty())
            unconfirmed << visibleName(op.unconfirmed);
        notStored << op.failures;
        if (op.interrupted) {
            // A folder stopped on its way holds part of its files, unless nothing of it had
            // arrived; a file stopped before any of its bytes went was not sent (one stopped
            // while they went is held only in part).
            if (op.isFolderTransfer() && op.partArrived)
                notStored << path + QStringLiteral(": only part of the folder arrived (") + op.error
                        + QLatin1Char(')');
            else if (op.cutShort.isEmpty() && op.unconfirmed.isEmpty())
                notSent << path;
        } else if (op.failures.isEmpty()) {
            notStored << path + QStringLiteral(": ") + op.error;
        }
    }
    outcome.whole = allDone && facts.leftOut.isEmpty() && facts.folderProblem.isEmpty();
    if (outcome.whole)
        return outcome;
    if (facts.restartHeldBack && !facts.serverMode)
        outcome.restartNote = QStringLiteral("No reboot was requested.");
    else if (facts.restartHeldBack && facts.folderListed && facts.rebootListed)
        outcome.restartNote = QStringLiteral("The server holds a REBOOT file (")
            + media::sizeCount(double(*facts.rebootListed))
            + QStringLiteral("), so the players may restart.");
    else if (facts.restartHeldBack && !facts.folderListed && rebootBegun)
        outcome.restartNote
            = QStringLiteral("The REBOOT file may be on the server, so the players may restart.");
    else if (facts.restartHeldBack)
        outcome.restartNote = QStringLiteral("No REBOOT file was stored.");
    QStringList paragraphs;
    if (!facts.folderProblem.isEmpty())
        paragraphs << facts.folderProblem;
    addParagraph(&paragraphs,
        (facts.serverMode ? QStringLiteral("The server") : QStringLiteral("The player"))
            + (partly.size() > 1 ? QStringLiteral(" holds only part of these files:")
                                 : QStringLiteral(" holds only part of this file:")),
        partly);
    addParagraph(&paragraphs, QStringLiteral("Sent, but not confirmed as stored:"), unconfirmed);
    addParagraph(&paragraphs, QStringLiteral("Not stored:"), notStored);
    addParagraph(&paragraphs, QStringLiteral("Not sent:"), notSent);
    addParagraph(&paragraphs, QStringLiteral("Left out:"), facts.leftOut);
    outcome.details = paragraphs.join(QStringLiteral("\n\n"));
    return outcome;
}

} // namespace marlow2::filecontrol
