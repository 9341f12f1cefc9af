#pragma once

// What the benchmarks share: a home of their own, so the real home is never touched, a
// work folder of their own, and the median of repeated runs.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace benchsupport {

// Points HOME and the XDG folders into home, keeps the keyring out and, unless a platform
// is named, renders offscreen. Call before the application object is made.
inline void isolateHome(const QTemporaryDir &home)
{
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("MARLOW2_NO_KEYRING", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The folder a benchmark works in: a new folder inside parent (the folder named on its
// command line, on the disk to measure), or inside the system's temporary folder ($TMPDIR)
// when parent is empty. Removed with everything in it when the object goes; the parent
// itself is never touched. isValid() is false when it could not be made.
class WorkFolder
{
public:
    explicit WorkFolder(const QString &parent = QString())
        : m_dir((parent.isEmpty() ? QDir::tempPath() : parent) + QStringLiteral("/marlow2-bench-XXXXXX"))
    { }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The command-line argument at index, or an empty text when there is none.
inline QString argument(int argc, char **argv, int index)
{
    return index < argc ? QString::fromLocal8Bit(argv[index]) : QString();
}

// The median of values (of an even count, the mean of the two middle ones); -1 for none.
inline double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// How far values spread over their rounds: the least and the most (-1 for none), and the
// most as a multiple of the least. Printed beside a figure timed against an anchor, the
// anchor's own spread tells how much the machine itself moved the times of the run.
struct Spread
{
    double least = -1;
    double most = -1;
    double times() const { return least > 0 ? most / least : 0.0; }
};

inline Spread spreadOf(const QList<double> &values)
{
    if (values.isEmpty())
        return {};
    const auto [least, most] = std::minmax_element(values.cbegin(), values.cend());
    return { *least, *most };
}

// The median time of rounds runs in milliseconds; prepare runs before each, untimed.
inline double medianMs(int rounds, const std::function<void()> &prepare, const std::function<void()> &run)
{
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// The median time of rounds runs in milliseconds, with nothing to prepare.
inline double medianMs(int rounds, const std::function<void()> &run)
{
    return medianMs(
        rounds, [] {}, run);
}

// The sync a copy's anchor ends with: the file system that holds folder, as a deployment's
// or an export's end.
inline void syncFileSystemOf(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// A whole process's run: whether it ended with 0, its wall time from the spawn to its end,
// and its peak memory (0 when it could not be told).
struct WholeRun
{
    bool ok = false;
    double ms = 0;
    long peakKb = 0;
};

// Runs program with args as a process of its own, from its start to its end; its standard
// output into outPath and its error output into outPath.err when outPath is given.
// posix_spawn shares this process's memory with the new one only until it runs the program
// (a fork would leave every page of ours to be copied on its next write). The program is run
// through bench_peakspawn (beside the bench), which forks it from its own few pages and
// tells its peak: a process spawned from ours carries our resident size as its peak. Both
// sides of a bench are run so, so each pays the same small start of that process.
inline WholeRun runWholeProcess(const QString &program, const QStringList &args, const QString &outPath = {})
{
    const QByteArray spawner = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_peakspawn"));
    int result[2] = { -1, -1 };
    if (pipe2(result, O_CLOEXEC) != 0)
        return {};
    std::vector<QByteArray> bytes { spawner, QByteArray("3"), QFile::encodeName(program) };
    for (const QString &a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray out = QFile::encodeName(outPath), err = QFile::encodeName(outPath + QStringLiteral(".err"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, result[1], 3); // the peak comes back on fd 3
    if (!outPath.isEmpty()) {
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    WholeRun run;
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    int status = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    close(result[1]);
    if (spawned && waitpid(pid, &status, 0) == pid) {
        run.ms = t.nsecsElapsed() / 1e6;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        char text[32] = {};
        const ssize_t got = read(result[0], text, sizeof text - 1);
        run.peakKb = got > 0 ? std::atol(text) : 0;
    }
    close(result[0]);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The load average of the machine as the system gives it (/proc/loadavg: the last 1, 5 and
// 15 minutes, the processes running of all, the last process id).
inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// The load of the last minute alone, to print beside a figure.
inline QString lastMinuteLoad()
{
    return QString::fromLatin1(loadAverage().split(' ').value(0));
}

// True when the two files hold the same bytes.
inline bool sameBytes(const QString &a, const QString &b)
{
    QFile one(a), two(b);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly) || one.size() != two.size())
        return false;
    while (!one.atEnd()) {
        if (one.read(1 << 20) != two.read(1 << 20))
            return false;
    }
    return true;
}

// The path of program (looked for on PATH and in the system's own folders), installed first
// from the system's packages as package when it is missing and this runs as root; empty when
// it is not there. What the installation printed goes into log.
inline QString programInstalledIfMissing(const QString &program, const QString &package, const QString &log)
{
    const QStringList system = { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin") };
    const auto find = [&] {
        const QString onPath = QStandardPaths::findExecutable(program);
        return onPath.isEmpty() ? QStandardPaths::findExecutable(program, system) : onPath;
    };
    if (!find().isEmpty() || ::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty())
        return find();
    QProcess apt;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    apt.setProcessEnvironment(env);
    apt.setStandardOutputFile(log, QIODevice::Append);
    apt.setStandardErrorFile(log, QIODevice::Append);
    const QStringList install = { QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("-q"),
        QStringLiteral("--no-install-recommends"), package };
    // An old or missing list of packages: once more after it is fetched again.
    for (const bool update : { false, true }) {
        if (update) {
            apt.start(QStringLiteral("apt-get"), { QStringLiteral("update"), QStringLiteral("-q") });
            apt.waitForFinished(600000);
        }
        apt.start(QStringLiteral("apt-get"), install);
        if (apt.waitForFinished(600000) && apt.exitStatus() == QProcess::NormalExit && apt.exitCode() == 0)
            break;
    }
    return find();
}

} // namespace benchsupport
