// The media browser and preview inside the main window: layout after opening, the preview
// fit on resizing, the track list's preview and the shell's calls of stopmovie.

#include "app/aboutbox.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "media/mediapage.h"
#include "media/movieplayer.h"
#include "media/previewgroup.h"
#include "media/progresswheel.h"
#include "media/sourcegroup.h"
#include "media/volumebrowser.h"
#include "mediafixtures.h"
#include "recordingbackend.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace marlow2;

// One App, made in initTestCase, is shared by every test, and Qt Test runs the slots in the order
// they are declared. Later tests depend on what earlier ones leave behind: laidOutAfterOpening
// expects the 1000 x 600 frame, fitFollowsTheWindow restores that height, and the tests that
// preview a movie stop it at their end.
class TestMediaPage : public QObject
{
    Q_OBJECT
private:
    // Made first, ended last: a freeze anywhere in the run is reported with its stacks.
    ScriptedDialogs m_dialogs;
    // Made in initTestCase and deleted in cleanupTestCase. w is only read from it and is never
    // deleted here.
    App *m_app = nullptr;
    Window1 *w = nullptr;

    // A control's rectangle in window coordinates.
    QRect windowRect(const QWidget *control) const
    {
        // Only the top-left corner is mapped, from the control to the window's frame, so the
        // expected rectangles below do not depend on the control's parents. For example, a control
        // 15 pixels into a group whose left edge is at 597 in the frame gets a left of 612.
        return QRect(control->mapTo(w->frame(), QPoint(0, 0)), control->size());
    }
    // Reached through w, so it can be used only after initTestCase has set w.
    PreviewGroup *preview() const { return w->mediaPage()->previewGroup(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Starts the application and then answers its opening boxes as a user would: first the
        // about box when there is one, then the choose box's kipraButton.
        m_app = new App;
        m_app->start();
        if (m_app->hasAboutBox())
            m_app->aboutBox()->okButton->click();
        m_app->chooseBox()->kipraButton->click();
        w = m_app->window1();
        // Waits until the window is shown, so no test measures a window that is not yet on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // QTRY_COMPARE retries until the layout settles. Every rectangle in laidOutAfterOpening is
        // measured against this 1000-pixel frame.
        QTRY_COMPARE(w->frame()->width(), 1000);
    }
    void cleanupTestCase() { delete m_app; }

    // A media details tool that cannot run, or whose report cannot be taken, is reported
    // with its reason, also while the details window is closed. The message opens from the
    // event loop once the tool's signal has been handled, never inside it: a modal box
    // there would run the tool's events under the slot that is handling one.
    void failedDetailsAreReported_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the tool cannot start")
            << "no-such-tool" << false << "The media information tool could not be started.";
        // The clip is 64 KB, far above the 1024-byte report limit that is set below.
        QTest::newRow("the report is too long") << "/bin/cat" << false << "The report is too long.";
        // The row hands over the bare name clip.mov instead of the full path.
        QTest::newRow("the path is not absolute") << "/bin/cat" << true << "The path is not absolute.";
    }
    void failedDetailsAreReported()
    {
        QFETCH(QString, program);
        QFETCH(bool, relative);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("clip.mov"));
        QFile file(clip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Any 64 KB of data serves here: the rows differ in the tool and the path, not in the
        // clip's content.
        QVERIFY(file.write(QByteArray(64 * 1024, 'x')) > 0);
        file.close();
        media::MediaInfoRunner *runner = preview()->mediaInfoRunner();
        // With the details window closed, the failure can reach the user only through the message
        // box.
        preview()->closeMediaDetails();
        runner->setProgram(program.startsWith(QLatin1Char('/')) ? program : dir.filePath(program));
        // 1024 bytes is smaller than the 64 KB clip. The limit is reset at the end for the tests
        // that follow.
        runner->setMaxReportSize(1024);
        // Emptied first, so the texts compared below come from this run only.
        m_dialogs.clear();
        int failures = 0;
        bool shownInsideTheSignal = false;
        // Runs after the handlers that were connected to failed before it. If a message box is
        // already recorded by then, it was opened while the signal was being handled.
        const QMetaObject::Connection watch = connect(runner, &media::MediaInfoRunner::failed, this, [&] {
            ++failures;
            shownInsideTheSignal = shownInsideTheSignal || !m_dialogs.shown().isEmpty();
        });
        preview()->createMediaDetailFile(relative ? QStringLiteral("clip.mov") : clip);
        // QTRY waits, because the message opens from the event loop after the signal. The whole
        // list must hold exactly this one text.
        QTRY_COMPARE(m_dialogs.texts(), QStringList { "The details of \"clip.mov\" could not be read." });
        disconnect(watch);
        // Exactly one failure per attempt.
        QCOMPARE(failures, 1);
        QVERIFY(!shownInsideTheSignal);
        // The reason is the message's informative text, kept apart from the main line compared
        // above.
        QCOMPARE(m_dialogs.shown().constFirst().informative, reason);
        // Reset to an empty program and to a limit of 16 << 20 = 16,777,216 bytes for the later
        // tests.
        runner->setProgram(QString());
        runner->setMaxReportSize(qint64(16) << 20);
        m_dialogs.clear();
    }

    // Every expected rectangle is in frame coordinates at the 1000 x 600 frame. Any change to the
    // page's layout changes them, and they must then be measured again.
    void laidOutAfterOpening()
    {
        QCOMPARE(w->frame()->size(), QSize(1000, 600));
        QCOMPARE(windowRect(w->group(QStringLiteral("GroupBox1"))), QRect(597, 233, 395, 343));
        QCOMPARE(windowRect(w->mediaPage()->autoFilePreviewCheckBox()).left(), 850);
        QCOMPARE(windowRect(w->mediaPage()->detailPushButton()).left(), 905);
        QCOMPARE(windowRect(w->group(QStringLiteral("GroupBox15"))).width(), 983);
        QCOMPARE(windowRect(w->mediaPage()->volumeBrowser()), QRect(146, 32, 839, 192));
        QCOMPARE(windowRect(w->mediaPage()->placesListBox()), QRect(17, 32, 124, 192));
        QCOMPARE(windowRect(w->mediaPage()->sourceGroup()->fileFullpathText()), QRect(146, 8, 821, 18));
        QCOMPARE(windowRect(w->mediaPage()->sourceGroup()->progressWheel1()), QRect(966, 7, 16, 16));
        QCOMPARE(windowRect(preview()->FileNameText()), QRect(612, 273, 368, 20));
        QCOMPARE(windowRect(preview()->txtResolution()), QRect(612, 290, 277, 20));
        // Idle, fitted into the 377 x 220 preview area; the lists usable with the new playlist.
        QCOMPARE(w->mediaState().aspectRatio, 0.5625);
        QVERIFY(w->mediaState().meIfWinOnOff);
        QCOMPARE(windowRect(w->mediaPage()->MoviePlayer1()), QRect(612, 347, 365, 220));
        QVERIFY(!w->mediaPage()->detailPushButton()->isEnabled());
        QVERIFY(w->mediaPage()->autoFilePreviewCheckBox()->isChecked());
        QVERIFY(w->mediaPage()->placesListBox()->isEnabled() && w->mediaPage()->volumeBrowser()->isEnabled());
        // -1: no place has been chosen yet.
        QCOMPARE(w->mediaPage()->placesListBox()->listIndex(), -1);
        QCOMPARE(w->mediaPage()->placesListBox()->rowCount(), 7);
    }

    // The box is saved unchecked and then checked by hand before reloading, so the reload must
    // bring back the saved value rather than keep the live one. The second round does the same
    // with the value reversed, and it leaves the box checked for trackListPreviewAndStop.
    void autoPreviewIsKeptInTheOptions()
    {
        w->mediaPage()->autoFilePreviewCheckBox()->setChecked(false);
        w->saveDatFile(QStringLiteral("options.dat"));
        w->mediaPage()->autoFilePreviewCheckBox()->setChecked(true);
        w->openDatFile(QStringLiteral("options.dat"));
        QVERIFY(!w->mediaPage()->autoFilePreviewCheckBox()->isChecked());
        w->mediaPage()->autoFilePreviewCheckBox()->setChecked(true);
        w->saveDatFile(QStringLiteral("options.dat"));
        w->openDatFile(QStringLiteral("options.dat"));
        QVERIFY(w->mediaPage()->autoFilePreviewCheckBox()->isChecked());
    }

    void fitFollowsTheWindow()
    {
        // The resize is carried out through the event loop, hence the QTRY checks that follow.
        w->resize(w->width(), w->height() + 400);
        QTRY_COMPARE(w->frame()->height(), 1000);
        // 377 x 227 is the fit test's 16:9 row at 1000 x 1000.
        QTRY_COMPARE(w->mediaPage()->MoviePlayer1()->size(), QSize(377, 227));
        // The group grows by exactly the 400 pixels: 343 + 400 = 743.
        QCOMPARE(windowRect(w->group(QStringLiteral("GroupBox1"))).height(), 743);
        // Shrinking back restores 365 x 220, which later tests expect.
        w->resize(w->width(), w->height() - 400);
        QTRY_COMPARE(w->mediaPage()->MoviePlayer1()->size(), QSize(365, 220));
    }

    // A double-click on a movie's row in the file browser plays the movie: chosen by the
    // double-click itself, chosen and previewed before, or chosen before and still opening
    // when the double-click lands (its data held back until then). The play asked while
    // the movie opens is carried out once it has loaded.
    void doubleClickPlaysTheMovie_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("a row not chosen before") << QString();
        QTest::newRow("the row previewed") << QStringLiteral("previewed");
        QTest::newRow("the row still opening") << QStringLiteral("opening");
    }
    void doubleClickPlaysTheMovie()
    {
        QFETCH(QString, before);
        // The clip is made at test time, so without GStreamer there is nothing to play.
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        QTemporaryDir dir;
        // 50 frames at 25 per second with sound: a two-second WebM clip.
        QVERIFY(!test::makeClip(dir.path(), QStringLiteral("played.webm"), 320, 200, 50, true).isEmpty());
        // Installed before anything is opened, so the engine made for this movie records its
        // requests. The destructor removes the engine maker when the test ends.
        test::RecordingBackend backend;
        VolumeBrowser *browser = w->mediaPage()->volumeBrowser();
        browser->listFolder(dir.path());
        // The folder is listed in the background, so the row is looked for only once the listing
        // is done.
        QTRY_VERIFY(!browser->isListing());
        QTreeWidgetItem *row = browser->findItems(QStringLiteral("played.webm"), Qt::MatchExactly).value(0);
        QVERIFY(row);
        const QPoint at = browser->visualItemRect(row).center();
        MoviePlayer *player = w->mediaPage()->MoviePlayer1();
        QSignalSpy shown(preview(), &PreviewGroup::previewShown);

        if (before == QStringLiteral("previewed")) {
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
            // In the previewed row, the preview must already be shown before the double-click.
            QVERIFY(shown.wait(60000));
            QVERIFY(player->hasMovie());
        } else if (before == QStringLiteral("opening")) {
            // The clip's data is held back, so the player stays in Settling, with the file
            // opening, until release() below.
            backend.holdNext();
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
            QTRY_COMPARE_WITH_TIMEOUT(player->state(), MoviePlayer::State::Settling, 60000);
            QVERIFY(backend.holding());
        }
        // What the multimedia player of the movie does from the double-click on.
        QList<QMediaPlayer::PlaybackState> states;
        // A QPointer, because the multimedia player may be destroyed while the test waits.
        QPointer<QMediaPlayer> media;
        // Connects to each new multimedia player the movie player takes, then reports whether a
        // playing state has been seen on any of them. Because qWaitFor polls it, a player made
        // after the double-click is followed as well.
        auto follow = [&] {
            if (player->mediaPlayer() && player->mediaPlayer() != media) {
                media = player->mediaPlayer();
                connect(media, &QMediaPlayer::playbackStateChanged, &backend,
                    [&states](QMediaPlayer::PlaybackState state) { states << state; });
            }
            return states.contains(QMediaPlayer::PlayingState);
        };
        // Connects to the current player now, so its first state change after the double-click is
        // not missed.
        follow();
        // As the window system gives a double-click: press, release, double-click, release.
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(browser->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(browser->viewport(), Qt::LeftButton, {}, at);
        // The double-click must leave the same row current.
        QCOMPARE(browser->currentRow(), row);
        if (before == QStringLiteral("opening")) {
            // While the data is held back, playing must not start: the play request waits for the
            // load.
            QVERIFY(!follow());
            QVERIFY(backend.holding());
            backend.release();
        }
        // The 60 s only bounds slow machines.
        QVERIFY(QTest::qWaitFor(follow, 60000));
        QCOMPARE(preview()->FileNameText()->text(), QStringLiteral("File Name: played.webm"));
        // The player that reached the playing state is still the current one.
        QCOMPARE(player->mediaPlayer(), media.data());
        // No request reached the multimedia player while it was opening the file.
        QCOMPARE(backend.whileOpening, QStringList());
        // Stops the movie, so the next test starts with an idle preview.
        w->stopmovie();
    }

    void trackListPreviewAndStop()
    {
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        QTemporaryDir dir;
        // 50 frames at 25 per second, without sound: two seconds, which matches the duration text
        // checked below.
        const QString clip = test::makeClip(dir.path(), QStringLiteral("tenth.webm"), 320, 200, 50);
        QVERIFY(!clip.isEmpty());
        QSignalSpy shown(preview(), &PreviewGroup::previewShown);

        // The fourth field is the clip's full path. The returned index selects the row.
        const int row
            = w->trackListbox()->addRow({ QStringLiteral("1"), QStringLiteral("tenth.webm"), QString(), clip });
        w->trackListbox()->setListIndex(row);
        w->filePreview();
        QVERIFY(shown.wait(60000));
        // 200 / 320 = 0.625, which the track list names 8:5. At 1000 x 600 it fits into 330 x 220,
        // as in the fit test's 16:10 row.
        QCOMPARE(preview()->txtAspectRatio()->text(), QStringLiteral("Aspect Ratio: 8:5"));
        QCOMPARE(
            preview()->txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 320 x 200 pixels"));
        QCOMPARE(w->mediaState().aspectRatio, 0.625);
        QCOMPARE(w->mediaPage()->MoviePlayer1()->size(), QSize(330, 220));
        QVERIFY(w->mediaPage()->detailPushButton()->isEnabled());

        // Leaving the page puts the preview to rest.
        w->Toolbar1_Action(w->toolbar()->scheduleItem());
        // Leaving the page empties the texts and sets the ratio back to the idle 16:9 value with
        // its 365 x 220 size.
        QCOMPARE(preview()->FileNameText()->text(), QStringLiteral("File Name: "));
        QCOMPARE(w->mediaState().aspectRatio, 0.5625);
        QCOMPARE(w->mediaPage()->MoviePlayer1()->size(), QSize(365, 220));
        QVERIFY(!w->mediaPage()->detailPushButton()->isEnabled());
        // Controller is 0 after leaving the page and 2 after coming back to the playlist. QTRY is
        // used because the change arrives through the event loop.
        QTRY_COMPARE(w->mediaPage()->MoviePlayer1()->Controller(), 0);
        w->Toolbar1_Action(w->toolbar()->editPlaylistItem());
        QTRY_COMPARE(w->mediaPage()->MoviePlayer1()->Controller(), 2);

        // Clicking "Auto File Preview" off and on: idle, then the selected track again.
        QTest::mouseClick(w->mediaPage()->autoFilePreviewCheckBox(), Qt::LeftButton, {}, QPoint(5, 7));
        QVERIFY(!w->mediaPage()->autoFilePreviewCheckBox()->isChecked());
        // Turned off, the preview is emptied at once.
        QCOMPARE(preview()->DurationText()->text(), QStringLiteral("Duration: "));
        QTest::mouseClick(w->mediaPage()->autoFilePreviewCheckBox(), Qt::LeftButton, {}, QPoint(5, 7));
        // Turned on again, the selected track is previewed anew, and its two seconds read
        // 0h:0m:2s.
        QVERIFY(shown.wait(60000));
        QCOMPARE(preview()->DurationText()->text(), QStringLiteral("Duration: 0h:0m:2s"));
        // Clears the row and stops the movie for the tests that follow.
        w->trackListbox()->deleteAllRows();
        w->stopmovie();
    }
};

MARLOW2_GUI_TEST_MAIN(TestMediaPage)
#include "tst_mediapage.moc"
