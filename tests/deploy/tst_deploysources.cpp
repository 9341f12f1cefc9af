// What a deployment takes from this computer: the files it generates, staged before they go
// to the card, in a folder that no other program running for the same user removes (a second
// program, this test binary run again on the same home, starts and quits in the middle of a
// run); a staging folder that cannot take them stops the run before the card is touched,
// naming the folder and the reason; and a media file that another program rewrites while it
// is copied, or that cannot be read, is named as such and not counted.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "changingsource.h"
#include "core/folders.h"
#include "core/mediumtask.h"
#include "deploy/deploypage.h"
#include "deploypagefixture.h"
#include "deploytestdata.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "listtexts.h"
#include "loophold.h"
#include "playerconfig/virizutab.h"
#include "playlist/playlistpage.h"
#include "rulegate.h"
#include "testmount.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace marlow2;
using deploytest::pattern;
using deploytest::readFile;
using deploytest::tree;
using test::columnTexts;

namespace {

const char kStartAndQuit[] = "--start-and-quit";

// The second program: starts as the operator starts it, chooses a series and quits.
int startAndQuit(int argc, char **argv)
{
    QApplication a(argc, argv);
    a.setApplicationName(QStringLiteral("marlow2"));
    a.setOrganizationName(QStringLiteral("marlow2"));
    ScriptedDialogs dialogs;
    App app;
    app.start();
    app.chooseBox()->kipraButton->click();
    app.window1()->close();
    return app.quitRequested() ? 0 : 4;
}

} // namespace

class TestDeploySources : public QObject, deploytest::PageFixture
{
    Q_OBJECT
private:
    // The folder the runs of this program stage their files in.
    static QString stagingPlace() { return QFileInfo(folders::tempFolder()).path(); }

    // This program's own folder, made anew on a mount of the tests' own: the medium of the
    // staging folder. Null, and the test skipped or failed, when none can be mounted here.
    std::unique_ptr<test::TestMount> stagingOnAMount()
    {
        QByteArray why;
        if (!test::canMountFuse(&why)) {
            QTest::qSkip(why.constData(), __FILE__, __LINE__);
            return nullptr;
        }
        if (!QTest::qWaitFor([] { return mediumThreadsRunning() == 0; }, 20000)) {
            QTest::qFail("a medium thread of an earlier test still runs", __FILE__, __LINE__);
            return nullptr;
        }
        folders::removeInstanceFolder();
        auto mount = std::make_unique<test::TestMount>(
            tmp->path() + QStringLiteral("/staging-backing"), folders::tempParentFolder());
        if (!mount->mounted()) {
            QTest::qFail(mount->reason().constData(), __FILE__, __LINE__);
            return nullptr;
        }
        mount->setGuardTime(20000);
        return mount;
    }

    // The program for Nerka with the playlist of one clip in its deploy list; returns the
    // empty folder it is to be deployed to.
    QString oneClipAndAFolder()
    {
        start(deploytest::Nerka);
        const QString clip = deploytest::makeFile(
            tmp->path() + QStringLiteral("/media"), QStringLiteral("a.mpg"), pattern(20000, 1));
        deployTracks({ clip });
        const QString card = tmp->path() + QStringLiteral("/card");
        QDir().mkpath(card);
        return card;
    }

private Q_SLOTS:
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    // The staging folder full or read-only: the run stops before anything reaches the card
    // (which would otherwise hold the media without the files that play them), and says
    // so with the folder's path on this computer and the reason.
    void stagingFolderThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("full") << QStringLiteral("full");
        QTest::newRow("full, tmpfs") << QStringLiteral("tmpfs");
        QTest::newRow("read-only") << QStringLiteral("readOnly");
    }
    void stagingFolderThatCannotBeWritten()
    {
        QFETCH(QString, kind);
        start(deploytest::Nerka);
        const QString clip = deploytest::makeFile(
            tmp->path() + QStringLiteral("/media"), QStringLiteral("a.mpg"), pattern(20000, 1));
        deployTracks({ clip });
        QCOMPARE(columnTexts(w->deployFileListbox()),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "a.mpg" }));
        const QString card = tmp->path() + QStringLiteral("/card");
        QVERIFY(QDir().mkpath(card));

        const QString staging = stagingPlace();
        QVERIFY(folders::ensurePrivateFolder(staging));
        std::optional<test::FullDisk> full;
        std::optional<test::SmallTmpfs> readOnly;
        if (kind == QLatin1String("readOnly")) {
            readOnly.emplace(staging);
            if (!readOnly->mounted())
                QSKIP(readOnly->reason().constData());
            QVERIFY(::mount("marlow2-test", QFile::encodeName(staging).constData(), "tmpfs",
                        MS_REMOUNT | MS_RDONLY, nullptr)
                == 0);
        } else {
            full.emplace(kind == QLatin1String("tmpfs"), staging);
            if (!full->ready())
                QSKIP(full->reason().constData());
            QVERIFY(full->fill(0));
        }
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(card);
        QVERIFY(finished.wait(20000));
        // The run's staging folder is removed off the GUI thread, before the disk goes.
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        full.reset();
        readOnly.reset();

        // Nothing reached the card, not even the media folder.
        QCOMPARE(tree(card), QStringList());
        const QStringList texts = dialogs->texts();
        QCOMPARE(texts.size(), 2); // the size question, then the end
        const QString reason = kind == QLatin1String("readOnly") ? QStringLiteral("Read-only file system")
                                                                 : QStringLiteral("No space left on device");
        const QString head
            = QStringLiteral("The deployment stopped: the files it generates cannot be written in the "
                             "folder on this computer: ")
            + reason + u'\n';
        QVERIFY2(texts.last().startsWith(head), qPrintable(texts.last()));
        const QString named = texts.last().mid(head.size());
        QVERIFY2(
            named == staging || named.startsWith(staging + QStringLiteral("/deploy-")), qPrintable(named));
        QCOMPARE(dialogs->shown().last().informative, deploytest::noneOfTheClipsFilesDeployed());
        // Nothing of the run is left on this computer either.
        QCOMPARE(
            QDir(staging).entryList(QStringList { QStringLiteral("deploy-*") }, QDir::Dirs), QStringList());
    }

    // A run's end with its staging folder (in this program's own folder, in the home) on a
    // medium that stops answering once the run's final message is up: the run ends all the
    // same, the GUI thread never asking that medium anything; the folder goes once the medium
    // answers again.
    void runEndsWithItsStagingHeld()
    {
        const std::unique_ptr<test::TestMount> held = stagingOnAMount();
        if (!held)
            return;
        test::TestMount &mount = *held;
        const QString card = oneClipAndAFolder();
        dialogs->onMessage = [&mount](const ScriptedDialogs::Shown &shown) {
            if (shown.text.startsWith(QLatin1String("Total ")))
                mount.hold();
        };
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(card);
        QVERIFY(finished.wait(20000));
        dialogs->onMessage = {};
        QCOMPARE(dialogs->lastText(), QStringLiteral("Total 4 files were deployed."));
        QVERIFY2(!mount.overheld(), "the GUI thread waited on the staging folder");
        {
            const test::LoopHold loopHold;
            QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0, 20000); // the removal reached it
            QTest::qWait(200);
            qInfo("longest hold of the event loop: staging held at the run's end %lld ms", loopHold.longestMs());
        }
        mount.release();
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        QCOMPARE(mount.makerThreadRequests(), 0);
        QVERIFY(!mount.overheld());
        mount.setRule({});
        QCOMPARE(QDir(folders::instanceFolder()).entryList(QStringList { QStringLiteral("deploy-*") }, QDir::Dirs),
            QStringList());
        folders::removeInstanceFolder();
    }

    // The staging folder on a medium that does not answer when the run begins (the home on
    // a share): nothing is copied meanwhile, and the page says what it waits for instead of
    // a file being copied; once it answers, the run goes on as ever.
    void stagingFolderThatDoesNotAnswer()
    {
        const std::unique_ptr<test::TestMount> held = stagingOnAMount();
        if (!held)
            return;
        test::TestMount &mount = *held;
        const auto releaseAtEnd = qScopeGuard([&] { mount.release(); });
        const QString card = oneClipAndAFolder();
        mount.hold();
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(card);
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0, 20000);
        QCOMPARE(page->CopyFromStaticText->text(),
            QStringLiteral("Waiting for ") + folders::tempParentFolder() + QStringLiteral(" on this computer ..."));
        QVERIFY(!page->copyingText->isVisible());
        QVERIFY(page->cancelDeployCopyButton->isVisible());
        QCOMPARE(tree(card), QStringList());
        mount.release();
        QVERIFY(finished.wait(20000));
        QCOMPARE(dialogs->lastText(), QStringLiteral("Total 4 files were deployed."));
        QVERIFY(!mount.overheld());
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        folders::removeInstanceFolder();
    }

    // A media file on a share that another program rewrites during both of its copies, or
    // that the share fails to read: it is named among the files not deployed (as changed, or
    // as a source that could not be read, by its path), not counted, and not on the card.
    void mediaFileThatChangesOrFails_data()
    {
        QTest::addColumn<bool>("changes"); // else the share fails reading it
        QTest::addColumn<bool>("timePutBack"); // the size and the modification time kept
        QTest::newRow("changed while copied") << true << false;
        QTest::newRow("changed in place, size and time put back") << true << true;
        QTest::newRow("read error") << false << false;
    }
    void mediaFileThatChangesOrFails()
    {
        QFETCH(bool, changes);
        QFETCH(bool, timePutBack);
        test::TestMount share(
            tmp->path() + QStringLiteral("/share-backing"), tmp->path() + QStringLiteral("/share"));
        if (!share.mounted())
            QSKIP(share.reason().constData());
        const qint64 size = 300000;
        const QString backing
            = deploytest::makeFile(share.backing(), QStringLiteral("B2.mpg"), pattern(size, 1));
        start(deploytest::Nerka);
        deployTracks({ share.path() + QStringLiteral("/B2.mpg") });
        QCOMPARE(columnTexts(w->deployFileListbox()),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "B2.mpg" }));
        using Changing = test::ChangingSource;
        const Changing changing(
            backing, size / 2, changes ? Changing::When::EveryCopy : Changing::When::Never,
            timePutBack ? Changing::How::InPlaceTimePutBack : Changing::How::InPlace,
            [size](int copy) { return pattern(size, 2 + copy); }, EIO);
        QVERIFY(changing.ready());
        share.setRule(changing.rule());
        const auto ruleOff = qScopeGuard([&] { share.setRule({}); });
        const QString card = tmp->path() + QStringLiteral("/card");
        QVERIFY(QDir().mkpath(card));
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(card);
        QVERIFY(finished.wait(20000));
        share.setRule({});
        QCOMPARE(changing.changes(), changes ? 2 : 0);
        QCOMPARE(dialogs->texts().mid(1),
            (QStringList { "Total 3 files were deployed.", "These files were not deployed:" }));
        QCOMPARE(dialogs->shown().last().informative,
            changes ? QStringLiteral("B2.mpg - changed while it was copied")
                    : QStringLiteral("B2.mpg - the source ( ") + share.path()
                    + QStringLiteral("/B2.mpg ) could not be read: Input/output error"));
        QCOMPARE(tree(card),
            (QStringList { "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL" }));
    }

    // A track's file that is no file to send, when the list is built or when the run copies
    // it: a folder, a pipe or an empty file in its place, the file gone, or one that this user
    // may not read (a share that refuses to open it). It is named with its true reason, not
    // counted, and not on the card: found when the list is built, the row says it and the
    // run's warning says it in the row's words; found as the file is copied, the warning
    // names the file read.
    void mediaFileThatIsNoFileToSend_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("afterListing");
        QTest::addColumn<QString>("reason"); // after the row's name
        for (const bool after : { false, true }) {
            const QString prefix = after ? QStringLiteral("the source ( %1 ) ") : QStringLiteral("file ");
            const char *when = after ? "after listing" : "when listed";
            QTest::addRow("folder, %s", when) << QStringLiteral("folder") << after << prefix + "is a folder";
            QTest::addRow("pipe, %s", when) << QStringLiteral("pipe") << after << prefix + "is a pipe";
            QTest::addRow("emptied, %s", when) << QStringLiteral("empty") << after << prefix + "is empty";
            QTest::addRow("gone, %s", when)
                << QStringLiteral("gone") << after << (after ? prefix + "is missing" : QStringLiteral("file missing"));
            QTest::addRow("unreadable, %s", when)
                << QStringLiteral("unreadable") << after << prefix + "could not be read: Permission denied";
        }
    }
    void mediaFileThatIsNoFileToSend()
    {
        QFETCH(QString, what);
        QFETCH(bool, afterListing);
        QFETCH(QString, reason);
        start(deploytest::Nerka);
        // The file that cannot be read lies on a share that refuses to open it, which root
        // cannot pass as it passes a file's mode.
        std::optional<test::TestMount> share;
        if (what == QLatin1String("unreadable")) {
            share.emplace(tmp->path() + QStringLiteral("/share-backing"), tmp->path() + QStringLiteral("/share"));
            if (!share->mounted())
                QSKIP(share->reason().constData());
        }
        const QString made = deploytest::makeFile(share ? share->backing() : tmp->path() + QStringLiteral("/media"),
            QStringLiteral("clip.mpg"), pattern(20000, 1));
        const QString clip = share ? share->path() + QStringLiteral("/clip.mpg") : made;
        const auto replace = [&] {
            if (what == QLatin1String("gone")) {
                QVERIFY(QFile::remove(clip));
            } else if (share) {
                share->setRule([](const test::TestMount::Request &request) {
                    return request.op == test::TestMount::Op::Open && request.name() == "clip.mpg" ? -EACCES : 0;
                });
            } else {
                QVERIFY(deploytest::replaceWithNonFile(clip, what));
            }
        };
        const auto ruleOff = qScopeGuard([&] {
            if (share)
                share->setRule({});
        });
        w->playlistPage()->trackListbox_DropObject({ QUrl::fromLocalFile(clip) });
        QTRY_COMPARE(w->trackListbox()->rowCount(), 1);
        if (!afterListing)
            replace();
        dialogs->setNextAnswer(1);
        dialogs->setNextFileName(tmp->path() + QStringLiteral("/Shop.pll"));
        deployItem();
        // A row that was no file when listed says why, in the words of the run's warning.
        QCOMPARE(columnTexts(w->deployFileListbox()),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL",
                afterListing ? QStringLiteral("clip.mpg")
                             : QString(reason.at(0).toUpper() + reason.mid(1)) }));
        if (afterListing)
            replace();
        const QString card = tmp->path() + QStringLiteral("/card");
        QVERIFY(QDir().mkpath(card));
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(card);
        QVERIFY(finished.wait(20000));
        QCOMPARE(dialogs->texts().mid(1),
            (QStringList { "Total 3 files were deployed.", "These files were not deployed:" }));
        QCOMPARE(dialogs->shown().last().informative,
            QStringLiteral("clip.mpg - ") + (afterListing ? reason.arg(clip) : reason));
        QCOMPARE(tree(card),
            (QStringList { "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL" }));
    }

    // Another program of the same user starts and quits while a run waits on the card after
    // its generated files were staged: the run still writes every file, VIRIZU.INI (staged,
    // written after the clip) included, and says so.
    void anotherProgramsQuitKeepsThisRunsFiles()
    {
        start(deploytest::Nerka);
        const QString clip = deploytest::makeFile(
            tmp->path() + QStringLiteral("/media"), QStringLiteral("a.mpg"), pattern(20000, 1));
        deployTracks({ clip }, true);
        QCOMPARE(columnTexts(w->deployFileListbox()),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "a.mpg", "VIRIZU.INI" }));
        // The same deployment into a plain folder, for what each file holds.
        const QString reference = tmp->path() + QStringLiteral("/reference");
        QVERIFY(QDir().mkpath(reference));
        {
            QSignalSpy finished(page, &DeployPage::runFinished);
            startDeployTo(reference);
            QVERIFY(finished.wait(20000));
            QCOMPARE(dialogs->texts().value(1), QStringLiteral("Total 5 files were deployed."));
        }

        test::TestMount card(tmp->path() + QStringLiteral("/backing"), tmp->path() + QStringLiteral("/card"));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        auto gate = std::make_shared<deploytest::RuleGate>();
        const auto openAtEnd = qScopeGuard([&] {
            gate->letGo();
            card.setRule({});
        });
        // The card holds the clip's copy until the other program has come and gone.
        card.setRule([gate](const test::TestMount::Request &request) {
            if (request.op == test::TestMount::Op::Create && request.name().startsWith(".a.mpg.part-"))
                gate->wait();
            return 0;
        });
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(card.path());
        QTRY_VERIFY_WITH_TIMEOUT(gate->hasReached(), 20000);

        QProcess second;
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments({ QString::fromLatin1(kStartAndQuit) });
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        gate->letGo();
        QVERIFY(finished.wait(20000));
        QCOMPARE(dialogs->texts().mid(1), QStringList { "Total 5 files were deployed." });
        const QString media = card.backing() + QStringLiteral("/media");
        QCOMPARE(tree(card.backing()),
            (QStringList { "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL",
                "media/VIRIZU.INI", "media/a.mpg" }));
        for (const char *name : { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "a.mpg", "VIRIZU.INI" })
            QCOMPARE(readFile(media + u'/' + QLatin1String(name)),
                readFile(reference + QStringLiteral("/media/") + QLatin1String(name)));
    }
};

// The second program keeps the home it is given: the first one's.
MARLOW2_TEST_MAIN_WITH_SECOND(TestDeploySources, marlow2::test::GuardedApplication, kStartAndQuit, startAndQuit)
#include "tst_deploysources.moc"
