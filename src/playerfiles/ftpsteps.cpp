/*
 * Turns an FTPQueue into one list of steps that the connection runs from the front, and records
 * each outcome in the plan's queue. begin resets the plan, then plan expands every operation into
 * its steps and adds a return to the home folder after each folder walk. A step that finds more
 * work (a local folder read, a listing) is replaced at the front by what it found, so a folder's
 * contents run before anything that follows it. The caller ends the front step with finishStep,
 * failStep or awaitSize; awaitSize parks a stored file in toConfirm until sizeJudged gives its
 * verdict. settleIfEnded closes an operation once it has neither steps nor parked files left, and
 * failOp, markRest, leaveUnconfirmed and abortSteps settle what is left when an operation or the
 * whole run stops.
 */
#include "playerfiles/ftpsteps.h"

#include "core/safefile.h"
#include "core/visiblename.h"

#include <algorithm>

namespace marlow2::ftp {

namespace {

// A listed name that may become a local file name or a path part on the server.
bool isSafeListedName(const QString &name)
{
    // Besides the plain-name test, a backslash is refused as well, since it separates path parts
    // on some systems.
    return isPlainFileName(name) && !name.contains(QLatin1Char('\\'));
}

// Why a link inside a folder transfer did not arrive.
QString linkNotFollowed()
{
    // Starts with ": " so it can follow a visible path directly, as in "a/b: it is a link…".
    return QStringLiteral(": it is a link, which is not followed");
}

} // namespace

// A trailing slash is dropped first, unless the path is the root alone: "/a/b/" gives "b", "name"
// gives "name" (lastIndexOf gives -1, plus one is 0), and "/" gives an empty name.
QString remoteName(const QString &path)
{
    QString p = path;
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// "/a/b" gives "/a", "/b" gives "/" (slash at 0), and a bare "b" gives empty. A trailing slash is
// not dropped, so "/a/b/" gives "/a/b".
QString remoteFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Resets the plan for a new run: the queue with its number and its single flag, no steps, and no
// stored files awaiting confirmation. plan follows.
void StepPlan::begin(const FTPQueue &work, quint64 id, bool single)
{
    queue = work;
    queue.m_id = id;
    queue.m_single = single;
    steps.clear();
    toConfirm.clear();
}

void StepPlan::plan(const QString &home)
{
    steps.clear();
    for (int i = 0; i < queue.m_ops.size(); ++i) {
        expand(i);
        // A folder transfer or a folder delete walks into the folder: come back to where
        // the operator was, so the next listing shows that folder and the next upload
        // goes there.
        const auto &op = queue.m_ops[i];
        const bool walks = op.kind == FTPQueue::Kind::DownloadDirectory
            || op.kind == FTPQueue::Kind::UploadFolder || (op.kind == FTPQueue::Kind::Delete && op.isFolder);
        // The return Cwd has flag true, which failOp and failStep keep so a failed walk still
        // returns. It belongs to operation i, so that operation stays open until the return has
        // run.
        if (walks && !home.isEmpty())
            steps.append({ StepKind::Cwd, i, home, QString(), true });
    }
}

// In a folder transfer, a file sent or received is counted as arrived before its operation is
// settled.
void StepPlan::finishStep()
{
    if (steps.isEmpty())
        return;
    noteArrived(steps.front());
    const int op = steps.front().op;
    steps.removeFirst();
    settleIfEnded(op);
}

void StepPlan::markRest(FTPQueue::Result result, const QString &why)
{
    // With op -1, every stored file still awaiting its size is left unconfirmed with why. Each
    // operation not yet settled counts as interrupted only when it had begun.
    leaveUnconfirmed(-1, why);
    for (auto &op : queue.m_ops)
        if (op.result == FTPQueue::Result::NotRun) {
            op.result = result;
            op.error = why;
            op.interrupted = op.begun;
        }
}

void StepPlan::failOp(int op, const QString &why)
{
    auto &o = queue.m_ops[op];
    // The first reason stands: a second failure of the same operation changes nothing.
    if (o.result == FTPQueue::Result::Failed)
        return;
    o.result = FTPQueue::Result::Failed;
    o.error = why;
    // what is left of this operation is not done
    // (the way back to the operator's folder still runs, and the files stored before are
    // still confirmed)
    steps.erase(std::remove_if(steps.begin(), steps.end(),
                    [op](const Step &s) {
                        return s.op == op && !(s.kind == StepKind::Cwd && s.flag)
                            && s.kind != StepKind::Confirm;
                    }),
        steps.end());
}

// Store steps carry only the file name, with its folder kept apart, so the two are joined here.
// Every other step's remote already is its full path.
QString StepPlan::stepPath(const Step &s)
{
    return s.kind == StepKind::Store && !s.folder.isEmpty() ? joinRemote(s.folder, s.remote) : s.remote;
}

// Outside a folder transfer, or once the operation has settled, the whole operation fails. Inside
// one, the path is recorded among the failures, the first reason becomes the error, and the front
// step is removed. A failed step that is not a single file also takes away everything of the
// operation at or under its path, except the return home.
void StepPlan::failStep(const Step &step, const QString &why)
{
    auto &o = queue.m_ops[step.op];
    if (!o.isFolderTransfer() || o.result != FTPQueue::Result::NotRun)
        return failOp(step.op, why);
    const QString path = stepPath(step);
    o.failures.append(visibleName(path) + QStringLiteral(": ") + why);
    if (o.error.isEmpty())
        o.error = why;
    if (!steps.isEmpty())
        steps.removeFirst();
    if (step.kind != StepKind::Store && step.kind != StepKind::Retrieve) {
        // The trailing slash makes the prefix test match only what lies inside: failing "/up/a"
        // drops "/up/a/x" but keeps "/up/ab".
        const QString inside = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        steps.erase(std::remove_if(steps.begin(), steps.end(),
                        [&](const Step &s) {
                            if (s.op != step.op || (s.kind == StepKind::Cwd && s.flag))
                                return false;
                            const QString p = stepPath(s);
                            return p == path || p.startsWith(inside);
                        }),
            steps.end());
    }
    settleIfEnded(step.op);
}

void StepPlan::settleIfEnded(int op)
{
    auto &o = queue.m_ops[op];
    // An operation that has already settled keeps its result. Confirm steps do not hold an
    // operation open; its files awaiting their size do.
    if (o.result != FTPQueue::Result::NotRun)
        return;
    if (std::any_of(steps.begin(), steps.end(),
            [op](const Step &s) { return s.op == op && s.kind != StepKind::Confirm; })
        || std::any_of(toConfirm.begin(), toConfirm.end(), [op](const Stored &f) { return f.step.op == op; }))
        return;
    o.result = o.failures.isEmpty() ? FTPQueue::Result::Done : FTPQueue::Result::Failed;
}

void StepPlan::awaitSize(const QString &path, const QString &folder, qint64 sent)
{
    if (steps.isEmpty())
        return;
    // The front step, just stored, moves into toConfirm with its bytes sent, so later steps can
    // run while its size is awaited.
    toConfirm.append({ steps.takeFirst(), path, folder, sent });
}

void StepPlan::sizeJudged(qsizetype index, const QString &why)
{
    const Stored file = toConfirm.takeAt(index);
    const int op = file.step.op;
    auto &o = queue.m_ops[op];
    // An empty why means the server holds the file whole. A single file whose operation has
    // already settled changes nothing; otherwise its failure fails the operation.
    if (why.isEmpty()) {
        noteArrived(file.step);
    } else if (o.isFolderTransfer()) {
        o.failures.append(visibleName(stepPath(file.step)) + QStringLiteral(": ") + why);
        if (o.error.isEmpty())
            o.error = why;
    } else if (o.result == FTPQueue::Result::NotRun) {
        return failOp(op, why);
    }
    settleIfEnded(op);
}

// A file of a folder transfer is named with why among the files the server may hold whole
// (a line the report moves there); a single file's operation names it as its unconfirmed file.
void StepPlan::leaveUnconfirmed(int op, const QString &why)
{
    // With op -1, every entry goes to the tail. Otherwise only op's own entries go there, and the
    // others keep their order at the front and stay awaited.
    const auto left = std::stable_partition(
        toConfirm.begin(), toConfirm.end(), [op](const Stored &f) { return op >= 0 && f.step.op != op; });
    for (auto f = left; f != toConfirm.end(); ++f) {
        auto &o = queue.m_ops[f->step.op];
        if (o.isFolderTransfer()) {
            o.notConfirmed.append(f->path);
            o.failures.append(visibleName(f->path) + QStringLiteral(": ") + why);
            o.partArrived = true;
        } else {
            // A single file's operation holds one path; the last one written stands.
            o.unconfirmed = f->path;
        }
    }
    toConfirm.erase(left, toConfirm.end());
}

void StepPlan::noteArrived(const Step &step)
{
    auto &o = queue.m_ops[step.op];
    // Only the files of folder transfers are listed as arrived.
    if (!o.isFolderTransfer() || (step.kind != StepKind::Store && step.kind != StepKind::Retrieve))
        return;
    o.partArrived = true;
    o.arrivedFiles.append(stepPath(step));
}

void StepPlan::expand(int i)
{
    const auto &op = queue.m_ops[i];
    switch (op.kind) {
    case FTPQueue::Kind::UploadFile: {
        const QString folder = remoteFolder(op.remotePath);
        // With no slash in the path there is no Cwd, and the file goes to the current folder.
        if (!folder.isEmpty())
            steps.append({ StepKind::Cwd, i, folder });
        steps.append({ StepKind::Store, i, remoteName(op.remotePath), op.localPath });
        break;
    }
    case FTPQueue::Kind::UploadFolder:
        steps.append({ StepKind::LocalList, i, op.remotePath, op.localPath });
        break;
    case FTPQueue::Kind::DownloadFile: {
        Step get { StepKind::Retrieve, i, op.remotePath, op.localPath };
        get.size = op.size;
        steps.append(get);
        break;
    }
    case FTPQueue::Kind::DownloadDirectory:
        // The local folder is made first, then the server walks in and lists. expandListing
        // replaces that List with what it found.
        steps.append({ StepKind::LocalFolder, i, op.remotePath, op.localPath });
        steps.append({ StepKind::Cwd, i, op.remotePath });
        steps.append({ StepKind::List, i, op.remotePath, op.localPath, false, ListPurpose::Download });
        break;
    case FTPQueue::Kind::Delete:
        if (op.isFolder) {
            // The List here asks for all files (flag true), and the contents it finds are placed
            // before the Rmd, so the folder is emptied before its removal.
            steps.append({ StepKind::Cwd, i, op.remotePath });
            steps.append({ StepKind::List, i, op.remotePath, QString(), true, ListPurpose::Delete });
            steps.append({ StepKind::Rmd, i, op.remotePath });
        } else {
            steps.append({ StepKind::Dele, i, op.remotePath });
        }
        break;
    case FTPQueue::Kind::ListFiles:
        if (!op.remotePath.isEmpty())
            steps.append({ StepKind::Cwd, i, op.remotePath });
        steps.append({ StepKind::List, i, QString(), QString(), op.isFolder, ListPurpose::Show });
        break;
    case FTPQueue::Kind::CreateDirectory:
        steps.append({ StepKind::Mkd, i, op.remotePath });
        break;
    case FTPQueue::Kind::Login:
        break;
    }
}

// The front LocalList step gives way to the folder's Mkd and its contents in listed order. Links,
// other kinds of entry, and names with control characters are only recorded as failures.
void StepPlan::expandLocalFolder(const Step &step, const QList<LocalEntry> &entries)
{
    auto &o = queue.m_ops[step.op];
    QList<Step> more;
    more.append({ StepKind::Mkd, step.op, step.remote, QString(), true });
    for (const LocalEntry &e : entries) {
        const QString path = joinRemote(step.remote, e.name);
        if (e.isLink || (!e.isDir && !e.isFile)) {
            // not sent, and so named among what did not arrive
            o.failures.append(visibleName(path)
                + (e.isLink ? linkNotFollowed() : QStringLiteral(": it is not a file or a folder")));
            continue;
        }
        if (!hasNoControlChars(e.name)) {
            o.failures.append(visibleName(path) + QStringLiteral(": ") + controlCharacterReason());
            continue;
        }
        if (e.isDir) {
            more.append({ StepKind::LocalList, step.op, path, e.path });
        } else {
            // Each file gets its own Cwd, because a subfolder listed before it expands in front of
            // it and leaves the server inside that subfolder.
            more.append({ StepKind::Cwd, step.op, step.remote });
            Step store { StepKind::Store, step.op, e.name, e.path };
            store.folder = step.remote;
            more.append(store);
        }
    }
    if (!steps.isEmpty())
        steps.removeFirst();
    // Prepending from the last keeps more at the front in its own order: [Mkd, Cwd, Store] ends up
    // as Mkd, Cwd, Store ahead of the rest.
    for (qsizetype k = more.size() - 1; k >= 0; --k)
        steps.prepend(more[k]);
}

// The front List step is replaced by what the listing holds. For a download, each subfolder adds
// its LocalFolder, Cwd and a deeper List, and each file a Retrieve with its listed size. Otherwise
// each subfolder adds Cwd, List and Rmd, and each other entry a Dele. Download items that are
// neither file nor folder are passed over.
void StepPlan::expandListing(const Step &step, const FTPListing &listing)
{
    QList<Step> more;
    for (const FTPListItem &item : listing.items()) {
        if (item.IsLink && step.purpose == ListPurpose::Download) {
            // links are not followed: named among what did not arrive
            auto &o = queue.m_ops[step.op];
            // An operation that has already settled gets no more failures.
            if (o.result == FTPQueue::Result::NotRun)
                o.failures.append(visibleName(item.Path) + linkNotFollowed());
            continue;
        }
        if (!isSafeListedName(item.Name)) {
            auto &o = queue.m_ops[step.op];
            if (step.purpose == ListPurpose::Download && o.result == FTPQueue::Result::NotRun) {
                // that entry alone is not fetched
                o.failures.append(refusedNameEntry(item.Path, item.Name));
                continue;
            }
            // Outside a download, or once the operation has settled, a refused name fails the
            // whole operation, and the loop ends there.
            return failOp(step.op, refusedNameEntry(item.Path, item.Name));
        }
        const QString path = joinRemote(step.remote, item.Name);
        if (step.purpose == ListPurpose::Download) {
            const QString local = joinInside(step.local, item.Name);
            if (item.IsDirectory) {
                // Each deeper List carries a depth one more than its parent's, so folders reached
                // at mostFolderDepth are recorded and not entered.
                if (step.depth >= mostFolderDepth) {
                    auto &o = queue.m_ops[step.op];
                    if (o.result == FTPQueue::Result::NotRun)
                        o.failures.append(visibleName(path)
                            + QStringLiteral(": it lies more than %1 folders deep, which is not followed.")
                                  .arg(mostFolderDepth));
                    continue;
                }
                Step list { StepKind::List, step.op, path, local, false, ListPurpose::Download };
                list.depth = step.depth + 1;
                more.append({ StepKind::LocalFolder, step.op, path, local });
                more.append({ StepKind::Cwd, step.op, path });
                more.append(list);
            } else if (item.IsFile) {
                Step get { StepKind::Retrieve, step.op, path, local };
                get.size = qint64(item.Size);
                more.append(get);
            }
        } else if (item.IsDirectory) {
            more.append({ StepKind::Cwd, step.op, path });
            more.append({ StepKind::List, step.op, path, QString(), true, ListPurpose::Delete });
            more.append({ StepKind::Rmd, step.op, path });
        } else {
            more.append({ StepKind::Dele, step.op, path });
        }
    }
    if (!steps.isEmpty())
        steps.removeFirst();
    for (qsizetype k = more.size() - 1; k >= 0; --k)
        steps.prepend(more[k]);
    // The operation settles here when the listing left nothing of it to run, for example an empty
    // folder that was the last of it.
    settleIfEnded(step.op);
}

void StepPlan::abortSteps(bool all)
{
    // The files stored and not yet confirmed keep their operations open: the abort asks
    // their sizes once the server is back in step.
    if (!steps.isEmpty() && steps.front().kind == StepKind::Confirm)
        steps.removeFirst();
    // The front step's operation is the one running. It and every step of it, its return home
    // included, are dropped.
    const int current = steps.isEmpty() ? -1 : steps.front().op;
    if (current >= 0) {
        auto &o = queue.m_ops[current];
        o.result = FTPQueue::Result::Aborted;
        o.error = QStringLiteral("Cancelled.");
        o.interrupted = o.begun;
        steps.erase(
            std::remove_if(steps.begin(), steps.end(), [current](const Step &s) { return s.op == current; }),
            steps.end());
    }
    // With all, operations still awaiting a file's size stay open so that the confirmation can
    // settle them. Every other operation not yet settled is aborted.
    if (all) {
        steps.clear();
        for (int op = 0; op < queue.m_ops.size(); ++op) {
            auto &o = queue.m_ops[op];
            if (o.result == FTPQueue::Result::NotRun
                && std::none_of(
                    toConfirm.begin(), toConfirm.end(), [op](const Stored &f) { return f.step.op == op; })) {
                o.result = FTPQueue::Result::Aborted;
                o.error = QStringLiteral("Cancelled.");
                o.interrupted = o.begun;
            }
        }
    }
}

} // namespace marlow2::ftp
