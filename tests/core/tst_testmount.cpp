// The test kit's own mount (common/testmount.h): a test program killed while one of its
// threads waits on its mount is reaped, and its mount goes, so that CTest goes on after a
// time-out, a crash or an interrupt in the middle of a hold.

#include "testmain.h"
#include "testmount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace marlow2;

namespace {

constexpr char kHoldArgument[] = "--hold-on-mount";

// The second program: mounts backing over mountPoint (in the first program's mount
// namespace), holds it, has a thread of its own wait on it, says "held" and waits to be killed.
int holdOnMount(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    QCoreApplication app(argc, argv);
    test::TestMount mount(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (!mount.mounted()) {
        std::printf("not mounted: %s\n", mount.reason().constData());
        return 3;
    }
    mount.setGuardTime(24 * 3600 * 1000);
    mount.hold();
    const QByteArray file = QFile::encodeName(mount.path() + QStringLiteral("/file"));
    std::thread([file] {
        struct stat st;
        ::stat(file.constData(), &st);
    }).detach();
    while (mount.heldCount() == 0)
        QThread::msleep(10);
    std::printf("held, watched by %s\n", mount.watchedBy().constData());
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// The mount table's line for point, or empty.
QByteArray mountLine(const QString &point)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return "<no mount table>";
    const QByteArray wanted = ' ' + QFile::encodeName(point) + ' ';
    for (const QByteArray &line : table.readAll().split('\n')) {
        if (line.contains(wanted))
            return line;
    }
    return {};
}

// Ends the connection of the mount at point by hand, so that a failing test leaves no
// process behind held for good.
void abortByHand(const QString &point)
{
    const QList<QByteArray> fields = mountLine(point).split(' ');
    if (fields.size() < 3)
        return;
    QFile control(QStringLiteral("/sys/fs/fuse/connections/%1/abort")
            .arg(QString::fromLatin1(fields.at(2).mid(fields.at(2).indexOf(':') + 1))));
    if (!control.exists()) // the control file system, in this test's own mount namespace
        ::mount("fusectl", "/sys/fs/fuse/connections", "fusectl", 0, nullptr);
    if (control.open(QIODevice::WriteOnly))
        control.write("1");
    ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
}

} // namespace

class TestTestMount : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Killed at once (SIGKILL: nothing of the program runs after it) while a thread waits on
    // its mount, the program is reaped, and its mount is gone: watched as the kernel allows
    // (a pidfd of the serving thread from Linux 6.9 on), and in the way older kernels have,
    // forced. The bound only tells an end from a process held for good.
    void killedInTheMiddleOfAHold_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("as the kernel allows") << false;
        QTest::newRow("without a thread pidfd") << true;
    }
    void killedInTheMiddleOfAHold()
    {
        QFETCH(bool, forced);
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        const QTemporaryDir dir;
        const QString point = dir.filePath(QStringLiteral("card"));
        QProcess second;
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments({ QString::fromLatin1(kHoldArgument), dir.filePath(QStringLiteral("backing")), point });
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("MARLOW2_TESTMOUNT_NO_THREAD_PIDFD"));
        if (forced)
            environment.insert(QStringLiteral("MARLOW2_TESTMOUNT_NO_THREAD_PIDFD"), QStringLiteral("1"));
        second.setProcessEnvironment(environment);
        second.start();
        QVERIFY(second.waitForStarted(20000));
        while (!second.canReadLine())
            QVERIFY2(second.waitForReadyRead(60000), "the second program said nothing");
        const QByteArray said = second.readLine().trimmed();
        if (forced)
            QCOMPARE(said, QByteArray("held, watched by parent death signal"));
        else
            QVERIFY2(said == "held, watched by thread pidfd" || said == "held, watched by parent death signal", said.constData());
        QVERIFY(!mountLine(point).isEmpty());

        second.kill();
        const bool reaped = second.waitForFinished(60000);
        if (!reaped)
            abortByHand(point);
        QVERIFY2(reaped, "the program killed while its thread waited on its mount was not reaped");
        QCOMPARE(second.exitStatus(), QProcess::CrashExit);
        QTRY_COMPARE_WITH_TIMEOUT(mountLine(point), QByteArray(), 60000);
    }
};

MARLOW2_TEST_MAIN_WITH_SECOND(TestTestMount, QCoreApplication, kHoldArgument, holdOnMount)

#include "tst_testmount.moc"
