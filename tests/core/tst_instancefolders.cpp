// Each running program of one user has a temporary folder of its own: a second program (this
// test binary run again, on the same home) never removes the first one's, and the folder of
// a program that was killed is removed by the next one that tidies up.

#include "core/folders.h"
#include "testmain.h"
#include "testmount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

using namespace marlow2;

namespace {

const char kHoldArgument[] = "--hold-instance";

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The second program: makes its folder, stages a file in it, says where, and waits. At the
// line "end" it removes its folder as a program's close does; or it is killed.
int holdInstance(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("marlow2"));
    app.setOrganizationName(QStringLiteral("marlow2"));
    const QString own = folders::instanceFolder();
    if (own.isEmpty() || !folders::ensurePrivateFolder(folders::tempFolder()))
        return 2;
    QFile staged(folders::tempFolder() + QStringLiteral("/DEFAULT.PRJ"));
    if (!staged.open(QIODevice::WriteOnly) || staged.write("second") != 6)
        return 3;
    staged.close();
    std::cout << QFile::encodeName(own).constData() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "end") {
            folders::removeInstanceFolder();
            folders::removeFoldersOfEndedInstances();
            return 0;
        }
    }
    return 0;
}

// Starts the second program on this test's home; its folder, or empty.
QString startSecond(QProcess &second)
{
    second.setProgram(QCoreApplication::applicationFilePath());
    second.setArguments({ QString::fromLatin1(kHoldArgument) });
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start();
    if (!second.waitForStarted(20000))
        return {};
    while (!second.canReadLine()) {
        if (!second.waitForReadyRead(20000))
            return {};
    }
    return QString::fromLocal8Bit(second.readLine()).trimmed();
}

} // namespace

class TestInstanceFolders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { folders::removeInstanceFolder(); }

    // Two programs at once: each stages under the same file name in its own folder; neither
    // one's tidying removes the other's while it runs; each removes its own at its end.
    void eachProgramKeepsItsOwn_data()
    {
        QTest::addColumn<bool>("killed"); // the second program ends without removing its folder
        QTest::newRow("ends") << false;
        QTest::newRow("killed") << true;
    }
    void eachProgramKeepsItsOwn()
    {
        QFETCH(bool, killed);
        const QString own = folders::instanceFolder();
        QVERIFY(!own.isEmpty());
        QCOMPARE(QFileInfo(own).path(), folders::tempParentFolder());
        QCOMPARE(folders::tempFolder(), own + QStringLiteral("/temp"));
        QCOMPARE(folders::datalogFolder(), own + QStringLiteral("/datalog"));
        QCOMPARE(QFileInfo(own).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
        QVERIFY(folders::ensurePrivateFolder(folders::tempFolder()));
        const QString mine = folders::tempFolder() + QStringLiteral("/DEFAULT.PRJ");
        QFile file(mine);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("first");
        file.close();

        QProcess second;
        const QString theirs = startSecond(second);
        QVERIFY2(!theirs.isEmpty(), "the second program did not start");
        QVERIFY(theirs != own);
        QCOMPARE(QFileInfo(theirs).path(), folders::tempParentFolder());
        const QString theirFile = theirs + QStringLiteral("/temp/DEFAULT.PRJ");
        QCOMPARE(readFile(theirFile), QByteArray("second"));
        QCOMPARE(readFile(mine), QByteArray("first"));

        // Tidying while both run: nothing of either goes.
        folders::removeFoldersOfEndedInstances();
        QCOMPARE(readFile(theirFile), QByteArray("second"));
        QCOMPARE(readFile(mine), QByteArray("first"));

        if (killed) {
            second.kill();
        } else {
            second.write("end\n");
            second.closeWriteChannel();
        }
        QVERIFY(second.waitForFinished(20000));
        // The second program's end leaves this one's folder as it was.
        QCOMPARE(readFile(mine), QByteArray("first"));
        QCOMPARE(QFileInfo::exists(theirs), killed);

        // A killed program's folder goes at the next tidying, once no process holds it.
        folders::removeFoldersOfEndedInstances();
        QVERIFY(!QFileInfo::exists(theirs));
        QCOMPARE(readFile(mine), QByteArray("first"));

        // This program's end: its own folder goes, and the parent folder with it once empty.
        folders::removeInstanceFolder();
        folders::removeFoldersOfEndedInstances();
        QVERIFY(!QFileInfo::exists(own));
        QVERIFY(!QFileInfo::exists(folders::tempParentFolder()));
        QVERIFY(!folders::hasInstanceFolder());
    }

    // Only the folders of running programs' form are ever removed by another program, and
    // only when their lock is free: anything else there stays.
    void tidyingLeavesOtherThingsAlone()
    {
        const QString parent = folders::tempParentFolder();
        QVERIFY(folders::ensurePrivateFolder(parent));
        const QStringList others { QStringLiteral("notes"), QStringLiteral("12-abc"),
            QStringLiteral("x-abcdef"), QStringLiteral(".new-abcdef") };
        for (const QString &name : others)
            QVERIFY(QDir(parent).mkpath(name + QStringLiteral("/inside")));
        // A folder of that form whose lock file is gone: a removal that was cut short.
        QVERIFY(QDir(parent).mkpath(QStringLiteral("4242-abcdef/inside")));
        // A link of that form to a folder: the link's folder stays.
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), parent + QStringLiteral("/4343-abcdef")));
        QFile kept(elsewhere.filePath(QStringLiteral("kept")));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();

        folders::removeFoldersOfEndedInstances();
        QStringList expected = others;
        expected << QStringLiteral("4343-abcdef");
        expected.sort();
        QCOMPARE(QDir(parent).entryList(
                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
            expected);
        QVERIFY(QFileInfo::exists(elsewhere.filePath(QStringLiteral("kept"))));
        QDir(parent).removeRecursively();
    }

    // The folder made or removed on a medium that does not answer, on a thread of its own:
    // another thread asking whether there is one (the GUI thread does) is answered at once,
    // never held behind the file system's work.
    void askedWhileTheMediumHoldsTheFolder_data()
    {
        QTest::addColumn<bool>("making"); // else removing
        QTest::newRow("making") << true;
        QTest::newRow("removing") << false;
    }
    void askedWhileTheMediumHoldsTheFolder()
    {
        QFETCH(bool, making);
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        QTemporaryDir backing;
        test::TestMount mount(backing.filePath(QStringLiteral("temp")), folders::tempParentFolder());
        QVERIFY2(mount.mounted(), mount.reason().constData());
        mount.setGuardTime(10000);
        if (!making)
            QVERIFY(!folders::instanceFolder().isEmpty());

        mount.hold();
        std::atomic<bool> done { false };
        std::thread worker([&] {
            if (making)
                folders::instanceFolder();
            else
                folders::removeInstanceFolder();
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0, 10000);
        // Held back by the worker, the answer would come only once the guard lets it go.
        const bool has = folders::hasInstanceFolder();
        QVERIFY2(!mount.overheld(), "the question waited for the medium");
        mount.release();
        worker.join();
        QVERIFY(done);
        QVERIFY(!has);
        QCOMPARE(folders::hasInstanceFolder(), making);
        folders::removeInstanceFolder();
        QVERIFY(!mount.overheld());
    }
};

// The second program keeps the home it is given: the first one's.
MARLOW2_TEST_MAIN_WITH_SECOND(TestInstanceFolders, QCoreApplication, kHoldArgument, holdInstance)
#include "tst_instancefolders.moc"
