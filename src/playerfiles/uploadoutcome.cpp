#include "playerfiles/uploadoutcome.h"

#include "core/filetexts.h"
#include "core/visiblename.h"
#include "playerfiles/ftpsteps.h"
#include "playerfiles/serverholds.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace marlow2::filecontrol {

namespace {

void addPart(QList<ReportPart> *parts, const QString &heading, const QStringList &items)
{
    if (!items.isEmpty())
        parts->append({ heading, items });
}

QString withoutTrailingSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// What the listing after the upload shows of the file: whether its folder was listed, and
// what it shows of the file's name.
std::pair<bool, ftp::ListedFiles::Shown> listedAs(const UploadFacts &facts, const QString &path)
{
    if (!facts.folderListed
        || withoutTrailingSlash(ftp::remoteFolder(path)) != withoutTrailingSlash(facts.listedFolder))
        return { false, {} };
    return { true, facts.listedFiles.of(ftp::remoteName(path)) };
}

// The listing after the upload shows that the server does not hold the file.
bool listedAbsent(const UploadFacts &facts, const QString &path)
{
    const auto [listed, shown] = listedAs(facts, path);
    return listed && !shown.present;
}

// The operation as the server's later answers leave it: a file whose SIZE the server did not
// take fails as that answer would have failed it, unless the listing shows it whole (on a
// server that tells no sizes at all); a file whose delete was answered is removed once the
// listing no longer shows it. awaits: such a file waits for a listing not taken yet.
FTPQueue::Operation settled(FTPQueue::Operation op, const UploadFacts &facts, bool *awaits)
{
    for (const FTPQueue::Operation::Unasked &file : std::as_const(op.unasked)) {
        ftp::Holding holding;
        if (facts.sizesTold) {
            holding = ftp::unaskedOfOne({ ftp::Held::Unasked, file.why });
        } else {
            const auto [listed, shown] = listedAs(facts, file.path);
            holding = ftp::heldByListing(listed, shown, ftp::Asked::Stored, file.sent);
            *awaits = *awaits || !facts.folderListed;
        }
        if (holding.held == ftp::Held::Whole)
            continue;
        (holding.held == ftp::Held::InPart ? op.storedShort : op.notConfirmed) << file.path;
        if (op.isFolderTransfer()) {
            op.arrivedFiles.removeAll(file.path);
            op.failures << visibleName(file.path) + QStringLiteral(": ") + holding.why;
            op.partArrived = true;
            if (op.error.isEmpty())
                op.error = holding.why;
            if (op.result == FTPQueue::Result::Done)
                op.result = FTPQueue::Result::Failed;
        } else if (op.result == FTPQueue::Result::Done) {
            op.result = FTPQueue::Result::Failed;
            op.error = holding.why;
        }
    }
    for (const QString &path : std::as_const(op.removalUnasked)) {
        if (facts.sizesTold)
            continue; // its SIZE was an error for that file: held in part
        const auto [listed, shown] = listedAs(facts, path);
        *awaits = *awaits || !facts.folderListed;
        if (ftp::heldByListing(listed, shown, ftp::Asked::Deleted).held != ftp::Held::Absent)
            continue;
        if (op.cutShort == path)
            op.cutShort.clear();
        const QString prefix = visibleName(path) + QStringLiteral(": ");
        bool named = false;
        for (QString &line : op.failures) {
            if (line.startsWith(prefix)) {
                line = prefix + ftp::removedAgain(line.mid(prefix.size()));
                named = true;
            }
        }
        if (!named)
            op.error = ftp::removedAgain(op.error);
    }
    op.unasked.clear();
    op.removalUnasked.clear();
    return op;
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
    for (const FTPQueue::Operation &asDone : operations) {
        const FTPQueue::Operation op = settled(asDone, facts, &outcome.awaitsListing);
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
        // Moves the failure of the file (a folder transfer's line) to the paragraph to; false
        // when the operation names none.
        const auto moveOwn = [&failures](const QString &file, QStringList &to) {
            const QString prefix = file + QStringLiteral(": ");
            const auto own = std::find_if(failures.begin(), failures.end(),
                [&prefix](const QString &line) { return line.startsWith(prefix); });
            if (own == failures.end())
                return false;
            to << *own;
            failures.erase(own);
            return true;
        };
        const auto heldInPart = [&moveOwn, &partly](const QString &file) { return moveOwn(file, partly); };
        // A file the server confirmed, holding fewer bytes than were sent.
        for (const QString &held : op.storedShort) {
            if (!heldInPart(visibleName(held)))
                partly << visibleName(held) + QStringLiteral(": ") + op.error;
        }
        // A file the server confirmed and then did not show whole.
        for (const QString &file : op.notConfirmed) {
            if (!moveOwn(visibleName(file), unconfirmed))
                unconfirmed << visibleName(file) + QStringLiteral(": ") + op.error;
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
        } else if (op.failures.isEmpty() && op.cutShort.isEmpty() && op.storedShort.isEmpty()
            && op.notConfirmed.isEmpty()) {
            notStored << path + QStringLiteral(": ") + op.error;
        }
    }
    outcome.whole = allDone && facts.leftOut.isEmpty() && facts.folderProblem.isEmpty();
    if (outcome.whole)
        return outcome;
    // What the listing after the upload shows of the REBOOT file: listed once as a file, its
    // size; listed otherwise (twice, or not as a file), something of that name.
    const auto [rebootFolderListed, reboot] = facts.rebootTarget.isEmpty()
        ? std::pair<bool, ftp::ListedFiles::Shown> { false, {} }
        : listedAs(facts, facts.rebootTarget);
    if (facts.restartHeldBack && !facts.serverMode)
        outcome.restartNote = QStringLiteral("No reboot was requested.");
    else if (facts.restartHeldBack && rebootFolderListed && reboot.size)
        outcome.restartNote = QStringLiteral("The server holds a REBOOT file (") + sizeCount(double(*reboot.size))
            + QStringLiteral("), so the players may restart.");
    else if (facts.restartHeldBack
        && ((rebootFolderListed && reboot.present) || (!facts.folderListed && rebootBegun)))
        outcome.restartNote
            = QStringLiteral("The REBOOT file may be on the server, so the players may restart.");
    else if (facts.restartHeldBack)
        outcome.restartNote = QStringLiteral("No REBOOT file was stored.");
    if (!facts.folderProblem.isEmpty())
        outcome.details << ReportPart { facts.folderProblem, {} };
    addPart(&outcome.details,
        (facts.serverMode ? QStringLiteral("The server") : QStringLiteral("The player"))
            + (partly.size() > 1 ? QStringLiteral(" holds only part of these files:")
                                 : QStringLiteral(" holds only part of this file:")),
        partly);
    addPart(&outcome.details, QStringLiteral("Sent, but not confirmed as stored:"), unconfirmed);
    addPart(&outcome.details, QStringLiteral("Not stored:"), notStored);
    addPart(&outcome.details, QStringLiteral("Not sent:"), notSent);
    addPart(&outcome.details, QStringLiteral("Left out:"), facts.leftOut);
    return outcome;
}

} // namespace marlow2::filecontrol
