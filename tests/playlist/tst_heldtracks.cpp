// The track list's rows come from what the medium task found: a drop of files from a card,
// and Open Play List of a playlist whose tracks are on a card, build their rows (name, path,
// size) with no request of the GUI thread to the card, whether the card is slow or stops
// answering once it has been read. A card that stops answering before the drop's files were
// read holds the drop in its wait box, and Cancel ends it with nothing added.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "core/filetexts.h"
#include "core/mediumtask.h"
#include "guitestmain.h"
#include "listtexts.h"
#include "loophold.h"
#include "playlist/editorrules.h"
#include "playlist/playlistpage.h"
#include "playlistfile/playlistcodec.h"
#include "testmount.h"
#include "ui/listbox.h"
#include "ui/mediumwait.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <mutex>

#include <unistd.h>

using namespace marlow2;
using test::columnTexts;

namespace {

constexpr int kWatchdogMs = 20000;

void makeFile(const QString &path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

// The requests that the GUI thread sent the card. With holdOnFirst, the card stops answering
// from the first of them on: the GUI thread would wait there until the mount's guard lets it
// go (overheld()).
class GuiAsks
{
public:
    GuiAsks(test::TestMount &mount, bool holdOnFirst)
        : m_mount(mount)
    {
        const qint64 gui = ::getpid(); // the main thread's id is the process's
        mount.setRule([this, &mount, gui, holdOnFirst](const test::TestMount::Request &request) {
            if (request.caller != gui)
                return 0;
            const std::lock_guard<std::mutex> guard(m_lock);
            m_asks.append(QString::fromUtf8(request.path));
            if (holdOnFirst)
                mount.hold();
            return 0;
        });
    }

    ~GuiAsks() { m_mount.setRule({}); }
    GuiAsks(const GuiAsks &) = delete;
    GuiAsks &operator=(const GuiAsks &) = delete;

    QStringList asks() const
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_asks;
    }

private:
    test::TestMount &m_mount;
    mutable std::mutex m_lock;
    QStringList m_asks;
};

QDialog *shownWaitBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(kMediumWaitBoxName) && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

} // namespace

class TestHeldTracks : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_mounts = 0;
    // A card of the test's own: A.MPG, B.JPG, "C D.MPG", the folder E.MPG; then the editor.
    std::unique_ptr<test::TestMount> m_card;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<App> m_app;
    Window1 *w = nullptr;
    PlaylistPage *page = nullptr;

    // The editor, shown, for the Rokta series.
    void startEditor()
    {
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_app = std::make_unique<App>();
        m_app->chooseBox()->roktaBol = true;
        w = m_app->window1();
        page = w->playlistPage();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // A real drop of the files at paths on the track list, as the file manager makes it.
    static void dropOnTheList(PlaylistPage *page, const QStringList &paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime.setUrls(urls);
        QWidget *viewport = page->trackListbox->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
    }

    QStringList cardFiles() const
    {
        const QString at = m_card->path() + u'/';
        return { at + QStringLiteral("A.MPG"), at + QStringLiteral("C D.MPG"), at + QStringLiteral("E.MPG"),
            at + QStringLiteral("B.JPG") };
    }

private Q_SLOTS:
    void init()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        const QString name = QString::number(++m_mounts);
        m_card = std::make_unique<test::TestMount>(m_dir.filePath(name + QStringLiteral("-backing")),
            m_dir.filePath(name + QStringLiteral("-card")));
        QVERIFY2(m_card->mounted(), m_card->reason().constData());
        // A GUI thread held by the card is let go after this long, and the test fails.
        m_card->setGuardTime(3000);
        const QString backing = m_card->backing();
        makeFile(backing + QStringLiteral("/A.MPG"), 1200);
        makeFile(backing + QStringLiteral("/B.JPG"), 3400);
        makeFile(backing + QStringLiteral("/C D.MPG"), 10);
        QVERIFY(QDir(backing).mkdir(QStringLiteral("E.MPG")));
    }

    void cleanup()
    {
        if (m_card)
            m_card->release();
        m_app.reset();
        m_dialogs.reset();
        m_card.reset();
    }

    void dropBuildsRowsFromTheRead_data()
    {
        QTest::addColumn<bool>(
            "held"); // the card stops answering at an ask of the GUI thread; else it is slow
        QTest::newRow("card that stops answering the GUI thread") << true;
        QTest::newRow("slow card") << false;
    }
    void dropBuildsRowsFromTheRead()
    {
        QFETCH(bool, held);
        startEditor();
        if (!held)
            m_card->setDelay(20);

        const test::LoopHold loopHold;
        const GuiAsks gui(*m_card, held);
        dropOnTheList(page, cardFiles());
        QTRY_VERIFY_WITH_TIMEOUT(page->trackListbox->rowCount() == 2 && !page->busy(), kWatchdogMs);
        qInfo("longest hold of the event loop: %lld ms", loopHold.longestMs());
        QCOMPARE(gui.asks(), QStringList());
        QVERIFY2(!m_card->overheld(), "the GUI thread waited on the card");

        // The checks and their order are the drop's as ever; the rows hold what was read.
        QCOMPARE(m_dialogs->texts(),
            (QStringList { QStringLiteral("The filename ( C D.MPG ) cannot have spaces in the file name."),
                QStringLiteral("Player does not support the ( E.MPG ) format.") }));
        const QString at = m_card->path() + u'/';
        QCOMPARE(columnTexts(page->trackListbox, 1), (QStringList { "A.MPG", "B.JPG" }));
        QCOMPARE(columnTexts(page->trackListbox, 2),
            (QStringList { sizeCount(1200), sizeCount(3400) }));
        QCOMPARE(columnTexts(page->trackListbox, 3), (QStringList { at + "A.MPG", at + "B.JPG" }));
        QCOMPARE(columnTexts(page->trackListbox, 4), (QStringList { "1200", "3400" }));
        QCOMPARE(w->deployState().totalSizeDob, 4600.0);
        QCOMPARE(
            page->trackListbox->rowCells(1).mid(5), (QStringList { "Second5", "Next", "NoChange", "", "" }));
        QCOMPARE(page->TrackText->text(), QStringLiteral("Total: 2 Tracks"));
        QCOMPARE(w->windowTitle(), QStringLiteral("newpll1.pll * - Marlow 2"));
    }

    // The card stops answering before the drop's files are read: the window answers, the wait
    // box names the card, Cancel ends the drop with nothing added, and the card's late answer
    // adds nothing either. Answering again, the same drop adds its files.
    void dropFromAHeldCardIsCancelled()
    {
        startEditor();
        const test::LoopHold loopHold;
        const GuiAsks gui(*m_card, false);
        m_card->hold();
        QString boxText;
        QTimer canceller;
        canceller.setInterval(10);
        connect(&canceller, &QTimer::timeout, [&] {
            QDialog *box = shownWaitBox();
            if (!box || m_card->heldCount() == 0)
                return;
            canceller.stop();
            if (QLabel *label = box->findChild<QLabel *>())
                boxText = label->text();
            for (QPushButton *button : box->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Cancel"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        canceller.start();
        dropOnTheList(page, cardFiles());
        QTRY_VERIFY_WITH_TIMEOUT(!boxText.isEmpty() && !page->busy(), kWatchdogMs);
        QVERIFY2(!m_card->overheld(), "the GUI thread waited on the card");
        QCOMPARE(boxText, QStringLiteral("Waiting for ") + m_card->path() + QStringLiteral(" \u2026"));
        QCOMPARE(m_dialogs->texts(),
            QStringList {
                QStringLiteral("The medium of ") + m_card->path() + QStringLiteral(" did not answer.") });
        QCOMPARE(page->trackListbox->rowCount(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("newpll1.pll - Marlow 2"));

        // The card answers the held request at last; the abandoned task's answer adds nothing.
        m_card->release();
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, kWatchdogMs);
        QCoreApplication::processEvents();
        QCOMPARE(page->trackListbox->rowCount(), 0);
        qInfo("longest hold of the event loop: %lld ms", loopHold.longestMs());

        m_dialogs->clear();
        dropOnTheList(page, cardFiles());
        QTRY_VERIFY_WITH_TIMEOUT(page->trackListbox->rowCount() == 2 && !page->busy(), kWatchdogMs);
        QCOMPARE(columnTexts(page->trackListbox, 4), (QStringList { "1200", "3400" }));
        QCOMPARE(m_dialogs->texts().size(), 2);
        QCOMPARE(gui.asks(), QStringList());
    }

    // A drop that fills the track list asks the card nothing of the items after the one that
    // filled it: the next item ends the drop with the limit's message, and neither it nor any
    // after it is looked at, so files that are never added hold nothing up.
    void dropAsksNoFurtherThanTheLimit()
    {
        startEditor();
        for (int i = 0; i < kMaxPlaylistTracks - 2; ++i)
            page->trackListbox->addRow({ QString::number(i + 1), QStringLiteral("x.mpg"), QString(), QString(),
                QStringLiteral("0") });
        const QString backing = m_card->backing();
        makeFile(backing + QStringLiteral("/F.MPG"), 10);
        makeFile(backing + QStringLiteral("/G.MPG"), 10);
        std::mutex lock;
        QStringList asked; // the names the card was asked about
        m_card->setRule([&lock, &asked](const test::TestMount::Request &request) {
            const std::lock_guard<std::mutex> guard(lock);
            asked << QString::fromUtf8(request.name());
            return 0;
        });
        const QString at = m_card->path() + u'/';
        // A.MPG is added, "C D.MPG" and the folder E.MPG are refused, B.JPG fills the list.
        dropOnTheList(page, cardFiles() << at + QStringLiteral("F.MPG") << at + QStringLiteral("G.MPG"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dialogs->texts().size() == 3 && !page->busy(), kWatchdogMs);
        m_card->setRule({});
        QCOMPARE(m_dialogs->texts(),
            (QStringList { QStringLiteral("The filename ( C D.MPG ) cannot have spaces in the file name."),
                QStringLiteral("Player does not support the ( E.MPG ) format."),
                QStringLiteral("Playlist can support a maximum of 3000 tracks.") }));
        QCOMPARE(page->trackListbox->rowCount(), kMaxPlaylistTracks);
        QCOMPARE(page->trackListbox->cell(kMaxPlaylistTracks - 2, 1), QStringLiteral("A.MPG"));
        QCOMPARE(page->trackListbox->cell(kMaxPlaylistTracks - 1, 4), QStringLiteral("3400"));
        const std::lock_guard<std::mutex> guard(lock);
        QVERIFY(asked.contains(QStringLiteral("B.JPG")));
        QVERIFY2(!asked.contains(QStringLiteral("F.MPG")) && !asked.contains(QStringLiteral("G.MPG")),
            qPrintable(asked.join(u' ')));
    }

    // Open Play List of a playlist on the card with its tracks: beside it, at the stored path
    // only, missing, and a folder named like a track.
    void openTakesTracksFromTheRead_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("card that stops answering the GUI thread") << true;
        QTest::newRow("slow card") << false;
    }
    void openTakesTracksFromTheRead()
    {
        QFETCH(bool, held);
        const QString backing = m_card->backing();
        const QString at = m_card->path() + u'/';
        QVERIFY(QDir(backing).mkdir(QStringLiteral("Other")));
        makeFile(backing + QStringLiteral("/Other/F.AVI"), 5600);
        pll::PlaylistData data;
        data.startUpFlags = QStringLiteral("0");
        data.startTrack = QStringLiteral("1");
        data.sleepCount = QStringLiteral("8");
        const auto track = [](const QString &name, const QString &path) {
            return pll::TrackData { name, path, QStringLiteral("Time1"), QStringLiteral("Next"),
                QStringLiteral("NoChange"), QString() };
        };
        data.tracks = { track(QStringLiteral("A.MPG"), QStringLiteral("/elsewhere/A.MPG")),
            track(QStringLiteral("F.AVI"), at + QStringLiteral("Other/F.AVI")),
            track(QStringLiteral("M.MPG"), at + QStringLiteral("M.MPG")),
            track(QStringLiteral("E.MPG"), at + QStringLiteral("E.MPG")),
            track(QStringLiteral("B.JPG"), at + QStringLiteral("B.JPG")) };
        const std::optional<QByteArray> bytes = pll::encodePlaylist(data);
        QVERIFY(bytes);
        {
            QFile file(backing + QStringLiteral("/Lobby.pll"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(*bytes);
        }
        startEditor();
        if (!held)
            m_card->setDelay(20);

        const test::LoopHold loopHold;
        const GuiAsks gui(*m_card, held);
        m_dialogs->setNextFileName(at + QStringLiteral("Lobby.pll"));
        m_app->_OpenPlaylist_Action();
        qInfo("longest hold of the event loop: %lld ms", loopHold.longestMs());
        QCOMPARE(gui.asks(), QStringList());
        QVERIFY2(!m_card->overheld(), "the GUI thread waited on the card");

        QCOMPARE(m_dialogs->texts(), QStringList());
        QCOMPARE(w->windowTitle(), QStringLiteral("Lobby.pll - Marlow 2"));
        QCOMPARE(columnTexts(page->trackListbox, 1),
            (QStringList { "A.MPG", "F.AVI", "M.MPG - file missing", "E.MPG", "B.JPG" }));
        QCOMPARE(columnTexts(page->trackListbox, 3),
            (QStringList { at + "A.MPG", at + "Other/F.AVI", "", at + "E.MPG", at + "B.JPG" }));
        // A folder is no file: its size is 0, as a missing track's is.
        QCOMPARE(columnTexts(page->trackListbox, 4), (QStringList { "1200", "5600", "0", "0", "3400" }));
        QCOMPARE(columnTexts(page->trackListbox, 2),
            (QStringList { sizeCount(1200), sizeCount(5600), sizeCount(0),
                sizeCount(0), sizeCount(3400) }));
        QCOMPARE(columnTexts(page->trackListbox, 0), (QStringList { "1", "2", "3", "4", "5" }));
        QCOMPARE(page->TrackText->text(), QStringLiteral("Total: 5 Tracks"));
        QCOMPARE(page->txttTrackSize->text(), QStringLiteral("Size: ") + sizeCount(10200));
    }
};

MARLOW2_GUI_TEST_MAIN(TestHeldTracks)
#include "tst_heldtracks.moc"
