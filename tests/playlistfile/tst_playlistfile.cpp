/*
 * Tests the playlist file layer by writing files under a temporary folder and reading them back
 * through the editor, deployment and staging readers and the standalone check. savePlaylistFile
 * covers the editor, deployment and export writers, and savePlaylistData covers staging and
 * import. Each test compares the bytes, paths or messages these produce with the shared fixture or
 * with PlaylistData built by hand. A refused write must leave any old playlist and its .bcf
 * companion as they were. Every reader must agree on which byte strings are playlists and give the
 * same two messages: one for a missing file and one for a file that is not a playlist.
 */
#include "controls/bcffile.h"
#include "core/safefile.h"
#include "playlistfile/playlistfile.h"
#include "playlisttestdata.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace marlow2;
using namespace marlow2::pll;
namespace fixture = marlow2::pll::test;
using fixture::hex;
using fixture::track;

namespace {

// Creates the parent folders first, because QFile cannot open a file in a folder that does not
// exist. The default content is used where only the file's existence matters.
void makeFile(const QString &path, const QByteArray &content = QByteArray("media"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// readWholeFile yields an optional. A failed read becomes an empty array, so a comparison against
// expected bytes fails instead of reading an empty optional.
QByteArray contentOf(const QString &path)
{
    return readWholeFile(path).value_or(QByteArray());
}

// Fills every field except the tracks with fixed values, so tests differ only in their tracks.
// sleepCount is kept equal to the number of sleepButtons, as the empty-playlist test also does
// with three.
PlaylistData withTracks(const QList<TrackData> &tracks)
{
    PlaylistData d;
    d.startUpFlags = QStringLiteral("64");
    d.startTrack = QStringLiteral("2");
    d.sleepCount = QStringLiteral("2");
    d.sleepButtons = {3, 10001};
    d.tracks = tracks;
    return d;
}

} // namespace

// The slots share only m_dir. Each uses its own subfolder or file name so that one scenario never
// reads another's files.
class TestPlaylistFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every path a test touches lives under the temporary folder, which QTemporaryDir removes
    // together with the test object.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

private Q_SLOTS:
    // The companion path swaps the suffix for a lower-case .bcf, so Lobby.PLL gives Lobby.bcf. The
    // save itself must not create that file.
    void saveWritesTheFileAndNamesItsCompanion()
    {
        const QString pll = path(QStringLiteral("save/Lobby.PLL"));
        QDir().mkpath(path(QStringLiteral("save")));
        const SaveResult saved = savePlaylistFile(pll, fixture::onePicture());
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(contentOf(pll), fixture::onePictureBytes());
        QCOMPARE(saved.bcfPath, path(QStringLiteral("save/Lobby.bcf")));
        QVERIFY(!QFileInfo::exists(saved.bcfPath)); // the control-code writer makes it

        // A deployment writes the same bytes and no companion.
        const QString target = path(QStringLiteral("save/DEPLOY.PLL"));
        // With deployON the bytes are the same as an editor save, but bcfPath stays empty, so a
        // deployment names no companion.
        const SaveResult deployed = savePlaylistFile(target, fixture::onePicture(), {.deployON = true});
        QVERIFY(deployed.ok);
        QVERIFY(deployed.bcfPath.isEmpty());
        QCOMPARE(contentOf(target), fixture::onePictureBytes());
    }

    // Export builds each new path from the track's name, not its stored path. Blanks are trimmed,
    // any folder part is dropped, and a name that reduces to no file gives an empty path.
    void exportRelocatesEveryTrackIntoTheFilesFolder()
    {
        const QString folder = path(QStringLiteral("export"));
        QDir().mkpath(folder);
        const PlaylistData d = withTracks({track(QStringLiteral("A.jpg"), QStringLiteral("/elsewhere/A.jpg")),
                                           track(QStringLiteral(" \u00e9t\u00e9.mp4 "), QString()),
                                           track(QStringLiteral("../../up.jpg"), QStringLiteral("/x/up.jpg")),
                                           track(QStringLiteral(".."), QStringLiteral("/x/y.jpg"))});
        const QString pll = folder + QStringLiteral("/Out.pll");
        QVERIFY(savePlaylistFile(pll, d, {.exportBool = true}).ok);
        const DecodedPlaylist back = decodePlaylist(contentOf(pll));
        QVERIFY(back.ok());
        QCOMPARE(back.data.tracks[0].path, folder + QStringLiteral("/A.jpg"));
        // Traced: " été.mp4 " has an empty stored path and still becomes folder/été.mp4, because
        // only the trimmed name is used.
        QCOMPARE(back.data.tracks[1].path, folder + QStringLiteral("/\u00e9t\u00e9.mp4"));
        QCOMPARE(back.data.tracks[2].path, folder + QStringLiteral("/up.jpg")); // base name only
        QVERIFY(back.data.tracks[3].path.isEmpty());                            // names no file
        QCOMPARE(back.data.tracks[1].name, d.tracks[1].name); // names stay as they are
    }

    // The first save gives a known file. The over-long list must be refused with a message and
    // leave those bytes in place.
    void failedWriteIsReportedAndKeepsTheOldFile()
    {
        const QString pll = path(QStringLiteral("keep.pll"));
        QVERIFY(savePlaylistFile(pll, fixture::onePicture()).ok);
        PlaylistData tooMany = fixture::onePicture();
        // MaxTracks + 1 copies of one valid track, so only the count breaks the limit.
        tooMany.tracks = QList<TrackData>(MaxTracks + 1, tooMany.tracks.first());
        const SaveResult refused = savePlaylistFile(pll, tooMany);
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());
        QCOMPARE(contentOf(pll), fixture::onePictureBytes());

        // A parent folder that does not exist makes the save fail with a message, so the writer is
        // expected not to create folders.
        const SaveResult nowhere = savePlaylistFile(path(QStringLiteral("no/such/folder/x.pll")), fixture::onePicture());
        QVERIFY(!nowhere.ok);
        QVERIFY(!nowhere.error.isEmpty());
    }

    // No writer puts a track whose name holds a control character into a playlist file: the
    // old file (and its .bcf) stay, and the error names the track as every list does.
    void noTrackWithAControlCharacterIsWritten_data()
    {
        // One row per writer. The row name is also the file name, so rows never share a file.
        QTest::addColumn<QString>("writer");
        for (const char *writer : {"editor", "deployment", "export", "staging", "import"})
            QTest::newRow(writer) << QString::fromLatin1(writer);
    }
    void noTrackWithAControlCharacterIsWritten()
    {
        QFETCH(QString, writer);
        const QString pll = path(QStringLiteral("control/") + writer + QStringLiteral(".pll"));
        const QString bcf = bcfPathFor(pll);
        // Old contents in both files make any partial write visible.
        makeFile(pll, "old playlist");
        makeFile(bcf, "old codes");
        // The first track is valid, so the refusal must cover the whole list and not just the bad
        // row.
        const PlaylistData d = withTracks({track(QStringLiteral("a.jpg"), path(QStringLiteral("a.jpg"))),
                                           track(QStringLiteral("tab\tb.jpg"), path(QStringLiteral("tab\tb.jpg")))});
        const QByteArray codes("new codes");
        WriteResult result;
        // The editor and export writers also get control codes for the .bcf, and the test checks
        // those codes are not written once the playlist is refused.
        if (writer == QLatin1String("editor"))
            result = savePlaylistFile(pll, d, {}, &codes);
        else if (writer == QLatin1String("deployment"))
            result = savePlaylistFile(pll, d, {.deployON = true});
        else if (writer == QLatin1String("export"))
            result = savePlaylistFile(pll, d, {.exportBool = true}, &codes);
        else if (writer == QLatin1String("staging"))
            result = savePlaylistData(pll, d);
        else
            result = savePlaylistData(pll, d, {.importBool = true, .contentFolderStr = path(QStringLiteral("control"))});
        QVERIFY(!result.ok);
        // The tab appears in the message escaped, as a backslash followed by t.
        QCOMPARE(result.error, QStringLiteral("tab\\tb.jpg: the name holds a control character"));
        QCOMPARE(contentOf(pll), QByteArray("old playlist"));
        QCOMPARE(contentOf(bcf), QByteArray("old codes"));
    }

    // Opening looks for each track beside the playlist first and then at its stored path, and
    // reports the size and extension of the file it finds. The stored data itself comes back
    // unchanged.
    void editorReadsBackTheRowsItWrote()
    {
        const QString folder = path(QStringLiteral("open"));
        // The sizes differ, so each location's size shows which file was found.
        makeFile(folder + QStringLiteral("/A.jpg"), QByteArray(1500, 'a'));
        makeFile(path(QStringLiteral("media/B.mp4")), QByteArray(20, 'b'));
        makeFile(folder + QStringLiteral("/notes.txt"), QByteArray(7, 'n'));
        makeFile(folder + QStringLiteral("/\u00fcber.mov"), QByteArray(3, 'u'));
        const PlaylistData d = withTracks(
            {track(QStringLiteral("A.jpg"), QStringLiteral("/old/A.jpg"), QStringLiteral("Second5"),
                   QStringLiteral("Stop"), QStringLiteral("16"), QStringLiteral("2_A1,300,")),
             track(QStringLiteral("B.mp4"), path(QStringLiteral("media/B.mp4")), QStringLiteral("Time2"),
                   QStringLiteral("1"), QStringLiteral("Mute")),
             track(QStringLiteral("C.mov"), QStringLiteral("/gone/C.mov")),
             track(QStringLiteral("notes.txt"), QStringLiteral("/old/notes.txt")),
             track(QStringLiteral("\u00fcber.mov"), QStringLiteral("/old/\u00fcber.mov"))});
        const QString pll = folder + QStringLiteral("/list.pll");
        QVERIFY(savePlaylistFile(pll, d).ok);
        const QByteArray written = contentOf(pll);

        const OpenPlaylistResult r = openPlaylistFile(pll);
        QVERIFY(r.ok);
        QVERIFY(r.message.isEmpty());
        QCOMPARE(r.fileName, QStringLiteral("list.pll"));
        QCOMPARE(r.path, pll);
        QCOMPARE(r.data, d); // stored names and paths, settings, start-up, sleep buttons
        // One location per track, in track order, missing tracks included.
        QCOMPARE(r.locations.size(), 5);

        const TrackLocation &a = r.locations[0]; // beside the playlist file first
        QVERIFY(!a.missing);
        QCOMPARE(a.fileName, QStringLiteral("A.jpg"));
        QCOMPARE(a.fullPath, folder + QStringLiteral("/A.jpg"));
        QCOMPARE(a.size, qint64(1500));
        QCOMPARE(a.extension, QStringLiteral("jpg"));

        const TrackLocation &b = r.locations[1]; // then at the stored path
        QVERIFY(!b.missing);
        QCOMPARE(b.fullPath, path(QStringLiteral("media/B.mp4")));
        QCOMPARE(b.size, qint64(20));

        const TrackLocation &c = r.locations[2];
        QVERIFY(c.missing);
        QCOMPARE(c.fileName, QStringLiteral("C.mov - file missing"));
        QVERIFY(c.fullPath.isEmpty());
        QCOMPARE(c.size, qint64(0));

        const TrackLocation &n = r.locations[3]; // not a media type: still its columns
        QVERIFY(!n.missing);
        QCOMPARE(n.fileName, QStringLiteral("notes.txt"));
        QCOMPARE(n.size, qint64(7));
        QCOMPARE(n.extension, QStringLiteral("txt"));

        QVERIFY(!r.locations[4].missing); // a UTF-8 name is found under its own name

        // Saving what was read (the missing track with its stored name and path) gives
        // the same file again.
        QVERIFY(savePlaylistFile(pll, r.data).ok);
        // Byte equality shows that located paths never replace the stored ones in r.data.
        QCOMPARE(contentOf(pll), written);
    }

    // openTrackData(pll, name, storedPath) is fed names a hostile file could hold. These cases
    // check that a name is looked up beside the playlist only as a plain file name.
    void namesFromTheFileStayPlainFileNames()
    {
        const QString folder = path(QStringLiteral("hostile/pll"));
        // secret.jpg sits one folder above the playlist, where "../secret.jpg" would reach if it
        // were joined as it stands.
        makeFile(path(QStringLiteral("hostile/secret.jpg")));
        makeFile(folder + QStringLiteral("/list.pll.jpg"));
        const QString pll = folder + QStringLiteral("/list.pll");
        // A name with "..": not looked up beside the playlist; its stored path is relative,
        // so it names no file either.
        TrackLocation t = openTrackData(pll, QStringLiteral("../secret.jpg"), QStringLiteral("secret.jpg"));
        QVERIFY(t.missing);
        QCOMPARE(t.fileName, QStringLiteral("../secret.jpg - file missing"));
        // An absolute stored path is taken.
        t = openTrackData(pll, QStringLiteral("../secret.jpg"), path(QStringLiteral("hostile/secret.jpg")));
        // When a file is found, fileName comes from that file, not from the stored name.
        QVERIFY(!t.missing);
        QCOMPARE(t.fileName, QStringLiteral("secret.jpg"));
        // A colon path written on a Mac names no file; an empty path neither.
        QVERIFY(openTrackData(pll, QStringLiteral("x.jpg"), QStringLiteral("HD:Media:x.jpg")).missing);
        QVERIFY(openTrackData(pll, QStringLiteral("x.jpg"), QString()).missing);
        QVERIFY(openTrackData(pll, QString(), QString()).missing);
        QVERIFY(openTrackData(pll, QStringLiteral("."), QString()).missing);
        // The extension is the text after the first ".".
        QCOMPARE(openTrackData(pll, QStringLiteral("list.pll.jpg"), QString()).extension, QStringLiteral("pll.jpg"));
    }

    // With no tracks, the file still holds the sleep count and buttons, and they must read back
    // equal.
    void editorReadsTheSleepSectionOfAnEmptyPlaylist()
    {
        PlaylistData d = withTracks({});
        d.sleepCount = QStringLiteral("3");
        d.sleepButtons = {300, 10001, 4};
        const QString pll = path(QStringLiteral("empty.pll"));
        QVERIFY(savePlaylistFile(pll, d).ok);
        const OpenPlaylistResult r = openPlaylistFile(pll);
        QVERIFY(r.ok);
        QCOMPARE(r.data, d);
        QVERIFY(r.locations.isEmpty());
    }

    // Files every reader and the check must treat alike.
    void readersAndCheckAgree_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        const QByteArray good = fixture::twoTracksBytes();
        // Copies the good bytes and replaces one byte, so each row differs from a valid file in
        // one place only.
        auto with = [&good](qsizetype at, char v) {
            QByteArray b = good;
            b[at] = v;
            return b;
        };
        QTest::newRow("written by the writer") << good << true;
        // Byte 16 is the version: 01 and FF are accepted, 00 is not.
        QTest::newRow("version 01") << with(16, 1) << true;
        QTest::newRow("version FF") << with(16, char(0xFF)) << true;
        // The magic is compared without regard to letter case.
        QTest::newRow("small-letter magic") << QByteArray("qx-file-playlist") + good.mid(16) << true;
        QTest::newRow("version 00") << with(16, 0) << false;
        QTest::newRow("wrong magic") << with(0, 'Z') << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("10 bytes") << good.left(10) << false;
        // A file holding only the 16-byte magic is too short.
        QTest::newRow("exactly the magic") << good.left(16) << false;
        // Bytes 18 and 19 are overwritten with 0BB9, the 3001 named in the row tag, and the rest
        // is kept.
        QTest::newRow("track count 3001") << good.left(18) + hex("0BB9") + good.mid(20) << false;
        QTest::newRow("huge track count") << with(18, char(0xFF)) << false;
        QTest::newRow("offset past the end") << with(26, char(0x7F)) << false;
        QTest::newRow("sleep count 200") << with(132, char(200)) << false;
        QTest::newRow("truncated") << good.left(140) << false;
    }
    // Each row's file is named after its data tag, so rows never overwrite one another. The check
    // and the three readers must agree on ok, with an empty message on success and exactly
    // notPlaylistMessage() on failure.
    void readersAndCheckAgree()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        const QString pll = path(QStringLiteral("agree/") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".pll"));
        makeFile(pll, bytes);

        const CheckResult check = checkPlaylistError(pll);
        const OpenPlaylistResult open = openPlaylistFile(pll);
        // An empty project path turns off the deployment reader's fallback, so only the given path
        // is read.
        const DeployPlaylistResult deploy = readPlaylistData(pll, QString());
        const LoadPlaylistResult load = loadPlaylistData(pll, QString());
        QCOMPARE(check.ok, valid);
        QCOMPARE(open.ok, valid);
        QCOMPARE(deploy.ok, valid);
        QCOMPARE(load.ok, valid);
        const QString message = valid ? QString() : notPlaylistMessage();
        QCOMPARE(check.message, message);
        QCOMPARE(open.message, message);
        QCOMPARE(deploy.message, message);
        QCOMPARE(load.message, message);
        QCOMPARE(notPlaylistMessage(), QStringLiteral("The selected file is not a Marlow 2 playlist file."));
    }

    // A missing file gives a message that names only its last part, and it is the same from every
    // reader.
    void missingFilesAndFolders()
    {
        const QString gone = path(QStringLiteral("nowhere/Gone.pll"));
        const QString message = QStringLiteral("The playlist file ( Gone.pll ) missing.");
        QCOMPARE(checkPlaylistError(gone).message, message);
        QVERIFY(!checkPlaylistError(gone).ok);
        QCOMPARE(openPlaylistFile(gone).message, message);
        QCOMPARE(readPlaylistData(gone, QString()).message, message);
        QCOMPARE(loadPlaylistData(gone, QString()).message, message);
        // A colon path names no file; the message names its last part.
        QCOMPARE(checkPlaylistError(QStringLiteral("HD:PLL:Gone.pll")).message, message);
        // A folder where the file should be is no playlist file.
        QDir().mkpath(path(QStringLiteral("folder.pll")));
        // A folder with a playlist name is reported as not a playlist, not as missing.
        QCOMPARE(checkPlaylistError(path(QStringLiteral("folder.pll"))).message, notPlaylistMessage());
        // A device that never ends is not read.
        QCOMPARE(openPlaylistFile(QStringLiteral("/dev/zero")).message, notPlaylistMessage());
        QCOMPARE(readPlaylistData(QStringLiteral("/dev/zero"), QString()).message, notPlaylistMessage());
    }

    // The playlist is saved into the project folder and then asked for at a stale path whose
    // folder does not exist. The reader must find it by its file name beside the project file.
    void deployReaderFallsBackToTheProjectFolder()
    {
        const QString project = path(QStringLiteral("deploy/project/P.prj"));
        const QString moved = path(QStringLiteral("deploy/project/Lobby.pll"));
        QDir().mkpath(path(QStringLiteral("deploy/project")));
        const PlaylistData d = withTracks({track(QStringLiteral("A.jpg"), QStringLiteral("/m/A.jpg")),
                                           track(QStringLiteral("B.jpg"), QStringLiteral("HD:B.jpg"))});
        QVERIFY(savePlaylistFile(moved, d).ok);

        const QString stored = path(QStringLiteral("deploy/old/Lobby.pll"));
        DeployPlaylistResult r = readPlaylistData(stored, project);
        QVERIFY(r.ok);
        QCOMPARE(r.path, moved);
        // Size and modification time come from the file actually read, not from the stale path.
        QCOMPARE(r.size, QFileInfo(moved).size());
        QCOMPARE(r.modified, QFileInfo(moved).lastModified());
        // trackPaths are the stored paths as written, the colon path included, with nothing
        // relocated.
        QCOMPARE(r.trackPaths, QStringList({QStringLiteral("/m/A.jpg"), QStringLiteral("HD:B.jpg")}));

        // A Mac colon path is looked up by its name too.
        QCOMPARE(readPlaylistData(QStringLiteral("HD:PLL:Lobby.pll"), project).path, moved);

        // No project file known: no fallback, the missing message, no tracks.
        r = readPlaylistData(stored, QString());
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("The playlist file ( Lobby.pll ) missing."));
        QVERIFY(r.trackPaths.isEmpty());

        // A name that is no plain file name is never looked up in the project folder.
        QVERIFY(!readPlaylistData(path(QStringLiteral("deploy/old/..")), project).ok);
    }

    // On a damaged file the deployment reader fails with the not-a-playlist message. It still
    // returns the track paths it read before the fault, but no path.
    void deployReaderReportsDamagedPlaylists()
    {
        QByteArray b = fixture::twoTracksBytes();
        b[21] = char(0xFF); // the last record runs past the end
        const QString pll = path(QStringLiteral("damaged.pll"));
        makeFile(pll, b);
        const DeployPlaylistResult r = readPlaylistData(pll, QString());
        QVERIFY(!r.ok);
        QCOMPARE(r.message, notPlaylistMessage());
        QCOMPARE(r.trackPaths, QStringList({QStringLiteral("/m/a.mpg")})); // read before the fault
        QVERIFY(r.path.isEmpty());
    }

    // loadPlaylistData(path, folder) looks beside folder when path is gone. savePlaylistData then
    // rewrites the track paths: into the new file's folder by default, or into contentFolderStr on
    // import.
    void stagingCarriesAPlaylistIntoANewFolder()
    {
        const QString source = path(QStringLiteral("stage/src/Show.pll"));
        QDir().mkpath(path(QStringLiteral("stage/src")));
        PlaylistData d = fixture::twoTracks();
        QVERIFY(savePlaylistFile(source, d).ok);

        // Not at its stored path: found beside fdnew.
        const LoadPlaylistResult loaded =
            loadPlaylistData(path(QStringLiteral("stage/moved/Show.pll")), path(QStringLiteral("stage/src")));
        QVERIFY(loaded.ok);
        QCOMPARE(loaded.path, source);
        QCOMPARE(loaded.fileName, QStringLiteral("Show.pll"));
        QCOMPARE(loaded.data, d); // with the playlist's own sleep buttons

        // Export: paths into the folder of the new file.
        const QString bundle = path(QStringLiteral("stage/bundle"));
        QDir().mkpath(bundle);
        const QString exported = bundle + u'/' + loaded.fileName;
        QVERIFY(savePlaylistData(exported, loaded.data).ok);
        LoadPlaylistResult again = loadPlaylistData(exported, QString());
        QVERIFY(again.ok);
        QCOMPARE(again.data.tracks[0].path, bundle + QStringLiteral("/a.mpg"));
        QCOMPARE(again.data.tracks[1].path, bundle + QStringLiteral("/\u00e9.jpg"));
        // Putting the original paths back shows that relocation is the only change the round trip
        // makes.
        for (qsizetype i = 0; i < d.tracks.size(); ++i)
            again.data.tracks[i].path = d.tracks[i].path;
        QCOMPARE(again.data, d);

        // Import: paths into the content folder, which must exist.
        const QString content = path(QStringLiteral("stage/Contents"));
        const QString imported = path(QStringLiteral("stage/Imported.pll"));
        // The content folder does not exist yet, so the import is refused and creates no file.
        WriteResult w = savePlaylistData(imported, loaded.data, {.importBool = true, .contentFolderStr = content});
        QVERIFY(!w.ok);
        QVERIFY(!QFileInfo::exists(imported));
        QDir().mkpath(content);
        w = savePlaylistData(imported, loaded.data, {.importBool = true, .contentFolderStr = content});
        QVERIFY2(w.ok, qPrintable(w.error));
        QCOMPARE(loadPlaylistData(imported, QString()).data.tracks[0].path, content + QStringLiteral("/a.mpg"));
    }

    void stagingReaderReportsFailure()
    {
        const QString bad = path(QStringLiteral("stagebad/X.pll"));
        // The magic followed by a single byte is too short to be a playlist.
        makeFile(bad, QByteArray("QX-FILE-PLAYLIST") + '\0');
        LoadPlaylistResult r = loadPlaylistData(bad, QString());
        QVERIFY(!r.ok);
        QCOMPARE(r.message, notPlaylistMessage());
        r = loadPlaylistData(path(QStringLiteral("stagebad/none.pll")), path(QStringLiteral("stagebad")));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("The playlist file ( none.pll ) missing."));
    }

    // addCopyFiles keeps one entry per name and compares names without letter case. A later entry
    // replaces an earlier one and moves to the end. Traced: adding A.JPG to [a, b] drops a.jpg and
    // appends, giving [b, A.JPG]. Then the two c.mp4 rows leave only /3/c.mp4.
    void copyFilesKeepEachNameOnce()
    {
        QList<CopyFileEntry> list = {{QStringLiteral("a.jpg"), QStringLiteral("/1/a.jpg")},
                                     {QStringLiteral("b.jpg"), QStringLiteral("/1/b.jpg")}};
        addCopyFiles(list, {track(QStringLiteral("A.JPG"), QStringLiteral("/2/A.JPG")),
                            track(QStringLiteral("c.mp4"), QStringLiteral("/2/c.mp4")),
                            track(QStringLiteral("c.mp4"), QStringLiteral("/3/c.mp4"))});
        const QList<CopyFileEntry> expected = {{QStringLiteral("b.jpg"), QStringLiteral("/1/b.jpg")},
                                               {QStringLiteral("A.JPG"), QStringLiteral("/2/A.JPG")},
                                               {QStringLiteral("c.mp4"), QStringLiteral("/3/c.mp4")}};
        QCOMPARE(list, expected);
    }

    // relocatedTrackPath(base, name) joins the base and the bare file name with a single slash.
    // storedFileName takes the part after the last slash, or after the last colon when there is no
    // slash.
    void relocatedPaths()
    {
        QCOMPARE(relocatedTrackPath(QStringLiteral("/b/"), QStringLiteral("x.jpg")), QStringLiteral("/b/x.jpg"));
        // Blanks and tabs around the name are trimmed, and any folder part is dropped.
        QCOMPARE(relocatedTrackPath(QStringLiteral("/b"), QStringLiteral("  x.jpg\t")), QStringLiteral("/b/x.jpg"));
        QCOMPARE(relocatedTrackPath(QStringLiteral("/b"), QStringLiteral("/etc/x.jpg")), QStringLiteral("/b/x.jpg"));
        // A name that ends in ".." or holds a newline gives no path at all.
        QVERIFY(relocatedTrackPath(QStringLiteral("/b"), QStringLiteral("a/..")).isEmpty());
        QVERIFY(relocatedTrackPath(QStringLiteral("/b"), QStringLiteral("a\nb.jpg")).isEmpty());
        QCOMPARE(storedFileName(QStringLiteral("/a/b:c.pll")), QStringLiteral("b:c.pll"));
        QCOMPARE(storedFileName(QStringLiteral("HD:PLL:c.pll")), QStringLiteral("c.pll"));
    }
};

// The Q_OBJECT class is declared in this .cpp file, so the moc output included after the macro is
// needed for its slots to be run.
MARLOW2_TEST_MAIN(TestPlaylistFile)
#include "tst_playlistfile.moc"
