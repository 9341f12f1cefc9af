// The playlist editor on the Edit Playlist page: the empty editor, the media drop with its
// checks per series, the settings panel and start-up mode, selection and removal, the
// playlist commands with their prompts and name rules, Add Playlist, and a playlist saved
// and opened again through the real file.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "controls/bcffile.h"
#include "core/safefile.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "keyboardanswers.h"
#include "listtexts.h"
#include "rendered.h"
#include "media/volumebrowser.h"
#include "playlist/playlistpage.h"
#include "playlist/playlistwidgets.h"
#include "playlistfile/playlistcodec.h"
#include "schedule/schedulepage.h"
#include "ui/anchors.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"
#include "media/mediapage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <memory>

using namespace marlow2;
using test::columnTexts;
using test::KeyboardAnswers;

namespace {

// Writes size bytes of 'x' into folder/name and returns the path, or an empty string when the file
// cannot be opened. The QFile closes the file when it goes out of scope, so the bytes are written
// out before the call returns. A size of 0 leaves an empty file that a caller may write over.
QString makeFile(const QString &folder, const QString &name, qint64 size)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QByteArray(size, 'x'));
    return path;
}

// Turns each path into a local-file URL, in the same order, which is the form
// trackListbox_DropObject takes, so a test can drop files without a real drag.
QList<QUrl> urlsOf(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    return urls;
}

// Chooses which one of the four series flags start() sets on the ChooseBox; the drop checks and
// the Save As name rules below differ per series.
enum Series { Kipra, Lurna, Nerka, Rokta };

} // namespace

// Registers Series with the meta-type system, so that data rows can carry it in a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Series)

class TestPlaylistPage : public QObject
{
    Q_OBJECT
private:
    // Made fresh in init() and deleted in cleanup(). A test may replace it with a subclass or set
    // it to null, and deleting null in cleanup() does nothing.
    ScriptedDialogs *m_dialogs = nullptr;
    // Created in start() rather than init(), so that each test can pick its series first;
    // cleanup() deletes it and resets it to null.
    App *m_app = nullptr;
    Window1 *w = nullptr;
    PlaylistPage *p = nullptr;
    // Temporary folder for the media and playlist files of one test; deleting it in cleanup()
    // removes the folder and everything written into it.
    QTemporaryDir *m_media = nullptr;

    // Sets exactly one series flag, the one matching series, and clears the other three, then
    // reads the page from the new window. Every test calls it before touching p or w.
    void start(Series series = Rokta)
    {
        m_app = new App;
        w = m_app->window1();
        ChooseBox *box = m_app->chooseBox();
        box->kiprabol = series == Kipra;
        box->lurnabol = series == Lurna;
        box->nerkaBol = series == Nerka;
        box->roktaBol = series == Rokta;
        p = w->playlistPage();
    }

    // Unfolds the settings panel as the operator does with the fold button.
    void unfold()
    {
        // The move has to come first: foldButton shows that a mouseUp without the hover picture
        // set by mouseMove does nothing.
        Q_EMIT p->upDownList->mouseMove();
        Q_EMIT p->upDownList->mouseUp();
        QVERIFY(p->TabPanel1->isEnabled());
    }

    // The default size is 100 bytes. Tests that check sizes pass their own, because the page shows
    // sizes taken from the real file.
    QString media(const QString &name, qint64 size = 100) { return makeFile(m_media->path(), name, size); }

    // Drops real files and returns the messages shown.
    QStringList drop(const QStringList &paths)
    {
        // Cleared first, so the returned list holds only the messages of this one drop.
        m_dialogs->clear();
        p->trackListbox_DropObject(urlsOf(paths));
        return m_dialogs->texts();
    }

    void selectRows(const QList<int> &rows)
    {
        // Clearing first makes the listed rows the whole selection, which is what the commands
        // that write to selected rows then act on.
        p->trackListbox->clearSelection();
        for (int r : rows)
            p->trackListbox->setSelected(r, true);
    }

private Q_SLOTS:
    void init()
    {
        // Each test gets a new set of scripted answers and an empty media folder, so no answer or
        // file from an earlier test carries over.
        m_dialogs = new ScriptedDialogs;
        m_media = new QTemporaryDir;
    }

    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
        delete m_media;
        delete m_dialogs;
    }

    void emptyEditor()
    {
        start();
        // A fresh window starts on the first generated name, with no change mark "*", since
        // nothing has been edited.
        QCOMPARE(w->windowTitle(), QStringLiteral("newpll1.pll - Marlow 2"));
        // The playlist store row holds name, path (empty until saved), start-up flags, start
        // track, sleep count and the saved mark (empty). saveRoundTrip checks the same layout once
        // it is filled after a save.
        QCOMPARE(
            p->storePlaylistListbox->rowCells(0), (QStringList { "newpll1.pll", "", "0", "1", "8", "" }));
        QCOMPARE(p->TrackText->text(), QStringLiteral("Total: 0 Track"));
        QCOMPARE(p->txttTrackSize->text(), QStringLiteral("Size: 0 byte"));
        QCOMPARE(p->TabPanel1->currentIndex(), 0);
        QVERIFY(!p->TabPanel1->isEnabled());
        QVERIFY(p->isSettingsPanelFolded());
        // The folded list is the frame height less 290; foldButton checks that unfolding takes 157
        // more from it.
        QCOMPARE(p->trackListbox->height(), w->frame()->height() - 290);
        QCOMPARE(p->trackListbox->columnCount(), 10);
        // Only the number, name and size columns show. Columns 3 to 9 hold the path, the byte
        // count, the play time, the next action, the level and further data, and stay hidden.
        for (int c = 0; c < 10; ++c)
            QCOMPARE(p->trackListbox->isColumnHidden(c), c >= 3);
        QVERIFY(p->trackListbox->isEnabled());
        QVERIFY(p->startTrackRadioButton->isChecked() && p->startTrackTextField->isEnabled());
        QVERIFY(!p->sleepDefPushButton->isEnabled() && !p->removeTrackButton->isEnabled());
        QVERIFY(p->timesRadioButton->isChecked() && p->nextRadioButton->isChecked());
        QVERIFY(p->noChangeRadioButton->isChecked() && !p->levelComboBox->isEnabled());
        QVERIFY(!p->trackTextField->isEnabled());
        QVERIFY(!p->infoStaticText1->isHidden());
        QVERIFY(p->tempTrackListbox->isHidden() && p->tempStorePllListbox->isHidden());

        // The reset run twice leaves what it leaves once.
        const auto snapshot = [this] {
            return QStringList { p->TrackText->text(), p->txttTrackSize->text(),
                QString::number(p->trackListbox->height()), QString::number(p->upDownList->y()),
                p->upDownList->pictureName(), QString::number(p->TabPanel1->isEnabled()),
                QString::number(p->startTrackTextField->isEnabled()), p->startTrackTextField->text(),
                QString::number(p->storePlaylistListbox->rowCount()),
                QString::number(p->levelComboBox->currentIndex()) };
        };
        // The first call starts from the window's fresh state and the second from the state the
        // first left, so equal snapshots show that the reset does not depend on what ran before
        // it.
        p->newPLLReset();
        const QStringList once = snapshot();
        p->newPLLReset();
        QCOMPARE(snapshot(), once);
        // Index 8 is the store list's row count. After the reset the list holds no row, unlike the
        // fresh window checked above, which shows one.
        QCOMPARE(once.at(8), QStringLiteral("0"));
    }

    // Every series gets the same twelve names. The expected messages keep the drop order, because
    // each refused file gives exactly one message. Kipra keeps only the 8+3 MPG and JPG names,
    // Lurna adds the mp3, and Nerka and Rokta share one set of rows built on the 16+3 rule.
    void dropChecks_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<QStringList>("messages");
        const QString fmt = QStringLiteral("Player does not support the ( %1 ) format.");
        const QString len83 = QStringLiteral("The filename ( %1 ) must be in 8+3 character format.");
        const QString len163 = QStringLiteral("The filename ( %1 ) must be in 16+3 character format.");
        const QString spaces = QStringLiteral("The filename ( %1 ) cannot have spaces in the file name.");
        // The names cover an 8+3 video, a 9-character base name, an audio file, an upper-case
        // picture extension, a name with a space, four further containers, a name with two dots,
        // and base names of 16 and 17 characters.
        const QStringList all { "CLIP0001.MPG", "CLIP00001.MPG", "song.mp3", "Photo.JPG", "my clip.avi",
            "a.ts", "b.wmv", "c.mov", "d.mp4", "clip.final.mpg", "abcdefghijklmnop.mpg",
            "abcdefghijklmnopq.mpg" };
        QTest::newRow("Kipra") << Kipra << all << QStringList { "CLIP0001.MPG", "Photo.JPG" }
                               << QStringList { len83.arg("CLIP00001.MPG"), fmt.arg("song.mp3"),
                                      spaces.arg("my clip.avi"), fmt.arg("a.ts"), fmt.arg("b.wmv"),
                                      fmt.arg("c.mov"), fmt.arg("d.mp4"), len83.arg("clip.final.mpg"),
                                      len83.arg("abcdefghijklmnop.mpg"), len83.arg("abcdefghijklmnopq.mpg") };
        QTest::newRow("Lurna") << Lurna << all << QStringList { "CLIP0001.MPG", "song.mp3", "Photo.JPG" }
                               << QStringList { len83.arg("CLIP00001.MPG"), spaces.arg("my clip.avi"),
                                      fmt.arg("a.ts"), fmt.arg("b.wmv"), fmt.arg("c.mov"), fmt.arg("d.mp4"),
                                      len83.arg("clip.final.mpg"), len83.arg("abcdefghijklmnop.mpg"),
                                      len83.arg("abcdefghijklmnopq.mpg") };
        // Under the 16+3 rule CLIP00001.MPG and the 16-character base name pass, and the
        // containers Kipra refuses are taken. clip.final.mpg is refused here as a format, not as a
        // length as under Kipra and Lurna.
        const QStringList nerkaAccepted { "CLIP0001.MPG", "CLIP00001.MPG", "Photo.JPG", "a.ts", "b.wmv",
            "c.mov", "d.mp4", "abcdefghijklmnop.mpg" };
        const QStringList nerkaMessages { fmt.arg("song.mp3"), spaces.arg("my clip.avi"),
            fmt.arg("clip.final.mpg"), len163.arg("abcdefghijklmnopq.mpg") };
        // Rokta reuses Nerka's lists, so the two series are expected to check drops in the same
        // way.
        QTest::newRow("Nerka") << Nerka << all << nerkaAccepted << nerkaMessages;
        QTest::newRow("Rokta") << Rokta << all << nerkaAccepted << nerkaMessages;
    }
    void dropChecks()
    {
        QFETCH(Series, series);
        QFETCH(QStringList, names);
        QFETCH(QStringList, accepted);
        QFETCH(QStringList, messages);
        start(series);
        QStringList paths;
        // Each file's size is its name length times 1000, so a size can be read off the name:
        // CLIP0001.MPG has 12 characters and so 12000 bytes.
        for (const QString &name : names)
            paths.append(media(name, name.size() * 1000));
        // A folder named like a media file, and the fileless first item of a browser drag.
        QDir(m_media->path()).mkdir(QStringLiteral("movie.mpg"));
        // The empty URL goes first and gives no message, since messages has no entry for it. The
        // folder goes last, so its format message comes after the series' own list.
        QList<QUrl> urls { QUrl() };
        urls += urlsOf(paths);
        urls.append(QUrl::fromLocalFile(m_media->path() + QStringLiteral("/movie.mpg")));
        m_dialogs->clear();
        p->trackListbox_DropObject(urls);
        messages.append(QStringLiteral("Player does not support the ( movie.mpg ) format."));
        QCOMPARE(m_dialogs->texts(), messages);
        QCOMPARE(columnTexts(p->trackListbox, 1), accepted);
        QStringList numbers;
        for (int i = 1; i <= accepted.size(); ++i)
            numbers.append(QString::number(i));
        // Accepted rows are numbered 1 to n in column 0, with no gaps left by refused files.
        QCOMPARE(columnTexts(p->trackListbox, 0), numbers);
        QCOMPARE(p->TrackText->text(), QStringLiteral("Total: %1 Tracks").arg(accepted.size()));
        QVERIFY(p->infoStaticText1->isHidden());

        // New rows carry their defaults; the panel shows the last accepted file's.
        const int photo = int(accepted.indexOf(QStringLiteral("Photo.JPG")));
        // indexOf gives the position in the accepted list, which is also the row, because rows
        // keep the drop order.
        const int clip = int(accepted.indexOf(QStringLiteral("CLIP0001.MPG")));
        // A picture row starts at Second5 and a video row at Time1, both with Next and NoChange;
        // the last two columns start empty.
        QCOMPARE(
            p->trackListbox->rowCells(photo).mid(5), (QStringList { "Second5", "Next", "NoChange", "", "" }));
        QCOMPARE(
            p->trackListbox->rowCells(clip).mid(5), (QStringList { "Time1", "Next", "NoChange", "", "" }));
        // 12000 bytes show as 11 KB: 12000 / 1024 is 11.7 and the fraction is dropped, the same
        // integer division the total below uses.
        QCOMPARE(p->trackListbox->cell(clip, 2), QStringLiteral("11 KB"));
        // Column 4 holds the exact byte count and column 3 the full path as dropped.
        QCOMPARE(p->trackListbox->cell(clip, 4), QStringLiteral("12000"));
        QCOMPARE(p->trackListbox->cell(clip, 3), paths.at(0));
        // Summing name lengths times 1000 repeats how the files were made. Under Kipra,
        // CLIP0001.MPG and Photo.JPG give 12000 + 9000 = 21000 bytes, shown as 20 KB.
        double total = 0;
        for (const QString &name : accepted)
            total += name.size() * 1000;
        // The window's deploy state holds the total of the accepted files in bytes, compared here
        // as a double.
        QCOMPARE(w->deployState().totalSizeDob, total);
        QCOMPARE(p->txttTrackSize->text(),
            QStringLiteral("Size: ") + QString::number(int(total) / 1024) + QStringLiteral(" KB"));
    }

    void dropOneAtATime()
    {
        // Kipra refuses song.mp3, so the first drop shows one message and adds nothing.
        start(Kipra);
        QCOMPARE(drop({ media(QStringLiteral("song.mp3")) }).size(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("newpll1.pll - Marlow 2")); // empty list: no mark
        // The first accepted file marks the playlist changed and fills the panel with its
        // defaults: the times button with a count of 1.
        QCOMPARE(drop({ media(QStringLiteral("A.MPG")) }), QStringList());
        QCOMPARE(w->windowTitle(), QStringLiteral("newpll1.pll * - Marlow 2"));
        QCOMPARE(p->TrackText->text(), QStringLiteral("Total: 1 Track"));
        QVERIFY(p->timesRadioButton->isChecked());
        QCOMPARE(p->timesTextField->text(), QStringLiteral("1"));
        // A picture dropped last sets the panel to seconds with 5, its default play time.
        QCOMPARE(drop({ media(QStringLiteral("B.JPG")) }), QStringList());
        QCOMPARE(p->TrackText->text(), QStringLiteral("Total: 2 Tracks"));
        QVERIFY(p->secondsRadioButton->isChecked());
        QCOMPARE(p->timesTextField->text(), QStringLiteral("5"));
        // A picture can only be given seconds.
        p->trackListbox->setListIndex(1);
        QVERIFY(!p->timesRadioButton->isEnabledTo(p->TabPanel1));
        // With no current row the times button is enabled again. isEnabledTo looks only up to the
        // panel, so the folded and disabled panel does not hide the button's own state.
        p->trackListbox->setListIndex(-1);
        QVERIFY(p->timesRadioButton->isEnabledTo(p->TabPanel1));
        // The same file again is a further row.
        QCOMPARE(drop({ p->trackListbox->cell(0, 3) }), QStringList());
        // The path in column 3 of row 0 was dropped again. No duplicate check applies, so a third
        // row appears with the same name.
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "A.MPG", "B.JPG", "A.MPG" }));
    }

    void trackLimit()
    {
        start();
        // Fills 2999 rows straight into the list, with no files on disk, so that the next drop has
        // exactly one free place.
        for (int i = 0; i < 2999; ++i)
            p->trackListbox->addRow({ QString::number(i + 1), QStringLiteral("x.mpg"), QString(), QString(),
                QStringLiteral("0") });
        // Three files are offered for one free place. Only the first is taken, the limit is stated
        // once for the whole drop, and the space in "c d.mpg" gives no message of its own.
        const QStringList files { media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")),
            media(QStringLiteral("c d.mpg")) };
        QCOMPARE(
            drop(files), QStringList { QStringLiteral("Playlist can support a maximum of 3000 tracks.") });
        QCOMPARE(p->trackListbox->rowCount(), 3000);
        QCOMPARE(p->trackListbox->cell(2999, 1), QStringLiteral("a.mpg"));
        // At 3000 rows a further drop is refused whole, with the same message.
        QCOMPARE(drop({ media(QStringLiteral("e.mpg")) }),
            QStringList { QStringLiteral("Playlist can support a maximum of 3000 tracks.") });
        QCOMPARE(p->trackListbox->rowCount(), 3000);
    }

    void commandsWaitWhileADropRuns()
    {
        // While a drop shows a refused file's message, the commands that would change the
        // track list do nothing, and a second drop waits for the first to end.
        start();
        // Runs during once, inside the first message box the drop shows, while the drop is still
        // running. Moving during out and clearing it before the call stops a message shown by the
        // nested calls from running it again.
        struct Reentering : ScriptedDialogs
        {
            std::function<void()> during;
            int showMessage(QWidget *parent, const MessageRequest &request) override
            {
                if (during) {
                    auto run = std::move(during);
                    during = nullptr;
                    run();
                }
                return ScriptedDialogs::showMessage(parent, request);
            }
        };
        // The scripted dialogs are replaced by the subclass; cleanup() deletes whichever object
        // m_dialogs points to at the end.
        delete m_dialogs;
        auto *dialogs = new Reentering;
        m_dialogs = dialogs;
        const QString late = media(QStringLiteral("late.mpg"));
        // Each call here is one the operator could make while the message is up: New, Open,
        // removing the current track, and a second drop.
        dialogs->during = [&] {
            QVERIFY(p->busy());
            m_app->newPlaylistOpen();
            m_app->PlaylistOpen();
            p->trackListbox->setListIndex(0);
            p->deleteTrackProcessing();
            p->trackListbox_DropObject(urlsOf({ late }));
        };
        // The space in "b c.mpg" raises the message in which during runs; at that point a.mpg is
        // already in and d.mpg is still to come.
        p->trackListbox_DropObject(urlsOf({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b c.mpg")),
            media(QStringLiteral("d.mpg")) }));
        // No file dialog was asked for: Open did nothing while the drop ran, and New left the name
        // as it was.
        QVERIFY(dialogs->fileDialogTitles().isEmpty());
        QCOMPARE(p->playlistName(), QStringLiteral("newpll1.pll"));
        // Right after the first drop, the delete has removed nothing and late.mpg has not been
        // added yet.
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "a.mpg", "d.mpg" }));
        // late.mpg arrives only through the event loop after the first drop has ended, so QTRY
        // waits for it.
        QTRY_COMPARE(columnTexts(p->trackListbox, 1), (QStringList { "a.mpg", "d.mpg", "late.mpg" }));
        QVERIFY(!p->busy());
    }

    void dropThroughTheList()
    {
        // A real drop event on the list's viewport, processed once the drag has ended.
        start();
        // The window must be shown and exposed for its list viewport to receive the drag and drop
        // events.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QMimeData mime;
        mime.setUrls(urlsOf({ media(QStringLiteral("one.mpg")), media(QStringLiteral("two.avi")) }));
        // The enter event comes first, as in a real drag, and its acceptance shows that the
        // viewport takes these URLs.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p->trackListbox->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p->trackListbox->viewport(), &event);
        QVERIFY(event.isAccepted());
        // The rows appear only after the drop event has returned, so QTRY waits for them.
        QTRY_COMPARE(p->trackListbox->rowCount(), 2);
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "one.mpg", "two.avi" }));
    }

    // A file whose name holds a control character is refused at the drop with the text the
    // deploy and upload lists give it, and a playlist file that holds such a track (written
    // elsewhere) is not saved again with it: the save says why, and the file stays as it was.
    void controlCharactersNeverEnterAPlaylist()
    {
        start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QMimeData mime;
        // The second name holds a tab, and media() creates it as a real file in the temporary
        // folder.
        mime.setUrls(urlsOf({ media(QStringLiteral("one.mpg")), media(QStringLiteral("tab\tx.mpg")) }));
        m_dialogs->clear();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p->trackListbox->viewport(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p->trackListbox->viewport(), &event);
        // This drop is also processed after the event, so QTRY waits for the message.
        QTRY_COMPARE(m_dialogs->texts().size(), 1);
        // The message shows the tab as a backslash followed by t, so the control character itself
        // never reaches the dialog.
        QCOMPARE(m_dialogs->texts(),
            QStringList { "The filename ( tab\\tx.mpg ) holds a control character, so it is left out." });
        QTRY_COMPARE(p->trackListbox->rowCount(), 1);
        QCOMPARE(columnTexts(p->trackListbox, 1), QStringList { "one.mpg" });

        // A playlist written through the codec directly, outside the page, with a track named with
        // a newline. The codec encodes it, so such a file can exist on disk.
        pll::PlaylistData data;
        data.startUpFlags = QStringLiteral("0");
        data.startTrack = QStringLiteral("1");
        data.sleepCount = QStringLiteral("8");
        data.tracks = { { QStringLiteral("one.mpg"), media(QStringLiteral("one.mpg")), QStringLiteral("Time1"),
                            QStringLiteral("Next"), QStringLiteral("NoChange"), QString() },
            { QStringLiteral("line\nx.mpg"), m_media->path() + QStringLiteral("/line\nx.mpg"),
                QStringLiteral("Time1"), QStringLiteral("Next"), QStringLiteral("NoChange"), QString() } };
        const std::optional<QByteArray> bytes = pll::encodePlaylist(data);
        QVERIFY(bytes);
        // makeFile creates the file empty; the encoded bytes are written over it next.
        const QString path = makeFile(m_media->path(), QStringLiteral("old.pll"), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*bytes);
        file.close();
        m_dialogs->setNextAnswer(2); // Don't Save the dropped playlist
        m_dialogs->setNextFileName(path);
        // Open loads both rows, the newline name included; the refusal only comes at the save.
        m_app->PlaylistOpen();
        QCOMPARE(p->trackListbox->rowCount(), 2);
        m_dialogs->clear();
        m_app->PlaylistSave();
        // The main text names the playlist. The informative text ends with the refused track's
        // name, with the newline shown as backslash and n, followed by the reason.
        QCOMPARE(m_dialogs->texts(), QStringList { "The playlist ( old.pll ) could not be saved." });
        QVERIFY2(m_dialogs->shown().last().informative.endsWith(
                     QLatin1String("line\\nx.mpg: the name holds a control character")),
            qPrintable(m_dialogs->shown().last().informative));
        // The file still holds exactly the bytes written before the open, so a refused save leaves
        // nothing half-written.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), *bytes);
    }

    void settingsWrittenOnlyByTheOperator()
    {
        start();
        // Four video rows, each starting with Time1, Next and NoChange.
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")), media(QStringLiteral("c.mpg")),
            media(QStringLiteral("d.mpg")) });
        // The cells are set directly, as a loaded playlist would hold them, so the panel has
        // values to show that differ from the defaults.
        p->trackListbox->setCell(0, 5, QStringLiteral("Second30"));
        p->trackListbox->setCell(0, 6, QStringLiteral("3"));
        p->trackListbox->setCell(0, 7, QStringLiteral("Mute"));
        p->trackListbox->setCell(1, 7, QStringLiteral("12"));
        // Collects columns 5, 6 and 7 of every row: play time, next action and level.
        const auto cells = [this] {
            QList<QStringList> rows;
            for (int r = 0; r < p->trackListbox->rowCount(); ++r)
                rows.append(p->trackListbox->rowCells(r).mid(5, 3));
            return rows;
        };
        const QList<QStringList> before = cells();
        unfold();

        // Showing tracks writes nothing, also right after an operator's click that changed
        // nothing.
        QTest::mouseClick(p->nextRadioButton, Qt::LeftButton);
        // The saved mark is set just after the click, so any write caused by the click or by
        // showing the rows below would clear it.
        p->storePlaylistListbox->setCell(0, 5, QStringLiteral("Yes"));
        p->trackListbox->setListIndex(0);
        // Row 0's Second30 shows as the seconds button with 30, its "3" in column 6 as the track
        // button with 3, and Mute as the mute button with the level list disabled.
        QVERIFY(p->secondsRadioButton->isChecked());
        QCOMPARE(p->timesTextField->text(), QStringLiteral("30"));
        QVERIFY(p->trackRadioButton->isChecked() && p->trackTextField->isEnabled());
        QCOMPARE(p->trackTextField->text(), QStringLiteral("3"));
        QVERIFY(p->muteRadioButton->isChecked() && !p->levelComboBox->isEnabled());
        p->trackListbox->setListIndex(1);
        // A number in column 7 shows as the level button with that number chosen in the list.
        QVERIFY(p->levelRadioButton->isChecked());
        QCOMPARE(p->levelComboBox->currentText(), QStringLiteral("12"));
        p->trackListbox->setListIndex(2);
        QCOMPARE(cells(), before);
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QStringLiteral("Yes"));

        // Stop with three rows selected: column 6 of those three only.
        const QStringList playTimes = columnTexts(p->trackListbox, 5);
        selectRows({ 1, 2, 3 });
        // The click writes Stop into column 6 of rows 1 to 3 and clears the saved mark. Row 0
        // keeps its track number, and no other column changes.
        QTest::mouseClick(p->stopRadioButton, Qt::LeftButton);
        QCOMPARE(columnTexts(p->trackListbox, 6), (QStringList { "3", "Stop", "Stop", "Stop" }));
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QString());
        QCOMPARE(columnTexts(p->trackListbox, 5), playTimes);
        QCOMPARE(p->trackListbox->cell(1, 7), QStringLiteral("12"));

        // A level chosen from the menu goes into column 7 of the selected rows only.
        selectRows({ 1, 2 });
        QTest::mouseClick(p->levelRadioButton, Qt::LeftButton);
        p->levelComboBox->setFocus();
        QTest::keyClick(p->levelComboBox, Qt::Key_End); // 32
        // Twelve steps up from 32 give 20, which rows 1 and 2 take; rows 0 and 3 keep Mute and
        // NoChange.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(p->levelComboBox, Qt::Key_Up);
        QCOMPARE(columnTexts(p->trackListbox, 7), (QStringList { "Mute", "20", "20", "NoChange" }));

        // An emptied count field writes "Time1" and shows "1" once the typing ends; "0"
        // typed on towards "02" stays.
        selectRows({ 3 });
        // Only row 3 is selected; the times button writes a count for it into column 5 with the
        // Time prefix.
        QTest::mouseClick(p->timesRadioButton, Qt::LeftButton);
        p->timesTextField->setFocus();
        p->timesTextField->selectAll();
        // Deleting the selected text empties the field. The cell gets the lowest count, Time1, at
        // once, while the field stays empty until Return ends the typing.
        QTest::keyClick(p->timesTextField, Qt::Key_Backspace);
        QCOMPARE(p->trackListbox->cell(3, 5), QStringLiteral("Time1"));
        QTest::keyClick(p->timesTextField, Qt::Key_Return);
        QCOMPARE(p->timesTextField->text(), QStringLiteral("1"));
        p->timesTextField->selectAll();
        // A lone typed 0 stays in the field, but the cell keeps Time1 because 0 is not a count.
        // The next key, 2, makes "02", which is written with its zero as Time02.
        QTest::keyClicks(p->timesTextField, QStringLiteral("0"));
        QCOMPARE(p->timesTextField->text(), QStringLiteral("0"));
        QCOMPARE(p->trackListbox->cell(3, 5), QStringLiteral("Time1"));
        QTest::keyClicks(p->timesTextField, QStringLiteral("2"));
        QCOMPARE(p->trackListbox->cell(3, 5), QStringLiteral("Time02"));

        // The track field is limited to the track count; the arrows go through the rules.
        QTest::mouseClick(p->trackRadioButton, Qt::LeftButton); // writes the text shown
        // The track button writes whatever the track field shows into column 6, so cell and field
        // match.
        QCOMPARE(p->trackListbox->cell(3, 6), p->trackTextField->text());
        p->trackTextField->selectAll();
        // 9 is more than the four tracks, so the field is set to 4 and 4 is written.
        QTest::keyClicks(p->trackTextField, QStringLiteral("9"));
        QCOMPARE(p->trackTextField->text(), QStringLiteral("4"));
        QCOMPARE(p->trackListbox->cell(3, 6), QStringLiteral("4"));
        // Up at the track count stays at 4.
        Q_EMIT p->trackUpDown->up();
        QCOMPARE(p->trackTextField->text(), QStringLiteral("4"));
        // Down from Time02 gives Time1, because the arrows count from the number: 2 less 1.
        Q_EMIT p->timesUpDown->down();
        QCOMPARE(p->trackListbox->cell(3, 5), QStringLiteral("Time1"));
        p->timesTextField->setText(QStringLiteral("7"));
        QCOMPARE(p->trackListbox->cell(3, 5), QStringLiteral("Time1")); // the program's change
        // Up counts from the 7 the field shows, not from the Time1 in the cell, so it writes
        // Time8.
        Q_EMIT p->timesUpDown->up();
        QCOMPARE(p->trackListbox->cell(3, 5), QStringLiteral("Time8"));
        // Down at 1 stays at 1 and writes Time1: the count never goes below 1.
        p->timesTextField->setText(QStringLiteral("1"));
        Q_EMIT p->timesUpDown->down();
        QCOMPARE(p->timesTextField->text(), QStringLiteral("1"));
        QCOMPARE(p->trackListbox->cell(3, 5), QStringLiteral("Time1"));
        QVERIFY(!w->playlistState().addTrackSettingBool);
    }

    // A number typed over the selected text of a field keeps its zeros: "0" and "00" on the
    // way to "007" stay in the field (the tracks get 1 meanwhile), and a field left at zeros
    // or empty shows "1" once the typing ends with Tab or Return.
    void typedZerosWaitForTheEndOfTheTyping_data()
    {
        // Each row types into one field, writing to row 1 or to the store row, then ends the
        // typing with Tab or Return. shown and stored are compared after the end key; saved is
        // checked only for play times.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("endKey");
        QTest::addColumn<QString>("shown"); // the field's text after the end of the typing
        QTest::addColumn<QString>("stored"); // the cell the field writes
        QTest::addColumn<QString>("saved"); // the play time read back from the saved file
        const int tab = Qt::Key_Tab;
        const int ret = Qt::Key_Return;
        // 007 stays in the field and in the cell as Second007, and the file gets Second7: the
        // zeros are dropped only when saving.
        QTest::newRow("play time 007") << "timesTextField"
                                       << "007" << tab << "007"
                                       << "Second007"
                                       << "Second7";
        // A lone 0 ended with Tab becomes 1, both in the field and in the cell.
        QTest::newRow("play time 0") << "timesTextField"
                                     << "0" << tab << "1"
                                     << "Second1"
                                     << "Second1";
        QTest::newRow("play time 00, Return") << "timesTextField"
                                              << "00" << ret << "1"
                                              << "Second1"
                                              << "Second1";
        QTest::newRow("play time emptied") << "timesTextField"
                                           << "" << tab << "1"
                                           << "Second1"
                                           << "Second1";
        // Track rows write the bare number into column 6. saved is empty for them, so no file is
        // written.
        QTest::newRow("then track 03") << "trackTextField"
                                       << "03" << tab << "03"
                                       << "03"
                                       << "";
        QTest::newRow("then track 0, Return") << "trackTextField"
                                              << "0" << ret << "1"
                                              << "1"
                                              << "";
        // The start track goes to column 3 of the store row; 02 stays, and 000 shows as 1 after
        // Tab.
        QTest::newRow("start track 02") << "startTrackTextField"
                                        << "02" << tab << "02"
                                        << "02"
                                        << "";
        QTest::newRow("start track 000") << "startTrackTextField"
                                         << "000" << tab << "1"
                                         << "1"
                                         << "";
    }

    void typedZerosWaitForTheEndOfTheTyping()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, endKey);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, saved);
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")), media(QStringLiteral("c.mpg")),
            media(QStringLiteral("d.mpg")) });
        unfold();
        // Key clicks go to the focused widget, so the window has to be active for setFocus to take
        // and for Tab to move the focus.
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Row 1 is set to seconds and to the track button, so the times and track fields write
        // Second values and a bare number into its cells.
        p->trackListbox->setListIndex(1);
        QTest::mouseClick(p->secondsRadioButton, Qt::LeftButton);
        QTest::mouseClick(p->trackRadioButton, Qt::LeftButton);
        const auto cell = [&] {
            // The times and track fields write columns 5 and 6 of row 1; the start track field
            // writes column 3 of the store row.
            if (field == u"timesTextField")
                return p->trackListbox->cell(1, 5);
            if (field == u"trackTextField")
                return p->trackListbox->cell(1, 6);
            return p->storePlaylistListbox->cell(0, 3);
        };
        // When the field is not a child of the page it is looked up on the window, so the search
        // covers both places.
        auto *edit = p->findChild<NumberField *>(field);
        if (!edit)
            edit = w->findChild<NumberField *>(field);
        QVERIFY(edit);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        // For the emptied row, Backspace on the selected text empties the field. Otherwise the
        // first typed key replaces the selection.
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        // Each key is typed on its own, so the check after a 0 sees the field right after that
        // key.
        for (const QChar c : typed) {
            QTest::keyClick(edit, c.toLatin1());
            if (c != u'0')
                continue;
            QVERIFY(edit->text().endsWith(u'0')); // a typed zero stays
        }
        QCOMPARE(edit->text(), typed);
        // The cell is already written before the end key: 007 as Second007, a lone 0 as Second1.
        QCOMPARE(cell(), stored);
        // Tab moves the focus on and Return ends the typing in place; either one turns zeros or an
        // empty field into 1.
        QTest::keyClick(edit, Qt::Key(endKey));
        QCOMPARE(edit->text(), shown);
        QCOMPARE(cell(), stored);
        // Return in a text field must not reach Remove Track.
        QCOMPARE(p->trackListbox->rowCount(), 4); // Return removed no track

        if (saved.isEmpty())
            return;
        // Saved through Save As to a new file, then read back with the codec to see the play time
        // as written.
        const QString path = m_media->path() + QStringLiteral("/typed.pll");
        m_dialogs->setNextFileName(path);
        m_app->PlaylistSave();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pll::DecodedPlaylist decoded = pll::decodePlaylist(file.readAll());
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.data.tracks.at(1).playTime, saved);
    }

    // The Play Mode tab shows the selected track also when the track was selected while
    // another tab was on show, after the playlist was opened again too.
    void playModeFollowsTheSelectionBehindOtherTabs()
    {
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")) });
        // Row 1 gets values that differ from every default, so a panel showing them proves it
        // follows row 1.
        p->trackListbox->setCell(1, 5, QStringLiteral("Second1234"));
        p->trackListbox->setCell(1, 6, QStringLiteral("2"));
        p->trackListbox->setCell(1, 7, QStringLiteral("Mute"));
        // Saving and opening again makes the values come from the file rather than from the cells
        // set above.
        const QString path = m_media->path() + QStringLiteral("/tabs.pll");
        m_dialogs->setNextFileName(path);
        m_app->PlaylistSave();
        m_dialogs->setNextFileName(path);
        m_app->PlaylistOpen();
        unfold();
        // For tabs 1 and 2 in turn, row 0 is current when the tab is left and row 1 is chosen
        // while the other tab is on show; tab 0 must then show row 1.
        for (const int tab : { 1, 2 }) {
            p->trackListbox->setListIndex(0);
            QTest::mouseClick(
                p->TabPanel1->tabBar(), Qt::LeftButton, {}, p->TabPanel1->tabBar()->tabRect(tab).center());
            QCOMPARE(p->TabPanel1->currentIndex(), tab);
            p->trackListbox->setListIndex(1);
            QTest::mouseClick(
                p->TabPanel1->tabBar(), Qt::LeftButton, {}, p->TabPanel1->tabBar()->tabRect(0).center());
            QCOMPARE(p->TabPanel1->currentIndex(), 0);
            QVERIFY(p->secondsRadioButton->isChecked());
            QCOMPARE(p->timesTextField->text(), QStringLiteral("1234"));
            QVERIFY(p->trackRadioButton->isChecked());
            QCOMPARE(p->trackTextField->text(), QStringLiteral("2"));
            QVERIFY(p->muteRadioButton->isChecked());
            // Showing the values writes nothing, so the reopened playlist keeps its saved mark.
            QCOMPARE(p->storePlaylistListbox->cell(0, 5), QStringLiteral("Yes"));
        }
        // An edit starts from the track's own values: Up gives 1235 seconds.
        Q_EMIT p->timesUpDown->up();
        QCOMPARE(p->trackListbox->cell(1, 5), QStringLiteral("Second1235"));
    }

    // Choosing the value a control already shows writes nothing into the other selected rows
    // and leaves the playlist saved; a real change writes them all.
    void unchangedValueWritesNothing()
    {
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")) });
        // Row 0 gets Stop and level 5, and row 1 keeps Next and gets 9, so the two rows differ in
        // both settings.
        p->trackListbox->setCell(0, 6, QStringLiteral("Stop"));
        p->trackListbox->setCell(0, 7, QStringLiteral("5"));
        p->trackListbox->setCell(1, 7, QStringLiteral("9"));
        unfold();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // With both rows selected, the panel shows row 0's values: Stop and level 5.
        selectRows({ 0, 1 });
        QCOMPARE(p->levelComboBox->currentText(), QStringLiteral("5"));
        p->storePlaylistListbox->setCell(0, 5, QStringLiteral("Yes"));
        const auto settings = [this] { return columnTexts(p->trackListbox, 6) + columnTexts(p->trackListbox, 7); };
        const QStringList before = settings();

        // Clicking buttons already checked, Space on the checked Stop button, and Return on the
        // item already chosen in the open list change no value, so row 1 keeps Next and 9 and the
        // saved mark stays.
        QTest::mouseClick(p->stopRadioButton, Qt::LeftButton);
        QTest::mouseClick(p->levelRadioButton, Qt::LeftButton);
        p->stopRadioButton->setFocus();
        QTest::keyClick(p->stopRadioButton, Qt::Key_Space);
        p->levelComboBox->setFocus();
        QTest::keyClick(p->levelComboBox, Qt::Key_Space); // opens the menu
        QTRY_VERIFY(p->levelComboBox->view()->isVisible());
        QTest::keyClick(p->levelComboBox->view(), Qt::Key_Return);
        QTRY_VERIFY(!p->levelComboBox->view()->isVisible());
        QCOMPARE(settings(), before);
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QStringLiteral("Yes"));

        // Down moves the level from 5 to 6, a real change, so both selected rows get 6 and the
        // saved mark clears.
        QTest::keyClick(p->levelComboBox, Qt::Key_Down);
        QCOMPARE(columnTexts(p->trackListbox, 7), (QStringList { "6", "6" }));
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QString());
        // Next differs from row 0's Stop, so it is written to both rows.
        QTest::mouseClick(p->nextRadioButton, Qt::LeftButton);
        QCOMPARE(columnTexts(p->trackListbox, 6), (QStringList { "Next", "Next" }));
    }

    void startUpMode()
    {
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")), media(QStringLiteral("c.mpg")),
            media(QStringLiteral("d.mpg")), media(QStringLiteral("e.mpg")) });
        // Column 2 of the store row holds the start-up flags as a decimal string.
        const auto flags = [this] { return p->storePlaylistListbox->cell(0, 2); };
        QCOMPARE(flags(), QStringLiteral("0"));
        p->storePlaylistListbox->setCell(0, 5, QStringLiteral("Yes"));
        QTest::mouseClick(p->startTrackRadioButton, Qt::LeftButton); // selected already
        // Even a click on the button already selected clears the saved mark, while the flags stay
        // at 0.
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QString());
        QCOMPARE(flags(), QStringLiteral("0"));
        // As expected below, repeat alone gives 64, sleep alone 128, and both 192, so each option
        // adds its own value to the sum.
        QTest::mouseClick(p->repeatCheckBox, Qt::LeftButton);
        QCOMPARE(flags(), QStringLiteral("64"));
        QTest::mouseClick(p->sleepRadioButton, Qt::LeftButton);
        QCOMPARE(flags(), QStringLiteral("192"));
        // Sleep enables the sleep default button and disables the start track field; the start
        // track button reverses both.
        QVERIFY(p->sleepDefPushButton->isEnabled() && !p->startTrackTextField->isEnabled());
        QTest::mouseClick(p->repeatCheckBox, Qt::LeftButton);
        QCOMPARE(flags(), QStringLiteral("128"));
        QTest::mouseClick(p->startTrackRadioButton, Qt::LeftButton);
        QCOMPARE(flags(), QStringLiteral("0"));
        QVERIFY(!p->sleepDefPushButton->isEnabled() && p->startTrackTextField->isEnabled());

        // 12 is more than the five tracks, so both the field and column 3 become 5.
        p->startTrackTextField->setText(QStringLiteral("12"));
        QCOMPARE(p->startTrackTextField->text(), QStringLiteral("5"));
        QCOMPARE(p->storePlaylistListbox->cell(0, 3), QStringLiteral("5"));
        // An emptied field writes 1 into column 3.
        p->startTrackTextField->setText(QString());
        QCOMPARE(p->storePlaylistListbox->cell(0, 3), QStringLiteral("1"));
        // Leading zeros are kept in column 3 while the value is in range, so 003 stays 003.
        p->startTrackTextField->setText(QStringLiteral("003"));
        QCOMPARE(p->storePlaylistListbox->cell(0, 3), QStringLiteral("003"));
    }

    // A start track put into the field without a key (pasted from the field's menu, a text
    // dropped on it) is an edit of the playlist like a typed one: closing asks to save it.
    void startTrackEditedWithoutAKey_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("pasted from the field's menu") << true;
        QTest::newRow("text dropped on the field") << false;
    }

    void startTrackEditedWithoutAKey()
    {
        QFETCH(bool, byMenu);
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")),
            media(QStringLiteral("c.mpg")) });
        // Saved through Save As first, so the saved mark is set and the title carries no change
        // mark before the edit.
        const QString path = m_media->path() + QStringLiteral("/start.pll");
        m_dialogs->setNextFileName(path);
        m_app->_SaveAsPlaylist_Action();
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QStringLiteral("Yes"));

        // Selecting all lets the pasted or dropped "2" replace the "1" shown.
        p->startTrackTextField->selectAll();
        if (byMenu) {
            // The paste action is found by its text in the standard menu. It is enabled only when
            // the clipboard holds text, which the line above ensures.
            QApplication::clipboard()->setText(QStringLiteral("2"));
            std::unique_ptr<QMenu> menu(p->startTrackTextField->createStandardContextMenu());
            QAction *paste = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->text().startsWith(QLatin1String("&Paste")))
                    paste = action;
            }
            QVERIFY(paste && paste->isEnabled());
            paste->trigger();
        } else {
            QMimeData mime;
            mime.setText(QStringLiteral("2"));
            const QPointF at(5, 5);
            // Enter and move come before the drop, the order in which a real drag delivers them.
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(p->startTrackTextField, &enter);
            QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(p->startTrackTextField, &move);
            QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(p->startTrackTextField, &dropped);
        }
        // The exact text is not checked, only that it changed from 1 and that column 3 holds the
        // same text.
        QVERIFY(p->startTrackTextField->text() != QLatin1String("1"));
        QCOMPARE(p->storePlaylistListbox->cell(0, 3), p->startTrackTextField->text());
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QString());
        QCOMPARE(w->windowTitle(), QStringLiteral("start.pll * - Marlow 2"));

        // New asks before the new start track is dropped.
        m_dialogs->clear();
        m_dialogs->setNextAnswer(3); // Cancel
        // New asks about start.pll by name, and Cancel keeps all three tracks.
        m_app->newPlaylistOpen();
        QCOMPARE(m_dialogs->texts().value(0),
            QStringLiteral("Do you want to save the changes you made in the playlist \"start.pll\" ?"));
        QCOMPARE(p->trackListbox->rowCount(), 3);
    }

    void removeAndRenumber()
    {
        start();
        // Three files of 1000 bytes each, so two left make 2000 bytes: 2000 / 1024 is 1.95, shown
        // as 1 KB.
        drop({ media(QStringLiteral("a.mpg"), 1000), media(QStringLiteral("b.mpg"), 1000),
            media(QStringLiteral("c.mpg"), 1000) });
        selectRows({ 1, 2 });
        QVERIFY(p->removeTrackButton->isEnabled());
        // Only the current track, the first of the selected rows, is removed: b.mpg goes and c.mpg
        // stays, although it was selected too.
        QTest::mouseClick(p->removeTrackButton, Qt::LeftButton);
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "a.mpg", "c.mpg" }));
        QCOMPARE(columnTexts(p->trackListbox, 0), (QStringList { "1", "2" }));
        QCOMPARE(p->TrackText->text(), QStringLiteral("Total: 2 Tracks"));
        QCOMPARE(p->txttTrackSize->text(), QStringLiteral("Size: 1 KB"));
        // After the removal the button is disabled again.
        QVERIFY(!p->removeTrackButton->isEnabled());
        unfold();

        // Return in a text field of the panel removes nothing; Return on the track list
        // presses Remove Track; forward delete in the list removes the current track.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Row 1, c.mpg, is made current, and focus passes through the list before the field, as it
        // would for the operator.
        p->trackListbox->setListIndex(1);
        p->trackListbox->setFocus();
        p->timesTextField->setFocus();
        QTest::keyClick(p->timesTextField, Qt::Key_Return);
        // Return in the text field leaves both rows.
        QCOMPARE(p->trackListbox->rowCount(), 2);
        p->trackListbox->setFocus();
        // Return on the list removes the current row, c.mpg.
        QTest::keyClick(p->trackListbox, Qt::Key_Return);
        QCOMPARE(columnTexts(p->trackListbox, 1), QStringList { "a.mpg" });
        p->trackListbox->setListIndex(0);
        // The saved mark is set before the last removal, to see whether removing the last track
        // touches it.
        p->storePlaylistListbox->setCell(0, 5, QStringLiteral("Yes"));
        QTest::keyClick(p->trackListbox, Qt::Key_Delete);
        QCOMPARE(p->trackListbox->rowCount(), 0);
        // Removing the last track leaves the saved mark set, and the editor returns to its empty
        // texts with the hint shown.
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QStringLiteral("Yes"));
        QCOMPARE(p->TrackText->text(), QStringLiteral("Total: 0 Track"));
        QCOMPARE(p->txttTrackSize->text(), QStringLiteral("Size: 0 byte"));
        QVERIFY(!p->infoStaticText1->isHidden());
        QTest::keyClick(p->trackListbox, Qt::Key_Delete); // no row: nothing
    }

    // Return chooses in a pop-up, toggles nothing in a check box or radio button, and never
    // reaches Remove Track from any of them.
    void returnInAPopupOrButtonRemovesNothing()
    {
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")),
            media(QStringLiteral("c.mpg")) });
        unfold();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        p->trackListbox->setListIndex(1);
        QTest::mouseClick(p->levelRadioButton, Qt::LeftButton);
        // Choosing the level button on row 1 writes level 1.
        QCOMPARE(p->trackListbox->cell(1, 7), QStringLiteral("1"));

        // The level chosen in the open pop-up with the arrow and Return.
        p->levelComboBox->setFocus();
        // The pop-up is opened directly; Down and Return inside it choose the next item, 2, and
        // close it without removing a track.
        p->levelComboBox->showPopup();
        QTRY_VERIFY(p->levelComboBox->view()->isVisible());
        QTest::keyClick(p->levelComboBox->view(), Qt::Key_Down);
        QTest::keyClick(p->levelComboBox->view(), Qt::Key_Return);
        QTRY_VERIFY(!p->levelComboBox->view()->isVisible());
        QCOMPARE(p->trackListbox->rowCount(), 3);
        QCOMPARE(p->trackListbox->cell(1, 7), QStringLiteral("2"));
        // Each of these widgets gets Return and keypad Enter, and the row count must stay 3 after
        // every one; a failure names the widget.
        for (QWidget *focus : std::initializer_list<QWidget *> { p->levelComboBox, p->nextRadioButton,
                 p->repeatCheckBox, p->startTrackRadioButton, p->timesUpDown }) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Return);
            QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
            QVERIFY2(p->trackListbox->rowCount() == 3, qPrintable(focus->objectName()));
        }

        // Return on the list, and on Remove Track itself, still removes the current track.
        p->trackListbox->setFocus();
        // Return on the list removes row 1, b.mpg, the current row.
        QTest::keyClick(p->trackListbox, Qt::Key_Return);
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "a.mpg", "c.mpg" }));
        p->trackListbox->setListIndex(0);
        // With the focus on the button, Return presses it and removes the current row 0.
        p->removeTrackButton->setFocus();
        QTest::keyClick(p->removeTrackButton, Qt::Key_Return);
        QCOMPARE(columnTexts(p->trackListbox, 1), QStringList { "c.mpg" });
    }

    // Return presses Remove Track from the track list alone, and removes the current track
    // (the first selected) once; the media browser's lists beside it keep Return to
    // themselves.
    void returnRemovesFromTheTrackListAlone()
    {
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")), media(QStringLiteral("c.mpg")),
            media(QStringLiteral("d.mpg")) });
        w->show();
        // Activating the window and waiting for it lets the setFocus calls below take effect,
        // which QTRY_COMPARE then confirms.
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        selectRows({ 1, 2 });
        // Remove Track is the default button while rows 1 and 2 are selected, yet Return from the
        // media page's lists must leave all four rows.
        QVERIFY(p->removeTrackButton->isDefault());
        for (QWidget *list : std::initializer_list<QWidget *> { w->mediaPage()->placesListBox(), w->mediaPage()->volumeBrowser() }) {
            list->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), list);
            QTest::keyClick(list, Qt::Key_Return);
            QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
            QVERIFY2(p->trackListbox->rowCount() == 4, list->metaObject()->className());
        }
        p->trackListbox->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), p->trackListbox);
        // Return removes only row 1, the current one, although row 2 is selected too.
        QTest::keyClick(p->trackListbox, Qt::Key_Return);
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "a.mpg", "c.mpg", "d.mpg" }));
        // Remove Track waits for the next change of the selection.
        QTest::keyClick(p->trackListbox, Qt::Key_Return);
        QTest::keyClick(p->trackListbox, Qt::Key_Enter, Qt::KeypadModifier);
        // A further Return and keypad Enter remove nothing until the selection changes again.
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "a.mpg", "c.mpg", "d.mpg" }));
    }

    // Tab from the list reaches Remove Track; Tab through the settings never does, so a
    // Return after a Tab from a setting removes nothing.
    void tabWalksTheSettingsWithoutRemoveTrack()
    {
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")) });
        unfold();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        p->trackListbox->setListIndex(0);
        p->trackListbox->setFocus();
        // Tab from the list goes to Remove Track next.
        QTest::keyClick(p->trackListbox, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p->removeTrackButton);

        // Starting in the times field, six Tabs walk the settings. None of them reaches Remove
        // Track, and the next action and level buttons are on the way.
        p->timesTextField->setFocus();
        QList<QWidget *> walked;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget();
        }
        QVERIFY(!walked.contains(p->removeTrackButton));
        QVERIFY(walked.contains(p->nextRadioButton));
        QVERIFY(walked.contains(p->noChangeRadioButton));
        // Return on the widget the last Tab reached removes nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(p->trackListbox->rowCount(), 2);
    }

    void reorder()
    {
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")),
            media(QStringLiteral("c.mpg")) });
        selectRows({ 2 });
        // The target counts positions before the move: 0 is above the first row, and the row
        // count, 3, is below the last.
        p->moveSelectedTracks(0); // dragged above the first row
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "c.mpg", "a.mpg", "b.mpg" }));
        QCOMPARE(columnTexts(p->trackListbox, 0), (QStringList { "1", "2", "3" }));
        // The moved track stays current at its new position, 0.
        QCOMPARE(p->currentRow(), 0);
        // The order is now c, a, b; rows 0 and 1 (c and a) go below the last row, keeping their
        // order, which gives b, c, a.
        selectRows({ 0, 1 });
        p->moveSelectedTracks(3); // below the last row
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "b.mpg", "c.mpg", "a.mpg" }));
        QCOMPARE(columnTexts(p->trackListbox, 0), (QStringList { "1", "2", "3" }));
        // The path column moves with its row.
        QCOMPARE(p->trackListbox->cell(2, 3), m_media->path() + QStringLiteral("/a.mpg"));
    }

    // A saved playlist whose tracks are dragged into another order is changed: closing it
    // asks to save, so the order (and the codes and buttons that go with each track) is
    // not lost. A drop that leaves the order as it was changes nothing.
    void reorderMarksThePlaylistChanged()
    {
        start();
        drop({ media(QStringLiteral("a.mpg")), media(QStringLiteral("b.mpg")),
            media(QStringLiteral("c.mpg")) });
        // The first save has no path yet, so it goes through Save As with the scripted name.
        m_dialogs->setNextFileName(m_media->path() + QStringLiteral("/order.pll"));
        m_app->PlaylistSave(); // Save As
        QCOMPARE(w->windowTitle(), QStringLiteral("order.pll - Marlow 2"));
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QStringLiteral("Yes"));

        selectRows({ 1 });
        p->moveSelectedTracks(1); // dropped where it was
        // Dropping a row where it already was keeps the order and leaves the title unmarked.
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "a.mpg", "b.mpg", "c.mpg" }));
        QCOMPARE(w->windowTitle(), QStringLiteral("order.pll - Marlow 2"));

        p->moveSelectedTracks(3); // below the last row
        // b moves below c; the new order marks the playlist changed and clears the saved mark.
        QCOMPARE(columnTexts(p->trackListbox, 1), (QStringList { "a.mpg", "c.mpg", "b.mpg" }));
        QCOMPARE(w->windowTitle(), QStringLiteral("order.pll * - Marlow 2"));
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QString());
    }

    void foldButton()
    {
        start();
        // The height with the panel folded, the state a new window starts in.
        const int listHeight = p->trackListbox->height();
        // The real mouse move and the emitted signal both go to the button; the hover picture they
        // set is what a mouseUp then acts on.
        QTest::mouseMove(p->upDownList);
        Q_EMIT p->upDownList->mouseMove();
        QCOMPARE(p->upDownList->pictureName(), QStringLiteral("OnupList.png"));
        Q_EMIT p->upDownList->mouseUp();
        // Unfolding takes 157 from the list height and enables the panel, and the button shows the
        // picture for folding back.
        QCOMPARE(p->trackListbox->height(), listHeight - 157);
        QVERIFY(p->TabPanel1->isEnabled());
        QCOMPARE(p->upDownList->pictureName(), QStringLiteral("downList.png"));
        Q_EMIT p->upDownList->mouseUp(); // no hover picture: nothing
        QVERIFY(p->TabPanel1->isEnabled());
        // A move and an up together fold the panel back: the list returns to its height and the
        // panel is disabled.
        Q_EMIT p->upDownList->mouseMove();
        Q_EMIT p->upDownList->mouseUp();
        QCOMPARE(p->trackListbox->height(), listHeight);
        QVERIFY(!p->TabPanel1->isEnabled());
        // The button's y plus its group's origin in the window equals the list height plus 236, so
        // the button's place follows the list height.
        QCOMPARE(p->upDownList->y() + Anchors::of(w->group(QStringLiteral("trackGroupBox")))->windowOrigin().y(), listHeight + 236);
    }

    void newAndNames()
    {
        // Each New takes the next number, 1 at start and then 2 and 3, and asks nothing while the
        // playlist has no tracks.
        start(Kipra);
        m_app->newPlaylistOpen();
        QCOMPARE(w->windowTitle(), QStringLiteral("newpll2.pll - Marlow 2"));
        m_app->newPlaylistOpen();
        QCOMPARE(p->playlistName(), QStringLiteral("newpll3.pll"));
        QVERIFY(m_dialogs->shown().isEmpty());

        // An unsaved playlist with tracks asks; Save then Cancel in the dialog changes nothing.
        drop({ media(QStringLiteral("a.mpg")) });
        m_dialogs->clear();
        // Answer 1 is Save; the Save As dialog that follows is given no name, so nothing is saved
        // and the track stays.
        m_dialogs->setNextAnswer(1);
        m_app->newPlaylistOpen();
        QCOMPARE(m_dialogs->texts(),
            QStringList { QStringLiteral(
                "Do you want to save the changes you made in the playlist \"newpll3.pll\" ?") });
        QCOMPARE(m_dialogs->shown().at(0).informative,
            QStringLiteral("If you don't save, your changes will be lost."));
        QCOMPARE(m_dialogs->fileDialogTitles().size(), 1);
        QCOMPARE(p->trackListbox->rowCount(), 1);
        // saveButtonBol stays set, since the playlist still has unsaved changes.
        QVERIFY(m_app->saveButtonBol);
    }

    void saveAsNameRules_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // With the .pll extension an 8+3 name is 12 characters long and a 16+3 name 20, so each
        // row sits one character on either side of its series' limit.
        QTest::newRow("Kipra 12") << Kipra << "abcdefgh.pll" << QString();
        QTest::newRow("Kipra 13") << Kipra << "abcdefghi.pll"
                                  << "The filename ( abcdefghi.pll ) must be in 8+3 character format.";
        QTest::newRow("Lurna 13") << Lurna << "abcdefghi.pll"
                                  << "The filename ( abcdefghi.pll ) must be in 8+3 character format.";
        QTest::newRow("Nerka 20") << Nerka << "abcdefghijklmnop.pll" << QString();
        QTest::newRow("Nerka 21")
            << Nerka << "abcdefghijklmnopq.pll"
            << "The filename ( abcdefghijklmnopq.pll ) must be in 16+3 character format.";
        QTest::newRow("Rokta 21")
            << Rokta << "abcdefghijklmnopq.pll"
            << "The filename ( abcdefghijklmnopq.pll ) must be in 16+3 character format.";
    }
    void saveAsNameRules()
    {
        QFETCH(Series, series);
        QFETCH(QString, name);
        QFETCH(QString, message);
        start(series);
        drop({ media(QStringLiteral("a.mpg")) });
        const QString path = m_media->path() + QLatin1Char('/') + name;
        m_dialogs->clear();
        m_dialogs->setNextFileName(path);
        m_app->_SaveAsPlaylist_Action();
        // The dialog refuses the same names itself, so that the operator types another at once.
        const QList<ScriptedDialogs::Shown> shown = m_dialogs->shown();
        // The file dialog's record carries nameRefusal, the check the dialog runs on a typed name.
        // Called with the same name, it must give the same message the save shows, or an empty
        // string for an allowed name.
        const auto dialog = std::find_if(shown.cbegin(), shown.cend(),
            [](const ScriptedDialogs::Shown &each) { return each.kind == ScriptedDialogs::Shown::File; });
        QVERIFY(dialog != shown.cend() && dialog->file.nameRefusal);
        QCOMPARE(dialog->file.nameRefusal(name), message);
        // The refusal is shown once, by the save itself.
        QCOMPARE(m_dialogs->texts(), message.isEmpty() ? QStringList() : QStringList { message });
        // A refused name writes no file, and saveButtonBol stays set because nothing was saved.
        QCOMPARE(QFile::exists(path), message.isEmpty());
        QCOMPARE(m_app->saveButtonBol, !message.isEmpty());
        if (message.isEmpty()) {
            // An accepted save puts name and path into the store row, sets the saved mark, titles
            // the window with the name, and writes a .bcf with the same base name beside it.
            QCOMPARE(p->storePlaylistListbox->rowCells(0).mid(0, 2), (QStringList { name, path }));
            QCOMPARE(p->storePlaylistListbox->cell(0, 5), QStringLiteral("Yes"));
            QCOMPARE(w->windowTitle(), name + QStringLiteral(" - Marlow 2"));
            QVERIFY(QFile::exists(m_media->path() + QLatin1Char('/') + QFileInfo(name).completeBaseName()
                + QStringLiteral(".bcf")));
        } else {
            QCOMPARE(p->storePlaylistListbox->cell(0, 5), QString());
        }
    }

    void saveRoundTrip()
    {
        // As a new user would: drop three files, give one 10 seconds, save, reopen.
        start();
        // Sizes of 2000, 3000 and 4000 bytes make 9000, shown after reopening as 8 KB, since 9000
        // / 1024 is 8.8 and the fraction is dropped.
        drop({ media(QStringLiteral("one.mpg"), 2000), media(QStringLiteral("two.jpg"), 3000),
            media(QStringLiteral("three.avi"), 4000) });
        unfold();
        p->trackListbox->setListIndex(1);
        // Seconds first, then 10 typed over the selected text, so row 1 gets Second10.
        QTest::mouseClick(p->secondsRadioButton, Qt::LeftButton);
        p->timesTextField->selectAll();
        QTest::keyClicks(p->timesTextField, QStringLiteral("10"));
        QCOMPARE(p->trackListbox->cell(1, 5), QStringLiteral("Second10"));
        p->trackListbox->setListIndex(2);
        // Row 2 gets the level button, and repeat sets the start-up flags to 64.
        QTest::mouseClick(p->levelRadioButton, Qt::LeftButton);
        QTest::mouseClick(p->repeatCheckBox, Qt::LeftButton);
        QList<QStringList> rows;
        // The rows as shown before the save, compared cell by cell after reopening.
        for (int r = 0; r < 3; ++r)
            rows.append(p->trackListbox->rowCells(r));

        const QString path = m_media->path() + QStringLiteral("/show.pll");
        m_dialogs->setNextFileName(path);
        m_app->PlaylistSave(); // no path yet: Save As
        // The first save asks once for a name, and afterwards saveButtonBol is clear.
        QCOMPARE(m_dialogs->fileDialogTitles().size(), 1);
        QVERIFY(!m_app->saveButtonBol);

        // The file reads back in the codec.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pll::DecodedPlaylist decoded = pll::decodePlaylist(file.readAll());
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.data.tracks.size(), 3);
        QCOMPARE(decoded.data.tracks.at(1).playTime, QStringLiteral("Second10"));
        QCOMPARE(decoded.data.startUpFlags, QStringLiteral("64"));

        // Save again: no dialog.
        m_dialogs->clear();
        // A change made straight in the cell; the second save writes it without a dialog, and the
        // expected rows take it too.
        p->trackListbox->setCell(0, 6, QStringLiteral("Stop"));
        m_app->PlaylistSave();
        QVERIFY(m_dialogs->shown().isEmpty());
        rows[0][6] = QStringLiteral("Stop");

        // New clears the list; nothing is unsaved after the second save, so it asks nothing.
        m_app->newPlaylistOpen();
        QCOMPARE(p->trackListbox->rowCount(), 0);
        m_dialogs->setNextFileName(path);
        m_app->PlaylistOpen();
        QCOMPARE(m_dialogs->fileDialogTitles().last(), QStringLiteral("Open Play List"));
        QCOMPARE(w->windowTitle(), QStringLiteral("show.pll - Marlow 2"));
        // After opening, the store row holds the name, the path, flags 64, start track 1, sleep
        // count 8 and the saved mark.
        QCOMPARE(
            p->storePlaylistListbox->rowCells(0), (QStringList { "show.pll", path, "64", "1", "8", "Yes" }));
        QCOMPARE(p->trackListbox->rowCount(), 3);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(p->trackListbox->rowCells(r), rows.at(r));
        QVERIFY(p->repeatCheckBox->isChecked() && p->startTrackRadioButton->isChecked());
        QCOMPARE(p->TrackText->text(), QStringLiteral("Total: 3 Tracks"));
        QCOMPARE(p->txttTrackSize->text(), QStringLiteral("Size: 8 KB"));

        // A missing media file is marked, and saved back under its own name and path.
        QFile::remove(m_media->path() + QStringLiteral("/two.jpg"));
        m_dialogs->setNextFileName(path);
        m_app->PlaylistOpen();
        // With two.jpg removed from disk, its row shows the name with " - file missing" and an
        // empty path, yet the save writes the original name and path back.
        QCOMPARE(p->trackListbox->cell(1, 1), QStringLiteral("two.jpg - file missing"));
        QCOMPARE(p->trackListbox->cell(1, 3), QString());
        m_app->PlaylistSave();
        QVERIFY(file.seek(0));
        const pll::DecodedPlaylist again = pll::decodePlaylist(file.readAll());
        QCOMPARE(again.data.tracks.at(1).name, QStringLiteral("two.jpg"));
        QCOMPARE(again.data.tracks.at(1).path, m_media->path() + QStringLiteral("/two.jpg"));

        // A playlist without tracks opened after it counts the tracks it shows: none.
        const QString emptyPath = m_media->path() + QStringLiteral("/empty.pll");
        // Encoded from three settings strings and two empty lists, then written whole with
        // writeFileAtomically.
        const std::optional<QByteArray> emptyBytes
            = pll::encodePlaylist({ QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("8"), {}, {} });
        QVERIFY(emptyBytes && writeFileAtomically(emptyPath, *emptyBytes));
        m_dialogs->setNextFileName(emptyPath);
        m_app->PlaylistOpen();
        QCOMPARE(w->windowTitle(), QStringLiteral("empty.pll - Marlow 2"));
        QCOMPARE(p->trackListbox->rowCount(), 0);
        // The counts come from the opened file, so the three tracks shown before leave no trace.
        QCOMPARE(p->TrackText->text(), QStringLiteral("Total: 0 Track"));
    }

    // Save asks before it replaces a playlist or its codes that another window or program
    // saved since this window opened or saved them (the same size and second included); No
    // keeps their file and the playlist unsaved. This window's own saves are never asked about.
    void changedOnDiskIsAsked_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        // Four rows: no outside change, the playlist file changed and answered with Return, the
        // codes changed and answered with Escape, and the playlist file changed and answered with
        // Yes. An empty answer means no question is expected.
        QTest::newRow("only this window's saves") << ""
                                                  << "" << true;
        QTest::newRow("playlist file, Return: No") << "show.pll"
                                                   << "Return" << false;
        QTest::newRow("codes, same size and time, Escape") << "show.bcf"
                                                           << "Escape" << false;
        QTest::newRow("playlist file, Yes") << "show.pll"
                                            << "Yes" << true;
    }
    void changedOnDiskIsAsked()
    {
        QFETCH(QString, file);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        start();
        drop({ media(QStringLiteral("one.mpg")), media(QStringLiteral("two.jpg")) });
        // Column 8 holds a track's codes, which the save writes into the .bcf beside the playlist.
        p->trackListbox->setCell(0, 8, QStringLiteral("0001,"));
        const QString path = m_media->path() + QStringLiteral("/show.pll");
        m_dialogs->setNextFileName(path);
        m_app->PlaylistSave(); // Save As
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QStringLiteral("Yes"));
        // From here on KeyboardAnswers takes the questions, and m_dialogs is set to null so
        // cleanup() has nothing left to delete.
        delete m_dialogs;
        m_dialogs = nullptr;
        // Two saves by this window after its own Save As; neither may ask, since this window wrote
        // the files last.
        for (const char *action : { "Stop", "Next" }) {
            p->trackListbox->setCell(0, 6, QLatin1String(action));
            // none records the questions asked while it exists, and its list must stay empty.
            KeyboardAnswers none(QStringList {}, QStringLiteral("Escape"));
            m_app->PlaylistSave();
            QCOMPARE(none.questions, QStringList());
        }

        QByteArray theirs;
        const QString changed = m_media->path() + u'/' + file;
        if (!file.isEmpty()) {
            QFile other(changed);
            QVERIFY(other.open(QIODevice::ReadWrite));
            // The file's modification time is read first and put back after the write, so a check
            // by time alone would see no change.
            const QDateTime time = other.fileTime(QFileDevice::FileModificationTime);
            theirs = other.readAll();
            // In the codes "0001," becomes "0002,", which has the same length, so size and time
            // both stay as they were; the playlist file instead grows by "more".
            if (file.endsWith(QLatin1String(".bcf")))
                theirs.replace("0001,", "0002,");
            else
                theirs += "more";
            QVERIFY(other.seek(0) && other.write(theirs) == theirs.size());
            QVERIFY(other.setFileTime(time, QFileDevice::FileModificationTime));
        }
        // New codes and a cleared saved mark give the next save something to write.
        p->trackListbox->setCell(0, 8, QStringLiteral("0003,"));
        p->storePlaylistListbox->setCell(0, 5, QString());
        // answers replies to the question with the row's key: Return and Escape both keep the
        // other file, and Yes replaces it.
        KeyboardAnswers answers(QStringList {}, answer);
        m_app->PlaylistSave();

        QCOMPARE(answers.questions,
            answer.isEmpty()
                ? QStringList()
                : QStringList { QStringLiteral("The playlist ( show.pll ) was changed on disk since this "
                                               "window opened or saved it.\nDo you want to replace it?") });
        // Only a replaced file leaves the playlist marked saved.
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), replaced ? QStringLiteral("Yes") : QString());
        // Replaced means the new codes are in the .bcf; kept means the other program's bytes are
        // exactly as it wrote them.
        if (replaced)
            QVERIFY(readWholeFile(m_media->path() + QStringLiteral("/show.bcf")).value().contains("0003,"));
        else
            QCOMPARE(readWholeFile(changed).value(), theirs);
    }

    // A playlist whose .bcf was cut opens with the codes it still holds and says so, naming
    // the file, before a save can write the cut codes back.
    void damagedCodesSaidOnOpening()
    {
        start();
        drop({ media(QStringLiteral("one.mpg")), media(QStringLiteral("two.jpg")) });
        // Track 1 gets one code and track 2 gets two, so the end of the .bcf belongs to track 2.
        p->trackListbox->setCell(0, 8, QStringLiteral("0001,"));
        p->trackListbox->setCell(1, 8, QStringLiteral("0002,0003,"));
        const QString path = m_media->path() + QStringLiteral("/show.pll");
        m_dialogs->setNextFileName(path);
        m_app->PlaylistSave(); // Save As
        const QString bcf = m_media->path() + QStringLiteral("/show.bcf");
        const QByteArray whole = readWholeFile(bcf).value();
        // The .bcf loses its last 6 bytes, and the playlist file is left whole.
        QVERIFY(writeFileAtomically(bcf, whole.chopped(6)));

        // New first, so the open starts from an empty editor.
        m_app->newPlaylistOpen();
        m_dialogs->clear();
        m_dialogs->setNextFileName(path);
        m_app->PlaylistOpen();
        QCOMPARE(m_dialogs->texts(),
            QStringList { QStringLiteral("The code file ( show.bcf ) could not be read whole: the codes of 1 track were kept.") });
        // Track 2's record was cut: no code cut short is taken for it.
        QCOMPARE(columnTexts(p->trackListbox, 8), (QStringList { QStringLiteral("0001,"), QString() }));
        // Opening only reads, so the cut file stays as it is until a save.
        QCOMPARE(readWholeFile(bcf).value(), whole.chopped(6));

        // Whole again, it opens without a word.
        QVERIFY(writeFileAtomically(bcf, whole));
        m_dialogs->clear();
        m_dialogs->setNextFileName(path);
        m_app->PlaylistOpen();
        QCOMPARE(m_dialogs->texts(), QStringList());
    }

    void failedSaveStaysUnsaved()
    {
        start();
        drop({ media(QStringLiteral("a.mpg")) });
        // A file stands where the folder should be: nothing can be written there.
        const QString blocked = makeFile(m_media->path(), QStringLiteral("notafolder"), 1);
        // makeFile has written a 1-byte file, and no path under a file can be created, so the save
        // must fail.
        m_dialogs->clear();
        m_dialogs->setNextFileName(blocked + QStringLiteral("/x.pll"));
        m_app->_SaveAsPlaylist_Action();
        // The message names only the file, x.pll.
        QCOMPARE(m_dialogs->texts().value(0), QStringLiteral("The playlist ( x.pll ) could not be saved."));
        QVERIFY(m_app->saveButtonBol);
        // The store row keeps the generated name and the empty path, so a later Save still goes
        // through Save As.
        QCOMPARE(p->storePlaylistListbox->rowCells(0).mid(0, 2), (QStringList { "newpll1.pll", "" }));
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QString());
        QCOMPARE(w->windowTitle(), QStringLiteral("newpll1.pll * - Marlow 2")); // still marked changed
    }

    // On a full disk Save fails: the operator is told which file could not be written and
    // why, the files on the disk stay as they were, and the playlist stays unsaved.
    void fullDiskKeepsThePlaylistUnsaved_data()
    {
        QTest::addColumn<bool>("tmpfs"); // a real full file system, else the seam
        QTest::addColumn<bool>("bcfFails"); // room for the new playlist file, not for its .bcf
        // The rows without tmpfs fail the writes through the seam. The tmpfs row needs a real
        // small file system and is skipped when card.ready() reports that it cannot be had.
        QTest::newRow("playlist file") << false << false;
        QTest::newRow(".bcf") << false << true;
        QTest::newRow("playlist file, tmpfs") << true << false;
    }
    void fullDiskKeepsThePlaylistUnsaved()
    {
        QFETCH(bool, tmpfs);
        QFETCH(bool, bcfFails);
        const QString folder = m_media->path() + QStringLiteral("/card");
        test::FullDisk card(tmpfs, folder);
        // QSKIP passes on card's reason, so a run without a full file system reports why the row
        // was skipped.
        if (!card.ready())
            QSKIP(card.reason().constData());
        start();
        drop({ media(QStringLiteral("one.mpg"), 2000) });
        const QString path = folder + QStringLiteral("/KEEP.pll");
        const QString bcf = bcfPathFor(path);
        m_dialogs->setNextFileName(path);
        m_app->PlaylistSave(); // Save As
        QCOMPARE(w->windowTitle(), QStringLiteral("KEEP.pll - Marlow 2"));
        // The pair of files as Save As wrote them, kept to compare after the failed save.
        const QByteArray oldPlaylist = readWholeFile(path).value();
        const QByteArray oldCodes = readWholeFile(bcf).value();

        // A second track: the playlist is changed.
        drop({ media(QStringLiteral("two.jpg"), 3000) });
        QCOMPARE(w->windowTitle(), QStringLiteral("KEEP.pll * - Marlow 2"));
        // For the .bcf row the card leaves room for exactly the encoded playlist, so that file
        // fits and the .bcf does not; otherwise no room is left at all.
        const qint64 room = bcfFails ? pll::encodePlaylist(p->collectPlaylistData()).value().size() : 0;
        QVERIFY(card.fill(room));
        m_dialogs->clear();
        m_app->PlaylistSave();
        // The space is given back before the checks read the files.
        card.release();
        QCOMPARE(m_dialogs->texts(), QStringList { "The playlist ( KEEP.pll ) could not be saved." });
        // The informative text names the file that failed, followed by the system's reason.
        QCOMPARE(m_dialogs->shown().last().informative,
            (bcfFails ? QStringLiteral("KEEP.bcf") : QStringLiteral("KEEP.pll"))
                + QStringLiteral(": No space left on device"));
        // The two files stay the pair they were: a new playlist file beside the old codes
        // would give its tracks the codes of the tracks that stood there before.
        QCOMPARE(readWholeFile(bcf).value(), oldCodes);
        QCOMPARE(readWholeFile(path).value(), oldPlaylist);
        // Only the two files stay in the folder, plus the filler on tmpfs, so the failed save
        // leaves no temporary file behind.
        QStringList names { "KEEP.bcf", "KEEP.pll" };
        if (tmpfs)
            names.prepend(QStringLiteral(".filler"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        QCOMPARE(w->windowTitle(), QStringLiteral("KEEP.pll * - Marlow 2"));
        QCOMPARE(p->storePlaylistListbox->cell(0, 5), QString());
    }

    void openRejectedFile()
    {
        start();
        // 40 bytes of 'x' under a .pll name, which the open rejects by its contents.
        const QString bad = makeFile(m_media->path(), QStringLiteral("bad.pll"), 40);
        m_dialogs->setNextFileName(bad);
        m_app->PlaylistOpen();
        QCOMPARE(m_dialogs->texts(),
            QStringList { QStringLiteral("The selected file is not a Marlow 2 playlist file.") });
        QCOMPARE(p->playlistName(), QStringLiteral("newpll1.pll")); // the same number again
        // A rejected file leaves errorPLLBool clear.
        QVERIFY(!w->playlistState().errorPLLBool);
    }

    void projectPlaylists()
    {
        start();
        // The schedule page lists the project's playlists and offers one of them for start-up.
        SchedulePage *schedule = w->schedulePage();
        ListBox &projectList = *schedule->openPlayListBox;
        QComboBox &startUp = *schedule->startUPplaylistComboBox;
        // With no playlist added yet, Add is disabled and the hint text shows.
        QVERIFY(!schedule->addPushButton->isEnabled());
        QVERIFY(!schedule->addPlaylistText->isHidden());

        drop({ media(QStringLiteral("a.mpg")) });
        const QString first = m_media->path() + QStringLiteral("/SHOW1.PLL");
        m_dialogs->setNextFileName(first);
        m_app->_SaveAsPlaylist_Action();
        // A copy with the same name in lower case, in another folder, for the duplicate check.
        const QString other = m_media->path() + QStringLiteral("/other");
        QDir().mkpath(other);
        QFile::copy(first, other + QStringLiteral("/show1.pll"));

        m_dialogs->clear();
        m_dialogs->setNextFileName(first);
        m_app->addPlaylistFile();
        // The added playlist is listed by name and path, offered for start-up and selected; the
        // hint hides and Add becomes enabled.
        QCOMPARE(m_dialogs->fileDialogTitles(), QStringList { QStringLiteral("Add Play List") });
        QCOMPARE(projectList.rowCells(0), (QStringList { "SHOW1.PLL", first }));
        QCOMPARE(startUp.currentText(), QStringLiteral("SHOW1.PLL"));
        QVERIFY(schedule->addPlaylistText->isHidden() && schedule->addPushButton->isEnabled());
        QCOMPARE(projectList.listIndex(), 0);

        m_dialogs->clear();
        m_dialogs->setNextFileName(other + QStringLiteral("/show1.pll"));
        m_app->addPlaylistFile();
        // The copy is refused although its folder and letter case differ, so the check treats
        // show1.pll and SHOW1.PLL as the same name.
        QCOMPARE(
            m_dialogs->texts(), QStringList { QStringLiteral("Playlist ( show1.pll ) already exists.") });
        QCOMPARE(projectList.rowCount(), 1);

        // A 30-byte file named .pll fails the contents check, giving a message, no new row and no
        // new start-up entry.
        const QString notPll = makeFile(m_media->path(), QStringLiteral("fake.pll"), 30);
        m_dialogs->clear();
        m_dialogs->setNextFileName(notPll);
        m_app->addPlaylistFile();
        QCOMPARE(m_dialogs->texts(),
            QStringList { QStringLiteral("The selected file is not a Marlow 2 playlist file.") });
        QVERIFY(!w->playlistState().errorPLLBool);
        QCOMPARE(projectList.rowCount(), 1);
        QCOMPARE(startUp.count(), 1);

        // Two more project playlists, not on this computer.
        projectList.addRow({ QStringLiteral("B.pll"), QStringLiteral("/x/B.pll") });
        // With three rows, selecting row 1 below picks a different playlist from row 0.
        projectList.addRow({ QStringLiteral("C.pll"), QStringLiteral("/x/C.pll") });

        // A double-click opens the selected project playlist; its Save writes back there.
        projectList.setListIndex(0);
        m_dialogs->clear();
        // Opens row 0 and switches the window to main page 0.
        m_app->doubleClickOpenPLL();
        QVERIFY(m_app->doubleClickBool);
        QCOMPARE(w->MainPage(), 0);
        QCOMPARE(p->playlistName(), QStringLiteral("SHOW1.PLL"));
        drop({ media(QStringLiteral("b.mpg")) });
        // The saved mark is cleared, so the next double-click finds unsaved changes and asks about
        // them.
        p->storePlaylistListbox->setCell(0, 5, QString());
        projectList.setListIndex(1);
        // Answer 1 saves. The playlist has its path from the project row, so no file dialog opens
        // and SHOW1.PLL gets both tracks.
        m_dialogs->setNextAnswer(1);
        m_app->doubleClickOpenPLL();
        QVERIFY(m_dialogs->fileDialogTitles().isEmpty());
        QFile saved(first);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(pll::decodePlaylist(saved.readAll()).data.tracks.size(), 2);

        // A double-click with no selected row does nothing.
        projectList.setListIndex(-1);
        // With no row selected, the double-click shows nothing.
        m_dialogs->clear();
        m_app->doubleClickOpenPLL();
        QVERIFY(m_dialogs->shown().isEmpty());
    }

    // Renders the page to PNG files for a look by eye, when MARLOW2_SHOT_DIR names a folder.
    // The page as it renders: empty, with tracks, and on the Button tab (saved for the
    // screenshots where MARLOW2_SHOT_DIR is set).
    void renderPage()
    {
        // Nerka refuses song.mp3, as dropChecks shows, so the page below shows five tracks whose
        // sizes give a spread of size texts in the list.
        start(Nerka);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        MARLOW2_VERIFY_RENDERED(w, "playlist-empty.png", p->trackListbox, p->TabPanel1);
        drop({ media(QStringLiteral("intro.mpg"), 52428800), media(QStringLiteral("logo.jpg"), 204800),
            media(QStringLiteral("song.mp3"), 4096), media(QStringLiteral("promo.wmv"), 3145728),
            media(QStringLiteral("clip.mov"), 1048576), media(QStringLiteral("spot.avi"), 7340032) });
        unfold();
        p->trackListbox->setListIndex(1);
        MARLOW2_VERIFY_RENDERED(w, "playlist-tracks.png", p->trackListbox, p->TabPanel1);
        // The tab is set through SettingsTab::Button, so the last render shows the settings
        // panel's Button page.
        p->TabPanel1->setCurrentIndex(SettingsTab::Button);
        MARLOW2_VERIFY_RENDERED(w, "playlist-buttons.png", p->TabPanel1->page(SettingsTab::Button));
    }
};

MARLOW2_GUI_TEST_MAIN(TestPlaylistPage)
#include "tst_playlistpage.moc"
