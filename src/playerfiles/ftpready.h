#pragma once

// The questions that the player-file page's work asks of the connection before it starts,
// and the message for work the connection did not take.

namespace marlow2 {

class Window1;

// True when the connection is open and free for new work; otherwise a message says why.
bool ftpConnectionReady(Window1 *w);
// The message for work the connection did not take, by its last refusal.
void reportFtpRefusal(Window1 *w);

} // namespace marlow2
