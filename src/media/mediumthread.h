#pragma once

// Threads that ask a medium something (a volume's size, a folder's entries, whether a file
// is there). A medium that does not answer (a hung card reader, a stale network share, a
// stuck FUSE file system) holds such a thread until it answers, which may be never: nothing
// waits for these threads, the program's end included.

#include <functional>

namespace marlow2::media {

// Runs work on a thread of its own that nothing joins. False, and work not run, when no
// thread could be made.
bool runOnMediumThread(std::function<void()> work);

// The threads of runOnMediumThread() that have not returned yet, and other work that may
// wait on a medium (MediumWork) that has not ended.
int mediumThreadsRunning();

// Counts the work of its life among mediumThreadsRunning(), for work on a thread of another
// kind (a pool's) that may wait on a medium.
class MediumWork
{
public:
    MediumWork();
    ~MediumWork();
    MediumWork(const MediumWork &) = delete;
    MediumWork &operator=(const MediumWork &) = delete;
};

} // namespace marlow2::media
