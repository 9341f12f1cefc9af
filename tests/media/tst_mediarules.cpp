/*
 * Checks the media module's rules without a window: number, size, date, aspect, resolution and
 * duration texts, the preview fit, the parsing of a media report, whether a file is on this
 * computer's own disk, the read-ahead of a file by its own thread, and the places' folders and
 * mounted volumes. Most tests are table-driven: each _data slot gives rows, and the slot of the
 * same name compares the function's answer with the row's expected value exactly. The read-ahead
 * tests write a temporary file with a patterned content, hand a duplicated descriptor to
 * media::ReadAhead, and compare every copy with the bytes written.
 */
#include "core/filetexts.h"
#include "media/mediareport.h"
#include "media/mediatexts.h"
#include "media/places.h"
#include "media/readahead.h"
#include "readvolumes.h"
#include "testmain.h"

#include <QDir>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <cmath>
#include <limits>

#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace marlow2;
using namespace marlow2::media;

class TestMediaRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Trunc cuts digits off rather than rounding: 2.99999 to two digits gives 2.99, not 3.00, and
    // 1023.999 to none gives 1023. Trailing zeros are dropped, so 42.0 gives 42 and 1.5 with two
    // digits gives 1.5.
    void trunc_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5,0") << 1.5 << 0 << QStringLiteral("1");
        QTest::newRow("1.5,2") << 1.5 << 2 << QStringLiteral("1.5");
        QTest::newRow("1023.999,0") << 1023.999 << 0 << QStringLiteral("1023");
        QTest::newRow("3.14159,2") << 3.14159 << 2 << QStringLiteral("3.14");
        QTest::newRow("no carry") << 2.99999 << 2 << QStringLiteral("2.99");
        QTest::newRow("whole") << 42.0 << 2 << QStringLiteral("42");
    }
    void trunc()
    {
        QFETCH(double, x);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(Trunc(x, digits), text);
    }

    // Units step at powers of 1024. KB is cut to whole numbers, so 1048575 bytes (1023.999 KB)
    // reads 1023 KB. MB is cut to two decimals: 5000000 / 1048576 = 4.768 gives 4.76 MB. GB is the
    // largest unit and keeps four decimals: 5e12 / 1073741824 = 4656.61287 gives 4656.6128 GB. One
    // byte still reads "1 bytes".
    void sizeText_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << QStringLiteral("0 bytes");
        QTest::newRow("1") << 1.0 << QStringLiteral("1 bytes");
        QTest::newRow("512") << 512.0 << QStringLiteral("512 bytes");
        QTest::newRow("1023") << 1023.0 << QStringLiteral("1023 bytes");
        QTest::newRow("1024") << 1024.0 << QStringLiteral("1 KB");
        QTest::newRow("1023.5 KB") << 1023.5 * 1024 << QStringLiteral("1023 KB");
        QTest::newRow("1048575") << 1048575.0 << QStringLiteral("1023 KB");
        QTest::newRow("1048576") << 1048576.0 << QStringLiteral("1 MB");
        QTest::newRow("1.5 MB") << 1.5 * 1048576 << QStringLiteral("1.5 MB");
        QTest::newRow("5000000") << 5000000.0 << QStringLiteral("4.76 MB");
        QTest::newRow("just below GB") << 1073741823.0 << QStringLiteral("1023.99 MB");
        QTest::newRow("1073741824") << 1073741824.0 << QStringLiteral("1 GB");
        QTest::newRow("1.5 GB") << 1.5 * 1073741824 << QStringLiteral("1.5 GB");
        QTest::newRow("5 TB") << 5e12 << QStringLiteral("4656.6128 GB");
    }
    void sizeText()
    {
        QFETCH(double, bytes);
        QFETCH(QString, text);
        QCOMPARE(sizeCount(bytes), text);
    }

    // Today and Yesterday follow the calendar day, not the last 24 hours. One second after
    // midnight is still Today, and the last second of the day before is Yesterday, also across a
    // year's end. Every other time, including future ones, is written out in full, and an invalid
    // time gives an empty text.
    void dates_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<QString>("text");
        const QDateTime now(QDate(2024, 5, 10), QTime(9, 30, 0));
        const QDateTime newYear(QDate(2024, 1, 1), QTime(0, 5, 0));
        QTest::newRow("today") << now << QDateTime(QDate(2024, 5, 10), QTime(0, 0, 1))
                               << QStringLiteral("Today");
        QTest::newRow("later today") << now << QDateTime(QDate(2024, 5, 10), QTime(23, 0, 0))
                                     << QStringLiteral("Today");
        QTest::newRow("yesterday") << now << QDateTime(QDate(2024, 5, 9), QTime(23, 59, 59))
                                   << QStringLiteral("Yesterday");
        QTest::newRow("new year's eve")
            << newYear << QDateTime(QDate(2023, 12, 31), QTime(12, 0, 0)) << QStringLiteral("Yesterday");
        QTest::newRow("two days") << now << QDateTime(QDate(2024, 5, 8), QTime(8, 7, 6))
                                  << QStringLiteral("2024-05-08 08:07:06");
        QTest::newRow("a year ago") << now << QDateTime(QDate(2023, 5, 10), QTime(9, 30, 0))
                                    << QStringLiteral("2023-05-10 09:30:00");
        QTest::newRow("a year and a day")
            << now << QDateTime(QDate(2023, 5, 9), QTime(1, 2, 3)) << QStringLiteral("2023-05-09 01:02:03");
        QTest::newRow("tomorrow") << now << QDateTime(QDate(2024, 5, 11), QTime(1, 0, 0))
                                  << QStringLiteral("2024-05-11 01:00:00");
        QTest::newRow("unreadable") << now << QDateTime() << QString();
    }
    void dates()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, modified);
        QFETCH(QString, text);
        QCOMPARE(dateText(modified, now), text);
    }

    void aspectClasses_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("fromTracks");
        QTest::addColumn<QString>("fromBrowser");
        // Rows give a width and a height, which the test turns into height / width, for example
        // 1080 / 1920 = 0.5625.
        auto row = [](const char *name, int w, int h, const char *tracks, const char *browser) {
            QTest::newRow(name) << w << h << QStringLiteral("Aspect Ratio: ") + QLatin1String(tracks)
                                << QStringLiteral("Aspect Ratio: ") + QLatin1String(browser);
        };
        row("1920x1080", 1920, 1080, "16:9", "16:9");
        // 0.625 is the only ratio the two sources name differently: 8:5 for the track list, 16:10
        // for the browser.
        row("1920x1200", 1920, 1200, "8:5", "16:10");
        row("720x480 (2/3)", 720, 480, "3:2", "3:2");
        row("640x480", 640, 480, "4:3", "4:3");
        row("720x576", 720, 576, "5:4", "5:4");
        row("1024x960", 1024, 960, "16:15", "16:15");
        // A square, a portrait, or a zero side (which gives 0/0 = NaN, 100/0 = infinity, or 0) has
        // no class.
        row("1000x1000", 1000, 1000, "Unknown", "Unknown");
        row("1080x1920", 1080, 1920, "Unknown", "Unknown");
        row("0x0", 0, 0, "Unknown", "Unknown");
        row("0x100", 0, 100, "Unknown", "Unknown");
        row("100x0", 100, 0, "Unknown", "Unknown");
        row("1000x800 (0.8)", 1000, 800, "5:4", "5:4");
        // 1001 / 1600 = 0.6256 lies just above 0.625, and it is no longer 8:5 but 3:2.
        row("1600x1001", 1600, 1001, "3:2", "3:2");
    }
    void aspectClasses()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, fromTracks);
        QFETCH(QString, fromBrowser);
        const double ratio = double(height) / double(width);
        QCOMPARE(aspectClassText(ratio, PreviewSource::TrackList), fromTracks);
        QCOMPARE(aspectClassText(ratio, PreviewSource::FileBrowser), fromBrowser);
    }

    void resolutionAndDuration()
    {
        QCOMPARE(resolutionText(1920, 1080), QStringLiteral("Resolution ( W x H ): 1920 x 1080 pixels"));
        QCOMPARE(resolutionText(0, 0), QStringLiteral("Resolution ( W x H ): 0 x 0 pixels"));
        // durationText takes milliseconds and drops the remainder: 3725 s is 1 h 2 m 5 s, and
        // 59999 ms reads 59 s.
        QCOMPARE(durationText(3725 * 1000), QStringLiteral("Duration: 1h:2m:5s"));
        QCOMPARE(durationText(0), QStringLiteral("Duration: 0h:0m:0s"));
        // 90061 s is 25 h 1 m 1 s, but it reads 1h:1m:1s: whole days are dropped from the hours.
        QCOMPARE(durationText(90061 * 1000), QStringLiteral("Duration: 1h:1m:1s"));
        QCOMPARE(durationText(59999), QStringLiteral("Duration: 0h:0m:59s"));
        // A negative duration reads as zero.
        QCOMPARE(durationText(-5), QStringLiteral("Duration: 0h:0m:0s"));
    }

    void fit_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("size");
        const QSize before(123, 45);
        QTest::newRow("16:9 at 1000x600") << QSize(1000, 600) << 0.5625 << QSize(365, 220);
        QTest::newRow("16:9 at 1000x1000") << QSize(1000, 1000) << 0.5625 << QSize(377, 227);
        QTest::newRow("16:10 at 1000x600") << QSize(1000, 600) << 0.625 << QSize(330, 220);
        QTest::newRow("16:10 at 1400x1000") << QSize(1400, 1000) << 0.625 << QSize(777, 516);
        QTest::newRow("portrait at 1000x600") << QSize(1000, 600) << 1920.0 / 1080.0 << QSize(121, 220);
        QTest::newRow("portrait at 1000x2000") << QSize(1000, 2000) << 1920.0 / 1080.0 << QSize(377, 685);
        // A ratio that is infinite, zero or NaN gives back the size that was passed in, 123 x 45,
        // unchanged.
        QTest::newRow("zero width") << QSize(1000, 600) << std::numeric_limits<double>::infinity() << before;
        QTest::newRow("zero height") << QSize(1000, 600) << 0.0 << before;
        QTest::newRow("zero size") << QSize(1000, 600) << std::nan("") << before;
    }
    void fit()
    {
        QFETCH(QSize, window);
        QFETCH(double, ratio);
        QFETCH(QSize, size);
        QCOMPARE(previewFit(window, ratio, QSize(123, 45)), size);
    }

    void reportRows()
    {
        const QByteArray report = "General\n"
                                  "Complete name                            : /a b/c.avi\n"
                                  "Duration : 12:30:05.100\r\n"
                                  "\n"
                                  "Video\n"
                                  ":leading\n"
                                  "Caf\xc3\xa9 : ok\n";
        // Each line is split at its first colon: the key is everything before it, spaces kept, and
        // the value runs from the colon on, so the time's own colons stay in the value. A trailing
        // carriage return is dropped, a line starting with a colon has no key, and the bytes are
        // read as UTF-8.
        const QList<ReportRow> rows = parseMediaReport(report);
        const QList<ReportRow> expected {
            { QString(), QStringLiteral("General") },
            { QStringLiteral("Complete name                            "), QStringLiteral(": /a b/c.avi") },
            { QStringLiteral("Duration "), QStringLiteral(": 12:30:05.100") },
            { QString(), QString() },
            { QString(), QStringLiteral("Video") },
            { QString(), QStringLiteral(":leading") },
            { QStringLiteral("Café "), QStringLiteral(": ok") },
        };
        QCOMPARE(rows, expected);
        // Only General and Video count as sections: the keyless ":leading" row does not.
        QCOMPARE(reportSections(rows), (QStringList { QStringLiteral("General"), QStringLiteral("Video") }));
        QVERIFY(parseMediaReport(QByteArray()).isEmpty());
        // Text without a final newline still makes one row, and a lone newline makes one empty
        // row.
        QCOMPARE(parseMediaReport("no end").size(), 1);
        QCOMPARE(parseMediaReport("\n").size(), 1);
    }

    // A movie is read in place only from this computer's own disk (here the temporary
    // folder's, or memory's); a file of the kernel's own file systems is not on it.
    void ownDiskIsToldByTheFileSystem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("own");
        QTest::newRow("temporary folder") << QString() << true;
        QTest::newRow("memory") << QStringLiteral("/dev/shm") << true;
        QTest::newRow("kernel") << QStringLiteral("/proc/self/status") << false;
        QTest::newRow("devices") << QStringLiteral("/dev/null") << false;
    }
    void ownDiskIsToldByTheFileSystem()
    {
        QFETCH(QString, path);
        QFETCH(bool, own);
        QTemporaryFile file(path.isEmpty() ? QDir::tempPath() + QStringLiteral("/own-XXXXXX")
                                           : path + QStringLiteral("/own-XXXXXX"));
        int fd = -1;
        if (path.isEmpty() || QFileInfo(path).isDir()) {
            // /dev/shm is not found on every system, so that row is skipped when the file cannot
            // be made there.
            if (!file.open())
                QSKIP("no such folder here");
            // dup gives onOwnDisk a descriptor of its own, closed below, while the QTemporaryFile
            // keeps its own handle.
            fd = ::dup(file.handle());
        } else {
            fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        }
        QVERIFY(fd >= 0);
        QCOMPARE(media::onOwnDisk(fd), own);
        ::close(fd);
    }

    // A file read ahead by its thread: reads in order, a jump back and forth, and a read
    // longer than the memory held all give the file's own bytes, whole; the thread reads
    // no further ahead than the memory allows.
    void readAheadFollowsTheReader()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        // 3 MB plus 123 bytes, so the end does not fall on a 4096-byte boundary. The pattern mixes
        // each position with its 4096-byte block number, so that pieces taken from different
        // places hold different bytes.
        QByteArray bytes(3 * 1024 * 1024 + 123, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 4096) & 0xff);
        QCOMPARE(file.write(bytes), bytes.size());
        QVERIFY(file.flush());
        constexpr qint64 memory = 256 * 1024;
        // Gets its own duplicated descriptor. It is shared with the thread's lambda, which keeps
        // it alive while run() executes.
        auto ahead = std::make_shared<media::ReadAhead>(::dup(file.handle()), bytes.size(), memory);
        int error = 0;
        // Done before the thread runs, and it must stay within the 256 KB of memory.
        QVERIFY(ahead->readEnds(&error));
        QVERIFY(ahead->bytesRead() <= memory);
        std::thread reader([ahead] { ahead->run(); });
        // Ends the read-ahead and joins the thread on every way out, including when a failed
        // QCOMPARE returns early.
        const auto end = qScopeGuard([&] {
            ahead->end();
            reader.join();
        });
        // Generous waits: the point is what is read, not how soon.
        constexpr int wait = 60000;
        const auto readAt = [&](qint64 pos, qint64 length) {
            QByteArray got(length, '\0');
            const qint64 n = ahead->copy(pos, got.data(), length, wait);
            got.truncate(n);
            return got;
        };
        // 1 MB is read in order in steps of 10000 bytes. The thread may run at most one memory's
        // worth ahead of the request, so fewer than 1 MB + 256 KB may have been read in all.
        for (qint64 pos = 0; pos < 1024 * 1024; pos += 10000)
            QCOMPARE(readAt(pos, 10000), bytes.mid(pos, 10000));
        QVERIFY(ahead->bytesRead() < 1024 * 1024 + memory);
        // A request for 100 bytes starting 50 before the end returns only those 50, and a request
        // at the end returns nothing.
        QCOMPARE(readAt(bytes.size() - 50, 100), bytes.right(50)); // to the end, no further
        QCOMPARE(readAt(bytes.size(), 100), QByteArray());
        // A jump forward to 2000000, then back to 100.
        QCOMPARE(readAt(2000000, 5000), bytes.mid(2000000, 5000));
        QCOMPARE(readAt(100, 5000), bytes.mid(100, 5000));
        // 512 KB, twice the memory held, still comes back whole.
        QCOMPARE(readAt(4096, 2 * memory), bytes.mid(4096, 2 * memory));
    }

    // A read whose pieces the reader has not read (here it never runs, as a reader kept from
    // running by a busy machine) is answered whole from the system's cache of the file, which
    // holds a file just written, as the local copy of a movie.
    void readAheadMissIsAnsweredFromTheCache()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        QByteArray bytes(2 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 13 + i / 4096) & 0xff);
        QCOMPARE(file.write(bytes), bytes.size());
        QVERIFY(file.flush());
        constexpr qint64 memory = 64 * 1024;
        // run() is never called here, so the reader never fills its memory.
        media::ReadAhead ahead(::dup(file.handle()), bytes.size(), memory);
        int error = 0;
        QVERIFY(ahead.readEnds(&error));
        const qint64 readAtEnds = ahead.bytesRead();
        // readEnds reads only a little of the 2 MB file: under 100000 bytes.
        QVERIFY(readAtEnds < 100000);
        const auto readAt = [&](qint64 pos, qint64 length) {
            QByteArray got(length, '\0');
            // A wait of 0 gives the reader no time at all.
            got.truncate(ahead.copy(pos, got.data(), length, 0));
            return got;
        };
        QCOMPARE(readAt(1000000, 40000), bytes.mid(1000000, 40000));
        // Asks for 60000 bytes starting 30000 before the end, and only those last 30000 come back.
        QCOMPARE(readAt(bytes.size() - 30000, 60000), bytes.right(30000));
        QCOMPARE(ahead.bytesRead(), readAtEnds); // nothing more was read for them
    }

    void placeFolders()
    {
        const QString home = QDir::homePath();
        QCOMPARE(placeText(Place::Contents), QStringLiteral("Contents"));
        QCOMPARE(placePicture(Place::Pictures), QStringLiteral("photo.png"));
        QVERIFY(placeFolder(Place::Devices, {}).isEmpty());
        // Places map to folders under the home folder, with Movies going to Videos. Devices has no
        // folder.
        QCOMPARE(placeFolder(Place::Desktop, {}), home + QStringLiteral("/Desktop"));
        QCOMPARE(placeFolder(Place::Documents, {}), home + QStringLiteral("/Documents"));
        QCOMPARE(placeFolder(Place::Movies, {}), home + QStringLiteral("/Videos"));
        QCOMPARE(placeFolder(Place::Pictures, {}), home + QStringLiteral("/Pictures"));
        QCOMPARE(placeFolder(Place::Music, {}), home + QStringLiteral("/Music"));
        QCOMPARE(placeFolder(Place::Contents, {}), home + QStringLiteral("/Documents/Marlow2/Contents"));
        // Contents defaults to a folder under Documents, but a folder that is passed in is used as
        // it stands, blanks included.
        QCOMPARE(placeFolder(Place::Contents, QStringLiteral("/media/x y")), QStringLiteral("/media/x y"));
        // Waits up to ten seconds on the event loop. At least one mounted volume must answer, and
        // each one must be an existing folder.
        const auto volumes = test::readVolumes();
        QVERIFY(!volumes.isEmpty());
        for (const Volume &v : volumes)
            QVERIFY(QFileInfo(v.path).isDir());
    }
};

MARLOW2_TEST_MAIN(TestMediaRules)
#include "tst_mediarules.moc"
