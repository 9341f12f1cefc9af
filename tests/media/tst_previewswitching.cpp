// The preview while the operator runs through a folder of movies (picture and sound, as
// most are), pictures and sounds with the arrow keys faster than the multimedia back end
// opens them: nothing reaches a multimedia player while it opens a file, it never freezes,
// and the file chosen last is the one described.

#include "guitestmain.h"
#include "hangwatchdog.h"
#include "media/movieplayer.h"
#include "media/previewgroup.h"
#include "media/volumebrowser.h"
#include "mediafixtures.h"
#include "recordingbackend.h"
#include "ui/anchors.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace marlow2;
using namespace std::chrono_literals;

namespace {

// What the preview shows for a file once it has answered: its resolution line, or none
// for a file that gives no movie.
struct Expected
{
    QString resolution; // empty: no movie
};

} // namespace

class TestPreviewSwitching : public QObject
{
    Q_OBJECT
private:
    // Made first, ended last: a freeze anywhere in the run is reported with its stacks.
    QTemporaryDir m_dir;
    QString m_folder;
    QHash<QString, Expected> m_expected; // by file name

    struct Page
    {
        QWidget frame;
        QGroupBox *group = nullptr;
        VolumeBrowser *browser = nullptr;
        std::unique_ptr<PreviewGroup> preview;
        Page()
        {
            frame.resize(1000, 600);
            Anchors::attach(&frame, QSize(1000, 600));
            browser = new VolumeBrowser(&frame);
            browser->setGeometry(10, 10, 580, 300);
            group = new QGroupBox(QStringLiteral("Preview"), &frame);
            group->setGeometry(597, 233, 395, 343);
            Anchors::attach(group, QSize(395, 343), QPoint(597, 233));
            preview = std::make_unique<PreviewGroup>(group);
            preview->setWindowSize([] { return QSize(1000, 600); });
            preview->setBrowser(browser);
        }
    };

    // The preview describes the browser's current row.
    bool describesCurrentRow(const Page &page) const
    {
        const QString name = QFileInfo(page.browser->rowPath(page.browser->currentRow())).fileName();
        const Expected expected = m_expected.value(name);
        if (expected.resolution.isEmpty())
            return page.preview->FileNameText()->text() == QStringLiteral("File Name: ")
                && page.preview->txtResolution()->text() == QStringLiteral("Resolution ( W x H ): ")
                && !page.preview->detailPushButton()->isEnabled();
        return page.preview->FileNameText()->text() == QStringLiteral("File Name: ") + name
            && page.preview->txtResolution()->text() == expected.resolution
            && page.preview->detailPushButton()->isEnabled();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        m_folder = m_dir.path();
        auto clip = [this](const QString &name, int width, int height) {
            QVERIFY(!test::makeClip(m_folder, name, width, height, 25, true).isEmpty());
            m_expected.insert(
                name, { QStringLiteral("Resolution ( W x H ): %1 x %2 pixels").arg(width).arg(height) });
        };
        clip(QStringLiteral("wide.avi"), 320, 180);
        clip(QStringLiteral("tenth.webm"), 320, 200);
        clip(QStringLiteral("tall.webm"), 180, 320);
        QVERIFY(!test::makeSound(m_folder, QStringLiteral("jingle.ogg")).isEmpty());
        m_expected.insert(
            QStringLiteral("jingle.ogg"), { QStringLiteral("Resolution ( W x H ): 0 x 0 pixels") });
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(QDir(m_folder).filePath(QStringLiteral("menu board.jpg"))));
        m_expected.insert(
            QStringLiteral("menu board.jpg"), { QStringLiteral("Resolution ( W x H ): 640 x 480 pixels") });
        // A phone's photo, larger than the toolkit reads whole (two colours: small to make).
        QImage photo(8000, 6000, QImage::Format_Mono);
        photo.setColorTable({ qRgb(200, 40, 40), qRgb(40, 40, 200) });
        photo.fill(0);
        QVERIFY(photo.save(QDir(m_folder).filePath(QStringLiteral("phone photo.jpg"))));
        m_expected.insert(QStringLiteral("phone photo.jpg"),
            { QStringLiteral("Resolution ( W x H ): 8000 x 6000 pixels") });
        QFile notes(QDir(m_folder).filePath(QStringLiteral("notes.mov")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("no movie in here\n");
        notes.close();
        m_expected.insert(QStringLiteral("notes.mov"), {});
        QVERIFY(QDir(m_folder).mkdir(QStringLiteral("sub folder")));
        m_expected.insert(QStringLiteral("sub folder"), {});
    }

    // A movie chosen while the one before is still opening waits until the player left
    // with that one has gone: two multimedia players never open files at once.
    void nextMovieWaitsForTheLeftPlayer()
    {
        test::RecordingBackend backend;
        MoviePlayer player;
        player.resize(320, 240);
        player.show();
        QList<MovieInfo> opened;
        connect(&player, &MoviePlayer::opened, &player, [&opened](const MovieInfo &info) { opened << info; });
        backend.holdNext();
        player.open(QDir(m_folder).filePath(QStringLiteral("wide.avi")));
        QVERIFY(QTest::qWaitFor([&] { return player.state() == MoviePlayer::State::Settling; }, 60000));
        QVERIFY(backend.holding());

        player.open(QDir(m_folder).filePath(QStringLiteral("tenth.webm")));
        QVERIFY(QTest::qWaitFor([&] { return player.state() != MoviePlayer::State::Checking; }, 60000));
        // The hand-over is asked from the event loop; it finds the left player still there.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(backend.handed, QStringList { QStringLiteral("wide.avi") });
        QCOMPARE(player.state(), MoviePlayer::State::Waiting);
        QVERIFY(backend.holding());

        backend.release(); // the left player settles and is ended; the next movie goes on
        QVERIFY(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 60000));
        QCOMPARE(backend.handed, (QStringList { QStringLiteral("wide.avi"), QStringLiteral("tenth.webm") }));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QSize(opened.constFirst().width, opened.constFirst().height), QSize(320, 200));
        QCOMPARE(backend.whileOpening, QStringList());
    }

    // A playing movie is ended (another movie chosen, the page's stop, the preview's end) or
    // stopped without a request that waits for its pause to be complete (a seek, a new file,
    // its end) in the same turn of the event loop: such a request waits for the paused
    // picture, which only the event loop takes. The movie is paused at once; it goes back to
    // its start, or its player ends, later from the event loop; and the next movie plays.
    void playingMovieIsPausedFirst_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("another movie chosen") << QStringLiteral("another");
        QTest::newRow("the page's stop") << QStringLiteral("page stop");
        QTest::newRow("the player's stop") << QStringLiteral("stop");
        QTest::newRow("the player's stop, then play") << QStringLiteral("stop play");
        QTest::newRow("the preview's end") << QStringLiteral("end");
    }
    void playingMovieIsPausedFirst()
    {
        QFETCH(QString, way);
        test::RecordingBackend backend;
        auto page = std::make_unique<Page>();
        page->frame.show();
        const auto plays = [this, &page](const QString &name) {
            QSignalSpy shown(page->preview.get(), &PreviewGroup::previewShown);
            page->preview->filePreview(QDir(m_folder).filePath(name), true);
            if (!shown.wait(60000) || !page->preview->MoviePlayer1()->hasMovie())
                return false;
            page->preview->MoviePlayer1()->Play();
            QMediaPlayer *player = page->preview->MoviePlayer1()->mediaPlayer();
            return QTest::qWaitFor([player] { return player->position() > 0; }, 60000);
        };
        const auto requestsOf = [&backend](const QString &name) {
            QStringList requests;
            for (const QString &request : std::as_const(backend.requests)) {
                if (request.startsWith(name + QStringLiteral(": ")))
                    requests << request.mid(name.size() + 2);
            }
            return requests;
        };
        QVERIFY(plays(QStringLiteral("wide.avi")));
        QCOMPARE(requestsOf(QStringLiteral("wide.avi")).constLast(), QStringLiteral("play"));
        QMediaPlayer *first = page->preview->MoviePlayer1()->mediaPlayer();

        if (way == QStringLiteral("another"))
            page->preview->filePreview(QDir(m_folder).filePath(QStringLiteral("tenth.webm")), true);
        else if (way == QStringLiteral("page stop"))
            page->preview->stopmovie();
        else if (way.startsWith(QStringLiteral("stop")))
            page->preview->MoviePlayer1()->Stop();
        else
            page.reset();
        QCOMPARE(requestsOf(QStringLiteral("wide.avi")).constLast(), QStringLiteral("pause"));

        if (way == QStringLiteral("stop play")) {
            // Play while the seek waits: the movie plays again from its start, and nothing
            // seeks it later.
            page->preview->MoviePlayer1()->Play();
            QCOMPARE(requestsOf(QStringLiteral("wide.avi")).constLast(), QStringLiteral("pause"));
            QVERIFY(QTest::qWaitFor(
                [&] { return requestsOf(QStringLiteral("wide.avi")).constLast() == QStringLiteral("play"); },
                60000));
            QStringList requests = requestsOf(QStringLiteral("wide.avi"));
            QCOMPARE(requests.mid(requests.size() - 3),
                (QStringList { QStringLiteral("pause"), QStringLiteral("seek"), QStringLiteral("play") }));
            QVERIFY(QTest::qWaitFor([first] { return first->position() > 0; }, 60000));
            page->preview->MoviePlayer1()->mediaPlayer()->pause();
            QTest::qWait(800); // longer than any wait of a seek asked before
            requests = requestsOf(QStringLiteral("wide.avi"));
            QCOMPARE(requests.constLast(), QStringLiteral("play"));
            QVERIFY(first->position() > 0);
            return;
        }
        if (way == QStringLiteral("stop")) {
            QVERIFY(QTest::qWaitFor(
                [&] { return requestsOf(QStringLiteral("wide.avi")).constLast() == QStringLiteral("seek"); },
                60000));
            QVERIFY(QTest::qWaitFor([first] { return first->position() == 0; }, 60000));
            QCOMPARE(page->preview->MoviePlayer1()->mediaPlayer(), first);
            QCOMPARE(first->playbackState(), QMediaPlayer::PausedState);
        } else {
            QVERIFY(QTest::qWaitFor(
                [&] { return requestsOf(QStringLiteral("wide.avi")).constLast() == QStringLiteral("end"); },
                60000));
            const QStringList requests = requestsOf(QStringLiteral("wide.avi"));
            QCOMPARE(requests.mid(requests.size() - 2), (QStringList { QStringLiteral("pause"), QStringLiteral("end") }));
        }
        if (!page) {
            page = std::make_unique<Page>();
            page->frame.show();
        }
        QVERIFY(plays(QStringLiteral("tenth.webm")));
        QCOMPARE(backend.whileOpening, QStringList());
    }

    // Hundreds of choices, at intervals from none to a quarter of a second or each the
    // moment the one before has answered, with the page left now and then; every fiftieth
    // choice is waited for and checked. Last, the preview is taken down while a movie is
    // still opening.
    void keysRunThroughAFolder()
    {
        test::RecordingBackend backend;
        auto page = std::make_unique<Page>();
        page->frame.show();
        page->browser->listFolder(m_folder);
        QVERIFY(QTest::qWaitFor([&] { return !page->browser->isListing(); }, 10000));
        QCOMPARE(page->browser->topLevelItemCount(), m_expected.size());
        page->browser->setFocus();

        QRandomGenerator random(20261214);
        const int keys[]
            = { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp };
        const int pauses[] = { 0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233 };
        constexpr int rounds = 6;
        constexpr int choicesPerRound = 50;
        QSignalSpy shown(page->preview.get(), &PreviewGroup::previewShown);
        for (int round = 0; round < rounds; ++round) {
            test::HangWatchdog watchdog(150s, "a round of choices in the browser");
            // Every other round the next key follows the moment the preview has answered.
            const bool afterAnswers = round % 2 == 1;
            for (int i = 0; i < choicesPerRound; ++i) {
                const QTreeWidgetItem *before = page->browser->currentRow();
                shown.clear();
                QTest::keyClick(page->browser, Qt::Key(keys[random.bounded(int(std::size(keys)))]));
                const bool chosen = page->browser->currentRow() != before;
                if (random.bounded(20) == 0)
                    page->preview->stopmovie(); // the page is left
                else if (afterAnswers && chosen)
                    QVERIFY(shown.count() > 0 || shown.wait(100000));
                if (!afterAnswers)
                    QTest::qWait(pauses[random.bounded(int(std::size(pauses)))]);
            }
            // The round's last choice, always another row.
            const int rows = page->browser->topLevelItemCount();
            const bool atEnd = page->browser->currentRow() == page->browser->topLevelItem(rows - 1);
            QTest::keyClick(page->browser, atEnd ? Qt::Key_Up : Qt::Key_Down);
            QVERIFY(page->browser->currentRow());
            if (!QTest::qWaitFor([&] { return describesCurrentRow(*page); }, 100000)) {
                QFAIL(qPrintable(page->browser->rowPath(page->browser->currentRow())
                    + QStringLiteral(" shows ") + page->preview->FileNameText()->text() + QStringLiteral(", ")
                    + page->preview->txtResolution()->text()));
            }
            // Nothing reached a multimedia player while it opened a file, and no file's data
            // was read before its player had been handed it, nor off the event loop.
            QCOMPARE(backend.whileOpening, QStringList());
            QCOMPARE(backend.reads().whileHanding, 0);
            QCOMPARE(backend.reads().offThread, 0);
        }
        QVERIFY2(backend.handed.size() > rounds, "the movies did not reach the back end as devices");

        test::HangWatchdog watchdog(150s, "taking the preview down");
        const QList<QTreeWidgetItem *> movies
            = page->browser->findItems(QStringLiteral("*.webm"), Qt::MatchWildcard);
        QVERIFY(!movies.isEmpty());
        page->browser->setCurrentItem(movies.first());
        QTest::qWait(1); // the movie is handed to the back end
        page.reset();
    }
};

MARLOW2_GUI_TEST_MAIN(TestPreviewSwitching)
#include "tst_previewswitching.moc"
