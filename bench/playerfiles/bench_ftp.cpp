// FTP transfers of the program's client against pyftpdlib on loopback, next to curl (the
// anchor) against the same server in the same run: one 200 MB file and 1,000 files of 10 kB,
// up and down. Each side is timed as a whole process, from its start to its end: ours is
// bench_ftp_driver (beside this program), which logs in with the program's client, performs
// one queue of the files and quits; curl logs in and transfers the same files with its data
// connections in active mode (-P -). After one untimed run of each the two take turns, each
// first in every other round and first as often as the other, so a slow spell of the machine
// falls on both; before each run (untimed) the arrivals of the run before are removed and the
// disk catches up with those writes and deletes, so that each run follows the same work of
// the disk. The table shows the median and the slowest run of each in seconds, the ratio of
// the medians and each side's peak memory.
//
// Goal: for the 200 MB file, up and down, the median of ours is at most curl's median of the
// same run. The bench exits with status 1 when a goal is missed, or a run fails.
//
// Run by hand: bench_ftp [work folder] [case] [runs]
//   work folder: where the files are made (a new folder inside it, removed at the end);
//                the system's temporary folder when not given or empty
//   case: upload-big, download-big, upload-many or download-many (all when not given)
//   runs: runs per client and case, made even so that each client goes first as often
//         (10 for the big file; 4 for the many files, whose 1,000 data connections a run
//         leave the system's ports waiting for a minute)

#include "common/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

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

void emptyFolder(const QString &path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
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
        QStringLiteral("upload-many"), QStringLiteral("download-many") };
    if (!benchsupport::argument(argc, argv, 2).isEmpty())
        cases = QStringList { benchsupport::argument(argc, argv, 2) };
    const QString runsText = benchsupport::argument(argc, argv, 3);
    const QString driver = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_ftp_driver");
    if (!QFileInfo(driver).isExecutable()) {
        std::fprintf(stderr, "%s is missing\n", qPrintable(driver));
        return 1;
    }

    const QString root = work.path();
    const QString server = root + QStringLiteral("/server");
    const QString src = root + QStringLiteral("/src");
    const QString dst = root + QStringLiteral("/dst");
    QDir().mkpath(server + QStringLiteral("/up"));
    QDir().mkpath(server + QStringLiteral("/down"));
    QDir().mkpath(src);
    QDir().mkpath(dst);
    makeFile(src + QStringLiteral("/big.bin"), 200 * 1000 * 1000);
    QStringList many;
    for (int i = 1; i <= 1000; ++i) {
        many << manyName(i);
        makeFile(src + QLatin1Char('/') + many.last(), 10 * 1024);
    }
    // the download source: the same files, linked
    for (const QString &name : QDir(src).entryList(QDir::Files))
        ::link(QFile::encodeName(src + QLatin1Char('/') + name).constData(),
            QFile::encodeName(server + QStringLiteral("/down/") + name).constData());
    // written out before any run, so that no run shares the disk with their writing
    benchsupport::syncFileSystemOf(root);

    QProcess ftpd;
    ftpd.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(MARLOW2_FTPSERVER_SCRIPT), QStringLiteral("op"), QStringLiteral("secret"), server });
    ftpd.waitForReadyRead(20000);
    const int port = ftpd.readLine().trimmed().toInt();
    if (port <= 0) {
        std::fprintf(stderr, "the FTP server did not start\n");
        return 1;
    }

    std::printf("whole processes, seconds as median / slowest of the runs; ratio of ours to curl's median\n");
    std::printf("%-14s %4s %15s %15s %7s %8s %8s  %s\n", "case", "runs", "ours", "curl", "ratio", "ours MB",
        "curl MB", "goal");
    int missed = 0;
    for (const QString &kase : cases) {
        const bool upload = kase.startsWith(QLatin1String("upload"));
        const bool big = kase.endsWith(QLatin1String("big"));
        const int asked = !runsText.isEmpty() ? std::max(1, runsText.toInt()) : big ? 10 : 4;
        const int rounds = asked + asked % 2;
        const QString local = upload ? src : dst;
        const QString remote = upload ? QStringLiteral("/up") : QStringLiteral("/down");
        const QStringList names = big ? QStringList { QStringLiteral("big.bin") } : many;

        const QStringList ourArgs = QStringList { QString::number(port),
                                        upload ? QStringLiteral("upload") : QStringLiteral("download"), local,
                                        remote }
            + names;
        const QString url = QStringLiteral("ftp://op:secret@127.0.0.1:%1%2/").arg(port).arg(remote);
        QStringList curlArgs = { QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-P"),
            QStringLiteral("-") };
        const QString pattern = big ? QStringLiteral("big.bin") : QStringLiteral("f[0001-1000].bin");
        if (upload)
            curlArgs << QStringLiteral("-T") << local + QLatin1Char('/') + pattern << url;
        else
            curlArgs << url + pattern << QStringLiteral("-o")
                     << local + QLatin1Char('/') + (big ? QStringLiteral("big.bin") : QStringLiteral("f#1.bin"));

        auto reset = [&] {
            emptyFolder(server + QStringLiteral("/up"));
            emptyFolder(dst);
            benchsupport::syncFileSystemOf(root);
        };
        // Every file arrived whole: a run that left one short or missing failed.
        const QString arrivals = upload ? server + QStringLiteral("/up") : dst;
        auto check = [&](Runs &runs) {
            for (const QString &name : names) {
                if (QFileInfo(arrivals + QLatin1Char('/') + name).size()
                    != QFileInfo(src + QLatin1Char('/') + name).size()) {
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
        auto pair = [](const Runs &r) {
            return QStringLiteral("%1 / %2").arg(r.median(), 0, 'f', 3).arg(r.slowest(), 0, 'f', 3);
        };
        const double ratio = ours.median() > 0 && curl.median() > 0 ? ours.median() / curl.median() : 0;
        const char *verdict = "-";
        if (ours.failed || curl.failed) {
            verdict = "FAILED";
            ++missed;
        } else if (big) {
            const bool met = ratio <= 1.0;
            verdict = met ? "ok (<= 1.00)" : "MISSED (<= 1.00)";
            missed += met ? 0 : 1;
        }
        std::printf("%-14s %4d %15s %15s %7.2f %8.1f %8.1f  %s\n", qPrintable(kase), rounds,
            qPrintable(pair(ours)), qPrintable(pair(curl)), ratio, ours.peakKb / 1024.0, curl.peakKb / 1024.0,
            verdict);
        std::fflush(stdout);
    }

    ftpd.kill();
    ftpd.waitForFinished();
    return missed ? 1 : 0;
}
