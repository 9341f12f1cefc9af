#include "deploy/copyengine.h"
#include "changingsource.h"
#include "hangwatchdog.h"
#include "core/mediumtask.h"
#include "core/targetfolder.h"
#include "core/threadstart.h"
#include "fatcard.h"
#include "fullfilesystem.h"
#include "rulegate.h"
#include "testmain.h"
#include "testmount.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace marlow2;

namespace {

QByteArray pattern(qint64 size)
{
    QByteArray data(int(size), Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[int(i)] = char((i * 7 + i / 251) & 0xff);
    return data;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// The path of the file open as fd.
QString pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

// Unmounts a file system of the test's own when it goes.
struct Unmount
{
    explicit Unmount(const QString &folder)
        : path(QFile::encodeName(folder))
    { }
    ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    QByteArray path;
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names in folder, hidden ones (temporary copies) included.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A test mount's rule that notes every request in after, and holds the requests op of a
// file whose name begins with prefix at gate until the gate is let go.
std::function<int(const test::TestMount::Request &)> holdingAt(test::TestMount::Op op, const QByteArray &prefix,
    const std::shared_ptr<deploytest::RuleGate> &gate, const std::shared_ptr<deploytest::AfterTheStop> &after)
{
    return [=](const test::TestMount::Request &r) {
        after->note(r);
        if (r.op == op && r.name().startsWith(prefix) && !gate->open)
            gate->wait();
        return 0;
    };
}

// The temporaries the results name as left behind against those the target folder holds
// (its backing folder's, for a test mount): each one left is named, and none that went.
void compareLeftBehind(const QList<CopyResult> &results, const QString &folder, const QString &holding)
{
    QStringList named;
    for (const CopyResult &result : results) {
        for (const QString &path : result.leftBehind) {
            QCOMPARE(QFileInfo(path).path(), folder);
            named << QFileInfo(path).fileName();
        }
    }
    named.sort();
    QStringList held;
    for (const QString &name : entries(holding)) {
        if (CopyEngine::isTemporaryName(name))
            held << name;
    }
    QCOMPARE(named, held);
}

bool runToEnd(CopyEngine &engine, const QList<CopyJob> &jobs,
    CopyEngine::StopRule rule = CopyEngine::StopOnTargetFailure)
{
    QSignalSpy done(&engine, &CopyEngine::finished);
    if (!engine.start(jobs, rule))
        return false;
    return done.wait(20000);
}

} // namespace

class TestCopyEngine : public QObject
{
    Q_OBJECT
    // A freeze (a thread joined while a medium holds it) fails with every thread's stack.

private Q_SLOTS:
    // Names that a shell would read are plain names here; sizes around the chunk size.
    void copiesFilesExactly()
    {
        QTemporaryDir src, dst;
        const QStringList names
            = { QStringLiteral("a \"quoted\" $(touch x) `id`.mp4"), QStringLiteral("line\nbreak.jpg"),
                  QStringLiteral("empty.mp3"), QStringLiteral("back\\slash 'single'.mov") };
        const QList<qint64> sizes = { 3 * 4096 + 17, 4096, 0, 3 * 4096 };
        QList<CopyJob> jobs;
        for (int i = 0; i < names.size(); ++i) {
            writeFile(src.filePath(names[i]), pattern(sizes[i]));
            jobs.append({ src.filePath(names[i]), dst.filePath(names[i]) });
        }
        writeFile(dst.filePath(names[1]), "old contents, replaced");
        CopyEngine engine;
        engine.setChunkSize(4096);
        QSignalSpy progress(&engine, &CopyEngine::progress);
        QVERIFY(runToEnd(engine, jobs));
        QCOMPARE(engine.copiedCount(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(readFile(dst.filePath(names[i])), pattern(sizes[i]));
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(entries(dst.path()), sorted);
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("x"))));
        const QList<QVariant> last = progress.last();
        QCOMPARE(last.at(2).toLongLong(), last.at(3).toLongLong());
        QCOMPARE(last.at(3).toLongLong(), sizes[0] + sizes[1] + sizes[2] + sizes[3]);
    }

    // Missing sources, folders, pipes, devices and empty files where the job takes none fail
    // as sources, each named with its own reason, and the run goes on; an empty file where
    // the job takes one is copied; a target folder that is a file fails as a target and
    // stops the run.
    void failuresOfSourceAndTarget()
    {
        QTemporaryDir src, dst;
        writeFile(src.filePath(QStringLiteral("ok.mp4")), pattern(1000));
        writeFile(src.filePath(QStringLiteral("empty.mp4")), QByteArray());
        QVERIFY(::mkfifo(QFile::encodeName(src.filePath(QStringLiteral("pipe.mp4"))).constData(), 0600) == 0);
        QDir(src.path()).mkdir(QStringLiteral("folder.mp4"));
        writeFile(dst.filePath(QStringLiteral("notafolder")), "x");
        const QString empty = src.filePath(QStringLiteral("empty.mp4"));
        const QList<CopyJob> jobs = {
            { src.filePath(QStringLiteral("missing.mp4")), dst.filePath(QStringLiteral("missing.mp4")) },
            { src.filePath(QStringLiteral("pipe.mp4")), dst.filePath(QStringLiteral("pipe.mp4")) },
            { src.filePath(QStringLiteral("folder.mp4")), dst.filePath(QStringLiteral("folder.mp4")) },
            { QStringLiteral("/dev/null"), dst.filePath(QStringLiteral("null.mp4")) },
            { empty, dst.filePath(QStringLiteral("refused.mp4")), EmptyFiles::Refused },
            { empty, dst.filePath(QStringLiteral("taken.ini")), EmptyFiles::Sent },
            { src.filePath(QStringLiteral("ok.mp4")), dst.filePath(QStringLiteral("ok.mp4")) },
            { src.filePath(QStringLiteral("ok.mp4")), dst.filePath(QStringLiteral("notafolder/ok.mp4")) },
            { src.filePath(QStringLiteral("ok.mp4")), dst.filePath(QStringLiteral("after.mp4")) },
        };
        CopyEngine engine;
        QVERIFY(runToEnd(engine, jobs));
        const QList<CopyResult> r = engine.results();
        const QStringList reasons { "is missing", "is a pipe", "is a folder", "is a device", "is empty" };
        for (int i = 0; i < reasons.size(); ++i) {
            QCOMPARE(r[i].status, CopyResult::SourceFailed);
            QCOMPARE(r[i].error,
                QStringLiteral("the source ( ") + jobs[i].source + QStringLiteral(" ) ") + reasons[i]);
        }
        QCOMPARE(r[5].status, CopyResult::Copied);
        QCOMPARE(r[6].status, CopyResult::Copied);
        QCOMPARE(r[7].status, CopyResult::TargetFailed);
        QVERIFY(!r[7].error.isEmpty());
        QCOMPARE(r[8].status, CopyResult::NotRun);
        QCOMPARE(entries(dst.path()),
            QStringList({ QStringLiteral("notafolder"), QStringLiteral("ok.mp4"), QStringLiteral("taken.ini") }));

        // Going on past a failed target when asked to.
        QVERIFY(runToEnd(engine, jobs, CopyEngine::ContinueOnFailure));
        QCOMPARE(engine.results()[8].status, CopyResult::Copied);
    }

    // Below the folder chosen (a job's within) no link is written through, whatever a look
    // before the copy found: a link in place of a folder on the way, or of the file itself,
    // fails that file alone, naming it, and nothing lands where the link points. The folder
    // chosen may itself be a link, which is followed.
    void nothingIsWrittenThroughALinkWithin()
    {
        QTemporaryDir src, dst;
        writeFile(src.filePath(QStringLiteral("a.mpg")), pattern(1000));
        const QString source = src.filePath(QStringLiteral("a.mpg"));
        const QString elsewhere = dst.filePath(QStringLiteral("elsewhere"));
        const QString card = dst.filePath(QStringLiteral("card"));
        const QString chosenLink = dst.filePath(QStringLiteral("chosen link"));
        QVERIFY(QDir().mkpath(elsewhere) && QDir().mkpath(card + QStringLiteral("/media")));
        QVERIFY(QFile::link(elsewhere, card + QStringLiteral("/linked")));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/b.mpg"), card + QStringLiteral("/media/b.mpg")));
        QVERIFY(QFile::link(card, chosenLink));
        const QList<CopyJob> jobs = {
            { source, card + QStringLiteral("/linked/a.mpg"), EmptyFiles::Sent, card },
            { source, card + QStringLiteral("/media/b.mpg"), EmptyFiles::Sent, card },
            { source, chosenLink + QStringLiteral("/media/c.mpg"), EmptyFiles::Sent, chosenLink },
        };
        CopyEngine engine;
        QVERIFY(runToEnd(engine, jobs));
        const QList<CopyResult> r = engine.results();
        QCOMPARE(r[0].status, CopyResult::TargetFailed);
        QCOMPARE(r[0].error, card + QStringLiteral("/linked is a link; it is not written through"));
        QCOMPARE(r[1].status, CopyResult::TargetFailed);
        QCOMPARE(r[1].error, QStringLiteral("it is a link; it is not written through"));
        QVERIFY(QFileInfo(card + QStringLiteral("/media/b.mpg")).isSymLink());
        QCOMPARE(r[2].status, CopyResult::Copied);
        QCOMPARE(readFile(card + QStringLiteral("/media/c.mpg")), pattern(1000));
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A card takes "Case.mpg" and "CASE.MPG" as one name: the run keeps the file it wrote
    // first and fails the other with the reason.
    void neverReplacesWhatTheRunWroteOnACard()
    {
        QTemporaryDir src, work;
        test::FatCard card(work.path());
        if (!card.mounted())
            QSKIP(card.reason().constData());
        writeFile(src.filePath(QStringLiteral("first.mpg")), pattern(3000));
        writeFile(src.filePath(QStringLiteral("second.mpg")), "second");
        const QString media = card.path() + QStringLiteral("/media");
        QVERIFY(QDir().mkpath(media));
        const QList<CopyJob> jobs = {
            { src.filePath(QStringLiteral("first.mpg")), media + QStringLiteral("/Case.mpg"),
                EmptyFiles::Sent, card.path() },
            { src.filePath(QStringLiteral("second.mpg")), media + QStringLiteral("/CASE.MPG"),
                EmptyFiles::Sent, card.path() },
        };
        CopyEngine engine;
        QVERIFY(runToEnd(engine, jobs, CopyEngine::ContinueOnFailure));
        // The engine's workers may finish either first: the one written first stays.
        const QList<CopyResult> r = engine.results();
        const int kept = r[0].status == CopyResult::Copied ? 0 : 1;
        QCOMPARE(r[kept].status, CopyResult::Copied);
        QCOMPARE(r[1 - kept].status, CopyResult::TargetFailed);
        QCOMPARE(r[1 - kept].error, writtenThisRunRefusal());
        const QString keptName = QFileInfo(jobs[kept].destination).fileName();
        QCOMPARE(entries(media), QStringList { keptName });
        QCOMPARE(readFile(media + QStringLiteral("/CASE.MPG")), readFile(jobs[kept].source));

        // A later run replaces it as any file.
        QVERIFY(runToEnd(engine, { jobs[1 - kept] }));
        QCOMPARE(engine.results()[0].status, CopyResult::Copied);
        QCOMPARE(readFile(media + QStringLiteral("/Case.mpg")), readFile(jobs[1 - kept].source));
    }

    // The folder swapped for a link after the temporary was made, before its rename: the
    // rename goes through the folder the run opened, never through the link.
    void folderSwappedForALinkAfterTheTemporary()
    {
        QTemporaryDir src, dst;
        writeFile(src.filePath(QStringLiteral("a.mpg")), pattern(1000));
        const QString card = dst.filePath(QStringLiteral("card"));
        const QString elsewhere = dst.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(card + QStringLiteral("/media")) && QDir().mkpath(elsewhere));
        CopyEngine::SyncCalls calls = CopyEngine::systemSyncCalls();
        calls.data = [card, elsewhere](int fd) {
            // On the worker, with the temporary written whole, just before its rename.
            if (::rename(QFile::encodeName(card + QStringLiteral("/media")).constData(),
                    QFile::encodeName(card + QStringLiteral("/moved")).constData())
                    == 0)
                QFile::link(elsewhere, card + QStringLiteral("/media"));
            return ::fdatasync(fd);
        };
        CopyEngine engine;
        engine.setSyncCalls(calls);
        QVERIFY(runToEnd(engine,
            { { src.filePath(QStringLiteral("a.mpg")), card + QStringLiteral("/media/a.mpg"),
                EmptyFiles::Sent, card } }));
        QVERIFY(QFileInfo(card + QStringLiteral("/media")).isSymLink());
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(engine.results().value(0).status, CopyResult::Copied);
        QCOMPARE(readFile(card + QStringLiteral("/moved/a.mpg")), pattern(1000));
    }

    // Two runs into one folder (two programs deploying to one card): the second's start
    // removes no live temporary of the first, which then gives it its name.
    void anotherRunsLiveTemporaryStays()
    {
        QTemporaryDir src, dst;
        writeFile(src.filePath(QStringLiteral("BIG.MPG")), pattern(100000));
        writeFile(src.filePath(QStringLiteral("small.jpg")), pattern(100));
        const QString card = dst.path();
        auto reached = std::make_shared<std::atomic<bool>>(false);
        auto goOn = std::make_shared<QSemaphore>();
        CopyEngine::SyncCalls calls = CopyEngine::systemSyncCalls();
        calls.data = [reached, goOn](int fd) {
            *reached = true;
            goOn->acquire(); // held, its temporary written, until the other run has ended
            return ::fdatasync(fd);
        };
        CopyEngine first;
        first.setSyncCalls(calls);
        QSignalSpy firstDone(&first, &CopyEngine::finished);
        QVERIFY(first.start({ { src.filePath(QStringLiteral("BIG.MPG")), card + QStringLiteral("/BIG.MPG") } }));
        auto release = qScopeGuard([goOn] { goOn->release(); });
        QTRY_VERIFY_WITH_TIMEOUT(reached->load(), 20000);
        QCOMPARE(entries(card).size(), 1);
        const QString live = entries(card).value(0);
        QVERIFY(CopyEngine::isTemporaryName(live));
        CopyEngine second;
        QVERIFY(runToEnd(second, { { src.filePath(QStringLiteral("small.jpg")), card + QStringLiteral("/small.jpg") } }));
        QCOMPARE(second.copiedCount(), 1);
        QVERIFY(entries(card).contains(live));
        release.dismiss();
        goOn->release();
        QVERIFY(firstDone.wait(20000) || firstDone.size() == 1);
        QCOMPARE(first.results().value(0).status, CopyResult::Copied);
        QCOMPARE(readFile(card + QStringLiteral("/BIG.MPG")), pattern(100000));
        QCOMPARE(entries(card), (QStringList { "BIG.MPG", "small.jpg" }));
    }

    // A full disk: the write fails, nothing stays under the final name.
    void fullDiskIsReported()
    {
        QTemporaryDir src, dst;
        writeFile(src.filePath(QStringLiteral("big.mp4")), pattern(100000));
        CopyEngine engine;
        engine.setTargetOpener([](const QString &, QString *temporary) {
            temporary->clear();
            return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        });
        QVERIFY(runToEnd(engine,
            { { src.filePath(QStringLiteral("big.mp4")), dst.filePath(QStringLiteral("big.mp4")) } }));
        QCOMPARE(engine.results()[0].status, CopyResult::TargetFailed);
        QVERIFY(engine.results()[0].error.contains(QStringLiteral("space"), Qt::CaseInsensitive));
        QVERIFY(entries(dst.path()).isEmpty());
    }

    // Two workers: many small files side by side, large ones alone; every byte right,
    // each result at its own index, the progress total reached once, and a target
    // failure that stops the run lets at most the file already begun beside it finish.
    void workersCopySmallFilesSideBySide()
    {
        QTemporaryDir src, dst;
        QList<CopyJob> jobs;
        QList<QByteArray> contents;
        qint64 total = 0;
        for (int i = 0; i < 40; ++i) {
            const bool large = i == 7 || i == 8 || i == 30;
            QByteArray data = pattern(large ? CopyEngine::kSmallFile + 4096 : 1000 + i * 97);
            data[0] = char(i);
            const QString name = QStringLiteral("f%1.mp4").arg(i);
            writeFile(src.filePath(name), data);
            jobs.append({ src.filePath(name), dst.filePath(name) });
            contents.append(data);
            total += data.size();
        }
        jobs[20].source = src.filePath(QStringLiteral("missing.mp4"));
        total -= contents[20].size();

        CopyEngine engine;
        engine.setWorkers(2);
        // (A signal spy would be called on the workers' threads at once.)
        QList<qint64> allDone;
        // Starts and progress reports of every file in one list, in the order they were sent.
        QStringList order;
        connect(
            &engine, &CopyEngine::fileStarted, this, [&](int i) { order << QStringLiteral("s%1").arg(i); });
        connect(&engine, &CopyEngine::progress, this, [&](int i, qint64, qint64 sum) {
            allDone << sum;
            order << QStringLiteral("p%1").arg(i);
        });
        QVERIFY(runToEnd(engine, jobs, CopyEngine::ContinueOnFailure));
        QCOMPARE(engine.copiedCount(), 39);
        QCOMPARE(engine.results()[20].status, CopyResult::SourceFailed);
        for (int i = 0; i < jobs.size(); ++i) {
            if (i != 20)
                QCOMPARE(readFile(jobs[i].destination), contents[i]);
        }
        QCOMPARE(entries(dst.path()).size(), 39); // no temporary left
        QVERIFY(std::is_sorted(allDone.begin(), allDone.end()));
        QCOMPARE(allDone.last(), total);
        // A large file is copied alone: from its start to its last byte nothing else starts
        // and no other file's bytes are reported. (A file's finish is reported later, when
        // its group is synced, and the next two files' starts may come in either order.)
        for (const int large : { 7, 8, 30 }) {
            const QString own = QStringLiteral("p%1").arg(large);
            const qsizetype from = order.indexOf(QStringLiteral("s%1").arg(large));
            const qsizetype to = order.lastIndexOf(own);
            QVERIFY(from >= 0 && to > from);
            for (qsizetype k = from + 1; k <= to; ++k)
                QCOMPARE(order.at(k), own);
        }

        // A folder that is a file as the target of file 2: nothing starts after it. File 3,
        // which may be under way beside it, is held until file 2 has failed.
        writeFile(dst.filePath(QStringLiteral("notafolder")), "x");
        jobs[2].destination = dst.filePath(QStringLiteral("notafolder/f2.mp4"));
        disconnect(&engine, nullptr, this, nullptr);
        auto failed = std::make_shared<std::atomic<bool>>(false);
        connect(
            &engine, &CopyEngine::fileFinished, &engine,
            [failed](int i) {
                if (i == 2)
                    failed->store(true);
            },
            Qt::DirectConnection);
        const QString third = jobs[3].destination;
        engine.setTargetOpener([failed, third](const QString &finalPath, QString *temporary) {
            for (int n = 0; finalPath == third && !failed->load() && n < 10000; ++n)
                QThread::msleep(1);
            *temporary = finalPath + QStringLiteral(".part");
            return ::open(
                QFile::encodeName(*temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        });
        QVERIFY(runToEnd(engine, jobs, CopyEngine::StopOnTargetFailure));
        QCOMPARE(engine.results()[2].status, CopyResult::TargetFailed);
        QVERIFY(engine.results()[0].status == CopyResult::Copied);
        QVERIFY(engine.copiedCount() <= 3);
        for (int i = 4; i < jobs.size(); ++i)
            QCOMPARE(engine.results()[i].status, CopyResult::NotRun);
    }

    // One file's name or place fails that file alone and the run goes on; only a failure
    // that every later file would meet (no space, a read-only file system) ends it.
    void oneFileFailsAlone_data()
    {
        QTest::addColumn<int>("error"); // what the target gives for the second file
        QTest::addColumn<bool>("stops");
        QTest::newRow("name a card refuses") << int(EINVAL) << false;
        QTest::newRow("name too long") << int(ENAMETOOLONG) << false;
        QTest::newRow("one unwritable file") << int(EACCES) << false;
        QTest::newRow("no space left") << int(ENOSPC) << true;
        QTest::newRow("read-only file system") << int(EROFS) << true;
    }
    void oneFileFailsAlone()
    {
        QFETCH(int, error);
        QFETCH(bool, stops);
        QTemporaryDir src, dst;
        QList<CopyJob> jobs;
        for (const char *n : { "a.mp4", "b?.mp4", "c.mp4" }) {
            const QString name = QLatin1String(n);
            writeFile(src.filePath(name), name.toUtf8());
            jobs.append({ src.filePath(name), dst.filePath(name) });
        }
        CopyEngine engine;
        engine.setTargetOpener([error](const QString &finalPath, QString *temporary) {
            if (finalPath.endsWith(QLatin1String("b?.mp4"))) {
                errno = error;
                return -1;
            }
            *temporary = finalPath + QStringLiteral(".part");
            return ::open(
                QFile::encodeName(*temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        });
        QVERIFY(runToEnd(engine, jobs));
        QCOMPARE(engine.results()[1].status, CopyResult::TargetFailed);
        QCOMPARE(engine.results()[1].error, QString::fromLocal8Bit(std::strerror(error)));
        QCOMPARE(engine.results()[2].status, stops ? CopyResult::NotRun : CopyResult::Copied);
        const QStringList left = stops ? QStringList { QStringLiteral("a.mp4") }
                                       : QStringList { QStringLiteral("a.mp4"), QStringLiteral("c.mp4") };
        QCOMPARE(entries(dst.path()), left);
    }

    // Names up to the limit of 255 bytes are copied: the temporary name a copy is written
    // under never makes them too long.
    void namesNearTheLengthLimit()
    {
        QTemporaryDir src, dst;
        const QStringList names { QString(251, u'a') + QStringLiteral(".mp4"),
            QString(125, QChar(0xE9)) + QStringLiteral(".jpg"), QStringLiteral("x") };
        QList<CopyJob> jobs;
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY(QFile::encodeName(names[i]).size() <= 255);
            writeFile(src.filePath(QString::number(i)), pattern(100 + i));
            jobs.append({ src.filePath(QString::number(i)), dst.filePath(names[i]) });
        }
        CopyEngine engine;
        QVERIFY(runToEnd(engine, jobs));
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY2(engine.results()[i].status == CopyResult::Copied, qPrintable(engine.results()[i].error));
            QCOMPARE(readFile(jobs[i].destination), pattern(100 + i));
        }
        QCOMPARE(entries(dst.path()).size(), names.size()); // no temporary left
    }

    // Each file's data is synced while it is still under its temporary name, with every
    // byte written: the group's files with one flush of their file system, or, where that
    // flush is refused, each on its own; a file whose own sync fails (an I/O error of the
    // card) fails alone, leaves nothing under its name and the run goes on.
    void eachFileIsSyncedBeforeItsRename_data()
    {
        QTest::addColumn<int>("flushError"); // what the file system's flush gives
        QTest::newRow("one flush for the group") << 0;
        QTest::newRow("flush refused, each file on its own") << int(EPERM);
    }
    void eachFileIsSyncedBeforeItsRename()
    {
        QFETCH(int, flushError);
        QTemporaryDir src, dst;
        const QStringList names { QStringLiteral("a.mp4"), QStringLiteral("bad.jpg"),
            QStringLiteral("c.mp3") };
        QList<CopyJob> jobs;
        for (int i = 0; i < names.size(); ++i) {
            writeFile(src.filePath(names[i]), pattern(3000 + i));
            jobs.append({ src.filePath(names[i]), dst.filePath(names[i]) });
        }
        writeFile(dst.filePath(QStringLiteral("bad.jpg")), "previous");
        CopyEngine engine;
        // Per sync: the final names there and the temporaries with their sizes.
        QStringList seen;
        const auto look = [&](const QString &what) {
            QStringList files;
            for (const QString &name : entries(dst.path()))
                files << name.section(u'.', 0, -2).section(u'-', 0, 0) + u' '
                        + QString::number(QFileInfo(dst.filePath(name)).size());
            seen << what + u' ' + files.join(u',');
        };
        CopyEngine::SyncCalls calls = CopyEngine::systemSyncCalls();
        calls.fileSystem = [&](int fd) {
            look(QStringLiteral("flush"));
            if (flushError) {
                errno = flushError;
                return -1;
            }
            return ::syncfs(fd);
        };
        calls.data = [&](int fd) {
            look(QStringLiteral("file"));
            if (seen.size() == 3) {
                errno = EIO;
                return -1;
            }
            return ::fdatasync(fd);
        };
        engine.setSyncCalls(calls);
        QVERIFY(runToEnd(engine, jobs));
        const QString before = QStringLiteral(" .a.mp4 3000,.bad.jpg 3001,.c.mp3 3002,bad 8");
        if (flushError == 0) {
            QCOMPARE(seen, QStringList { QStringLiteral("flush") + before });
            QCOMPARE(engine.copiedCount(), 3);
            QCOMPARE(readFile(dst.filePath(QStringLiteral("bad.jpg"))), pattern(3001));
        } else {
            // The second file's own sync fails: it alone is not copied.
            QCOMPARE(seen,
                (QStringList { QStringLiteral("flush") + before, QStringLiteral("file") + before,
                    QStringLiteral("file .bad.jpg 3001,.c.mp3 3002,a 3000,bad 8"),
                    QStringLiteral("file .c.mp3 3002,a 3000,bad 8") }));
            QCOMPARE(engine.results()[0].status, CopyResult::Copied);
            QCOMPARE(engine.results()[1].status, CopyResult::TargetFailed);
            QCOMPARE(engine.results()[1].error, QString::fromLocal8Bit(std::strerror(EIO)));
            QCOMPARE(engine.results()[2].status, CopyResult::Copied);
            QCOMPARE(readFile(dst.filePath(QStringLiteral("bad.jpg"))), QByteArray("previous"));
        }
        QCOMPARE(entries(dst.path()), (QStringList { "a.mp4", "bad.jpg", "c.mp3" })); // no temporary left
    }

    // The system's own sync calls: a group of files on a local disk is put on it with one
    // flush of the file system, and no file is synced on its own; on a file system run by a
    // FUSE server, which that flush never reaches, each file is synced on its own before its
    // rename, as the medium itself sees.
    void groupFlushOnlyWhereItReachesTheMedium_data()
    {
        QTest::addColumn<bool>("fuse");
        QTest::newRow("local disk") << false;
        QTest::newRow("FUSE mount") << true;
    }
    void groupFlushOnlyWhereItReachesTheMedium()
    {
        QFETCH(bool, fuse);
        QTemporaryDir src, base;
        std::optional<test::TestMount> card;
        QString target = base.path();
        if (fuse) {
            card.emplace(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
            if (!card->mounted())
                QSKIP(card->reason().constData());
            target = card->path();
        }
        // What the medium is asked, as it sees it: each file's sync and rename.
        struct Seen
        {
            std::mutex mutex;
            QStringList asked;
        };
        auto seen = std::make_shared<Seen>();
        if (card) {
            card->setRule([seen](const test::TestMount::Request &r) {
                using Op = test::TestMount::Op;
                const QString name = QString::fromUtf8(r.op == Op::Rename ? r.to.mid(r.to.lastIndexOf('/') + 1) : r.name());
                if ((r.op == Op::Fsync || r.op == Op::Rename) && !name.startsWith(QLatin1String(".fuse_hidden"))) {
                    const std::lock_guard lock(seen->mutex);
                    seen->asked << (r.op == Op::Fsync ? QStringLiteral("sync ") : QStringLiteral("rename "))
                            + (CopyEngine::isTemporaryName(name) ? name.mid(1).section(QStringLiteral(".part-"), 0, 0) : name);
                }
                return 0;
            });
        }
        // The engine's calls, each counted.
        auto flushes = std::make_shared<std::atomic<int>>(0);
        auto ownSyncs = std::make_shared<std::atomic<int>>(0);
        CopyEngine::SyncCalls calls = CopyEngine::systemSyncCalls();
        calls.fileSystem = [flushes, flush = calls.fileSystem](int fd) {
            const int done = flush(fd);
            if (done == 0)
                ++*flushes;
            return done;
        };
        calls.data = [ownSyncs, data = calls.data](int fd) {
            ++*ownSyncs;
            return data(fd);
        };
        QList<CopyJob> jobs;
        for (int i = 0; i < 5; ++i) {
            const QString name = QStringLiteral("f%1.jpg").arg(i);
            writeFile(src.filePath(name), pattern(1000 + i));
            jobs.append({ src.filePath(name), target + u'/' + name });
        }
        CopyEngine engine;
        engine.setSyncCalls(calls);
        QVERIFY(runToEnd(engine, jobs));
        if (card)
            card->setRule({});
        QCOMPARE(engine.copiedCount(), 5);
        for (const CopyJob &job : jobs)
            QCOMPARE(readFile(job.destination), readFile(job.source));
        QCOMPARE(flushes->load(), fuse ? 0 : 1);
        QCOMPARE(ownSyncs->load(), fuse ? 5 : 0);
        if (!fuse)
            return;
        const std::lock_guard lock(seen->mutex);
        for (const CopyJob &job : jobs) {
            const QString name = QFileInfo(job.destination).fileName();
            const qsizetype synced = seen->asked.indexOf(QStringLiteral("sync ") + name);
            QVERIFY2(synced >= 0 && seen->asked.indexOf(QStringLiteral("rename ") + name) > synced,
                qPrintable(seen->asked.join(u',')));
        }
    }

    // A large file goes to the medium while the next one is copied: its sync is held here
    // until the next file has started, and it comes with every byte under the temporary
    // name and nothing yet under the final one.
    void largeFileIsSyncedWhileTheNextIsCopied()
    {
        QTemporaryDir src, dst;
        const qint64 size = CopyEngine::kSmallFile + 4096;
        QList<CopyJob> jobs;
        for (int i = 0; i < 2; ++i) {
            QByteArray data = pattern(size);
            data[0] = char(i);
            const QString name = QStringLiteral("big%1.mpg").arg(i);
            writeFile(src.filePath(name), data);
            jobs.append({ src.filePath(name), dst.filePath(name) });
        }
        auto nextStarted = std::make_shared<std::atomic<bool>>(false);
        auto seen = std::make_shared<QStringList>(); // written by the sync of big0 alone
        CopyEngine::SyncCalls calls = CopyEngine::systemSyncCalls();
        const QString finalPath = jobs[0].destination;
        calls.data = [nextStarted, seen, finalPath](int fd) {
            const QFileInfo file(pathOf(fd));
            if (file.fileName().startsWith(QLatin1String(".big0.mpg.part-"))) {
                for (int n = 0; !nextStarted->load() && n < 20000; ++n)
                    QThread::msleep(1);
                *seen << QStringLiteral("next started: %1, %2 bytes, final name there: %3")
                             .arg(nextStarted->load() ? "yes" : "no")
                             .arg(file.size())
                             .arg(QFile::exists(finalPath) ? "yes" : "no");
            }
            return ::fdatasync(fd);
        };
        CopyEngine engine;
        engine.setSyncCalls(calls);
        connect(
            &engine, &CopyEngine::fileStarted, &engine,
            [nextStarted](int index) {
                if (index == 1)
                    nextStarted->store(true);
            },
            Qt::DirectConnection);
        QVERIFY(runToEnd(engine, jobs));
        QCOMPARE(engine.copiedCount(), 2);
        QCOMPARE(*seen,
            QStringList { QStringLiteral("next started: yes, %1 bytes, final name there: no").arg(size) });
        for (const CopyJob &job : jobs)
            QCOMPARE(readFile(job.destination), readFile(job.source));
        QCOMPARE(entries(dst.path()), (QStringList { "big0.mpg", "big1.mpg" }));
    }

    // Files of one group on two file systems (an import whose content and project folders
    // lie on two disks, two workers): each file system is flushed before the renames of
    // its files, or each file synced on its own. Two small file systems of our own where
    // they can be mounted; elsewhere the engine is told which folder lies on which.
    void groupSyncsEachFileSystem()
    {
        QTemporaryDir src, base;
        const QStringList folders { base.filePath(QStringLiteral("content")),
            base.filePath(QStringLiteral("project")) };
        std::vector<std::unique_ptr<Unmount>> mounts;
        for (const QString &folder : folders) {
            QVERIFY(QDir().mkpath(folder));
            if (::mount("marlow2-test", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=4m") == 0)
                mounts.push_back(std::make_unique<Unmount>(folder));
        }
        const auto folderOf
            = [folders](const QString &path) { return path.startsWith(folders[1] + u'/') ? 1 : 0; };
        QList<CopyJob> jobs;
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("f%1.mp4").arg(i);
            writeFile(src.filePath(name), pattern(1000 + i));
            jobs.append({ src.filePath(name), folders[i % 2] + u'/' + name });
        }
        // The files on the medium at each sync: all of a flushed folder's temporaries, or
        // the one file synced (the two workers sync at the same time).
        struct OnMedium
        {
            std::mutex mutex;
            QStringList paths;
            void add(const QStringList &more)
            {
                std::lock_guard lock(mutex);
                paths += more;
            }
        };
        auto onMedium = std::make_shared<OnMedium>();
        CopyEngine::SyncCalls calls = CopyEngine::systemSyncCalls();
        if (mounts.size() != 2) {
            calls.fileSystemOf = [folderOf](int, const QString &path) { return quint64(folderOf(path)); };
        } else {
            struct stat a
            {
            }, b {};
            QVERIFY(::stat(QFile::encodeName(folders[0]).constData(), &a) == 0);
            QVERIFY(::stat(QFile::encodeName(folders[1]).constData(), &b) == 0);
            QVERIFY(a.st_dev != b.st_dev);
        }
        calls.fileSystem = [onMedium, folders, folderOf](int fd) {
            const QString folder = folders[folderOf(pathOf(fd))];
            QStringList there;
            for (const QString &name : entries(folder))
                there << folder + u'/' + name;
            onMedium->add(there);
            return ::syncfs(fd);
        };
        calls.data = [onMedium](int fd) {
            onMedium->add({ pathOf(fd) });
            return ::fdatasync(fd);
        };
        CopyEngine engine;
        engine.setWorkers(2);
        engine.setSyncCalls(calls);
        QVERIFY(runToEnd(engine, jobs));
        QCOMPARE(engine.copiedCount(), 40);
        QStringList synced; // the final names of the files synced before their renames
        for (const QString &path : std::as_const(onMedium->paths)) {
            const QString name = QFileInfo(path).fileName();
            if (name.startsWith(u'.'))
                synced << QFileInfo(path).path() + u'/' + name.mid(1).section(QStringLiteral(".part-"), 0, 0);
        }
        for (const CopyJob &job : jobs)
            QVERIFY2(synced.contains(job.destination), qPrintable(job.destination));
        if (mounts.size() != 2)
            qInfo("two file systems cannot be mounted here: the engine was told the folders' file systems");
    }

    // The workers' small files wait in one group: a flush of the file system serves the files
    // of every worker, so a run of many small files flushes about as often as one worker
    // alone would, not once for every worker's own group; what is left when the workers end
    // is flushed once, with no file synced alone. Where the process may hold the files of a
    // large group open, a group holds up to 8,192 files: 1,283 files are flushed
    // once, not once for each 512 of them.
    void groupFlushServesEveryWorker()
    {
        QTemporaryDir src, dst;
        constexpr int kWorkers = 4;
        const int files = int(CopyEngine::kGroupFiles) * 10 + 3;
        QList<CopyJob> jobs;
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("f%1.mp4").arg(i);
            writeFile(src.filePath(name), pattern(100 + i % 7));
            jobs.append({ src.filePath(name), dst.filePath(name) });
        }
        auto flushes = std::make_shared<std::atomic<int>>(0);
        auto alone = std::make_shared<std::atomic<int>>(0);
        CopyEngine::SyncCalls calls = CopyEngine::systemSyncCalls();
        calls.fileSystem = [flushes](int) {
            ++*flushes;
            return 0;
        };
        calls.data = [alone](int) {
            ++*alone;
            return 0;
        };
        CopyEngine engine;
        engine.setWorkers(kWorkers);
        engine.setSyncCalls(calls);
        QVERIFY(runToEnd(engine, jobs));
        QCOMPARE(engine.copiedCount(), files);
        QCOMPARE(entries(dst.path()).size(), files); // every file under its final name
        // One flush for each full group of the run and one for the rest; groups of each
        // worker's own would need at least files / kGroupFiles - (kWorkers - 1) flushes,
        // however the files were shared.
        const size_t group = CopyEngine::groupFilesFor(kWorkers);
        QVERIFY(group >= CopyEngine::kGroupFiles * kWorkers);
        QCOMPARE(flushes->load(), files / int(group) + 1);
        QCOMPARE(alone->load(), 0);
        struct rlimit limit
        {
        };
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        // A group holds up to 8,192 files where the process may hold twice that open.
        if (limit.rlim_max >= 2 * 8192) {
            QCOMPARE(group, size_t(8192));
            QCOMPARE(flushes->load(), 1);
        } else {
            qInfo("the hard limit of open files is %llu: groups of %zu files", quint64(limit.rlim_max), group);
        }
    }

    // The medium's sync at the end of a run: each file system once; where its flush is
    // refused, each file and folder on its own, and only a failure there fails it; an I/O
    // error of the flush fails it at once.
    void syncsTheMedium_data()
    {
        QTest::addColumn<int>("flushError");
        QTest::addColumn<QString>("failingFile"); // whose own sync gives EIO
        QTest::addColumn<QString>("failure"); // path and error reported
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("flushed") << 0 << QString() << QString() << QStringList { "flush media" };
        QTest::newRow("flush refused")
            << int(EPERM) << QString() << QString()
            << QStringList { "flush media", "file A.INI", "file B.PLL", "folder media", "folder sub" };
        QTest::newRow("flush refused, a file fails")
            << int(EPERM) << QStringLiteral("B.PLL") << QStringLiteral("B.PLL 5")
            << QStringList { "flush media", "file A.INI", "file B.PLL" };
        QTest::newRow("I/O error") << int(EIO) << QString() << QStringLiteral("media 5")
                                   << QStringList { "flush media" };
    }
    void syncsTheMedium()
    {
        QFETCH(int, flushError);
        QFETCH(QString, failingFile);
        QFETCH(QString, failure);
        QFETCH(QStringList, calls);
        QTemporaryDir dst;
        const QString media = dst.filePath(QStringLiteral("media"));
        const QString sub = media + QStringLiteral("/sub");
        QVERIFY(QDir().mkpath(sub));
        writeFile(media + QStringLiteral("/A.INI"), "a");
        writeFile(sub + QStringLiteral("/B.PLL"), "b");
        auto made = std::make_shared<QStringList>();
        CopyEngine::SyncCalls sync = CopyEngine::systemSyncCalls();
        sync.fileSystem = [made, flushError](int fd) {
            *made << QStringLiteral("flush ") + QFileInfo(pathOf(fd)).fileName();
            errno = flushError;
            return flushError ? -1 : ::syncfs(fd);
        };
        sync.whole = [made, failingFile](int fd) {
            const QFileInfo file(pathOf(fd));
            *made << (file.isDir() ? QStringLiteral("folder ") : QStringLiteral("file ")) + file.fileName();
            errno = EIO;
            return file.fileName() == failingFile ? -1 : ::fsync(fd);
        };
        CopyEngine engine;
        engine.setSyncCalls(sync);
        QSignalSpy synced(&engine, &CopyEngine::mediumSynced);
        // The two folders lie on one file system: one flush.
        engine.syncMedium(
            { media, sub }, { media + QStringLiteral("/A.INI"), sub + QStringLiteral("/B.PLL") });
        QVERIFY(synced.wait(20000));
        const QString reported = synced.first().at(0).toString();
        QCOMPARE(reported.isEmpty() ? QString()
                                    : QFileInfo(reported).fileName() + u' ' + synced.first().at(1).toString(),
            failure);
        QCOMPARE(*made, calls);
    }

    // The medium's sync never holds its caller: a sync that hangs (a medium that no longer
    // answers) leaves the event loop running, and the engine can go while it hangs; an
    // abandoned sync reports nothing.
    void mediumSyncThatHangs()
    {
        QTemporaryDir dst;
        auto release = std::make_shared<QSemaphore>();
        auto entered = std::make_shared<QSemaphore>();
        CopyEngine::SyncCalls sync = CopyEngine::systemSyncCalls();
        sync.fileSystem = [release, entered](int fd) {
            entered->release();
            release->tryAcquire(1, 60000);
            return ::syncfs(fd);
        };
        auto engine = std::make_unique<CopyEngine>();
        engine->setSyncCalls(sync);
        QSignalSpy synced(engine.get(), &CopyEngine::mediumSynced);
        engine->syncMedium({ dst.path() }, {});
        QVERIFY(entered->tryAcquire(1, 20000));
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] { ++ticks; });
        beat.start(1);
        QTRY_VERIFY(ticks >= 3);
        engine->abandonMediumSync();
        release->release();
        // A later sync is reported; the abandoned one never is.
        sync.fileSystem = [](int fd) { return ::syncfs(fd); };
        engine->setSyncCalls(sync);
        engine->syncMedium({ dst.path() }, {});
        QVERIFY(synced.wait(20000));
        QTest::qWait(50);
        QCOMPARE(synced.size(), 1);

        // Gone while its sync hangs: nothing waits for it.
        sync.fileSystem = [release, entered](int fd) {
            entered->release();
            release->tryAcquire(1, 60000);
            return ::syncfs(fd);
        };
        engine->setSyncCalls(sync);
        engine->syncMedium({ dst.path() }, {});
        QVERIFY(entered->tryAcquire(1, 20000));
        engine.reset();
        release->release();
        QTest::qWait(50);
    }

    // start() only hands the run over: with every source on a medium that does not answer,
    // it returns at once, the run waits on the medium on its own thread, and a cancel given
    // meanwhile ends it once the medium answers, with nothing copied.
    void startNeverWaitsOnTheMedium()
    {
        QTemporaryDir base, dst;
        test::TestMount card(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        QList<CopyJob> jobs;
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("clip%1.mpg").arg(i);
            writeFile(card.path() + u'/' + name, pattern(1000));
            jobs.append({ card.path() + u'/' + name, dst.filePath(name) });
        }
        card.setGuardTime(10000);
        card.hold();
        CopyEngine engine;
        const auto releaseAtEnd = qScopeGuard([&] { card.release(); }); // before the engine goes
        QSignalSpy done(&engine, &CopyEngine::finished);
        QVERIFY(engine.start(jobs));
        QVERIFY2(!card.overheld(), "start() waited on the card");
        QTRY_VERIFY_WITH_TIMEOUT(card.heldCount() > 0, 20000); // the run's own thread reached the card
        engine.cancel();
        card.release();
        QVERIFY(done.wait(20000));
        QVERIFY(!card.overheld());
        QCOMPARE(done.first().first().toBool(), true);
        QCOMPARE(engine.copiedCount(), 0);
        QVERIFY(entries(dst.path()).isEmpty());
    }

    // No thread for a part of a run (its own, its first or a later worker, its write-back):
    // nothing is copied, nothing is left in the folder, each file says why, and the program
    // goes on; with threads again the same engine copies them all.
    void noThreadForAPartOfTheRun_data()
    {
        QTest::addColumn<QByteArray>("purpose"); // empty: the run's own thread
        QTest::addColumn<int>("refused"); // the start of purpose refused first
        QTest::newRow("the run's own") << QByteArray() << 1;
        QTest::newRow("the first worker") << QByteArray(CopyEngine::workerThread) << 1;
        QTest::newRow("a later worker") << QByteArray(CopyEngine::workerThread) << 3;
        QTest::newRow("the write-back") << QByteArray(CopyEngine::writeBackThread) << 1;
    }
    void noThreadForAPartOfTheRun()
    {
        QFETCH(QByteArray, purpose);
        QFETCH(int, refused);
        const auto refuse = [&](int nth) {
            if (purpose.isEmpty())
                refuseMediumThreadsForTest(nth > 0);
            else
                refuseThreadsForTest(purpose.constData(), nth);
        };
        QTemporaryDir src, dst;
        QList<CopyJob> jobs;
        for (int i = 0; i < 6; ++i) {
            const QString name = QStringLiteral("clip%1.mpg").arg(i);
            writeFile(src.filePath(name), pattern(i == 5 ? CopyEngine::kSmallFile + 4096 : 1000 + i));
            jobs.append({ src.filePath(name), dst.filePath(name) });
        }
        CopyEngine engine;
        engine.setWorkers(4);
        const int threadsBefore = mediumThreadsRunning();
        refuse(refused);
        const auto lift = qScopeGuard([&] { refuse(0); });
        QSignalSpy done(&engine, &CopyEngine::finished);
        QVERIFY(engine.start(jobs));
        QVERIFY(done.wait(20000));
        QCOMPARE(done.first().first().toBool(), false);
        QCOMPARE(engine.results().size(), jobs.size());
        for (const CopyResult &result : engine.results()) {
            QCOMPARE(result.status, CopyResult::TargetFailed);
            QCOMPARE(result.error, QStringLiteral("the program could not start a thread"));
        }
        QCOMPARE(entries(dst.path()), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), threadsBefore, 20000);

        refuse(0);
        QVERIFY(runToEnd(engine, jobs));
        QCOMPARE(engine.copiedCount(), jobs.size());
    }

    // What an earlier run left behind (a card pulled out mid-copy) is removed from the
    // folders a run writes: regular files named as our temporaries, and nothing else.
    void leftoverTemporariesAreRemoved()
    {
        QTemporaryDir src, dst;
        const QString media = dst.filePath(QStringLiteral("media"));
        const QString other = dst.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(media) && QDir().mkpath(other));
        writeFile(src.filePath(QStringLiteral("clip.mpg")), pattern(5000));
        const QStringList removed { QStringLiteral(".clip.mpg.part-1"),
            QStringLiteral(".old.jpg.part-e13wu1of"), QStringLiteral(".A name.MP4.part-0"),
            QStringLiteral("..part-zz"), QStringLiteral(".x.part-y.part-ab12"),
            QStringLiteral(".") + QString(120, QChar(0xE9)) + QStringLiteral(".part-12") };
        const QStringList kept { QStringLiteral("clip.mpg.part-1"), QStringLiteral(".clip.mpg.part-"),
            QStringLiteral(".clip.mpg.part-AB12"), QStringLiteral(".clip.mpg.part-123456789"),
            QStringLiteral(".clip.mpg.part-e13wu1og"), QStringLiteral(".clip.mpg.part-ab_1"),
            QStringLiteral(".clip.mpg.part-ab.mpg"), QStringLiteral(".clip.mpg.part1"),
            QStringLiteral(".clip.mpg.partial-1"), QStringLiteral(".part-12"), QStringLiteral(".hidden"),
            QStringLiteral("notes.txt") };
        for (const QString &name : removed + kept) {
            writeFile(media + u'/' + name, "left");
            writeFile(other + u'/' + name, "left");
        }
        // Not regular files: a folder and a link of that form stay, and so does the link's target.
        QVERIFY(QDir(media).mkdir(QStringLiteral(".folder.part-1")));
        QVERIFY(QFile::link(media + QStringLiteral("/notes.txt"), media + QStringLiteral("/.link.part-1")));
        CopyEngine engine;
        QVERIFY(runToEnd(
            engine, { { src.filePath(QStringLiteral("clip.mpg")), media + QStringLiteral("/clip.mpg") } }));
        QCOMPARE(engine.copiedCount(), 1);
        QStringList expected = kept;
        expected << QStringLiteral("clip.mpg") << QStringLiteral(".folder.part-1")
                 << QStringLiteral(".link.part-1");
        expected.sort();
        QCOMPARE(QDir(media).entryList(
                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
            expected);
        QCOMPARE(readFile(media + QStringLiteral("/notes.txt")), QByteArray("left"));
        // A folder the run does not write is left alone.
        QCOMPARE(entries(other).size(), removed.size() + kept.size());
    }

    // A source on a share that another program changes while it is copied: cut short and
    // written anew, rewritten in place, or changed again on the second copy; or a
    // share that fails reading it. What lands under the final name is the source whole as it
    // was during one copy, or nothing (the earlier file of that name stays); a failure names
    // the source, so that it is not taken for the target's.
    void sourceThatChangesWhileCopied_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("size");
        QTest::newRow("cut short, written anew") << QStringLiteral("anew") << qint64(300000);
        QTest::newRow("rewritten in place") << QStringLiteral("inPlace") << qint64(300000);
        QTest::newRow("changed on both copies") << QStringLiteral("always") << qint64(300000);
        QTest::newRow("large, rewritten in place") << QStringLiteral("inPlace") << qint64(9 << 20);
        QTest::newRow("rewritten in place, size and time put back") << QStringLiteral("timeBack") << qint64(300000);
        QTest::newRow("large, rewritten in place, size and time put back")
            << QStringLiteral("timeBack") << qint64(9 << 20);
        QTest::newRow("large, changed on both copies") << QStringLiteral("always") << qint64(9 << 20);
        QTest::newRow("read error") << QStringLiteral("eio") << qint64(300000);
    }
    void sourceThatChangesWhileCopied()
    {
        QFETCH(QString, change);
        QFETCH(qint64, size);
        QTemporaryDir base, dst;
        test::TestMount share(
            base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("share")));
        if (!share.mounted())
            QSKIP(share.reason().constData());
        const QString backing = share.backing() + QStringLiteral("/B2.jpg");
        writeFile(backing, pattern(size));
        writeFile(dst.filePath(QStringLiteral("B2.jpg")), "previous");
        // What the other program writes at each copy's read past half the file.
        using Changing = test::ChangingSource;
        const Changing changing(backing, size / 2,
            change == QLatin1String("eio")          ? Changing::When::Never
                : change == QLatin1String("always") ? Changing::When::EveryCopy
                                                    : Changing::When::FirstCopy,
            change == QLatin1String("anew")           ? Changing::How::CutAndWritten
                : change == QLatin1String("timeBack") ? Changing::How::InPlaceTimePutBack
                                                      : Changing::How::InPlace,
            [&](int copy) {
                const QByteArray data = pattern(size + 1000 * copy).mid(1000 * copy);
                return change == QLatin1String("anew") ? data.left(int(size * 2 / 3)) : data;
            },
            EIO);
        QVERIFY(changing.ready());
        share.setRule(changing.rule());
        CopyEngine engine;
        engine.setChunkSize(64 << 10);
        QSignalSpy progress(&engine, &CopyEngine::progress);
        const QString source = share.path() + QStringLiteral("/B2.jpg");
        QVERIFY(runToEnd(engine, { { source, dst.filePath(QStringLiteral("B2.jpg")) } }));
        share.setRule({});
        const CopyResult result = engine.results().value(0);
        QCOMPARE(entries(dst.path()), QStringList { QStringLiteral("B2.jpg") });
        if (change == QLatin1String("eio")) {
            QCOMPARE(result.status, CopyResult::SourceFailed);
            QCOMPARE(result.error,
                QStringLiteral("the source ( ") + source
                    + QStringLiteral(" ) could not be read: Input/output error"));
            QCOMPARE(readFile(dst.filePath(QStringLiteral("B2.jpg"))), QByteArray("previous"));
            return;
        }
        if (change == QLatin1String("always")) {
            QCOMPARE(changing.changes(), 2);
            QCOMPARE(result.status, CopyResult::SourceFailed);
            QCOMPARE(result.error, QStringLiteral("changed while it was copied"));
            QCOMPARE(readFile(dst.filePath(QStringLiteral("B2.jpg"))), QByteArray("previous"));
            QCOMPARE(engine.copiedCount(), 0);
        } else {
            QCOMPARE(changing.changes(), 1);
            QCOMPARE(result.status, CopyResult::Copied);
            // The source as the second copy found it, byte for byte: neither the old first
            // part alone nor half old, half new.
            QCOMPARE(readFile(dst.filePath(QStringLiteral("B2.jpg"))), changing.last());
            QCOMPARE(readFile(dst.filePath(QStringLiteral("B2.jpg"))), readFile(backing));
            QCOMPARE(result.bytes, qint64(changing.last().size()));
        }
        // The progress never went back.
        qint64 last = 0;
        for (const QList<QVariant> &step : std::as_const(progress)) {
            QVERIFY(step.at(2).toLongLong() >= last);
            last = step.at(2).toLongLong();
        }
    }

    // A source whose bytes run out before the size its file system gives (the file read and
    // the file its attributes tell of are not one, as on a share that answers a look at a
    // file by its name after another was put in its place): what was read is no whole copy
    // of it, even though its size and times stay as they were. It is copied again, whole.
    void sourceReadShortOfItsSize()
    {
        QTemporaryDir base, dst;
        test::TestMount share(
            base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("share")));
        if (!share.mounted())
            QSKIP(share.reason().constData());
        const QString backing = share.backing() + QStringLiteral("/B2.jpg");
        const QString other = share.backing() + QStringLiteral("/whole.jpg");
        writeFile(backing, pattern(100000));
        writeFile(other, pattern(200000).mid(7));
        share.setRule(test::swappedOnceOpen(backing, other));
        CopyEngine engine;
        QVERIFY(runToEnd(engine,
            { { share.path() + QStringLiteral("/B2.jpg"), dst.filePath(QStringLiteral("B2.jpg")) } }));
        share.setRule({});
        const CopyResult result = engine.results().value(0);
        QCOMPARE(result.status, CopyResult::Copied);
        QCOMPARE(readFile(dst.filePath(QStringLiteral("B2.jpg"))), pattern(200000).mid(7));
        QCOMPARE(result.bytes, qint64(200000 - 7));
    }

    // A card that goes (pulled out, its FUSE server's connection ended) or turns read-only
    // while three files are written, or a Cancel while the card will not let their temporaries
    // go: every temporary the card still holds is named in its file's result, whether the file
    // failed or was cancelled, and none that went. One worker: the three files wait for their
    // sync and rename in one group, so all three temporaries are there when the card goes.
    void everyTemporaryLeftIsNamed_data()
    {
        QTest::addColumn<QByteArray>("at"); // the request that the card goes at
        QTest::addColumn<int>("error"); // what the card answers from then on
        QTest::addColumn<bool>("cancel"); // Cancel while the card holds that request
        QTest::newRow("pulled out at the data sync") << QByteArray("fsync") << int(ENOTCONN) << false;
        QTest::newRow("pulled out at the first rename") << QByteArray("rename") << int(ENOTCONN) << false;
        QTest::newRow("read-only at the data sync") << QByteArray("fsync") << int(EROFS) << false;
        QTest::newRow("cancelled at the data sync, removal refused") << QByteArray("fsync") << int(EIO) << true;
        QTest::newRow("cancelled at the first rename, removal refused")
            << QByteArray("rename") << int(ENOTCONN) << true;
    }
    void everyTemporaryLeftIsNamed()
    {
        QFETCH(QByteArray, at);
        QFETCH(int, error);
        QFETCH(bool, cancel);
        QTemporaryDir base, local;
        test::TestMount card(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        QList<CopyJob> jobs;
        for (const char *name : { "B0.jpg", "B1.jpg", "B2.jpg" }) {
            writeFile(local.filePath(QLatin1String(name)), pattern(3000));
            jobs.append({ local.filePath(QLatin1String(name)), card.path() + u'/' + QLatin1String(name) });
        }
        using Op = test::TestMount::Op;
        const Op goesAt = at == "fsync" ? Op::Fsync : Op::Rename;
        auto gone = std::make_shared<std::atomic<bool>>(false);
        auto gate = std::make_shared<deploytest::RuleGate>();
        if (!cancel)
            gate->letGo();
        card.setRule([=](const test::TestMount::Request &r) {
            if (!gone->load() && r.op == goesAt && r.name().startsWith(".B")) {
                // Held until the test has cancelled, in the rows that cancel, and then
                // answered: the card goes right after it.
                gate->wait();
                gone->store(true);
                return cancel ? 0 : -error;
            }
            const bool changes = r.op == Op::Write || r.op == Op::Create || r.op == Op::Unlink
                || r.op == Op::Rename || r.op == Op::Fsync || r.op == Op::Truncate;
            return gone->load() && changes ? -error : 0;
        });
        const auto letGoAtEnd = qScopeGuard([&] { gate->letGo(); });
        CopyEngine engine;
        QSignalSpy done(&engine, &CopyEngine::finished);
        QVERIFY(engine.start(jobs, CopyEngine::ContinueOnFailure));
        if (cancel) {
            QVERIFY(gate->waitReached());
            engine.cancel();
            gate->letGo();
        }
        QVERIFY(done.wait(20000));
        card.setRule({});
        // Each file is on the card, under its name (a rename the card answered before the
        // Cancel) or as its temporary, which its result names.
        QStringList held;
        for (const QString &name : entries(card.backing()))
            held << (CopyEngine::isTemporaryName(name) ? name.mid(1).section(QStringLiteral(".part-"), 0, 0) : name);
        held.sort();
        QCOMPARE(held, (QStringList { "B0.jpg", "B1.jpg", "B2.jpg" }));
        compareLeftBehind(engine.results(), card.path(), card.backing());
        int named = 0;
        for (int i = 0; i < jobs.size(); ++i) {
            const CopyResult &result = engine.results().at(i);
            if (result.status == CopyResult::Copied) {
                QVERIFY(cancel && at == "rename" && i == 0);
                QCOMPARE(readFile(card.backing() + QStringLiteral("/B0.jpg")), pattern(3000));
                continue;
            }
            QCOMPARE(result.status, cancel ? CopyResult::Cancelled : CopyResult::TargetFailed);
            QCOMPARE(result.leftBehind.size(), 1);
            ++named;
        }
        QCOMPARE(named, cancel && at == "rename" ? 2 : 3);
    }

    // A card that is full (a small tmpfs, on which a file's removal still works): the files
    // that do not fit fail for want of room and their temporaries go, so none is named; what
    // fits takes its name. Four workers, the files side by side.
    void fullCardKeepsNoTemporary()
    {
        QTemporaryDir base, local;
        test::SmallTmpfs card(base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        QList<CopyJob> jobs;
        for (int i = 0; i < 6; ++i) {
            const QString name = QStringLiteral("B%1.jpg").arg(i);
            writeFile(local.filePath(name), pattern(128 << 10));
            jobs.append({ local.filePath(name), card.path() + u'/' + name });
        }
        QVERIFY(card.fillLeaving(160 << 10));
        CopyEngine engine;
        engine.setWorkers(4);
        QVERIFY(runToEnd(engine, jobs));
        int full = 0;
        QStringList copied;
        for (int i = 0; i < jobs.size(); ++i) {
            const CopyResult &result = engine.results().at(i);
            if (result.status == CopyResult::Copied)
                copied << QFileInfo(jobs.at(i).destination).fileName();
            full += result.status == CopyResult::TargetFailed && result.code == ENOSPC ? 1 : 0;
        }
        QVERIFY(full >= 1);
        compareLeftBehind(engine.results(), card.path(), card.path());
        copied << QStringLiteral(".filler");
        copied.sort();
        QCOMPARE(entries(card.path()), copied);
        for (const QString &name : copied) {
            if (name != QLatin1String(".filler"))
                QCOMPARE(readFile(card.path() + u'/' + name), pattern(128 << 10));
        }
    }

    // Cancel during a file: the run ends, the file is not there, no temporary is left, and
    // the old file of the same name stays as it was. The file written before it, which was
    // not yet under its name (its group is renamed at the end), does not take it either.
    void cancelLeavesOnlyCompleteFiles()
    {
        QTemporaryDir src, dst;
        writeFile(src.filePath(QStringLiteral("first.mp4")), pattern(5000));
        writeFile(src.filePath(QStringLiteral("second.mp4")), pattern(4 << 20));
        writeFile(dst.filePath(QStringLiteral("second.mp4")), "previous");
        CopyEngine engine;
        engine.setChunkSize(4096);
        connect(&engine, &CopyEngine::progress, &engine, [&](int index, qint64 fileDone) {
            if (index == 1 && fileDone > 8192)
                engine.cancel();
        });
        QSignalSpy done(&engine, &CopyEngine::finished);
        QVERIFY(engine.start({ { src.filePath(QStringLiteral("first.mp4")),
                                   dst.filePath(QStringLiteral("first.mp4")) },
            { src.filePath(QStringLiteral("second.mp4")), dst.filePath(QStringLiteral("second.mp4")) } }));
        QVERIFY(!engine.start({}));
        QVERIFY(done.wait(20000));
        QCOMPARE(done.first().first().toBool(), true);
        QCOMPARE(engine.results()[0].status, CopyResult::Cancelled);
        QCOMPARE(engine.results()[1].status, CopyResult::Cancelled);
        QCOMPARE(readFile(dst.filePath(QStringLiteral("second.mp4"))), QByteArray("previous"));
        QCOMPARE(entries(dst.path()), QStringList({ QStringLiteral("second.mp4") }));
    }

    // Cancel while the medium holds a request of the copy (a write to the card, the open of
    // a source on a share): once the request is answered the run begins no file and gives
    // no file its final name; the files it had written go. One worker, so nothing else of
    // the run reaches the medium meanwhile.
    void cancelNamesNoFileAfterIt_data()
    {
        QTest::addColumn<bool>("atSource"); // held at the open of the third source, else at its write
        QTest::newRow("the card holds a write") << false;
        QTest::newRow("the share holds a source") << true;
    }
    void cancelNamesNoFileAfterIt()
    {
        QFETCH(bool, atSource);
        QTemporaryDir base;
        test::TestMount mount(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("mount")));
        if (!mount.mounted())
            QSKIP(mount.reason().constData());
        QVERIFY(QDir(mount.backing()).mkpath(QStringLiteral("src")));
        QVERIFY(QDir(mount.backing()).mkpath(QStringLiteral("dst")));
        QList<CopyJob> jobs;
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg", "d.jpg" }) {
            const QString file = QString::fromLatin1(name);
            writeFile(mount.backing() + QStringLiteral("/src/") + file, pattern(3000));
            jobs.append({ mount.path() + QStringLiteral("/src/") + file, mount.path() + QStringLiteral("/dst/") + file });
        }
        auto gate = std::make_shared<deploytest::RuleGate>();
        auto after = std::make_shared<deploytest::AfterTheStop>();
        mount.setRule([=](const test::TestMount::Request &r) {
            using Op = test::TestMount::Op;
            after->note(r);
            const bool held = atSource ? r.op == Op::Open && r.path == "/src/c.jpg"
                                       : r.op == Op::Write && r.name().startsWith(".c.jpg");
            if (held && !gate->open)
                gate->wait();
            return 0;
        });
        CopyEngine engine;
        QSignalSpy done(&engine, &CopyEngine::finished);
        QVERIFY(engine.start(jobs, CopyEngine::ContinueOnFailure));
        QVERIFY2(gate->waitReached(), qPrintable(after->requests()));
        // a.jpg and b.jpg are written and wait to be renamed with their group.
        const QStringList atTheCancel = entries(mount.backing() + QStringLiteral("/dst"));
        QCOMPARE(atTheCancel.size(), atSource ? 2 : 3);
        engine.cancel();
        after->start();
        gate->letGo();
        QVERIFY(done.wait(20000));
        QCOMPARE(done.first().first().toBool(), true);
        QCOMPARE(after->seen(), QStringList());
        QTRY_COMPARE(entries(mount.backing() + QStringLiteral("/dst")), QStringList());
        for (const CopyResult &result : engine.results())
            QVERIFY(result.status == CopyResult::Cancelled || result.status == CopyResult::NotRun);
        mount.setRule({});
    }

    // Cancel while the card syncs a file's data (the slow step on a card): the sync is
    // answered, and the file does not take its name; its temporary goes.
    void cancelDuringTheDataSyncNamesNothing()
    {
        QTemporaryDir base, local;
        test::TestMount card(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        writeFile(local.filePath(QStringLiteral("clip.mpg")), pattern(3000));
        writeFile(card.backing() + QStringLiteral("/clip.mpg"), "previous");
        auto gate = std::make_shared<deploytest::RuleGate>();
        auto after = std::make_shared<deploytest::AfterTheStop>();
        card.setRule(holdingAt(test::TestMount::Op::Fsync, ".clip.mpg.part-", gate, after));
        const auto letGoAtEnd = qScopeGuard([&] { gate->letGo(); });
        CopyEngine engine;
        QSignalSpy done(&engine, &CopyEngine::finished);
        QVERIFY(engine.start(
            { { local.filePath(QStringLiteral("clip.mpg")), card.path() + QStringLiteral("/clip.mpg") } }));
        QVERIFY2(gate->waitReached(), qPrintable(after->requests()));
        engine.cancel();
        after->start();
        gate->letGo();
        QVERIFY(done.wait(20000));
        QCOMPARE(done.first().first().toBool(), true);
        QCOMPARE(engine.results().value(0).status, CopyResult::Cancelled);
        QCOMPARE(after->seen(), QStringList());
        QTRY_COMPARE(entries(card.backing()), QStringList { QStringLiteral("clip.mpg") });
        QCOMPARE(readFile(card.backing() + QStringLiteral("/clip.mpg")), QByteArray("previous"));
        card.setRule({});
    }

    // The engine goes while the card holds its run, with no cancel before (the export's and
    // the import's engine goes so with the window at the program's end): its end returns at
    // once, and the run, once the card answers, writes and names nothing more.
    void engineEndsWhileTheCardHoldsItsRun()
    {
        QTemporaryDir base, local;
        test::TestMount card(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        writeFile(local.filePath(QStringLiteral("clip.mpg")), pattern(2000));
        QList<CopyJob> jobs;
        for (int i = 0; i < 3; ++i) {
            jobs.append({ local.filePath(QStringLiteral("clip.mpg")),
                card.path() + QStringLiteral("/clip%1.mpg").arg(i) });
        }
        auto gate = std::make_shared<deploytest::RuleGate>();
        auto after = std::make_shared<deploytest::AfterTheStop>();
        card.setRule(holdingAt(test::TestMount::Op::Write, ".clip0.mpg.part-", gate, after));
        const auto letGoAtEnd = qScopeGuard([&] { gate->letGo(); });
        const int threadsBefore = mediumThreadsRunning();
        auto engine = std::make_unique<CopyEngine>();
        QVERIFY(engine->start(jobs));
        QVERIFY2(gate->waitReached(), qPrintable(after->requests()));
        engine.reset();
        QVERIFY2(!gate->hasLeft(), "the engine's end waited for the card");
        QVERIFY(mediumThreadsRunning() > threadsBefore);
        after->start();
        gate->letGo();
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), threadsBefore, 20000);
        QCOMPARE(after->seen(), QStringList());
        QCOMPARE(entries(card.backing()), QStringList());
        card.setRule({});
    }

    // A run let go (abandon) while the medium holds it: the engine is free at once, and a
    // run elsewhere ends while the first is still held; the engine's end returns while its
    // run's thread is held, which the program's end counts; the held run, once answered,
    // names nothing.
    void abandonedRunHoldsNothing()
    {
        QTemporaryDir base, local, dst;
        test::TestMount card(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        writeFile(local.filePath(QStringLiteral("clip.mpg")), pattern(2000));
        QList<CopyJob> toCard;
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("clip%1.mpg").arg(i);
            toCard.append({ local.filePath(QStringLiteral("clip.mpg")), card.path() + u'/' + name });
        }
        card.setGuardTime(20000);
        const auto releaseAtEnd = qScopeGuard([&] { card.release(); });
        const int threadsBefore = mediumThreadsRunning();
        auto engine = std::make_unique<CopyEngine>();
        QSignalSpy done(engine.get(), &CopyEngine::finished);
        card.hold();
        QVERIFY(engine->start(toCard));
        QTRY_VERIFY_WITH_TIMEOUT(card.heldCount() > 0, 20000);
        QCOMPARE(engine->abandon(), QList<int>());
        QVERIFY(!engine->isRunning());
        // Elsewhere, at once.
        QVERIFY(runToEnd(*engine, { { local.filePath(QStringLiteral("clip.mpg")), dst.filePath(QStringLiteral("clip.mpg")) } }));
        QCOMPARE(engine->copiedCount(), 1);
        QCOMPARE(done.size(), 1);
        QVERIFY(card.heldCount() > 0);
        // Again to the card, then the engine goes while the card holds both runs.
        QVERIFY(engine->start(toCard));
        QVERIFY(mediumThreadsRunning() >= threadsBefore + 2);
        engine.reset();
        QVERIFY(card.heldCount() > 0);
        QVERIFY(!card.overheld());
        card.release();
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), threadsBefore, 20000);
        QVERIFY(!card.overheld());
        QCOMPARE(entries(card.backing()), QStringList());
    }

    // The workers' reports reach the engine in the order they were told, many at a time once
    // they pile up, with the engine's other events served between those batches: a run let
    // go from within one of them, in a later batch, reports nothing more, the rest of its
    // batch included.
    void abandonedFromItsOwnReportSaysNothingMore()
    {
        QTemporaryDir src, dst;
        QList<CopyJob> jobs;
        QList<qint64> sizes;
        for (int i = 0; i < 300; ++i) {
            const QString name = QStringLiteral("f%1.mp4").arg(i);
            sizes << 100 + i % 7;
            writeFile(src.filePath(name), pattern(sizes.last()));
            jobs.append({ src.filePath(name), dst.filePath(name) });
        }
        const int threadsBefore = mediumThreadsRunning();
        CopyEngine engine;
        engine.setWorkers(4);
        // Each report as it came: what it is, its file, its numbers.
        struct Heard
        {
            char what; // 's'tarted, 'p'rogress, 'f'inished, 'e'nd of the run
            int index;
            qint64 fileDone, allDone;
        };
        QList<Heard> heard;
        int afterAbandon = 0;
        qsizetype heardAtAbandon = -1;
        const auto hear = [&](Heard report) {
            afterAbandon += heardAtAbandon >= 0 ? 1 : 0;
            heard << report;
        };
        connect(&engine, &CopyEngine::fileStarted, &engine, [&](int i) { hear({ 's', i, 0, 0 }); });
        connect(&engine, &CopyEngine::progress, &engine, [&](int i, qint64 fileDone, qint64 allDone) {
            hear({ 'p', i, fileDone, allDone });
        });
        connect(&engine, &CopyEngine::finished, &engine, [&] { hear({ 'e', -1, 0, 0 }); });
        int finishedFiles = 0;
        connect(&engine, &CopyEngine::fileFinished, &engine, [&](int index) {
            hear({ 'f', index, 0, 0 });
            if (++finishedFiles == 10 && heardAtAbandon < 0) {
                heardAtAbandon = heard.size();
                engine.abandon();
            }
        });
        QVERIFY(engine.start(jobs));
        // The event loop is away until the run's threads have ended: all their reports wait
        // together, many batches of them.
        for (int waited = 0; mediumThreadsRunning() > threadsBefore && waited < 20000; ++waited)
            QThread::msleep(1);
        QCOMPARE(mediumThreadsRunning(), threadsBefore);
        // An event of the engine's thread posted after every report was told.
        qsizetype heardBeforeOther = -1;
        QMetaObject::invokeMethod(
            &engine, [&] { heardBeforeOther = heard.size(); }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(heardAtAbandon >= 0 || !engine.isRunning(), 20000);
        QVERIFY(heardAtAbandon >= 0);
        QCoreApplication::processEvents();
        QCOMPARE(afterAbandon, 0);
        QCOMPARE(heard.size(), heardAtAbandon);
        // The other event came between two batches of the reports, before the one that let
        // the run go.
        QVERIFY2(heardBeforeOther > 0 && heardBeforeOther < heardAtAbandon,
            qPrintable(QStringLiteral("%1 reports of %2 heard before the other event")
                           .arg(heardBeforeOther)
                           .arg(heardAtAbandon)));
        // Each file's reports in their order: started, its bytes growing to its size, then its
        // end, once; the run's bytes never go back.
        QHash<int, qint64> done; // by file: -1 once finished
        qint64 allDone = 0;
        for (const Heard &report : std::as_const(heard)) {
            const QByteArray where = QByteArray(1, report.what) + ' ' + QByteArray::number(report.index);
            QVERIFY2(report.what != 'e', where.constData());
            if (report.what == 's') {
                QVERIFY2(!done.contains(report.index), where.constData());
                done.insert(report.index, 0);
                continue;
            }
            QVERIFY2(done.value(report.index, -1) >= 0, where.constData());
            if (report.what == 'f') {
                QVERIFY2(done.value(report.index) == sizes.at(report.index), where.constData());
                done.insert(report.index, -1);
                continue;
            }
            QVERIFY2(
                report.fileDone > done.value(report.index) && report.allDone >= allDone, where.constData());
            done.insert(report.index, report.fileDone);
            allDone = report.allDone;
        }
        QCOMPARE(finishedFiles, 10);
    }
};

MARLOW2_TEST_MAIN(TestCopyEngine)
#include "tst_copyengine.moc"
