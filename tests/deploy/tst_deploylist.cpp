/*
 * Tests how the deploy list is made and planned. DeployRows turns track paths into rows: a bad
 * entry gets a placeholder name, a name with a control character is refused, a later same-named
 * file replaces an earlier one, and a same-named file in the project folder is preferred. The
 * tests also check that row dates follow the local zone, that buildDeployList assembles playlist
 * and schedule lists, and that planDeployment maps a single row to a step kind and target. Each
 * test makes real files in a temporary folder, passes them through these functions and compares
 * names, cells, messages and sizes. Two tests change process state (TZ and the file system user)
 * and restore it before they return.
 */
#include "deploy/deploylist.h"
#include "deploy/generatedfiles.h"
#include "deploytestdata.h"
#include "playlistfile/playlistfile.h"
#include "project/projectfile.h"
#include "testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace marlow2;
using namespace marlow2::deploy;

namespace {

// Makes a file of exactly size bytes of 'x', so size texts such as "10 bytes" and the build totals
// can be checked against known numbers.
QString makeFile(const QString &folder, const QString &name, qint64 size)
{
    return deploytest::makeFile(folder, name, QByteArray(int(size), 'x'));
}

// Returns the row names in list order; with uploadOnly it keeps only rows whose upload flag is
// set, which is how listed-only settings files are told apart from uploaded ones.
QStringList names(const QList<DeployRow> &rows, bool uploadOnly = false)
{
    QStringList out;
    for (const DeployRow &r : rows) {
        if (!uploadOnly || r.upload)
            out << r.name;
    }
    return out;
}

} // namespace

class TestDeployList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Twelve paths go in after a project row: two are refused and one is replaced, which leaves
    // ten names.
    void mediaRows()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a");
        const QString b = dir.path() + QStringLiteral("/b");
        const QString first = makeFile(a, QStringLiteral("clip.MP4"), 2048);
        // Same name in another letter case and another folder: the earlier row is dropped and this
        // one is appended at the end, which is why CLIP.mp4 sits at index 7 rather than at index
        // 1.
        const QString later = makeFile(b, QStringLiteral("CLIP.mp4"), 10);
        const QString empty = makeFile(a, QStringLiteral("empty.jpg"), 0);
        const QString ts = makeFile(a, QStringLiteral("show.ts"), 5);
        const QString odd = makeFile(a, QStringLiteral("my.clip.mpg"), 5);
        // Quotes, dollar and backtick stay in the name unchanged, and the row keeps the exact path
        // (checked at the end).
        const QString quoted = makeFile(a, QStringLiteral("a \"$(x)` .jpg"), 7);
        // Names with a control character are refused where they would enter the list.
        const QString broken = makeFile(a, QStringLiteral("line\nbreak.jpg"), 7);
        const QString tabbed = makeFile(a, QStringLiteral("tab\tx.jpg"), 7);
        // A directory whose name has a media extension still gets a "folder" row, so the extension
        // alone does not decide.
        QDir().mkpath(a + QStringLiteral("/folder.jpg"));
        const QString fifo = a + QStringLiteral("/pipe.mpg");
        // A named pipe; the expected row is "File is a pipe", not a copied medium.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        DeployRows rows;
        DeployRow project;
        project.name = QStringLiteral("DEFAULT.PRJ");
        rows.append(project);
        // /dev/null stands in for a device, and the colon-separated path names nothing on disk, so
        // it gives "File missing".
        const QStringList paths { first, empty, ts, a + QStringLiteral("/folder.jpg"), fifo,
            QStringLiteral("/dev/null"), QStringLiteral("HD:Movies:gone.mpg"), later, broken, odd, tabbed,
            quoted };
        QStringList refused;
        for (const QString &path : paths) {
            // An empty message means the path was taken; an empty project folder means no project
            // lookup is done.
            const QString message = rows.addTrackFile(path, QString());
            if (!message.isEmpty())
                refused << message;
        }
        // The control character is shown escaped (\n, \t) in the message, so the message stays on
        // one line.
        QCOMPARE(refused,
            (QStringList { "The filename ( line\\nbreak.jpg ) holds a control character, so it is left out.",
                "The filename ( tab\\tx.jpg ) holds a control character, so it is left out." }));
        const QList<DeployRow> list = rows.rows();
        // The later clip (another folder, another letter case) took out the first one.
        QCOMPARE(names(list),
            (QStringList { "DEFAULT.PRJ", "File is empty", "show.ts", "File is a folder", "File is a pipe",
                "File is a device", "File missing", "CLIP.mp4", "my.clip.mpg", "a \"$(x)` .jpg" }));
        // Cells are name, size text, date, full path and size in bytes as plain digits.
        const DeployRow &clip = list.at(7);
        QCOMPARE(clip.cells(),
            (QStringList { "CLIP.mp4", "10 bytes", dateText(QFileInfo(later).lastModified()), later, "10" }));
        // A .mp4 clip gets AVIicon and show.ts at index 2 gets MPGicon, so the picture depends on
        // the extension and not on the file type.
        QCOMPARE(clip.picture, QStringLiteral("AVIicon"));
        QCOMPARE(list.at(2).picture, QStringLiteral("MPGicon"));
        QCOMPARE(list.at(8).picture, QString()); // "clip.mpg" is no known extension
        // An empty file keeps only its placeholder name and a byte count of "0".
        QCOMPARE(list.at(1).cells(), (QStringList { "File is empty", "", "", "", "0" }));
        // A missing-file row whose path holds something else says what; a deployment's
        // warning gives the reason in the row's words.
        QStringList reasons;
        // Rows 1 to 6 are read; show.ts at index 2 is a good file and so has an empty reason.
        for (int i = 1; i <= 6; ++i)
            reasons << list.at(i).missingReason;
        QCOMPARE(reasons,
            (QStringList { "file is empty", "", "file is a folder", "file is a pipe", "file is a device",
                "file missing" }));
        // The three lists are filled side by side, one entry per row, so planDeployment can match
        // each row's cells to its missing name and reason by index.
        DeployPlanInput plan;
        plan.root = dir.path() + QStringLiteral("/card");
        for (const DeployRow &row : list) {
            plan.rows << row.cells();
            plan.missingNames << row.missingName;
            plan.missingReasons << row.missingReason;
        }
        const QList<DeployStep> steps = planDeployment(plan);
        // Steps come one per row in the same order, so step 3 is the folder row; its report name
        // is the real file name, not the placeholder text.
        QCOMPARE(steps.at(3).kind, DeployStep::Missing);
        QCOMPARE(steps.at(3).reportName, QStringLiteral("folder.jpg"));
        QCOMPARE(steps.at(3).reason, QStringLiteral("file is a folder"));
        QCOMPARE(steps.at(6).reason, QStringLiteral("file missing"));
        // An empty file's row carries the removeTrack picture rather than a media icon.
        QCOMPARE(list.at(1).picture, QStringLiteral("removeTrack"));
        QCOMPARE(list.at(9).path, quoted);
        // Date text is year-month-day and 24-hour time, each field zero-padded.
        QCOMPARE(
            dateText(QDateTime(QDate(2009, 3, 5), QTime(14, 7, 9))), QStringLiteral("2009-03-05 14:07:09"));
    }

    // A row's date is the file's modification time in the local time zone as it is when the
    // rows are begun: around the changes to and from summer time, before 1970 and far ahead,
    // and after the zone changed. Each zone is a rule of its own that needs no zone database.
    void rowDatesInLocalTime_data()
    {
        // Each row gives a POSIX TZ rule and the nine dates expected for the nine times set in
        // rowDatesInLocalTime, in the same order.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("dates");
        // The UTC row shows the raw instants: under the summer-time rule below, 1711846799 reads
        // 01:59:59 and 1711846800 reads 03:00:00, the skipped hour.
        QTest::newRow("UTC") << QByteArray("UTC0")
                             << QStringList { "2024-03-31 00:59:59", "2024-03-31 01:00:00", "2024-10-27 00:59:59",
                                    "2024-10-27 01:00:00", "2024-03-10 06:59:59", "2024-03-10 07:00:00",
                                    "1970-01-01 00:00:00", "1968-11-26 23:59:59", "2100-01-01 00:00:00" };
        // In POSIX TZ syntax a negative offset lies east of UTC, so "-5:30" puts clocks five and a
        // half hours ahead.
        QTest::newRow("5:30 ahead") << QByteArray("XYZ-5:30")
                                    << QStringList { "2024-03-31 06:29:59", "2024-03-31 06:30:00",
                                           "2024-10-27 06:29:59", "2024-10-27 06:30:00", "2024-03-10 12:29:59",
                                           "2024-03-10 12:30:00", "1970-01-01 05:30:00", "1968-11-27 05:29:59",
                                           "2100-01-01 05:30:00" };
        // Summer time from the last Sunday of March to the last Sunday of October.
        QTest::newRow("an hour ahead, summer time")
            << QByteArray("ABC-1ABD,M3.5.0,M10.5.0/3")
            << QStringList { "2024-03-31 01:59:59", "2024-03-31 03:00:00", "2024-10-27 02:59:59",
                   "2024-10-27 02:00:00", "2024-03-10 07:59:59", "2024-03-10 08:00:00", "1970-01-01 01:00:00",
                   "1968-11-27 00:59:59", "2100-01-01 01:00:00" };
        // Summer time from the second Sunday of March to the first Sunday of November.
        QTest::newRow("five hours behind, summer time")
            << QByteArray("QRS5QRT,M3.2.0,M11.1.0")
            << QStringList { "2024-03-30 20:59:59", "2024-03-30 21:00:00", "2024-10-26 20:59:59",
                   "2024-10-26 21:00:00", "2024-03-10 01:59:59", "2024-03-10 03:00:00", "1969-12-31 19:00:00",
                   "1968-11-26 18:59:59", "2099-12-31 19:00:00" };
    }
    void rowDatesInLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, dates);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(makeFile(dir.path(), QStringLiteral("clip.mpg"), 10));
        // qgetenv gives a null array when TZ is unset, so the guard can tell unset from empty;
        // tzset makes the C library reread the restored value.
        const QByteArray zoneBefore = qgetenv("TZ");
        const auto restore = qScopeGuard([&] {
            zoneBefore.isNull() ? qunsetenv("TZ") : qputenv("TZ", zoneBefore);
            ::tzset();
        });
        // Rows were last begun in another zone: rows begun now take the zone as it is now.
        qputenv("TZ", "UTC0");
        (void)DeployRows();
        qputenv("TZ", zone);
        // Expected results for these instants follow the order of the dates column; the
        // second-last is before 1970 and the last is far ahead.
        const qint64 times[] = { 1711846799, 1711846800, 1729990799, 1729990800, 1710053999, 1710054000, 0,
            -34560001, 4102444800 };
        QStringList found;
        for (const qint64 seconds : times) {
            // The two timespecs set the access and modification times; flags 0 means a symlink
            // would be followed.
            const timespec stamps[2] = { { time_t(seconds), 0 }, { time_t(seconds), 0 } };
            QCOMPARE(::utimensat(AT_FDCWD, path.constData(), stamps, 0), 0);
            // A new DeployRows for each time; value(0) gives a default row if nothing was added,
            // so a failure compares an empty date instead of crashing.
            DeployRows rows;
            rows.addTrackFile(QFile::decodeName(path), QString());
            found << rows.rows().value(0).date;
        }
        QCOMPARE(found, dates);
    }

    // Checks that a project folder is searched for a file of the same name before the stored path
    // is used.
    void projectLookup()
    {
        QTemporaryDir dir;
        const QString project = dir.path() + QStringLiteral("/prj");
        const QString beside = makeFile(project, QStringLiteral("a.jpg"), 3);
        const QString stored = makeFile(dir.path() + QStringLiteral("/m"), QStringLiteral("a.jpg"), 4);
        const QString onlyStored = makeFile(dir.path() + QStringLiteral("/m"), QStringLiteral("b.jpg"), 4);
        DeployRows rows;
        // The stored a.jpg exists, but the project folder's own a.jpg is expected to win.
        rows.addTrackFile(stored, project);
        rows.addTrackFile(onlyStored, project);
        rows.addTrackFile(dir.path() + QStringLiteral("/m/gone.mpg"), project);
        // The same missing path added twice gives two rows: missing rows are not replaced the way
        // a same-named real file is.
        rows.addTrackFile(dir.path() + QStringLiteral("/m/gone.mpg"), project);
        // The stored held.mpg does not exist, but a folder of that name is in the project folder,
        // so the row describes what the lookup found there.
        QVERIFY(QDir().mkpath(project + QStringLiteral("/held.mpg")));
        rows.addTrackFile(dir.path() + QStringLiteral("/m/held.mpg"), project);
        const QList<DeployRow> list = rows.rows();
        QCOMPARE(list.at(0).path, beside); // the project's folder wins
        QCOMPARE(list.at(1).path, onlyStored);
        // Missing rows name the file, and what is in its place, and are never taken out by
        // another.
        QCOMPARE(names(list).mid(2),
            (QStringList {
                "gone.mpg - file missing", "gone.mpg - file missing", "held.mpg - file is a folder" }));
    }

    // The three device settings decide which settings files are expected after the media rows.
    void builderRows_data()
    {
        QTest::addColumn<bool>("kipra");
        QTest::addColumn<bool>("lurna");
        QTest::addColumn<QStringList>("settings");
        QTest::newRow("kipra") << true << false << QStringList();
        QTest::newRow("lurna") << false << true << QStringList { "GETLOG.INI", "UPDATE.INI" };
        QTest::newRow("nerka") << false << false << QStringList { "GETLOG.INI", "UPDATE.INI", "VIRIZU.INI" };
    }
    void builderRows()
    {
        QFETCH(bool, kipra);
        QFETCH(bool, lurna);
        QFETCH(QStringList, settings);
        QTemporaryDir dir;
        const QString a = makeFile(dir.path(), QStringLiteral("a.mpg"), 1000);
        const QString b = makeFile(dir.path(), QStringLiteral("b.jpg"), 24);

        DeployBuildInput in;
        in.mode = DeployMode::Playlist;
        in.kipra = kipra;
        in.lurna = lurna;
        in.editorPlaylistName = QStringLiteral("newpll1.pll");
        // a.mpg is listed twice but is expected to appear once, after b.jpg, in line with a later
        // entry replacing an earlier one.
        in.trackPaths = { a, b, a };
        in.scheduleApplied = true; // not on the Schedule page: no SCHEDULE.INI
        // All setting flags are on, so only the kipra and lurna choices decide which settings
        // files appear.
        in.usbApplied = in.getDatalog = in.virizuApplied = true;
        const DeployBuild build = buildDeployList(in);
        QCOMPARE(names(build.rows),
            QStringList({ "DEFAULT.PRJ", "BARCODE.INI", "NEWPLL1.PLL", "b.jpg", "a.mpg" }) + settings);
        // GETLOG.INI and UPDATE.INI are listed but are expected not to be uploaded.
        QStringList upload = settings;
        upload.removeAll(QStringLiteral("GETLOG.INI"));
        upload.removeAll(QStringLiteral("UPDATE.INI"));
        QCOMPARE(names(build.rows, true),
            QStringList({ "DEFAULT.PRJ", "BARCODE.INI", "NEWPLL1.PLL", "b.jpg", "a.mpg" }) + upload);
        // 1000 + 24 = 1024: a.mpg is counted once although it was given twice.
        QCOMPARE(build.totalSize, 1024.0);
    }

    // Schedule mode: each playlist row is followed by its tracks, with a track that is met again
    // moved to its latest position.
    void scheduleBuild()
    {
        QTemporaryDir dir;
        const QString projectFolder = dir.path() + QStringLiteral("/PRJ/Shop");
        const QString projectFile = projectFolder + QStringLiteral("/Shop.prj");
        const QString x = makeFile(dir.path() + QStringLiteral("/media"), QStringLiteral("x.mpg"), 100);
        const QString y = makeFile(dir.path() + QStringLiteral("/media"), QStringLiteral("y.mpg"), 200);
        QDir().mkpath(projectFolder);
        // Day.pll moved beside the project after it was saved; Gone.pll is nowhere; Night.pll
        // is damaged after its first track.
        const QString day = deploytest::playlistFile(projectFolder + QStringLiteral("/Day.pll"), { x, y });
        const QString night = deploytest::playlistFile(dir.path() + QStringLiteral("/Night.pll"), { y, x });
        QVERIFY(!day.isEmpty() && !night.isEmpty());
        QVERIFY(deploytest::damage(night));
        // Locked.pll is there but cannot be read (as a user without the right reads it).
        const QString locked = deploytest::playlistFile(dir.path() + QStringLiteral("/Locked.pll"), { x });
        // Without any permissions root could still read the file, hence the user switch below.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
        // Run as root, the build reads as another user who owns the files.
        const uid_t other = 65534;
        // Under root the whole tree is handed to the other user, including the temporary folder
        // itself so that user can enter it, and access checks then meet the emptied permissions.
        if (::geteuid() == 0) {
            QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                QDirIterator::Subdirectories);
            QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), other, other) == 0);
            while (it.hasNext())
                QVERIFY(::chown(QFile::encodeName(it.next()).constData(), other, other) == 0);
        }
        // While this object lives, file access checks run as the other user; setfsuid returns the
        // previous id, and -1 marks that nothing needs restoring when not run as root.
        struct NotRoot
        {
            int saved = ::geteuid() == 0 ? ::setfsuid(other) : -1;
            ~NotRoot()
            {
                if (saved >= 0)
                    ::setfsuid(saved);
            }
        };

        DeployBuildInput in;
        in.mode = DeployMode::Schedule;
        in.playlists = { { "Day.pll", dir.path() + QStringLiteral("/old/Day.pll") },
            { "Gone.pll", "/nowhere/Gone.pll" }, { "Night.pll", night }, { "Locked.pll", locked } };
        in.projectFilePath = projectFile;
        in.schedulePage = true;
        in.scheduleApplied = true;
        // The lambda limits the user switch to the build itself, so the checks that follow run
        // with the normal user again.
        const DeployBuild build = [&] {
            const NotRoot user;
            return buildDeployList(in);
        }();
        // y.mpg comes after NIGHT.PLL because Night's first track takes over Day's copy; Night's
        // x.mpg is never read because the file is damaged after that track.
        QCOMPARE(names(build.rows),
            (QStringList { "DEFAULT.PRJ", "BARCODE.INI", "DAY.PLL", "x.mpg", "GONE.PLL", "NIGHT.PLL", "y.mpg",
                "LOCKED.PLL", "SCHEDULE.INI" }));
        QCOMPARE(build.rows.at(2).path, day);
        // A playlist found nowhere keeps only its name; every other cell is empty.
        QCOMPARE(build.rows.at(4).cells(), (QStringList { "GONE.PLL", "", "", "", "" }));
        QCOMPARE(build.rows.at(5).path, QString()); // a damaged file is not copied
        QCOMPARE(build.rows.at(7).path, QString());
        // Messages follow the playlist order: the missing, the damaged and the unreadable
        // playlist.
        QCOMPARE(build.messages,
            (QStringList { pll::missingMessage(QStringLiteral("Gone.pll")), pll::notPlaylistMessage(),
                "The playlist file ( Locked.pll ) cannot be read: Permission denied" }));
        // Day.pll plus x.mpg (100) and y.mpg (200); the playlists that are not copied add nothing.
        QCOMPARE(build.totalSize, double(QFileInfo(day).size()) + 300);

        // A looker that answers for each playlist's tracks at once, asked under project
        // lookup, gives the same list.
        QList<TrackFileAsk> asked;
        // The hook gets one batch of asks per playlist and must return one look per ask in the
        // same order; here each ask is passed to lookForTrackFile.
        in.lookForTrackFiles = [&asked](const QList<TrackFileAsk> &asks) {
            asked += asks;
            QList<TrackFileLook> looks;
            for (const TrackFileAsk &ask : asks)
                looks.append(lookForTrackFile(ask.storedPath, ask.projectFolder));
            return looks;
        };
        const DeployBuild looked = [&] {
            const NotRoot user;
            return buildDeployList(in);
        }();
        const auto cellsOf = [](const QList<DeployRow> &rows) {
            QList<QStringList> cells;
            for (const DeployRow &row : rows)
                cells.append(row.cells());
            return cells;
        };
        QCOMPARE(cellsOf(looked.rows), cellsOf(build.rows));
        QCOMPARE(looked.messages, build.messages);
        QCOMPARE(asked.size(), 3); // Day's two tracks, Night's one before the fault
        // Each ask carries the project folder, since the build runs with a project file set.
        for (const TrackFileAsk &ask : std::as_const(asked))
            QCOMPARE(ask.projectFolder, projectFolder);
    }

    // A step's kind in the table below; a generated file by its writer.
    static int written(GeneratedKind kind) { return 100 + int(kind); }
    // A Generated step is compared by the file it writes; any other step by its kind alone.
    static int kindOf(const DeployStep &step)
    {
        return step.kind == DeployStep::Generated ? written(step.generated) : int(step.kind);
    }

    // Each row plans a single name and path under the root /card, with newpll1.pll as the editor's
    // playlist.
    void plan_data()
    {
        QTest::addColumn<bool>("kipra");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("cells"); // name, path
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target"); // relative to the root

        const int playlist = int(DeployMode::Playlist), schedule = int(DeployMode::Schedule);
        // With kipra a copied medium goes to the root, otherwise under /media.
        QTest::newRow("media, kipra") << true << playlist << QStringList { "a b.mpg", "/m/a b.mpg" }
                                      << int(DeployStep::Copy) << "/a b.mpg";
        // The spaces around the name are dropped from the target.
        QTest::newRow("media") << false << playlist << QStringList { " a.mpg ", "/m/a.mpg" }
                               << int(DeployStep::Copy) << "/media/a.mpg";
        // The project name matches in any letter case and is written fresh even though the row has
        // a path.
        QTest::newRow("project with a path") << false << schedule << QStringList { "default.prj", "/x" }
                                             << written(GeneratedKind::Project) << "/media/DEFAULT.PRJ";
        QTest::newRow("barcode") << true << playlist << QStringList { "BARCODE.INI", "" }
                                 << written(GeneratedKind::Barcode) << "/BARCODE.INI";
        QTest::newRow("editor's playlist") << false << playlist << QStringList { "NEWPLL1.PLL", "" }
                                           << written(GeneratedKind::Playlist) << "/media/NEWPLL1.PLL";
        // In playlist mode only the editor's playlist is written; another playlist without a path
        // is Missing.
        QTest::newRow("another playlist")
            << false << playlist << QStringList { "OTHER.PLL", "" } << int(DeployStep::Missing) << "";
        // In schedule mode even the editor's playlist name, without a path, is Missing.
        QTest::newRow("unread project playlist")
            << false << schedule << QStringList { "NEWPLL1.PLL", "" } << int(DeployStep::Missing) << "";
        QTest::newRow("stored project playlist")
            << false << schedule << QStringList { "DAY.PLL", "/p/Day.pll" } << int(DeployStep::Copy)
            << "/media/DAY.PLL";
        QTest::newRow("schedule") << false << schedule << QStringList { "SCHEDULE.INI", "" }
                                  << written(GeneratedKind::Schedule) << "/media/SCHEDULE.INI";
        QTest::newRow("update") << false << schedule << QStringList { "UPDATE.INI", "" }
                                << written(GeneratedKind::Update) << "/UPDATE.INI";
        // The name matches in any letter case, and the target uses upper case.
        QTest::newRow("getlog") << false << schedule << QStringList { "getlog.ini", "" }
                                << written(GeneratedKind::Getlog) << "/GETLOG.INI";
        // With kipra UPDATE.INI is passed over and gets no target.
        QTest::newRow("update, kipra")
            << true << schedule << QStringList { "UPDATE.INI", "" } << int(DeployStep::PassedOver) << "";
        QTest::newRow("virizu") << false << schedule << QStringList { "VIRIZU.INI", "" }
                                << written(GeneratedKind::Virizu) << "/media/VIRIZU.INI";
        // A name that carries a missing-file reason plans as Missing.
        QTest::newRow("missing file") << false << schedule << QStringList { "x.mpg - file missing", "" }
                                      << int(DeployStep::Missing) << "";
        // A name with a path part, or "..", is refused so no target can leave the root.
        QTest::newRow("path in a name")
            << false << schedule << QStringList { "../x.mpg", "/m/x.mpg" } << int(DeployStep::Refused) << "";
        QTest::newRow("dot dot") << false << schedule << QStringList { "..", "/m" }
                                 << int(DeployStep::Refused) << "";
    }
    void plan()
    {
        QFETCH(bool, kipra);
        QFETCH(int, mode);
        QFETCH(QStringList, cells);
        QFETCH(int, kind);
        QFETCH(QString, target);
        DeployPlanInput in;
        in.root = QStringLiteral("/card");
        in.kipra = kipra;
        in.mode = DeployMode(mode);
        in.editorPlaylistName = QStringLiteral("newpll1.pll");
        // The row's cells in order are name, size, date, path and bytes; only the name and path
        // are filled.
        in.rows = { { cells.at(0), {}, {}, cells.at(1), {} } };
        const QList<DeployStep> steps = planDeployment(in);
        QCOMPARE(steps.size(), 1);
        QCOMPARE(kindOf(steps.at(0)), kind);
        // An empty target in the table stands for a step with no target at all.
        QCOMPARE(steps.at(0).target, target.isEmpty() ? QString() : QStringLiteral("/card") + target);
        // The source is the row's path for every kind of step, refused and generated ones
        // included.
        QCOMPARE(steps.at(0).source, cells.at(1));
    }
};

MARLOW2_TEST_MAIN(TestDeployList)
#include "tst_deploylist.moc"
