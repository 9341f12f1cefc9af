// The program with a mount that does not answer on the machine (a hung card reader, a stale
// network share): the start-up, Devices and the media browser never wait on it. The mount is
// the tests' own FUSE file system (testmount.h), held while the program meets it.
//
// Each case prints the longest time the event loop was held meanwhile (a timer that should
// tick every 10 ms); the figures are for the record, not asserted: a stuck GUI thread shows
// instead as a request that had to be let through by the mount's guard (overheld()).

#include "app/aboutbox.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "loophold.h"
#include "mediafixtures.h"
#include "media/mediapage.h"
#include "media/mediainforunner.h"
#include "media/mediainfowin.h"
#include "media/mediatexts.h"
#include "core/mediumtask.h"
#include "media/movieplayer.h"
#include "media/previewgroup.h"
#include "media/progresswheel.h"
#include "media/sourcegroup.h"
#include "media/volumebrowser.h"
#include "testmount.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

using namespace marlow2;

namespace {

using test::LoopHold;

// A generous watchdog for waits that end as soon as the program has done its part.
constexpr int kWatchdogMs = 60000;

} // namespace

class TestStuckMedia : public QObject
{
    Q_OBJECT
private:
    // Made first, ended last: a freeze anywhere in the run is reported with its stacks.
    ScriptedDialogs m_dialogs;
    QTemporaryDir m_dir;
    std::unique_ptr<test::TestMount> m_mount;
    App *m_app = nullptr;
    Window1 *w = nullptr;

    SourceGroup *source() const { return w->mediaPage()->sourceGroup(); }
    QString pathLine() const { return source()->fileFullpathText()->text(); }

    // The browser's row of the stuck mount, if it lists one.
    QTreeWidgetItem *mountRow() const
    {
        VolumeBrowser *browser = w->mediaPage()->volumeBrowser();
        for (int r = 0; r < browser->topLevelItemCount(); ++r) {
            if (browser->rowPath(browser->topLevelItem(r)) == m_mount->path())
                return browser->topLevelItem(r);
        }
        return nullptr;
    }
    // Lists the folder of movies on the card in the browser; the centre of a row there.
    void listMovies()
    {
        w->projectState().contentFolderStr = m_mount->path() + QStringLiteral("/Movies");
        clickPlace(media::Place::Desktop); // Contents is chosen anew
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isListing(); }, kWatchdogMs));
        clickPlace(media::Place::Contents);
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isListing(); }, kWatchdogMs));
    }
    QPoint movieRow(const QString &name) const
    {
        QTreeWidgetItem *row = w->mediaPage()->volumeBrowser()->findItems(name, Qt::MatchExactly).value(0);
        return row ? w->mediaPage()->volumeBrowser()->visualItemRect(row).center() : QPoint(-1, -1);
    }
    // The operator chooses a movie of the card and plays it (a double-click on its row).
    void playMovie(const QString &name)
    {
        MoviePlayer *player = w->mediaPage()->MoviePlayer1();
        QTest::mouseClick(w->mediaPage()->volumeBrowser()->viewport(), Qt::LeftButton, {}, movieRow(name));
        QTest::mouseDClick(w->mediaPage()->volumeBrowser()->viewport(), Qt::LeftButton, {}, movieRow(name));
        QVERIFY(QTest::qWaitFor(
            [&] { return player->mediaPlayer() && player->mediaPlayer()->playbackState() == QMediaPlayer::PlayingState; },
            kWatchdogMs));
    }
    // The card stops answering while the movie plays: it plays on for two seconds, and no
    // request reaches the card. *hold: the longest hold of the event loop meanwhile.
    void playsOnWhileTheCardIsHeld(qint64 *hold)
    {
        MoviePlayer *player = w->mediaPage()->MoviePlayer1();
        m_mount->hold();
        const int heldBefore = m_mount->everHeld();
        LoopHold loop;
        QVERIFY(QTest::qWaitFor(
            [&] { return player->mediaPlayer()->position() >= 2000 || m_mount->overheld(); }, kWatchdogMs));
        QVERIFY(!m_mount->overheld());
        QCOMPARE(m_mount->everHeld(), heldBefore);
        QCOMPARE(player->mediaPlayer()->playbackState(), QMediaPlayer::PlayingState);
        *hold = loop.longestMs();
    }
    // A movie of 10 s on the card, made once; empty when it cannot be made.
    QString largeMovie()
    {
        const QString folder = m_mount->backing() + QStringLiteral("/Movies");
        const QString clip = folder + QStringLiteral("/large.avi");
        QDir().mkpath(folder);
        return QFileInfo::exists(clip) ? clip : test::makeClip(folder, QStringLiteral("large.avi"), 640, 480, 250);
    }
    // What descriptor fd of this process reads: a path, which ends in " (deleted)" for a
    // file that has no name (any more).
    static QString descriptorTarget(int fd)
    {
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        return length > 0 ? QFile::decodeName(QByteArray(target, int(length))) : QString();
    }
    // The movies' local copies: the descriptors this process holds of files without a name
    // in this computer's own temporary folder.
    static int localCopies()
    {
        const QString temp = QDir::tempPath() + u'/';
        int copies = 0;
        const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System);
        for (const QString &fd : fds) {
            const QString target = descriptorTarget(fd.toInt());
            copies += target.startsWith(temp) && target.endsWith(QLatin1String(" (deleted)"));
        }
        return copies;
    }
    // The operator's click on a row of the places list.
    void clickPlace(media::Place place)
    {
        ListBox *places = w->mediaPage()->placesListBox();
        const QRect rect = places->visualItemRect(places->row(int(place)));
        QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, rect.center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        m_mount = std::make_unique<test::TestMount>(m_dir.filePath(QStringLiteral("backing")),
            m_dir.filePath(QStringLiteral("card")));
        QVERIFY2(m_mount->mounted(), m_mount->reason().constData());
        QVERIFY(QDir(m_mount->backing()).mkpath(QStringLiteral("Clips")));
        QFile clip(m_mount->backing() + QStringLiteral("/Clips/a.mov"));
        QVERIFY(clip.open(QIODevice::WriteOnly) && clip.write(QByteArray(1000, 'x')) == 1000);
        clip.close();
        // A request held this long was waited on where nothing may wait: let through, it
        // makes overheld() true and the test fails instead of hanging.
        m_mount->setGuardTime(20000);
    }
    void cleanupTestCase()
    {
        if (m_mount)
            m_mount->release();
        delete m_app;
        m_mount.reset();
    }

    // The program starts, builds its main window and takes input while a mount does not
    // answer; Devices lists that volume as not answering and completes it once it answers.
    void startUpAndDevicesWithAStuckMount()
    {
        m_mount->hold();
        LoopHold loop;
        m_app = new App;
        m_app->start();
        if (m_app->hasAboutBox())
            QTest::mouseClick(m_app->aboutBox()->okButton, Qt::LeftButton);
        QTest::mouseClick(m_app->chooseBox()->kipraButton, Qt::LeftButton);
        w = m_app->window1();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(!m_mount->overheld());
        // The volumes have been asked; the one that does not answer is listed as such.
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isReadingVolumes(); }, kWatchdogMs));
        // The list gives up waiting after a while, which a loaded machine may reach before
        // the mount has been asked at all.
        QVERIFY(QTest::qWaitFor([this] { return m_mount->heldCount() > 0; }, kWatchdogMs));
        QTreeWidgetItem *row = mountRow();
        QVERIFY(row);
        QCOMPARE(row->text(VolumeBrowser::KindColumn), media::notAnsweringText());
        QVERIFY(!(row->flags() & Qt::ItemIsEnabled));
        const qint64 startHold = loop.longestMs();

        // Devices chosen meanwhile: listed again, the mount still not answering.
        LoopHold devicesLoop;
        clickPlace(media::Place::Desktop);
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isListing(); }, kWatchdogMs));
        clickPlace(media::Place::Devices);
        QVERIFY(w->mediaPage()->volumeBrowser()->isReadingVolumes());
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isReadingVolumes(); }, kWatchdogMs));
        row = mountRow();
        QVERIFY(row);
        QCOMPARE(row->text(VolumeBrowser::KindColumn), media::notAnsweringText());
        QVERIFY(w->mediaPage()->volumeBrowser()->topLevelItemCount() > 1); // the others answered
        const qint64 devicesHold = devicesLoop.longestMs();
        QVERIFY(!m_mount->overheld());

        // Once it answers, its row is completed in place.
        m_mount->release();
        QVERIFY(QTest::qWaitFor(
            [this] {
                QTreeWidgetItem *r = mountRow();
                return r && r->text(VolumeBrowser::KindColumn).isEmpty();
            },
            kWatchdogMs));
        row = mountRow();
        QCOMPARE(row->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QVERIFY(row->flags() & Qt::ItemIsEnabled);
        QVERIFY(!m_mount->overheld());
        qInfo("longest hold of the event loop: start-up %lld ms, Devices %lld ms", startHold, devicesHold);
    }

    // A folder on the stuck mount says it is being read, and another place can be chosen at
    // once; the stuck folder's late answer changes nothing.
    void folderOnAStuckMountCanBeLeft()
    {
        if (!w)
            QSKIP("the main window was not built");
        const QString stuck = m_mount->path() + QStringLiteral("/Clips");
        const QString desktop = source()->placeFolder(int(media::Place::Desktop));
        QVERIFY(QDir().mkpath(desktop));
        QFile mark(desktop + QStringLiteral("/mark.txt"));
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.close();
        w->projectState().contentFolderStr = stuck;

        m_dialogs.clear();
        m_mount->hold();
        const int heldBefore = m_mount->everHeld();
        LoopHold loop;
        clickPlace(media::Place::Contents);
        QVERIFY(w->mediaPage()->volumeBrowser()->isListing());
        QVERIFY(QTest::qWaitFor(
            [&] { return pathLine() == media::beingReadText(stuck) || m_mount->overheld(); }, kWatchdogMs));
        QVERIFY(!m_mount->overheld());
        QVERIFY(m_mount->everHeld() > heldBefore);
        QVERIFY(source()->progressWheel1()->isVisible());
        QVERIFY(w->mediaPage()->placesListBox()->isEnabled());

        clickPlace(media::Place::Desktop);
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isListing(); }, kWatchdogMs));
        QCOMPARE(pathLine(), QStringLiteral("Path: ") + desktop);
        QVERIFY(w->mediaPage()->volumeBrowser()->findItems(QStringLiteral("mark.txt"), Qt::MatchExactly).size() == 1);
        QVERIFY(w->mediaPage()->volumeBrowser()->isEnabled());
        QVERIFY(source()->progressWheel1()->isHidden());
        const qint64 hold = loop.longestMs();
        QVERIFY(!m_mount->overheld());

        // The stuck folder answers: its entries go nowhere.
        const int rows = w->mediaPage()->volumeBrowser()->topLevelItemCount();
        m_mount->release();
        QVERIFY(QTest::qWaitFor([this] { return m_mount->heldCount() == 0; }, kWatchdogMs));
        QCoreApplication::processEvents();
        QCOMPARE(w->mediaPage()->volumeBrowser()->topLevelItemCount(), rows);
        QCOMPARE(pathLine(), QStringLiteral("Path: ") + desktop);
        QCOMPARE(m_dialogs.texts(), QStringList());
        w->projectState().contentFolderStr.clear();
        qInfo("longest hold of the event loop: folder on the stuck mount %lld ms", hold);
    }

    // The preview looks at a file whose mount stopped answering since it was listed off the
    // GUI thread: the window answers, and another place can be chosen meanwhile.
    void previewOfAFileOnAStuckMount()
    {
        if (!w)
            QSKIP("the main window was not built");
        w->projectState().contentFolderStr = m_mount->path() + QStringLiteral("/Clips");
        clickPlace(media::Place::Contents);
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isListing(); }, kWatchdogMs));
        QTreeWidgetItem *row = w->mediaPage()->volumeBrowser()->findItems(QStringLiteral("a.mov"), Qt::MatchExactly).value(0);
        QVERIFY(row);
        const QPoint at = w->mediaPage()->volumeBrowser()->visualItemRect(row).center();

        m_mount->hold();
        LoopHold loop;
        QTest::mouseClick(w->mediaPage()->volumeBrowser()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w->mediaPage()->volumeBrowser()->currentRow(), row);
        QVERIFY(QTest::qWaitFor([this] { return m_mount->heldCount() > 0 || m_mount->overheld(); }, kWatchdogMs));
        QVERIFY(!m_mount->overheld());
        QCOMPARE(w->mediaPage()->MoviePlayer1()->state(), MoviePlayer::State::Checking);

        clickPlace(media::Place::Desktop);
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isListing(); }, kWatchdogMs));
        QCOMPARE(pathLine(), QStringLiteral("Path: ") + source()->placeFolder(int(media::Place::Desktop)));
        const qint64 hold = loop.longestMs();
        QVERIFY(!m_mount->overheld());

        w->stopmovie();
        m_mount->release();
        QVERIFY(QTest::qWaitFor([this] { return m_mount->heldCount() == 0; }, kWatchdogMs));
        QCoreApplication::processEvents();
        QCOMPARE(w->mediaPage()->MoviePlayer1()->state(), MoviePlayer::State::Empty);
        QVERIFY(!m_mount->overheld());
        w->projectState().contentFolderStr.clear();
        qInfo("longest hold of the event loop: preview of a file on the stuck mount %lld ms", hold);
    }

    // A movie on a card that answers slowly, chosen after another was previewed: at once,
    // before its card has answered anything, the Preview group says what it does with the
    // file chosen and shows nothing of the one before (its name, size and aspect gone,
    // Detail disabled); and so it stays while the card keeps the read waiting.
    void previewSaysAtOnceWhatItReads()
    {
        if (!w)
            QSKIP("the main window was not built");
        if (!test::haveGstreamer())
            QSKIP("GStreamer's command-line tool is missing");
        const QString folder = m_mount->backing() + QStringLiteral("/Movies");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!test::makeClip(folder, QStringLiteral("shown.avi"), 320, 240, 25).isEmpty());
        QFile slow(folder + QStringLiteral("/slow.mp4"));
        QVERIFY(slow.open(QIODevice::WriteOnly) && slow.write(QByteArray(4 << 20, '\0')) == 4 << 20);
        slow.close();
        listMovies();
        PreviewGroup *preview = w->mediaPage()->previewGroup();
        MoviePlayer *player = w->mediaPage()->MoviePlayer1();
        auto *picture = player->findChild<QLabel *>(QStringLiteral("moviePictureText"));
        QVERIFY(picture);

        QSignalSpy shown(preview, &PreviewGroup::previewShown);
        QTest::mouseClick(w->mediaPage()->volumeBrowser()->viewport(), Qt::LeftButton, {},
            movieRow(QStringLiteral("shown.avi")));
        QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty(); }, kWatchdogMs));
        QCOMPARE(preview->FileNameText()->text(), QStringLiteral("File Name: shown.avi"));
        QCOMPARE(preview->txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 320 x 240 pixels"));
        QVERIFY(preview->detailPushButton()->isEnabled());

        // Every request for the new file waits at the card, which thus answers nothing of it.
        m_mount->holdOnly("slow.mp4");
        const int heldBefore = m_mount->everHeld();
        QTest::mouseClick(w->mediaPage()->volumeBrowser()->viewport(), Qt::LeftButton, {},
            movieRow(QStringLiteral("slow.mp4")));
        const auto showsTheNewFile = [&] {
            QCOMPARE(picture->text(), QStringLiteral("Reading slow.mp4\u2026"));
            QVERIFY(picture->isVisibleTo(player));
            QCOMPARE(preview->FileNameText()->text(), QStringLiteral("File Name: "));
            QCOMPARE(preview->txtResolution()->text(), QStringLiteral("Resolution ( W x H ): "));
            QCOMPARE(preview->txtAspectRatio()->text(), QStringLiteral("Aspect Ratio: "));
            QCOMPARE(preview->DurationText()->text(), QStringLiteral("Duration: "));
            QVERIFY(!preview->detailPushButton()->isEnabled());
        };
        showsTheNewFile();
        if (QTest::currentTestFailed())
            return;
        // The file's look-up reaches the card and waits there: the group says the same.
        QVERIFY(QTest::qWaitFor([&] { return m_mount->everHeld() > heldBefore || m_mount->overheld(); }, kWatchdogMs));
        QVERIFY(!m_mount->overheld());
        QCoreApplication::processEvents();
        showsTheNewFile();
        if (QTest::currentTestFailed())
            return;

        w->stopmovie();
        m_mount->release();
        QVERIFY(QTest::qWaitFor([this] { return m_mount->heldCount() == 0; }, kWatchdogMs));
        QVERIFY(!m_mount->overheld());
        w->projectState().contentFolderStr.clear();
    }

    // The details tool run on a file of the stuck mount waits there, where even a kill
    // waits: its runner ends all the same (as at the program's end) and leaves it waiting.
    void detailsToolOnAStuckMountIsLeft()
    {
        if (!QFileInfo(QStringLiteral("/bin/cat")).isExecutable())
            QSKIP("/bin/cat is missing");
        m_mount->hold();
        auto runner = std::make_unique<media::MediaInfoRunner>();
        runner->setProgram(QStringLiteral("/bin/cat")); // reads the file as the tool would
        runner->request(m_mount->path() + QStringLiteral("/Clips/a.mov"));
        QVERIFY(QTest::qWaitFor([this] { return m_mount->heldCount() > 0 || m_mount->overheld(); }, kWatchdogMs));
        runner.reset();
        QVERIFY(!m_mount->overheld());
        QVERIFY(m_mount->heldCount() > 0); // the tool still waits, and nothing waited for it
        m_mount->release();
        QVERIFY(QTest::qWaitFor([this] { return m_mount->heldCount() == 0; }, kWatchdogMs));
    }

    // The media details saved as a text file into a folder of the stuck mount: the report is
    // written off the window's thread, which goes on and tells nothing yet; once the mount
    // answers, "File save completed." and the file holds the report. A card that refuses the
    // write says so with the file's name and the reason, from the event loop as well.
    void detailsSavedOnAStuckMount_data()
    {
        QTest::addColumn<int>("refused"); // the error the card gives the file's writes (0: none)
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("reason");
        QTest::newRow("saved") << 0 << "File save completed." << QString();
        QTest::newRow("refused") << EIO << "The file ( details.txt ) could not be saved."
                                 << "Input/output error";
    }
    void detailsSavedOnAStuckMount()
    {
        QFETCH(int, refused);
        QFETCH(QString, told);
        QFETCH(QString, reason);
        const QByteArray report("General\nComplete name : /media/a.mov\nFormat : QuickTime\n");
        mediaInfoWin window(nullptr);
        window.setReport(report);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString saved = m_mount->backing() + QStringLiteral("/Clips/details.txt");
        QFile::remove(saved);
        m_mount->setRule([refused](const test::TestMount::Request &request) {
            return request.op == test::TestMount::Op::Write ? -refused : 0;
        });
        const auto noRule = qScopeGuard([this] { m_mount->setRule({}); });
        m_dialogs.clear();
        m_dialogs.setNextFileName(m_mount->path() + QStringLiteral("/Clips/details.txt"));

        m_mount->hold();
        LoopHold loop;
        QTest::mouseClick(window.saveTextButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return m_mount->heldCount() > 0 || m_mount->overheld(); }, kWatchdogMs));
        QVERIFY2(!m_mount->overheld(), "the window's thread waited on the mount");
        // The window goes on: a row of the report is selected by a click.
        ListBox *list = window.infoListbox();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->row(1)).center());
        QVERIFY(list->selected(1));
        QVERIFY(m_dialogs.texts().isEmpty());
        qInfo("longest hold of the event loop: details saved on the stuck mount %lld ms", loop.longestMs());

        m_mount->release();
        QVERIFY(QTest::qWaitFor([this] { return !m_dialogs.texts().isEmpty(); }, kWatchdogMs));
        QCOMPARE(m_dialogs.texts(), QStringList { told });
        QCOMPARE(m_dialogs.shown().constLast().informative, reason);
        QVERIFY(!m_mount->overheld());
        if (refused)
            QVERIFY(!QFileInfo::exists(saved));
        else
            QCOMPARE(readWholeFile(saved).value_or(QByteArray()), report);
    }

    // A local folder that holds the stuck mount lists its other entries at once, in name
    // order, the mount in its place as not answering; once it answers, its row is completed
    // there.
    void localFolderHoldingAStuckMount()
    {
        if (!w)
            QSKIP("the main window was not built");
        const QString local = m_dir.path(); // holds "backing", and "card" where the mount is
        for (const char *name : { "T10.mov", "T2.mov" }) {
            QFile file(m_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        w->projectState().contentFolderStr = local;
        clickPlace(media::Place::Desktop); // Contents is chosen anew
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isListing(); }, kWatchdogMs));
        const auto names = [this] {
            QStringList list;
            for (int r = 0; r < w->mediaPage()->volumeBrowser()->topLevelItemCount(); ++r)
                list << w->mediaPage()->volumeBrowser()->topLevelItem(r)->text(VolumeBrowser::NameColumn);
            return list;
        };
        const QStringList inOrder { "backing", "card", "T2.mov", "T10.mov" };

        m_mount->hold();
        const int heldBefore = m_mount->everHeld();
        LoopHold loop;
        clickPlace(media::Place::Contents);
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isListing() || m_mount->overheld(); }, kWatchdogMs));
        QVERIFY(!m_mount->overheld());
        // The mount was asked, and has not answered.
        QVERIFY(QTest::qWaitFor([&] { return m_mount->everHeld() > heldBefore; }, kWatchdogMs));
        QCOMPARE(names(), inOrder);
        QTreeWidgetItem *row = mountRow();
        QVERIFY(row);
        QCOMPARE(row->text(VolumeBrowser::KindColumn), media::notAnsweringText());
        QVERIFY(!(row->flags() & Qt::ItemIsEnabled));
        QCOMPARE(w->mediaPage()->volumeBrowser()->findItems(QStringLiteral("T2.mov"), Qt::MatchExactly).value(0)->text(
                     VolumeBrowser::KindColumn),
            QStringLiteral("Document"));
        QVERIFY(w->mediaPage()->volumeBrowser()->isEnabled() && w->mediaPage()->placesListBox()->isEnabled());
        QCOMPARE(pathLine(), QStringLiteral("Path: ") + local);
        const qint64 hold = loop.longestMs();

        m_mount->release();
        QVERIFY(QTest::qWaitFor(
            [this] {
                QTreeWidgetItem *r = mountRow();
                return r && r->text(VolumeBrowser::KindColumn) == QStringLiteral("Folder");
            },
            kWatchdogMs));
        row = mountRow();
        QVERIFY(row->flags() & Qt::ItemIsEnabled);
        QCOMPARE(row->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QCOMPARE(names(), inOrder);
        QVERIFY(!m_mount->overheld());
        w->projectState().contentFolderStr.clear();
        qInfo("longest hold of the event loop: local folder holding the stuck mount %lld ms", hold);
    }

    // A movie on the card plays on after the card stops answering: nothing of its playing
    // reaches the card. A movie whose card stops answering while it is being opened gives
    // no movie: the picture says that the file cannot be read, and the preview is closed at
    // once, the read left to the card.
    void movieWhoseCardStopsAnswering()
    {
        if (!w)
            QSKIP("the main window was not built");
        if (!test::haveGstreamer())
            QSKIP("GStreamer's command-line tool is missing");
        const QString movies = m_mount->backing() + QStringLiteral("/Movies");
        QVERIFY(QDir().mkpath(movies));
        QVERIFY(!test::makeClip(movies, QStringLiteral("first.avi"), 640, 480, 250).isEmpty());
        QVERIFY(!test::makeClip(movies, QStringLiteral("second.avi"), 320, 240, 50).isEmpty());
        listMovies();
        MoviePlayer *player = w->mediaPage()->MoviePlayer1();

        // Chosen and played while the card answers.
        playMovie(QStringLiteral("first.avi"));
        if (QTest::currentTestFailed())
            return;
        qint64 playHold = 0;
        playsOnWhileTheCardIsHeld(&playHold);
        if (QTest::currentTestFailed())
            return;

        // Chosen while the card does not answer: looked at (let through a request at a
        // time), then its data read, which waits on the card.
        QSignalSpy cannotRead(player, &MoviePlayer::cannotRead);
        QElapsedTimer clickClock;
        clickClock.start();
        QTest::mouseClick(w->mediaPage()->volumeBrowser()->viewport(), Qt::LeftButton, {}, movieRow(QStringLiteral("second.avi")));
        const qint64 clickMs = clickClock.elapsed();
        LoopHold checkLoop;
        qint64 passingMs = 0; // the test's own waits for the requests it lets through
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (m_mount->heldCount() > 0 && player->state() == MoviePlayer::State::Checking) {
                    QElapsedTimer passing;
                    passing.start();
                    m_mount->passHeld();
                    passingMs = qMax(passingMs, passing.elapsed());
                }
                return player->state() != MoviePlayer::State::Checking || m_mount->overheld();
            },
            kWatchdogMs));
        QCOMPARE(player->state(), MoviePlayer::State::Waiting);
        const qint64 checkHold = checkLoop.longestMs();
        LoopHold readLoop;
        QVERIFY(QTest::qWaitFor([&] { return !cannotRead.isEmpty() || m_mount->overheld(); }, kWatchdogMs));
        QVERIFY(!m_mount->overheld());
        QVERIFY(m_mount->heldCount() > 0); // the read still waits on the card
        QCOMPARE(player->state(), MoviePlayer::State::Empty);
        QStringList shown;
        for (const QLabel *label : player->findChildren<QLabel *>())
            shown << label->text();
        QVERIFY2(shown.contains(media::cannotReadMovieText()), qPrintable(shown.join(QLatin1Char('|'))));
        QCOMPARE(w->mediaPage()->previewGroup()->FileNameText()->text(), media::fileNameLabel());
        const qint64 readHold = readLoop.longestMs();

        // The preview is closed at once; the read is left waiting, counted.
        w->stopmovie();
        for (const QLabel *label : player->findChildren<QLabel *>())
            QVERIFY(label->text() != media::cannotReadMovieText());
        QVERIFY(mediumThreadsRunning() >= 1);
        QVERIFY(m_mount->heldCount() > 0);
        QVERIFY(!m_mount->overheld());
        m_mount->release();
        QVERIFY(QTest::qWaitFor([this] { return m_mount->heldCount() == 0; }, kWatchdogMs));
        w->projectState().contentFolderStr.clear();
        qInfo("longest hold of the event loop: movie playing %lld ms; the next movie chosen %lld ms, looked at "
              "%lld ms (of which the test's own passing of held requests %lld ms), its data being read %lld ms",
            playHold, clickMs, checkHold, passingMs, readHold);
    }

    // A movie larger than the memory limit is played from a local copy made off the GUI
    // thread: it plays on after its card stops answering, nothing of its playing reaching
    // the card, and the copy is removed when the preview ends.
    void largeMovieIsPlayedFromALocalCopy()
    {
        if (!w)
            QSKIP("the main window was not built");
        if (!test::haveGstreamer())
            QSKIP("GStreamer's command-line tool is missing");
        MoviePlayer *player = w->mediaPage()->MoviePlayer1();
        constexpr qint64 limit = 64 * 1024;
        const QString clip = largeMovie();
        QVERIFY(!clip.isEmpty());
        const qint64 size = QFileInfo(clip).size();
        QVERIFY(size > limit);
        player->setMemoryLimit(limit);
        const auto restore = qScopeGuard([player] { player->setMemoryLimit(MoviePlayer::memoryLimit); });
        listMovies();
        const int copiesBefore = localCopies();

        playMovie(QStringLiteral("large.avi"));
        if (QTest::currentTestFailed())
            return;
        // An unnamed file of this computer's own temporary folder, never in the home.
        const int copy = player->localCopy();
        QVERIFY(copy >= 0);
        const QString target = descriptorTarget(copy);
        QVERIFY2(target.startsWith(QDir::tempPath() + u'/') && target.endsWith(QLatin1String(" (deleted)")),
            qPrintable(target));
        struct stat copied {};
        QCOMPARE(::fstat(copy, &copied), 0);
        QCOMPARE(qint64(copied.st_size), size);
        QCOMPARE(localCopies(), copiesBefore + 1);

        // The card stops answering: the movie plays on, and nothing reaches the card.
        qint64 playHold = 0;
        playsOnWhileTheCardIsHeld(&playHold);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(player->localCopy(), copy);

        // The preview ends: the copy goes with its player.
        w->stopmovie();
        QVERIFY(QTest::qWaitFor([&] { return localCopies() == copiesBefore; }, kWatchdogMs));
        QCOMPARE(player->localCopy(), -1);
        QVERIFY(!m_mount->overheld());
        m_mount->release();
        w->projectState().contentFolderStr.clear();
        qInfo("longest hold of the event loop: movie of a local copy playing %lld ms", playHold);
    }

    // A movie larger than the memory limit whose copy finds no room on this computer gives
    // no movie; the picture says why, and no part of the copy is left.
    void largeMovieWithNoRoomForItsCopy()
    {
        if (!w)
            QSKIP("the main window was not built");
        if (!test::haveGstreamer())
            QSKIP("GStreamer's command-line tool is missing");
        MoviePlayer *player = w->mediaPage()->MoviePlayer1();
        const QString clip = largeMovie();
        QVERIFY(!clip.isEmpty());
        constexpr qint64 room = 128 * 1024;
        QVERIFY(QFileInfo(clip).size() > 2 * room);
        player->setMemoryLimit(room / 2);
        const auto restore = qScopeGuard([player] { player->setMemoryLimit(MoviePlayer::memoryLimit); });
        // This computer's temporary folder, where the copy goes, is a small file system.
        test::SmallTmpfs full(m_dir.filePath(QStringLiteral("small-temp")));
        if (!full.mounted())
            QSKIP(full.reason().constData());
        QVERIFY(full.fillLeaving(room));
        const QByteArray temp = qgetenv("TMPDIR");
        const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(full.path()));
        const auto restoreTemp = qScopeGuard([&] {
            if (hadTemp)
                qputenv("TMPDIR", temp);
            else
                qunsetenv("TMPDIR");
        });
        QCOMPARE(QDir::tempPath(), QDir(full.path()).absolutePath());
        listMovies();

        QSignalSpy failed(player, &MoviePlayer::failed);
        QTest::mouseClick(w->mediaPage()->volumeBrowser()->viewport(), Qt::LeftButton, {}, movieRow(QStringLiteral("large.avi")));
        QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty(); }, kWatchdogMs));
        QCOMPARE(player->state(), MoviePlayer::State::Empty);
        QStringList shown;
        for (const QLabel *label : player->findChildren<QLabel *>())
            shown << label->text();
        QVERIFY2(shown.contains(media::cannotCopyMovieText(qt_error_string(ENOSPC))),
            qPrintable(shown.join(QLatin1Char('|'))));
        // The part written goes with the read's end.
        QVERIFY(QTest::qWaitFor([] { return localCopies() == 0; }, kWatchdogMs));
        w->stopmovie();
        w->projectState().contentFolderStr.clear();
    }

    // Quit while threads still wait on the mount: the window closes and the program's
    // objects end without waiting for them; they are known as such, so that the program's
    // end leaves them to the system too.
    void quitWhileTheMountDoesNotAnswer()
    {
        if (!w)
            QSKIP("the main window was not built");
        m_mount->hold();
        const int heldBefore = m_mount->everHeld();
        w->projectState().contentFolderStr = m_mount->path() + QStringLiteral("/Clips");
        clickPlace(media::Place::Devices);
        QVERIFY(QTest::qWaitFor([this] { return !w->mediaPage()->volumeBrowser()->isReadingVolumes(); }, kWatchdogMs));
        clickPlace(media::Place::Contents);
        QVERIFY(QTest::qWaitFor(
            [&] { return m_mount->everHeld() >= heldBefore + 2 || m_mount->overheld(); }, kWatchdogMs));
        QVERIFY(!m_mount->overheld());
        QVERIFY(mediumThreadsRunning() >= 2);

        LoopHold loop;
        QPointer<Window1> window = w;
        m_app->_FileQuit_Action();
        QVERIFY(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, kWatchdogMs));
        delete m_app;
        m_app = nullptr;
        w = nullptr;
        QVERIFY(m_mount->heldCount() > 0); // still waiting, and nothing waited for them
        QVERIFY(mediumThreadsRunning() >= 2);
        QVERIFY(!m_mount->overheld());
        qInfo("longest hold of the event loop: quit %lld ms", loop.longestMs());
    }
};

MARLOW2_GUI_TEST_MAIN(TestStuckMedia)
#include "tst_stuckmedia.moc"
