// Deployment: the copy of a deployment into a folder as the Deploy page runs it (the copy
// engine with the page's workers, each file synced before its rename, then the target's file
// system synced) next to `cp -r` followed by the same sync of the target's file system
// (syncfs), of the same tree in the same run, each timed as a whole process from its start to
// its end: ours is bench_deploy_driver (beside this program), which runs the engine's
// deployment of the tree and quits, the anchor a shell that runs cp and then `sync -f`. Three
// trees: 2,000 files of 100 kB, 20,000 files of 100 kB and four files of 200 MB, each with its
// sources in the page cache (read before each side) and, where the page cache can be dropped
// (as root), not in it (dropped before each side). Each round runs both sides, the first side
// alternating, after one untimed round: the first reads of sources just written took more
// than twice as long as later reads of them. Before each side (untimed) its own copy of the
// round before is removed, the disk catches up with all earlier writes and deletes and is
// left alone for 5 s, so that each side follows the same work of the disk. Beside each of the
// engine's times are printed its flushes of the file system and their time, and its final
// sync's, as its driver counted them, and beside each figure the machine's load average of the
// last minute.
// Goal: for each tree, with the sources in the page cache and not, the deployment takes at
// most 0.9 of the time of cp and its sync for the small files (four workers copy them side by
// side where cp copies one after another), and no longer than them for the four large ones (a
// median time ratio of at most 0.9 or 1) in the rounds where cp went first and in those where
// the deployment went first; each round's ratio is printed too. Five rounds each way by
// default: on a disk shared with other work, the medians of three swung from 0.55 to 1.30
// between invocations for the same tree. Through a run of the engine in this process after
// the timed ones (and the memory runs below), the engine's start() holds the event loop no
// more than 20 ms, and no hold reaches 50 ms; beside the longest hold of each tree is printed
// what the window's thread did within it: the pages it waited for the disk to read (its major
// page faults: with the page cache dropped, the program's own code is read back from the disk
// as it runs, while the copy keeps the disk busy), its time on a processor, how often it
// waited or was preempted, and, in a hold of 25 ms or more, where it was seen waiting (its
// kernel stack, as root): a thread asleep in the event loop's own wait for its next timer was
// woken late by the system, one waiting anywhere else was held by what it waited for. With
// the sources in the page cache, two runs of their own follow: memory flat (the peak resident
// memory, VmHWM, of a run over all the files exceeds that of a run over a tenth of them, one
// at least, by less than 16 MB), and the cost of the checks of each file, printed in
// microseconds a file and as a share of the engine's median run: the source's checks (its
// kind, and its size and modification time asked of its file system before and after the
// copy) and the cancel's (the flag's looks and the rename's turn under the run's lock), each
// timed on the tree's sources beyond their open and close, and the sync grouping's, the
// engine's own sync calls timed through that run (the flushes of the file system, the files
// synced alone, the look up of each file's file system).
// Then building the deploy list through the Deploy item, until the page has filled its lists,
// for one playlist of 3000 tracks and for a project of 40 playlists x 100 tracks (goal: under
// 300 ms each, the list holding at least a row for each media file). The bench ends with a
// failure (exit status 1) when any goal it prints is missed: a median ratio over its goal, a
// hold of 50 ms, a start() over 20 ms, memory that grew, a list too slow or short.
//
// Run: QT_QPA_PLATFORM=offscreen bench_deploy [folder] [pairs of rounds] [copy|list]
// (copy: the copies alone; list: the deploy list alone; both when neither is named). Each
// line is printed as soon as it is measured.
// The benchmark works in a new folder inside the folder named (which must be on the disk to
// measure), or inside $TMPDIR when none is named, and removes it at the end; the folder
// named itself is left alone. It prints the disk it writes to. Build with
// -DCMAKE_BUILD_TYPE=Release.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "common/benchsupport.h"
#include "deploy/copyengine.h"
#include "deploy/deploypage.h"
#include "deploy/synctally.h"
#include "playlist/playlistcolumns.h"
#include "playlistfile/playlistfile.h"
#include "schedule/schedulepage.h"
#include "schedule/scheduletask.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"
#include "playerfiles/remotefilelist.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace marlow2;
using benchsupport::medianMs;

namespace {

long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Forgets the peak resident memory so far (VmHWM starts again from what is resident now):
// false where the kernel does not allow it.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5\n") == 2 && clear.flush();
}

// The peak resident memory (VmHWM) in kB since the start or the last resetPeakMemory(); -1
// when unknown.
long peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The microseconds each file of files costs in check, beyond the time of the open and the
// close around it (the median of three passes over all the files).
double checkCostUs(const QStringList &files, const std::function<void(int fd)> &check)
{
    QList<QByteArray> paths;
    for (const QString &f : files)
        paths << QFile::encodeName(f);
    const auto pass = [&](bool checked) {
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray &path : std::as_const(paths)) {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0)
                continue;
            if (checked)
                check(fd);
            ::close(fd);
        }
        return double(timer.nsecsElapsed()) / 1e3 / std::max<qsizetype>(1, paths.size());
    };
    QList<double> bare, withCheck;
    for (int i = 0; i < 3; ++i) {
        bare << pass(false);
        withCheck << pass(true);
    }
    return std::max(0.0, benchsupport::median(withCheck) - benchsupport::median(bare));
}

bool writeFile(const QString &path, qint64 size, int seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(int(qMin<qint64>(size, 1 << 20)), Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + seed * 7 + i / 4093) & 0xff);
    for (qint64 done = 0; done < size;) {
        const qint64 n = qMin<qint64>(block.size(), size - done);
        block[0] = char(done >> 20); // no two blocks alike
        if (f.write(block.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

QStringList filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

pll::PlaylistData playlistOf(const QStringList &tracks)
{
    pll::PlaylistData data;
    data.startUpFlags = QStringLiteral("0");
    data.startTrack = QStringLiteral("1");
    data.sleepCount = QStringLiteral("0");
    for (const QString &t : tracks)
        data.tracks.append({ QFileInfo(t).fileName(), t, QStringLiteral("Time1"), QStringLiteral("Next"),
            QStringLiteral("NoChange"), QString() });
    return data;
}

// Everything written so far on the machine reaches its disk, and the disk is left alone
// for a while: untimed, before each side. Under a virtual machine the disk's own host goes
// on writing what the side before wrote after our sync has returned; without the pause the
// side that goes second took up to twice as long, whichever it was.
void settle()
{
    QProcess::execute(QStringLiteral("sync"), {});
    QThread::msleep(5000);
}

// Drops the clean pages of the page cache (written ones reach the disk first): false where
// that is not allowed.
bool dropPageCache()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("1\n") == 2 && drop.flush();
}

// The calling thread's account so far: the pages it waited for the disk to read (its major
// page faults), its processor time, and the times it gave the processor up to wait
// (voluntary switches) or had it taken away (involuntary ones).
struct ThreadAccount
{
    long diskPages = 0;
    double cpuMs = 0;
    long waits = 0;
    long preempted = 0;

    ThreadAccount operator-(const ThreadAccount &o) const
    {
        return { diskPages - o.diskPages, cpuMs - o.cpuMs, waits - o.waits, preempted - o.preempted };
    }
};

ThreadAccount threadAccount()
{
    rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return {};
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return { usage.ru_majflt, ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_nvcsw, usage.ru_nivcsw };
}

// Where the window's thread waits in a hold: a watcher thread looks, once a hold has lasted
// 25 ms, at the kernel's stack of the window's thread (as root; otherwise the function it
// sleeps in), so that a hold with the thread asleep names what it waited for. The watcher
// takes no memory it has not touched before and calls nothing but the system while it looks,
// so that what holds the window's thread (a wait on the process's memory map among others)
// does not hold it too; it says how long after the hold's start it looked.
class HoldWatch
{
public:
    HoldWatch()
        : m_tid(::gettid())
    {
        std::snprintf(m_stackPath, sizeof m_stackPath, "/proc/self/task/%d/stack", int(m_tid));
        std::snprintf(m_wchanPath, sizeof m_wchanPath, "/proc/self/task/%d/wchan", int(m_tid));
        std::memset(m_text, 0, sizeof m_text);
        m_watcher = std::thread([this] { watch(); });
    }
    ~HoldWatch()
    {
        m_ending = true;
        m_watcher.join();
    }

    // The window's thread ticked: the hold that ended, if the watcher looked into it and
    // was done before the tick, is what it saw then.
    QString tick()
    {
        m_lastTick = now();
        QString seen;
        if (m_state.load() == kSeen) {
            QStringList frames;
            for (const QByteArray &line : QByteArray(m_text, m_length).split('\n')) {
                const QByteArray frame = line.mid(line.indexOf(' ') + 1);
                if (!frame.isEmpty())
                    frames << QString::fromLatin1(frame.left(frame.indexOf('+')));
            }
            seen = frames.mid(0, 8).join(QStringLiteral(" < "))
                + QStringLiteral(" (looked %1 ms into the hold)").arg(m_lookedAfter);
        }
        m_state = kWaiting;
        return seen;
    }

private:
    enum State { kWaiting, kLooking, kSeen };

    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void watch()
    {
        m_lastTick = now();
        while (!m_ending) {
            ::usleep(2000);
            const qint64 since = now() - m_lastTick;
            int waiting = kWaiting;
            if (since < 25 || !m_state.compare_exchange_strong(waiting, kLooking))
                continue;
            ssize_t length = readInto(m_stackPath);
            if (length <= 0)
                length = readInto(m_wchanPath);
            m_length = int(std::max<ssize_t>(0, length));
            m_lookedAfter = since;
            // A tick while it looked ended that hold: what it saw then belongs to none.
            int looking = kLooking;
            m_state.compare_exchange_strong(looking, kSeen);
        }
    }

    ssize_t readInto(const char *path)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        const ssize_t n = ::read(fd, m_text, sizeof m_text - 1);
        ::close(fd);
        return n;
    }

    const pid_t m_tid;
    char m_stackPath[64];
    char m_wchanPath[64];
    std::atomic<qint64> m_lastTick { 0 };
    std::atomic<bool> m_ending { false };
    std::atomic<int> m_state { kWaiting };
    // Written by the watcher while looking, read by tick() once seen.
    char m_text[4096];
    int m_length = 0;
    qint64 m_lookedAfter = 0;
    std::thread m_watcher;
};

// Reads every file whole, so that they are in the page cache.
void readAll(const QStringList &files)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const QString &path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            while (f.read(buffer.data(), buffer.size()) > 0) { }
        }
    }
}

// What the engine asks of each source, open, to tell whether another program changed it
// while it was copied: what kind of file it is, its size and modification time before and
// after the copy, asked of its file system, and its reads made blocking again.
void sourceChecks(int fd)
{
    struct stat st
    {
    };
    ::fstat(fd, &st);
    for (int i = 0; i < 2; ++i) {
        struct statx sx
        {
        };
        ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &sx);
        if (i == 0)
            ::fcntl(fd, F_SETFL, 0);
    }
}

// What the engine does for each file to honour a Cancel: the flag looked at before the
// temporary is made, at each chunk and before the commit, and the rename's turn taken and
// given back under the run's lock.
std::function<void(int)> cancelChecks()
{
    struct Shared
    {
        std::atomic<bool> cancel { false };
        std::mutex mutex;
        std::vector<int> naming;
    };
    auto shared = std::make_shared<Shared>();
    return [shared](int fd) {
        int looks = 0;
        for (int i = 0; i < 4; ++i)
            looks += shared->cancel.load() ? 1 : 0;
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->cancel && looks == 0)
                shared->naming.push_back(fd);
        }
        std::lock_guard lock(shared->mutex);
        shared->naming.erase(
            std::remove(shared->naming.begin(), shared->naming.end(), fd), shared->naming.end());
    };
}

// The peak resident memory of a run over all the files may exceed that of a run over a
// tenth of them by less than this: what a run holds does not grow with its files.
constexpr long kMemoryGrowthMb = 16;

struct Tree
{
    const char *title;
    int files;
    qint64 size;
    double goal; // the median time ratio to cp and its sync at most
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/marlow2-bench-XXXXXX"));
    benchsupport::isolateHome(home);
    QApplication application(argc, argv);
    const benchsupport::WorkFolder workFolder(benchsupport::argument(argc, argv, 1));
    if (!workFolder.isValid()) {
        QTextStream(stderr) << "the work folder cannot be made\n";
        return 1;
    }
    const QString work = workFolder.path();
    const int pairs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    const QString part = benchsupport::argument(argc, argv, 3);
    const bool copies = part != QLatin1String("list"), lists = part != QLatin1String("copy");
    QTextStream out(stdout);
    {
        QProcess df;
        df.start(QStringLiteral("df"), { QStringLiteral("-T"), work });
        df.waitForFinished();
        out << "bench folder " << work << ":\n" << QString::fromLocal8Bit(df.readAllStandardOutput());
    }

    int copyMisses = 0;
    const QString driver = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_deploy_driver");
    if (copies && !QFileInfo(driver).isExecutable()) {
        out << driver << " is missing: build the target bench_deploy_driver\n";
        return 1;
    }
    if (copies) {
        // The event loop's holds: the longest gap between ticks of a 5 ms timer through a run
        // (every run of the engine, the memory runs included), the count of those of 50 ms or
        // more, and the longest start() of the engine (the hold at a deployment's start).
        qint64 longestStall = 0;
        int holdsOf50 = 0;
        qint64 longestStart = 0;
        int roundsOverGoal = 0, mediansOverGoal = 0, medians = 0, memoryMisses = 0;
        const bool canDrop = dropPageCache();
        const long memoryBefore = peakKb();
        for (const Tree &tree : { Tree { "2,000 files of 100 kB", 2000, qint64(100) << 10, 0.9 },
                 Tree { "20,000 files of 100 kB", 20000, qint64(100) << 10, 0.9 },
                 Tree { "four files of 200 MB", 4, qint64(200) << 20, 1.0 } }) {
            const QString src = work + QStringLiteral("/src");
            QDir(src).removeRecursively();
            QDir().mkpath(src);
            for (int i = 0; i < tree.files; ++i)
                writeFile(src + QStringLiteral("/clip%1.mpg").arg(i, 5, 10, QLatin1Char('0')), tree.size, i);
            const QStringList sources = filesUnder(src);
            const qint64 totalBytes = tree.files * tree.size;
            const QString cpTarget = work + QStringLiteral("/cp");
            const QString engineTarget = work + QStringLiteral("/engine");

            for (const bool cold : { false, true }) {
                if (cold && !canDrop) {
                    out << "\n"
                        << tree.title << ", sources not in the page cache: skipped, the page cache "
                        << "cannot be dropped here (run as root)\n";
                    continue;
                }
                out << "\n"
                    << tree.title << " (" << totalBytes / (1 << 20) << " MB), "
                    << (cold ? "sources not in the page cache (dropped before each side)"
                             : "sources in the page cache (read before each side)")
                    << "\n";
                QList<double> cpTimes, engineTimes, cpFirst, engineFirst, cpFirstRatios, engineFirstRatios;
                int copied = 0;
                qint64 treeStall = 0, treeStart = 0;
                // The window's thread's account between the two ticks of the longest hold, and
                // where it waited then, if the hold lasted long enough to look.
                ThreadAccount stallAccount, lastTick;
                QString stallSeen;
                QElapsedTimer timer;
                // Of each timed run of the engine's driver: its flushes of the file system
                // and their time, its final sync's time; and each side's peak memory.
                QList<double> flushMs, finalSyncMs, enginePeakKb, cpPeakKb;
                int flushes = 0;
                // Before each side, untimed: its own copy of the round before removed, every
                // earlier write and delete on the disk, and the sources in the page cache or
                // not, alike for both.
                const auto prepare = [&](const QString &target) {
                    QDir(target).removeRecursively();
                    settle();
                    if (cold)
                        dropPageCache();
                    else
                        readAll(sources);
                };
                // Each side a whole process: cp and the sync of the target's file system after it
                // (sync -f, syncfs) in one shell, the engine in its driver.
                bool runFailed = false;
                const auto runCp = [&] {
                    prepare(cpTarget);
                    const benchsupport::WholeRun run = benchsupport::runWholeProcess(QStringLiteral("sh"),
                        { QStringLiteral("-c"), QStringLiteral("cp -r -- \"$1\" \"$2\" && exec sync -f -- \"$2\""),
                            QStringLiteral("sh"), src, cpTarget });
                    runFailed = runFailed || !run.ok;
                    cpTimes.append(run.ms);
                    cpPeakKb.append(run.peakKb);
                };
                const QString driverOut = work + QStringLiteral("/driver.out");
                const auto runEngine = [&] {
                    prepare(engineTarget);
                    const benchsupport::WholeRun run = benchsupport::runWholeProcess(driver,
                        { QString::number(DeployPage::kCopyWorkers), src, engineTarget }, driverOut);
                    runFailed = runFailed || !run.ok;
                    engineTimes.append(run.ms);
                    enginePeakKb.append(run.peakKb);
                    QFile said(driverOut);
                    said.open(QIODevice::ReadOnly);
                    for (const QByteArray &line : said.readAll().split('\n')) {
                        const QList<QByteArray> fields = line.split('\t');
                        if (fields.value(0) == "copied")
                            copied = fields.value(1).toInt();
                        else if (fields.value(0) == "flushes") {
                            flushes = fields.value(1).toInt();
                            flushMs.append(fields.value(2).toDouble());
                        } else if (fields.value(0) == "final sync")
                            finalSyncMs.append(fields.value(1).toDouble());
                    }
                    if (!run.ok) {
                        QFile errors(driverOut + QStringLiteral(".err"));
                        errors.open(QIODevice::ReadOnly);
                        out << "the engine's driver failed: " << QString::fromLocal8Bit(errors.readAll()) << "\n";
                    }
                };
                // A run of the engine over the first count sources (all for -1), with calls
                // as its sync calls when given; the number of files it copied.
                const auto engineRun = [&](qsizetype count, const CopyEngine::SyncCalls *calls) {
                    CopyEngine engine;
                    engine.setWorkers(DeployPage::kCopyWorkers);
                    if (calls)
                        engine.setSyncCalls(*calls);
                    QEventLoop loop;
                    // The copy, then the medium's sync, as the deployment ends.
                    QObject::connect(&engine, &CopyEngine::finished, &loop,
                        [&] { engine.syncMedium({ engineTarget }, {}); });
                    QObject::connect(&engine, &CopyEngine::mediumSynced, &loop, &QEventLoop::quit);
                    QElapsedTimer tick;
                    HoldWatch holdWatch;
                    QTimer beat;
                    beat.setTimerType(Qt::PreciseTimer);
                    beat.setInterval(5);
                    QObject::connect(&beat, &QTimer::timeout, [&] {
                        const qint64 gap = tick.restart();
                        const ThreadAccount now = threadAccount();
                        const QString seen = holdWatch.tick();
                        if (gap > treeStall) {
                            treeStall = gap;
                            stallAccount = now - lastTick;
                            stallSeen = seen;
                        }
                        lastTick = now;
                        holdsOf50 += gap >= 50 ? 1 : 0;
                    });
                    prepare(engineTarget);
                    QDir().mkpath(engineTarget);
                    QList<CopyJob> jobs;
                    for (const QString &s : sources.mid(0, count))
                        jobs.append({ s, engineTarget + u'/' + QFileInfo(s).fileName() });
                    timer.start();
                    tick.start();
                    holdWatch.tick(); // what it saw while the run was prepared is no hold
                    lastTick = threadAccount();
                    beat.start();
                    QElapsedTimer startCall;
                    startCall.start();
                    engine.start(jobs);
                    treeStart = std::max(treeStart, startCall.elapsed());
                    loop.exec();
                    beat.stop();
                    return engine.copiedCount();
                };
                // The untimed round.
                runCp();
                runEngine();
                cpTimes.clear();
                engineTimes.clear();
                flushMs.clear();
                finalSyncMs.clear();
                enginePeakKb.clear();
                cpPeakKb.clear();
                for (int round = 0; round < 2 * pairs; ++round) {
                    const bool cpGoesFirst = round % 2 == 0;
                    if (cpGoesFirst) {
                        runCp();
                        runEngine();
                        cpFirst << cpTimes.last();
                    } else {
                        runEngine();
                        runCp();
                        engineFirst << engineTimes.last();
                    }
                    const double ratio = engineTimes.last() / cpTimes.last();
                    roundsOverGoal += ratio > tree.goal ? 1 : 0;
                    (cpGoesFirst ? cpFirstRatios : engineFirstRatios) << ratio;
                    out << "round " << round + 1 << (cpGoesFirst ? " (cp first)" : " (engine first)")
                        << ": engine " << engineTimes.last() << " ms (its " << flushes
                        << " flushes of the file system " << flushMs.value(flushMs.size() - 1, -1)
                        << " ms, its final sync " << finalSyncMs.value(finalSyncMs.size() - 1, -1) << " ms) / cp "
                        << cpTimes.last() << " ms = " << ratio << (ratio > tree.goal ? "  (over the goal)" : "")
                        << "; load " << benchsupport::lastMinuteLoad() << "\n";
                    out.flush();
                }
                const double cpMs = benchsupport::median(cpTimes),
                             engineMs = benchsupport::median(engineTimes);
                for (const bool cpWentFirst : { true, false }) {
                    const double ratio
                        = benchsupport::median(cpWentFirst ? cpFirstRatios : engineFirstRatios);
                    mediansOverGoal += ratio > tree.goal ? 1 : 0;
                    ++medians;
                    out << "rounds where " << (cpWentFirst ? "cp" : "the engine")
                        << " went first: median ratio " << ratio << " of " << pairs << " (goal <= " << tree.goal
                        << ") " << (ratio > tree.goal ? "OVER GOAL" : "ok") << "; load "
                        << benchsupport::lastMinuteLoad() << "\n";
                }
                out << "runs that went first (medians of " << pairs << " each): engine "
                    << benchsupport::median(engineFirst) << " ms / cp " << benchsupport::median(cpFirst)
                    << " ms = " << benchsupport::median(engineFirst) / benchsupport::median(cpFirst) << "\n";
                out << "all runs, whole processes (medians of " << 2 * pairs << "): engine " << engineMs
                    << " ms (" << totalBytes / 1048.576 / engineMs << " MB/s; its " << flushes
                    << " flushes of the file system " << benchsupport::median(flushMs) << " ms of it, its final sync "
                    << benchsupport::median(finalSyncMs) << " ms; peak memory "
                    << benchsupport::median(enginePeakKb) / 1024 << " MB) / cp and its sync " << cpMs << " ms ("
                    << totalBytes / 1048.576 / cpMs << " MB/s; peak memory " << benchsupport::median(cpPeakKb) / 1024
                    << " MB) = " << engineMs / cpMs << "; " << copied << " copied; load "
                    << benchsupport::lastMinuteLoad() << "\n";
                const auto reportHolds = [&](const char *runs) {
                    out << "event loop through " << runs << ": start() held it at most " << treeStart
                        << " ms (goal <= 20), the longest hold " << treeStall << " ms (goal < 50)   "
                        << (treeStart <= 20 && treeStall < 50 ? "ok" : "MISSED")
                        << "; the window's thread in that hold: " << stallAccount.diskPages
                        << " pages waited for from the disk, " << stallAccount.cpuMs << " ms on a processor, "
                        << stallAccount.waits << " waits, " << stallAccount.preempted << " times preempted"
                        << (stallSeen.isEmpty() ? QString()
                                                : QStringLiteral("; seen waiting in ") + stallSeen)
                        << "\n";
                    out.flush();
                    longestStall = std::max(longestStall, treeStall);
                    longestStart = std::max(longestStart, treeStart);
                };
                // The last round's copies, byte for byte.
                int differ = 0;
                for (const QString &source : sources) {
                    const QString name = QFileInfo(source).fileName();
                    differ += benchsupport::sameBytes(source, engineTarget + u'/' + name)
                            && benchsupport::sameBytes(source, cpTarget + u'/' + name)
                        ? 0
                        : 1;
                }
                out << (differ == 0
                        ? QStringLiteral("both sides' copies equal their sources\n")
                        : QStringLiteral("copies differ from their sources: %1 files\n").arg(differ));
                if (differ != 0 || copied != tree.files || runFailed)
                    return 1;
                // The event loop's holds, through a run of the engine in this process as the
                // page runs it (not timed against cp).
                engineRun(-1, nullptr);
                reportHolds("a run of the engine in this process");
                if (!cold) {
                    // In runs of their own, not timed against cp: the peak resident memory of
                    // a run over a tenth of the files (one at least) and of one over all of
                    // them, and what the sync calls of each file cost in the second.
                    const qsizetype few = std::max(1, tree.files / 10);
                    long peaks[2] = { -1, -1 };
                    benchsupport::SyncTally tally;
                    const CopyEngine::SyncCalls timed = benchsupport::timedSyncCalls(tally);
                    treeStall = treeStart = 0;
                    stallAccount = {};
                    stallSeen.clear();
                    for (const qsizetype count : { few, qsizetype(tree.files) }) {
                        prepare(engineTarget);
                        const bool reset = resetPeakMemory();
                        engineRun(count, count == few ? nullptr : &timed);
                        peaks[count == few ? 0 : 1] = reset ? peakMemoryKb() : -1;
                    }
                    const long growth = peaks[0] < 0 || peaks[1] < 0 ? -1 : (peaks[1] - peaks[0]) / 1024;
                    memoryMisses += growth < 0 || growth >= kMemoryGrowthMb ? 1 : 0;
                    reportHolds("the memory runs");
                    out << "memory: peak resident " << peaks[0] / 1024 << " MB copying " << few << " files, "
                        << peaks[1] / 1024 << " MB copying " << tree.files << ": grew " << growth
                        << " MB (goal < " << kMemoryGrowthMb << " MB)   "
                        << (growth >= 0 && growth < kMemoryGrowthMb ? "ok" : "MISSED") << "\n";
                    if (tree.files > 1) {
                        const double sourceUs = checkCostUs(sources, sourceChecks);
                        const double cancelUs = checkCostUs(sources, cancelChecks());
                        const double syncUs = tally.perFileUs(tree.files);
                        const double engineMedianUs = benchsupport::median(engineTimes) * 1000;
                        out << "the checks of each file: the source's " << sourceUs << " us, the cancel's "
                            << cancelUs << " us, the sync grouping's " << syncUs << " us ("
                            << tally.flushes.load() << " flushes of the file system, the final one among them, "
                            << tally.flushNs.load() / 1000000 << " ms in all; " << tally.alone.load()
                            << " files synced alone); their time on the workers' threads, added up, "
                            << (sourceUs + cancelUs + syncUs) * tree.files / engineMedianUs * 100
                            << "% of the engine's median run\n";
                    }
                    out.flush();
                }
                QDir(cpTarget).removeRecursively();
                QDir(engineTarget).removeRecursively();
            }
            QDir(src).removeRecursively();
        }
        out << "\nmedian ratios over their goal: " << mediansOverGoal << " of " << medians
            << " (goal: none); rounds over their tree's goal: " << roundsOverGoal << "; longest event-loop hold "
            << longestStall << " ms (goal < 50), " << holdsOf50
            << " holds of 50 ms or more (goal: none); start() held it at most " << longestStart
            << " ms (goal <= 20); load average " << QString::fromLatin1(benchsupport::loadAverage()) << "\n";
        out << "peak memory: " << memoryBefore / 1024 << " MB before, " << peakKb() / 1024 << " MB after\n";
        // The goals printed: every median ratio within its tree's goal, no hold of 50 ms in any
        // run, start() within 20 ms, memory flat.
        copyMisses = mediansOverGoal + (longestStall >= 50 || holdsOf50 > 0 ? 1 : 0) + (longestStart > 20 ? 1 : 0)
            + memoryMisses;
        out << "copy goals: " << (copyMisses == 0 ? "met" : "MISSED") << "\n";
        out.flush();
    }

    if (!lists)
        return copyMisses > 0 ? 1 : 0;
    // ---- list building through the Deploy item ----
    ScriptedDialogs dialogs;
    App app;
    app.chooseBox()->nerkaBol = true;
    Window1 *w = app.window1();
    w->Win1Activate();
    const QString mediaFolder = work + QStringLiteral("/media");
    QDir().mkpath(mediaFolder);
    QStringList media;
    for (int i = 0; i < 4000; ++i) {
        media << mediaFolder + QStringLiteral("/clip%1.mpg").arg(i);
        writeFile(media.last(), 1000, i);
    }

    // The Deploy item, until the page has checked the media and filled its lists (the checks
    // run off the window's thread).
    const auto buildList = [&] {
        w->deployPage()->deployProcessing();
        while (w->deployPage()->isBuilding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // The time, and whether the list holds a row for each media file at least; 1 when not.
    const auto reportList = [&](const char *what, double ms, int mediaFiles) {
        const int rows = w->deployFileListbox()->rowCount();
        const bool built = rows >= mediaFiles;
        out << what << ": " << ms << " ms, " << rows << " rows (goal < 300 ms, at least " << mediaFiles
            << " rows)   " << (ms < 300 && built ? "ok" : "MISSED") << "\n";
        out.flush();
        return ms < 300 && built ? 0 : 1;
    };

    // One playlist of 3000 tracks in the editor.
    w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::Saved, QStringLiteral("Yes"));
    for (int i = 0; i < 3000; ++i) {
        QStringList row(TrackListColumn::Path + 1);
        row[TrackListColumn::Number] = QString::number(i + 1);
        row[TrackListColumn::Name] = QFileInfo(media[i]).fileName();
        row[TrackListColumn::Path] = media[i];
        w->trackListbox()->addRow(row);
    }
    const double playlistMs = medianMs(
        3,
        [&] {
            w->deployState().passDeployBool = false;
            w->setMainPage(MainPage::Playlist);
        },
        buildList);
    int listMisses = reportList("deploy list, one playlist of 3000 tracks", playlistMs, 3000);

    // A project of 40 playlists x 100 tracks.
    SchedulePage *schedule = w->schedulePage();
    QList<ScheduleTask> tasks;
    for (int p = 0; p < 40; ++p) {
        const QString path = work + QStringLiteral("/pll/P%1.pll").arg(p);
        QDir().mkpath(work + QStringLiteral("/pll"));
        pll::savePlaylistFile(path, playlistOf(media.mid(p * 100, 100)), { .deployON = true });
        schedule->addPlaylist(QFileInfo(path).fileName(), path);
        tasks.append({ QString::number(p + 1), QStringLiteral("Daily"), QStringLiteral("Day"),
            QStringLiteral("08 : 00 : %1").arg(p, 2, 10, QLatin1Char('0')), QFileInfo(path).fileName(), {} });
    }
    schedule->setTasks(tasks);
    app.prjSavedBool = true;
    app.prjFullPath = work + QStringLiteral("/prj/Shop.prj");
    const double projectMs = medianMs(
        3,
        [&] {
            w->deployState().passDeployBool = false;
            w->setMainPage(MainPage::Schedule);
        },
        buildList);
    listMisses += reportList("deploy list, 40 playlists x 100 tracks", projectMs, 4000);

    return listMisses + copyMisses > 0 ? 1 : 0; // the work folder goes with workFolder
}
