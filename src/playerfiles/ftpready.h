#pragma once

// The questions that the player-file page's work asks of the connection before it starts,
// and the message for work the connection did not take.

class QWidget;

namespace marlow2 {

struct TransferState;

// True when the connection is open and free for new work; otherwise a message on parent
// says why.
bool ftpConnectionReady(QWidget *parent, const TransferState &transfers);
// The message for work the connection did not take, by its last refusal.
void reportFtpRefusal(QWidget *parent, const TransferState &transfers);

} // namespace marlow2
