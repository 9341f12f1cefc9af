// The Deploy page as a new user meets it: a project of two playlists deployed to a folder
// for each series, a single playlist, Cancel in the middle of a copy, a missing media file,
// a full disk and a folder that is a file, the empty list, and the INI rows of the
// settings tabs in both lists.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "controls/bcffile.h"
#include "core/filetexts.h"
#include "deploy/copyengine.h"
#include "deploy/deploycolumns.h"
#include "deploy/deploypage.h"
#include "deploypagefixture.h"
#include "deploytestdata.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "listtexts.h"
#include "core/mediumtask.h"
#include "core/safefile.h"
#include "core/threadstart.h"
#include "playerconfig/usbupdatetab.h"
#include "playerconfig/virizutab.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/uploadrun.h"
#include "playlist/playlistcolumns.h"
#include "playlist/playlistpage.h"
#include "playlistfile/playlistfile.h"
#include "project/projectfile.h"
#include "rulegate.h"
#include "shownboxes.h"
#include "schedule/schedulepage.h"
#include "scheduleprojectkit.h"
#include "testmount.h"
#include "ui/folderchooser.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"
#include "playerfiles/remotefilelist.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace marlow2;
using deploytest::makeFile;
using deploytest::pattern;
using deploytest::playlistFile;
using deploytest::readFile;
using deploytest::Series;
using deploytest::tree;
using test::columnTexts;
using enum deploytest::Series;

namespace {

// A small file system of its own mounted at a folder, which the test may fill and then make
// read-only, as a locked card; unmounted when it goes. (As root, a folder without write
// permission can still be written: only a read-only file system refuses root.)
class ScratchMount
{
public:
    explicit ScratchMount(const QString &folder)
        : m_path(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("marlow2-test", m_path.constData(), "tmpfs", 0, "size=1m") == 0;
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }
    bool makeReadOnly()
    {
        return m_mounted
            && ::mount("marlow2-test", m_path.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

// Whether fd is open on a folder: the medium's sync after the copy goes through the folders
// written into, the copy's own syncs through its files.
bool isFolder(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// A copy of a media file (a.mpg) that lands in /dev/full: the card is full when it comes.
int fullForTheMedia(const QString &finalPath, QString *temporary)
{
    if (QFileInfo(finalPath).fileName() == QLatin1String("a.mpg")) {
        temporary->clear();
        return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    }
    *temporary = finalPath + QStringLiteral(".part");
    return ::open(QFile::encodeName(*temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// The path of the file open as fd.
QString pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget *widget, int *paints)
        : m_paints(paints)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*m_paints;
        return false;
    }

private:
    int *m_paints;
};

} // namespace

Q_DECLARE_METATYPE(deploytest::Series)

class TestDeployPage : public QObject, deploytest::PageFixture
{
    Q_OBJECT
private:
    // A freeze (the window or the program's end waiting on a held mount) fails with every
    // thread's stack.

    QString media(const QString &name, qint64 size, int seed = 1)
    {
        return makeFile(tmp->path() + QStringLiteral("/media"), name, pattern(size, seed));
    }

    // Chooses folder through a target button and confirms the size question; waits for the
    // run to end (endWithinMs at most). Returns the messages shown from the size question on.
    QStringList deployTo(QToolButton *target, const QString &folder, int answer = 1, int endWithinMs = 20000)
    {
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(folder, target, answer);
        if (answer == 1 && !finished.wait(endWithinMs))
            return { QStringLiteral("<no end>") };
        if (answer != 1) {
            // The chooser opens once the removable media's folder has been looked for.
            (void)QTest::qWaitFor([&] { return dialogs->pendingFileNames() == 0; }, 20000);
            QTest::qWait(20);
        }
        return dialogs->texts();
    }

    // A card of the tests' own FUSE file system at the folder at in the test's folder (its
    // files in backing there), whose requests wait guardMs at most at its gate; null, and the
    // test skipped or failed, when none can be mounted here.
    std::unique_ptr<test::TestMount> testCard(const QString &backing = QStringLiteral("backing"),
        const QString &at = QStringLiteral("card"), int guardMs = 20000)
    {
        QByteArray why;
        if (!test::canMountFuse(&why)) {
            QTest::qSkip(why.constData(), __FILE__, __LINE__);
            return nullptr;
        }
        auto card = std::make_unique<test::TestMount>(tmp->path() + u'/' + backing, tmp->path() + u'/' + at);
        if (!card->mounted()) {
            QTest::qFail(card->reason().constData(), __FILE__, __LINE__);
            return nullptr;
        }
        card->setGuardTime(guardMs);
        return card;
    }

    // The program for Nerka with the playlist of one clip, a.mpg, in its deploy list, and the
    // test's card, whose writes to a file whose (temporary's) name begins with prefix wait at
    // gate, as on a card that stopped answering, until the gate is let go (at the latest when
    // the HeldRun goes); after, when given, notes every request of the card. No card, and the
    // test skipped or failed, when none can be mounted here.
    struct HeldRun
    {
        std::unique_ptr<test::TestMount> card;
        std::shared_ptr<deploytest::RuleGate> gate;
        ~HeldRun() { gate->letGo(); }
    };
    HeldRun oneClipHeldAtWrite(const QByteArray &prefix, std::shared_ptr<deploytest::AfterTheStop> after = {})
    {
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000) });
        std::unique_ptr<test::TestMount> card = testCard();
        auto gate = std::make_shared<deploytest::RuleGate>();
        if (card)
            card->setRule([gate, after, prefix](const test::TestMount::Request &r) {
                if (after)
                    after->note(r);
                if (r.op == test::TestMount::Op::Write && r.name().startsWith(prefix) && !gate->open)
                    gate->wait();
                return 0;
            });
        return HeldRun { std::move(card), gate };
    }

    // A project of two playlists with media, saved as a new user does it on the Schedule page.
    struct Project
    {
        QString folder, file;
        QStringList media, playlists;
    };
    Project makeProject()
    {
        Project p;
        p.media = { media(QStringLiteral("intro clip.mpg"), 300000, 1),
            media(QStringLiteral("logo.jpg"), 5000, 2),
            media(QStringLiteral("song's \"$(x)`.mp3"), 70000, 3) };
        p.playlists
            = { playlistFile(tmp->path() + QStringLiteral("/pll/Day.pll"), { p.media[0], p.media[1] }),
                  playlistFile(tmp->path() + QStringLiteral("/pll/Night.pll"), { p.media[2], p.media[1] }) };
        p.file = w->projectState().prjFolder + QStringLiteral("/Shop.prj");
        deploytest::saveScheduleProject(*app, *dialogs, p.playlists, p.file);
        p.folder = w->projectState().prjFolder + QStringLiteral("/Shop");
        p.file = p.folder + QStringLiteral("/Shop.prj");
        return p;
    }

private Q_SLOTS:
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void projectToAFolder_data()
    {
        QTest::addColumn<Series>("series");
        QTest::newRow("Kipra") << Kipra;
        QTest::newRow("Lurna") << Lurna;
        QTest::newRow("Nerka") << Nerka;
        QTest::newRow("Rokta") << Rokta;
    }
    void projectToAFolder()
    {
        QFETCH(Series, series);
        start(series);
        const Project p = makeProject();
        QCOMPARE(dialogs->texts(), QStringList());
        QVERIFY(QFileInfo(p.file).isFile());
        if (series != Kipra) {
            w->usbUpdateTab()->getDatalogCheckBox->setChecked(true);
            QFile::remove(p.folder + QStringLiteral("/GETLOG.INI"));
            app->PRJSave(); // the project's folder holds the files as their writers make them
        }

        QCOMPARE(w->schListbox()->rowCount(), 2);
        QCOMPARE(w->MainPage(), 1);
        deployItem();
        QCOMPARE(w->MainPage(), 4);
        QCOMPARE(page->deployFileStatic->text(), QStringLiteral("Deploy Schedule:"));
        QCOMPARE(page->deployPathTextField->text(), QStringLiteral("Shop.prj"));
        // The caption fits its label in the font in use and stops before the name field.
        QVERIFY(QFontMetrics(page->deployFileStatic->font()).horizontalAdvance(page->deployFileStatic->text())
            <= page->deployFileStatic->width());
        QVERIFY(page->deployFileStatic->geometry().right() < page->deployPathTextField->geometry().left());
        const QStringList built { "DEFAULT.PRJ", "BARCODE.INI", "DAY.PLL", "intro clip.mpg", "NIGHT.PLL",
            "song's \"$(x)`.mp3", "logo.jpg", "SCHEDULE.INI" };
        QCOMPARE(columnTexts(w->deployFileListbox()), built);
        QCOMPARE(columnTexts(w->localPortListbox()), built);
        QCOMPARE(w->deployFileListbox()->heading(0), QStringLiteral("File Name ( 8 )"));
        QCOMPARE(page->expFileStaticText->text(), QStringLiteral("Files List: 8 Files"));
        QVERIFY(w->deployPage()->showFLButton->isEnabled());
        QTest::mouseClick(w->deployPage()->showFLButton, Qt::LeftButton);
        QVERIFY(w->deployFileListbox()->isVisible());
        QCOMPARE(w->deployPage()->showFLButton->text(), QStringLiteral("Hide files list"));

        // The USB drive (the card for Kipra, whose drive adds nothing else).
        const QString root = tmp->path() + QStringLiteral("/card");
        QDir().mkpath(root);
        QToolButton *target = series == Kipra ? page->toCFSDButton : page->toUSBDirveButton;
        const QStringList shown = deployTo(target, root);
        const QString total
            = QStringLiteral("Deploy this playlist files require %1 of space.\nDo you want to proceed ?");
        const int rows = series == Kipra ? 8 : 10;
        QCOMPARE(shown,
            (QStringList { total.arg(sizeCount(double(375000 + QFileInfo(p.playlists[0]).size()
                               + QFileInfo(p.playlists[1]).size()))),
                QStringLiteral("Total %1 files were deployed.").arg(rows) }));
        QCOMPARE(page->cancelDeployCopyButton->text(), QStringLiteral("Deploy"));
        QVERIFY(page->cancelDeployCopyButton->isEnabled());
        QCOMPARE(page->CopyFromStaticText->text(), QStringLiteral("Copy File: "));
        QVERIFY(!page->ProgressBar1->isVisible());

        const QString m = series == Kipra ? root : root + QStringLiteral("/media");
        const QString mm = series == Kipra ? QString() : QStringLiteral("media/");
        QStringList layout { "BARCODE.INI", "DAY.PLL", "DEFAULT.PRJ", "NIGHT.PLL", "SCHEDULE.INI",
            "intro clip.mpg", "logo.jpg", "song's \"$(x)`.mp3" };
        for (QString &name : layout)
            name.prepend(mm);
        if (series != Kipra)
            layout << "GETLOG.INI"
                   << "UPDATE.INI"
                   << "media";
        layout.sort();
        QCOMPARE(tree(root), layout);
        QCOMPARE(page->ToStaticText->text(), QStringLiteral("To: ") + m);
        // Byte for byte: the project's own files, the stored playlists and the media.
        for (const QString name : { "DEFAULT.PRJ", "BARCODE.INI", "SCHEDULE.INI" }) {
            const QString own = name == QLatin1String("DEFAULT.PRJ") ? p.file : p.folder + u'/' + name;
            QCOMPARE(readFile(m + u'/' + name), readFile(own));
        }
        if (series != Kipra) {
            QCOMPARE(readFile(root + QStringLiteral("/UPDATE.INI")),
                readFile(p.folder + QStringLiteral("/UPDATE.INI")));
            QCOMPARE(readFile(root + QStringLiteral("/GETLOG.INI")),
                readFile(p.folder + QStringLiteral("/GETLOG.INI")));
        }
        QCOMPARE(readFile(m + QStringLiteral("/DAY.PLL")), readFile(p.playlists[0]));
        QCOMPARE(readFile(m + QStringLiteral("/NIGHT.PLL")), readFile(p.playlists[1]));
        for (const QString &file : p.media)
            QCOMPARE(readFile(m + u'/' + QFileInfo(file).fileName()), readFile(file));
        // By hand: MARLOW2_SHOT=<folder> keeps a picture of the page after the run.
        const QString shot = qEnvironmentVariable("MARLOW2_SHOT");
        if (!shot.isEmpty())
            w->grab().save(shot + QStringLiteral("/deploy-") + QString::fromLatin1(QTest::currentDataTag())
                + QStringLiteral(".png"));
        QVERIFY(w->toolbar()->isEnabled());
    }

    // BARCODE.INI of a project carries the direct-track codes of its playlists as their .bcf
    // files hold them, whether or not DEFAULT.PRJ is written before it: here a playlist's
    // codes changed after the project was opened, and the upload writes BARCODE.INI alone
    // (the operator took DEFAULT.PRJ out of the upload list).
    void barcodeWrittenWithoutTheProjectFile()
    {
        start(Nerka);
        Project p = makeProject();
        for (int i = 0; i < p.playlists.size(); ++i)
            QVERIFY(saveBcfFile(bcfPathFor(p.playlists[i]),
                { QStringLiteral("1%1,").arg(i), QStringLiteral("2%1,").arg(i) }));
        app->PRJSave(); // the project's own BARCODE.INI, with the codes
        QVERIFY(
            readFile(p.folder + QStringLiteral("/BARCODE.INI")).contains("[10]\r\nplaylist=0\r\ntrack=0"));

        app.reset();
        start(Nerka);
        dialogs->setNextFileName(p.file);
        app->runCommand(QStringLiteral("OpenPRJFile"));
        QCOMPARE(w->schListbox()->rowCount(), 2);
        QVERIFY(saveBcfFile(bcfPathFor(p.playlists[0]), { QStringLiteral("77,"), QStringLiteral("20,") }));
        w->toolbar()->scheduleItem()->trigger();
        deployItem();
        QCOMPARE(dialogs->texts(), QStringList());
        QCOMPARE(columnTexts(w->localPortListbox()).mid(0, 2), (QStringList { "DEFAULT.PRJ", "BARCODE.INI" }));
        w->localPortListbox()->removeRow(0);
        QDir().mkpath(tmp->path() + QStringLiteral("/staged"));
        const UploadRun::Staged staged
            = UploadRun::stageInto(UploadRun::gather(w, w->transferState()), tmp->path() + QStringLiteral("/staged"));
        QCOMPARE(staged.failure, QString());
        const QByteArray barcode = readFile(staged.files.value(0));
        QVERIFY2(barcode.contains("[77]\r\nplaylist=0\r\ntrack=0\r\n[20]\r\nplaylist=0\r\ntrack=1\r\n"
                                  "[11]\r\nplaylist=1\r\ntrack=0"),
            barcode.constData());
        QVERIFY(!barcode.contains("[10]"));
        // A deployment to a card writes the same codes.
        const QString card = tmp->path() + QStringLiteral("/card");
        QDir().mkpath(card);
        QCOMPARE(deployTo(page->toCFSDButton, card).value(0).left(12), QStringLiteral("Deploy this "));
        QCOMPARE(readFile(card + QStringLiteral("/media/BARCODE.INI")), barcode);
    }

    void singlePlaylistAndFailures()
    {
        start(Nerka);
        // a.mpg is a large file: copied alone, so nothing starts beside it.
        const QStringList files { media(QStringLiteral("a.mpg"), CopyEngine::kSmallFile + 4096, 4),
            media(QStringLiteral("b.jpg"), 900, 5), media(QStringLiteral("c.mpg"), 1200, 6) };
        PlaylistPage *editor = w->playlistPage();
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        editor->trackListbox_DropObject(urls);
        QTRY_COMPARE(w->trackListbox()->rowCount(), 3);

        // Deploy asks to save the new playlist; Save runs Save As.
        const QString saved = tmp->path() + QStringLiteral("/Shop.pll");
        dialogs->clear();
        dialogs->setNextAnswer(1);
        dialogs->setNextFileName(saved);
        deployItem();
        QCOMPARE(dialogs->texts().value(0),
            QStringLiteral("Do you want to save the changes you made in the playlist \"newpll1.pll\" ?"));
        QCOMPARE(columnTexts(w->deployFileListbox()),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "a.mpg", "b.jpg", "c.mpg" }));
        QCOMPARE(page->deployFileStatic->text(), QStringLiteral("Deploy Playlist:"));

        const QString root = tmp->path() + QStringLiteral("/single");
        QDir().mkpath(root);
        QCOMPARE(deployTo(page->toCFSDButton, root).value(1), QStringLiteral("Total 6 files were deployed."));
        QCOMPARE(tree(root + QStringLiteral("/media")),
            (QStringList { "BARCODE.INI", "DEFAULT.PRJ", "SHOP.PLL", "a.mpg", "b.jpg", "c.mpg" }));
        QCOMPARE(readFile(root + QStringLiteral("/media/SHOP.PLL")), readFile(saved));
        const ProjectFileReadResult single = readProjectFile(root + QStringLiteral("/media/DEFAULT.PRJ"));
        QVERIFY(single.ok());
        QCOMPARE(single.playlists, (QList<ProjectPlaylist> { { "Shop.pll", saved } }));
        QCOMPARE(single.startupNumber, 1);
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/media/SHOP.bcf")));

        // Cancel while the large file is copied: nothing under its name, nothing after it.
        const QString cancelled = tmp->path() + QStringLiteral("/cancelled");
        QDir().mkpath(cancelled);
        // The copy of a.mpg waits at its start until Cancel was clicked: its temporary is
        // made once the run is cancelled, as by an open the medium answers late (unless the
        // run saw the cancel first).
        auto clicked = std::make_shared<std::atomic<bool>>(false);
        page->copyEngine()->setTargetOpener([clicked](const QString &finalPath, QString *temporary) {
            for (int i = 0; i < 60000 && !clicked->load() && finalPath.endsWith(QLatin1String("a.mpg")); ++i)
                QThread::msleep(1);
            *temporary = finalPath + QStringLiteral(".part");
            return ::open(
                QFile::encodeName(*temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        });
        QSignalSpy finished(page, &DeployPage::runFinished);
        connect(page->copyEngine(), &CopyEngine::fileStarted, this, [this, clicked](int, qint64 size) {
            if (size <= CopyEngine::kSmallFile)
                return; // not a.mpg
            QVERIFY(!page->toCFSDButton->isEnabled() && !w->toolbar()->isEnabled());
            QCOMPARE(page->cancelDeployCopyButton->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(page->cancelDeployCopyButton, Qt::LeftButton);
            clicked->store(true);
        });
        startDeployTo(cancelled);
        QVERIFY(finished.size() == 1 || finished.wait(20000));
        QCOMPARE(finished.last().at(0).toBool(), true);
        QCOMPARE(dialogs->texts().size(), 1); // the size question only
        QVERIFY(!page->copyEngine()->isRunning()); // let go at once
        // The cancelled run removes what it had begun.
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000); // the cancelled run has ended
        QTRY_COMPARE_WITH_TIMEOUT(tree(cancelled),
            (QStringList { "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL" }), 20000);
        QCOMPARE(page->cancelDeployCopyButton->text(), QStringLiteral("Deploy"));
        QVERIFY(!w->deployState().cancelCopy);
        QVERIFY(w->toolbar()->isEnabled() && page->toCFSDButton->isEnabled());
        page->copyEngine()->disconnect(this);
        page->copyEngine()->setTargetOpener({});

        // A media file gone since the list was built: the rest is deployed, the warning names it.
        QFile::remove(files[1]);
        const QString partial = tmp->path() + QStringLiteral("/partial");
        QDir().mkpath(partial);
        QStringList shown = deployTo(page->toCFSDButton, partial);
        QCOMPARE(shown.mid(1, 2),
            (QStringList { "Total 5 files were deployed.", "These files were not deployed:" }));
        QVERIFY(dialogs->shown().last().informative.startsWith(QStringLiteral("b.jpg - ")));

        // A full disk: the run stops at the file that found it full and says so once, with
        // the reason; the rows after it are named as not written, and the progress stays
        // at the row it stopped at.
        page->copyEngine()->setTargetOpener(fullForTheMedia);
        const QString full = tmp->path() + QStringLiteral("/full");
        QDir().mkpath(full);
        QStringList behind; // the progress as the message is shown
        dialogs->onMessage = [&](const ScriptedDialogs::Shown &) {
            behind << QString::number(page->ProgressBar1->value()) + u' ' + page->copyingText->text();
            // By hand: MARLOW2_SHOT=<folder> keeps a picture of the page behind the message.
            if (const QString shot = qEnvironmentVariable("MARLOW2_SHOT"); !shot.isEmpty())
                w->grab().save(shot + QStringLiteral("/deploy-stopped.png"));
        };
        shown = deployTo(page->toCFSDButton, full);
        dialogs->onMessage = nullptr;
        QCOMPARE(shown.mid(1), QStringList { "The deployment stopped: No space left on device" });
        QCOMPARE(dialogs->shown().last().informative,
            QStringLiteral("Total 3 files were deployed.\n"
                           "These files were not deployed:\n"
                           "a.mpg - No space left on device\n"
                           "b.jpg - not written\n"
                           "c.mpg - not written"));
        QCOMPARE(dialogs->shown().last().icon, Dialogs::Icon::Caution);
        QCOMPARE(behind.mid(1), QStringList { "66 Stopped at 4 of 6" });
        QCOMPARE(tree(full),
            (QStringList { "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL" }));
        QVERIFY(!page->ProgressBar1->isVisible() && !page->copyingText->isVisible());
        page->copyEngine()->setTargetOpener({});

        // A folder that is a file: nothing is written.
        const QString plain = makeFile(tmp->path(), QStringLiteral("plain"), "x");
        shown = deployTo(page->toCFSDButton, plain);
        QCOMPARE(shown.mid(1),
            QStringList {
                QStringLiteral("The deployment stopped: the folder cannot be written: Not a directory\n")
                + plain + QStringLiteral("/media") });
        QCOMPARE(readFile(plain), QByteArray("x"));

        // "Deploy" copies again into the last folder without asking.
        dialogs->clear();
        QSignalSpy again(page, &DeployPage::runFinished);
        QTest::mouseClick(page->cancelDeployCopyButton, Qt::LeftButton);
        QVERIFY(again.count() == 1 || again.wait(20000));
        QVERIFY(dialogs->texts().value(0).startsWith(
            QStringLiteral("The deployment stopped: the folder cannot be written")));

        // A new playlist empties the lists: "Deploy" has nothing to write.
        dialogs->setNextAnswer(2); // Don't Save
        app->runCommand(QStringLiteral("AddNewPlaylist"));
        QCOMPARE(w->deployFileListbox()->rowCount(), 0);
        dialogs->clear();
        QTest::mouseClick(page->cancelDeployCopyButton, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList { "No contents to deploy." });
        QVERIFY(!page->cancelDeployCopyButton->isEnabled());
        QTRY_COMPARE(page->expFileStaticText->text(), QStringLiteral("Files List: 0 File"));
    }

    // A card that is full, or nearly: a generated file that does not reach it is named among
    // the files not deployed, with the reason, and not counted; its file of an earlier
    // deployment stays as it was. The upload's staged files are refused the same way.
    void fullCardNamesTheGeneratedFilesNotDeployed_data()
    {
        QTest::addColumn<bool>("tmpfs"); // a card of 4 KB left, else the seam
        QTest::newRow("room for all but VIRIZU.INI") << false;
        QTest::newRow("4 KB left, tmpfs") << true;
    }
    void fullCardNamesTheGeneratedFilesNotDeployed()
    {
        QFETCH(bool, tmpfs);
        const QString card = tmp->path() + QStringLiteral("/card");
        test::FullDisk full(tmpfs, card);
        if (!full.ready())
            QSKIP(full.reason().constData());
        QVERIFY(QDir().mkpath(card + QStringLiteral("/media")));
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 20000) }, true);
        QCOMPARE(columnTexts(w->deployFileListbox()),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "a.mpg", "VIRIZU.INI" }));

        // Every file once where there is room: what each file takes.
        const QString roomy = tmp->path() + QStringLiteral("/roomy");
        QDir().mkpath(roomy);
        QCOMPARE(
            deployTo(page->toCFSDButton, roomy).value(1), QStringLiteral("Total 5 files were deployed."));
        qint64 allButVirizu = 0;
        for (const QFileInfo &file : QDir(roomy + QStringLiteral("/media")).entryInfoList(QDir::Files))
            allButVirizu += file.fileName() == QLatin1String("VIRIZU.INI") ? 0 : file.size();
        // VIRIZU.INI carries the passwords of the sync: its owner's only, as it is saved.
        QCOMPARE(QFile::permissions(roomy + QStringLiteral("/media/VIRIZU.INI"))
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());

        // Files of an earlier deployment on the card.
        const QString m = card + QStringLiteral("/media/");
        for (const char *name : { "BARCODE.INI", "SHOP.PLL", "VIRIZU.INI" })
            QVERIFY(!makeFile(m, QLatin1String(name), QByteArray("earlier ") + name).isEmpty());
        QVERIFY(full.fill(tmpfs ? 4096 : allButVirizu));
        const QStringList shown = deployTo(page->toCFSDButton, card);
        full.release();
        if (tmpfs) {
            // The project file takes the last page; the run stops at the media file.
            QCOMPARE(shown.mid(1), QStringList { "The deployment stopped: No space left on device" });
            QCOMPARE(dialogs->shown().last().informative,
                QStringLiteral("Total 1 files were deployed.\n"
                               "These files were not deployed:\n"
                               "BARCODE.INI - No space left on device\n"
                               "SHOP.PLL - No space left on device\n"
                               "a.mpg - No space left on device\n"
                               "VIRIZU.INI - not written"));
            QCOMPARE(readFile(m + QStringLiteral("SHOP.PLL")), QByteArray("earlier SHOP.PLL"));
        } else {
            QCOMPARE(shown.mid(1),
                (QStringList { "Total 4 files were deployed.", "These files were not deployed:" }));
            QCOMPARE(
                dialogs->shown().last().informative, QStringLiteral("VIRIZU.INI - No space left on device"));
            for (const char *name : { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "a.mpg" })
                QCOMPARE(readFile(m + QLatin1String(name)),
                    readFile(roomy + QStringLiteral("/media/") + QLatin1String(name)));
        }
        // Nothing of a file that failed is left on the card.
        QStringList names { "BARCODE.INI", "DEFAULT.PRJ", "SHOP.PLL", "VIRIZU.INI" };
        if (!tmpfs)
            names.append(QStringLiteral("a.mpg"));
        QCOMPARE(QDir(m).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        QCOMPARE(readFile(m + QStringLiteral("BARCODE.INI")).startsWith("earlier"), tmpfs);
        QCOMPARE(readFile(m + QStringLiteral("VIRIZU.INI")), QByteArray("earlier VIRIZU.INI"));

        // The upload stages its files where there is no room: nothing is sent.
        const QString staging = card + QStringLiteral("/staging");
        QVERIFY(QDir().mkpath(staging));
        QVERIFY(full.fill());
        const UploadRun::Staged staged = UploadRun::stageInto(UploadRun::gather(w, w->transferState()), staging);
        full.release();
        QCOMPARE(staged.failure,
            QStringLiteral("The file ( DEFAULT.PRJ ) could not be written, so nothing was sent."));
        QCOMPARE(staged.reason, QStringLiteral("No space left on device"));
        QCOMPARE(QDir(staging).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void emptyListAndSettingsRows()
    {
        start(Rokta);
        // The sync settings queued on the Tools page: both lists; Cancel withdraws them.
        w->toolbar()->toolsItem()->trigger();
        w->setToolsTab(ToolsTab::VirizuTool);
        VirizuTab *virizu = w->virizuTab();
        QTest::mouseClick(virizu->virizuApplyButton, Qt::LeftButton);
        QCOMPARE(columnTexts(w->deployFileListbox()), QStringList { "VIRIZU.INI" });
        QCOMPARE(columnTexts(w->localPortListbox()), QStringList { "VIRIZU.INI" });
        QCOMPARE(w->deployFileListbox()->heading(0), QStringLiteral("File Name ( 1 )"));
        QCOMPARE(page->expFileStaticText->text(), QStringLiteral("Files List: 1 File"));
        QTest::mouseClick(virizu->virizuCancelButton, Qt::LeftButton);
        QCOMPARE(w->deployFileListbox()->rowCount(), 0);
        QCOMPARE(w->localPortListbox()->rowCount(), 0);
        QCOMPARE(w->deployFileListbox()->heading(0), QStringLiteral("File Name ( 0 )"));
        QCOMPARE(page->expFileStaticText->text(), QStringLiteral("Files List: 0 File"));

        // The USB update settings: the deploy list only.
        w->setToolsTab(ToolsTab::UsbUpdate);
        QTest::mouseClick(w->usbUpdateTab()->usbApplyButton, Qt::LeftButton);
        QCOMPARE(columnTexts(w->deployFileListbox()).last(), QStringLiteral("UPDATE.INI"));
        QCOMPARE(w->localPortListbox()->rowCount(), 0);
        QTest::mouseClick(w->usbUpdateTab()->usbCancelButton, Qt::LeftButton);
        QCOMPARE(w->deployFileListbox()->rowCount(), 0);

        // Nothing to deploy: the message, and Deploy stays disabled.
        deployItem();
        QCOMPARE(w->MainPage(), 4);
        QCOMPARE(w->deployFileListbox()->heading(0), QStringLiteral("File Name"));
        QVERIFY(!w->deployPage()->showFLButton->isEnabled());
        dialogs->clear();
        dialogs->setNextFileName(tmp->path());
        QTest::mouseClick(page->toCFSDButton, Qt::LeftButton);
        QTRY_COMPARE(dialogs->texts(), QStringList { "No contents to deploy." });
        QVERIFY(!page->cancelDeployCopyButton->isEnabled());
        QCOMPARE(tree(tmp->path()), QStringList());

        // The FTP server target: MainPage 3 and the REBOOT row in ServerMode.
        QList<bool> opened; // the connect dialog, in the mode of the target
        w->shellHooks().openConnectWinFor = [&](bool serverMode) {
            opened << serverMode;
            w->transferState().ftpModeBool = serverMode;
        };
        QTest::mouseClick(page->toZKPlayButton, Qt::LeftButton);
        QCOMPARE(w->MainPage(), 3);
        QCOMPARE(w->localPortListbox()->rowCount(), 0);
        w->localPortListbox()->addRow({ QStringLiteral("DEFAULT.PRJ") });
        QTest::mouseClick(page->toVIRizuButton, Qt::LeftButton);
        QCOMPARE(opened, (QList<bool> { false, true }));
        QCOMPARE(columnTexts(w->localPortListbox()), (QStringList { "DEFAULT.PRJ", "REBOOT" }));
        w->shellHooks().mySocketIsConnected = [] { return true; }; // connected: no dialog
        QTest::mouseClick(page->toVIRizuButton, Qt::LeftButton);
        QCOMPARE(w->localPortListbox()->rowCount(), 2);
        QCOMPARE(opened.size(), 2);
        // Counts follow a change of the lists by others.
        QTRY_COMPARE(w->playerFilesPage()->localPortStaticText->text(), QStringLiteral("Local Port: 2 Files"));
        w->localPortListbox()->deleteAllRows();
        QTRY_COMPARE(w->playerFilesPage()->localPortStaticText->text(), QStringLiteral("Local Port: 0 File"));
        // The count of a long list shows whole.
        for (int i = 0; i < 30000; ++i)
            w->localPortListbox()->addRow({ QStringLiteral("F%1.MPG").arg(i) });
        QLabel *count = w->playerFilesPage()->localPortStaticText;
        QTRY_COMPARE(count->text(), QStringLiteral("Local Port: 30000 Files"));
        QVERIFY2(count->fontMetrics().horizontalAdvance(count->text()) <= count->contentsRect().width(),
            qPrintable(QStringLiteral("%1 px for the text, %2 px shown")
                           .arg(count->fontMetrics().horizontalAdvance(count->text()))
                           .arg(count->contentsRect().width())));
    }

    // One file that cannot be deployed fails alone: a generated file that cannot be written,
    // a name the card refuses, a missing file (named once, by its name); every other file,
    // the INI files after them included, is deployed, and each failure is named with its
    // reason in one report at the end. A name with a control character is refused, named,
    // where it enters: at the drop into the track list.
    void oneFileFailsTheRestIsDeployed()
    {
        start(Nerka);
        w->toolbar()->toolsItem()->trigger();
        w->setToolsTab(ToolsTab::VirizuTool);
        QTest::mouseClick(w->virizuTab()->virizuApplyButton, Qt::LeftButton);
        w->toolbar()->editPlaylistItem()->trigger();

        const QString gone = media(QStringLiteral("gone.jpg"), 50, 7);
        const QStringList files { media(QStringLiteral("a.mpg"), 3000, 1),
            media(QStringLiteral("b?.jpg"), 900, 2), media(QStringLiteral("tab\tx.jpg"), 800, 3), gone,
            media(QStringLiteral("c.mpg"), 1200, 4), gone };
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        dialogs->clear();
        w->playlistPage()->trackListbox_DropObject(urls);
        QTRY_VERIFY(w->trackListbox()->rowCount() >= 5);
        QVERIFY(dialogs->texts().contains(
            QStringLiteral("The filename ( tab\\tx.jpg ) holds a control character, so it is left out.")));
        QFile::remove(gone);
        dialogs->clear();
        dialogs->setNextAnswer(1);
        dialogs->setNextFileName(tmp->path() + QStringLiteral("/Shop.pll"));
        deployItem();
        QCOMPARE(columnTexts(w->deployFileListbox()).last(), QStringLiteral("VIRIZU.INI"));
        QVERIFY(!columnTexts(w->deployFileListbox()).contains(QStringLiteral("tab\tx.jpg")));

        // The card refuses "b?.jpg" (as a FAT card refuses "?").
        page->copyEngine()->setTargetOpener([](const QString &finalPath, QString *temporary) {
            if (QFileInfo(finalPath).fileName().contains(u'?')) {
                errno = EINVAL;
                return -1;
            }
            *temporary = finalPath + QStringLiteral(".part");
            return ::open(
                QFile::encodeName(*temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        });
        const QString root = tmp->path() + QStringLiteral("/card");
        // A generated file fails with its reason, in the one report at the end.
        QDir().mkpath(root + QStringLiteral("/media/BARCODE.INI"));
        const QStringList shown = deployTo(page->toCFSDButton, root);
        QCOMPARE(
            shown.mid(1), (QStringList { "Total 5 files were deployed.", "These files were not deployed:" }));
        QCOMPARE(dialogs->shown().last().informative,
            QStringLiteral("BARCODE.INI - Is a directory\n"
                           "b?.jpg - Invalid argument\n"
                           "gone.jpg - file missing"));
        QCOMPARE(tree(root + QStringLiteral("/media")),
            (QStringList { "BARCODE.INI", "DEFAULT.PRJ", "SHOP.PLL", "VIRIZU.INI", "a.mpg", "c.mpg" }));
        QVERIFY(QFileInfo(root + QStringLiteral("/media/BARCODE.INI")).isDir());
        QCOMPARE(readFile(root + QStringLiteral("/media/c.mpg")), readFile(files[4]));
    }

    // A track whose file was gone when its playlist was opened has no path in the editor,
    // only the name its playlist file stores: the report of a deployment names that file.
    void trackMissingWhenOpenedIsNamed()
    {
        start(Nerka);
        const QString gone = media(QStringLiteral("gone.jpg"), 50, 7);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000, 1), gone });
        QFile::remove(gone);
        w->toolbar()->editPlaylistItem()->trigger();
        dialogs->setNextFileName(tmp->path() + QStringLiteral("/Shop.pll"));
        app->PlaylistOpen();
        QCOMPARE(w->trackListbox()->rowCount(), 2);
        QCOMPARE(w->trackListbox()->cell(1, TrackListColumn::Name), QStringLiteral("gone.jpg - file missing"));
        QCOMPARE(w->trackListbox()->cell(1, TrackListColumn::Path), QString());
        dialogs->clear();
        deployItem();
        const QString root = tmp->path() + QStringLiteral("/card");
        QVERIFY(QDir().mkpath(root));
        QCOMPARE(deployTo(page->toCFSDButton, root).mid(1),
            (QStringList { "Total 4 files were deployed.", "These files were not deployed:" }));
        QCOMPARE(dialogs->shown().last().informative, QStringLiteral("gone.jpg - file missing"));
    }

    // No thread for a worker of the copy, the first or a later one: the media are not
    // copied, each names why among what was not deployed, the generated files are, and the
    // program goes on.
    void noThreadForACopyWorker_data()
    {
        QTest::addColumn<int>("refused"); // the worker's start refused first
        QTest::newRow("the first worker") << 1;
        QTest::newRow("a later worker") << 2;
    }
    void noThreadForACopyWorker()
    {
        QFETCH(int, refused);
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000, 1), media(QStringLiteral("b.jpg"), 900, 2),
            media(QStringLiteral("c.mpg"), 1200, 3) });
        const QString root = tmp->path() + QStringLiteral("/card");
        QVERIFY(QDir().mkpath(root));
        refuseThreadsForTest(CopyEngine::workerThread, refused);
        const auto lift = qScopeGuard([] { refuseThreadsForTest(CopyEngine::workerThread, 0); });
        QCOMPARE(deployTo(page->toCFSDButton, root).mid(1),
            (QStringList { "Total 3 files were deployed.", "These files were not deployed:" }));
        QCOMPARE(dialogs->shown().last().informative,
            QStringLiteral("a.mpg - the program could not start a thread\n"
                           "b.jpg - the program could not start a thread\n"
                           "c.mpg - the program could not start a thread"));
        QCOMPARE(tree(root + QStringLiteral("/media")), (QStringList { "BARCODE.INI", "DEFAULT.PRJ", "SHOP.PLL" }));
    }

    // The target's file system is synced once, after every file is written and before the
    // final message. Where that sync is refused, each generated file and each folder is
    // synced on its own and the files count as deployed; only a sync that fails leaves
    // them uncounted, a stopped run's too.
    void targetSyncedBeforeTheFinalMessage_data()
    {
        QTest::addColumn<int>("error"); // of the file system's sync
        QTest::addColumn<bool>("fileFails"); // SHOP.PLL's own sync gives EIO
        QTest::addColumn<bool>("full"); // the card is full: the run stops at a.mpg
        QTest::newRow("synced") << 0 << false << false;
        QTest::newRow("I/O error") << int(EIO) << false << false;
        QTest::newRow("refused") << int(EPERM) << false << false;
        QTest::newRow("refused, a file's sync fails") << int(EPERM) << true << false;
        QTest::newRow("stopped, synced") << 0 << false << true;
        QTest::newRow("stopped, I/O error") << int(EIO) << false << true;
    }
    void targetSyncedBeforeTheFinalMessage()
    {
        QFETCH(int, error);
        QFETCH(bool, fileFails);
        QFETCH(bool, full);
        start(Nerka);
        const QString clip = media(QStringLiteral("a.mpg"), 100);
        deployTracks({ clip });

        const QString root = tmp->path() + QStringLiteral("/card");
        QDir().mkpath(root);
        if (full) {
            page->copyEngine()->setTargetOpener(fullForTheMedia);
        }
        // The folder and the files there; then each file or folder synced on its own.
        auto synced = std::make_shared<QStringList>();
        CopyEngine::SyncCalls calls = CopyEngine::systemSyncCalls();
        calls.fileSystem = [synced, error](int fd) {
            if (!isFolder(fd))
                return ::syncfs(fd); // the copy's own
            const QString folder = pathOf(fd);
            *synced << folder << tree(folder).join(u',');
            errno = error;
            return error ? -1 : ::syncfs(fd);
        };
        calls.whole = [synced, fileFails, root](int fd) {
            const QString path = QDir(root).relativeFilePath(pathOf(fd));
            *synced << path;
            errno = EIO;
            return fileFails && path.endsWith(QLatin1String("SHOP.PLL")) ? -1 : ::fsync(fd);
        };
        page->copyEngine()->setSyncCalls(calls);
        QList<qsizetype> syncedBy; // the syncs made by the time each message is shown
        QStringList behind; // what the page says behind each message
        dialogs->onMessage = [&](const ScriptedDialogs::Shown &) {
            syncedBy << synced->size();
            behind << page->CopyFromStaticText->text();
        };
        const QStringList shown = deployTo(page->toCFSDButton, root);
        dialogs->onMessage = nullptr;
        const QString files = full
            ? QStringLiteral("media,media/BARCODE.INI,media/DEFAULT.PRJ,media/SHOP.PLL")
            : QStringLiteral("media,media/BARCODE.INI,media/DEFAULT.PRJ,media/SHOP.PLL,media/a.mpg");
        const QString failure = error == EIO ? QStringLiteral("The folder ( ") + root
                + QStringLiteral(" ) could not be synced: Input/output error")
            : fileFails ? QStringLiteral("The file ( ") + root
                + QStringLiteral("/media/SHOP.PLL ) could not be synced: Input/output error")
                        : QString();
        if (full) {
            QCOMPARE(shown.mid(1), QStringList { "The deployment stopped: No space left on device" });
            const QString notDeployed
                = QStringLiteral("These files were not deployed:\na.mpg - No space left on device");
            const QString written = failure.isEmpty()
                ? QStringLiteral("Total 3 files were deployed.")
                : failure + QStringLiteral("\nThe files written may not be on the medium.");
            QCOMPARE(dialogs->shown().last().informative, written + u'\n' + notDeployed);
        } else if (failure.isEmpty()) {
            QCOMPARE(shown.mid(1), QStringList { "Total 4 files were deployed." });
        } else {
            QCOMPARE(shown.mid(1),
                QStringList { "The deployment did not complete: its files may not be on the medium." });
            QCOMPARE(dialogs->shown().last().informative, failure);
        }
        QStringList expected { root, files };
        if (error == EPERM)
            expected << "media/DEFAULT.PRJ"
                     << "media/BARCODE.INI"
                     << "media/SHOP.PLL";
        if (error == EPERM && !fileFails)
            expected << "."
                     << "media";
        QCOMPARE(*synced, expected);
        // Nothing synced before the size question; everything before the final message,
        // behind which the page no longer says that it waits for the medium.
        QCOMPARE(syncedBy.value(0), 0);
        QCOMPARE(syncedBy.value(1), expected.size());
        QCOMPARE(behind.value(1), QStringLiteral("Copy File: "));
    }

    // A medium run by a FUSE driver (a drive of a FUSE file system, a share, an sshfs
    // folder), which a sync of the whole file system never reaches: each file is synced,
    // as the medium itself sees it, before its rename, and the folders written into after
    // the last rename, before the final message counts them.
    void fuseMediumSeesEachFileSynced()
    {
        start(Nerka);
        QStringList clips;
        for (int i = 0; i < 8; ++i)
            clips << media(QStringLiteral("clip%1.mpg").arg(i), 2000 + i, i);
        deployTracks(clips);
        const std::unique_ptr<test::TestMount> card = testCard();
        if (!card)
            return;
        // What the medium is asked: each file sync and rename, by the file's final name, and
        // each folder sync.
        struct Seen
        {
            std::mutex mutex;
            QStringList asked;
        };
        auto seen = std::make_shared<Seen>();
        const auto finalName = [](const QByteArray &path) {
            const QString name = QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
            return CopyEngine::isTemporaryName(name) ? name.mid(1).section(QStringLiteral(".part-"), 0, 0) : name;
        };
        card->setRule([seen, finalName](const test::TestMount::Request &r) {
            using Op = test::TestMount::Op;
            QString what;
            if (r.op == Op::Fsync)
                what = QStringLiteral("sync ") + finalName(r.path);
            else if (r.op == Op::Fsyncdir)
                what = QStringLiteral("sync folder ") + QString::fromUtf8(r.path);
            else if (r.op == Op::Rename && !r.to.contains("/.fuse_hidden"))
                what = QStringLiteral("rename ") + finalName(r.to);
            if (!what.isEmpty()) {
                const std::lock_guard lock(seen->mutex);
                seen->asked << what;
            }
            return 0;
        });
        QStringList byTheMessage;
        dialogs->onMessage = [&](const ScriptedDialogs::Shown &) {
            const std::lock_guard lock(seen->mutex);
            byTheMessage = seen->asked;
        };
        QCOMPARE(deployTo(page->toCFSDButton, card->path()).mid(1), QStringList { "Total 11 files were deployed." });
        dialogs->onMessage = nullptr;
        card->setRule({});
        const QStringList files = QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL" }
            + QDir(card->backing() + QStringLiteral("/media")).entryList(QStringList { "clip*" });
        QCOMPARE(files.size(), 11);
        qsizetype lastRename = -1;
        for (const QString &file : files) {
            const qsizetype synced = byTheMessage.indexOf(QStringLiteral("sync ") + file);
            const qsizetype renamed = byTheMessage.indexOf(QStringLiteral("rename ") + file);
            QVERIFY2(synced >= 0 && renamed > synced, qPrintable(file + QStringLiteral(": ") + byTheMessage.join(u',')));
            lastRename = qMax(lastRename, renamed);
        }
        for (const QString &folder : { QStringLiteral("/"), QStringLiteral("/media") }) {
            QVERIFY2(byTheMessage.lastIndexOf(QStringLiteral("sync folder ") + folder) > lastRename,
                qPrintable(folder + QStringLiteral(": ") + byTheMessage.join(u',')));
        }
    }

    // The folder chosen may be a link to a folder, as the operator made it: it is synced as
    // chosen and the deployment counted. A link inside what the run writes (its media
    // folder) is not taken for a folder: its files are not known to be on the medium.
    void linkedTargetFolder_data()
    {
        QTest::addColumn<bool>("mediaLinked"); // else the folder chosen is the link
        QTest::newRow("the folder chosen is a link") << false;
        QTest::newRow("its media folder is a link") << true;
    }
    void linkedTargetFolder()
    {
        QFETCH(bool, mediaLinked);
        start(Nerka);
        const QString clip = media(QStringLiteral("a.mpg"), 3000);
        deployTracks({ clip });
        const QString real = tmp->path() + QStringLiteral("/real card");
        const QString chosen = mediaLinked ? tmp->path() + QStringLiteral("/card") : tmp->path() + QStringLiteral("/link");
        QVERIFY(QDir().mkpath(real));
        if (mediaLinked) {
            QVERIFY(QDir().mkpath(chosen));
            QVERIFY(QFile::link(real, chosen + QStringLiteral("/media")));
        } else {
            QVERIFY(QFile::link(real, chosen));
        }
        const QStringList shown = deployTo(page->toCFSDButton, chosen).mid(1);
        if (!mediaLinked) {
            QCOMPARE(readFile(real + QStringLiteral("/media/a.mpg")), readFile(clip));
            QCOMPARE(shown, QStringList { "Total 4 files were deployed." });
            QCOMPARE(tree(real),
                (QStringList { "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL", "media/a.mpg" }));
            return;
        }
        // The link inside the folder chosen is refused by its path before anything is
        // written: nothing lands in the folder it points to.
        QCOMPARE(shown,
            QStringList { QStringLiteral("The deployment stopped: the folder cannot be written: it is a link; "
                                         "it is not written through\n")
                + chosen + QStringLiteral("/media") });
        QCOMPARE(dialogs->shown().last().informative, deploytest::noneOfTheClipsFilesDeployed());
        QCOMPARE(tree(real), QStringList());
        QCOMPARE(tree(chosen), QStringList { "media" });
    }

    // The folder chosen is opened once for the run: renamed away once the first of its
    // batches is copied, with a link to another folder put in its place, the files written
    // after it go into neither, and each is named with the reason.
    void deployIntoAFolderSwappedForALink()
    {
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000) });
        const QString chosen = tmp->path() + QStringLiteral("/card");
        const QString away = tmp->path() + QStringLiteral("/away");
        const QString elsewhere = tmp->path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(chosen));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/media")));
        bool swapped = false;
        QStringList before;
        // The run starts its next batch from the event loop, after this.
        const QMetaObject::Connection hook = connect(page->copyEngine(), &CopyEngine::finished, this, [&] {
            if (std::exchange(swapped, true))
                return;
            before = tree(chosen);
            swapped = QDir().rename(chosen, away) && QFile::link(elsewhere, chosen);
        });
        const QStringList shown = deployTo(page->toCFSDButton, chosen).mid(1);
        disconnect(hook);
        QVERIFY(swapped);
        QCOMPARE(tree(elsewhere), QStringList { "media" });
        // The generated files, written first, stay where the folder went.
        QCOMPARE(before, (QStringList { "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL" }));
        QCOMPARE(tree(away), before);
        QCOMPARE(shown, (QStringList { "Total 3 files were deployed.", "These files were not deployed:" }));
        QCOMPARE(dialogs->shown().last().informative,
            QStringLiteral("a.mpg - the folder chosen ( ") + chosen
                + QStringLiteral(" ) is no longer there; nothing more is written into it"));
    }

    // The box that says a run stopped shows its whole text as the operator sees it, the
    // real box over the real window: the reason, then the folder on a line of its own (a
    // link inside the card; a card that stopped answering when its media folder is made).
    void stoppedRunShowsItsWholeReason_data()
    {
        QTest::addColumn<bool>("linked"); // else the card stops answering
        QTest::newRow("a link inside the card") << true;
        QTest::newRow("a medium that went") << false;
    }
    void stoppedRunShowsItsWholeReason()
    {
        QFETCH(bool, linked);
        auto *boxes = new marlow2::test::ShownBoxes;
        dialogs.reset(boxes);
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000) });
        const std::unique_ptr<test::TestMount> card = testCard();
        if (!card)
            return;
        const QString real = tmp->path() + QStringLiteral("/real card");
        if (linked) {
            QVERIFY(QDir().mkpath(real));
            QVERIFY(QFile::link(real, card->path() + QStringLiteral("/media")));
        } else {
            card->setRule([](const test::TestMount::Request &r) {
                return r.op == test::TestMount::Op::Mkdir ? -ENOTCONN : 0;
            });
        }
        boxes->faults.clear();
        const QStringList shown = deployTo(page->toCFSDButton, card->path()).mid(1);
        card->setRule({});
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.constFirst().endsWith(u'\n' + card->path() + QStringLiteral("/media")), qPrintable(shown.constFirst()));
        QCOMPARE(boxes->faults, QStringList { QString() });
    }

    // A card that turns read-only in the middle of a run (the card's own lock, or the
    // system after a fault), or that goes (pulled out, its FUSE server's connection ended):
    // the run stops naming the folder, as at the start, a card gone said as such, and the
    // hidden unfinished file the card would not let go is named.
    void cardTurnsReadOnlyMidRun_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("said"); // before the folder's reason
        QTest::newRow("read-only") << int(EROFS) << QString();
        QTest::newRow("pulled out") << int(ENOTCONN) << QStringLiteral("the medium stopped answering: ");
        QTest::newRow("its server's connection aborted")
            << int(ECONNABORTED) << QStringLiteral("the medium stopped answering: ");
    }
    void cardTurnsReadOnlyMidRun()
    {
        QFETCH(int, error);
        QFETCH(QString, said);
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000) });
        const std::unique_ptr<test::TestMount> card = testCard();
        if (!card)
            return;
        auto readOnly = std::make_shared<std::atomic<bool>>(false);
        card->setRule([readOnly, error](const test::TestMount::Request &r) {
            using Op = test::TestMount::Op;
            if (r.op == Op::Write && r.name().startsWith(".a.mpg.part-"))
                readOnly->store(true);
            const bool changes = r.op == Op::Write || r.op == Op::Create || r.op == Op::Unlink
                || r.op == Op::Rename || r.op == Op::Mkdir || r.op == Op::Rmdir || r.op == Op::Truncate
                || r.op == Op::Chmod || r.op == Op::Utimens;
            return readOnly->load() && changes ? -error : 0;
        });
        const QStringList shown = deployTo(page->toCFSDButton, card->path()).mid(1);
        card->setRule({});
        const QString folder = card->path() + QStringLiteral("/media");
        const QString reason = systemErrorText(error);
        QCOMPARE(shown,
            QStringList { QStringLiteral("The deployment stopped: ") + said
                + QStringLiteral("the folder cannot be written: ") + reason + u'\n' + folder });
        QStringList kept;
        for (const QString &name : tree(card->backing() + QStringLiteral("/media"))) {
            if (name.startsWith(QLatin1String(".a.mpg.part-")))
                kept << folder + u'/' + name;
        }
        QCOMPARE(kept.size(), 1);
        QCOMPARE(dialogs->shown().last().informative,
            QStringLiteral("Total 3 files were deployed.\n"
                           "These files were not deployed:\n"
                           "a.mpg - ")
                + reason + QStringLiteral("\nThese unfinished files could not be removed:\n") + kept.first());
    }

    // A card that goes (pulled out) while the four workers write three media files, at their
    // writes or once they wait for their sync: the run stops, and the box names every
    // unfinished file the card still holds, each once, and no other.
    void everyUnfinishedFileLeftIsNamed_data()
    {
        QTest::addColumn<bool>("atTheSync"); // else at the first write
        QTest::newRow("pulled out at a write") << false;
        QTest::newRow("pulled out at the data sync") << true;
    }
    void everyUnfinishedFileLeftIsNamed()
    {
        QFETCH(bool, atTheSync);
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000), media(QStringLiteral("b.mpg"), 3000, 2),
            media(QStringLiteral("c.mpg"), 3000, 3) });
        const std::unique_ptr<test::TestMount> card = testCard();
        if (!card)
            return;
        auto gone = std::make_shared<std::atomic<bool>>(false);
        card->setRule([gone, atTheSync](const test::TestMount::Request &r) {
            using Op = test::TestMount::Op;
            const bool media = r.name().endsWith(".mpg") || r.name().contains(".mpg.part-");
            if (media && r.name().startsWith('.') && r.op == (atTheSync ? Op::Fsync : Op::Write))
                gone->store(true);
            const bool changes = r.op == Op::Write || r.op == Op::Create || r.op == Op::Unlink
                || r.op == Op::Rename || r.op == Op::Mkdir || r.op == Op::Fsync || r.op == Op::Truncate;
            return gone->load() && changes ? -ENOTCONN : 0;
        });
        const QStringList shown = deployTo(page->toCFSDButton, card->path()).mid(1);
        card->setRule({});
        QVERIFY2(shown.value(0).startsWith(QLatin1String("The deployment stopped: the medium stopped answering")),
            qPrintable(shown.join(u'|')));
        QStringList kept;
        for (const QString &name : tree(card->backing() + QStringLiteral("/media"))) {
            if (CopyEngine::isTemporaryName(name))
                kept << card->path() + QStringLiteral("/media/") + name;
        }
        QVERIFY(!kept.isEmpty());
        const QString informative = dialogs->shown().last().informative;
        const QString heading = QStringLiteral("These unfinished files could not be removed:\n");
        QVERIFY2(informative.contains(heading), qPrintable(informative));
        QStringList named = informative.section(heading, 1).split(u'\n');
        named.sort();
        kept.sort();
        QCOMPARE(named, kept);
    }

    // A card that goes while its media folder is made: the run stops before any file, saying
    // that the medium stopped answering, with the folder on a line of its own.
    void cardGoesWhileTheFolderIsMade_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("pulled out") << int(ENOTCONN);
        QTest::newRow("its server's connection aborted") << int(ECONNABORTED);
    }
    void cardGoesWhileTheFolderIsMade()
    {
        QFETCH(int, error);
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000) });
        const std::unique_ptr<test::TestMount> card = testCard();
        if (!card)
            return;
        card->setRule([error](const test::TestMount::Request &r) {
            return r.op == test::TestMount::Op::Mkdir ? -error : 0;
        });
        const QStringList shown = deployTo(page->toCFSDButton, card->path()).mid(1);
        card->setRule({});
        QCOMPARE(shown,
            QStringList {
                QStringLiteral("The deployment stopped: the medium stopped answering: the folder cannot be "
                               "written: ")
                + systemErrorText(error) + u'\n' + card->path() + QStringLiteral("/media") });
        QCOMPARE(tree(card->backing()), QStringList());
    }

    // The medium may take long to finish writing (a slow stick), or never (a mount that
    // hangs): meanwhile the window goes on, the page says what it waits for, and Cancel ends
    // the run at once; the program may end without waiting for the medium.
    void finalSyncKeepsTheWindowLive_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the medium is done") << QStringLiteral("done");
        QTest::newRow("Cancel") << QStringLiteral("Cancel");
        QTest::newRow("the program ends") << QStringLiteral("end");
        QTest::newRow("stopped for the close") << QStringLiteral("stop");
    }
    void finalSyncKeepsTheWindowLive()
    {
        QFETCH(QString, then);
        start(Nerka);
        const QString clip = media(QStringLiteral("a.mpg"), 100);
        deployTracks({ clip });

        // The file system's sync waits until the test lets it go.
        struct Hold
        {
            QSemaphore entered, release;
            std::atomic<bool> over { false };
        };
        auto hold = std::make_shared<Hold>();
        CopyEngine::SyncCalls calls = CopyEngine::systemSyncCalls();
        calls.fileSystem = [hold](int fd) {
            if (!isFolder(fd))
                return ::syncfs(fd); // the copy's own
            hold->entered.release();
            hold->release.tryAcquire(1, 60000);
            hold->over = true;
            return ::syncfs(fd);
        };
        page->copyEngine()->setSyncCalls(calls);
        const QString root = tmp->path() + QStringLiteral("/card");
        QDir().mkpath(root);
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(root);

        QTRY_COMPARE_WITH_TIMEOUT(page->CopyFromStaticText->text(),
            QStringLiteral("Waiting for the medium to finish writing ..."), 20000);
        QVERIFY(hold->entered.tryAcquire(1, 20000));
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] { ++ticks; });
        beat.start(1);
        QTRY_VERIFY(ticks >= 5); // the event loop runs
        QVERIFY(page->copyingProgressWheel->isVisible());
        QCOMPARE(page->copyingText->text(), QStringLiteral("Copying ... 4 of 4"));
        QCOMPARE(page->ProgressBar1->value(), 100);
        QCOMPARE(page->cancelDeployCopyButton->text(), QStringLiteral("Cancel"));
        QVERIFY(page->cancelDeployCopyButton->isEnabled());
        QVERIFY(!w->toolbar()->isEnabled()); // nothing may change what the run counts
        // The window answers while the medium holds the sync: it repaints, and a click that
        // reaches it through the event loop shows the list.
        int paints = 0;
        PaintCounter counter(page->CopyFromStaticText, &paints);
        page->CopyFromStaticText->update();
        QTRY_VERIFY(paints > 0);
        const bool listShown = w->deployFileListbox()->isVisible();
        QMetaObject::invokeMethod(w->deployPage()->showFLButton, &QPushButton::click, Qt::QueuedConnection);
        QTRY_COMPARE(w->deployFileListbox()->isVisible(), !listShown);
        QVERIFY(!hold->over); // all of it while the medium still holds the sync
        if (const QString shot = qEnvironmentVariable("MARLOW2_SHOT"); !shot.isEmpty())
            w->grab().save(shot + QStringLiteral("/deploy-waiting.png"));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(dialogs->texts().size(), 1); // the size question only

        if (then == QLatin1String("done")) {
            hold->release.release();
            QVERIFY(finished.wait(20000));
            QCOMPARE(dialogs->texts().mid(1), QStringList { "Total 4 files were deployed." });
            QVERIFY(!page->copyingProgressWheel->isVisible());
        } else if (then == QLatin1String("Cancel")) {
            QTest::mouseClick(page->cancelDeployCopyButton, Qt::LeftButton);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.last().at(0).toBool(), true);
            QCOMPARE(page->cancelDeployCopyButton->text(), QStringLiteral("Deploy"));
            QVERIFY(w->toolbar()->isEnabled() && page->toCFSDButton->isEnabled());
            QVERIFY(!page->copyingText->isVisible() && !page->copyingProgressWheel->isVisible());
            QCOMPARE(page->CopyFromStaticText->text(), QStringLiteral("Copy File: "));
            QVERIFY(!w->deployState().cancelCopy);
            // The medium's answer, when it comes, changes nothing.
            hold->release.release();
            QTRY_VERIFY(hold->over);
            QTest::qWait(50);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(dialogs->texts().size(), 1);
        } else if (then == QLatin1String("stop")) {
            // The close's stop is reported: the files were written, the medium had not
            // finished writing them.
            page->stopRun(QStringLiteral("the program is closing"));
            QCOMPARE(finished.size(), 1);
            QCOMPARE(dialogs->texts().mid(1), QStringList { "The deployment stopped: the program is closing" });
            QCOMPARE(dialogs->shown().last().informative,
                QStringLiteral("The medium had not finished writing.\nThe files written may not be on the medium."));
            QVERIFY(!page->copyingProgressWheel->isVisible());
            QCOMPARE(page->cancelDeployCopyButton->text(), QStringLiteral("Deploy"));
            hold->release.release();
            QTRY_VERIFY(hold->over);
            QTest::qWait(50);
            QCOMPARE(dialogs->texts().size(), 2); // the medium's later answer says nothing
        } else {
            app.reset(); // the window, the page and the engine go; the medium still hangs
            QVERIFY(!hold->over);
            hold->release.release();
            QTRY_VERIFY(hold->over);
        }
        QCOMPARE(tree(root),
            (QStringList {
                "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL", "media/a.mpg" }));
    }

    // A card behind a slow reader, or one that does not answer: the GUI thread asks it
    // nothing, from the size question to the final message. Every request of the deployment
    // waits at the card until the test lets it through, one answer at a time; meanwhile the
    // window's timers tick and it answers a click. A request from the GUI thread would hold
    // the test itself until the mount's guard let it through, which fails the test. Then,
    // each request slowed to 0.2 s, the longest hold of the event loop over a deployment is
    // printed. Cancel clicked while the copy waits on the card ends the run after that one
    // request: nothing more is written, no temporary file stays.
    void slowCardNeverHoldsTheWindow()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000) });
        QCOMPARE(columnTexts(w->deployFileListbox()),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "a.mpg" }));
        test::TestMount card(tmp->path() + QStringLiteral("/backing"), tmp->path() + QStringLiteral("/card"));
        QVERIFY2(card.mounted(), card.reason().constData());
        card.setGuardTime(20000);
        for (const char *folder : { "held", "slow", "slow cancelled", "cancelled", "again" })
            QVERIFY(QDir(card.backing()).mkdir(QLatin1String(folder)));

        int ticks = 0;
        qint64 longest = 0; // the longest time between two turns of the event loop, in ms
        QElapsedTimer sinceTick;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] {
            ++ticks;
            longest = qMax(longest, sinceTick.restart());
        });
        sinceTick.start();
        beat.start(5);
        QSignalSpy finished(page, &DeployPage::runFinished);
        auto startRun = [&](const QString &folder) {
            finished.clear();
            startDeployTo(card.path() + u'/' + folder);
        };
        // Runs the event loop until done() holds (20 s at most, a watchdog).
        auto waitFor = [](const std::function<bool()> &done) {
            QElapsedTimer waited;
            waited.start();
            while (!done() && waited.elapsed() < 20000)
                QTest::qWait(1);
            return done();
        };
        // Lets the card answer one request at a time until until() holds or the run ends;
        // while each request waits, the window goes on.
        int answered = 0;
        auto step = [&](const std::function<bool()> &until) {
            while (finished.isEmpty() && !(until && until())) {
                QVERIFY(waitFor([&] { return card.heldCount() > 0 || !finished.isEmpty(); }));
                if (!finished.isEmpty())
                    break;
                // The event loop turns while the card holds the request.
                const int before = ticks;
                QVERIFY(waitFor([&] { return ticks >= before + 2; }));
                QVERIFY(card.heldCount() > 0);
                if (until && until())
                    break;
                card.passHeld();
                ++answered;
            }
        };

        card.hold();
        startRun(QStringLiteral("held"));
        QVERIFY2(!card.overheld(), "the GUI thread waited on the card");
        QVERIFY(finished.isEmpty());
        // The progress shows from the first file, and the window answers, while the card
        // holds the first request.
        QTRY_VERIFY_WITH_TIMEOUT(card.heldCount() > 0, 20000);
        QVERIFY(page->copyingText->isVisible());
        QCOMPARE(page->copyingText->text(), QStringLiteral("Copying ... 1 of 4"));
        QCOMPARE(page->CopyFromStaticText->text(), QStringLiteral("Copy File: DEFAULT.PRJ"));
        QTest::mouseClick(w->deployPage()->showFLButton, Qt::LeftButton);
        QVERIFY(w->deployFileListbox()->isVisible());
        QTest::mouseClick(w->deployPage()->showFLButton, Qt::LeftButton);
        QVERIFY(!w->deployFileListbox()->isVisible());
        step({});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!card.overheld());
        QVERIFY(finished.size() == 1 || finished.wait(20000));
        QCOMPARE(finished.last().at(0).toBool(), false);
        QCOMPARE(dialogs->texts().mid(1), QStringList { "Total 4 files were deployed." });
        QCOMPARE(tree(card.backing() + QStringLiteral("/held")),
            (QStringList {
                "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL", "media/a.mpg" }));
        qInfo("held card: %d requests answered one at a time, the window live at each", answered);
        card.release();

        // Slow: 0.2 s for each request, the whole deployment.
        card.setDelay(200);
        longest = 0;
        sinceTick.restart();
        QElapsedTimer run;
        run.start();
        startRun(QStringLiteral("slow"));
        QVERIFY(finished.wait(90000));
        const qint64 took = run.elapsed();
        QCOMPARE(dialogs->texts().mid(1), QStringList { "Total 4 files were deployed." });
        qInfo("slow card (0.2 s a request): the deployment took %lld ms, the event loop held at most %lld ms",
            took, longest);
        // Cancel on the slow card, once the copy runs: how long it takes to end the run.
        longest = 0;
        startRun(QStringLiteral("slow cancelled"));
        QVERIFY(waitFor([&] { return page->copyEngine()->isRunning() || !finished.isEmpty(); }));
        QElapsedTimer cancelling;
        cancelling.start();
        QTest::mouseClick(page->cancelDeployCopyButton, Qt::LeftButton);
        QVERIFY(finished.size() == 1 || finished.wait(20000));
        const qint64 cancelTook = cancelling.elapsed();
        QCOMPARE(finished.last().at(0).toBool(), true);
        QVERIFY(waitFor([&] { return !page->copyEngine()->isRunning(); }));
        const qint64 engineTook = cancelling.elapsed();
        qInfo(
            "slow card: Cancel ended the run %lld ms after the click, the copy engine its last file %lld ms "
            "after it; the event loop held at most %lld ms",
            cancelTook, engineTook, longest);
        card.setDelay(0);

        // Cancel while the copy engine waits on the card.
        card.hold();
        startRun(QStringLiteral("cancelled"));
        step([&] { return page->copyEngine()->isRunning(); });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(page->copyEngine()->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(card.heldCount() > 0, 20000);
        QTest::mouseClick(page->cancelDeployCopyButton, Qt::LeftButton);
        // The run ends at once, and the engine is free for the next; the cancelled run stops
        // once the request under way is answered.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.last().at(0).toBool(), true);
        QVERIFY(!page->copyEngine()->isRunning());
        QCOMPARE(dialogs->texts().size(), 1); // the size question only
        QCOMPARE(page->cancelDeployCopyButton->text(), QStringLiteral("Deploy"));
        QVERIFY(!page->copyingText->isVisible());
        // A deployment to another folder runs at once, whole, while the card still holds the
        // cancelled run's request.
        const QString elsewhere = tmp->path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        finished.clear();
        startDeployTo(elsewhere);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).toBool(), false);
        QCOMPARE(dialogs->texts().mid(1), QStringList { "Total 4 files were deployed." });
        QCOMPARE(tree(elsewhere),
            (QStringList {
                "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL", "media/a.mpg" }));
        QVERIFY(card.heldCount() > 0);
        // Once the card answers, it takes a deployment again.
        card.release();
        startRun(QStringLiteral("again"));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).toBool(), false);
        QCOMPARE(dialogs->texts().mid(1), QStringList { "Total 4 files were deployed." });
        QCOMPARE(tree(card.backing() + QStringLiteral("/again")),
            (QStringList {
                "media", "media/BARCODE.INI", "media/DEFAULT.PRJ", "media/SHOP.PLL", "media/a.mpg" }));
        // Nothing of the cancelled run under a final name, and no temporary file.
        QTRY_COMPARE(tree(card.backing() + QStringLiteral("/cancelled")), QStringList { "media" });
        QVERIFY(!card.overheld());
    }

    // Cancel while the card holds a request of the copy, then the program's end: the window,
    // the page and the copy engine go at once while the card still holds the cancelled run,
    // whose thread the program's end counts (main() then ends the program without waiting).
    void programEndsWhileTheCardHolds()
    {
        // The copy of a.mpg waits at its first write.
        const auto [card, gate] = oneClipHeldAtWrite(".a.mpg");
        if (!card)
            return;
        const auto releaseAtEnd = qScopeGuard([&] { card->release(); });
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(card->path());
        QTRY_VERIFY_WITH_TIMEOUT(gate->hasReached(), 20000);
        QTest::mouseClick(page->cancelDeployCopyButton, Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QVERIFY(mediumThreadsRunning() > 0); // the cancelled run, held by the card
        app.reset(); // Quit: the window, the page and the engine go
        QVERIFY(!gate->hasLeft()); // while the card still held the copy
        QVERIFY(mediumThreadsRunning() > 0);
        gate->letGo();
        // Once the card answers, the cancelled run removes what it had begun.
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(card->backing() + QStringLiteral("/media")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList { "BARCODE.INI", "DEFAULT.PRJ", "SHOP.PLL" }), 20000);
        QVERIFY(!card->overheld());
    }

    // Cancel, or a stop for the program's close, while the card holds the write of the third
    // generated file: the two written before it wait for their names with it. What the page
    // says at the stop is what stays on the card: it begins no file and names none after it,
    // and the files it had written go once the card answers.
    void cancelNamesNothingAfterIt_data()
    {
        QTest::addColumn<bool>("forTheClose");
        QTest::newRow("Cancel") << false;
        QTest::newRow("stopped for the close") << true;
    }
    void cancelNamesNothingAfterIt()
    {
        QFETCH(bool, forTheClose);
        auto after = std::make_shared<deploytest::AfterTheStop>(); // files begun or named after the stop
        const auto [card, gate] = oneClipHeldAtWrite(".SHOP.PLL", after);
        if (!card)
            return;
        QSignalSpy finished(page, &DeployPage::runFinished);
        startDeployTo(card->path());
        QTRY_VERIFY2_WITH_TIMEOUT(gate->hasReached(), qPrintable(after->requests()), 20000);
        const auto named = [&] {
            return QDir(card->backing() + QStringLiteral("/media")).entryList(QDir::Files, QDir::Name);
        };
        QCOMPARE(named(), QStringList()); // DEFAULT.PRJ and BARCODE.INI wait for their names
        if (forTheClose) {
            page->stopRun(QStringLiteral("the program is closing"));
            QTRY_COMPARE(finished.size(), 1); // while the card holds the write
            QCOMPARE(finished.last().at(0).toBool(), false);
            QCOMPARE(dialogs->texts().mid(1), QStringList { "The deployment stopped: the program is closing" });
            QCOMPARE(dialogs->shown().last().informative, deploytest::noneOfTheClipsFilesDeployed());
        } else {
            QTest::mouseClick(page->cancelDeployCopyButton, Qt::LeftButton);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.last().at(0).toBool(), true);
            QCOMPARE(dialogs->texts().size(), 1); // the size question only
        }
        after->start();
        QVERIFY(!gate->hasLeft()); // the page said it while the card held the write
        gate->letGo();
        // Once the card answers, the run's temporaries go, and nothing takes a final name.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(card->backing() + QStringLiteral("/media"))
                                      .entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000); // the cancelled run has ended
        QCOMPARE(named(), QStringList());
        QCOMPARE(after->seen(), QStringList());
        QVERIFY(!card->overheld());
    }

    // A card pulled out at the end, just before or just after the last file took its name,
    // before the medium's final sync: the run gives no count of files deployed, and says
    // that the medium stopped answering and that the files may not be on it, naming the
    // unfinished file it may still hold. A medium run by
    // a FUSE server whose connection is aborted answers so too. A folder that is no longer
    // there when the medium syncs is said as such, not as a medium that stopped answering.
    void cardPulledAtTheEnd_data()
    {
        QTest::addColumn<bool>("afterTheLastName");
        QTest::addColumn<int>("error"); // what the medium answers from then on
        QTest::newRow("before the last rename") << false << ENOTCONN;
        QTest::newRow("after the last rename") << true << ENOTCONN;
        QTest::newRow("its server's connection aborted, before the last rename") << false << ECONNABORTED;
        QTest::newRow("its server's connection aborted, after the last rename") << true << ECONNABORTED;
        QTest::newRow("its folder gone, after the last rename") << true << ENOENT;
    }
    void cardPulledAtTheEnd()
    {
        QFETCH(bool, afterTheLastName);
        QFETCH(int, error);
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000) }, true);
        QCOMPARE(columnTexts(w->deployFileListbox()),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "a.mpg", "VIRIZU.INI" }));
        const std::unique_ptr<test::TestMount> card = testCard();
        if (!card)
            return;
        // VIRIZU.INI is the last file to take its name: the card is gone just before or just
        // after its rename, and answers nothing from then on.
        auto pulled = std::make_shared<std::atomic<bool>>(false);
        card->setRule([pulled, afterTheLastName, error](const test::TestMount::Request &r) {
            if (pulled->load())
                return -error;
            if (r.op == test::TestMount::Op::Rename && r.to.endsWith("/VIRIZU.INI")) {
                pulled->store(true);
                return afterTheLastName ? 0 : -error;
            }
            return 0;
        });
        const QStringList shown = deployTo(page->toCFSDButton, card->path());
        card->setRule({});
        QStringList named = QDir(card->backing() + QStringLiteral("/media")).entryList(QDir::Files, QDir::Name);
        QCOMPARE(named,
            afterTheLastName
                ? (QStringList { "BARCODE.INI", "DEFAULT.PRJ", "SHOP.PLL", "VIRIZU.INI", "a.mpg" })
                : (QStringList { "BARCODE.INI", "DEFAULT.PRJ", "SHOP.PLL", "a.mpg" }));
        QCOMPARE(shown.mid(1),
            QStringList { "The deployment did not complete: its files may not be on the medium." });
        const QString reason = systemErrorText(error);
        QString said = (error == ENOENT ? QStringLiteral("The folder ( ")
                                        : QStringLiteral("The medium stopped answering: the folder ( "))
            + card->path() + QStringLiteral(" ) could not be synced: ") + reason;
        if (!afterTheLastName) {
            // Its unfinished file, which the card gone may still hold, is named: every name the
            // card holds besides the files deployed, whatever it is (a share's hidden name of a
            // file removed while open among them).
            said += QStringLiteral("\nVIRIZU.INI - ") + reason
                + QStringLiteral("\nThese unfinished files could not be removed:");
            QStringList held = QDir(card->backing() + QStringLiteral("/media"))
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
            for (const QString &deployed : named)
                held.removeOne(deployed);
            for (const QString &name : std::as_const(held))
                said += u'\n' + card->path() + QStringLiteral("/media/") + name;
            QVERIFY(said.contains(QLatin1String("/.VIRIZU.INI.part-")));
        }
        QCOMPARE(dialogs->shown().last().informative, said);
        QVERIFY(!dialogs->texts().join(u'\n').contains(QStringLiteral("files were deployed")));
        QVERIFY(!card->overheld());
    }

    // The card and USB targets look for the removable media's folder (/media/<user>) off the
    // window's thread: with it on a mount that does not answer, the folder chooser opens at
    // home without the window waiting; once it answers, the chooser starts there.
    void removableMediaFolderNeverHoldsTheWindow()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        // /media of this test's own mount namespace, with the user's folder on a held mount.
        if (::mount("marlow2-test", "/media", "tmpfs", 0, "size=64k") != 0)
            QSKIP("no /media of the test's own");
        const auto unmountMedia = qScopeGuard([] { ::umount2("/media", MNT_DETACH); });
        start(Nerka);
        deployTracks({ media(QStringLiteral("a.mpg"), 3000) });
        const QString folder = QStringLiteral("/media/") + QDir::home().dirName();
        {
            test::TestMount mediaMount(tmp->path() + QStringLiteral("/mediaBacking"), folder);
            QVERIFY2(mediaMount.mounted(), mediaMount.reason().constData());
            mediaMount.setGuardTime(10000);
            mediaMount.hold();
            for (QToolButton *target : { page->toCFSDButton, page->toUSBDirveButton }) {
                dialogs->clear();
                dialogs->setNextFileName(QString()); // the chooser cancelled
                QTest::mouseClick(target, Qt::LeftButton);
                QTRY_COMPARE(dialogs->pendingFileNames(), 0);
                QVERIFY2(!mediaMount.overheld(), "the window waited on the removable media's folder");
                QCOMPARE(dialogs->shown().value(0).file.folder, QDir::homePath());
                QVERIFY(mediaMount.heldCount() > 0);
            }
            mediaMount.release();
            dialogs->clear();
            dialogs->setNextFileName(QString());
            QTest::mouseClick(page->toCFSDButton, Qt::LeftButton);
            QTRY_COMPARE(dialogs->pendingFileNames(), 0);
            QCOMPARE(dialogs->shown().value(0).file.folder, folder);
            QVERIFY(!mediaMount.overheld());
        }
    }

    // A track stored on a mount that does not answer (a hung share, a stuck card reader):
    // the Deploy item shows the page at once and checks the media off the GUI thread, saying
    // so while the targets wait; the lists are filled when the mount answers. The operator
    // may leave meanwhile: the late answer then fills nothing.
    // The target chosen in the program's own folder chooser while a card does not answer:
    // the operator leaves the card's folder at once, and the folder typed then is the target.
    void targetChosenBesideAStuckCard()
    {
        start(Nerka);
        const std::unique_ptr<test::TestMount> mounted
            = testCard(QStringLiteral("backing"), QStringLiteral("card"), 15000);
        if (!mounted)
            return;
        test::TestMount &card = *mounted;
        QVERIFY(QDir(card.backing()).mkdir(QStringLiteral("Show")));
        const QString other = tmp->path() + QStringLiteral("/target");
        QVERIFY(QDir().mkpath(other));

        Dialogs real;
        Dialogs::setInstance(&real);
        QTest::mouseClick(page->toUSBDirveButton, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<FolderChooser *>(QApplication::activeModalWidget()));
        Dialogs::setInstance(dialogs.get()); // the page's messages after the choice
        auto *chooser = qobject_cast<FolderChooser *>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        const auto type = [&](const QString &folder) {
            QTest::mouseClick(chooser->pathLine(), Qt::LeftButton);
            QTest::keyClick(chooser->pathLine(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(chooser->pathLine(), folder);
            QTest::keyClick(chooser->pathLine(), Qt::Key_Return);
        };
        card.hold();
        type(card.path() + QStringLiteral("/Show"));
        QTRY_VERIFY_WITH_TIMEOUT(card.heldCount() > 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->statusLabel()->text(),
            u'“' + card.path() + QStringLiteral("/Show” does not answer."), 20000);
        type(other); // one Return chooses it
        QTRY_COMPARE_WITH_TIMEOUT(
            dialogs->texts(), QStringList { QStringLiteral("No contents to deploy.") }, 20000);
        QCOMPARE(page->ToStaticText->text(), QStringLiteral("To: ") + other + QStringLiteral("/media"));
        card.release();
        QVERIFY(!card.overheld());
    }

    void stuckTrackKeepsTheDeployItemLive()
    {
        start(Nerka);
        const std::unique_ptr<test::TestMount> mounted
            = testCard(QStringLiteral("shared"), QStringLiteral("share"));
        if (!mounted)
            return;
        test::TestMount &share = *mounted;
        const QString clip = makeFile(share.path(), QStringLiteral("far.mpg"), pattern(3000, 2));
        // Saved and deployed once while the mount answers.
        deployTracks({ clip });
        QVERIFY(!page->isBuilding());
        const QStringList built { "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL", "far.mpg" };
        QCOMPARE(columnTexts(w->deployFileListbox()), built);

        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, this, [&] { ++ticks; });
        beat.start(5);
        for (const bool leave : { false, true }) {
            w->toolbar()->editPlaylistItem()->trigger();
            share.hold();
            w->toolbar()->deployItem()->trigger();
            QVERIFY2(!share.overheld(), "the GUI thread waited on the mount");
            QCOMPARE(w->MainPage(), 4);
            QVERIFY(page->isBuilding());
            QTRY_VERIFY_WITH_TIMEOUT(share.heldCount() > 0, 20000);
            const int before = ticks;
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= before + 2, 20000);
            QVERIFY(share.heldCount() > 0); // the window went on while the mount held the check
            QCOMPARE(page->CopyFromStaticText->text(), QStringLiteral("Checking the files to deploy ..."));
            QVERIFY(!page->toCFSDButton->isEnabled() && !page->toZKPlayButton->isEnabled());
            QCOMPARE(w->deployFileListbox()->rowCount(), 0);
            if (leave)
                w->toolbar()->editPlaylistItem()->trigger();
            share.release();
            QTRY_VERIFY_WITH_TIMEOUT(!page->isBuilding(), 20000);
            QVERIFY(!share.overheld());
            QVERIFY(page->toCFSDButton->isEnabled());
            QVERIFY(page->CopyFromStaticText->text().startsWith(QStringLiteral("Copy File:")));
            if (leave) {
                QCOMPARE(w->MainPage(), 0);
                QCOMPARE(w->deployFileListbox()->rowCount(), 0);
                QVERIFY(!w->deployState().passDeployBool); // the next Deploy builds the lists anew
            } else {
                QCOMPARE(columnTexts(w->deployFileListbox()), built);
                QCOMPARE(columnTexts(w->localPortListbox()), built);
                QCOMPARE(w->deployFileListbox()->cell(3, DeployListColumn::Length), QStringLiteral("3000"));
                QCOMPARE(w->deployFileListbox()->heading(0), QStringLiteral("File Name ( 4 )"));
                QCOMPARE(page->expFileStaticText->text(), QStringLiteral("Files List: 4 Files"));
                QVERIFY(w->deployPage()->showFLButton->isEnabled());
            }
        }
    }

    // Tracks on a mount that never answers: the checks name the file they wait on, and the
    // operator goes on without it (listed as a missing file; the next such file is named in
    // turn) or cancels the checks, while the mount still holds the look at it.
    void stuckTrackNamedAndLeftOut_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<bool>("twoFar"); // a second track on the mount follows the first
        QTest::newRow("go on without it") << true << false;
        QTest::newRow("go on without each of two") << true << true;
        QTest::newRow("cancel") << false << false;
    }
    void stuckTrackNamedAndLeftOut()
    {
        QFETCH(bool, goOn);
        QFETCH(bool, twoFar);
        start(Nerka);
        const std::unique_ptr<test::TestMount> mounted
            = testCard(QStringLiteral("shared"), QStringLiteral("share"));
        if (!mounted)
            return;
        test::TestMount &share = *mounted;
        const auto releaseAtEnd = qScopeGuard([&] { share.release(); });
        QStringList fars { makeFile(share.path(), QStringLiteral("far.mpg"), pattern(3000, 2)) };
        if (twoFar)
            fars << makeFile(share.path(), QStringLiteral("far2.mpg"), pattern(1000, 3));
        const QString &far = fars.first();
        const QString near = media(QStringLiteral("near.mpg"), 2000);
        deployTracks(fars + QStringList { near });
        QStringList farNames { "far.mpg" };
        if (twoFar)
            farNames << "far2.mpg";
        QCOMPARE(columnTexts(w->deployFileListbox()),
            QStringList({ "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL" }) + farNames + QStringList { "near.mpg" });

        w->toolbar()->editPlaylistItem()->trigger();
        share.hold();
        w->toolbar()->deployItem()->trigger();
        QVERIFY(page->isBuilding());
        QTRY_COMPARE_WITH_TIMEOUT(
            page->CopyFromStaticText->text(), QStringLiteral("Not answering: far.mpg"), 20000);
        QCOMPARE(page->CopyFromStaticText->toolTip(), far);
        QVERIFY(page->skipFileButton->isVisible() && page->stopCheckingButton->isVisible());
        QVERIFY(!page->toCFSDButton->isEnabled());
        if (const QString shot = qEnvironmentVariable("MARLOW2_SHOT"); !shot.isEmpty())
            w->grab().save(shot + QStringLiteral("/deploy-not-answering.png"));
        if (twoFar) {
            QTest::mouseClick(page->skipFileButton, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(
                page->CopyFromStaticText->text(), QStringLiteral("Not answering: far2.mpg"), 20000);
            QCOMPARE(page->CopyFromStaticText->toolTip(), fars.last());
            QVERIFY(page->isBuilding());
        }
        QTest::mouseClick(goOn ? page->skipFileButton : page->stopCheckingButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBuilding(), 20000);
        QVERIFY(share.heldCount() > 0); // the mount still holds the look at far.mpg
        QVERIFY(!page->skipFileButton->isVisible() && !page->stopCheckingButton->isVisible());
        QVERIFY(page->toCFSDButton->isEnabled());
        QVERIFY(page->CopyFromStaticText->text().startsWith(QStringLiteral("Copy File:")));
        if (goOn) {
            QCOMPARE(columnTexts(w->deployFileListbox()),
                QStringList({ "DEFAULT.PRJ", "BARCODE.INI", "SHOP.PLL" })
                    + QStringList(fars.size(), QStringLiteral("File missing")) + QStringList { "near.mpg" });
            QCOMPARE(
                page->expFileStaticText->text(), QStringLiteral("Files List: %1 Files").arg(5 + int(twoFar)));
            QVERIFY(w->deployState().passDeployBool);
        } else {
            QCOMPARE(w->deployFileListbox()->rowCount(), 0);
            QVERIFY(!w->deployState().passDeployBool); // the next Deploy builds the lists anew
        }
        share.release();
        QVERIFY(!share.overheld());
    }

    // The progress text shows whole at any count, also past 1,000 rows, and leaves the
    // wheel, the bar and the Deploy button their places beside it.
    void progressTextWhole_data()
    {
        QTest::addColumn<int>("row"); // the number of the row copied
        QTest::addColumn<int>("count"); // the rows of the list
        QTest::newRow("2 of 3") << 2 << 3;
        QTest::newRow("1,203 of 12,000") << 1203 << 12000;
        // The widest count: only a list of 100,000 rows or more has a count of six digits.
        QTest::newRow("1,203 of 120,000") << 1203 << 120000;
    }
    void progressTextWhole()
    {
        QFETCH(int, row);
        QFETCH(int, count);
        start(Nerka);
        deployItem();
        // One file to copy among files gone since the list was built.
        const QString clip = media(QStringLiteral("a.mpg"), 100);
        for (int i = 1; i <= count; ++i) {
            if (i == row)
                w->deployFileListbox()->addRow(
                    { QStringLiteral("a.mpg"), {}, {}, clip, QStringLiteral("100") });
            else
                w->deployFileListbox()->addRow({ QStringLiteral("gone%1.jpg").arg(i) });
        }

        QStringList seen;
        const auto look = [&] {
            QLabel *text = page->copyingText;
            if (!text->isVisible())
                return;
            if (seen.isEmpty() || seen.last() != text->text())
                seen << text->text();
            const QString all = text->text() + QStringLiteral(" in ") + QString::number(text->width());
            QVERIFY2(text->fontMetrics().horizontalAdvance(text->text()) <= text->contentsRect().width(),
                qPrintable(all));
            const QRect place = text->geometry();
            QVERIFY2(!place.intersects(page->copyingProgressWheel->geometry()), qPrintable(all));
            QVERIFY2(!place.intersects(page->ProgressBar1->geometry()), qPrintable(all));
            QVERIFY2(place.left() > page->ProgressBar1->geometry().left() + 100, qPrintable(all));
            const QRect button = w->group(QStringLiteral("GroupBox24"))->geometry();
            QVERIFY2(place.right() < button.left(), qPrintable(all));
            if (const QString shot = qEnvironmentVariable("MARLOW2_SHOT"); !shot.isEmpty())
                w->grab().save(shot + QStringLiteral("/progress-%1-%2.png").arg(seen.size()).arg(count));
        };
        connect(page->copyEngine(), &CopyEngine::fileStarted, this, look);
        dialogs->onMessage = [&](const ScriptedDialogs::Shown &) { look(); };
        const QString root = tmp->path() + QStringLiteral("/card");
        QDir().mkpath(root);
        // A list of many rows takes its while on a loaded machine.
        deployTo(page->toCFSDButton, root, 1, 300000);
        dialogs->onMessage = nullptr;
        QCOMPARE(seen,
            (QStringList { QStringLiteral("Copying ... %1 of %2").arg(row).arg(count),
                QStringLiteral("Copying ... %1 of %1").arg(count) }));
        QCOMPARE(readFile(root + QStringLiteral("/media/a.mpg")), readFile(clip));
    }

    // A list of thousands of files gone since it was built, then one clip: the run passes
    // the gone rows a share at a time, the rest from the event loop, so a call posted as
    // the bar first moves runs before the run has got to the last row (were they passed in
    // one go, the call would find the bar full). Cancel or the program's close taken then
    // ends the run once, naming every row as a stop at that row does, and what was left to
    // pass does nothing afterwards.
    void manyRowsWithNothingToWrite_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what the posted call does
        QTest::newRow("nothing") << QString();
        QTest::newRow("Cancel") << QStringLiteral("Cancel");
        QTest::newRow("stopped for the close") << QStringLiteral("close");
    }
    void manyRowsWithNothingToWrite()
    {
        QFETCH(QString, meanwhile);
        const int gone = 3000;
        start(Nerka);
        deployItem();
        const QString clip = media(QStringLiteral("a.mpg"), 100);
        QStringList notDeployed;
        for (int i = 1; i <= gone; ++i) {
            w->deployFileListbox()->addRow({ QStringLiteral("gone%1.jpg").arg(i) });
            notDeployed << QStringLiteral("gone%1.jpg - file missing").arg(i);
        }
        w->deployFileListbox()->addRow({ QStringLiteral("a.mpg"), {}, {}, clip, QStringLiteral("100") });

        QObject scope; // the test's connections and posted calls end with it
        int barWhenCalled = -1;
        bool settled = false;
        connect(page->ProgressBar1, &QProgressBar::valueChanged, &scope, [&](int value) {
            if (value <= 0 || barWhenCalled >= 0)
                return;
            barWhenCalled = 0;
            QMetaObject::invokeMethod(
                &scope,
                [&] {
                    barWhenCalled = page->ProgressBar1->value();
                    if (meanwhile == QLatin1String("Cancel"))
                        QTest::mouseClick(page->cancelDeployCopyButton, Qt::LeftButton);
                    else if (meanwhile == QLatin1String("close"))
                        page->stopRun(QStringLiteral("the program is closing"));
                    // Posted after what the run had left to do then: once this has run, so
                    // has that.
                    QMetaObject::invokeMethod(&scope, [&] { settled = true; }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        });
        QSignalSpy finished(page, &DeployPage::runFinished);
        const QString root = tmp->path() + QStringLiteral("/card");
        QDir().mkpath(root);
        const QStringList shown = deployTo(page->toCFSDButton, root);
        QTRY_VERIFY_WITH_TIMEOUT(settled, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        QVERIFY2(barWhenCalled > 0 && barWhenCalled < 100, qPrintable(QString::number(barWhenCalled)));
        QCOMPARE(finished.size(), 1);
        if (meanwhile.isEmpty()) {
            QCOMPARE(finished.last().at(0).toBool(), false);
            QCOMPARE(shown.mid(1),
                (QStringList { "Total 1 files were deployed.", "These files were not deployed:" }));
            QCOMPARE(dialogs->shown().last().informative, notDeployed.join(u'\n'));
            QCOMPARE(tree(root), (QStringList { "media", "media/a.mpg" }));
            return;
        }
        if (meanwhile == QLatin1String("Cancel")) {
            QCOMPARE(finished.last().at(0).toBool(), true);
            QCOMPARE(shown.size(), 1); // the size question only
        } else {
            QCOMPARE(finished.last().at(0).toBool(), false);
            QCOMPARE(shown.mid(1), QStringList { "The deployment stopped: the program is closing" });
            QCOMPARE(dialogs->shown().last().informative,
                QStringLiteral("Total 0 files were deployed.\nThese files were not deployed:\n")
                    + notDeployed.join(u'\n') + QStringLiteral("\na.mpg - not written"));
        }
        // Nothing went on after the end: no row shown, no file copied.
        QVERIFY(!page->copyingText->isVisible());
        QVERIFY(!page->ProgressBar1->isVisible());
        QVERIFY(!page->copyEngine()->isRunning());
        QCOMPARE(tree(root), (QStringList { "media" }));
    }

    // The size question and the message of a read-only folder, as the real message box lays
    // them out in the fonts in use: the "?" never alone on a line, a folder path whole on a
    // line of its own whenever the box may be wide enough for it (however long the test's
    // temporary folder makes it), else broken only where a line is full.
    void messagesLaidOut_data()
    {
        QTest::addColumn<qint64>("bytes"); // the size asked about; -1: the read-only message
        QTest::addColumn<QString>("card"); // the target's name, as a card is mounted
        QTest::newRow("1 KB") << qint64(1024) << "CARD 2026";
        QTest::newRow("2 KB") << qint64(2048) << "CARD 2026";
        QTest::newRow("read-only folder") << qint64(-1) << "CARD 2026";
        QTest::newRow("read-only folder of a long name")
            << qint64(-1)
            << "CARD 2026 of the lobby screens in the north building, second floor, left of the reception "
               "desk";
    }
    void messagesLaidOut()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, card);
        card = tmp->path() + QStringLiteral("/run/media/operator/") + card;
        QDir().mkpath(card);
        std::optional<ScratchMount> mount;
        if (bytes < 0) {
            mount.emplace(card);
            if (!mount->mounted())
                QSKIP("a read-only file system cannot be mounted here");
            QVERIFY(mount->makeReadOnly());
        }
        start(Nerka);
        const QString clip = media(QStringLiteral("a.mpg"), qMax<qint64>(bytes, 100));
        deployTracks({ clip });
        const QStringList shown = deployTo(page->toCFSDButton, card);
        QCOMPARE(shown.size(), 2); // the question, then the end
        QList<ScriptedDialogs::Shown> messages;
        for (const ScriptedDialogs::Shown &one : dialogs->shown()) {
            if (one.kind == ScriptedDialogs::Shown::Message)
                messages << one;
        }
        const ScriptedDialogs::Shown message = messages.value(bytes < 0 ? 1 : 0);
        const QString folder = card + QStringLiteral("/media");
        if (bytes > 0)
            QCOMPARE(message.text.section(u' ', 5, 6), QStringLiteral("%1 KB").arg(bytes / 1024));
        else
            QCOMPARE(message.text,
                QStringLiteral(
                    "The deployment stopped: the folder cannot be written: Read-only file system\n")
                    + folder);

        // The same message in the real box, at the sizes desktops use (7 to 12 points).
        Dialogs real;
        Dialogs::setInstance(&real);
        const QFont font = QApplication::font();
        for (const int points : { 7, 8, 9, 10, 11, 12 }) {
            QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
            QStringList lines; // as the label breaks them at its width
            QStringList folderLines; // those of the path's paragraph, as they stand
            int width = 0;
            QTimer::singleShot(0, this, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                const QLabel *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                QVERIFY(label);
                width = label->contentsRect().width();
                for (const QString &paragraph : label->text().split(u'\n')) {
                    QTextLayout layout(paragraph, label->font());
                    QTextOption option;
                    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
                    layout.setTextOption(option);
                    layout.beginLayout();
                    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                        line.setLineWidth(width);
                        lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
                        if (paragraph == folder)
                            folderLines << paragraph.mid(line.textStart(), line.textLength());
                    }
                    layout.endLayout();
                }
                const QString shot = qEnvironmentVariable("MARLOW2_SHOT");
                if (!shot.isEmpty())
                    box->grab().save(shot
                        + QStringLiteral("/message-%1-%2pt.png")
                              .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                              .arg(points));
                box->done(0);
            });
            real.showMessage(
                w, { message.title, message.text, message.informative, message.icon, message.buttons });
            const QString all = QString::number(points) + QStringLiteral(" pt, ") + QString::number(width)
                + QStringLiteral(" px: ") + lines.join(u'|');
            QVERIFY2(lines.size() >= 2, qPrintable(all));
            QVERIFY2(!lines.contains(QStringLiteral("?")), qPrintable(all));
            if (bytes > 0)
                continue;
            // Whole on its line when the box may be wide enough for it; a path too wide for
            // any box of this screen fills the widest box line by line, and loses nothing.
            const QFontMetrics metrics(QApplication::font());
            const int advance = metrics.horizontalAdvance(folder);
            const int widest = Dialogs::widestLine(w);
            if (advance + 4 * metrics.averageCharWidth() <= widest)
                QVERIFY2(folderLines == QStringList { folder }, qPrintable(all));
            if (advance > widest) {
                QVERIFY2(folderLines.size() >= 2 && folderLines.join(QString()) == folder, qPrintable(all));
                QVERIFY2(width >= widest - metrics.averageCharWidth(), qPrintable(all));
            }
        }
        QApplication::setFont(font);
        Dialogs::setInstance(dialogs.get());
    }

    // A read-only target is reported once, with its folder and the reason, whether its
    // media folder is there already or not; nothing is written.
    void readOnlyTarget_data()
    {
        QTest::addColumn<bool>("mediaThere");
        QTest::newRow("no media folder") << false;
        QTest::newRow("media folder there") << true;
    }
    void readOnlyTarget()
    {
        QFETCH(bool, mediaThere);
        const QString root = tmp->path() + QStringLiteral("/read only");
        ScratchMount mount(root);
        if (!mount.mounted())
            QSKIP("a read-only file system cannot be mounted here");
        if (mediaThere)
            QVERIFY(QDir(root).mkdir(QStringLiteral("media")));
        QVERIFY(mount.makeReadOnly());

        start(Nerka);
        const QString clip = media(QStringLiteral("a.mpg"), 100);
        deployTracks({ clip });
        QStringList behind; // the progress as the message is shown
        dialogs->onMessage = [&](const ScriptedDialogs::Shown &) {
            behind << QString::number(page->ProgressBar1->value()) + u' ' + page->copyingText->text();
        };
        QCOMPARE(deployTo(page->toCFSDButton, root).mid(1),
            QStringList { QStringLiteral(
                              "The deployment stopped: the folder cannot be written: Read-only file system\n")
                + root + QStringLiteral("/media") });
        dialogs->onMessage = nullptr;
        QCOMPARE(dialogs->shown().last().informative, deploytest::noneOfTheClipsFilesDeployed());
        QCOMPARE(behind.mid(1), QStringList { "25 Stopped at 1 of 4" });
        QCOMPARE(tree(root), mediaThere ? QStringList { "media" } : QStringList());
    }
};

MARLOW2_GUI_TEST_MAIN(TestDeployPage)
#include "tst_deploypage.moc"
