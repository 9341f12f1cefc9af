// The FTP bench's client of ours as a program of its own, so that it is timed as the anchor
// is: a whole process that starts, logs in, transfers and quits.
//
//     bench_ftp_driver [--user NAME PASSWORD] PORT upload|download LOCALFOLDER REMOTEFOLDER NAME...
//
// Logs in to 127.0.0.1:PORT as the bench's user (or the one named), queues the files named (each LOCALFOLDER/NAME
// to REMOTEFOLDER/NAME, or back), performs the queue, says QUIT and ends: status 0 when every
// file arrived, 1 (with the reasons on the error output) when not.

#include "playerfiles/ftpsocket.h"

#include <QCoreApplication>

#include <cstdio>

using namespace marlow2;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString user = QStringLiteral("op"), password = QStringLiteral("secret");
    if (args.size() > 3 && args.at(1) == QLatin1String("--user")) {
        user = args.at(2);
        password = args.at(3);
        args.remove(1, 3);
    }
    if (args.size() < 6) {
        std::fprintf(stderr,
            "usage: bench_ftp_driver [--user NAME PASSWORD] PORT upload|download LOCALFOLDER REMOTEFOLDER "
            "NAME...\n");
        return 2;
    }
    const int port = args.at(1).toInt();
    const bool upload = args.at(2) == QLatin1String("upload");
    const QString local = args.at(3), remote = args.at(4);
    FTPQueue queue;
    for (const QString &name : args.mid(5)) {
        if (upload)
            queue.UploadFile(local + QLatin1Char('/') + name, remote + QLatin1Char('/') + name);
        else
            queue.DownloadFile(remote + QLatin1Char('/') + name, local + QLatin1Char('/') + name);
    }

    FTPSocket s;
    int status = 1;
    QObject::connect(&s, &FTPSocket::LoginFailed, &app, [&](const FTPResponse &r) {
        std::fprintf(stderr, "login failed: %s\n", qPrintable(r.Text));
    });
    QObject::connect(&s, &FTPSocket::TCPError, &app, [&](int code) {
        std::fprintf(stderr, "connection failed (%d)\n", code);
        app.exit(1);
    });
    QObject::connect(&s, &FTPSocket::TimedOut, &app, [&] {
        std::fprintf(stderr, "the server did not answer\n");
        app.exit(1);
    });
    QObject::connect(&s, &FTPSocket::OperationCompleted, &app, [&](const FTPQueue &done) {
        if (done.startedOnConnection()) { // the login's
            if (!s.isLoggedIn() || !s.Perform(queue))
                app.exit(1);
            return;
        }
        if (done.succeeded())
            status = 0;
        else
            std::fprintf(stderr, "%s\n", qPrintable(done.failedItems().mid(0, 3).join(QLatin1Char('\n'))));
        app.exit(status);
    });
    s.Login(QStringLiteral("127.0.0.1"), port, user, password);
    const int code = app.exec();
    s.Disconnect();
    return code;
}
