#pragma once

// A movie's file as its multimedia player reads it: the player's back end reads its device on
// the GUI thread, so that thread must never read the file itself (a page not yet in memory is
// a wait on the disk, long while the disk is busy). A thread of its own reads the file in
// pieces into memory, those the player asks for first and then those ahead of where it reads;
// the device the player is handed only copies read pieces. The memory held is bounded:
// pieces far from where the player reads make room for new ones.
//
// A read whose pieces are not in yet (the player jumped to another part of the file, or the
// reader was kept from running by a busy machine) takes the bytes from the system's cache of
// the file where it holds them all, and else waits for the pieces briefly (missWaitMs), then
// tries the cache once more; one that is still not answered then finds no data, which ends the
// movie there rather than holding the window. The cache is only copied from: what it does not
// hold is never waited for on the player's side. The file is read from this computer's own disk
// (or from a local copy of a movie on a medium that may stop answering), where a piece takes
// milliseconds.

#include <QIODevice>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace marlow2::media {

// Whether the file open on fd lies on this computer's own disk: a local file system on a disk
// that is neither removable (a card, a USB drive, a disc) nor reached over a network or through
// a FUSE file system (which may be either). Asks the system: never on the GUI thread.
bool onOwnDisk(int fd);

class ReadAhead
{
public:
    // A brief wait for pieces not read yet, well within a frame of the window's.
    static constexpr int missWaitMs = 40;

    // Takes fd (open for reading; closed with the last holder), of size bytes, read in pieces of
    // at most memory / 64 bytes (1 MiB for 64 MiB), holding at most memory bytes of it.
    ReadAhead(int fd, qint64 size, qint64 memory);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    qint64 size() const { return m_size; }
    int descriptor() const { return m_fd; }

    // The reader's thread. Reads the pieces at the file's start and end, where a player looks
    // first; false with the system's error number when the file cannot be read.
    bool readEnds(int *error);
    // Reads what is asked, then ahead of where the player reads, until end().
    void run();

    // Any thread: the bytes read from the file so far, all told.
    qint64 bytesRead() const;

    // The player's side (the GUI thread). Copies length bytes at pos into data (fewer at the
    // file's end) as they are read, or from the system's cache of the file, waiting at most
    // waitMs for them all; the bytes copied, or 0 when they are neither read nor cached by
    // then, the file could not be read there, or pos is at the end. Never a part: the back end takes a short read for a whole one.
    qint64 copy(qint64 pos, char *data, qint64 length, int waitMs);
    // The player reads from pos next: its pieces are read first.
    void expect(qint64 pos);
    // The player has let the file go: the reader ends.
    void end();

private:
    qint64 pieceCount() const { return (m_size + m_piece - 1) / m_piece; }
    // Under the lock: the next piece to read, or -1 for none now.
    qint64 nextPiece() const;
    // Under the lock: makes room for one piece more, if it can; false when every piece held is
    // wanted.
    bool makeRoom();
    bool readPiece(qint64 index, std::unique_lock<std::mutex> &lock);
    // Any thread, without the lock: copies length bytes at pos from the system's cache of the
    // file; false where a page of them is not in the cache (nothing is read from the disk then).
    bool copyCached(qint64 pos, char *data, qint64 length) const;

    const int m_fd;
    const qint64 m_size;
    const qint64 m_piece;
    const int m_capacity; // pieces held at most
    const int m_ahead; // pieces read ahead of where the player reads
    bool m_inMemory = false; // the file lies on a file system of memory (no disk behind it)
    void *m_map = nullptr; // the file mapped, to ask which of its pages are cached (copyCached)

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<qint64, std::vector<char>> m_pieces;
    std::map<qint64, quint64> m_lastUse;
    quint64 m_uses = 0;
    std::vector<qint64> m_asked; // pieces a read waits for, first first
    qint64 m_at = 0; // the piece the player reads
    qint64 m_bytesRead = 0;
    int m_error = 0;
    bool m_ended = false;
};

// The random-access device a multimedia player is handed for a movie read ahead: it reads no
// file, only what the reader has read. Its end ends the reader.
class ReadAheadDevice : public QIODevice
{
public:
    explicit ReadAheadDevice(std::shared_ptr<ReadAhead> file);
    ~ReadAheadDevice() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file->size(); }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<ReadAhead> m_file;
};

} // namespace marlow2::media
