// Export and import through the command table, as an operator runs them: a project with
// two playlists out to a bundle and back in a fresh home, a moved bundle, a hostile
// bundle, the name rule, the save question and Cancel.

#include "../playlistfile/playlisttestdata.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/menubar1.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "bundle/bundleplan.h"
#include "bundle/bundlerun.h"
#include "controls/barcodeini.h"
#include "controls/bcffile.h"
#include "controls/controlcodes.h"
#include "core/folders.h"
#include "core/mediumtask.h"
#include "core/targetfolder.h"
#include "core/threadstart.h"
#include "deploy/copyengine.h"
#include "deploy/deploypage.h"
#include "fatcard.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "keyboardanswers.h"
#include "playerconfig/virizutab.h"
#include "playerfiles/progresswin.h"
#include "playlistfile/playlistfile.h"
#include "project/projectfile.h"
#include "schedule/schedulepage.h"
#include "changingsource.h"
#include "testmount.h"
#include "ui/scripteddialogs.h"
#include "windowsystemclose.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <utility>

#include <sys/stat.h>

using namespace marlow2;
using pll::test::track;

namespace {

enum Series { Kipra, Lurna, Nerka, Rokta };

void chooseSeries(App &app, int series)
{
    ChooseBox *box = app.chooseBox();
    box->kiprabol = series == Kipra;
    box->lurnabol = series == Lurna;
    box->nerkaBol = series == Nerka;
    box->roktaBol = series == Rokta;
}

QString home(const QString &relative)
{
    return QDir::homePath() + u'/' + relative;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    QStringList names
        = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Every file under folder with its bytes, by path relative to folder.
// The files below folder and their bytes, every name the medium holds among them (a share's
// hidden ".fuse_hidden…" of a file removed while it was open too): the program closes each
// file before it removes it, so none of those is ever there.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// How long a copy, its checks or the close after it may take before the test takes it for
// stuck: a bound for a freeze, not for slow work (each copy syncs its files to a disk that
// other programs may keep busy), well within the function's own watchdog.
constexpr int kCopyBoundMs = 120000;

// Waits for the run the command started, if any; the summary is the last message.
void waitForRun(Window1 *w)
{
    if (BundleRun *run = BundleRun::of(w)) {
        QSignalSpy done(run, &BundleRun::done);
        QVERIFY(done.wait(kCopyBoundMs));
    }
    QVERIFY(!w->bundleState().exportBool && !w->bundleState().importBool && !w->bundleState().cancelCopy);
}

// Chooses an item of the File menu with the mouse, as the operator does.
void chooseFileMenuItem(App &app, const QString &name)
{
    MenuBar1 *bar = app.menuBar1();
    QMenu *file = bar->menu(QStringLiteral("FileMenu"));
    QAction *item = bar->item(name);
    QVERIFY2(item, qPrintable(name));
    QVERIFY(bar->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    QTRY_VERIFY(file->isVisible());
    QVERIFY(item->isEnabled());
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(item).center());
}

// The command keys and the codes of playlist 0, track 0 of a BARCODE.INI.
struct BarcodeContents
{
    QList<CommandKey> keys;
    QString code;
};
BarcodeContents barcodeContents(const QString &path)
{
    DirectTrackCodeStore store;
    BarcodeContents read;
    openBarcodeFile(path, store, read.keys);
    read.code = store.rs232Array(0, 0);
    return read;
}

pll::PlaylistData playlistA()
{
    pll::PlaylistData d;
    d.startUpFlags = QStringLiteral("192");
    d.startTrack = QStringLiteral("2");
    d.sleepCount = QStringLiteral("3");
    d.sleepButtons = { 2, 1, pll::SleepNoFunction };
    d.tracks = { track("shared.mp4", home("media/shared.mp4"), "Time3", "Stop", "Mute", "2_A1,A9,"),
        track("pic one.jpg", home("media/pic one.jpg"), "Second12", "1", "32") };
    return d;
}

pll::PlaylistData playlistB()
{
    pll::PlaylistData d = pll::test::onePicture();
    d.tracks = { track("song.mp3", home("music/song.mp3")), track("shared.mp4", home("media/shared.mp4")) };
    return d;
}

// A project that plays two playlists of the playlist folder (A.pll and B.pll unless named),
// one task each, with the start-up playlist given, saved under fileName in the project
// folder with its INI files.
void saveProject(App &app, ScriptedDialogs &dialogs, const QString &startup, const QString &fileName,
    const QString &a = QStringLiteral("A.pll"), const QString &b = QStringLiteral("B.pll"))
{
    Window1 *w = app.window1();
    w->setMainPage(MainPage::Schedule);
    SchedulePage *page = w->schedulePage();
    page->setProjectPlaylists({ { a, w->projectState().playlistFolder + u'/' + a },
        { b, w->projectState().playlistFolder + u'/' + b } });
    page->setTasks({ { "1", "Daily", "Day", "08 : 30 : 00", a, QString() },
        { "2", "Daily", "Day", "12 : 00 : 00", b, QString() } });
    page->setStartupPlaylist(startup);
    app.needSaveMark(app.prjTempHeader);
    dialogs.setNextFileName(w->projectState().prjFolder + u'/' + fileName);
    app.runCommand(QStringLiteral("SaveAsPRJFile"));
    QVERIFY(app.prjSavedBool);
}

// Two saved playlists in PLL with codes, sharing shared.mp4, and a project that plays
// both, saved as show.prj with its INI files.
void makeProject(App &app, ScriptedDialogs &dialogs)
{
    Window1 *w = app.window1();
    writeFile(home("media/shared.mp4"), QByteArray(300000, 's'));
    writeFile(home("media/pic one.jpg"), "picture");
    writeFile(home("music/song.mp3"), "song");
    const QString a = w->projectState().playlistFolder + QStringLiteral("/A.pll");
    const QString b = w->projectState().playlistFolder + QStringLiteral("/B.pll");
    QVERIFY(pll::savePlaylistFile(a, playlistA()).ok);
    QVERIFY(pll::savePlaylistFile(b, playlistB()).ok);
    QVERIFY(saveBcfFile(bcfPathFor(a), { QStringLiteral("0001,"), QStringLiteral("0002,0003,") }));
    QVERIFY(saveBcfFile(bcfPathFor(b), { QString(), QStringLiteral("0009,") }));
    saveProject(app, dialogs, QStringLiteral("B.pll"), QStringLiteral("show.prj"));
}

// Opens A.pll of makeProject in the playlist editor.
void openPlaylistA(App &app, ScriptedDialogs &dialogs)
{
    dialogs.setNextFileName(app.window1()->projectState().playlistFolder + QStringLiteral("/A.pll"));
    app.runCommand(QStringLiteral("OpenPlaylist"));
    QCOMPARE(app.window1()->trackListbox()->rowCount(), 2);
}

// A Nerka project of makeProject, ready for command: A.pll is opened in the editor for
// "ExportPlaylist" (then true).
bool readyToExport(App &app, ScriptedDialogs &dialogs, const QString &command)
{
    chooseSeries(app, Nerka);
    makeProject(app, dialogs);
    const bool playlist = command == QLatin1String("ExportPlaylist");
    if (playlist)
        openPlaylistA(app, dialogs);
    return playlist;
}

// A Nerka project of makeProject with A.pll open in the editor, exported as the bundle of
// playlistPath: its four files are written.
void exportPlaylistA(App &app, ScriptedDialogs &dialogs, const QString &playlistPath)
{
    chooseSeries(app, Nerka);
    makeProject(app, dialogs);
    openPlaylistA(app, dialogs);
    dialogs.clear();
    dialogs.setNextFileName(playlistPath);
    app.runCommand(QStringLiteral("ExportPlaylist"));
    waitForRun(app.window1());
    QCOMPARE(dialogs.lastText(), QStringLiteral("Export finished: 4 files written."));
}

// What an export or import writes first (the playlist file, the project file): its name, the
// folder the command writes into, and the file the operator chooses for the command.
struct FirstWrite
{
    QString name;
    QString folder;
    QString chosen;
};

// A Nerka project of makeProject, ready for command, an export or import of a playlist
// ("...Playlist": A.pll is opened in the editor) or of the project as Show; for an import, its
// bundle is exported into home("out") first. first gets what the command writes first.
void readyForFirstWrite(App &app, ScriptedDialogs &dialogs, const QString &command, FirstWrite *first)
{
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    makeProject(app, dialogs);
    const bool playlist = command.endsWith(QLatin1String("Playlist"));
    const bool import = command.startsWith(QLatin1String("Import"));
    first->name = playlist ? QStringLiteral("Show.PLL") : QStringLiteral("Show.prj");
    if (playlist)
        openPlaylistA(app, dialogs);
    QVERIFY(QDir().mkpath(home("out")));
    if (import) { // a bundle to import
        dialogs.setNextFileName(home("out/") + first->name);
        app.runCommand(playlist ? QStringLiteral("ExportPlaylist") : QStringLiteral("ExportSchedule"));
        waitForRun(w);
        QVERIFY(dialogs.lastText().startsWith(QLatin1String("Export finished")));
    }
    first->folder = !import ? home("out")
        : playlist          ? w->projectState().playlistFolder
                            : w->projectState().prjFolder;
    first->chosen = import ? home("out/Show/") + first->name : home("out/") + first->name;
}

// A share of the test's own over home("out") whose rule holds the first request that holds
// picks until the test lets it go (a minute at most); every request after that is answered by
// after (served, without it).
class HeldShare
{
public:
    using Rule = std::function<int(const test::TestMount::Request &)>;
    explicit HeldShare(std::function<bool(const test::TestMount::Request &)> holds, Rule after = {})
        : m_share(home("share"), home("out"))
    {
        if (!m_share.mounted())
            return;
        m_share.setRule([this, holds, after](const test::TestMount::Request &request) {
            std::unique_lock lock(m_mutex);
            if (m_letGo)
                return after ? after(request) : 0;
            if (m_held || !holds(request))
                return 0;
            m_held = true;
            m_wake.wait_for(lock, std::chrono::seconds(60), [this] { return m_letGo; });
            return 0;
        });
    }
    ~HeldShare()
    {
        release();
        m_share.setRule({});
    }
    HeldShare(const HeldShare &) = delete;
    HeldShare &operator=(const HeldShare &) = delete;

    test::TestMount &share() { return m_share; }
    // True once the request is held (a minute at most).
    bool reached()
    {
        return QTest::qWaitFor(
            [this] {
                const std::lock_guard lock(m_mutex);
                return m_held;
            },
            60000);
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_letGo = true;
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_held = false;
    bool m_letGo = false;
    test::TestMount m_share; // unmounted first, while its rule's state is still there
};

// Exports the Nerka project of makeProject as home("out/expo.prj") and presses the progress
// window's Cancel once held holds a request of the export.
void exportCancelledWhileHeld(App &app, ScriptedDialogs &dialogs, HeldShare &held)
{
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    makeProject(app, dialogs);
    dialogs.clear();
    dialogs.setNextFileName(home("out/expo.prj"));
    app.runCommand(QStringLiteral("ExportSchedule"));
    QVERIFY(BundleRun::of(w));
    QVERIFY(held.reached());
    QVERIFY(w->transferState().myProgress && w->transferState().myProgress->isVisible());
    QTest::mouseClick(w->transferState().myProgress->AbortButton, Qt::LeftButton);
}

} // namespace

class TestBundle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void projectRoundTripInFreshHome();
    void playlistExportAndImport();
    void hostileBundles();
    void unreadablePlaylistIsSkipped();
    void bundleCommandKeys_data();
    void bundleCommandKeys();
    void playlistCountFromTheProjectFile();
    void cutProjectFileIsSaidOnImport_data();
    void cutProjectFileIsSaidOnImport();
    void exportNameRule_data();
    void exportNameRule();
    void exportOverAnExistingBundle_data();
    void exportOverAnExistingBundle();
    void exportNeedsSave();
    void exportThroughLinks_data();
    void exportThroughLinks();
    void exportOverLinksOfAnEarlierBundle_data();
    void exportOverLinksOfAnEarlierBundle();
    void importOverALinkInThePlaylistFolder();
    void passwordNoteOnlyWhenOneGoes_data();
    void passwordNoteOnlyWhenOneGoes();
    void fullDiskNamesTheFileNotWritten_data();
    void fullDiskNamesTheFileNotWritten();
    void cancelLeavesNoPartialFile_data();
    void cancelLeavesNoPartialFile();
    void cancelWhileAnIniFileIsWritten();
    void cancelNamesTheUnfinishedFilesKept();
    void exportNamesAnIniFileItsMediumKept();
    void firstFileKeptUnfinishedIsNamed_data();
    void firstFileKeptUnfinishedIsNamed();
    void quitWaitsForTheCopy_data();
    void quitWaitsForTheCopy();
    void closingDuringTheCopy_data();
    void closingDuringTheCopy();
    void caseVariantsShareOneCopy_data();
    void caseVariantsShareOneCopy();
    void caseVariantsOntoACard_data();
    void caseVariantsOntoACard();
    void importKeepsAPlaylistOfThePlaylistFolder();
    void sourceChangedWhileCopiedIsLeftOut_data();
    void sourceChangedWhileCopiedIsLeftOut();
    void mediaFileThatIsNoFileToSendIsLeftOut_data();
    void mediaFileThatIsNoFileToSendIsLeftOut();
    void noThreadForACopyWorker_data();
    void noThreadForACopyWorker();
    void importOfCaseTwinsPointsNoTrackAtTheOther();
    void exportIntoAFolderSwappedForALink();
    void importIntoFoldersSwappedForLinks();

private:
    // Runs a copy of the project of makeProject: "deployment" (into a folder), "export" or
    // "import" (of a playlist); whileCopying runs once while it copies (nothing of the copy
    // can end before it returns to the event loop). Returns once the copy has ended.
    void runCopy(App &app, const QString &copy, const std::function<void()> &whileCopying);

    ScriptedDialogs *m_dialogs = nullptr;
};

void TestBundle::init()
{
    m_dialogs = new ScriptedDialogs;
    QDir().mkpath(home("out"));
}

void TestBundle::cleanup()
{
    delete m_dialogs;
    m_dialogs = nullptr;
    for (const char *dir : { "Documents", "media", "music", "out", "moved", "hostile", "outside", "bundle", "medium" })
        QDir(home(QString::fromLatin1(dir))).removeRecursively();
}

void TestBundle::projectRoundTripInFreshHome()
{
    QMap<QString, QByteArray> project;
    QMap<QString, QByteArray> playlists;
    {
        App app;
        Window1 *w = app.window1();
        chooseSeries(app, Nerka);
        makeProject(app, *m_dialogs);
        w->show();
        project = tree(w->projectState().prjFolder + QStringLiteral("/show"));
        playlists = tree(w->projectState().playlistFolder);

        m_dialogs->clear();
        m_dialogs->setNextFileName(home("out/expo.prj"));
        const QAction *exportItem = app.menuBar1()->item(QStringLiteral("ExportSchedule"));
        QVERIFY(exportItem);
        QCOMPARE(exportItem->text(), QStringLiteral("Export Project…"));
        chooseFileMenuItem(app, QStringLiteral("ExportSchedule"));
        QVERIFY(w->bundleState().exportBool);
        // While it runs, no deployment, no document command and no other export or import.
        QVERIFY(!w->toolbar()->deployItem()->isEnabled());
        QVERIFY(!app.menuBar1()->isMenuEnabled(QStringLiteral("ScheduleMenu")));
        for (const char *name : { "ExportPlaylist", "ExportSchedule", "ImportPlaylist", "ImportSchedule" })
            QVERIFY(!app.menuBar1()->isItemEnabled(QLatin1String(name)));
        waitForRun(w);
        QVERIFY(w->toolbar()->deployItem()->isEnabled());
        QVERIFY(app.menuBar1()->isMenuEnabled(QStringLiteral("ScheduleMenu")));
        QVERIFY(app.menuBar1()->isItemEnabled(QStringLiteral("ImportSchedule")));

        QCOMPARE(m_dialogs->shown().first().file.suggestedName, QStringLiteral("show.prj"));
        QCOMPARE(m_dialogs->shown().first().file.acceptLabel, QStringLiteral("Export"));
        QCOMPARE(m_dialogs->lastText(), QStringLiteral("Export finished: 11 files written."));
        // No password is set: none goes into the bundle, and none is warned of.
        QCOMPARE(m_dialogs->shown().last().informative, QString());
    }
    const QString bundle = home("out/expo");
    QCOMPARE(entries(bundle),
        (QStringList { "A.pll", "B.pll", "BARCODE.INI", "expo.prj", "GETLOG.INI", "pic one.jpg",
            "SCHEDULE.INI", "shared.mp4", "song.mp3", "UPDATE.INI", "VIRIZU.INI" }));
    // The exported files point into the bundle; the INI files are those of the project.
    const ProjectFileReadResult exported = readProjectFile(bundle + QStringLiteral("/expo.prj"));
    QVERIFY(exported.ok());
    QCOMPARE(exported.playlists.value(1).path, bundle + QStringLiteral("/B.pll"));
    const pll::LoadPlaylistResult exportedA = pll::loadPlaylistData(bundle + QStringLiteral("/A.pll"), {});
    QCOMPARE(exportedA.data.tracks.value(1).path, bundle + QStringLiteral("/pic one.jpg"));
    for (const char *ini : { "BARCODE.INI", "SCHEDULE.INI", "UPDATE.INI", "GETLOG.INI", "VIRIZU.INI" })
        QCOMPARE(readFile(bundle + u'/' + QLatin1String(ini)), project.value(ini));

    // The bundle moves to another folder; the media and the home it came from are gone.
    QVERIFY(QDir().rename(bundle, home("moved")));
    for (const char *dir : { "Documents", "media", "music", "out", ".config", ".local" })
        QDir(home(QString::fromLatin1(dir))).removeRecursively();

    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    w->show();
    m_dialogs->clear();
    m_dialogs->setNextFileName(home("moved/expo.prj"));
    chooseFileMenuItem(app, QStringLiteral("ImportSchedule"));
    waitForRun(w);
    QCOMPARE(m_dialogs->shown().first().file.title, QStringLiteral("Select a schedule file to import."));
    QCOMPARE(m_dialogs->lastText(), QStringLiteral("Import finished: 13 files written."));
    QCOMPARE(w->MainPage(), 1);

    // The same project: its file names the same playlists in PLL, its INI files byte for byte.
    QMap<QString, QByteArray> imported = tree(w->projectState().prjFolder + QStringLiteral("/expo"));
    QCOMPARE(imported.keys(),
        (QStringList {
            "BARCODE.INI", "GETLOG.INI", "SCHEDULE.INI", "UPDATE.INI", "VIRIZU.INI", "expo.prj" }));
    for (const char *ini : { "BARCODE.INI", "SCHEDULE.INI", "UPDATE.INI", "GETLOG.INI", "VIRIZU.INI" })
        QCOMPARE(imported.value(ini), project.value(ini));
    const QByteArray original = project.value("show.prj");
    const QByteArray back = imported.value("expo.prj");
    QCOMPARE(back.left(back.size() - 20), original.left(original.size() - 20)); // all but the name
    // The playlists: the same bytes but for the paths, which point into Contents; the
    // same codes in their .bcf files.
    QCOMPARE(tree(w->projectState().playlistFolder).keys(), playlists.keys());
    for (const char *bcf : { "A.bcf", "B.bcf" })
        QCOMPARE(readFile(w->projectState().playlistFolder + u'/' + bcf), playlists.value(bcf));
    for (const char *name : { "A.pll", "B.pll" }) {
        pll::PlaylistData expected = pll::decodePlaylist(playlists.value(name)).data;
        QVERIFY(!expected.tracks.isEmpty());
        for (pll::TrackData &t : expected.tracks)
            t.path = w->projectState().contentFolder + u'/' + t.name;
        const QByteArray back = readFile(w->projectState().playlistFolder + u'/' + QLatin1String(name));
        QCOMPARE(pll::decodePlaylist(back).data, expected);
        QCOMPARE(back, pll::encodePlaylist(expected).value());
    }
    QCOMPARE(
        entries(w->projectState().contentFolder), (QStringList { "pic one.jpg", "shared.mp4", "song.mp3" }));
    QCOMPARE(
        readFile(w->projectState().contentFolder + QStringLiteral("/shared.mp4")), QByteArray(300000, 's'));
}

void TestBundle::playlistExportAndImport()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Kipra);
    makeProject(app, *m_dialogs);
    m_dialogs->clear();
    openPlaylistA(app, *m_dialogs);

    m_dialogs->clear();
    m_dialogs->setNextFileName(home("out/Show.PLL"));
    app.runCommand(QStringLiteral("ExportPlaylist"));
    waitForRun(w);
    QCOMPARE(m_dialogs->shown().first().file.title, QStringLiteral("Export A.pll As"));
    QCOMPARE(m_dialogs->lastText(), QStringLiteral("Export finished: 4 files written."));
    const QString bundle = home("out/Show");
    QCOMPARE(entries(bundle), (QStringList { "pic one.jpg", "shared.mp4", "Show.bcf", "Show.PLL" }));
    QCOMPARE(readFile(bundle + QStringLiteral("/Show.bcf")),
        readFile(w->projectState().playlistFolder + QStringLiteral("/A.bcf")));
    const pll::LoadPlaylistResult exported = pll::loadPlaylistData(bundle + QStringLiteral("/Show.PLL"), {});
    QCOMPARE(exported.data.tracks.value(0).path, bundle + QStringLiteral("/shared.mp4"));
    QCOMPARE(w->bundleState().fdnew, bundle + QStringLiteral("/Show.PLL"));

    // Back in from another place, into PLL and Contents.
    QVERIFY(QDir().rename(bundle, home("moved")));
    m_dialogs->clear();
    m_dialogs->setNextFileName(home("moved/Show.PLL"));
    app.runCommand(QStringLiteral("ImportPlaylist"));
    waitForRun(w);
    QCOMPARE(m_dialogs->lastText(), QStringLiteral("Import finished: 4 files written."));
    QCOMPARE(readFile(w->projectState().playlistFolder + QStringLiteral("/Show.bcf")),
        readFile(w->projectState().playlistFolder + QStringLiteral("/A.bcf")));
    const pll::LoadPlaylistResult imported
        = pll::loadPlaylistData(w->projectState().playlistFolder + QStringLiteral("/Show.PLL"), {});
    QCOMPARE(
        imported.data.tracks.value(1).path, w->projectState().contentFolder + QStringLiteral("/pic one.jpg"));
    QCOMPARE(
        readFile(w->projectState().contentFolder + QStringLiteral("/pic one.jpg")), QByteArray("picture"));
    QCOMPARE(w->MainPage(), 0);
    // The editor's playlist is still A.pll.
    QCOMPARE(w->storePlaylistListbox()->cell(0, 0), QStringLiteral("A.pll"));
}

void TestBundle::hostileBundles()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Rokta);
    writeFile(home("outside/secret.mp4"), "secret");
    writeFile(home("hostile/own.mp4"), "own");
    QVERIFY(QFile::link(home("outside/secret.mp4"), home("hostile/link.mp4")));

    // A playlist whose tracks name files outside the bundle, by path, by name and by link.
    pll::PlaylistData evil = pll::test::onePicture();
    evil.tracks = { track("own.mp4", "/nowhere/own.mp4"), track("secret.mp4", home("outside/secret.mp4")),
        track("../outside/secret.mp4", home("outside/secret.mp4")),
        track("link.mp4", home("hostile/link.mp4")) };
    QVERIFY(pll::savePlaylistFile(home("hostile/evil.pll"), evil).ok);
    m_dialogs->setNextFileName(home("hostile/evil.pll"));
    app.runCommand(QStringLiteral("ImportPlaylist"));
    waitForRun(w);
    QCOMPARE(entries(w->projectState().contentFolder), QStringList { "own.mp4" });
    const QString details = m_dialogs->shown().last().informative;
    QVERIFY2(details.contains(u"secret.mp4: \"" + home("outside/secret.mp4") + u"\" lies outside the bundle"),
        qPrintable(details));
    QVERIFY(details.contains(QLatin1String("../outside/secret.mp4: the name is not a plain file name")));
    QVERIFY(details.contains(QLatin1String("\"link.mp4\" points outside the bundle")));
    QVERIFY(details.contains(QLatin1String("evil.bcf: \"evil.bcf\" is not in the bundle")));

    // A project whose playlist table names "../x" or a name with a line break: refused as a
    // whole, the name shown with its control characters made visible, nothing written.
    ProjectFileData data;
    data.startupNumber = 1;
    const QList<std::pair<QString, QString>> refusedNames {
        { "../x.pll", "../x.pll: the name is not a plain file name" },
        { "a\nb.pll", "a\\nb.pll: the name holds a control character" } };
    for (const auto &[name, details] : refusedNames) {
        data.playlists = { { name, home("outside/x.pll") } };
        QVERIFY(writeProjectFile(home("hostile/bad.prj"), data));
        m_dialogs->clear();
        m_dialogs->setNextFileName(home("hostile/bad.prj"));
        app.runCommand(QStringLiteral("ImportSchedule"));
        waitForRun(w);
        QCOMPARE(m_dialogs->lastText(), notScheduleFileMessage());
        QCOMPARE(m_dialogs->shown().last().informative, details);
        QVERIFY(entries(w->projectState().prjFolder).isEmpty());
    }

    // A project whose playlist lies outside the bundle: that one is refused, the next keeps
    // its codes' index.
    QVERIFY(pll::savePlaylistFile(home("outside/P.pll"), evil).ok);
    pll::PlaylistData good = pll::test::onePicture();
    good.tracks = { track("own.mp4", "/x/own.mp4"), track("two.mp4", "/x/two.mp4") };
    QVERIFY(pll::savePlaylistFile(home("hostile/Q.pll"), good).ok);
    writeFile(home("hostile/BARCODE.INI"),
        "[Barcode]\r\n[0005]\r\nplaylist=1\r\ntrack=1\r\n[0007]\r\nplaylist=0\r\ntrack=0\r\n");
    data.playlists = { { "P.pll", home("outside/P.pll") }, { "Q.pll", home("hostile/Q.pll") } };
    QVERIFY(writeProjectFile(home("hostile/two.prj"), data));
    m_dialogs->clear();
    m_dialogs->setNextFileName(home("hostile/two.prj"));
    app.runCommand(QStringLiteral("ImportSchedule"));
    waitForRun(w);
    QVERIFY(m_dialogs->shown().last().informative.contains(
        u"P.pll: \"" + home("outside/P.pll") + u"\" lies outside the bundle"));
    QVERIFY(!QFile::exists(w->projectState().playlistFolder + QStringLiteral("/P.pll")));
    QCOMPARE(readFile(w->projectState().playlistFolder + QStringLiteral("/Q.bcf")),
        bcfData({ QString(), QStringLiteral("0005,") }));
    QCOMPARE(w->bcCodeStoreListbox()->rowCount(), 8); // a bundle without keys changes none
    QCOMPARE(entries(w->projectState().contentFolder), QStringList { "own.mp4" });
    QVERIFY(!QFile::exists(w->projectState().prjFolder + QStringLiteral("/two/SCHEDULE.INI")));

    // A playlist of the bundle with a track whose name holds a tab (written elsewhere): the
    // track and the playlist are left out with the reason every list gives, nothing of them
    // is written.
    pll::PlaylistData tabbed = pll::test::onePicture();
    tabbed.tracks = { track("own.mp4", home("hostile/own.mp4")), track("tab\tx.mp4", home("hostile/tab\tx.mp4")) };
    writeFile(home("hostile/tab\tx.mp4"), "tab");
    writeFile(home("hostile/R.pll"), pll::encodePlaylist(tabbed).value());
    data.playlists = { { "R.pll", home("hostile/R.pll") } };
    QVERIFY(writeProjectFile(home("hostile/three.prj"), data));
    m_dialogs->clear();
    m_dialogs->setNextFileName(home("hostile/three.prj"));
    app.runCommand(QStringLiteral("ImportSchedule"));
    waitForRun(w);
    const QStringList left = m_dialogs->shown().last().informative.split(u'\n');
    QVERIFY2(left.contains(QLatin1String("R.pll: tab\\tx.mp4: the name holds a control character")),
        qPrintable(left.join(u'|')));
    QVERIFY2(left.contains(QLatin1String("tab\\tx.mp4: the name holds a control character")),
        qPrintable(left.join(u'|')));
    QVERIFY(!QFile::exists(w->projectState().playlistFolder + QStringLiteral("/R.pll")));
    QVERIFY(!entries(w->projectState().contentFolder).contains(QStringLiteral("tab\tx.mp4")));
}

void TestBundle::unreadablePlaylistIsSkipped()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Kipra);
    makeProject(app, *m_dialogs);
    writeFile(w->projectState().playlistFolder + QStringLiteral("/A.pll"), "not a playlist");
    m_dialogs->clear();
    m_dialogs->setNextFileName(home("out/expo.prj"));
    app.runCommand(QStringLiteral("ExportSchedule"));
    waitForRun(w);
    QVERIFY(m_dialogs->shown().last().informative.contains(
        QLatin1String("A.pll: The selected file is not a Marlow 2 playlist file.")));
    const QString bundle = home("out/expo");
    QCOMPARE(entries(bundle),
        (QStringList {
            "B.pll", "BARCODE.INI", "expo.prj", "SCHEDULE.INI", "shared.mp4", "song.mp3", "VIRIZU.INI" }));
    // B keeps its place: its codes stay those of playlist 1.
    QVERIFY(
        readFile(bundle + QStringLiteral("/BARCODE.INI")).contains("[0009]\r\nplaylist=1\r\ntrack=1\r\n"));
}

void TestBundle::bundleCommandKeys_data()
{
    QTest::addColumn<QByteArray>("barcode"); // the bundle's BARCODE.INI; "link": a link out of it
    QTest::addColumn<int>("answer"); // to the question, when it is asked: 1 Replace, 2 Keep
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("bundleKeys"); // the bundle's keys are taken (else the operator's stay)
    QTest::addColumn<QString>("said"); // a message shown before the copy, or none
    QTest::addColumn<QString>("notImported"); // a line of the summary, or none
    const QByteArray codes = "[Barcode]\r\n[0005]\r\nplaylist=0\r\ntrack=0\r\n";
    const QByteArray keys = codes + "[4321]\r\naction=3\r\n";
    QTest::newRow("own keys, Keep") << keys << 2 << true << false << QString() << QString();
    QTest::newRow("own keys, Replace") << keys << 1 << true << true << QString() << QString();
    QTest::newRow("no key") << codes << 2 << false << false << QString() << QString();
    QTest::newRow("key with a comma")
        << codes + "[43,21]\r\naction=3\r\n"
        << 2 << false << false << refusedCommandKeyMessage(QStringLiteral("43,21")) << QString();
    QTest::newRow("link out of the bundle")
        << QByteArray("link") << 2 << false << false << QString()
        << QStringLiteral("BARCODE.INI: \"BARCODE.INI\" points outside the bundle");
}

// The operator's command keys stay unless the operator takes the bundle's: Keep (and a
// bundle without keys) leaves them, Replace takes the bundle's; the imported project's
// BARCODE.INI holds the keys in use, so a later Open of it changes none. A BARCODE.INI that
// is a link out of the bundle is not imported at all.
void TestBundle::bundleCommandKeys()
{
    QFETCH(QByteArray, barcode);
    QFETCH(int, answer);
    QFETCH(bool, asks);
    QFETCH(bool, bundleKeys);
    QFETCH(QString, said);
    QFETCH(QString, notImported);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    w->show();
    const QList<CommandKey> own = w->controlCodes()->commandKeys();
    QVERIFY(!own.isEmpty());

    writeFile(home("hostile/own.mp4"), "own");
    pll::PlaylistData q = pll::test::onePicture();
    q.tracks = { track("own.mp4", "/x/own.mp4") };
    QVERIFY(pll::savePlaylistFile(home("hostile/Q.pll"), q).ok);
    for (const char *ini : { "SCHEDULE.INI", "UPDATE.INI", "VIRIZU.INI" })
        writeFile(home("hostile/") + QLatin1String(ini), "[x]\r\n");
    if (barcode == "link") {
        writeFile(home("outside/BARCODE.INI"), "[Barcode]\r\n[4321]\r\naction=3\r\n");
        QVERIFY(QFile::link(home("outside/BARCODE.INI"), home("hostile/BARCODE.INI")));
    } else {
        writeFile(home("hostile/BARCODE.INI"), barcode);
    }
    const QList<CommandKey> expected = bundleKeys ? barcodeContents(home("hostile/BARCODE.INI")).keys : own;
    QVERIFY(expected != own || !bundleKeys);
    ProjectFileData data;
    data.playlists = { { "Q.pll", home("hostile/Q.pll") } };
    data.startupNumber = 1;
    QVERIFY(writeProjectFile(home("hostile/keys.prj"), data));

    m_dialogs->setNextFileName(home("hostile/keys.prj"));
    m_dialogs->setNextAnswer(answer);
    app.runCommand(QStringLiteral("ImportSchedule"));
    waitForRun(w);
    const QString question = QStringLiteral(
        "The bundle holds its own command keys. Replace the command keys of this computer with them?");
    QCOMPARE(m_dialogs->texts().contains(question), asks);
    QCOMPARE(m_dialogs->texts().contains(said), !said.isEmpty());
    const QString details = m_dialogs->shown().last().informative;
    if (!notImported.isEmpty())
        QVERIFY2(details.contains(notImported), qPrintable(details));
    QCOMPARE(w->controlCodes()->commandKeys(), expected);

    const QString imported = w->projectState().prjFolder + QStringLiteral("/keys");
    QCOMPARE(QFile::exists(imported + QStringLiteral("/BARCODE.INI")), barcode != "link");
    if (barcode == "link")
        return;
    // The imported project keeps the bundle's codes and holds the keys in use.
    const BarcodeContents inProject = barcodeContents(imported + QStringLiteral("/BARCODE.INI"));
    QCOMPARE(inProject.keys, expected);
    QCOMPARE(inProject.code, QStringLiteral("0005,"));
    QCOMPARE(readFile(w->projectState().playlistFolder + QStringLiteral("/Q.bcf")),
        bcfData({ QStringLiteral("0005,") }));
    // Opening it later reads its BARCODE.INI: the keys stay those in use.
    w->controlCodes()->setCommandKeys({});
    m_dialogs->clear();
    m_dialogs->setNextFileName(imported + QStringLiteral("/keys.prj"));
    app.runCommand(QStringLiteral("OpenPRJFile"));
    QCOMPARE(w->controlCodes()->commandKeys(), expected);
}

// A project file whose header counts two playlists but that carries no table: the import
// says so and numbers the playlists by the project file it writes, which lists none: in the
// task line (the project file, then the other files) and in the codes of BARCODE.INI, which
// keep no playlist's entries.
void TestBundle::playlistCountFromTheProjectFile()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    w->show();
    ProjectFileData data;
    data.playlists = { { "A.pll", home("hostile/A.pll") }, { "B.pll", home("hostile/B.pll") } };
    data.startupNumber = 1;
    const QString prj = home("hostile/count.prj");
    QVERIFY(QDir().mkpath(home("hostile")));
    QVERIFY(writeProjectFile(prj, data));
    QByteArray bytes = readFile(prj);
    QVERIFY(bytes.size() > kProjectHeaderSize);
    bytes[kProjectHeaderSize] = '\0'; // the table is read only when its first byte is not 00
    writeFile(prj, bytes);
    QCOMPARE(readProjectFile(prj).playlistCount, 2);
    QVERIFY(readProjectFile(prj).playlists.isEmpty());
    // Codes without keys: the import writes BARCODE.INI itself with this computer's keys.
    writeFile(home("hostile/BARCODE.INI"),
        "[Barcode]\r\n[0005]\r\nplaylist=1\r\ntrack=0\r\n[0006]\r\nplaylist=2\r\ntrack=0\r\n");
    for (const char *ini : { "SCHEDULE.INI", "UPDATE.INI", "VIRIZU.INI" })
        writeFile(home("hostile/") + QLatin1String(ini), "[x]\r\n");

    m_dialogs->setNextFileName(prj);
    m_dialogs->setNextAnswer(2); // "Keep"
    app.runCommand(QStringLiteral("ImportSchedule"));
    QCOMPARE(m_dialogs->texts().value(0),
        QStringLiteral(
            "The project file ( count.prj ) could not be read whole: 0 of 2 playlists were kept."));
    const BundleRun *run = BundleRun::of(w);
    QVERIFY(run);
    // File 1 is the project file; the three INI files copied and the BARCODE.INI written
    // follow as 2 to 5.
    QCOMPARE(run->firstNumber(), 2);
    QCOMPARE(run->total(), 5);
    waitForRun(w);
    QCOMPARE(
        readProjectFile(w->projectState().prjFolder + QStringLiteral("/count/count.prj")).playlistCount, 0);
    DirectTrackCodeStore store;
    QList<CommandKey> keys;
    QCOMPARE(openBarcodeFile(w->projectState().prjFolder + QStringLiteral("/count/BARCODE.INI"), store, keys),
        BarcodeReadStatus::Read);
    for (int p : { 0, 1, 2 })
        QCOMPARE(store.rs232CountArray(p), 0);
    QCOMPARE(keys, w->controlCodes()->commandKeys());
}

void TestBundle::cutProjectFileIsSaidOnImport_data()
{
    QTest::addColumn<int>("n"); // the header's count
    QTest::addColumn<int>("s"); // the header's start-up number
    QTest::addColumn<QByteArray>("table"); // everything after the header
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QStringList>("written"); // the new project file's playlists
    QTest::addColumn<int>("startup"); // and its start-up number
    QTest::addColumn<QStringList>("codes"); // the codes of each of them in the new project
    QTest::addColumn<int>("first"); // the task line's first number and its count
    QTest::addColumn<int>("total");

    const QByteArray trailer = QByteArray("\x02\x02\x00\x04", 4) + "cut" + QByteArray(13, '\0') + "\xAA\x55";
    // 94 bytes: the file ends inside the first of two names.
    QTest::newRow("cut inside the first name")
        << 2 << 1 << QByteArray("A.pll")
        << QStringLiteral("The project file ( cut.prj ) could not be read whole: 0 of 2 playlists were kept.")
        << QStringLiteral("The file ends inside the name of playlist 1.\n"
                          "The start-up playlist, number 1, was not kept.")
        << QStringList() << 0 << QStringList() << 2 << 5;
    QTest::newRow("cut inside the paths")
        << 2 << 2 << QByteArray("A.pll\0B.pll\0/old/A", 18)
        << QStringLiteral("The project file ( cut.prj ) could not be read whole: 2 of 2 playlists were kept, "
                          "without their paths.")
        << QStringLiteral("The file ends inside the path of A.pll.") << QStringList { "A.pll", "B.pll" } << 2
        << QStringList { "0001,", "0002," } << 4 << 8;
    // C.pll takes the second place: its codes, those of the bundle's third playlist, go with it.
    QTest::newRow("a playlist without a name")
        << 3 << 3 << QByteArray("A.pll\0\0C.pll\0/old/A.pll\0\0/old/C.pll\0", 36) + trailer
        << QStringLiteral("The project file ( cut.prj ) could not be read whole: 2 of 3 playlists were kept.")
        << QStringLiteral("Playlist 2 has no name.") << QStringList { "A.pll", "C.pll" } << 2
        << QStringList { "0001,", "0003," } << 4 << 8;
}

// A bundle whose project file does not hold the playlists its count names is imported as
// it is opened: said, naming the file and what was kept, before the new project file is
// written, and that file, the playlists and the codes are those read whole, nothing empty
// in place of the rest.
void TestBundle::cutProjectFileIsSaidOnImport()
{
    QFETCH(int, n);
    QFETCH(int, s);
    QFETCH(QByteArray, table);
    QFETCH(QString, said);
    QFETCH(QString, details);
    QFETCH(QStringList, written);
    QFETCH(int, startup);
    QFETCH(QStringList, codes);
    QFETCH(int, first);
    QFETCH(int, total);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    w->show();

    writeFile(home("bundle/own.mp4"), "own");
    pll::PlaylistData playlist = pll::test::onePicture();
    playlist.tracks = { track("own.mp4", "/old/own.mp4") };
    for (const char *name : { "A.pll", "B.pll", "C.pll" })
        QVERIFY(pll::savePlaylistFile(home("bundle/") + QLatin1String(name), playlist).ok);
    for (const char *ini : { "SCHEDULE.INI", "UPDATE.INI", "VIRIZU.INI" })
        writeFile(home("bundle/") + QLatin1String(ini), "[x]\r\n");
    // A code for each of the bundle's three playlists, and a key of its own.
    writeFile(home("bundle/BARCODE.INI"),
        "[Barcode]\r\n[0001]\r\nplaylist=0\r\ntrack=0\r\n[0002]\r\nplaylist=1\r\ntrack=0\r\n"
        "[0003]\r\nplaylist=2\r\ntrack=0\r\n[4321]\r\naction=3\r\n");
    QByteArray header = encodeProjectFile({ {}, s, QStringLiteral("cut") }).value().left(kProjectHeaderSize);
    header[19] = char(n);
    writeFile(home("bundle/cut.prj"), header + table);

    const QString project = w->projectState().prjFolder + QStringLiteral("/cut/cut.prj");
    bool writtenBeforeSaid = true;
    m_dialogs->onMessage = [&](const ScriptedDialogs::Shown &shown) {
        if (shown.text == said)
            writtenBeforeSaid = QFile::exists(project);
    };
    m_dialogs->setNextFileName(home("bundle/cut.prj"));
    m_dialogs->setNextAnswer(1); // "Replace" this computer's keys with the bundle's
    app.runCommand(QStringLiteral("ImportSchedule"));
    const BundleRun *run = BundleRun::of(w);
    QVERIFY(run);
    QCOMPARE(run->firstNumber(), first);
    QCOMPARE(run->total(), total);
    waitForRun(w);
    m_dialogs->onMessage = nullptr;

    const QList<ScriptedDialogs::Shown> shown = m_dialogs->shown();
    const auto box = std::find_if(shown.begin(), shown.end(), [&](const auto &m) { return m.text == said; });
    QVERIFY2(box != shown.end(), qPrintable(m_dialogs->texts().join(u'|')));
    QCOMPARE(box->informative, details);
    QCOMPARE(box->icon, Dialogs::Icon::Caution);
    QVERIFY(!writtenBeforeSaid);
    // Every file counted was written, and a .bcf beside each playlist: the summary stays the
    // import's own.
    QCOMPARE(m_dialogs->lastText(),
        QStringLiteral("Import finished: %1 files written.").arg(total + written.size()));

    const ProjectFileReadResult back = readProjectFile(project);
    QVERIFY(back.ok());
    QVERIFY(back.tableFaults.isEmpty());
    QStringList names;
    for (const ProjectPlaylist &p : back.playlists) {
        names << p.name;
        QCOMPARE(p.path, w->projectState().playlistFolder + u'/' + p.name);
    }
    QCOMPARE(names, written);
    QCOMPARE(back.startupNumber, startup);

    // Only the playlists kept are imported, each with its own codes; the project's
    // BARCODE.INI gives them by their places in the new file, with the keys now in use.
    QStringList files;
    for (const QString &name : written)
        files << name << removeFirstIgnoringCase(name, u".pll") + QStringLiteral(".bcf");
    files.sort(Qt::CaseInsensitive);
    QCOMPARE(entries(w->projectState().playlistFolder), files);
    DirectTrackCodeStore store;
    QList<CommandKey> keys;
    QCOMPARE(openBarcodeFile(w->projectState().prjFolder + QStringLiteral("/cut/BARCODE.INI"), store, keys),
        BarcodeReadStatus::Read);
    QCOMPARE(keys, w->controlCodes()->commandKeys());
    QCOMPARE(keys.size(), 1);
    for (int j = 0; j < written.size(); ++j) {
        QCOMPARE(store.rs232Array(j, 0), codes.at(j));
        QCOMPARE(readFile(bcfPathFor(w->projectState().playlistFolder + u'/' + written.at(j))),
            bcfData({ codes.at(j) }));
    }
}

void TestBundle::exportNameRule_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("Kipra 12") << int(Kipra) << "abcdefgh.pll"
                              << "";
    QTest::newRow("Lurna 13") << int(Lurna) << "abcdefghi.pll"
                              << "The filename ( abcdefghi.pll ) must be in 8+3 character format.";
    QTest::newRow("Rokta 20") << int(Rokta) << "abcdefghijklmnop.pll"
                              << "";
    QTest::newRow("Nerka 21") << int(Nerka) << "abcdefghijklmnopq.pll"
                              << "The filename ( abcdefghijklmnopq.pll ) must be in 16+3 character format.";
}

void TestBundle::exportNameRule()
{
    QFETCH(int, series);
    QFETCH(QString, name);
    QFETCH(QString, message);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, series);
    w->storePlaylistListbox()->setCell(0, 5, QStringLiteral("Yes")); // a saved empty playlist
    m_dialogs->setNextFileName(home("out/") + name);
    app.runCommand(QStringLiteral("ExportPlaylist"));
    waitForRun(w);
    // The dialog refuses the same names itself, so that the operator types another at once.
    const QList<ScriptedDialogs::Shown> shown = m_dialogs->shown();
    const auto dialog = std::find_if(shown.cbegin(), shown.cend(),
        [](const ScriptedDialogs::Shown &each) { return each.kind == ScriptedDialogs::Shown::File; });
    QVERIFY(dialog != shown.cend() && dialog->file.nameRefusal);
    QCOMPARE(dialog->file.nameRefusal(name), message);
    const QString folder = home("out/") + QFileInfo(name).completeBaseName();
    if (message.isEmpty()) {
        QCOMPARE(m_dialogs->lastText(), QStringLiteral("Export finished: 2 files written."));
        QCOMPARE(entries(folder).size(), 2);
    } else {
        QCOMPARE(m_dialogs->texts(), QStringList { message });
        QVERIFY(!QFileInfo::exists(folder));
    }
}

// An export over a bundle exported before, through the real dialogs and the keyboard: the
// dialog opens at the root; the operator types the path of the folder out, takes the row's
// steps ("[r1]": r1 opened from the dialog's list) and answers each box with Yes. A typed
// name of the bundle r1's folder names r1, which the export writes again as it writes any
// existing bundle folder (no question; the file lost from it is back); a typed folder that
// is no bundle's is entered; no bundle is written inside another.
void TestBundle::exportOverAnExistingBundle_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("place"); // the folder under out that holds r1
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("message"); // the summary, or why nothing was written
    const QString refused = QStringLiteral("The export folder ( r1 ) cannot hold another export.");
    for (const char *command : { "ExportSchedule", "ExportPlaylist" }) {
        const QString finished = qstrcmp(command, "ExportSchedule") == 0
            ? QStringLiteral("Export finished: 11 files written.")
            : QStringLiteral("Export finished: 4 files written.");
        const auto row = [command](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", command, name) << QString::fromLatin1(command);
        };
        row("bare name") << "" << QStringList { "r1" } << finished;
        row("its name inside its folder") << "" << QStringList { "[r1]", "r1" } << finished;
        row("another name inside its folder") << "" << QStringList { "[r1]", "r2" } << refused;
        row("bare name after a plain folder's") << "plain" << QStringList { "plain", "r1" } << finished;
    }
}

void TestBundle::exportOverAnExistingBundle()
{
    QFETCH(QString, command);
    QFETCH(QString, place);
    QFETCH(QStringList, steps);
    QFETCH(QString, message);
    App app;
    Window1 *w = app.window1();
    const bool playlist = readyToExport(app, *m_dialogs, command);
    const QString folder = home("out/") + (place.isEmpty() ? QString() : place + u'/');
    QVERIFY(QDir().mkpath(folder));
    m_dialogs->setNextFileName(folder + (playlist ? QStringLiteral("r1.pll") : QStringLiteral("r1.prj")));
    app.runCommand(command);
    waitForRun(w);
    QVERIFY(m_dialogs->lastText().startsWith(QLatin1String("Export finished")));
    const QMap<QString, QByteArray> exported = tree(home("out"));
    // A file of the bundle lost since: an export into the bundle writes it again.
    const QString lost = folder + QStringLiteral("r1/shared.mp4");
    QVERIFY(QFile::remove(lost));

    delete m_dialogs;
    m_dialogs = nullptr;
    test::KeyboardAnswers answers(QStringList { home("out") } + steps, QStringLiteral("Yes"));
    app.runCommand(command);
    waitForRun(w);

    const bool written = message.startsWith(QLatin1String("Export finished"));
    QMap<QString, QByteArray> expected = exported;
    if (!written)
        expected.remove(QDir(home("out")).relativeFilePath(lost));
    QCOMPARE(tree(home("out")).keys(), expected.keys());
    QCOMPARE(tree(home("out")), expected);
    QCOMPARE(answers.questions, QStringList { message });
    // fdnew as for the name typed beside the bundle: the chosen file there (the playlist
    // export moves it into the bundle).
    if (written)
        QCOMPARE(w->bundleState().fdnew,
            folder + (playlist ? QStringLiteral("r1/r1.pll") : QStringLiteral("r1.prj")));
}

// The folder the operator chose to hold a bundle may be a link to another folder, which is
// followed; a link inside it where the bundle's folder goes is refused, naming the link,
// and nothing is written through it.
void TestBundle::exportThroughLinks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("bundleLinked"); // else the folder chosen is the link
    for (const char *command : { "ExportSchedule", "ExportPlaylist" }) {
        QTest::addRow("%s, the folder chosen is a link", command) << QString::fromLatin1(command) << false;
        QTest::addRow("%s, the bundle's folder is a link", command) << QString::fromLatin1(command) << true;
    }
}

void TestBundle::exportThroughLinks()
{
    QFETCH(QString, command);
    QFETCH(bool, bundleLinked);
    App app;
    Window1 *w = app.window1();
    const bool playlist = readyToExport(app, *m_dialogs, command);
    const QString row = home(QString::fromLatin1(QTest::currentDataTag()));
    const QString elsewhere = row + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString chosen = row + (bundleLinked ? QStringLiteral("/out") : QStringLiteral("/linked out"));
    if (bundleLinked) {
        QVERIFY(QDir().mkpath(chosen));
        QVERIFY(QFile::link(elsewhere, chosen + QStringLiteral("/r1")));
    } else {
        QVERIFY(QFile::link(elsewhere, chosen));
    }
    m_dialogs->clear();
    m_dialogs->setNextFileName(chosen + (playlist ? QStringLiteral("/r1.pll") : QStringLiteral("/r1.prj")));
    app.runCommand(command);
    waitForRun(w);
    if (!bundleLinked) {
        QCOMPARE(m_dialogs->lastText(),
            playlist ? QStringLiteral("Export finished: 4 files written.")
                     : QStringLiteral("Export finished: 11 files written."));
        QCOMPARE(readFile(elsewhere + QStringLiteral("/r1/shared.mp4")), QByteArray(300000, 's'));
        return;
    }
    QCOMPARE(m_dialogs->texts(),
        QStringList { QStringLiteral("The export folder ( ") + chosen
            + QStringLiteral("/r1 ) cannot be written: it is a link; it is not written through.") });
    QCOMPARE(entries(elsewhere), QStringList());
    QVERIFY(!BundleRun::of(w));
}

void TestBundle::exportOverLinksOfAnEarlierBundle_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("linked"); // the earlier bundle's files made links to outside
    QTest::addColumn<QString>("said"); // the last box
    QTest::addColumn<QString>("details");
    const QString link = QStringLiteral(": it is a link; it is not written through");
    QStringList notExported { QStringLiteral("Not exported:") };
    const QStringList generated { "A.pll", "B.pll", "BARCODE.INI", "SCHEDULE.INI", "UPDATE.INI", "GETLOG.INI",
        "VIRIZU.INI" };
    notExported << QStringLiteral("shared.mp4") + link;
    for (const QString &name : generated)
        notExported << name + link;
    QStringList expected = notExported;
    std::sort(expected.begin() + 1, expected.end());
    QTest::newRow("project: its playlists, INI files and a medium")
        << QStringLiteral("ExportSchedule") << (QStringList(generated) << QStringLiteral("shared.mp4"))
        << QStringLiteral("Export finished: 3 files written.") << expected.join(u'\n');
    QTest::newRow("project: its project file")
        << QStringLiteral("ExportSchedule") << QStringList { QStringLiteral("r1.prj") }
        << QStringLiteral("The project file ( r1.prj ) could not be written.")
        << QStringLiteral("it is a link; it is not written through");
    QTest::newRow("playlist: its playlist file and codes")
        << QStringLiteral("ExportPlaylist") << QStringList { QStringLiteral("r1.pll"), QStringLiteral("r1.bcf") }
        << QStringLiteral("The playlist ( r1.pll ) could not be written.")
        << QStringLiteral("it is a link; it is not written through");
}

void TestBundle::exportOverLinksOfAnEarlierBundle()
{
    QFETCH(QString, command);
    QFETCH(QStringList, linked);
    QFETCH(QString, said);
    QFETCH(QString, details);
    App app;
    Window1 *w = app.window1();
    const bool playlist = readyToExport(app, *m_dialogs, command);
    const QString file = home(playlist ? QStringLiteral("out/r1.pll") : QStringLiteral("out/r1.prj"));
    m_dialogs->clear();
    m_dialogs->setNextFileName(file);
    app.runCommand(command);
    waitForRun(w);
    // The earlier bundle's files are links now, each to a file of its own outside.
    const QString bundle = home(QStringLiteral("out/r1"));
    const QString outside = home(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    for (const QString &name : linked) {
        writeFile(outside + u'/' + name, "outside " + name.toUtf8());
        QVERIFY(QFile::remove(bundle + u'/' + name));
        QVERIFY(QFile::link(outside + u'/' + name, bundle + u'/' + name));
    }
    m_dialogs->clear();
    m_dialogs->setNextFileName(file);
    app.runCommand(command);
    waitForRun(w);
    QCOMPARE(m_dialogs->lastText(), said);
    QStringList lines = m_dialogs->shown().last().informative.split(u'\n');
    std::sort(lines.begin() + 1, lines.end());
    QCOMPARE(lines.join(u'\n'), details);
    // Nothing outside was written, and each link is still the link it was.
    for (const QString &name : linked) {
        QCOMPARE(readFile(outside + u'/' + name), "outside " + name.toUtf8());
        QVERIFY(QFileInfo(bundle + u'/' + name).isSymLink());
    }
}

// An import writes its playlist, and copies its codes and media, through the door of the
// folders they land in: a link in place of any of them is named, and nothing outside changes.
void TestBundle::importOverALinkInThePlaylistFolder()
{
    App app;
    Window1 *w = app.window1();
    exportPlaylistA(app, *m_dialogs, home("out/Show.pll"));
    const QString outside = home(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    writeFile(outside + QStringLiteral("/Show.bcf"), "outside codes");
    const QString bcf = w->projectState().playlistFolder + QStringLiteral("/Show.bcf");
    QFile::remove(bcf);
    QVERIFY(QFile::link(outside + QStringLiteral("/Show.bcf"), bcf));
    m_dialogs->clear();
    m_dialogs->setNextFileName(home("out/Show/Show.pll"));
    app.runCommand(QStringLiteral("ImportPlaylist"));
    waitForRun(w);
    QCOMPARE(m_dialogs->lastText(), QStringLiteral("Import finished: 3 files written."));
    QCOMPARE(m_dialogs->shown().last().informative,
        QStringLiteral("Not imported:\nShow.bcf: it is a link; it is not written through"));
    QCOMPARE(readFile(outside + QStringLiteral("/Show.bcf")), QByteArray("outside codes"));
    QVERIFY(QFileInfo(bcf).isSymLink());
}

void TestBundle::exportNeedsSave()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    w->setMainPage(MainPage::Tools);
    m_dialogs->setNextAnswer(2); // Don't Save
    app.runCommand(QStringLiteral("ExportSchedule"));
    QCOMPARE(m_dialogs->texts(),
        QStringList { "Do you want to save the changes you made in the schedule playlist \"newprj.prj\" ?" });
    QCOMPARE(m_dialogs->shown().first().buttons, (QStringList { "Save", "Don't Save" }));
    QCOMPARE(m_dialogs->shown().first().informative,
        QStringLiteral("If you don't save, your cannot export the contents."));
    QCOMPARE(w->MainPage(), 1);
    QCOMPARE(w->windowTitle(), QStringLiteral("newprj.prj - Marlow 2"));
    QVERIFY(!BundleRun::of(w));
}

// An export or import whose first file finds the disk full: the file is named with the
// reason, nothing of it is left, and nothing more is done. A playlist export with room for
// the playlist file but not for its .bcf writes neither: the pair is written whole or not.
// The summary of a project export warns that VIRIZU.INI holds passwords as plain text only
// when a password goes into the bundle.
void TestBundle::passwordNoteOnlyWhenOneGoes_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<QString>("contentPassword");
    QTest::addColumn<QString>("datalogPassword");
    QTest::newRow("Lurna, no password") << int(Lurna) << ""
                                        << "";
    QTest::newRow("Nerka, the content server's") << int(Nerka) << "s3cret"
                                                 << "";
    QTest::newRow("Lurna, the datalog server's") << int(Lurna) << ""
                                                 << "l0gs";
}

void TestBundle::passwordNoteOnlyWhenOneGoes()
{
    QFETCH(int, series);
    QFETCH(QString, contentPassword);
    QFETCH(QString, datalogPassword);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, series);
    w->virizuTab()->txtSyncContentPassword->setText(contentPassword);
    w->virizuTab()->txtSyncDatalogUserPassword->setText(datalogPassword);
    makeProject(app, *m_dialogs);
    m_dialogs->clear();
    m_dialogs->setNextFileName(home("out/expo.prj"));
    app.runCommand(QStringLiteral("ExportSchedule"));
    waitForRun(w);
    QVERIFY(m_dialogs->lastText().startsWith(QLatin1String("Export finished")));
    const bool passwordGoes = !contentPassword.isEmpty() || !datalogPassword.isEmpty();
    const QByteArray virizu = readFile(home("out/expo/VIRIZU.INI"));
    for (const QString &password : { contentPassword, datalogPassword })
        QVERIFY(virizu.contains(password.toUtf8()));
    QCOMPARE(m_dialogs->shown().last().informative, passwordGoes ? bundle::clearPasswordNote() : QString());
}

void TestBundle::fullDiskNamesTheFileNotWritten_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("roomForThePlaylist");
    QTest::addColumn<QString>("reason");
    const QString playlist = QStringLiteral("The playlist ( Show.PLL ) could not be written.");
    const QString project = QStringLiteral("The project file ( Show.prj ) could not be written.");
    const QString full = QStringLiteral("No space left on device");
    QTest::newRow("playlist export") << "ExportPlaylist" << playlist << false << full;
    QTest::newRow("playlist export, no room for the .bcf")
        << "ExportPlaylist" << playlist << true << QStringLiteral("Show.bcf: ") + full;
    QTest::newRow("project export") << "ExportSchedule" << project << false << full;
    QTest::newRow("playlist import") << "ImportPlaylist" << playlist << false << full;
    QTest::newRow("project import") << "ImportSchedule" << project << false << full;
}

void TestBundle::fullDiskNamesTheFileNotWritten()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(bool, roomForThePlaylist);
    QFETCH(QString, reason);
    App app;
    Window1 *w = app.window1();
    FirstWrite first;
    readyForFirstWrite(app, *m_dialogs, command, &first);
    if (QTest::currentTestFailed())
        return;
    qint64 room = 0;
    if (roomForThePlaylist) { // as much room as the playlist file takes
        QVERIFY(QDir().mkpath(home("sized")));
        m_dialogs->setNextFileName(home("sized/") + first.name);
        app.runCommand(command);
        waitForRun(w);
        QVERIFY(m_dialogs->lastText().startsWith(QLatin1String("Export finished")));
        room = QFileInfo(home("sized/Show/") + first.name).size();
        QVERIFY(room > 0);
    }
    // The folder the command writes into is full.
    const QString full = first.folder;
    const QMap<QString, QByteArray> before = tree(full);
    m_dialogs->clear();
    m_dialogs->setNextFileName(first.chosen);
    {
        test::FullFileSystem fullDisk(full, room);
        app.runCommand(command);
        waitForRun(w);
    }
    QCOMPARE(m_dialogs->texts(), QStringList { message });
    QCOMPARE(m_dialogs->shown().last().informative, reason);
    QCOMPARE(tree(full), before);
}

void TestBundle::cancelLeavesNoPartialFile_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel clicked") << false;
    QTest::newRow("Escape pressed") << true;
}

void TestBundle::cancelLeavesNoPartialFile()
{
    QFETCH(bool, escape);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    makeProject(app, *m_dialogs);
    writeFile(home("media/shared.mp4"), QByteArray(48 << 20, 'b'));
    m_dialogs->clear();
    m_dialogs->setNextFileName(home("out/expo.prj"));
    app.runCommand(QStringLiteral("ExportSchedule"));
    BundleRun *run = BundleRun::of(w);
    QVERIFY(run);
    QVERIFY(w->transferState().myProgress && w->transferState().myProgress->isVisible());
    if (escape)
        QTest::keyClick(w->transferState().myProgress, Qt::Key_Escape);
    else
        QTest::mouseClick(w->transferState().myProgress->AbortButton, Qt::LeftButton);
    waitForRun(w);
    QCOMPARE(m_dialogs->lastText().left(17), QStringLiteral("Export cancelled:"));
    // Whatever is there is whole; no temporary file is left; no INI file was written.
    const QString bundle = home("out/expo");
    for (const QString &name : entries(bundle)) {
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        QVERIFY(!name.endsWith(QLatin1String(".INI")));
    }
    if (QFile::exists(bundle + QStringLiteral("/shared.mp4")))
        QCOMPARE(QFileInfo(bundle + QStringLiteral("/shared.mp4")).size(), qint64(48 << 20));
}

// The INI files are written after the copy, on the bundle's medium: Cancel while the
// medium holds one of them ends the export at once, that file and those after it not
// written.
void TestBundle::cancelWhileAnIniFileIsWritten()
{
    // The medium stops answering at the first INI file's write, until the test lets it go.
    HeldShare held([](const test::TestMount::Request &request) {
        return request.op == test::TestMount::Op::Create && request.name().contains(".INI");
    });
    if (!held.share().mounted())
        QSKIP(held.share().reason().constData());
    App app;
    Window1 *w = app.window1();
    exportCancelledWhileHeld(app, *m_dialogs, held);
    waitForRun(w);
    QCOMPARE(m_dialogs->lastText().left(17), QStringLiteral("Export cancelled:"));
    const QStringList notExported = m_dialogs->shown().last().informative.split(u'\n');
    QCOMPARE(notExported.value(0), QStringLiteral("Not exported:"));
    for (const QString &ini : { QStringLiteral("BARCODE.INI"), QStringLiteral("SCHEDULE.INI"),
             QStringLiteral("UPDATE.INI"), QStringLiteral("VIRIZU.INI") })
        QVERIFY2(notExported.contains(ini + QStringLiteral(": not written")), qPrintable(notExported.join(u'|')));
    // The write left to the medium ends once it answers; nothing is written after it.
    held.release();
    const QString bundle = held.share().backing() + QStringLiteral("/expo");
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(bundle + QStringLiteral("/BARCODE.INI")); }, 60000));
    QCOMPARE(entries(bundle).filter(QStringLiteral(".INI")), QStringList { QStringLiteral("BARCODE.INI") });
}

// Cancel while the bundle's medium syncs the media written, a medium that then lets none of
// their unfinished (hidden) files go (turned read-only): the summary names each of them by
// its path, as the medium holds them, and no other.
void TestBundle::cancelNamesTheUnfinishedFilesKept()
{
    using Op = test::TestMount::Op;
    HeldShare held(
        [](const test::TestMount::Request &request) {
            // A media file's (the project's and playlists' files are synced before the copy).
            const QByteArray name = request.name();
            return request.op == Op::Fsync
                && (name.startsWith(".shared.mp4.part-") || name.startsWith(".pic one.jpg.part-")
                    || name.startsWith(".song.mp3.part-"));
        },
        [](const test::TestMount::Request &request) {
            return request.op == Op::Unlink || request.op == Op::Rename ? -EROFS : 0;
        });
    if (!held.share().mounted())
        QSKIP(held.share().reason().constData());
    App app;
    Window1 *w = app.window1();
    exportCancelledWhileHeld(app, *m_dialogs, held);
    held.release();
    waitForRun(w);
    QCOMPARE(m_dialogs->lastText().left(17), QStringLiteral("Export cancelled:"));
    QStringList kept;
    for (const QString &name : entries(held.share().backing() + QStringLiteral("/expo"))) {
        if (CopyEngine::isTemporaryName(name))
            kept << home("out/expo/") + name;
    }
    QCOMPARE(kept.size(), 3); // shared.mp4, pic one.jpg and song.mp3
    const ScriptedDialogs::Shown summary = m_dialogs->shown().last();
    QCOMPARE(summary.icon, Dialogs::Icon::Caution);
    const QList<Dialogs::NameList> lists = summary.lists;
    QCOMPARE(lists.size(), 2);
    QCOMPARE(lists.at(1).heading, QStringLiteral("These unfinished files could not be removed:"));
    QStringList named = lists.at(1).names;
    named.sort(Qt::CaseInsensitive);
    QCOMPARE(named, kept);
}

// An INI file the export writes after the media fails at its sync on a medium that then
// refuses to let its unfinished (hidden) file go: the summary names that file by its path,
// as the medium holds it.
void TestBundle::exportNamesAnIniFileItsMediumKept()
{
    test::TestMount share(home("share"), home("out"));
    if (!share.mounted())
        QSKIP(share.reason().constData());
    const auto clearAtEnd = qScopeGuard([&] { share.setRule({}); });
    share.setRule([](const test::TestMount::Request &request) {
        using Op = test::TestMount::Op;
        if (!request.name().startsWith(".SCHEDULE.INI.part-"))
            return 0;
        if (request.op == Op::Fsync)
            return -EIO;
        return request.op == Op::Unlink || request.op == Op::Rename ? -EROFS : 0;
    });
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    makeProject(app, *m_dialogs);
    m_dialogs->clear();
    m_dialogs->setNextFileName(home("out/expo.prj"));
    app.runCommand(QStringLiteral("ExportSchedule"));
    waitForRun(w);
    share.setRule({});
    QStringList kept;
    for (const QString &name : entries(share.backing() + QStringLiteral("/expo"))) {
        if (CopyEngine::isTemporaryName(name))
            kept << home("out/expo/") + name;
    }
    QCOMPARE(kept.size(), 1);
    const ScriptedDialogs::Shown summary = m_dialogs->shown().last();
    QStringList named;
    for (const Dialogs::NameList &list : summary.lists) {
        if (list.heading == QStringLiteral("These unfinished files could not be removed:"))
            named << list.names;
    }
    QCOMPARE(named, kept);
    QCOMPARE(summary.icon, Dialogs::Icon::Caution);
}

// The file an export or import writes first, before its copy (the playlist file, the project
// file), fails at its sync on a medium that then refuses to let its unfinished (hidden) file
// go: the failure, which ends the command, names that file by its path under the heading
// the summary gives such files, as the medium holds it.
void TestBundle::firstFileKeptUnfinishedIsNamed_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    const QString playlist = QStringLiteral("The playlist ( Show.PLL ) could not be written.");
    const QString project = QStringLiteral("The project file ( Show.prj ) could not be written.");
    QTest::newRow("playlist export") << "ExportPlaylist" << playlist;
    QTest::newRow("project export") << "ExportSchedule" << project;
    QTest::newRow("playlist import") << "ImportPlaylist" << playlist;
    QTest::newRow("project import") << "ImportSchedule" << project;
}

void TestBundle::firstFileKeptUnfinishedIsNamed()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    App app;
    Window1 *w = app.window1();
    FirstWrite first;
    readyForFirstWrite(app, *m_dialogs, command, &first);
    if (QTest::currentTestFailed())
        return;
    // The folder the command writes into is on the medium, and the file goes into a folder
    // of its own there but for a playlist imported.
    const QString onMedium = first.folder;
    const QString within = command == QLatin1String("ImportPlaylist") ? QString() : QStringLiteral("/Show");
    test::TestMount medium(home("medium"), onMedium);
    if (!medium.mounted())
        QSKIP(medium.reason().constData());
    const auto clearAtEnd = qScopeGuard([&] { medium.setRule({}); });
    const QByteArray temporary = '.' + first.name.toUtf8() + ".part-";
    medium.setRule([temporary](const test::TestMount::Request &request) {
        using Op = test::TestMount::Op;
        if (!request.name().startsWith(temporary))
            return 0;
        if (request.op == Op::Fsync)
            return -EIO;
        return request.op == Op::Unlink || request.op == Op::Rename ? -EROFS : 0;
    });
    m_dialogs->clear();
    m_dialogs->setNextFileName(first.chosen);
    app.runCommand(command);
    waitForRun(w);
    medium.setRule({});

    QStringList kept;
    for (const QString &entry : entries(medium.backing() + within)) {
        if (isTemporaryName(entry))
            kept << onMedium + within + u'/' + entry;
    }
    QCOMPARE(kept.size(), 1);
    QCOMPARE(m_dialogs->texts(), QStringList { message });
    const ScriptedDialogs::Shown &failure = m_dialogs->shown().last();
    QCOMPARE(failure.informative,
        QStringLiteral("Input/output error\n\nThese unfinished files could not be removed:\n") + kept.first());
    QCOMPARE(failure.lists.size(), 1);
    QCOMPARE(failure.lists.first().names, kept);
    QCOMPARE(failure.icon, Dialogs::Icon::Caution);
}

// File > Quit and its key wait for a running deployment, export or import as the other held
// commands do: the item is shown disabled and Ctrl+Q does nothing; both work once it ended.
void TestBundle::quitWaitsForTheCopy_data()
{
    QTest::addColumn<QString>("copy");
    QTest::newRow("export") << "export";
    QTest::newRow("import") << "import";
    QTest::newRow("deployment") << "deployment";
}

void TestBundle::quitWaitsForTheCopy()
{
    QFETCH(QString, copy);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    makeProject(app, *m_dialogs);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QAction *quit = app.menuBar1()->item(QStringLiteral("FileQuit"));
    QVERIFY(quit && quit->isEnabled());
    QSignalSpy quitTriggered(quit, &QAction::triggered);

    // Read while the copy runs.
    struct Held
    {
        bool checked = false, copying = false, itemEnabled = true;
        qsizetype triggered = -1;
        bool windowOpen = false;
    } held;
    m_dialogs->clear();
    runCopy(app, copy, [&] {
        held.checked = true;
        held.copying = w->copyRunning();
        held.itemEnabled = app.menuBar1()->isItemEnabled(QStringLiteral("FileQuit"));
        QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
        held.triggered = quitTriggered.size();
        held.windowOpen = w->isVisible();
    });
    if (QTest::currentTestFailed())
        return;
    if (copy == QLatin1String("deployment"))
        QCOMPARE(m_dialogs->lastText(), QStringLiteral("Total 10 files were deployed."));
    else
        QVERIFY2(
            m_dialogs->lastText().contains(QLatin1String("finished")), qPrintable(m_dialogs->lastText()));
    QVERIFY(held.checked);
    QVERIFY(held.copying);
    QVERIFY(!held.itemEnabled);
    QCOMPARE(held.triggered, 0);
    QVERIFY(held.windowOpen);

    // The copy ended: Quit is there again and Ctrl+Q closes the window. (The offscreen
    // platform does not give the activation back when the progress window closes.)
    QVERIFY(app.menuBar1()->isItemEnabled(QStringLiteral("FileQuit")));
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quitTriggered.size(), 1);
    QVERIFY(!w->isVisible());
    QVERIFY(app.quitRequested());
}

void TestBundle::runCopy(App &app, const QString &copy, const std::function<void()> &whileCopying)
{
    Window1 *w = app.window1();
    bool ran = false;
    const auto once = [&] {
        if (!std::exchange(ran, true))
            whileCopying();
    };
    // The report that ends the copy opens from the event loop, after the engine's signal has
    // been handled: the messages shown when it was last emitted do not hold it yet.
    qsizetype shownAtFinish = -1;
    const auto watchFinish = [&](CopyEngine *engine) {
        return connect(engine, &CopyEngine::finished, w, [&] { shownAtFinish = m_dialogs->texts().size(); });
    };
    if (copy == QLatin1String("deployment")) {
        w->toolbar()->deployItem()->trigger();
        DeployPage *page = w->deployPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBuilding(), kCopyBoundMs); // the media are checked
        QDir().mkpath(home("out/card"));
        m_dialogs->setNextFileName(home("out/card"));
        m_dialogs->setNextAnswer(1); // the size question
        const QMetaObject::Connection hook = connect(page->copyEngine(), &CopyEngine::fileStarted, w, once);
        const QMetaObject::Connection watch = watchFinish(page->copyEngine());
        QSignalSpy finished(page, &DeployPage::runFinished);
        QTest::mouseClick(page->toUSBDirveButton, Qt::LeftButton);
        const bool ended = finished.wait(kCopyBoundMs);
        disconnect(hook);
        disconnect(watch);
        QVERIFY(ended);
    } else {
        if (copy == QLatin1String("export")) {
            m_dialogs->setNextFileName(home("out/expo.prj"));
            app.runCommand(QStringLiteral("ExportSchedule"));
        } else {
            pll::PlaylistData show = pll::test::onePicture();
            show.tracks = { track("clip.mp4", home("bundle/clip.mp4")) };
            writeFile(home("bundle/clip.mp4"), QByteArray(1000, 'c'));
            QVERIFY(pll::savePlaylistFile(home("bundle/Show.pll"), show).ok);
            m_dialogs->setNextFileName(home("bundle/Show.pll"));
            app.runCommand(QStringLiteral("ImportPlaylist"));
        }
        BundleRun *run = BundleRun::of(w);
        QVERIFY(run);
        const QMetaObject::Connection watch = watchFinish(run->engine());
        QSignalSpy done(run, &BundleRun::done);
        once();
        const bool ended = done.wait(kCopyBoundMs);
        disconnect(watch);
        QVERIFY(ended);
    }
    QVERIFY(ran);
    // A deployment stopped for the close lets its copy engine go at once: its report comes
    // at the stop, and no signal of that engine's run follows.
    if (shownAtFinish < 0 && copy == QLatin1String("deployment"))
        return;
    QVERIFY(shownAtFinish >= 0);
    QVERIFY2(m_dialogs->texts().size() > shownAtFinish, qPrintable(m_dialogs->lastText()));
}

// While a deployment, an export or an import copies, no save question is asked (the project
// here is unsaved meanwhile) and the copy is not cut short. The close button, as the window
// system delivers its click, asks whether to stop the copy and quit: No lets it finish, with
// its progress in view; Yes stops it, the stop names every file not written, and then the
// window closes through the save question. A logout is refused, and the copy goes on. The
// progress of an export or import leaves the main window open to that close request; its
// pages and toolbar take no input meanwhile.
void TestBundle::closingDuringTheCopy_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("way");
    for (const char *copy : { "deployment", "export", "import" }) {
        for (const char *way : { "close, No", "close, Yes", "logout" })
            QTest::addRow("%s, %s", copy, way) << QString::fromLatin1(copy) << QString::fromLatin1(way);
    }
}

void TestBundle::closingDuringTheCopy()
{
    QFETCH(QString, copy);
    QFETCH(QString, way);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    makeProject(app, *m_dialogs);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const bool deployment = copy == QLatin1String("deployment");
    const QString question = QStringLiteral("The ") + copy
        + QStringLiteral(" is still copying files. Do you want to stop it and quit?");
    const QString saveQuestion
        = QStringLiteral("Do you want to save changes to \"show.prj\" before closing ?");

    // The messages from the hook's start on (the deployment's size question comes before).
    qsizetype base = 0;
    const auto messages = [&] {
        QList<ScriptedDialogs::Shown> shown;
        for (const ScriptedDialogs::Shown &message : m_dialogs->shown()) {
            if (message.kind == ScriptedDialogs::Shown::Message)
                shown.append(message);
        }
        return shown.mid(base);
    };
    const auto texts = [&] { return m_dialogs->texts().mid(base); };
    struct Seen
    {
        bool closed = true, logoutAllowed = true;
        QStringList texts;
        int page = -1;
        bool progressShown = false;
        bool pagesTakeInput = true; // an export's or import's main window
    } seen;
    m_dialogs->clear();
    runCopy(app, copy, [&] {
        base = m_dialogs->texts().size();
        app.prjSavedBool = false;
        if (way == QLatin1String("logout")) {
            seen.logoutAllowed = app.commitData(true) || app.commitData(false);
        } else {
            seen.pagesTakeInput = w->centralWidget()->isEnabled() && w->toolbar()->isEnabled();
            m_dialogs->setNextAnswer(way == QLatin1String("close, Yes") ? 1 : 2);
            seen.closed = test::windowSystemClose(w->windowHandle());
        }
        seen.texts = texts();
        seen.page = w->MainPage();
        seen.progressShown = w->transferState().myProgress && w->transferState().myProgress->isVisible();
    });
    if (QTest::currentTestFailed())
        return;
    const QString finished
        = deployment ? QStringLiteral("Total 10 files were deployed.") : texts().value(seen.texts.size());

    if (way == QLatin1String("logout")) {
        QVERIFY(!seen.logoutAllowed);
        QCOMPARE(seen.texts, QStringList());
        QCOMPARE(texts(), QStringList { finished });
        QVERIFY2(
            finished.contains(QLatin1String(deployment ? "deployed" : "finished")), qPrintable(finished));
        QVERIFY(w->isVisible());
        return;
    }
    QCOMPARE(seen.texts, QStringList { question });
    QVERIFY(!seen.closed);
    if (!deployment)
        QVERIFY(!seen.pagesTakeInput);
    QCOMPARE(messages().first().buttons, (QStringList { "Yes", "No" }));
    if (way == QLatin1String("close, No")) {
        // The copy went on to its end, in view; the window stays.
        if (deployment)
            QCOMPARE(seen.page, int(MainPage::Deploy));
        else
            QVERIFY(seen.progressShown);
        QCOMPARE(texts(), (QStringList { question, finished }));
        QVERIFY2(
            finished.contains(QLatin1String(deployment ? "deployed" : "finished")), qPrintable(finished));
        QVERIFY(w->isVisible());
        QVERIFY(!app.quitRequested());
        QVERIFY(w->centralWidget()->isEnabled() && w->toolbar()->isEnabled());
        if (deployment)
            QCOMPARE(w->MainPage(), int(MainPage::Deploy));
        return;
    }

    // Yes: the copy stopped and said so, naming each file it did not write; then the save
    // question, and the window closed.
    m_dialogs->setNextAnswer(2); // Don't Save
    QVERIFY(QTest::qWaitFor([&] { return !w->isVisible(); }, kCopyBoundMs));
    QVERIFY(app.quitRequested());
    QCOMPARE(texts().size(), 3);
    QCOMPARE(texts().at(2), saveQuestion);
    const ScriptedDialogs::Shown report = messages().at(1);
    QStringList notWritten;
    QStringList folders;
    if (deployment) {
        QCOMPARE(report.text, QStringLiteral("The deployment stopped: the program is closing"));
        const QStringList lines = report.informative.split(u'\n');
        QVERIFY2(lines.value(1) == QLatin1String("These files were not deployed:"),
            qPrintable(report.informative));
        for (const QString &line : lines.mid(2))
            notWritten << line.section(QStringLiteral(" - "), 0, 0);
        QVERIFY(!notWritten.isEmpty()); // at least the INI files after the media
        folders = { home("out/card"), home("out/card/media") };
        int present = 0;
        for (const QString &folder : std::as_const(folders))
            present += int(QDir(folder).entryList(QDir::Files).size());
        QCOMPARE(lines.first(), QStringLiteral("Total %1 files were deployed.").arg(present));
    } else {
        const QString what
            = copy == QLatin1String("export") ? QStringLiteral("Export") : QStringLiteral("Import");
        QVERIFY2(report.text.startsWith(what + QStringLiteral(" stopped, the program is closing: ")),
            qPrintable(report.text));
        for (const QString &line : report.informative.split(u'\n')) {
            if (line.endsWith(QLatin1String(": not written")))
                notWritten << line.chopped(13);
        }
        if (copy == QLatin1String("export")) {
            QVERIFY(!notWritten.isEmpty()); // at least the INI files written after the copy
            folders = { home("out/expo") };
        } else {
            folders = { w->projectState().contentFolder, w->projectState().playlistFolder };
        }
    }
    for (const QString &name : std::as_const(notWritten)) {
        for (const QString &folder : std::as_const(folders))
            QVERIFY2(!QFileInfo::exists(folder + u'/' + name), qPrintable(folder + u'/' + name));
    }
}

void TestBundle::caseVariantsShareOneCopy_data()
{
    QTest::addColumn<bool>("project");
    QTest::newRow("playlist") << false;
    QTest::newRow("project") << true;
}

// Tracks whose names differ only in letter case (Clip.mp4 from one folder, clip.mp4 from
// another; in one playlist, or in two playlists of a project) have one copy in a bundle,
// the one read last: every track of the exported and of the imported playlists points at it.
void TestBundle::caseVariantsShareOneCopy()
{
    QFETCH(bool, project);
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Rokta);
    writeFile(home("media/a/Clip.mp4"), "upper");
    writeFile(home("media/b/clip.mp4"), "lower");
    pll::PlaylistData first = pll::test::onePicture();
    first.tracks = { track("Clip.mp4", home("media/a/Clip.mp4")) };
    pll::PlaylistData second = pll::test::onePicture();
    second.tracks = { track("clip.mp4", home("media/b/clip.mp4")) };
    if (!project)
        first.tracks += second.tracks;
    const QString a = w->projectState().playlistFolder + QStringLiteral("/A.pll");
    const QString b = w->projectState().playlistFolder + QStringLiteral("/B.pll");
    QVERIFY(pll::savePlaylistFile(a, first).ok);
    QVERIFY(pll::savePlaylistFile(b, second).ok);
    if (project) {
        saveProject(app, *m_dialogs, QStringLiteral("A.pll"), QStringLiteral("case.prj"));
        m_dialogs->setNextFileName(home("out/case.prj"));
        app.runCommand(QStringLiteral("ExportSchedule"));
    } else {
        m_dialogs->setNextFileName(a);
        app.runCommand(QStringLiteral("OpenPlaylist"));
        QCOMPARE(w->trackListbox()->rowCount(), 2);
        m_dialogs->setNextFileName(home("out/case.pll"));
        app.runCommand(QStringLiteral("ExportPlaylist"));
    }
    waitForRun(w);
    const QString bundle = home("out/case");
    m_dialogs->setNextFileName(
        bundle + (project ? QStringLiteral("/case.prj") : QStringLiteral("/case.pll")));
    app.runCommand(project ? QStringLiteral("ImportSchedule") : QStringLiteral("ImportPlaylist"));
    waitForRun(w);
    QVERIFY2(m_dialogs->lastText().startsWith(QLatin1String("Import finished")),
        qPrintable(m_dialogs->lastText()));

    const QStringList playlists = project ? QStringList { "A.pll", "B.pll" } : QStringList { "case.pll" };
    for (const QString &folder : { bundle, w->projectState().playlistFolder }) {
        for (const QString &name : playlists) {
            const pll::LoadPlaylistResult read = pll::loadPlaylistData(folder + u'/' + name, {});
            QVERIFY2(read.ok, qPrintable(read.message));
            for (const pll::TrackData &t : read.data.tracks)
                QVERIFY2(readFile(t.path) == "lower", qPrintable(t.path));
        }
    }
}

void TestBundle::caseVariantsOntoACard_data()
{
    QTest::addColumn<bool>("import");
    QTest::newRow("export onto a card") << false;
    QTest::newRow("import into folders on a card") << true;
}

// A card takes "Case.pll" and "CASE.PLL" as one name. A project whose two playlists' names
// differ only in case, exported onto a card, or imported with the project's, playlist and
// content folders on one: the playlist written first stays whole, the second is named among
// what was not written with the reason, and the count is what the card holds. Their media,
// Case.jpg and CASE.JPG from two folders, share one copy, the one read last, as ever.
void TestBundle::caseVariantsOntoACard()
{
    QFETCH(bool, import);
    QTemporaryDir work;
    test::FatCard card(work.path());
    if (!card.mounted())
        QSKIP(card.reason().constData());
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Rokta);
    writeFile(home("media/a/Case.jpg"), "first file");
    writeFile(home("media/b/CASE.JPG"), "the second");
    pll::PlaylistData first = pll::test::onePicture();
    first.tracks = { track("Case.jpg", home("media/a/Case.jpg")) };
    pll::PlaylistData second = pll::test::onePicture();
    second.tracks = { track("CASE.JPG", home("media/b/CASE.JPG")) };
    QVERIFY(pll::savePlaylistFile(w->projectState().playlistFolder + QStringLiteral("/Case.pll"), first).ok);
    QVERIFY(pll::savePlaylistFile(w->projectState().playlistFolder + QStringLiteral("/CASE.PLL"), second).ok);
    saveProject(app, *m_dialogs, QStringLiteral("Case.pll"), QStringLiteral("case.prj"), QStringLiteral("Case.pll"),
        QStringLiteral("CASE.PLL"));

    QString playlists = card.path() + QStringLiteral("/case"); // where the playlists land
    QString media = playlists;
    if (import) {
        // The bundle, on this computer's disk, holds both playlists.
        m_dialogs->setNextFileName(home("out/case.prj"));
        app.runCommand(QStringLiteral("ExportSchedule"));
        waitForRun(w);
        QVERIFY2(m_dialogs->lastText().startsWith(QLatin1String("Export finished")), qPrintable(m_dialogs->lastText()));
        QCOMPARE(readFile(home("out/case/Case.pll")).isEmpty(), false);
        QCOMPARE(readFile(home("out/case/CASE.PLL")).isEmpty(), false);
        ProjectState &folders = w->projectState();
        folders.prjFolder = card.path() + QStringLiteral("/PRJ");
        folders.playlistFolder = card.path() + QStringLiteral("/PLL");
        folders.contentFolder = folders.contentFolderStr = card.path() + QStringLiteral("/Contents");
        for (const QString &folder : { folders.prjFolder, folders.playlistFolder, folders.contentFolder })
            QVERIFY(QDir().mkpath(folder));
        playlists = folders.playlistFolder;
        media = folders.contentFolder;
        m_dialogs->clear();
        m_dialogs->setNextFileName(home("out/case/case.prj"));
        app.runCommand(QStringLiteral("ImportSchedule"));
    } else {
        m_dialogs->clear();
        m_dialogs->setNextFileName(card.path() + QStringLiteral("/case.prj"));
        app.runCommand(QStringLiteral("ExportSchedule"));
    }
    waitForRun(w);

    // The second playlist is named with the reason; the first is on the card, whole.
    const ScriptedDialogs::Shown summary = m_dialogs->shown().last();
    const QString head = import ? QStringLiteral("Import finished: ") : QStringLiteral("Export finished: ");
    QVERIFY2(summary.text.startsWith(head), qPrintable(summary.text));
    QCOMPARE(summary.informative,
        (import ? QStringLiteral("Not imported:\n") : QStringLiteral("Not exported:\n"))
            + QStringLiteral("CASE.PLL: ") + writtenThisRunRefusal());
    QStringList pllFiles = QDir(playlists).entryList({ QStringLiteral("*.pll") }, QDir::Files | QDir::Hidden);
    QCOMPARE(pllFiles, QStringList { "Case.pll" });
    const pll::LoadPlaylistResult read = pll::loadPlaylistData(playlists + QStringLiteral("/Case.pll"), {});
    QVERIFY2(read.ok, qPrintable(read.message));
    QCOMPARE(read.data.tracks.size(), 1);
    QCOMPARE(read.data.tracks.first().name, QStringLiteral("Case.jpg"));
    // One copy of the media for both names: the one read last.
    QCOMPARE(QDir(media).entryList({ QStringLiteral("*.jpg") }, QDir::Files | QDir::Hidden),
        QStringList { "CASE.JPG" });
    QCOMPARE(readFile(read.data.tracks.first().path), QByteArray("the second"));

    // What the box counts is what the card holds, and nothing unfinished is left on it.
    int held = 0;
    QDirIterator it(card.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(!QFileInfo(path).fileName().startsWith(u'.'), qPrintable(path));
        ++held;
    }
    const qsizetype count = summary.text.mid(head.size()).section(u' ', 0, 0).toInt();
    QCOMPARE(count, held);
}

// A playlist chosen for import in the playlist folder itself would be written over with
// paths into Contents, and its media, outside any bundle, not copied: the import refuses
// it and leaves the playlist as it was.
void TestBundle::importKeepsAPlaylistOfThePlaylistFolder()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    makeProject(app, *m_dialogs);
    const QMap<QString, QByteArray> before = tree(w->projectState().playlistFolder);
    m_dialogs->clear();
    m_dialogs->setNextFileName(w->projectState().playlistFolder + QStringLiteral("/A.pll"));
    app.runCommand(QStringLiteral("ImportPlaylist"));
    waitForRun(w);
    QCOMPARE(m_dialogs->texts(), QStringList { "The playlist ( A.pll ) is in the playlist folder already." });
    QCOMPARE(tree(w->projectState().playlistFolder), before);
    QVERIFY(entries(w->projectState().contentFolder).isEmpty());
}

// A media file that another program rewrites while the export (from the media folder) or the
// import (from the bundle) copies it, on both of its copies: it is left out and named, nothing
// of it lands under its name, and the count leaves it out.
// Also when it keeps its size and its modification time is put back after each change.
void TestBundle::sourceChangedWhileCopiedIsLeftOut_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<bool>("timePutBack");
    QTest::newRow("export") << false << false;
    QTest::newRow("import") << true << false;
    QTest::newRow("export, size and time put back") << false << true;
    QTest::newRow("import, size and time put back") << true << true;
}

void TestBundle::sourceChangedWhileCopiedIsLeftOut()
{
    QFETCH(bool, import);
    QFETCH(bool, timePutBack);
    test::TestMount share(home("share"), import ? home("out") : home("media"));
    if (!share.mounted())
        QSKIP(share.reason().constData());
    App app;
    Window1 *w = app.window1();
    exportPlaylistA(app, *m_dialogs, home("out/Show.PLL"));
    if (QTest::currentTestFailed())
        return;
    const QString what = import ? QStringLiteral("Import") : QStringLiteral("Export");
    if (import) {
        m_dialogs->clear();
        m_dialogs->setNextFileName(home("out/Show/Show.PLL"));
        app.runCommand(QStringLiteral("ImportPlaylist"));
        waitForRun(w);
        QCOMPARE(m_dialogs->lastText(), QStringLiteral("Import finished: 4 files written."));
    }

    const QString source
        = share.backing() + (import ? QStringLiteral("/Show/shared.mp4") : QStringLiteral("/shared.mp4"));
    using Changing = test::ChangingSource;
    const Changing changing(source, 150000, Changing::When::EveryCopy,
        timePutBack ? Changing::How::InPlaceTimePutBack : Changing::How::InPlace,
        [](int copy) { return QByteArray(300000, char('a' + copy)); });
    QVERIFY(changing.ready());
    share.setRule(changing.rule());
    const QString landed = import ? w->projectState().contentFolder + QStringLiteral("/shared.mp4")
                                  : home("out/Again/shared.mp4");
    QVERIFY(!import || QFile::remove(landed));
    m_dialogs->clear();
    m_dialogs->setNextFileName(import ? home("out/Show/Show.PLL") : home("out/Again.PLL"));
    app.runCommand(import ? QStringLiteral("ImportPlaylist") : QStringLiteral("ExportPlaylist"));
    waitForRun(w);
    share.setRule({});
    QCOMPARE(changing.changes(), 2);
    QCOMPARE(m_dialogs->lastText(), what + QStringLiteral(" finished: 3 files written."));
    QCOMPARE(m_dialogs->shown().last().informative,
        (import ? QStringLiteral("Not imported:") : QStringLiteral("Not exported:"))
            + QStringLiteral("\nshared.mp4: changed while it was copied"));
    QVERIFY(!QFileInfo::exists(landed));
    const QDir folder(QFileInfo(landed).path());
    QCOMPARE(folder.entryList({ QStringLiteral(".shared.mp4*") }, QDir::Files | QDir::Hidden), QStringList());
}

// A media file that is no file to send when the export (from the media folder) or the import
// (from the bundle) takes it: a folder, a pipe or an empty file in its place. It is named with
// its true reason, not counted, and nothing lands under its name.
void TestBundle::mediaFileThatIsNoFileToSendIsLeftOut_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<QString>("what");
    for (const bool import : { false, true }) {
        for (const char *what : { "folder", "pipe", "empty" })
            QTest::addRow("%s, %s", import ? "import" : "export", what) << import << QString::fromLatin1(what);
    }
}

void TestBundle::mediaFileThatIsNoFileToSendIsLeftOut()
{
    QFETCH(bool, import);
    QFETCH(QString, what);
    // The guarded home takes no pipe: the imported bundle lies outside it, and the exported
    // media file's place is a link to a pipe made there.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    App app;
    Window1 *w = app.window1();
    const QString bundle = import ? outside.filePath(QStringLiteral("Show")) : home("out/Show");
    exportPlaylistA(app, *m_dialogs, bundle + QStringLiteral(".PLL"));
    if (QTest::currentTestFailed())
        return;

    const QString source = import ? bundle + QStringLiteral("/shared.mp4") : home("media/shared.mp4");
    QVERIFY(QFile::remove(source));
    if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(source));
    } else if (what == QLatin1String("pipe")) {
        const QString pipe = import ? source : outside.filePath(QStringLiteral("pipe.mp4"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(pipe == source || QFile::link(pipe, source));
    } else {
        writeFile(source, QByteArray());
    }
    const QString landed = import ? w->projectState().contentFolder + QStringLiteral("/shared.mp4")
                                  : home("out/Again/shared.mp4");
    QFile::remove(landed);
    m_dialogs->clear();
    m_dialogs->setNextFileName(import ? bundle + QStringLiteral("/Show.PLL") : home("out/Again.PLL"));
    app.runCommand(import ? QStringLiteral("ImportPlaylist") : QStringLiteral("ExportPlaylist"));
    waitForRun(w);
    const QString command = import ? QStringLiteral("Import") : QStringLiteral("Export");
    QCOMPARE(m_dialogs->lastText(), command + QStringLiteral(" finished: 3 files written."));
    // The import names a bundle's file that is none as it plans the copy; an emptied file,
    // and every file of the export, as the copy takes it: in the same words, naming the file.
    const QString reason = what == QLatin1String("folder") ? QStringLiteral("is a folder")
        : what == QLatin1String("pipe")                     ? QStringLiteral("is a pipe")
                                                            : QStringLiteral("is empty");
    const QString named = QStringLiteral("the source ( ")
        + (import ? QFileInfo(source).canonicalFilePath() : source) + QStringLiteral(" ) ") + reason;
    QCOMPARE(m_dialogs->shown().last().informative,
        (import ? QStringLiteral("Not imported:") : QStringLiteral("Not exported:")) + QStringLiteral("\nshared.mp4: ")
            + named);
    QVERIFY(!QFileInfo::exists(landed));
}

// No thread for the copy's worker: an export or an import names each file the copy takes with
// that reason, writes the rest, and the program goes on.
void TestBundle::noThreadForACopyWorker_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("copied"); // the files the copy takes, not written
    QTest::newRow("export") << false << "Export finished: 2 files written."
                            << QStringList { "shared.mp4", "pic one.jpg" };
    QTest::newRow("import") << true << "Import finished: 1 file written."
                            << QStringList { "shared.mp4", "pic one.jpg", "Show.bcf" };
}

void TestBundle::noThreadForACopyWorker()
{
    QFETCH(bool, import);
    QFETCH(QString, summary);
    QFETCH(QStringList, copied);
    App app;
    Window1 *w = app.window1();
    exportPlaylistA(app, *m_dialogs, home("out/Show.PLL"));
    if (QTest::currentTestFailed())
        return;
    refuseThreadsForTest(CopyEngine::workerThread, 1);
    const auto lift = qScopeGuard([] { refuseThreadsForTest(CopyEngine::workerThread, 0); });
    m_dialogs->clear();
    m_dialogs->setNextFileName(import ? home("out/Show/Show.PLL") : home("out/Again.PLL"));
    app.runCommand(import ? QStringLiteral("ImportPlaylist") : QStringLiteral("ExportPlaylist"));
    waitForRun(w);
    QCOMPARE(m_dialogs->lastText(), summary);
    QStringList details { import ? QStringLiteral("Not imported:") : QStringLiteral("Not exported:") };
    for (const QString &name : std::as_const(copied))
        details << name + QStringLiteral(": the program could not start a thread");
    QCOMPARE(m_dialogs->shown().last().informative, details.join(u'\n'));
    if (import)
        QCOMPARE(entries(w->projectState().contentFolder), QStringList());
    else
        QCOMPARE(entries(home("out/Again")), (QStringList { "Again.bcf", "Again.PLL" }));
}

// A playlist bundle made on a case-sensitive disk holds two different pictures, "Case.jpg"
// and "CASE.JPG": one copy would serve both tracks (and a player's card takes both names as
// one). Neither is imported, both are named with the reason, and each track keeps its own
// name, so that none plays the other's picture.
void TestBundle::importOfCaseTwinsPointsNoTrackAtTheOther()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Rokta);
    writeFile(home("twins/Case.jpg"), "first picture");
    writeFile(home("twins/CASE.JPG"), "second picture");
    writeFile(home("twins/other.jpg"), "third picture");
    pll::PlaylistData show = pll::test::onePicture();
    show.tracks = { track("Case.jpg", home("twins/Case.jpg")), track("CASE.JPG", home("twins/CASE.JPG")),
        track("other.jpg", home("twins/other.jpg")) };
    QVERIFY(pll::savePlaylistFile(home("twins/Twins.pll"), show).ok);
    m_dialogs->setNextFileName(home("twins/Twins.pll"));
    app.runCommand(QStringLiteral("ImportPlaylist"));
    waitForRun(w);
    const ScriptedDialogs::Shown summary = m_dialogs->shown().last();
    QVERIFY2(summary.text.startsWith(QLatin1String("Import finished: ")), qPrintable(summary.text));
    QVERIFY(!summary.lists.isEmpty());
    QCOMPARE(summary.lists.first().heading, QStringLiteral("Not imported:"));
    const QStringList named = summary.lists.first().names;
    QVERIFY2(named.contains(QStringLiteral("Case.jpg: the bundle holds another file, CASE.JPG, whose name differs only "
                                           "in letter case and which a player's card takes as the same name; neither "
                                           "is imported")),
        qPrintable(named.join(u'\n')));
    QVERIFY2(named.contains(QStringLiteral("CASE.JPG: the bundle holds another file, Case.jpg, whose name differs only "
                                           "in letter case and which a player's card takes as the same name; neither "
                                           "is imported")),
        qPrintable(named.join(u'\n')));
    const QString contents = w->projectState().contentFolderStr.isEmpty() ? w->projectState().contentFolder
                                                                          : w->projectState().contentFolderStr;
    QVERIFY(!QFile::exists(contents + QStringLiteral("/Case.jpg")));
    QVERIFY(!QFile::exists(contents + QStringLiteral("/CASE.JPG")));
    QCOMPARE(readFile(contents + QStringLiteral("/other.jpg")), QByteArray("third picture"));
    const pll::LoadPlaylistResult read
        = pll::loadPlaylistData(w->projectState().playlistFolder + QStringLiteral("/Twins.pll"), {});
    QVERIFY2(read.ok, qPrintable(read.message));
    QCOMPARE(read.data.tracks.size(), 3);
    for (const pll::TrackData &t : read.data.tracks)
        QCOMPARE(QFileInfo(t.path).fileName(), t.name);
}

// The folder chosen for an export is opened once for it: renamed away while the media are
// copied, with a link to another folder put in its place, the INI files written after the
// copy go into neither; each file not written is named with the reason.
void TestBundle::exportIntoAFolderSwappedForALink()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Rokta);
    writeFile(home("media/a.mp4"), QByteArray(4000, 'a'));
    pll::PlaylistData show = pll::test::onePicture();
    show.tracks = { track("a.mp4", home("media/a.mp4")) };
    QVERIFY(pll::savePlaylistFile(w->projectState().playlistFolder + QStringLiteral("/A.pll"), show).ok);
    saveProject(app, *m_dialogs, QStringLiteral("A.pll"), QStringLiteral("expo.prj"));
    QVERIFY(QDir().mkpath(home("elsewhere")));
    runCopy(app, QStringLiteral("export"), [&] {
        QVERIFY(QDir().rename(home("out"), home("away")));
        QVERIFY(QFile::link(home("elsewhere"), home("out")));
    });
    QCOMPARE(entries(home("elsewhere")), QStringList());
    const ScriptedDialogs::Shown summary = m_dialogs->shown().last();
    QVERIFY(!summary.lists.isEmpty());
    QCOMPARE(summary.lists.first().heading, QStringLiteral("Not exported:"));
    const QString reason = QStringLiteral(": the folder chosen ( ") + home("out")
        + QStringLiteral(" ) is no longer there; nothing more is written into it");
    for (const char *name : { "BARCODE.INI", "SCHEDULE.INI", "UPDATE.INI", "VIRIZU.INI" })
        QVERIFY2(summary.lists.first().names.contains(QLatin1String(name) + reason),
            qPrintable(summary.lists.first().names.join(u'\n')));
    for (const char *name : { "BARCODE.INI", "SCHEDULE.INI", "UPDATE.INI", "VIRIZU.INI" })
        QVERIFY(!QFile::exists(home("away/expo/") + QLatin1String(name)));
}

// The folders an import writes into (the playlist, content and project folders) are each
// opened once for it. Renamed away once the project file is written (while the command keys
// question is open), with links to folders elsewhere put in their places, the playlist, the
// media and the INI files go into neither; each file is named with the reason.
void TestBundle::importIntoFoldersSwappedForLinks()
{
    App app;
    Window1 *w = app.window1();
    chooseSeries(app, Nerka);
    w->show();
    writeFile(home("hostile/own.mp4"), "own");
    pll::PlaylistData q = pll::test::onePicture();
    q.tracks = { track("own.mp4", home("hostile/own.mp4")) };
    QVERIFY(pll::savePlaylistFile(home("hostile/Q.pll"), q).ok);
    for (const char *ini : { "SCHEDULE.INI", "UPDATE.INI", "VIRIZU.INI" })
        writeFile(home("hostile/") + QLatin1String(ini), "[x]\r\n");
    writeFile(home("hostile/BARCODE.INI"), "[Barcode]\r\n[0005]\r\nplaylist=0\r\ntrack=0\r\n[4321]\r\naction=3\r\n");
    ProjectFileData data;
    data.playlists = { { "Q.pll", home("hostile/Q.pll") } };
    data.startupNumber = 1;
    QVERIFY(writeProjectFile(home("hostile/keys.prj"), data));

    const ProjectState &state = w->projectState();
    const QStringList chosen { state.playlistFolder,
        state.contentFolderStr.isEmpty() ? state.contentFolder : state.contentFolderStr, state.prjFolder };
    // Elsewhere, the project's folder is there too: a write by the path would find it.
    const auto elsewhere = [](int i) { return home(QStringLiteral("outside/elsewhere%1").arg(i)); };
    bool swapped = false;
    m_dialogs->onMessage = [&](const ScriptedDialogs::Shown &shown) {
        if (!shown.text.startsWith(QLatin1String("The bundle holds its own command keys.")))
            return;
        swapped = true;
        for (int i = 0; i < chosen.size(); ++i) {
            swapped = QDir().mkpath(elsewhere(i) + (i == 2 ? QStringLiteral("/keys") : QString()))
                && QDir().rename(chosen.at(i), home(QStringLiteral("outside/away%1").arg(i)))
                && QFile::link(elsewhere(i), chosen.at(i)) && swapped;
        }
    };
    m_dialogs->setNextFileName(home("hostile/keys.prj"));
    m_dialogs->setNextAnswer(1);
    app.runCommand(QStringLiteral("ImportSchedule"));
    waitForRun(w);
    m_dialogs->onMessage = {};
    QVERIFY(swapped);
    QCOMPARE(entries(elsewhere(0)), QStringList());
    QCOMPARE(entries(elsewhere(1)), QStringList());
    QCOMPARE(entries(elsewhere(2)), QStringList { "keys" });
    QCOMPARE(entries(elsewhere(2) + QStringLiteral("/keys")), QStringList());
    // The project file was written before: it stays where the project folder went.
    QVERIFY(QFile::exists(home("outside/away2/keys/keys.prj")));

    const ScriptedDialogs::Shown summary = m_dialogs->shown().last();
    QVERIFY(!summary.lists.isEmpty());
    QCOMPARE(summary.lists.first().heading, QStringLiteral("Not imported:"));
    const QStringList named = summary.lists.first().names;
    const auto gone = [&](int i) -> QString {
        return QStringLiteral("the folder chosen ( ") + chosen.at(i)
            + QStringLiteral(" ) is no longer there; nothing more is written into it");
    };
    QStringList expected { QStringLiteral("own.mp4: ") + gone(1) };
    for (const char *ini : { "BARCODE.INI", "SCHEDULE.INI", "UPDATE.INI", "VIRIZU.INI" })
        expected << QLatin1String(ini) + QStringLiteral(": ") + gone(2);
    for (const QString &line : std::as_const(expected))
        QVERIFY2(named.contains(line), qPrintable(named.join(u'\n')));
    const auto playlist = std::find_if(named.begin(), named.end(),
        [](const QString &line) { return line.startsWith(QLatin1String("Q.pll: ")); });
    QVERIFY2(playlist != named.end(), qPrintable(named.join(u'\n')));
    QVERIFY2(playlist->endsWith(gone(0)), qPrintable(*playlist));
}

MARLOW2_GUI_TEST_MAIN(TestBundle)

#include "tst_bundle.moc"
