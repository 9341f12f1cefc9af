#pragma once

// ftp::Session: the FTP client's connection to one server: the control connection
// (ftp::ControlConnection), the login on it (the greeting, USER, PASS, TYPE I, PWD), the
// server's current folder as last known and the folder the running work started in, and the
// two ways the client brings the server back in step: ABOR with a NOOP, and CWD to the folder
// the work started in with a PWD. It knows nothing of queues or transfers: FTPSocket decides
// what each command is for.

#include "playerfiles/ftpcontrol.h"

#include <functional>

namespace marlow2::ftp {

class Session
{
public:
    // What the session tells its owner, each from the event loop.
    struct Reports
    {
        // The login has succeeded: the current folder is known.
        std::function<void()> loggedIn;
        // The server refused the greeting, the user name or the password.
        std::function<void(const FTPResponse &reply)> loginRefused;
        // A command is about to go: what the progress shows of it (the detail given with it,
        // else the command as it may be shown).
        std::function<void(const QString &shown)> announce;
        // The control connection's own reports (ControlConnection::Reports).
        std::function<void()> timedOut;
        std::function<void(QAbstractSocket::SocketError)> failed;
        std::function<void()> lineTooLong;
        std::function<void()> replyTooLong;
    };

    // context: the object whose life bounds the control connection's.
    Session(QObject *context, Reports reports);
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    ControlConnection &control() { return m_control; }
    const ControlConnection &control() const { return m_control; }

    // The server and account of the next login (the host as given, trimmed).
    void setAccount(const QString &host, quint16 port, const QString &user, const QString &password);
    // Connects to the account's server and logs in: loggedIn or loginRefused follows (or one
    // of the control connection's reports).
    void logIn();
    // Sends command; handler takes its replies. The progress shows detail, or the command.
    void send(const QString &command, ControlConnection::Handler handler, const QString &detail = {});
    // ABOR and a NOOP bring the control connection back in step after a transfer; then runs
    // once the NOOP is answered.
    void resync(const std::function<void()> &then);
    // The times the server was brought back in step so far.
    quint64 resyncs() const { return m_resyncs; }
    // CWD to the folder the running work started in (when known), then PWD to learn where the
    // server is now; then runs once that is known.
    void returnHome(const std::function<void()> &then);
    // QUIT, when connected.
    void quit() { m_control.quit(); }
    // The connection is closed: no login, no folder known.
    void close();
    // The host is forgotten (a Disconnect).
    void forgetHost() { m_host.clear(); }

    bool loggedIn() const { return m_loggedIn; }
    QString host() const { return m_host; }
    // The server's current folder as last known ("" when not known).
    QString cwd() const { return m_cwd; }
    void setCwd(const QString &folder) { m_cwd = folder; }
    // The current folder when the running work started.
    QString home() const { return m_home; }
    void setHome(const QString &folder) { m_home = folder; }
    // The server has answered SIZE with a size since the login: it has the command, so a
    // SIZE it does not take is an error for that one file.
    bool tellsSizes() const { return m_tellsSizes; }
    void noteSizeTold() { m_tellsSizes = true; }

private:
    void greeted();
    void sendUser();
    void afterLogin();

    ControlConnection m_control;
    Reports m_reports;
    QString m_host, m_user, m_password;
    quint16 m_port = 21;
    bool m_loggedIn = false;
    QString m_cwd;
    QString m_home;
    quint64 m_resyncs = 0;
    bool m_tellsSizes = false;
};

} // namespace marlow2::ftp
