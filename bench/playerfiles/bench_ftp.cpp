// FTP transfers of the program's client against pyftpdlib on loopback, next to Python's
// ftplib (the anchor) and curl against the same server in the same run: one 200 MB file
// and 1,000 files of 10 kB, up and down. Each case runs several times; the table shows the
// median and the slowest run of each client in seconds, the ratios of ours to ftplib's,
// and peak memory.
//
// Goal: for the 200 MB file, up and down, the median of ours is at most curl's median of the
// same run ("curl md" is the ratio of the two medians). The bench exits with
// status 1 when a goal is missed, or a run fails; with curl left out, nothing is judged.
//
// Run by hand: bench_ftp [work folder] [case] [runs]
//   work folder: where the files are made (a new folder inside it, removed at the end);
//                the system's temporary folder when not given or empty
//   case: upload-many, download-many, upload-big or download-big (all when not given)
//   runs: runs per client and case (10 for the big file; 3 for the many files, whose
//         3,000 connections a run leave the system's ports waiting for a minute)
// BENCH_NO_CURL=1 leaves curl out.

#include "common/benchsupport.h"
#include "playerfiles/ftpsocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace marlow2;

namespace {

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

// The median and the slowest of a set of runs; -1 when a run failed.
struct Runs
{
    QList<double> seconds;
    long peak = 0;

    void add(double s)
    {
        if (s < 0 || (!seconds.isEmpty() && seconds.first() < 0))
            seconds = { -1 };
        else
            seconds.append(s);
    }
    double median() const
    {
        if (seconds.isEmpty() || seconds.first() < 0)
            return -1;
        return benchsupport::median(seconds);
    }
    double slowest() const
    {
        if (seconds.isEmpty() || seconds.first() < 0)
            return -1;
        return *std::max_element(seconds.begin(), seconds.end());
    }
};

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

// One run of an anchor client: its seconds, and its peak memory into peak.
double runAnchor(const QString &client, const QString &kase, int port, const QString &local,
    const QString &remote, long &peak)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(MARLOW2_BENCH_DIR "/ftpclients.py"), client, kase, QString::number(port), local,
            remote });
    p.waitForFinished(-1);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || parts.size() != 2)
        return -1;
    peak = std::max(peak, parts[1].toLong());
    return parts[0].toDouble();
}

double ratio(double ours, double anchor)
{
    return ours > 0 && anchor > 0 ? ours / anchor : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const benchsupport::WorkFolder work(benchsupport::argument(argc, argv, 1));
    if (!work.isValid()) {
        std::fprintf(stderr, "the work folder could not be made\n");
        return 1;
    }
    QStringList cases = { QStringLiteral("upload-many"), QStringLiteral("download-many"),
        QStringLiteral("upload-big"), QStringLiteral("download-big") };
    if (!benchsupport::argument(argc, argv, 2).isEmpty())
        cases = QStringList { benchsupport::argument(argc, argv, 2) };
    const QString runsText = benchsupport::argument(argc, argv, 3);

    const QString root = work.path();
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
    // a fresh login before each run: the server ends idle connections while the anchors run
    auto login = [&] {
        QEventLoop loop;
        QObject::connect(&s, &FTPSocket::OperationCompleted, &loop, &QEventLoop::quit);
        s.Login(QStringLiteral("127.0.0.1"), port, QStringLiteral("op"), QStringLiteral("secret"));
        loop.exec();
        return s.isLoggedIn();
    };

    std::printf("seconds as median / slowest of the runs; ratios of ours to ftplib's, and to curl's median\n");
    std::printf("%-14s %4s %15s %15s %15s %8s %8s %8s %8s %8s %8s  %s\n", "case", "runs", "ours", "ftplib", "curl",
        "ratio md", "ratio sl", "curl md", "ours MB", "ftplibMB", "curl MB", "goal");
    const bool withCurl = qEnvironmentVariableIsEmpty("BENCH_NO_CURL");
    int missed = 0;
    for (const QString &kase : cases) {
        const bool upload = kase.startsWith(QLatin1String("upload"));
        const int rounds = !runsText.isEmpty()    ? std::max(1, runsText.toInt())
            : kase.endsWith(QLatin1String("big")) ? 10
                                                  : 3;
        const QString local = upload ? src : dst;
        const QString remote = upload ? QStringLiteral("/up") : QStringLiteral("/down");
        auto reset = [&] {
            emptyFolder(server + QStringLiteral("/up"));
            emptyFolder(dst);
        };
        Runs ours, py, curl;
        // the clients take turns, so a slow spell of the machine falls on all of them
        for (int round = 0; round < rounds; ++round) {
            reset();
            if (!login()) {
                std::fprintf(stderr, "login failed\n");
                return 1;
            }
            ours.add(runOurs(s, kase, src, dst));
            s.Disconnect();
            reset();
            py.add(runAnchor(QStringLiteral("ftplib"), kase, port, local, remote, py.peak));
            if (withCurl) {
                reset();
                curl.add(runAnchor(QStringLiteral("curl"), kase, port, local, remote, curl.peak));
            }
        }
        ours.peak = peakKb();
        auto pair = [](const Runs &r) {
            return QStringLiteral("%1 / %2").arg(r.median(), 0, 'f', 3).arg(r.slowest(), 0, 'f', 3);
        };
        // the big file's goal: at most curl's median
        const double toCurl = ratio(ours.median(), curl.median());
        const char *verdict = "-";
        if (ours.median() < 0) {
            verdict = "FAILED";
            ++missed;
        } else if (withCurl && kase.endsWith(QLatin1String("big"))) {
            const bool met = toCurl > 0 && toCurl <= 1.0;
            verdict = met ? "ok (<= 1.00)" : "MISSED (<= 1.00)";
            missed += met ? 0 : 1;
        }
        std::printf("%-14s %4d %15s %15s %15s %8.2f %8.2f %8.2f %8.1f %8.1f %8.1f  %s\n", qPrintable(kase),
            rounds, qPrintable(pair(ours)), qPrintable(pair(py)), withCurl ? qPrintable(pair(curl)) : "-",
            ratio(ours.median(), py.median()), ratio(ours.slowest(), py.slowest()), toCurl, ours.peak / 1024.0,
            py.peak / 1024.0, curl.peak / 1024.0, verdict);
        std::fflush(stdout);
    }

    ftpd.kill();
    ftpd.waitForFinished();
    return missed ? 1 : 0;
}
