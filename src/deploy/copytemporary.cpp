// A copy's temporary file, from its making through the door to its final name or its
// removal: the bytes written into it, its sync, and its rename.

#include "core/safefile.h"
#include "core/targetfolder.h"
#include "core/visiblename.h"
#include "deploy/copyrun.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace marlow2 {

namespace {

// Removes a temporary that is not to take its name: empty, or its path when it may still be
// on the medium (a card that turned read-only keeps it; one pulled out or gone may), so that
// every unfinished file left is named.
QString removeTemporary(const TargetFolder *folder, const QString &temporary)
{
    if (temporary.isEmpty() || !folder)
        return QString();
    const int error = folder->remove(temporary);
    return error == 0 || error == ENOENT ? QString() : folder->pathOf(temporary);
}

// The number of the next copy's file to be opened (Written::opened).
std::atomic<quint64> nextOpened { 0 };

// Adds a temporary the medium kept (removeTemporary's answer) to those named in result.
void keepNamed(CopyResult &result, const QString &leftBehind)
{
    if (!leftBehind.isEmpty() && !result.leftBehind.contains(leftBehind))
        result.leftBehind << leftBehind;
}

// A source's failure, naming the source: "B2.jpg - Input/output error" would read as the
// target's.
QString sourceFailure(const QString &source, int code)
{
    return sourceRefusal(source, SourceJudgement { SourceFault::Unreadable, code });
}

} // namespace

namespace copysteps {

CopyResult cancelledResult(const QStringList &keptBefore, const QString &kept)
{
    CopyResult result;
    result.status = CopyResult::Cancelled;
    result.error = QStringLiteral("Cancelled");
    for (const QString &path : keptBefore)
        keepNamed(result, path);
    keepNamed(result, kept);
    return result;
}

} // namespace copysteps

using copysteps::cancelledResult;
using copysteps::retrySync;

CopyResult CopyEngine::copyFile(const CopyJob &job, const std::shared_ptr<const TargetFolder> &folder,
    const std::atomic<bool> *cancel,
    const std::function<void(qint64)> &progress, const StartWrite &startWrite, qint64 chunk,
    const TargetOpener &opener, Written *written)
{
    // The progress of a second copy shows only once it has passed the first's: it never goes
    // back.
    qint64 shown = 0;
    const auto forward = [&](qint64 done) {
        if (done > shown) {
            shown = done;
            if (progress)
                progress(done);
        }
    };
    bool changed = false;
    CopyResult result = copyOnce(job, folder, cancel, forward, startWrite, chunk, opener, written, &changed);
    if (!changed)
        return result;
    startWrite(-1, 0, 0);
    // The first copy's temporary, if the medium kept it, is named with the second's result.
    const QStringList first = result.leftBehind;
    result = copyOnce(job, folder, cancel, forward, startWrite, chunk, opener, written, &changed);
    if (changed)
        startWrite(-1, 0, 0);
    for (const QString &kept : first)
        keepNamed(result, kept);
    return result;
}

CopyResult CopyEngine::copyOnce(const CopyJob &job, const std::shared_ptr<const TargetFolder> &folder,
    const std::atomic<bool> *cancel,
    const std::function<void(qint64)> &progress, const StartWrite &startWrite, qint64 chunk,
    const TargetOpener &opener, Written *written, bool *changed)
{
    *changed = false;
    CopyResult result;
    const auto refuse = [&](const SourceJudgement &judgement) {
        result.status = CopyResult::SourceFailed;
        result.error = sourceRefusal(job.source, judgement);
        result.code = judgement.code;
        return result;
    };
    SourceJudgement judged;
    const int in = openSourceFile(job.source, kAnySourceSize, job.empty, &judged);
    if (in < 0)
        return refuse(judged);
    SourceIdentity before;
    if (const int error = sourceIdentityOf(in, &before)) {
        ::close(in);
        result.status = CopyResult::SourceFailed;
        result.error = sourceFailure(job.source, error);
        return result;
    }

    // No temporary is made once the copy is cancelled.
    if (cancel && cancel->load()) {
        ::close(in);
        return cancelledResult();
    }
    QString temporary;
    QString why;
    const QString finalName = QFileInfo(job.destination).fileName();
    int out = -1;
    if (opener) {
        out = opener(job.destination, &temporary);
        temporary = temporary.isEmpty() ? QString() : QFileInfo(temporary).fileName();
    } else if (!folder->isOpen()) {
        // A link in place of a folder on the way is named; any other failure is the system's.
        const FolderWithin &opened = folder->opened();
        if (!opened.link.isEmpty())
            why = linkRefusal(opened.link);
        errno = opened.error;
    } else if (folder->isLink(finalName)) {
        // Refused before a byte is written; one put there later is refused at the rename.
        why = linkNotWrittenThrough();
        errno = ELOOP;
    } else {
        QString kept;
        out = folder->createTemporary(finalName, false, &temporary, &kept);
        const int error = errno;
        keepNamed(result, kept);
        errno = error;
    }
    const quint64 opened = nextOpened++;
    if (out < 0) {
        const int error = errno;
        ::close(in);
        result.status = CopyResult::TargetFailed;
        result.error = why.isEmpty() ? (folder ? folder->reasonFor(error) : systemErrorText(error)) : why;
        result.code = error;
        return result;
    }

    // Removes the temporary file and returns the failure; fail closes both files first.
    auto discard = [&](CopyResult::Status status, int code) {
        keepNamed(result, removeTemporary(folder.get(), temporary));
        result.status = status;
        result.error = code ? systemErrorText(code) : QStringLiteral("Cancelled");
        if (status == CopyResult::SourceFailed)
            result.error = sourceFailure(job.source, code);
        result.code = code;
        return result;
    };
    auto fail = [&](CopyResult::Status status, int code) {
        ::close(in);
        ::close(out);
        return discard(status, code);
    };

    bool kernelCopy = true;
    QByteArray buffer;
    qint64 done = 0;
    // How far ahead the source has been asked for (a large file's only).
    qint64 askedUpTo = before.size > kSmallFile ? 0 : before.size;
    for (;;) {
        if (cancel && cancel->load())
            return fail(CopyResult::Cancelled, 0);
        // A large source is asked for well ahead of the copy, so that its disk always has
        // reads queued: with only the kernel's own read-ahead in flight, cold reads of a large
        // file went about half as fast.
        if (askedUpTo < before.size && askedUpTo < done + kReadAhead / 2) {
            ::posix_fadvise(in, askedUpTo, kReadAhead, POSIX_FADV_WILLNEED);
            askedUpTo += kReadAhead;
        }
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(chunk), 0);
            if (n < 0
                && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
                    || errno == EPERM || errno == ETXTBSY)
                && done == 0) {
                kernelCopy = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // A read failure of the source or a write failure of the target: tell
                // which by trying the source alone.
                const int error = errno;
                char probe;
                if (::pread(in, &probe, 1, done) < 0)
                    return fail(CopyResult::SourceFailed, error);
                return fail(CopyResult::TargetFailed, error);
            }
        } else {
            if (buffer.isEmpty())
                buffer.resize(int(qMin<qint64>(chunk, qint64(4) << 20)));
            n = ::read(in, buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(CopyResult::SourceFailed, errno);
            if (n > 0) {
                if (const int code = writeWhole(out, buffer.constData(), n))
                    return fail(CopyResult::TargetFailed, code);
            }
        }
        if (n == 0)
            break;
        // Its write-back starts now, so the medium is kept busy while the copy goes on and
        // the sync before the rename finds little left to write.
        if (n > 0)
            startWrite(out, done, n);
        done += n;
        result.bytes = done;
        if (progress)
            progress(done);
    }
    // The source as it is now against what it was before its first byte was read: another
    // program may have cut it short, rewritten it or written more to it meanwhile, even
    // with its size and modification time put back (its change time tells).
    const SourceReadEnd end = judgeSourceReadEnd(in, before, done);
    if (end.code)
        return fail(CopyResult::SourceFailed, end.code);
    if (!end.whole) {
        fail(CopyResult::SourceFailed, 0);
        result.error = QStringLiteral("changed while it was copied");
        *changed = true;
        return result;
    }
    ::close(in);
    result.status = CopyResult::Copied;
    written->fd = out;
    written->folder = folder;
    written->temporary = temporary;
    written->opened = opened;
    return result;
}

QString CopyEngine::discardWritten(Written &written)
{
    ::close(written.fd);
    written.fd = -1;
    return removeTemporary(written.folder.get(), written.temporary);
}

CopyResult CopyEngine::commitFile(Run &run, Written &written, bool synced)
{
    // Cancelled: nothing more is asked of the medium for it but its removal.
    if (run.cancelled()) {
        return cancelledResult(written.result.leftBehind, discardWritten(written));
    }
    const CopyJob &job = run.job(written.index);
    CopyResult result = written.result;
    const int out = written.fd;
    written.fd = -1;
    // The temporary stays locked (another run's removal of leftovers passes it over) until it
    // has its final name or is removed: the lock goes with the last descriptor of the file.
    const int keeper = ::fcntl(out, F_DUPFD_CLOEXEC, 0);
    const auto release = [keeper] {
        if (keeper >= 0)
            ::close(keeper);
    };
    auto discard = [&](int code, const QString &why = QString()) {
        keepNamed(result, removeTemporary(written.folder.get(), written.temporary));
        release();
        result.status = CopyResult::TargetFailed;
        result.error = why.isEmpty() ? systemErrorText(code) : why;
        result.code = code;
        return result;
    };
    // The data is on the medium before the name is: a rename that reached the card ahead of
    // the bytes would leave a short file under its final name.
    if (const int error = synced ? 0 : retrySync(run.setup().calls.data, out)) {
        ::close(out);
        return discard(error);
    }
    if (::close(out) != 0)
        return discard(errno);
    if (written.temporary.isEmpty()) {
        release();
        return result;
    }
    // Cancelled: the file does not take its name.
    if (!run.mayName(written.index)) {
        const CopyResult cancelled
            = cancelledResult(result.leftBehind, removeTemporary(written.folder.get(), written.temporary));
        release();
        return cancelled;
    }
    QString why;
    if (const int error
        = written.folder->replace(written.temporary, QFileInfo(job.destination).fileName(), &why))
        return discard(error, why);
    release();
    return result;
}

} // namespace marlow2
