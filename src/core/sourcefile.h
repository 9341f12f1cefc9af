#pragma once

// What a file to be sent is, in one place for every list that sends files (the deploy list,
// a deployment, an export, an import and an upload): a regular file, after symbolic links,
// of the kind its list accepted. Anything else is named by its true reason and is neither
// sent nor counted. And whether a file is still the one that was taken: its device, inode,
// size, modification time and change time. A rewrite in place that keeps the size and puts
// the modification time back still moves the change time, which no program can set; what
// no check of these can see is a change within one tick of a coarse file-system clock.
//
// Every call here asks the file's medium: never on the GUI thread.

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>
#include <sys/types.h>

namespace marlow2 {

enum class SourceFault {
    None,
    Missing, // nothing at the path (or a folder on the way is gone)
    Folder,
    Pipe,
    Device,
    Socket,
    Other, // anything else that is not a regular file
    Empty, // 0 bytes where the list accepts no empty file
    TooLarge, // larger than the file's format ever is
    Unreadable, // the system refused to tell, or to read (code holds why)
};

struct SourceJudgement
{
    SourceFault fault = SourceFault::None;
    int code = 0; // the system's error number of Unreadable

    bool sendable() const { return fault == SourceFault::None; }
    // What is wrong, to follow the file's name: "is a folder", "is empty", "could not be
    // read: Permission denied". Empty when nothing is.
    QString reason() const;
};

// Whether an empty file is sent. A track's media file never is: a player takes an empty file
// for a broken one, so the deploy list shows it as missing.
enum class EmptyFiles { Refused, Sent };

// The judgement of a file by its type and size as the system gives them.
SourceJudgement judgeSource(mode_t mode, qint64 size, EmptyFiles empty);
// The judgement of a file that could not be opened or read, by the system's error number:
// gone (or a folder on the way is), a folder, else unreadable with that error.
SourceJudgement judgeSourceError(int code);
struct SourceIdentity;
// The judgement of the file at path, after symbolic links (stat), and what the system told
// of it (when identity is given). Whether its bytes can be read is left to what reads them.
SourceJudgement judgeSourceAt(const QString &path, EmptyFiles empty, SourceIdentity *identity = nullptr);

// A file as it is: two of these differ when it was replaced, or written to, since.
struct SourceIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    quint32 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    quint32 changedNanoseconds = 0;

    bool operator==(const SourceIdentity &) const = default;
};

// 0, or the system's error number. The file's own file system is asked, not what this
// computer kept of it: a share's file may have been changed by another computer.
int sourceIdentityOf(int fd, SourceIdentity *identity);
int sourceIdentityAt(const QString &path, SourceIdentity *identity);

// The end of a file read from its first byte to its end: whether the bytes read are the
// file whole as it was when opened. They are not when the file (by its descriptor fd, and,
// when path is given, what stands at path now) is not what it was then (opened), or when
// their number is not the size it had then: a file cut short and written back, or grown
// and cut back, within one tick of a coarse file-system clock, or on a file system whose
// times and size tell of another file than the one read. code is the system's error number
// when the file could not be asked (the bytes are then not known to be whole).
struct SourceReadEnd
{
    bool whole = false;
    int code = 0;
};
SourceReadEnd judgeSourceReadEnd(
    int fd, const SourceIdentity &opened, qint64 bytesRead, const QString &path = {});

// No limit to a file's size.
inline constexpr qint64 kAnySourceSize = std::numeric_limits<qint64>::max();

// The one way a file is opened to be read, by every reader of a file this program or a
// player wrote and by what sends a file (a copy, an upload): a regular file after symbolic
// links, of at most maxSize bytes. What the path names is judged first, so that a pipe, a
// device or a folder is never opened; then it is opened without waiting (O_NONBLOCK: a pipe
// or a device put in its place meanwhile neither waits for a writer nor blocks a read), and
// what was opened is judged again by its own descriptor (fstat) before O_NONBLOCK is
// cleared. The descriptor, for the caller to close; or -1 with judgement saying why (Missing
// when nothing is there). identity, when given, is what the opened file was.
int openSourceFile(const QString &path, qint64 maxSize, EmptyFiles empty, SourceJudgement *judgement,
    SourceIdentity *identity = nullptr);

// The file at path as a list of files to send judges it: opened as its copy or upload will
// open it (so a file that cannot be read is said as such when it is listed), then let go.
// Every list of files to send looks at its files through this one check.
SourceJudgement judgeSourceByOpening(const QString &path, EmptyFiles empty, SourceIdentity *identity = nullptr);

// The whole file at path, opened as above (an empty file is read): its bytes, or nothing
// with judgement (when given) saying why. A file that grows past maxSize while it is read is
// TooLarge; a read that fails is Unreadable with the system's error.
std::optional<QByteArray> readSourceFile(const QString &path, qint64 maxSize, SourceJudgement *judgement = nullptr);

// A refusal as a sentence that names the file: "/home/a/SCHEDULE.INI is a pipe."
QString refusalSentence(const QString &path, const SourceJudgement &judgement);

// The file of a list's row that was not taken when the list was built, in the row's own words,
// which every report of that row (a deployment's, an upload's) repeats after the row's name:
// "file missing", "file is a folder", "file could not be read: Permission denied".
QString listedFileFault(const SourceJudgement &judgement);

// A file that cannot be sent as it is read for sending (a copy, an import, an upload), naming
// the file read, since the row that reports it may name another (the file's name on the
// target): "the source ( /media/a.mpg ) is a folder". reason is as SourceJudgement::reason()
// gives it ("could not be read: Input/output error").
QString sourceRefusal(const QString &path, const SourceJudgement &judgement);
QString sourceRefusal(const QString &path, const QString &reason);

} // namespace marlow2
