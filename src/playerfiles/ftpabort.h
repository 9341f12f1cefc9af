#pragma once

// ftp::Abort: the FTP client's Cancel of its running work. The running operation (or every
// one left) is marked cancelled and its steps dropped; the server is brought back in step
// and into the folder the work started in while a download's part file is removed; the abort
// ends once both have answered: AbortSuccess, then the completion (or the next operation).
// A server that has not answered within FTPSocket::abortWait() is given up.

#include <QTimer>

#include <functional>

namespace marlow2 {
class FTPSocket;
}

namespace marlow2::ftp {

class QueueRun;
class Session;
class TransferDriver;

class Abort
{
public:
    struct Reports
    {
        // The server has not answered the abort in time: the connection ends.
        std::function<void()> unanswered;
    };

    Abort(FTPSocket *owner, Session &session, QueueRun &run, TransferDriver &transfer, Reports reports);
    Abort(const Abort &) = delete;
    Abort &operator=(const Abort &) = delete;

    // Stops the running operation (all: the rest of the queue too); AbortSuccess at once when
    // nothing runs.
    void start(bool all);
    // The abort's wait is over (the connection is closed).
    void stop() { m_wait.stop(); }

private:
    void unanswered();
    void ends();

    FTPSocket *q;
    Session &m_session;
    QueueRun &m_run;
    TransferDriver &m_transfer;
    Reports m_reports;
    QTimer m_wait; // runs from an abort until the server has answered it
    // the server has answered the abort; the part file of its download is gone
    bool m_serverBack = false;
    bool m_localGone = false;
    bool m_all = true;
};

} // namespace marlow2::ftp
