#include "core/clock.h"
#include "core/safefile.h"
#include "guitestmain.h"
#include "media/mediainfowin.h"
#include "media/movieplayer.h"
#include "media/places.h"
#include "media/previewgroup.h"
#include "media/progresswheel.h"
#include "media/sourcegroup.h"
#include "media/volumebrowser.h"
#include "mediafixtures.h"
#include "ui/anchors.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QVideoWidget>

#include <functional>
#include <list>
#include <typeinfo>

using namespace marlow2;

namespace {

const QDateTime kNow(QDate(2024, 5, 10), QTime(9, 30, 0));

void writeFile(const QString &path, qint64 size, const QDateTime &modified)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    QVERIFY(f.flush());
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

// The main window's content area at its design size with the Edit Playlist page and its
// Source and Preview group boxes, anchored as the main window makes them.
struct EditPlaylistPage
{
    QWidget frame;
    PagePanel *panel = nullptr;
    QGroupBox *GroupBox15 = nullptr;
    QGroupBox *GroupBox1 = nullptr;

    EditPlaylistPage()
    {
        frame.resize(900, 600);
        Anchors *anchors = Anchors::attach(&frame, QSize(900, 600));
        panel = new PagePanel(1, QRect(6, 8, 889, 568));
        anchors->place(panel, QRect(6, 8, 889, 568), LockAll);
        GroupBox15 = group(QStringLiteral("Source"), QRect(9, 9, 883, 223), LockLeft | LockTop | LockRight);
        GroupBox1 = group(QStringLiteral("Preview"), QRect(597, 233, 295, 343), LockAll);
    }
    QGroupBox *group(const QString &caption, const QRect &rect, Locks locks)
    {
        auto *box = new QGroupBox(caption);
        Anchors::of(panel->page(0))->place(box, rect, locks);
        Anchors::attach(box, rect.size(), rect.topLeft());
        return box;
    }
    QWidget *page() const { return panel->page(0); }
};

// The Preview group on its page, shown, in a main window of 1000 x 600.
struct ShownPreview
{
    EditPlaylistPage page;
    PreviewGroup preview { page.GroupBox1 };
    ShownPreview()
    {
        preview.setWindowSize([] { return QSize(1000, 600); });
        page.frame.show();
    }
};

QStringList column(const QList<QTreeWidgetItem *> &rows, int c)
{
    QStringList texts;
    for (const QTreeWidgetItem *row : rows)
        texts << row->text(c);
    return texts;
}

// Holds back the multimedia back end's requests to hand a picture to this thread, but the
// first (which sets its renderer up), until release(): as an event loop too busy to take
// them does. The back end waits a fraction of a second for each and then goes on.
class PictureDelay : public QObject
{
public:
    int held = 0;
    void release()
    {
        m_holding = false;
        for (const QPointer<QObject> &renderer : std::as_const(m_renderers)) {
            if (renderer)
                QCoreApplication::postEvent(renderer, new QEvent(QEvent::UpdateRequest));
        }
        m_renderers.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_holding || event->type() != QEvent::UpdateRequest
            || !QByteArray(typeid(*watched).name()).contains("VideoRenderer"))
            return false;
        if (m_seen++ == 0)
            return false;
        ++held;
        if (!m_renderers.contains(watched))
            m_renderers.append(watched);
        return true;
    }

private:
    bool m_holding = true;
    int m_seen = 0;
    QList<QPointer<QObject>> m_renderers;
};

} // namespace

class TestMediaWidgets : public QObject
{
    Q_OBJECT
private:
    FixedClock m_clock { kNow };
    EditPlaylistPage *m_page = nullptr;
    SourceGroup *m_source = nullptr;
    QTemporaryDir m_clips;

    bool waitListing()
    {
        return QTest::qWaitFor([this] { return !m_source->volumeBrowser()->isListing(); }, 10000);
    }
    void choosePlace(media::Place place) { m_source->placesListBox()->setListIndex(int(place)); }

private Q_SLOTS:
    void initTestCase()
    {
        Clock::setInstance(&m_clock);
        m_page = new EditPlaylistPage;
        m_source = new SourceGroup(m_page->GroupBox15, m_page->page());
        m_source->setContentFolderSource([] { return QString(); });
        m_page->frame.show();
    }
    void cleanupTestCase()
    {
        delete m_source;
        delete m_page;
        Clock::setInstance(nullptr);
    }

    void startsWithSevenPlacesAndVolumes()
    {
        ListBox *places = m_source->placesListBox();
        QCOMPARE(places->heading(0), QStringLiteral("Places"));
        QVERIFY(places->hasHeading());
        QStringList rows;
        for (int r = 0; r < places->rowCount(); ++r)
            rows << places->cell(r, 0);
        QCOMPARE(rows,
            (QStringList { "Devices", "Desktop", "Documents", "Contents", "Movies", "Pictures", "Music" }));
        QVERIFY(!places->row(0)->icon(0).isNull());
        QCOMPARE(places->geometry(), QRect(8, 23, 124, 192)); // window 17, 32 in the group at 9, 9
        QCOMPARE(m_source->volumeBrowser()->geometry(), QRect(137, 23, 739, 192));
        QVERIFY(!places->isEnabled());
        VolumeBrowser *browser = m_source->volumeBrowser();
        QVERIFY(!browser->isEnabled());
        QCOMPARE(browser->headerItem()->text(0), QStringLiteral("File Name "));
        QCOMPARE(browser->PathColumn, 4);
        QVERIFY(browser->isColumnHidden(4));
        // Opened on the mounted volumes.
        const auto volumes = media::mountedVolumes();
        QCOMPARE(browser->topLevelItemCount(), int(volumes.size()));
        QCOMPARE(m_source->fileFullpathText()->text(), QStringLiteral("Path: ") + volumes.last().path);
        QVERIFY(m_source->progressWheel1()->isHidden());
        m_source->enableLists();
        QVERIFY(places->isEnabled() && browser->isEnabled());
    }

    void eachPlaceListsItsFolder_data()
    {
        QTest::addColumn<int>("place");
        QTest::newRow("Desktop") << int(media::Place::Desktop);
        QTest::newRow("Documents") << int(media::Place::Documents);
        QTest::newRow("Contents") << int(media::Place::Contents);
        QTest::newRow("Movies") << int(media::Place::Movies);
        QTest::newRow("Pictures") << int(media::Place::Pictures);
        QTest::newRow("Music") << int(media::Place::Music);
    }
    void eachPlaceListsItsFolder()
    {
        QFETCH(int, place);
        const QString folder = m_source->placeFolder(place);
        QVERIFY(folder.startsWith(QDir::homePath() + QLatin1Char('/')));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Sub folder")));
        writeFile(
            folder + QStringLiteral("/clip one.mov"), 5000000, QDateTime(QDate(2024, 5, 10), QTime(8, 0)));
        writeFile(folder + QStringLiteral("/b.jpg"), 1024, QDateTime(QDate(2024, 5, 9), QTime(23, 59, 59)));
        writeFile(folder + QStringLiteral("/c.mp3"), 512, QDateTime(QDate(2023, 5, 10), QTime(9, 30, 0)));
        writeFile(folder + QStringLiteral("/.hidden"), 1, kNow);

        choosePlace(media::Place(place));
        QVERIFY(waitListing());
        VolumeBrowser *browser = m_source->volumeBrowser();
        QCOMPARE(m_source->fileFullpathText()->text(), QStringLiteral("Path: ") + folder);
        QCOMPARE(m_source->pl(), folder);
        QCOMPARE(browser->drPath, folder);
        QVERIFY(m_source->placesListBox()->isEnabled() && browser->isEnabled());
        QVERIFY(m_source->progressWheel1()->isHidden());

        // In the folder's own order, hidden entries left out.
        QStringList expectedOrder
            = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
        QVERIFY(expectedOrder.size() >= 4);
        const QList<QTreeWidgetItem *> rows = browser->shownRows();
        QCOMPARE(column(rows, 0), expectedOrder);
        QHash<QString, QStringList> cells;
        for (const QTreeWidgetItem *row : rows)
            cells.insert(row->text(0), { row->text(1), row->text(2), row->text(3), row->text(4) });
        QCOMPARE(cells.value(QStringLiteral("Sub folder")).mid(0, 2), (QStringList { "Folder", "--" }));
        QCOMPARE(cells.value(QStringLiteral("clip one.mov")),
            (QStringList { "Document", "4.76 MB", "Today", folder + QStringLiteral("/clip one.mov") }));
        QCOMPARE(cells.value(QStringLiteral("b.jpg")).mid(0, 3),
            (QStringList { "Document", "1 KB", "Yesterday" }));
        QCOMPARE(cells.value(QStringLiteral("c.mp3")).mid(0, 3),
            (QStringList { "Document", "512 bytes", "2023-05-10 09:30:00" }));
    }

    void devicesListsVolumes()
    {
        const QString before = m_source->pl();
        choosePlace(media::Place::Devices);
        VolumeBrowser *browser = m_source->volumeBrowser();
        const auto volumes = media::mountedVolumes();
        QCOMPARE(browser->topLevelItemCount(), int(volumes.size()));
        for (int r = 0; r < volumes.size(); ++r) {
            QTreeWidgetItem *row = browser->topLevelItem(r);
            QCOMPARE(row->text(0), volumes.at(r).name);
            QCOMPARE(row->text(4), volumes.at(r).path);
            QVERIFY(row->text(1).isEmpty() && row->text(2).isEmpty() && row->text(3).isEmpty());
            QCOMPARE(row->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        }
        QCOMPARE(m_source->pl(), before);
    }

    void missingPlaceCannotOpen()
    {
        ScriptedDialogs dialogs;
        const QString music = m_source->placeFolder(int(media::Place::Music));
        QVERIFY(QDir(music).removeRecursively());
        choosePlace(media::Place::Desktop);
        QVERIFY(waitListing());
        const QString pathLine = m_source->fileFullpathText()->text();
        choosePlace(media::Place::Music);
        QVERIFY(waitListing());
        QCOMPARE(dialogs.texts(), QStringList { QStringLiteral("Cannot open.") });
        QCOMPARE(m_source->volumeBrowser()->topLevelItemCount(), 0);
        QCOMPARE(m_source->fileFullpathText()->text(), pathLine);
        QCOMPARE(m_source->pl(), music);
        QCOMPARE(m_source->volumeBrowser()->drPath, music);
        QVERIFY(m_source->placesListBox()->isEnabled() && m_source->volumeBrowser()->isEnabled());
    }

    void expandAndCollapse()
    {
        const QString desktop = m_source->placeFolder(int(media::Place::Desktop));
        const QString sub = desktop + QStringLiteral("/Sub folder");
        writeFile(sub + QStringLiteral("/inner1.mov"), 10, kNow);
        writeFile(sub + QStringLiteral("/inner2.mov"), 10, kNow);
        choosePlace(media::Place::Desktop);
        QVERIFY(waitListing());
        VolumeBrowser *browser = m_source->volumeBrowser();
        QTreeWidgetItem *folderRow
            = browser->findItems(QStringLiteral("Sub folder"), Qt::MatchExactly).value(0);
        QVERIFY(folderRow);
        const int folderIndex = browser->shownRows().indexOf(folderRow);
        folderRow->setExpanded(true);
        QVERIFY(waitListing());
        QCOMPARE(m_source->fileFullpathText()->text(), QStringLiteral("Path: ") + sub);
        const QList<QTreeWidgetItem *> rows = browser->shownRows();
        const QStringList inner = QDir(sub).entryList(QDir::Files, QDir::Unsorted);
        QCOMPARE(column(rows.mid(folderIndex + 1, 2), 0), inner);
        QCOMPARE(rows.at(folderIndex + 1)->text(4), sub + QLatin1Char('/') + inner.at(0));

        choosePlace(media::Place::Documents); // the path line moves elsewhere
        QVERIFY(waitListing());
        choosePlace(media::Place::Desktop);
        QVERIFY(waitListing());
        folderRow = browser->findItems(QStringLiteral("Sub folder"), Qt::MatchExactly).value(0);
        folderRow->setExpanded(true);
        QVERIFY(waitListing());
        m_source->fileFullpathText()->setText(QStringLiteral("Path: elsewhere"));
        folderRow->setExpanded(false);
        QCOMPARE(m_source->fileFullpathText()->text(), QStringLiteral("Path: ") + sub);
        QCOMPARE(folderRow->childCount(), 0);
    }

    void dragCarriesSelectedRowsInRowOrder()
    {
        choosePlace(media::Place::Desktop);
        QVERIFY(waitListing());
        VolumeBrowser *browser = m_source->volumeBrowser();
        const QList<QTreeWidgetItem *> rows = browser->shownRows();
        QVERIFY(rows.size() >= 4);
        // Selected from the bottom up; one of them a folder.
        const QList<int> picks { 3, 0, 2 };
        for (int r : picks)
            rows.at(r)->setSelected(true);
        QCOMPARE(browser->ListIndex(), 0);
        std::unique_ptr<QMimeData> data(browser->dragMimeData());
        QVERIFY(data);
        QList<QUrl> expected;
        for (int r : { 0, 2, 3 })
            expected << QUrl::fromLocalFile(rows.at(r)->text(4));
        QCOMPARE(data->urls(), expected);
        QVERIFY(data->urls().at(0).isLocalFile());
        browser->clearSelection();
    }

    void previewOfRealClips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("fromBrowser");
        QTest::addColumn<QString>("fromTracks");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("landscape 16:9") << QStringLiteral("wide.avi") << QSize(320, 180)
                                        << QStringLiteral("Resolution ( W x H ): 320 x 180 pixels")
                                        << QStringLiteral("Aspect Ratio: 16:9")
                                        << QStringLiteral("Aspect Ratio: 16:9") << QSize(365, 220);
        QTest::newRow("16:10") << QStringLiteral("tenth.webm") << QSize(320, 200)
                               << QStringLiteral("Resolution ( W x H ): 320 x 200 pixels")
                               << QStringLiteral("Aspect Ratio: 16:10") << QStringLiteral("Aspect Ratio: 8:5")
                               << QSize(330, 220);
        QTest::newRow("portrait") << QStringLiteral("tall.webm") << QSize(180, 320)
                                  << QStringLiteral("Resolution ( W x H ): 180 x 320 pixels")
                                  << QStringLiteral("Aspect Ratio: Unknown")
                                  << QStringLiteral("Aspect Ratio: Unknown") << QSize(121, 220);
    }
    void previewOfRealClips()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QString, resolution);
        QFETCH(QString, fromBrowser);
        QFETCH(QString, fromTracks);
        QFETCH(QSize, fitted);
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        const QString clip = test::makeClip(m_clips.path(), name, size.width(), size.height(), 50);
        QVERIFY(!clip.isEmpty());

        ShownPreview shownPreview;
        PreviewGroup &preview = shownPreview.preview;
        QSignalSpy shown(&preview, &PreviewGroup::previewShown);

        preview.filePreview(clip, true);
        QVERIFY(shown.wait(60000));
        QCOMPARE(preview.FileNameText()->text(), QStringLiteral("File Name: ") + name);
        // A size the file does not name follows its first picture, however late it comes.
        QTRY_COMPARE_WITH_TIMEOUT(preview.txtResolution()->text(), resolution, 60000);
        QCOMPARE(preview.txtAspectRatio()->text(), fromTracks);
        QCOMPARE(preview.DurationText()->text(), QStringLiteral("Duration: 0h:0m:2s"));
        QVERIFY(preview.detailPushButton()->isEnabled());
        QCOMPARE(preview.MoviePlayer1()->size(), fitted);
        QCOMPARE(preview.MoviePlayer1()->Controller(), 2);

        // The same clip chosen in the browser.
        VolumeBrowser browser;
        preview.setBrowser(&browser);
        auto *row = new QTreeWidgetItem(QStringList { name, "Document", "", "", clip });
        auto *folderRow = new QTreeWidgetItem(QStringList { "f", "Folder", "--", "", m_clips.path() });
        browser.addTopLevelItems({ row, folderRow });
        row->setSelected(true);
        QVERIFY(shown.wait(60000));
        QTRY_COMPARE_WITH_TIMEOUT(preview.txtAspectRatio()->text(), fromBrowser, 60000);
        QCOMPARE(preview.txtResolution()->text(), resolution);

        // A folder gives no movie: the texts are emptied, the size stays.
        row->setSelected(false);
        folderRow->setSelected(true);
        QVERIFY(shown.wait(60000));
        QCOMPARE(preview.FileNameText()->text(), QStringLiteral("File Name: "));
        QCOMPARE(preview.txtResolution()->text(), QStringLiteral("Resolution ( W x H ): "));
        QVERIFY(!preview.detailPushButton()->isEnabled());
        QCOMPARE(preview.MoviePlayer1()->size(), fitted);

        // With the check box off the preview is idle, whatever is chosen.
        preview.autoFilePreviewCheckBox()->setChecked(false);
        folderRow->setSelected(false);
        row->setSelected(true);
        QCOMPARE(preview.aspectRatio(), 0.5625);
        QCOMPARE(preview.txtAspectRatio()->text(), QStringLiteral("Aspect Ratio: "));
        QCOMPARE(preview.DurationText()->text(), QStringLiteral("Duration: "));
        QVERIFY(!preview.detailPushButton()->isEnabled());
        QCOMPARE(preview.MoviePlayer1()->size(), QSize(365, 220));
        QVERIFY(!preview.MoviePlayer1()->hasMovie());
        preview.setBrowser(nullptr);
    }

    void soundAndPicture()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("menu board.jpg"));
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));

        ShownPreview shownPreview;
        PreviewGroup &preview = shownPreview.preview;
        QSignalSpy shown(&preview, &PreviewGroup::previewShown);

        preview.filePreview(picture, true);
        QVERIFY(shown.wait(60000));
        QCOMPARE(preview.txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 640 x 480 pixels"));
        QCOMPARE(preview.txtAspectRatio()->text(), QStringLiteral("Aspect Ratio: 4:3"));
        QCOMPARE(preview.DurationText()->text(), QStringLiteral("Duration: 0h:0m:0s"));
        const QSize pictureSize = preview.MoviePlayer1()->size();
        QCOMPARE(pictureSize, QSize(278, 220));

        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        const QString sound = test::makeSound(dir.path(), QStringLiteral("jingle.ogg"));
        QVERIFY(!sound.isEmpty());
        preview.filePreview(sound, true);
        QVERIFY(shown.wait(60000));
        QCOMPARE(shown.count(), 2);
        // No picture: "0 x 0", the class unknown, and the player keeps its size.
        QCOMPARE(preview.FileNameText()->text(), QStringLiteral("File Name: jingle.ogg"));
        QCOMPARE(preview.txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 0 x 0 pixels"));
        QCOMPARE(preview.txtAspectRatio()->text(), QStringLiteral("Aspect Ratio: Unknown"));
        QVERIFY(preview.detailPushButton()->isEnabled());
        QCOMPARE(preview.MoviePlayer1()->size(), pictureSize);
        QTest::qWait(200);
        QCOMPARE(shown.count(), 2); // answered once
    }

    // A movie that shows no picture within the program's wait opens without a size; its
    // first picture, whenever it comes, gives the size.
    void pictureLaterThanTheWait()
    {
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        const QString clip = test::makeBlindClip(m_clips.path(), QStringLiteral("blind.avi"));
        QVERIFY(!clip.isEmpty());
        ShownPreview shownPreview;
        PreviewGroup &preview = shownPreview.preview;
        const QSize before = preview.MoviePlayer1()->size();
        QSignalSpy shown(&preview, &PreviewGroup::previewShown);
        QSignalSpy resized(&preview, &PreviewGroup::previewResized);

        preview.filePreview(clip, true);
        QVERIFY(shown.wait(60000));
        QCOMPARE(preview.FileNameText()->text(), QStringLiteral("File Name: blind.avi"));
        QCOMPARE(preview.txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 0 x 0 pixels"));
        QCOMPARE(preview.txtAspectRatio()->text(), QStringLiteral("Aspect Ratio: Unknown"));
        QVERIFY(preview.detailPushButton()->isEnabled());
        QCOMPARE(preview.MoviePlayer1()->size(), before);
        QCOMPARE(resized.count(), 0);

        // The picture comes late.
        auto *video = preview.MoviePlayer1()->findChild<QVideoWidget *>();
        QVERIFY(video);
        const QVideoFrame frame(QVideoFrameFormat(QSize(320, 180), QVideoFrameFormat::Format_RGBA8888));
        video->videoSink()->setVideoFrame(frame);
        QTRY_COMPARE(resized.count(), 1);
        QCOMPARE(preview.txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 320 x 180 pixels"));
        QCOMPARE(preview.txtAspectRatio()->text(), QStringLiteral("Aspect Ratio: 16:9"));
        QCOMPARE(preview.aspectRatio(), 0.5625);
        QCOMPARE(preview.MoviePlayer1()->size(), QSize(365, 220));
        video->videoSink()->setVideoFrame(frame); // later pictures change nothing
        QTest::qWait(50);
        QCOMPARE(resized.count(), 1);
        QCOMPARE(shown.count(), 1);
    }

    // On a busy machine the back end's first picture of a movie can be dropped: it waits
    // a fraction of a second for this thread's event loop to take it and then goes on
    // without it. The loaded movie asks for its picture again, so it still shows the
    // picture and its size.
    void firstPictureDroppedWhileOpening()
    {
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        const QString clip = test::makeClip(m_clips.path(), QStringLiteral("dropped.avi"), 320, 180, 50);
        QVERIFY(!clip.isEmpty());
        ShownPreview shownPreview;
        PreviewGroup &preview = shownPreview.preview;
        QSignalSpy shown(&preview, &PreviewGroup::previewShown);

        // The event loop is too busy for the back end's pictures until the preview has
        // answered, which it does without a size when no picture came within its wait.
        PictureDelay delay;
        qApp->installEventFilter(&delay);
        connect(&preview, &PreviewGroup::previewShown, &delay, &PictureDelay::release);
        preview.filePreview(clip, true);
        QVERIFY(shown.wait(60000));
        qApp->removeEventFilter(&delay);
        QVERIFY2(delay.held > 0, "no picture was held back");
        QCOMPARE(preview.txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 0 x 0 pixels"));

        QTRY_COMPARE_WITH_TIMEOUT(
            preview.txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 320 x 180 pixels"), 20000);
        QCOMPARE(preview.txtAspectRatio()->text(), QStringLiteral("Aspect Ratio: 16:9"));
        QCOMPARE(preview.MoviePlayer1()->size(), QSize(365, 220));
        auto *media = qobject_cast<QMediaPlayer *>(preview.MoviePlayer1()->mediaPlayer());
        QVERIFY(media);
        QCOMPARE(media->playbackState(), QMediaPlayer::PausedState);
        // The picture is on show: the video area holds it.
        auto *video = preview.MoviePlayer1()->findChild<QVideoWidget *>();
        QVERIFY(video);
        QCOMPARE(video->videoSink()->videoFrame().size(), QSize(320, 180));
    }

    // Whatever is asked of the player while its multimedia player is opening a movie
    // waits until that file has settled (loaded or refused): the back end is never handed
    // another file, stopped or ended meanwhile. The latest request is answered.
    void requestsWaitForTheFileBeingOpened_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QSize>("answer"); // the size opened; invalid: failed; 0 x 0: none
        QTest::newRow("another movie") << QStringLiteral("tall") << QSize(180, 320);
        QTest::newRow("the same movie") << QStringLiteral("same") << QSize(320, 200);
        QTest::newRow("a picture") << QStringLiteral("picture") << QSize(64, 48);
        QTest::newRow("a folder") << QStringLiteral("folder") << QSize();
        QTest::newRow("the page left") << QStringLiteral("stopmovie") << QSize(0, 0);
        QTest::newRow("two movies") << QStringLiteral("tall then same") << QSize(320, 200);
        QTest::newRow("the player goes") << QStringLiteral("destroy") << QSize(0, 0);
    }
    void requestsWaitForTheFileBeingOpened()
    {
        QFETCH(QString, action);
        QFETCH(QSize, answer);
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        const QString movie = test::makeClip(m_clips.path(), QStringLiteral("opening.webm"), 320, 200);
        const QString tall = test::makeClip(m_clips.path(), QStringLiteral("opening-tall.webm"), 180, 320);
        QVERIFY(!movie.isEmpty() && !tall.isEmpty());
        const QString picture = m_clips.filePath(QStringLiteral("small.png"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QVERIFY(image.save(picture));

        auto *player = new MoviePlayer;
        player->resize(200, 150);
        player->show();
        QSignalSpy opened(player, &MoviePlayer::opened);
        QSignalSpy failed(player, &MoviePlayer::failed);
        // What each multimedia player reports: its statuses, and its playback states (+ 100).
        std::list<QList<int>> reports;
        QPointer<QMediaPlayer> media; // the latest
        QObject recorder;
        auto follow = [&] {
            auto *current = qobject_cast<QMediaPlayer *>(player->mediaPlayer());
            if (current && current != media) {
                media = current;
                QList<int> &history = reports.emplace_back(QList<int> { current->mediaStatus() });
                connect(current, &QMediaPlayer::mediaStatusChanged, &recorder,
                    [&history](QMediaPlayer::MediaStatus status) { history << status; });
                connect(current, &QMediaPlayer::playbackStateChanged, &recorder,
                    [&history](QMediaPlayer::PlaybackState state) { history << 100 + state; });
            }
            return media && media->mediaStatus() == QMediaPlayer::LoadingMedia;
        };
        // Caught while the multimedia player still reports the movie as loading.
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            player->open(movie);
            QVERIFY(QTest::qWaitFor([&] { return follow() || !opened.isEmpty(); }, 60000));
            caught = follow();
            if (!caught)
                opened.clear();
        }
        QVERIFY(caught);

        if (action == QStringLiteral("tall")) {
            player->open(tall);
        } else if (action == QStringLiteral("same")) {
            player->open(movie);
        } else if (action == QStringLiteral("picture")) {
            player->open(picture);
        } else if (action == QStringLiteral("folder")) {
            player->open(m_clips.path());
        } else if (action == QStringLiteral("stopmovie")) {
            player->Stop();
            player->Clear();
        } else if (action == QStringLiteral("tall then same")) {
            player->open(tall);
            player->open(movie);
        } else {
            delete player;
            player = nullptr;
            QVERIFY(media); // kept while it opens the file
            QTRY_VERIFY_WITH_TIMEOUT(!media, 60000); // and ended once it has settled
        }

        const bool none = answer == QSize(0, 0);
        if (player) {
            if (none) {
                // Nothing to answer; the file is let go once it has settled.
                QTRY_VERIFY_WITH_TIMEOUT(media->source().isEmpty(), 60000);
                QVERIFY(!player->hasMovie());
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(opened.count() + failed.count(), 1, 60000);
                if (answer.isValid()) {
                    QCOMPARE(opened.count(), 1);
                    const auto info = opened.at(0).at(0).value<MovieInfo>();
                    QCOMPARE(QSize(info.width, info.height), answer);
                } else {
                    QCOMPARE(failed.count(), 1);
                }
                QTRY_VERIFY_WITH_TIMEOUT(!follow(), 60000);
            }
            QTest::qWait(20);
            QCOMPARE(opened.count() + failed.count(), none ? 0 : 1); // answered once
        }
        for (const QList<int> &history : reports) {
            for (qsizetype i = 1; i < history.size(); ++i) {
                if (history.at(i - 1) == QMediaPlayer::LoadingMedia)
                    QVERIFY2(history.at(i) == QMediaPlayer::LoadedMedia
                            || history.at(i) == QMediaPlayer::InvalidMedia,
                        qPrintable(QStringLiteral("loading was followed by report %1").arg(history.at(i))));
            }
        }
        delete player;
    }

    void detailsWindowListsAndSaves()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mediainfo")).isEmpty())
            QSKIP("mediainfo is not installed");
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        const QString clip = test::makeClip(m_clips.path(), QStringLiteral("detail.avi"), 320, 180);
        const QString other = test::makeClip(m_clips.path(), QStringLiteral("other.webm"), 320, 200);
        QVERIFY(!clip.isEmpty() && !other.isEmpty());
        ScriptedDialogs dialogs;

        EditPlaylistPage page;
        PreviewGroup preview(page.GroupBox1);
        page.frame.show();
        QSignalSpy details(&preview, &PreviewGroup::detailsShown);
        preview.setSelectedTrack([clip] { return std::optional<QString>(clip); });
        preview.detailPushButton_Action();
        QVERIFY(details.wait(60000));
        QVERIFY(!preview.meIfWinOnOff());
        mediaInfoWin *window = preview.detailsWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Detail"));
        ListBox *list = window->infoListbox();
        QStringList sections;
        bool width = false;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem *row = list->topLevelItem(r);
            if (row->text(0).isEmpty() && !row->text(1).isEmpty())
                sections << row->text(1);
            width = width
                || (row->text(0).trimmed() == QStringLiteral("Width")
                    && row->text(1) == QStringLiteral(": 320 pixels"));
        }
        QVERIFY2(sections.contains(QStringLiteral("General")) && sections.contains(QStringLiteral("Video")),
            qPrintable(sections.join(QLatin1Char(','))));
        QVERIFY(width);
        QVERIFY(window->report().contains(QFileInfo(clip).fileName().toUtf8()));
        QCOMPARE(readWholeFile(window->inTextPath).value(), window->report());

        // Saved as text: the report's bytes, replacing what was there.
        const QString saved = m_clips.filePath(QStringLiteral("saved.txt"));
        QVERIFY(writeFileAtomically(saved, "old"));
        dialogs.setNextFileName(saved);
        window->saveTextButton()->click();
        const ScriptedDialogs::Shown &request = dialogs.shown().at(0);
        QCOMPARE(request.kind, ScriptedDialogs::Shown::File);
        QCOMPARE(request.fileMode, Dialogs::FileMode::Save);
        QCOMPARE(request.file.suggestedName, QStringLiteral("Untitled.txt"));
        QCOMPARE(request.file.folder, QDir::homePath() + QStringLiteral("/Documents"));
        QCOMPARE(request.file.filter, QStringLiteral("Text file (*.txt *.TXT)"));
        QCOMPARE(dialogs.texts(), QStringList { QStringLiteral("File save completed.") });
        QCOMPARE(readWholeFile(saved).value(), window->report());

        // A failed save says so.
        dialogs.setNextFileName(m_clips.filePath(QStringLiteral("no such folder/x.txt")));
        window->saveTextButton()->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("The file could not be saved."));
        // Cancelled: nothing more.
        window->saveTextButton()->click();
        QCOMPARE(dialogs.texts().size(), 2);

        // While open, a new preview refreshes the window for the new file.
        QSignalSpy shown(&preview, &PreviewGroup::previewShown);
        preview.filePreview(other, true);
        QVERIFY(details.wait(60000));
        QVERIFY(window->report().contains("other.webm"));
        QVERIFY(!window->report().contains("detail.avi"));

        // A tool that fails leaves no report of another file on show.
        preview.mediaInfoRunner()->setProgram(QStringLiteral("/nonexistent/mediainfo"));
        preview.filePreview(clip, true);
        QTRY_VERIFY_WITH_TIMEOUT(window->report().isEmpty(), 10000);
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(window->isVisible());
        preview.mediaInfoRunner()->setProgram(QString());

        // The Detail button closes it again.
        preview.detailPushButton_Action();
        QVERIFY(preview.meIfWinOnOff());
        QTRY_VERIFY(!preview.detailsWindow());
    }
};

MARLOW2_GUI_TEST_MAIN(TestMediaWidgets)
#include "tst_mediawidgets.moc"
