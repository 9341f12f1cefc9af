#pragma once

// The local side of the FTP client's transfers: the file on this computer that an upload
// reads or a download writes, and the local folders that a folder transfer reads or makes.
// Every request of a local file system runs on a medium thread of its own
// (media/mediumthread.h), never on the event loop that serves the connection: a share or a
// card that stops answering holds only that thread, and the connection can still be
// cancelled, closed or timed out. The event loop takes what the thread has read, hands it
// bytes to write, and is told (through onChange) whenever the thread has moved on.
//
// A side that is dropped (its owner's destruction) is abandoned, never waited for: its
// thread ends once the medium answers, and a download's part file is removed then.

#include "core/mediumtask.h"
#include "core/targetfolder.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace marlow2::ftp {

// A file on this computer that has not answered for this long is named in the progress.
constexpr int localPatienceMs = 2000;
// The progress's text for a file on this computer that keeps a transfer waiting.
QString waitingText(const QString &path);

// The file an upload sends, read ahead in chunks on a thread of its own: at most a few
// chunks wait for the connection. The file's size, modification time and identity are
// taken when it is opened and again when it has been read to its end; a file that differs
// then, or whose bytes read differ from its size, changed while it was read.
class UploadSource
{
public:
    UploadSource(QObject *context, const QString &path, std::function<void()> onChange);
    ~UploadSource();
    UploadSource(const UploadSource &) = delete;
    UploadSource &operator=(const UploadSource &) = delete;

    enum class State { Opening, Open, Failed };
    State state() const;
    // Open: the size when it was opened.
    qint64 size() const;
    // The next chunk read, or nothing (empty) when none waits now.
    QByteArray take();
    // A chunk taken and sent: the next chunks are read into its memory, which is in place
    // already, rather than into memory new to the process.
    void giveBack(QByteArray chunk);
    // Every byte has been read and taken.
    bool atEnd() const;
    // Read to the end: the file was not what it was when opened.
    bool changed() const;
    // Failed: the system's error number (EINVAL for what is no file), and what is wrong in
    // the source rule's words, to follow the file's name ("is a pipe", "is missing", "could
    // not be read: Input/output error").
    int errorCode() const;
    QString errorText() const;
    // Bytes read so far (taken or waiting).
    qint64 bytesRead() const;

    struct Shared;

private:
    TaskHandle<Shared> m_shared;
};

// Where a download's file goes, besides its path.
struct DownloadPlace
{
    // The folder chosen, at or above the file's folder: no link below it is written through.
    // Empty: the file's own folder.
    QString within;
    // The queue's folders chosen, open; none: within is opened for this file alone.
    std::shared_ptr<ChosenFolders> chosen;
    // Whether a file of its name there may be replaced (the operator agreed, or the name is
    // the program's own): without it, one there at the rename, come meanwhile, stays.
    bool mayReplace = true;
    // The files its download has received, which it never replaces (a card that takes
    // "a.jpg" and "A.JPG" as one name); none: its own.
    std::shared_ptr<WrittenThisRun> written;
};

// The file a download writes: under a hidden part name beside its final name, with the mode
// every new file of the program gets (0666 less the umask), renamed over the final name only
// by commit(). A download that fails, or is dropped, leaves nothing under the final name, and
// its part file is removed; one the medium keeps is named in written's leftBehind.
class DownloadTarget
{
public:
    // place: the folder chosen and what the file may replace (above); a link in place of a
    // folder on the way below the folder chosen, or of the file, fails it.
    DownloadTarget(QObject *context, const QString &finalPath, std::function<void()> onChange,
        DownloadPlace place = {});
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget &) = delete;
    DownloadTarget &operator=(const DownloadTarget &) = delete;

    enum class State { Opening, Open, Committing, Committed, Failed, Discarded };
    State state() const;
    // Room for size bytes to be read into and handed to write(): the memory of bytes
    // already written when some is spare, which is in place already, rather than memory new
    // to the process.
    QByteArray buffer(qsizetype size);
    // Queues bytes to be written (Open).
    void write(QByteArray bytes);
    // Bytes queued and not yet written.
    qint64 unwritten() const;
    // Whether fewer than queueLimit bytes wait to be written. When not, onChange is told
    // once the thread has written the queue down to half of it: the writes go on meanwhile
    // without a word to the event loop for each.
    bool hasRoom();
    static constexpr qint64 queueLimit = 1024 * 1024;
    // Every queued byte written: closes the file and gives it its final name.
    void commit();
    // The download is given up: the part file is removed (Discarded once it is).
    void discard();
    int errorCode() const;
    QString errorText() const;
    // What is told of its changes from now on, in place of onChange.
    void setOnChange(std::function<void()> onChange);
    // The files of the download it belongs to, with those of its part files the medium kept.
    const std::shared_ptr<WrittenThisRun> &written() const;

    struct Shared;

private:
    TaskHandle<Shared> m_shared;
};

// An entry of a local folder an upload sends.
struct LocalEntry
{
    QString name;
    QString path;
    bool isLink = false;
    bool isDir = false;
    bool isFile = false;
};

// The entries of a local folder in name order (links not followed), or the system's reason
// why it cannot be read. Blocks: run it on a medium thread.
struct LocalFolderRead
{
    bool ok = false;
    QString error;
    QList<LocalEntry> entries;
};
LocalFolderRead readLocalFolder(const QString &folder);

// Makes a download's local folder (with the folders above it, below within, the folder
// chosen) when missing: empty, or why it cannot be made. A link in place of any folder below
// within is refused, naming it: nothing is written through it. within is the queue's folder
// chosen, opened once through chosen (made first when missing). Blocks: run it on a medium
// thread.
QString makeLocalFolder(const QString &within, const QString &folder, ChosenFolders &chosen);

} // namespace marlow2::ftp
