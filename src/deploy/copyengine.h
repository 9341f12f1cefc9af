#pragma once

// CopyEngine: copies files in order off the GUI thread, through the file API in chunks
// (copy_file_range where the kernel can, read/write otherwise), each to a temporary name
// in its target folder that is renamed to the final name only when every byte is there.
// With more than one worker, small files are copied side by side (creating and renaming
// them costs more than their bytes); a large file is always copied alone. Each file's data
// is synced to the medium before its rename, so a card pulled out later never holds a short
// file under a final name; the files are synced in groups (fileFinished follows when a file's
// group is synced), and each one's write-back starts as it is written. Progress, cancel and
// the result of each file are reported by signals on the thread that owns the engine. No
// shell and no subprocess: a path is only ever a path.
//
// Only regular files are copied: a folder, a device or a pipe named as a source fails as
// "not a regular file". An existing file of the final name is replaced. Cancel or a failed
// copy leaves nothing under the final name that was not there before, and no temporary
// file behind.

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QThread;

namespace marlow2 {

struct CopyJob
{
    QString source; // the file to copy
    QString destination; // the full path the copy is to have
};

struct CopyResult
{
    enum Status { NotRun, Copied, SourceFailed, TargetFailed, Cancelled };
    Status status = NotRun;
    QString error; // why, for the operator (empty when copied)
    int code = 0; // the system's error number of a failure (0 when copied or unknown)
    qint64 bytes = 0; // bytes copied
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

    explicit CopyEngine(QObject *parent = nullptr);
    // Cancels a running copy and waits for it to end.
    ~CopyEngine() override;

    // Starts copying jobs in order. False (and nothing starts) while a run is going on.
    // A target failure that stops the run lets a file another worker has begun finish.
    bool start(const QList<CopyJob> &jobs, StopRule rule = StopOnTargetFailure);
    // Asks the running copy to stop after its current chunk; finished(true) follows.
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }

    // The results of the last run's jobs (they grow as files finish).
    const QList<CopyResult> &results() const { return m_results; }
    int copiedCount() const;

    // Opens the file the bytes of finalPath are written to, returning its descriptor (or
    // -1 with errno set) and the temporary path to rename or remove (empty: nothing to
    // rename or remove). Tests replace it to write into /dev/full.
    using TargetOpener = std::function<int(const QString &finalPath, QString *temporaryPath)>;
    void setTargetOpener(TargetOpener opener) { m_opener = std::move(opener); }

    // Syncs a copied file's data (the descriptor of its temporary file) before the rename:
    // 0, or -1 with errno set, which fails the file. ::fdatasync unless replaced (tests fail it).
    using FileSyncer = std::function<int(int fd)>;
    void setFileSyncer(FileSyncer syncer) { m_syncer = std::move(syncer); }
    // Syncs the file system that holds folder (names and renames included): 0, or the
    // system's error number. syncfs unless replaced by setTargetSyncer.
    int syncTarget(const QString &folder) const;
    using TargetSyncer = std::function<int(const QString &folder)>;
    void setTargetSyncer(TargetSyncer syncer) { m_targetSyncer = std::move(syncer); }

    // How many files may be copied at once (1 to 4; 1 unless set). Only files of at most
    // kSmallFile bytes are copied side by side.
    void setWorkers(int workers) { m_workers = qBound(1, workers, 4); }
    static constexpr qint64 kSmallFile = qint64(8) << 20;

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

private:
    // A file written whole under its temporary name, still open, not yet synced or renamed.
    struct Written
    {
        int fd = -1;
        QString temporary;
        int index = 0;
        CopyResult result;
    };
    // A worker syncs and renames its written files in groups of this many files or bytes.
    static constexpr size_t kGroupFiles = 128;
    static constexpr qint64 kGroupBytes = qint64(512) << 20;

    // Copies one file on the calling thread (a worker of the run). A file written whole is
    // left open in written for commitFile; a failure or a cancel leaves nothing behind.
    static CopyResult copyFile(const CopyJob &job, const std::atomic<bool> *cancel,
        const std::function<void(qint64)> &progress, qint64 chunk, const TargetOpener &opener,
        Written *written);
    // Syncs a written file, closes it and renames it to its final name; a failure of any of
    // these removes it and fails the file.
    static CopyResult commitFile(const CopyJob &job, Written &written, const FileSyncer &syncer);
    void runJobs(StopRule rule, const QList<qint64> &sizes, qint64 total, CopyResult *results);
    void threadEnded();

    QList<CopyJob> m_jobs;
    QList<CopyResult> m_results;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel { false };
    TargetOpener m_opener;
    FileSyncer m_syncer;
    TargetSyncer m_targetSyncer;
    qint64 m_chunk = qint64(16) << 20;
    int m_workers = 1;
};

} // namespace marlow2

Q_DECLARE_METATYPE(marlow2::CopyResult)
