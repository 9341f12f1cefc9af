#pragma once

// The end of a program's main(), once its objects have gone: when a thread may still wait on
// a medium (mediumThreadsRunning(), core/mediumtask.h), the process ends here at once with
// status, without the exit handlers, which would run while such a thread may still wake, or
// wait for it to stop (a leak checker stops every thread first). Otherwise status is
// returned, for main() to return.

namespace marlow2 {

int endLeavingMediumThreads(int status);

} // namespace marlow2
