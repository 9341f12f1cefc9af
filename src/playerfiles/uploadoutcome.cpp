#include "playerfiles/uploadoutcome.h"

#include "core/filetexts.h"
#include "core/visiblename.h"
#include "playerfiles/ftpsteps.h"

#include <algorithm>

namespace marlow2::filecontrol {

namespace {

void addParagraph(QStringList *paragraphs, const QString &heading, const QStringList &lines)
{
    if (!lines.isEmpty())
        paragraphs->append(heading + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

QString withoutTrailingSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The listing after the upload shows that the server does not hold the file.
bool listedAbsent(const UploadFacts &facts, const QString &path)
{
    return facts.folderListed
        && withoutTrailingSlash(ftp::remoteFolder(path)) == withoutTrailingSlash(facts.listedFolder)
        && !facts.listedFiles.contains(ftp::remoteName(path));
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
        // A file the server holds in part (it kept fewer bytes than were sent, what was sent
        // of it could not be removed, or it was stopped on its way) is named there alone, with
        // the reason it failed when it failed on its own.
        QStringList failures = op.failures;
        // Moves the failure of the file (a folder transfer's line) to what is held in
        // part; false when the operation names none.
        const auto heldInPart = [&failures, &partly](const QString &file) {
            const QString prefix = file + QStringLiteral(": ");
            const auto own = std::find_if(failures.begin(), failures.end(),
                [&prefix](const QString &line) { return line.startsWith(prefix); });
            if (own == failures.end())
                return false;
            partly << *own;
            failures.erase(own);
            return true;
        };
        // A file the server confirmed, holding fewer bytes than were sent.
        for (const QString &held : op.storedShort) {
            if (!heldInPart(visibleName(held)))
                partly << visibleName(held) + QStringLiteral(": ") + op.error;
        }
        if (const QString cut = visibleName(op.cutShort); !cut.isEmpty() && !heldInPart(cut)) {
            if (!op.interrupted && !op.isFolderTransfer())
                partly << cut + QStringLiteral(": ") + op.error;
            else
                partly << cut;
        }
        if (!op.unconfirmed.isEmpty())
            unconfirmed << visibleName(op.unconfirmed);
        // A file whose STOR went without its bytes may be there empty, unless the folder's
        // listing after the upload shows it is not.
        const bool leftEmpty = !op.sentWithoutData.isEmpty() && !listedAbsent(facts, op.sentWithoutData);
        if (leftEmpty)
            partly << visibleName(op.sentWithoutData);
        notStored << failures;
        if (op.interrupted) {
            // A folder stopped on its way holds part of its files, unless nothing of it had
            // arrived; a file stopped before any of its bytes went was not sent (one stopped
            // while they went is held only in part).
            if (op.isFolderTransfer() && op.partArrived)
                notStored << path + QStringLiteral(": only part of the folder arrived (") + op.error
                        + QLatin1Char(')');
            else if (op.cutShort.isEmpty() && op.unconfirmed.isEmpty() && !leftEmpty)
                notSent << path;
        } else if (op.failures.isEmpty() && op.cutShort.isEmpty() && op.storedShort.isEmpty()) {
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
            + sizeCount(double(*facts.rebootListed))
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
