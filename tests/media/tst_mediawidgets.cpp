#include "core/clock.h"
#include "core/safefile.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "core/folderlister.h"
#include "media/mediainfowin.h"
#include "media/movieplayer.h"
#include "media/places.h"
#include "media/previewgroup.h"
#include "media/progresswheel.h"
#include "media/sourcegroup.h"
#include "media/volumebrowser.h"
#include "mediafixtures.h"
#include "readvolumes.h"
#include "recordingbackend.h"
#include "ui/anchors.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>
#include <functional>
#include <list>
#include <typeinfo>

#include <sys/stat.h>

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
    // Made first, ended last: a freeze anywhere in the run is reported with its stacks.
    FixedClock m_clock { kNow };
    EditPlaylistPage *m_page = nullptr;
    SourceGroup *m_source = nullptr;
    QTemporaryDir m_clips;

    QPair<QStringList, QStringList> m_volumesAtStart;

    // The mounted volumes, and the browser's volume rows, as "name|path" each.
    static QStringList volumeList()
    {
        QStringList list;
        for (const media::Volume &volume : test::readVolumes())
            list << volume.name + QLatin1Char('|') + volume.path;
        return list;
    }
    static QStringList volumeRows(const VolumeBrowser *browser)
    {
        QStringList list;
        for (int r = 0; r < browser->topLevelItemCount(); ++r)
            list << browser->topLevelItem(r)->text(0) + QLatin1Char('|') + browser->topLevelItem(r)->text(4);
        return list;
    }

    bool waitListing()
    {
        return QTest::qWaitFor([this] { return !m_source->volumeBrowser()->isListing(); }, 10000);
    }
    bool waitVolumes()
    {
        return QTest::qWaitFor([this] { return !m_source->volumeBrowser()->isReadingVolumes(); }, 10000);
    }
    void choosePlace(media::Place place) { m_source->placesListBox()->setListIndex(int(place)); }

private Q_SLOTS:
    void initTestCase()
    {
        Clock::setInstance(&m_clock);
        m_page = new EditPlaylistPage;
        m_volumesAtStart = { volumeList(), {} };
        m_source = new SourceGroup(m_page->GroupBox15, m_page->page());
        QVERIFY(waitVolumes());
        m_volumesAtStart.second = volumeList();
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
        // Opened on the volumes mounted then (read before and after, in case another process
        // mounted or unmounted one meanwhile).
        const QStringList volumeRowsShown = volumeRows(browser);
        QVERIFY2(volumeRowsShown == m_volumesAtStart.first || volumeRowsShown == m_volumesAtStart.second,
            qPrintable(volumeRowsShown.join(QLatin1Char(' '))));
        QCOMPARE(m_source->fileFullpathText()->text(),
            QStringLiteral("Path: ") + volumeRowsShown.last().section(QLatin1Char('|'), 1));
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

        // In name order, hidden entries left out.
        QStringList expectedOrder
            = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
        sortByName(expectedOrder);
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
        VolumeBrowser *browser = m_source->volumeBrowser();
        // Another process may mount or unmount a volume while they are listed (a test's
        // small tmpfs): listed again until the volumes stood still around the listing.
        QStringList volumes;
        for (int attempt = 0; attempt < 20 && volumes.isEmpty(); ++attempt) {
            const QStringList mounted = volumeList();
            choosePlace(media::Place::Devices);
            QVERIFY(waitVolumes());
            if (volumeList() == mounted)
                volumes = mounted;
        }
        QVERIFY(!volumes.isEmpty());
        QCOMPARE(volumeRows(browser), volumes);
        for (int r = 0; r < volumes.size(); ++r) {
            QTreeWidgetItem *row = browser->topLevelItem(r);
            QVERIFY(row->text(1).isEmpty() && row->text(2).isEmpty() && row->text(3).isEmpty());
            QCOMPARE(row->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        }
        QCOMPARE(m_source->pl(), before);
    }

    // A place whose folder is not there (a home without a Desktop folder) says so, and why.
    void missingPlaceCannotOpen_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("before"); // the place shown first
        QTest::newRow("Music") << int(media::Place::Music) << int(media::Place::Desktop);
        QTest::newRow("Desktop") << int(media::Place::Desktop) << int(media::Place::Documents);
    }
    void missingPlaceCannotOpen()
    {
        QFETCH(int, place);
        QFETCH(int, before);
        ScriptedDialogs dialogs;
        const QString missing = m_source->placeFolder(place);
        // Put aside, and back for the tests after.
        const QString aside = missing + QStringLiteral(".aside");
        QVERIFY(!QFileInfo::exists(missing) || QDir().rename(missing, aside));
        QVERIFY(QDir().mkpath(m_source->placeFolder(before)));
        choosePlace(media::Place(before));
        QVERIFY(waitListing());
        const QString pathLine = m_source->fileFullpathText()->text();
        choosePlace(media::Place(place));
        QVERIFY(waitListing());
        QTRY_COMPARE(dialogs.texts(), QStringList { QStringLiteral("Cannot open.") });
        QCOMPARE(dialogs.shown().constLast().informative,
            QStringLiteral("There is no folder “") + missing + QStringLiteral("”."));
        QCOMPARE(m_source->volumeBrowser()->topLevelItemCount(), 0);
        QCOMPARE(m_source->fileFullpathText()->text(), pathLine);
        QCOMPARE(m_source->pl(), missing);
        QCOMPARE(m_source->volumeBrowser()->drPath, missing);
        QVERIFY(m_source->placesListBox()->isEnabled() && m_source->volumeBrowser()->isEnabled());
        QVERIFY(!QFileInfo::exists(aside) || QDir().rename(aside, missing));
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
        const QStringList inner { QStringLiteral("inner1.mov"), QStringLiteral("inner2.mov") };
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

    // A playlist started or opened while a folder is being listed (New, Open) leaves the
    // browser disabled until the listing ends: an expansion meanwhile would end the listing,
    // and the folder would show only the entries read so far. The places list stays usable.
    void listsStayDisabledWhileAFolderIsListed()
    {
        QTemporaryDir big;
        constexpr int entries = 3000;
        for (int i = 0; i < entries; ++i)
            QVERIFY(QDir(big.path()).mkdir(QStringLiteral("folder%1").arg(i)));
        VolumeBrowser *browser = m_source->volumeBrowser();
        ListBox *places = m_source->placesListBox();
        m_source->enableLists();
        m_source->placesChoose(big.path());
        QVERIFY(browser->isListing());
        QVERIFY(!browser->isEnabled() && places->isEnabled());

        m_source->enableLists(); // what a new or opened playlist does
        QVERIFY(!browser->isEnabled() && places->isEnabled());
        QVERIFY(QTest::qWaitFor([browser] { return browser->topLevelItemCount() > 0; }, 10000));
        if (browser->isListing()) {
            // The operator's key on the browser meanwhile opens nothing.
            browser->setCurrentItem(browser->topLevelItem(0));
            QTest::keyClick(browser, Qt::Key_Right);
            QVERIFY(!browser->isEnabled() && places->isEnabled());
        }
        QVERIFY(waitListing());
        QVERIFY(browser->isEnabled() && places->isEnabled());
        QCOMPARE(browser->topLevelItemCount(), entries);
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

    // What is no file to read (a pipe, a link to a device) lists as what it is, with its
    // reason in the readers' words as the row's tip; chosen, the preview says it in the
    // picture, and Detail stays greyed.
    void specialFilesSayWhatTheyAre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pipe") << QStringLiteral("feed") << QStringLiteral("Pipe") << QStringLiteral("is a pipe.");
        QTest::newRow("link to a device") << QStringLiteral("zero") << QStringLiteral("Device")
                                          << QStringLiteral("is a device.");
    }
    void specialFilesSayWhatTheyAre()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (kind == QLatin1String("Pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        const QString said = path + u' ' + reason;

        ShownPreview shownPreview;
        PreviewGroup &preview = shownPreview.preview;
        VolumeBrowser browser;
        preview.setBrowser(&browser);
        browser.listFolder(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isListing(), 30000);
        QTreeWidgetItem *row = browser.findItems(name, Qt::MatchExactly).value(0);
        QVERIFY(row);
        QTRY_COMPARE_WITH_TIMEOUT(row->text(VolumeBrowser::KindColumn), kind, 30000);
        QCOMPARE(row->text(VolumeBrowser::SizeColumn), QStringLiteral("--"));
        QCOMPARE(row->toolTip(VolumeBrowser::NameColumn), said);

        QSignalSpy shown(&preview, &PreviewGroup::previewShown);
        row->setSelected(true);
        QVERIFY(shown.wait(60000));
        QStringList pictureTexts;
        for (const QLabel *label : preview.MoviePlayer1()->findChildren<QLabel *>())
            pictureTexts << label->text();
        QVERIFY2(pictureTexts.contains(said), qPrintable(pictureTexts.join(u'|')));
        QCOMPARE(preview.FileNameText()->text(), QStringLiteral("File Name: "));
        QVERIFY(!preview.detailPushButton()->isEnabled());
        QVERIFY(!preview.MoviePlayer1()->hasMovie());
        preview.setBrowser(nullptr);
    }

    // A movie larger than the memory it may take, on this computer's own disk, is not
    // copied: it is handed over once its start and end have been read, and a thread of its
    // own reads on ahead of its player (tst_mediarules::readAheadFollowsTheReader). The
    // player's reads, on this thread, take only what was read (the recording back end sees
    // each on this thread).
    void largeMovieOnThisDiskIsReadAheadNotCopied()
    {
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        const QString clip = test::makeClip(m_clips.path(), QStringLiteral("long.avi"), 320, 180, 500);
        QVERIFY(!clip.isEmpty());
        const qint64 size = QFileInfo(clip).size();
        constexpr qint64 limit = 512 * 1024;
        QVERIFY(size > 4 * limit);
        test::RecordingBackend backend;
        ShownPreview shownPreview;
        PreviewGroup &preview = shownPreview.preview;
        MoviePlayer *player = preview.MoviePlayer1();
        player->setMemoryLimit(limit);
        QSignalSpy shown(&preview, &PreviewGroup::previewShown);

        preview.filePreview(clip, true);
        QVERIFY(shown.wait(60000));
        QVERIFY(player->hasMovie());
        QCOMPARE(player->localCopy(), -1);
        const qint64 readAtOpening = player->movieBytesRead();
        QVERIFY2(readAtOpening > 0 && readAtOpening < size / 2,
            qPrintable(QStringLiteral("%1 of %2 bytes read").arg(readAtOpening).arg(size)));
        QCOMPARE(backend.handed, QStringList { QStringLiteral("long.avi") });
        QCOMPARE(backend.whileOpening, QStringList());
        QCOMPARE(backend.reads().whileHanding, 0);
        QCOMPARE(backend.reads().offThread, 0);

        preview.stopmovie();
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

    // A phone's photo of 48 megapixels, more than the toolkit reads whole (it refuses a
    // picture of over 128 MB), is read at most at the screen's size off the GUI thread: it
    // is shown with its own size, and Detail is enabled. Photos chosen with the arrow keys
    // faster than they are read end with the last one chosen on show, answered once: a
    // picture read for an earlier choice is never shown after a later one.
    void largePhotosChosenQuickly()
    {
        QTemporaryDir dir;
        const QList<QPair<QString, QSize>> photos { { QStringLiteral("red.jpg"), QSize(8000, 6000) },
            { QStringLiteral("green.jpg"), QSize(6000, 8000) },
            { QStringLiteral("blue.jpg"), QSize(8000, 6000) } };
        const QList<QRgb> colours { qRgb(220, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 220) };
        VolumeBrowser browser;
        for (int i = 0; i < photos.size(); ++i) {
            // Two colours a pixel: small to make, large to read.
            QImage image(photos.at(i).second, QImage::Format_Mono);
            image.setColorTable({ colours.at(i), colours.at(i) });
            image.fill(0);
            const QString path = dir.filePath(photos.at(i).first);
            QVERIFY(image.save(path));
            browser.addTopLevelItem(new QTreeWidgetItem({ photos.at(i).first, "Document", "", "", path }));
        }
        ShownPreview shownPreview;
        PreviewGroup &preview = shownPreview.preview;
        preview.setBrowser(&browser);
        browser.resize(300, 200);
        browser.show();
        browser.setFocus();
        QSignalSpy shown(&preview, &PreviewGroup::previewShown);
        // The colour at the middle of the picture on show.
        auto showing = [&preview](QRgb colour) {
            const QImage grab = preview.MoviePlayer1()->grab().toImage();
            const QColor seen = grab.pixelColor(grab.width() / 2, (grab.height() - 16) / 2);
            const QColor expected(colour);
            const bool near = qAbs(seen.red() - expected.red()) < 40
                && qAbs(seen.green() - expected.green()) < 40 && qAbs(seen.blue() - expected.blue()) < 40;
            if (!near)
                qWarning("the picture on show is %s, not %s", qPrintable(seen.name()),
                    qPrintable(expected.name()));
            return near;
        };

        browser.setCurrentItem(browser.topLevelItem(0));
        QVERIFY(shown.wait(60000));
        QCOMPARE(preview.FileNameText()->text(), QStringLiteral("File Name: red.jpg"));
        QCOMPARE(preview.txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 8000 x 6000 pixels"));
        QCOMPARE(preview.txtAspectRatio()->text(), QStringLiteral("Aspect Ratio: 4:3"));
        QCOMPARE(preview.DurationText()->text(), QStringLiteral("Duration: 0h:0m:0s"));
        QVERIFY(preview.detailPushButton()->isEnabled());
        QVERIFY(showing(colours.at(0)));

        shown.clear();
        QTest::keyClick(&browser, Qt::Key_Down);
        QTest::keyClick(&browser, Qt::Key_Down);
        QCOMPARE(browser.currentItem(), browser.topLevelItem(2));
        QVERIFY(shown.wait(60000));
        QCOMPARE(shown.count(), 1); // the green photo's read, if done, was not shown before
        QCOMPARE(preview.FileNameText()->text(), QStringLiteral("File Name: blue.jpg"));
        QCOMPARE(preview.txtResolution()->text(), QStringLiteral("Resolution ( W x H ): 8000 x 6000 pixels"));
        QVERIFY(preview.detailPushButton()->isEnabled());
        QVERIFY(showing(colours.at(2)));
        preview.setBrowser(nullptr);
    }

    // The controller bar's slider spans the movie once it has opened, also a movie whose
    // size only its first picture gives (its length is known before), and follows its play.
    void positionSliderFollowsThePlay()
    {
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        const QString clip = test::makeClip(m_clips.path(), QStringLiteral("played.avi"), 320, 180, 50);
        QVERIFY(!clip.isEmpty());
        ShownPreview shownPreview;
        PreviewGroup &preview = shownPreview.preview;
        QSignalSpy shown(&preview, &PreviewGroup::previewShown);
        preview.filePreview(clip, true);
        QVERIFY(shown.wait(60000));
        MoviePlayer *player = preview.MoviePlayer1();
        auto *slider = player->findChild<QSlider *>();
        auto *playButton = player->findChild<QToolButton *>();
        QVERIFY(slider && playButton);
        QVERIFY(player->mediaPlayer()->duration() > 0);
        QCOMPARE(slider->maximum(), int(player->mediaPlayer()->duration()));
        QVERIFY(slider->isEnabled());

        QSignalSpy moved(slider, &QSlider::valueChanged);
        const auto movedOn = [&moved] {
            return std::any_of(moved.cbegin(), moved.cend(),
                [](const QList<QVariant> &args) { return args.at(0).toInt() > 0; });
        };
        QTest::mouseClick(playButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(movedOn(), 30000);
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
        QCOMPARE(preview.MoviePlayer1()->mediaPlayer()->playbackState(), QMediaPlayer::PausedState);
        // The picture is on show: the video area holds it.
        auto *video = preview.MoviePlayer1()->findChild<QVideoWidget *>();
        QVERIFY(video);
        QCOMPARE(video->videoSink()->videoFrame().size(), QSize(320, 180));
    }

    // Whatever is asked of the player while its multimedia player is opening a movie
    // waits until that file has settled (loaded or refused): the back end is handed no
    // other file, state change, seek or end meanwhile, and the latest request is carried
    // out or answered once it has. The movie (picture and sound) reaches the back end as a
    // device whose data is held back, so it is still opening when the request comes.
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
        QTest::newRow("played") << QStringLiteral("play") << QSize(320, 200);
        QTest::newRow("played, then stopped") << QStringLiteral("play then stop") << QSize(320, 200);
        QTest::newRow("the player goes") << QStringLiteral("destroy") << QSize(0, 0);
    }
    void requestsWaitForTheFileBeingOpened()
    {
        QFETCH(QString, action);
        QFETCH(QSize, answer);
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        // Made for the first row, kept for the others.
        auto clip = [this](const QString &name, int width, int height) {
            const QString path = m_clips.filePath(name);
            return QFileInfo::exists(path) ? path
                                           : test::makeClip(m_clips.path(), name, width, height, 25, true);
        };
        const QString movie = clip(QStringLiteral("opening.webm"), 320, 200);
        const QString tall = clip(QStringLiteral("opening-tall.avi"), 180, 320);
        QVERIFY(!movie.isEmpty() && !tall.isEmpty());
        const QString picture = m_clips.filePath(QStringLiteral("small.png"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QVERIFY(image.save(picture));

        test::RecordingBackend backend;
        auto *player = new MoviePlayer;
        player->resize(200, 150);
        player->show();
        QSignalSpy opened(player, &MoviePlayer::opened);
        QSignalSpy failed(player, &MoviePlayer::failed);
        backend.holdNext();
        player->open(movie);
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), MoviePlayer::State::Settling, 60000);
        const QPointer<QMediaPlayer> media = player->mediaPlayer();
        QVERIFY2(media && media->sourceDevice() && media->sourceDevice() == backend.heldDevice(),
            "the movie did not reach the back end through a device");
        QVERIFY(backend.holding() && backend.opening(media));
        QList<QMediaPlayer::PlaybackState> states;
        connect(media, &QMediaPlayer::playbackStateChanged, &backend,
            [&states](QMediaPlayer::PlaybackState state) { states << state; });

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
        } else if (action == QStringLiteral("play")) {
            player->Play();
        } else if (action == QStringLiteral("play then stop")) {
            player->Play();
            player->Stop();
        } else {
            delete player;
            player = nullptr;
        }
        // Some turns of the event loop while the file is still opening: nothing reached it.
        QTest::qWait(50);
        QCOMPARE(backend.whileOpening, QStringList());
        QVERIFY(media && backend.opening(media));
        backend.release();

        const bool none = answer == QSize(0, 0);
        if (none) {
            // Nothing to answer; the player is ended once its file has settled.
            QTRY_VERIFY_WITH_TIMEOUT(!media, 60000);
            QVERIFY(!player || !player->hasMovie());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(opened.count() + failed.count(), 1, 60000);
            if (answer.isValid()) {
                QCOMPARE(opened.count(), 1);
                const auto info = opened.at(0).at(0).value<MovieInfo>();
                QCOMPARE(QSize(info.width, info.height), answer);
            } else {
                QCOMPARE(failed.count(), 1);
            }
        }
        if (action == QStringLiteral("play")) {
            QTRY_VERIFY_WITH_TIMEOUT(states.contains(QMediaPlayer::PlayingState), 60000);
        } else if (action == QStringLiteral("play then stop")) {
            QTRY_VERIFY_WITH_TIMEOUT(states.contains(QMediaPlayer::PausedState), 60000);
            QVERIFY(!states.contains(QMediaPlayer::PlayingState));
        }
        // A movie left is ended once it has settled.
        QTRY_VERIFY_WITH_TIMEOUT(!media || (player && media == player->mediaPlayer()), 60000);
        if (player)
            QTRY_VERIFY_WITH_TIMEOUT(
                !player->mediaPlayer() || !backend.opening(player->mediaPlayer()), 60000);
        QTest::qWait(20);
        QCOMPARE(opened.count() + failed.count(), none ? 0 : 1); // answered once
        QCOMPARE(backend.whileOpening, QStringList());
        QCOMPARE(backend.reads().whileHanding, 0);
        QCOMPARE(backend.reads().offThread, 0);
        delete player;
    }

    // A long label and a long value (a file's whole path) are never cut at the window's
    // right edge: each column is as wide as its texts and the list scrolls sideways to them.
    void detailsWindowShowsLongValues()
    {
        QWidget main;
        auto *window = new mediaInfoWin(&main);
        const QString label = QStringLiteral("Encoded library settings of the first stream");
        const QString value = QStringLiteral("/home/operator/Documents/Marlow2/Contents/")
            + QStringLiteral("Spring_Show_front_window_").repeated(6) + QStringLiteral(".mpg");
        window->setReport((QStringLiteral("General\nComplete name : ") + value + u'\n' + label
                              + QStringLiteral(" : cabac=1 / ref=3\n"))
                .toUtf8());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (const QString folder = qEnvironmentVariable("MARLOW2_SHOT_DIR"); !folder.isEmpty())
            window->grab().save(folder + QStringLiteral("/detail-window.png"));
        ListBox *list = window->infoListbox();
        QStringList cut;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            for (int c = 0; c < 2; ++c) {
                const QString text = list->topLevelItem(r)->text(c);
                if (list->sizeHintForIndex(list->model()->index(r, c)).width() > list->columnWidth(c))
                    cut << text;
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        QVERIFY(list->horizontalScrollBar()->maximum() > 0);
        QVERIFY(list->columnWidth(0) + list->columnWidth(1)
            <= list->viewport()->width() + list->horizontalScrollBar()->maximum());
        delete window;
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
        // The report file is written off the GUI thread: named once it holds the report.
        QVERIFY(QTest::qWaitFor([window] { return !window->inTextPath.isEmpty(); }, 60000));
        QCOMPARE(readWholeFile(window->inTextPath).value(), window->report());

        // Saved as text: the report's bytes, replacing what was there.
        const QString saved = m_clips.filePath(QStringLiteral("saved.txt"));
        QVERIFY(writeFileAtomically(saved, "old"));
        dialogs.setNextFileName(saved);
        window->saveTextButton()->click();
        QTRY_COMPARE(dialogs.fileDialogTitles().size(), 1);
        const ScriptedDialogs::Shown &request = dialogs.shown().at(0);
        QCOMPARE(request.kind, ScriptedDialogs::Shown::File);
        QCOMPARE(request.fileMode, Dialogs::FileMode::Save);
        QCOMPARE(request.file.suggestedName, QStringLiteral("Untitled.txt"));
        QCOMPARE(request.file.folder, QDir::homePath() + QStringLiteral("/Documents"));
        QCOMPARE(request.file.filter, QStringLiteral("Text file (*.txt *.TXT)"));
        QTRY_COMPARE(dialogs.texts(), QStringList { QStringLiteral("File save completed.") });
        QCOMPARE(readWholeFile(saved).value(), window->report());

        // A failed save says so: on a full disk, named with the reason, and the file saved
        // before stays whole.
        dialogs.setNextFileName(saved);
        {
            test::FullFileSystem full(m_clips.path());
            window->saveTextButton()->click();
            QTRY_COMPARE(dialogs.texts().size(), 2);
        }
        QCOMPARE(dialogs.lastText(), QStringLiteral("The file ( saved.txt ) could not be saved."));
        QCOMPARE(dialogs.shown().last().informative, QStringLiteral("No space left on device"));
        QCOMPARE(readWholeFile(saved).value(), window->report());
        // A folder that is not there.
        dialogs.setNextFileName(m_clips.filePath(QStringLiteral("no such folder/x.txt")));
        window->saveTextButton()->click();
        QTRY_COMPARE(dialogs.lastText(), QStringLiteral("The file ( x.txt ) could not be saved."));
        // Cancelled: nothing more.
        window->saveTextButton()->click();
        QTRY_COMPARE(dialogs.fileDialogTitles().size(), 4);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(dialogs.texts().size(), 3);

        // While open, a new preview refreshes the window for the new file.
        QSignalSpy shown(&preview, &PreviewGroup::previewShown);
        preview.filePreview(other, true);
        QVERIFY(details.wait(60000));
        QVERIFY(window->report().contains("other.webm"));
        QVERIFY(!window->report().contains("detail.avi"));
        // The report file follows: named again once it holds the new report.
        QVERIFY(QTest::qWaitFor([window] { return !window->inTextPath.isEmpty(); }, 60000));
        QCOMPARE(readWholeFile(window->inTextPath).value(), window->report());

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
