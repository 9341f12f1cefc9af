#pragma once

// A pipe in a file's place (made with mkfifo), and a reading of it that must not wait for a
// writer. The reading runs on a thread of its own; one that waits on the pipe (in its open
// or in a read) is let go once a generous bound has passed, by the pipe's other end opened
// and closed at once, and counts as having waited. The bound only ends a faulty reading's
// wait: a sound one never comes near it, whatever the machine's load.

#include <QFile>
#include <QString>

#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marlow2::test {

inline bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// What read gave, or nothing when it waited on the pipe at pipe.
template<typename Read>
std::optional<std::invoke_result_t<Read>> readWithoutWaiting(const QString &pipe, Read read)
{
    using Result = std::invoke_result_t<Read>;
    std::packaged_task<Result()> task(std::move(read));
    std::future<Result> result = task.get_future();
    std::thread thread(std::move(task));
    const bool answered = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // A writer that comes and goes: an open that waits returns, a read then finds the end.
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    thread.join();
    if (!answered)
        return std::nullopt;
    return result.get();
}

} // namespace marlow2::test
