// FTP transfers of the program's client against pyftpdlib on loopback, next to Python's
// ftplib and curl against the same server in the same run: one 200 MB file and 1,000
// files of 10 kB, up and down. Prints seconds, the ratio to the faster anchor, and peak
// memory. Works in /work/tmp-bench-ftp and removes it at the end.

#include "playerfiles/ftpsocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

using namespace marlow2;

namespace {

const QString root = QStringLiteral("/work/tmp-bench-ftp");

long peakKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QString manyName(int i)
{
    return QStringLiteral("f%1.bin").arg(i, 4, 10, QLatin1Char('0'));
}

void makeFile(const QString &path, qint64 size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 131) ^ (i >> 7));
    for (qint64 done = 0; done < size; done += chunk.size())
        f.write(chunk.constData(), qMin<qint64>(chunk.size(), size - done));
}

void emptyFolder(const QString &path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
}

// The program's client: one queue, timed from Perform to its completion.
double runOurs(FTPSocket &s, const QString &kase, const QString &src, const QString &dst)
{
    FTPQueue q;
    const bool big = kase.endsWith(QLatin1String("big"));
    const QStringList names = big ? QStringList { QStringLiteral("big.bin") } : [] {
        QStringList n;
        for (int i = 1; i <= 1000; ++i)
            n << manyName(i);
        return n;
    }();
    for (const QString &name : names) {
        if (kase.startsWith(QLatin1String("upload")))
            q.UploadFile(src + QLatin1Char('/') + name, QStringLiteral("/up/") + name);
        else
            q.DownloadFile(QStringLiteral("/down/") + name, dst + QLatin1Char('/') + name);
    }
    QEventLoop loop;
    bool ok = false;
    auto c = QObject::connect(&s, &FTPSocket::OperationCompleted, &loop, [&](const FTPQueue &f) {
        ok = f.succeeded();
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(f.failedItems().mid(0, 3).join(QLatin1Char('\n'))));
        loop.quit();
    });
    QElapsedTimer t;
    t.start();
    if (!s.Perform(q))
        return -1;
    loop.exec();
    const double seconds = t.nsecsElapsed() / 1e9;
    QObject::disconnect(c);
    return ok ? seconds : -1;
}

struct Anchor
{
    double seconds = -1;
    long peak = 0;
};

Anchor runAnchor(
    const QString &client, const QString &kase, int port, const QString &local, const QString &remote)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(MARLOW2_BENCH_DIR "/ftpclients.py"), client, kase, QString::number(port), local,
            remote });
    p.waitForFinished(-1);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || parts.size() != 2)
        return {};
    return { parts[0].toDouble(), parts[1].toLong() };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDir(root).removeRecursively();
    const QString server = root + QStringLiteral("/server");
    const QString src = root + QStringLiteral("/src");
    const QString dst = root + QStringLiteral("/dst");
    QDir().mkpath(server + QStringLiteral("/up"));
    QDir().mkpath(server + QStringLiteral("/down"));
    QDir().mkpath(src);
    QDir().mkpath(dst);
    makeFile(src + QStringLiteral("/big.bin"), 200 * 1000 * 1000);
    for (int i = 1; i <= 1000; ++i)
        makeFile(src + QLatin1Char('/') + manyName(i), 10 * 1024);
    // the download source: the same files, linked
    for (const QString &name : QDir(src).entryList(QDir::Files))
        ::link(QFile::encodeName(src + QLatin1Char('/') + name).constData(),
            QFile::encodeName(server + QStringLiteral("/down/") + name).constData());

    QProcess ftpd;
    ftpd.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(MARLOW2_FTPSERVER_SCRIPT), QStringLiteral("op"), QStringLiteral("secret"), server });
    ftpd.waitForReadyRead(20000);
    const int port = ftpd.readLine().trimmed().toInt();

    FTPSocket s;
    // a fresh login before each case: the server ends idle connections while the anchors run
    auto login = [&] {
        QEventLoop loop;
        QObject::connect(&s, &FTPSocket::OperationCompleted, &loop, &QEventLoop::quit);
        s.Login(QStringLiteral("127.0.0.1"), port, QStringLiteral("op"), QStringLiteral("secret"));
        loop.exec();
        return s.isLoggedIn();
    };

    std::printf("%-14s %9s %9s %9s %7s %11s %11s %11s\n", "case", "ours s", "ftplib s", "curl s", "ratio",
        "ours peakMB", "ftplib MB", "curl MB");
    QStringList cases = { QStringLiteral("upload-many"), QStringLiteral("download-many"),
        QStringLiteral("upload-big"), QStringLiteral("download-big") };
    if (argc > 1)
        cases = QStringList { QString::fromLocal8Bit(argv[1]) };
    const bool withCurl = qEnvironmentVariableIsEmpty("BENCH_NO_CURL");
    for (const QString &kase : cases) {
        const bool upload = kase.startsWith(QLatin1String("upload"));
        auto reset = [&] {
            emptyFolder(server + QStringLiteral("/up"));
            emptyFolder(dst);
        };
        reset();
        if (!login()) {
            std::fprintf(stderr, "login failed\n");
            return 1;
        }
        const double ours = runOurs(s, kase, src, dst);
        const long oursPeak = peakKb();
        reset();
        const Anchor py = runAnchor(QStringLiteral("ftplib"), kase, port, upload ? src : dst,
            upload ? QStringLiteral("/up") : QStringLiteral("/down"));
        reset();
        const Anchor curl = !withCurl ? Anchor {}
                                      : runAnchor(QStringLiteral("curl"), kase, port, upload ? src : dst,
                                          upload ? QStringLiteral("/up") : QStringLiteral("/down"));
        double best = -1;
        for (double a : { py.seconds, curl.seconds })
            if (a > 0 && (best < 0 || a < best))
                best = a;
        std::printf("%-14s %9.3f %9.3f %9.3f %7.2f %11.1f %11.1f %11.1f\n", qPrintable(kase), ours,
            py.seconds, curl.seconds, best > 0 && ours > 0 ? ours / best : 0.0, oursPeak / 1024.0,
            py.peak / 1024.0, curl.peak / 1024.0);
        std::fflush(stdout);
    }

    s.Disconnect();
    ftpd.kill();
    ftpd.waitForFinished();
    QDir(root).removeRecursively();
    return 0;
}
