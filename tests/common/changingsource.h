#pragma once

// Another program that writes a file while the program under test copies it, as a rule for
// TestMount::setRule: when a copy reads the file past a given offset, the file is changed in
// the backing folder, then the read is served. Each copy opens the file anew, so "every copy"
// changes it once for each open that reads that far; "the first copy" only once.
//
// The file's modification time is set back to an old time first, so that a change is seen
// however soon it follows the file's own writing.

#include "testmount.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <time.h>

namespace marlow2::test {

// Returns once the clock the file system stamps files with has moved past path's change time,
// so that a write made now gives it another one: a file system whose times are kept to a
// clock tick would otherwise give a change within the tick of the last one the same time.
inline bool waitPastChangeTime(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    for (;;) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return true;
        const timespec pause { 0, 1000000 };
        ::nanosleep(&pause, nullptr);
    }
}

class ChangingSource
{
public:
    enum class When { FirstCopy, EveryCopy, Never };
    // Written over, or cut to nothing and written anew; or written over with its size kept and
    // its modification time put back, as some tools do (only its change time moves).
    enum class How { InPlace, CutAndWritten, InPlaceTimePutBack };

    // backingPath: the file in the mount's backing folder; content(n): what the n-th change
    // writes (n from 1). With When::Never the file is not changed and the read fails with
    // failWith instead (0: served).
    ChangingSource(const QString &backingPath, qint64 offset, When when, How how,
        std::function<QByteArray(int)> content, int failWith = 0)
        : m_state(std::make_shared<State>())
    {
        m_state->path = backingPath;
        m_state->offset = offset;
        m_state->when = when;
        m_state->how = how;
        m_state->content = std::move(content);
        m_state->failWith = failWith;
        m_ready = putTimeBack(backingPath);
    }

    bool ready() const { return m_ready; }

    // The rule; it shares the changer's state and may outlive it.
    std::function<int(const TestMount::Request &)> rule() const
    {
        return [state = m_state,
                   name = QFile::encodeName(m_state->path.mid(m_state->path.lastIndexOf(u'/') + 1))](
                   const TestMount::Request &request) {
            if (request.name() != name)
                return 0;
            const std::lock_guard lock(state->mutex);
            if (request.op == TestMount::Op::Open)
                ++state->opens;
            if (request.op != TestMount::Op::Read || request.offset < state->offset)
                return 0;
            if (state->when == When::Never)
                return -state->failWith;
            if (state->changedAtOpen == state->opens
                || (state->changes > 0 && state->when == When::FirstCopy))
                return 0;
            state->changedAtOpen = state->opens;
            const QByteArray now = state->content(++state->changes);
            if (state->how == How::InPlaceTimePutBack && !waitPastChangeTime(state->path))
                return -EIO;
            QFile file(state->path);
            const auto mode = state->how == How::CutAndWritten ? QIODevice::WriteOnly | QIODevice::Truncate
                                                               : QIODevice::ReadWrite;
            if (!file.open(mode) || file.write(now) != now.size())
                return -EIO;
            file.close();
            if (state->how == How::InPlaceTimePutBack && !putTimeBack(state->path))
                return -EIO;
            state->last = now;
            return 0;
        };
    }

    // How many times the file was changed, and what the last change wrote.
    int changes() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->changes;
    }
    QByteArray last() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->last;
    }

private:
    // The file's times set to the old time that the changer started from.
    static bool putTimeBack(const QString &path)
    {
        const timespec old[2] = { { 1500000000, 0 }, { 1500000000, 0 } };
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0) == 0;
    }

    struct State
    {
        std::mutex mutex;
        QString path;
        qint64 offset = 0;
        When when = When::FirstCopy;
        How how = How::InPlace;
        std::function<QByteArray(int)> content;
        int failWith = 0;
        int opens = 0;
        int changedAtOpen = 0;
        int changes = 0;
        QByteArray last;
    };
    std::shared_ptr<State> m_state;
    bool m_ready = false;
};

// A rule for TestMount::setRule: once the file at backingPath has been opened through the
// mount, the first look at its attributes finds the file at otherPath (both in the backing
// folder) put in its place. The mount answers a look at a file by its name, the reads of an
// open file from the file opened: from then on the reader is told the other file's size and
// times (the same at each look) while it reads the bytes of the first. The rule shares its
// state and may outlive the call.
inline std::function<int(const TestMount::Request &)> swappedOnceOpen(
    const QString &backingPath, const QString &otherPath)
{
    struct State
    {
        std::mutex mutex;
        bool opened = false;
        bool swapped = false;
    };
    auto state = std::make_shared<State>();
    const QByteArray name = QFile::encodeName(backingPath.mid(backingPath.lastIndexOf(u'/') + 1));
    return [state, name, from = QFile::encodeName(otherPath), to = QFile::encodeName(backingPath)](
               const TestMount::Request &request) {
        if (request.name() != name)
            return 0;
        const std::lock_guard lock(state->mutex);
        if (request.op == TestMount::Op::Open)
            state->opened = true;
        else if (request.op == TestMount::Op::Getattr && state->opened && !state->swapped) {
            state->swapped = true;
            if (::rename(from.constData(), to.constData()) != 0)
                return -EIO;
        }
        return 0;
    };
}

} // namespace marlow2::test
