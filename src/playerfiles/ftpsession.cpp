#include "playerfiles/ftpsession.h"

#include "core/safefile.h"

#include <memory>

namespace marlow2::ftp {

namespace {

bool isCodeClass(const FTPResponse &r, int cls)
{
    // The code's hundreds digit is compared: for example 257 gives class 2 and 331 gives class 3.
    return r.Code / 100 == cls;
}

} // namespace

Session::Session(QObject *context, Reports reports)
    : m_control(context,
        {
            .connected = [this] { greeted(); },
            .timedOut = [this] { m_reports.timedOut(); },
            .failed = [this](QAbstractSocket::SocketError e) { m_reports.failed(e); },
            .lineTooLong = [this] { m_reports.lineTooLong(); },
            .replyTooLong = [this] { m_reports.replyTooLong(); },
        })
    , m_reports(std::move(reports))
{ }

void Session::setAccount(const QString &host, quint16 port, const QString &user, const QString &password)
{
    m_host = host;
    m_port = port;
    m_user = user;
    m_password = password;
}

void Session::logIn()
{
    // This is reset so that a SIZE answer from an earlier server does not count for this one.
    m_tellsSizes = false; // another server, perhaps
    m_control.connectToHost(m_host, m_port);
}

void Session::send(const QString &command, ControlConnection::Handler handler, const QString &detail)
{
    m_control.send(command, std::move(handler), [this, &detail](const QString &shownCommand) {
        m_reports.announce(detail.isEmpty() ? shownCommand : detail);
    });
}

void Session::greeted()
{
    // The greeting (120 "wait" first on some servers).
    m_control.setHandler([this](const FTPResponse &r) {
        // A 120 reply leaves the handler in place to wait for the real greeting.
        if (r.Code == 120)
            return;
        if (!isCodeClass(r, 2))
            return m_reports.loginRefused(r);
        sendUser();
    });
}

void Session::sendUser()
{
    // An empty user name logs in as anonymous, and then guest@ is sent as its password.
    const QString name = m_user.isEmpty() ? QStringLiteral("anonymous") : m_user;
    send(
        QStringLiteral("USER ") + name,
        [this](const FTPResponse &r) {
            // A 230 reply here means the server took the user without a password, so PASS is
            // skipped.
            if (r.Code == 230)
                return afterLogin();
            if (r.Code != 331 && r.Code != 332)
                return m_reports.loginRefused(r);
            const QString pass = m_user.isEmpty() ? QStringLiteral("guest@") : m_password;
            send(
                QStringLiteral("PASS ") + pass,
                [this](const FTPResponse &reply) {
                    if (reply.Code == 230 || reply.Code == 202)
                        return afterLogin();
                    m_reports.loginRefused(reply);
                },
                QStringLiteral("Sending password"));
        },
        QStringLiteral("Sending user name"));
}

void Session::afterLogin()
{
    send(QStringLiteral("TYPE I"), [this](const FTPResponse &) {
        send(QStringLiteral("PWD"), [this](const FTPResponse &r) {
            // A PWD reply other than 257 leaves the folder empty, meaning not known.
            m_cwd = r.Code == 257 ? parsePwd(r.Text) : QString();
            m_loggedIn = true;
            m_control.idle();
            m_reports.loggedIn();
        });
    });
}

void Session::resync(const std::function<void()> &then)
{
    ++m_resyncs;
    m_control.sendLines(
        "ABOR\r\nNOOP\r\n", QStringLiteral("ABOR"),
        [this, then](const FTPResponse &r) {
            // Replies other than 200, such as those to the ABOR, are skipped; only the NOOP's
            // answer ends the wait.
            if (r.Code != 200)
                return;
            m_control.setHandler(nullptr);
            then();
        },
        false);
}

void Session::returnHome(const std::function<void()> &then)
{
    m_cwd.clear();
    QByteArray commands;
    // This counts the replies still awaited: 1 for PWD alone, or 2 when a CWD goes first. The
    // CWD's reply is skipped whatever its code, and only the last reply sets m_cwd. A home with a
    // line break is never sent.
    auto replies = std::make_shared<int>(1);
    if (!m_home.isEmpty() && isSingleLine(m_home)) {
        commands += "CWD " + m_home.toUtf8() + "\r\n";
        *replies = 2;
    }
    commands += "PWD\r\n";
    m_control.sendLines(
        commands, QStringLiteral("PWD"),
        [this, replies, then](const FTPResponse &r) {
            if (--*replies > 0)
                return;
            m_control.setHandler(nullptr);
            m_cwd = r.Code == 257 ? parsePwd(r.Text) : QString();
            then();
        },
        true);
}

void Session::close()
{
    // The home is cleared along with the login, so after the next login returnHome sends only PWD
    // until a new home is set.
    m_control.close();
    m_loggedIn = false;
    m_tellsSizes = false;
    m_cwd.clear();
    m_home.clear();
}

} // namespace marlow2::ftp
