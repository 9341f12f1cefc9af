#pragma once

// CopyEngine: copies files in order off the GUI thread, through the file API in chunks
// (copy_file_range where the kernel can, read/write otherwise), each to a temporary name
// in its target folder that is renamed to the final name only when every byte is there.
// With more than one worker, small files are copied side by side (creating and renaming
// them costs more than their bytes); a large file is always copied alone. Each file's data
// is synced to the medium before its rename, so a card pulled out later never holds a short
// file under a final name; small files are synced in groups, with one flush of each file
// system a group touched (each file on its own where no such flush reaches the medium, a
// file system run by a FUSE server; fileFinished follows when a file's group is synced),
// and each one's write-back starts as it is written. A large file's write-back, its sync and its rename are
// done by a thread of the run's own while the copy goes on with its next chunk and the next
// file, so that the copy never waits for the medium while the medium waits for the copy; and
// a large file's source is asked of its disk well ahead of the copy (kReadAhead).
// Progress, cancel and the result of each file are reported by signals on the thread that
// owns the engine. No shell and no subprocess: a path is only ever a path.
//
// The threads of a run: the run's own thread (a MediumTask, core/mediumtask.h) is its first
// worker and starts the others, and the write-back thread when a file is large, which it joins
// before it ends; it makes them all before any file starts, and a run that cannot have one of
// them copies nothing, each file failing for want of a thread. What the workers
// share is one Run (copyrun.h), the task itself, touched only through its steps, each
// under its one lock: take the next file (in order; a large one alone), release it, add to
// the progress, begin a file's temporary or its final name (refused once cancelled), settle a
// file's result (a result that stops the run stops it first). What the run was given when it
// started (the jobs, the rule, the workers, the chunk size, the opener and the sync calls)
// never changes while it goes on; the sizes of the sources are read by the run's thread
// before its workers start. The small files written whole wait for their sync and rename in
// one group of the run's, under a lock of its own, which the worker that fills it (or whose
// file failed) takes and commits; what is left in it when the last worker has ended, the
// run's thread commits. The write-back thread (WriteBack, copywriteback.h) takes its steps
// from a queue under a lock of its own, in the order they were handed over. The threads
// reach the engine only through the task's answers, which the owner's thread takes while the
// run is wanted, in the order they were told (those told while earlier ones wait are taken
// together, a few dozen at a time); the engine never waits for them: its end, or abandon(),
// drops the run, whose threads then end on their own once the medium answers (counted
// meanwhile in mediumThreadsRunning()).
// The medium's sync (syncMedium) is a task of its own too.
//
// Only regular files are copied (core/sourcefile.h): a folder, a device, a pipe, a missing
// file, or an empty one where the job takes none, fails as a source with its own reason, and
// so does a source that changed while it was read (its change time included). A source's failure names the source by its path, so that it is never
// taken for the target's; a target's is the system's reason alone. An existing file of the
// final name is replaced, unless it is a link or a file the run wrote itself (TargetFolder). A failed copy leaves nothing under the final name that was not
// there before, and no temporary file behind but one the medium would not let go, which its
// result names (CopyResult::leftBehind). After Cancel the run begins no file and gives
// no file its final name: the files written and not yet renamed are removed with the one
// under way (as soon as the medium answers), so what was under its final name when Cancel
// was clicked is what the run leaves.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/mediumtask.h"
#include "core/sourcefile.h"
#include "core/targetfolder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace marlow2 {

struct CopyJob
{
    QString source; // the file to copy
    QString destination; // the full path the copy is to have
    EmptyFiles empty = EmptyFiles::Sent; // whether an empty source is copied
    // The folder chosen, when destination lies below it: no link inside it is written
    // through (a link in place of a folder on the way fails the file, naming the link).
    // Empty: the destination's folder is taken as it is. Either way the file is made and
    // renamed through that folder's door (TargetFolder), and a link in its own place fails it.
    QString within = {};
};

struct CopyResult
{
    enum Status { NotRun, Copied, SourceFailed, TargetFailed, Cancelled };
    Status status = NotRun;
    QString error; // why, for the operator (empty when copied)
    int code = 0; // the system's error number of a failure (0 when copied or unknown)
    qint64 bytes = 0; // bytes copied
    // The temporaries of this file that the medium would not let go (a card turned
    // read-only, one pulled out), by their paths: whatever stopped the file (a failure, a
    // source that changed, a cancel), each one still there is named here, and none that went.
    QStringList leftBehind;
};

class CopyEngine : public QObject
{
    Q_OBJECT
public:
    // What ends a run early. A source that is missing or unreadable never does, nor does a
    // name the target refuses for that file alone (EINVAL, ENAMETOOLONG, a folder in the
    // way); under StopOnTargetFailure a target failure that no later file can escape does
    // (see stopsEveryLaterFile).
    enum StopRule { StopOnTargetFailure, ContinueOnFailure };

    // True for a target failure that every later file would meet too: no space left, a
    // read-only file system, or a target folder that is not a writable folder.
    static bool stopsEveryLaterFile(const CopyResult &result, const QString &destination);
    // The temporary name a copy is written under beside finalPath: hidden, unique, and never
    // longer (in bytes or characters) than the final name allows.
    static QString temporaryNameFor(const QString &finalPath, quint64 unique);
    // True for a name of the form temporaryNameFor gives. A run removes the regular files of
    // such names that it finds in the folders it writes and that no running program holds:
    // what an earlier run left behind when its medium was pulled out or the program ended
    // mid-copy, never a live temporary of another run (TargetFolder).
    static bool isTemporaryName(const QString &fileName);

    explicit CopyEngine(QObject *parent = nullptr);
    // Abandons a running copy and a sync of the medium still going on: neither is waited for.
    ~CopyEngine() override;

    // Starts copying jobs in order. False (and nothing starts) while a run is going on.
    // A target failure that stops the run lets a file another worker has begun finish.
    bool start(const QList<CopyJob> &jobs, StopRule rule = StopOnTargetFailure);
    // Asks the running copy to stop after its current chunk; finished(true) follows once its
    // threads are done with the medium.
    void cancel();
    // Cancels the running copy and lets it go: results() holds at once what it had done when
    // cancelled (each file whose final name was given, or failed), the engine may start
    // again, and no signal of that run follows. Returns the files whose rename was under way
    // then: the medium may still give them their final names.
    QList<int> abandon();
    bool isRunning() const { return static_cast<bool>(m_run); }

    // The results of the last run's jobs, once it has finished.
    const QList<CopyResult> &results() const { return m_results; }
    int copiedCount() const;

    // Opens the file the bytes of finalPath are written to, returning its descriptor (or
    // -1 with errno set) and the temporary path to rename or remove (empty: nothing to
    // rename or remove). Tests replace it to write into /dev/full.
    using TargetOpener = std::function<int(const QString &finalPath, QString *temporaryPath)>;
    void setTargetOpener(TargetOpener opener) { m_opener = std::move(opener); }

    // The calls that put written data on the medium, each returning 0, or -1 with errno set,
    // as the system's calls do. Tests replace them: a sync that fails, is refused or blocks,
    // and files that lie on two file systems.
    struct SyncCalls
    {
        std::function<int(int fd)> data; // a copied file's data, before its rename (fdatasync)
        std::function<int(int fd)> whole; // a file or a folder, its names too (fsync)
        // Every file of the file system holding fd (syncfs); refused (EOPNOTSUPP) where syncfs
        // would not reach the medium, a file system run by a FUSE server: its files are then
        // synced one by one.
        std::function<int(int fd)> fileSystem;
        // Which file system holds the file at path, open as fd (its device number): the
        // files of one file system are synced together.
        std::function<quint64(int fd, const QString &path)> fileSystemOf;
    };
    static SyncCalls systemSyncCalls();
    void setSyncCalls(SyncCalls calls) { m_calls = std::move(calls); }

    // Puts what a run wrote on the medium, on a thread of its own (a MediumTask): the
    // file system of each folder is synced whole, once for each file system; where that is
    // refused (EPERM, EACCES, ENOSYS, EOPNOTSUPP, EINVAL) each folder and each file is synced
    // on its own instead, as the copy does for a group of files. mediumSynced follows, unless
    // abandonMediumSync or another syncMedium came first. Nothing ever waits for that
    // thread: a medium that hangs holds it alone, never the caller or the engine's end.
    // A folder or file that is a link fails (ENOTDIR, ELOOP), except the folder chosen,
    // which is synced as it was chosen: the operator's link to a folder is followed.
    void syncMedium(const QStringList &folders, const QStringList &files, const QString &chosen = QString());
    // mediumSynced's error when the sync could not be started for want of a thread.
    static constexpr int noThread = -1;
    // The result of the sync going on is no longer wanted.
    void abandonMediumSync();

    // The names the run's threads are started under (core/threadstart.h): the workers beside
    // the run's own thread, and the write-back of its large files.
    static constexpr const char *workerThread = "copy worker";
    static constexpr const char *writeBackThread = "copy write-back";

    // How many files may be copied at once (1 to 4; 1 unless set). Only files of at most
    // kSmallFile bytes are copied side by side.
    void setWorkers(int workers) { m_workers = qBound(1, workers, 4); }
    static constexpr qint64 kSmallFile = qint64(8) << 20;
    // The written small files are synced and renamed in groups of kGroupBytes, or of
    // groupFilesFor(workers) files (each holds a file open until then): at least this many
    // for each worker, and up to kGroupFilesMost where the process may hold that many open.
    static constexpr size_t kGroupFiles = 128;
    static constexpr size_t kGroupFilesMost = 8192;
    static size_t groupFilesFor(int workers);

    // The record of the files written in the run they belong to, for the runs started from
    // now on (an export's media and its other files are one run): none of them is replaced
    // by a later file of the run. Empty: each run has its own.
    void setWrittenThisRun(std::shared_ptr<WrittenThisRun> written) { m_written = std::move(written); }
    // The folders chosen, open for the run they belong to (an export's, an import's): a job's
    // folder is opened from its within's, never from that path again. Empty: none.
    void setChosenFolders(std::shared_ptr<ChosenFolders> chosen) { m_chosen = std::move(chosen); }

    // Chunk size of each copy step (bytes); tests may make it small.
    void setChunkSize(qint64 bytes) { m_chunk = bytes > 0 ? bytes : m_chunk; }

Q_SIGNALS:
    void fileStarted(int index, qint64 size);
    // Bytes done of the file at index, and bytes done of the whole run out of its total
    // (the sizes of the sources as they were at the start).
    void progress(int index, qint64 fileDone, qint64 allDone, qint64 allTotal);
    void fileFinished(int index, const marlow2::CopyResult &result);
    // After the last file, after a target failure that stops the run, or after cancel.
    void finished(bool cancelled);
    // The end of syncMedium: the first file or folder that could not be put on the medium,
    // with the system's error number (noThread when no thread could be made to sync with), or
    // an empty path and 0 when everything is there.
    void mediumSynced(const QString &path, int error);

private:
    class Run;
    class WriteBack;
    struct Written;
    // Starts the write to the medium of length bytes at offset of the file open as fd.
    using StartWrite = std::function<void(int fd, qint64 offset, qint64 length)>;
    static constexpr qint64 kGroupBytes = qint64(512) << 20;
    // The open files a run asks the system to allow the program (its soft limit raised as
    // far as this, within the hard limit).
    static constexpr quint64 kOpenFilesWanted = 2 * kGroupFilesMost + 1024;
    // How much of a large source is asked of its disk at a time, ahead of the copy.
    static constexpr qint64 kReadAhead = qint64(128) << 20;

    // One worker's loop: takes files from run until none is left for it, copies each and
    // commits them in groups (or, once cancelled, removes them); the last group is left to
    // the run's thread.
    static void work(Run &run, WriteBack &writeBack);
    // Puts a worker's group of written files on the medium and renames each into place,
    // reporting each one's result; the group is empty afterwards. Once the run is cancelled
    // the files of the group are removed instead.
    static void commitGroup(Run &run, std::vector<Written> &group);
    // Settles file index's result in run and reports it.
    static void finish(Run &run, int index, const CopyResult &result);
    // The end of run's threads, on the owner's thread.
    void runEnded(Run *run);

    // Copies one file on the calling thread (a worker of the run). A file written whole is
    // left open in written for commitFile; a failure or a cancel leaves nothing behind, and
    // once *cancel is set no temporary is made. A source that another program changed while
    // it was copied (its size or its modification time after the copy is not what it was
    // before, or the bytes read are not its size) is copied again once, its first copy
    // dropped; if it changes again it fails as a source, "changed while it was copied", and
    // nothing of it gets a final name. A dropped copy is told to startWrite as
    // startWrite(-1, 0, 0): its chunks need no write-back any more.
    static CopyResult copyFile(const CopyJob &job, const std::shared_ptr<const TargetFolder> &folder,
        const std::atomic<bool> *cancel,
        const std::function<void(qint64)> &progress, const StartWrite &startWrite, qint64 chunk,
        const TargetOpener &opener, Written *written);
    // One copy of copyFile's; *changed is set (and nothing left behind) when the source
    // changed while it was copied.
    static CopyResult copyOnce(const CopyJob &job, const std::shared_ptr<const TargetFolder> &folder,
        const std::atomic<bool> *cancel,
        const std::function<void(qint64)> &progress, const StartWrite &startWrite, qint64 chunk,
        const TargetOpener &opener, Written *written, bool *changed);
    // Syncs a written file (unless its file system was synced with it), closes it and
    // renames it to its final name; a failure of any of these removes it and fails the file,
    // and a cancel of run before the rename removes it as cancelled.
    static CopyResult commitFile(Run &run, Written &written, bool synced);
    // Closes and removes a written file that is not to take its name: its path when the
    // medium would not let it go, else empty.
    static QString discardWritten(Written &written);

    QList<CopyResult> m_results;
    TaskHandle<Run> m_run; // the run going on, shared with its threads
    TargetOpener m_opener;
    SyncCalls m_calls;
    std::shared_ptr<WrittenThisRun> m_written;
    std::shared_ptr<ChosenFolders> m_chosen;
    qint64 m_chunk = qint64(16) << 20;
    int m_workers = 1;
    // The sync of the medium whose result is wanted.
    TaskHandle<MediumTask<CopyEngine>> m_mediumSync;
};

} // namespace marlow2

Q_DECLARE_METATYPE(marlow2::CopyResult)
