// FTP transfers of the program's client against pyftpdlib on loopback, next to curl (the
// anchor) against the same server in the same run: one 200 MB file and 1,000 files of 10 kB,
// up and down; and the 200 MB upload once more against a second server, vsftpd (installed from
// the system's packages when missing and the bench runs as root, else said to be missing),
// started by the bench on 127.0.0.1 on a free port with a configuration of its own in the
// work folder. Each side is timed as a whole process, from its start to its end: ours is
// bench_ftp_driver (beside this program), which logs in with the program's client, performs
// one queue of the files and quits; curl logs in once and transfers the same files in one
// process, with its data connections in active mode (-P -). After one untimed run of each the
// two take turns, each first in every other round and first as often as the other, so a slow
// spell of the machine falls on both; before each run (untimed) the arrivals of the run before
// are removed and the disk catches up with those writes and deletes, so that each run follows
// the same work of the disk. After each run every file that should have arrived is compared
// byte for byte with its source: a run that left one short, different or missing failed. The
// table shows the median and the slowest run of each in seconds, the ratio of the medians,
// each side's peak memory, the load average of the machine's last minute at the case's start
// and at its end, and the case's verdict.
//
// Goal: for every case, the median of ours is at most curl's median of the same run (a ratio
// of at most 1.00). The bench exits with status 1 when a goal is missed, or a run fails.
//
// Run by hand: bench_ftp [work folder] [case] [runs]
//   work folder: where the files are made (a new folder inside it, removed at the end);
//                the system's temporary folder when not given or empty
//   case: upload-big, download-big, upload-many, download-many or upload-big-vsftpd (all
//         when not given)
//   runs: runs per client and case, made even so that each client goes first as often
//         (10 for the big file; 4 for the many files, whose 1,000 data connections a run
//         leave the system's ports waiting for a minute)

#include "common/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <pwd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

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

// Removes what the folder holds; the folder itself stays, with its owner (the second
// server's user writes into it).
void emptyFolder(const QString &path)
{
    QDir dir(path);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

// The runs of one side: seconds of each, the largest peak memory (KiB); a failed run
// marks the whole side failed.
struct Runs
{
    QList<double> seconds;
    long peakKb = 0;
    bool failed = false;

    double median() const { return failed ? -1 : benchsupport::median(seconds); }
    double slowest() const
    {
        return failed || seconds.isEmpty() ? -1 : *std::max_element(seconds.begin(), seconds.end());
    }
};

// Runs program with args as a process of its own, from its start to its end: the wall time
// and its peak memory go into runs.
void runProcess(const QString &program, const QStringList &args, Runs &runs)
{
    const benchsupport::WholeRun run = benchsupport::runWholeProcess(program, args);
    if (!run.ok) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        runs.failed = true;
        return;
    }
    runs.seconds.append(run.ms / 1e3);
    runs.peakKb = std::max(runs.peakKb, run.peakKb);
}

// A server of the bench: where it listens, whom it lets in, and the folder its files come from
// and go to on the disk.
struct Server
{
    QString name;
    int port = 0;
    QString user;
    QString password;
    QString folder; // what the server shows as its root: up/ and down/ inside it
};

// vsftpd on 127.0.0.1 on a free port, with a configuration of the bench's own in folder: an
// anonymous user (the system's user ftp) who may write into up/. Its own log says why when
// it does not start.
class Vsftpd
{
public:
    // The reason it is not there, or empty when it listens.
    QString start(const QString &folder, const QString &serverRoot)
    {
        const QString program = benchsupport::programInstalledIfMissing(
            QStringLiteral("vsftpd"), QStringLiteral("vsftpd"), folder + QStringLiteral("/apt.log"));
        if (program.isEmpty())
            return QStringLiteral("not installed, and it could not be installed here (as root, from the system's packages)");
        // The anonymous user's system account, made by the package, whose home it enters first.
        const passwd *account = ::getpwnam("ftp");
        if (!account || !QDir(QFile::decodeName(account->pw_dir)).exists())
            return QStringLiteral("the system has no user ftp with a home, which the package makes");
        const QByteArray accountName = account->pw_name;
        const uid_t uid = account->pw_uid;
        const gid_t gid = account->pw_gid;
        // The folder it keeps its sessions in: empty, not writable.
        const QString empty = folder + QStringLiteral("/empty");
        QDir().mkpath(empty);
        QFile::setPermissions(empty, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther);
        if (::chown(QFile::encodeName(serverRoot + QStringLiteral("/up")).constData(), uid, gid) != 0)
            return QStringLiteral("its upload folder could not be given to its user");
        // A free port: the system's choice for a socket that is closed again at once.
        int port = 0;
        {
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, 0))
                port = probe.serverPort();
        }
        const QString config = folder + QStringLiteral("/vsftpd.conf");
        QFile conf(config);
        if (!conf.open(QIODevice::WriteOnly))
            return QStringLiteral("its configuration could not be written");
        conf.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\n"
                                  "background=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
                                  "anon_upload_enable=YES\nanon_root=%2\nftp_username=%5\n"
                                  "anon_umask=022\nno_anon_password=NO\nsecure_chroot_dir=%3\n"
                                  "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                                  "connect_from_port_20=NO\nport_enable=YES\npasv_enable=YES\n"
                                  "xferlog_enable=NO\nsyslog_enable=NO\nvsftpd_log_file=%4\n"
                                  "dual_log_enable=NO\nuse_localtime=NO\n")
                       .arg(port)
                       .arg(serverRoot, empty, folder + QStringLiteral("/vsftpd.log"), QString::fromLocal8Bit(accountName))
                       .toUtf8());
        conf.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, { config });
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("%1 did not start").arg(program);
        // Listening once a connection is greeted.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (probe.waitForConnected(1000) && probe.waitForReadyRead(2000)
                && probe.readAll().startsWith("220")) {
                m_port = port;
                return {};
            }
            if (m_process.state() != QProcess::Running)
                break;
            m_process.waitForFinished(100); // a short wait for it to listen, or to end
        }
        return QStringLiteral("it did not answer: %1").arg(QString::fromLocal8Bit(m_process.readAll().trimmed()));
    }
    int port() const { return m_port; }
    ~Vsftpd()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const benchsupport::WorkFolder work(benchsupport::argument(argc, argv, 1));
    if (!work.isValid()) {
        std::fprintf(stderr, "the work folder could not be made\n");
        return 1;
    }
    QStringList cases = { QStringLiteral("upload-big"), QStringLiteral("download-big"),
        QStringLiteral("upload-many"), QStringLiteral("download-many"), QStringLiteral("upload-big-vsftpd") };
    if (!benchsupport::argument(argc, argv, 2).isEmpty())
        cases = QStringList { benchsupport::argument(argc, argv, 2) };
    const QString runsText = benchsupport::argument(argc, argv, 3);
    const QString driver = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_ftp_driver");
    if (!QFileInfo(driver).isExecutable()) {
        std::fprintf(stderr, "%s is missing\n", qPrintable(driver));
        return 1;
    }

    const QString root = work.path();
    // Readable by the second server's user, which works below it.
    QFile::setPermissions(root, QFile::permissions(root) | QFile::ReadOther | QFile::ExeOther);
    const QString src = root + QStringLiteral("/src");
    const QString dst = root + QStringLiteral("/dst");
    QDir().mkpath(src);
    QDir().mkpath(dst);
    makeFile(src + QStringLiteral("/big.bin"), 200 * 1000 * 1000);
    QStringList many;
    for (int i = 1; i <= 1000; ++i) {
        many << manyName(i);
        makeFile(src + QLatin1Char('/') + many.last(), 10 * 1024);
    }
    // Each server's folder: up/ for the uploads, down/ the downloads' source (the same files,
    // linked).
    const auto serverFolder = [&](const QString &name) {
        const QString folder = root + QLatin1Char('/') + name;
        QDir().mkpath(folder + QStringLiteral("/up"));
        QDir().mkpath(folder + QStringLiteral("/down"));
        for (const QString &file : QDir(src).entryList(QDir::Files))
            ::link(QFile::encodeName(src + QLatin1Char('/') + file).constData(),
                QFile::encodeName(folder + QStringLiteral("/down/") + file).constData());
        return folder;
    };
    // written out before any run, so that no run shares the disk with their writing
    const Server pyftpdlib { QStringLiteral("pyftpdlib"), 0, QStringLiteral("op"), QStringLiteral("secret"),
        serverFolder(QStringLiteral("server")) };
    Server second { QStringLiteral("vsftpd"), 0, QStringLiteral("anonymous"), QStringLiteral("bench"),
        serverFolder(QStringLiteral("vsftpd-root")) };
    benchsupport::syncFileSystemOf(root);

    QProcess ftpd;
    ftpd.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(MARLOW2_FTPSERVER_SCRIPT), pyftpdlib.user, pyftpdlib.password, pyftpdlib.folder });
    ftpd.waitForReadyRead(20000);
    Server first = pyftpdlib;
    first.port = ftpd.readLine().trimmed().toInt();
    if (first.port <= 0) {
        std::fprintf(stderr, "the FTP server did not start\n");
        return 1;
    }
    Vsftpd vsftpd;
    QString vsftpdMissing;
    if (cases.contains(QStringLiteral("upload-big-vsftpd"))) {
        const QString own = root + QStringLiteral("/vsftpd");
        QDir().mkpath(own);
        vsftpdMissing = vsftpd.start(own, second.folder);
        second.port = vsftpd.port();
    }

    std::printf("whole processes, seconds as median / slowest of the runs; ratio of ours to curl's median; "
                "load: the machine's load average of the last minute at the case's start - at its end\n");
    std::printf("%-18s %-9s %4s %15s %15s %6s %7s %7s %11s  %s\n", "case", "server", "runs", "ours", "curl",
        "ratio", "ours MB", "curl MB", "load", "goal");
    int missed = 0;
    for (const QString &kase : std::as_const(cases)) {
        const bool onSecond = kase.endsWith(QLatin1String("-vsftpd"));
        const Server &server = onSecond ? second : first;
        if (onSecond && server.port <= 0) {
            std::printf("%-18s %-9s vsftpd is not there: %s\n", qPrintable(kase), qPrintable(server.name),
                qPrintable(vsftpdMissing));
            std::fflush(stdout);
            continue;
        }
        const QString startLoad = benchsupport::lastMinuteLoad();
        const bool upload = kase.startsWith(QLatin1String("upload"));
        const bool big = kase.contains(QLatin1String("big"));
        const int asked = !runsText.isEmpty() ? std::max(1, runsText.toInt()) : big ? 10 : 4;
        const int rounds = asked + asked % 2;
        const QString local = upload ? src : dst;
        const QString remote = upload ? QStringLiteral("/up") : QStringLiteral("/down");
        const QStringList names = big ? QStringList { QStringLiteral("big.bin") } : many;

        const QStringList ourArgs = QStringList { QStringLiteral("--user"), server.user, server.password,
                                        QString::number(server.port),
                                        upload ? QStringLiteral("upload") : QStringLiteral("download"), local,
                                        remote }
            + names;
        const QString url = QStringLiteral("ftp://%1:%2@127.0.0.1:%3%4/")
                                .arg(server.user, server.password)
                                .arg(server.port)
                                .arg(remote);
        QStringList curlArgs = { QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-P"),
            QStringLiteral("-") };
        const QString pattern = big ? QStringLiteral("big.bin") : QStringLiteral("f[0001-1000].bin");
        if (upload)
            curlArgs << QStringLiteral("-T") << local + QLatin1Char('/') + pattern << url;
        else
            curlArgs << url + pattern << QStringLiteral("-o")
                     << local + QLatin1Char('/') + (big ? QStringLiteral("big.bin") : QStringLiteral("f#1.bin"));

        const QString arrivals = upload ? server.folder + QStringLiteral("/up") : dst;
        auto reset = [&] {
            emptyFolder(arrivals);
            benchsupport::syncFileSystemOf(root);
        };
        // Every file arrived whole: a run that left one short, different or missing failed.
        auto check = [&](Runs &runs) {
            for (const QString &name : names) {
                if (!benchsupport::sameBytes(arrivals + QLatin1Char('/') + name, src + QLatin1Char('/') + name)) {
                    std::fprintf(stderr, "%s did not arrive whole\n", qPrintable(name));
                    runs.failed = true;
                    return;
                }
            }
        };
        Runs ours, curl;
        const auto runOurs = [&](Runs &runs) {
            reset();
            runProcess(driver, ourArgs, runs);
            check(runs);
        };
        const auto runCurl = [&](Runs &runs) {
            reset();
            runProcess(QStringLiteral("curl"), curlArgs, runs);
            check(runs);
        };
        // Each once untimed first (the programs' own files read, the server's folders and
        // the system's buffers in use once), then in turn, each first in every other round.
        Runs untimed;
        runOurs(untimed);
        runCurl(untimed);
        ours.failed = curl.failed = untimed.failed;
        for (int round = 0; round < rounds && !ours.failed && !curl.failed; ++round) {
            if (round % 2 == 0) {
                runOurs(ours);
                runCurl(curl);
            } else {
                runCurl(curl);
                runOurs(ours);
            }
        }
        reset();
        auto pair = [](const Runs &r) {
            return QStringLiteral("%1 / %2").arg(r.median(), 0, 'f', 3).arg(r.slowest(), 0, 'f', 3);
        };
        const double ratio = ours.median() > 0 && curl.median() > 0 ? ours.median() / curl.median() : 0;
        const char *verdict = "ok (<= 1.00)";
        if (ours.failed || curl.failed)
            verdict = "FAILED";
        else if (ratio > 1.0)
            verdict = "MISSED (<= 1.00)";
        missed += ours.failed || curl.failed || ratio > 1.0 ? 1 : 0;
        std::printf("%-18s %-9s %4d %15s %15s %6.2f %7.1f %7.1f %11s  %s\n", qPrintable(kase),
            qPrintable(server.name), rounds, qPrintable(pair(ours)), qPrintable(pair(curl)), ratio,
            ours.peakKb / 1024.0, curl.peakKb / 1024.0,
            qPrintable(startLoad + QStringLiteral(" - ") + benchsupport::lastMinuteLoad()), verdict);
        std::fflush(stdout);
    }
    std::printf("goals missed: %d; load average at the end: %s\n", missed, benchsupport::loadAverage().constData());

    ftpd.kill();
    ftpd.waitForFinished();
    return missed ? 1 : 0;
}
