/*
 * Tests two pieces: a runner that runs a media-info tool on one file path and answers through
 * reportReady or failed, and a folder lister that sends a folder's entries in batches through
 * entriesFound, then finished or cannotOpen. Most runner tests use setProgram to point the runner
 * at a small shell script written into a temporary folder, so the arguments, timing and
 * supersession can be checked without mediainfo. Only the first test runs the real tool, on a
 * generated clip, and it is skipped when mediainfo or GStreamer is missing. Each test makes its
 * own runner or lister and waits on signal spies, because both answer asynchronously.
 */
#include "core/folderlister.h"
#include "media/mediainforunner.h"
#include "media/mediareport.h"
#include "mediafixtures.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace marlow2;
using namespace marlow2::media;

namespace {

// A stand-in for the tool: a shell script (the test's own, not the program's way of
// running the tool).
QString writeScript(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    // The script lives inside the temporary folder, so it is removed with it.
    const QString path = dir.filePath(name);
    QFile f(path);
    // An empty path tells the caller that the file could not be created.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The body is appended as given, so it must end with its own newline; the first line makes
    // /bin/sh run the file.
    f.write("#!/bin/sh\n" + body);
    f.close();
    // Without the owner's execute bit the runner could not start the script.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void touch(const QString &path, const QByteArray &data = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // QVERIFY in a helper returns only from the helper and records the failure; the QFile
    // destructor closes the file, so the data is on disk before the lister reads it.
    f.write(data);
}

} // namespace

class TestMediaTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportOfARealClip()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mediainfo")).isEmpty())
            QSKIP("mediainfo is not installed");
        if (!test::haveGstreamer())
            QSKIP("gst-launch-1.0 is not installed");
        QTemporaryDir dir;
        const QString made = test::makeClip(dir.path(), QStringLiteral("clip.avi"), 320, 180);
        QVERIFY(!made.isEmpty());
        // A name that a shell would take apart.
        const QString path = dir.filePath(QStringLiteral("my clip (1) & 'x' $HOME `id` \\ \"q\".avi"));
        QVERIFY(QFile::rename(made, path));

        MediaInfoRunner runner;
        QSignalSpy ready(&runner, &MediaInfoRunner::reportReady);
        QSignalSpy failed(&runner, &MediaInfoRunner::failed);
        runner.request(path);
        QVERIFY(ready.wait(20000));
        QCOMPARE(failed.count(), 0);
        // reportReady carries the requested path first and the tool's output bytes second.
        QCOMPARE(ready.at(0).at(0).toString(), path);
        const QList<ReportRow> rows = parseMediaReport(ready.at(0).at(1).toByteArray());
        const QStringList sections = reportSections(rows);
        QVERIFY2(sections.contains(QStringLiteral("General")) && sections.contains(QStringLiteral("Video")),
            qPrintable(sections.join(QLatin1Char(','))));
        // The parsed value keeps its leading colon, so a match needs a row labelled Width whose
        // value is exactly ": 320 pixels".
        bool width = false;
        for (const ReportRow &row : rows)
            width = width
                || (row.label.trimmed() == QStringLiteral("Width")
                    && row.value == QStringLiteral(": 320 pixels"));
        QVERIFY(width);
    }

    void pathIsOneUnchangedArgument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << QStringLiteral("a  b.mov");
        QTest::newRow("quotes") << QStringLiteral("it's \"so\".mov");
        QTest::newRow("shell") << QStringLiteral("$(touch pwned) `id` ; & | > x.mov");
        QTest::newRow("backslash") << QStringLiteral("a\\ b\\.mov");
        QTest::newRow("newline") << QStringLiteral("a\nb.mov");
        // The path is prefixed with the folder, so the argument is "<dir>/-h"; it must arrive
        // unchanged and not be read as an option.
        QTest::newRow("dash") << QStringLiteral("-h");
    }
    void pathIsOneUnchangedArgument()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The script prints the argument count and the first argument joined by '|'. For the
        // blanks row the output must be "1|<dir>/a  b.mov": any splitting changes the count, and
        // any quoting or escaping changes the text.
        const QString tool = writeScript(dir, QStringLiteral("tool"), "printf '%s|%s' \"$#\" \"$1\"\n");
        MediaInfoRunner runner;
        runner.setProgram(tool);
        QSignalSpy ready(&runner, &MediaInfoRunner::reportReady);
        const QString path = dir.path() + QLatin1Char('/') + name;
        runner.request(path);
        QVERIFY(ready.wait(10000));
        QCOMPARE(QString::fromUtf8(ready.at(0).at(1).toByteArray()), QStringLiteral("1|") + path);
        // Only the shell row's name could create this file, and only if it were run as a command.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    }

    void relativePathIsNotRun()
    {
        QTemporaryDir dir;
        // $0 is the script's own path, so "<tool>.ran" appears only if the script is ever started.
        const QString tool = writeScript(dir, QStringLiteral("tool"), "touch \"$0.ran\"\n");
        MediaInfoRunner runner;
        runner.setProgram(tool);
        QSignalSpy ready(&runner, &MediaInfoRunner::reportReady);
        QSignalSpy failed(&runner, &MediaInfoRunner::failed);
        // "--help" is not an absolute path, so it is refused before any process starts.
        runner.request(QStringLiteral("--help"));
        QVERIFY(failed.wait(5000));
        QCOMPARE(ready.count(), 0);
        QVERIFY(!QFile::exists(tool + QStringLiteral(".ran")));
    }

    // A path refused is told from the event loop, so a request or a cancel that comes first
    // drops it: only the latest request is answered.
    void refusalSupersededIsNotTold()
    {
        QTemporaryDir dir;
        const QString tool = writeScript(dir, QStringLiteral("tool"), "printf 'report of %s' \"$1\"\n");
        MediaInfoRunner runner;
        runner.setProgram(tool);
        QSignalSpy ready(&runner, &MediaInfoRunner::reportReady);
        QSignalSpy failed(&runner, &MediaInfoRunner::failed);
        // The refusal is posted to the event loop, so the cancel that follows drops it before
        // processEvents can deliver it.
        runner.request(QStringLiteral("relative.mov"));
        runner.cancel();
        QCoreApplication::processEvents();
        QCOMPARE(failed.count(), 0);
        // This second refusal is also superseded, this time by the absolute request on the next
        // line, which alone gets an answer.
        runner.request(QStringLiteral("relative.mov"));
        runner.request(QStringLiteral("/x.mov"));
        QVERIFY(ready.wait(10000));
        QCOMPARE(ready.at(0).at(0).toString(), QStringLiteral("/x.mov"));
        QCOMPARE(failed.count(), 0);
    }

    void newRequestSupersedesRunningOne()
    {
        QTemporaryDir dir;
        const QString tool = writeScript(dir, QStringLiteral("tool"),
            "case \"$1\" in *slow*) sleep 1 ;; esac\nprintf 'report of %s' \"$1\"\n");
        MediaInfoRunner runner;
        runner.setProgram(tool);
        QSignalSpy ready(&runner, &MediaInfoRunner::reportReady);
        QSignalSpy failed(&runner, &MediaInfoRunner::failed);
        runner.request(QStringLiteral("/slow.mov"));
        // This gives the slow process time to start, so isRunning proves the next request
        // supersedes a running one.
        QTest::qWait(100);
        QVERIFY(runner.isRunning());
        runner.request(QStringLiteral("/fast.mov"));
        QVERIFY(ready.wait(10000));
        // At 1500 ms the one-second sleep has ended, so a second reportReady would have arrived if
        // the slow run were still answered.
        QTest::qWait(1500); // the slow one would have answered by now
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toString(), QStringLiteral("/fast.mov"));
        QCOMPARE(ready.at(0).at(1).toByteArray(), QByteArray("report of /fast.mov"));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!runner.isRunning());
    }

    void hungToolIsEnded()
    {
        QTemporaryDir dir;
        // exec replaces the shell with sleep, so ending the process ends the sleep too; the early
        // "partial" output alone does not count as a report.
        const QString tool = writeScript(dir, QStringLiteral("tool"), "echo partial\nexec sleep 30\n");
        MediaInfoRunner runner;
        runner.setProgram(tool);
        // Given the 10-second wait below, the failure must come from this timeout and not from the
        // script ending after 30 seconds.
        runner.setTimeout(300);
        QSignalSpy ready(&runner, &MediaInfoRunner::reportReady);
        QSignalSpy failed(&runner, &MediaInfoRunner::failed);
        runner.request(QStringLiteral("/x.mov"));
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("/x.mov"));
        QCOMPARE(ready.count(), 0);
        QVERIFY(!runner.isRunning());
    }

    void missingToolFails()
    {
        MediaInfoRunner runner;
        // A program that cannot be started ends in failed, with no report.
        runner.setProgram(QStringLiteral("/nonexistent/mediainfo"));
        QSignalSpy ready(&runner, &MediaInfoRunner::reportReady);
        QSignalSpy failed(&runner, &MediaInfoRunner::failed);
        runner.request(QStringLiteral("/x.mov"));
        QVERIFY(failed.wait(5000));
        QCOMPARE(ready.count(), 0);
    }

    // Entries come in name order whatever the folder's own: case ignored, numbers by their
    // value, folders among the files (a name ending in "/" is made a folder).
    void listerListsInNameOrder_data()
    {
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("numbers by value")
            << QStringList { "T3", "T10", "T2", "V1", "T1" } << QStringList { "T1", "T2", "T3", "T10", "V1" };
        QTest::newRow("case ignored")
            << QStringList { "b.mov", "C.mov", "a.mov", "D.mov" }
            << QStringList { "a.mov", "b.mov", "C.mov", "D.mov" };
        QTest::newRow("number inside a name")
            << QStringList { "clip 10 end.mov", "clip 9 end.mov", "clip 100.mov", "Clip 9 a.mov" }
            << QStringList { "Clip 9 a.mov", "clip 9 end.mov", "clip 10 end.mov", "clip 100.mov" };
        // Folders sort among files by name: B falls between a.mov and c.mov, and D2 comes before
        // D10.
        QTest::newRow("folders among files")
            << QStringList { "c.mov", "B/", "a.mov", "D2/", "D10/" }
            << QStringList { "a.mov", "B", "c.mov", "D2", "D10" };
        // x.mov and X.mov are equal when case is ignored; the expected order puts the upper-case
        // name first.
        QTest::newRow("names equal but for case")
            << QStringList { "x.mov", "X.mov", "w.mov" } << QStringList { "w.mov", "X.mov", "x.mov" };
    }
    void listerListsInNameOrder()
    {
        QFETCH(QStringList, made);
        QFETCH(const QStringList, listed);
        QTemporaryDir dir;
        for (const QString &name : std::as_const(made)) {
            // A trailing '/' marks a folder, and chopped(1) strips it before mkdir.
            if (name.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(dir.path()).mkdir(name.chopped(1)));
            else
                touch(dir.filePath(name));
        }
        FolderLister lister;
        lister.setSliceTime(0); // one entry per batch: the order holds across batches
        QSignalSpy batches(&lister, &FolderLister::entriesFound);
        QSignalSpy finished(&lister, &FolderLister::finished);
        lister.start(dir.path());
        QVERIFY(finished.wait(5000));
        QStringList names;
        // The batches are joined in the order they were emitted, so the order is checked across
        // batch boundaries.
        for (const auto &args : batches) {
            for (const FolderEntry &e : args.at(0).value<QList<FolderEntry>>())
                names << e.name;
        }
        QCOMPARE(names, listed);
    }

    void listerSkipsHiddenEntries()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".hiddenDir")));
        touch(dir.filePath(QStringLiteral("a.mov")), QByteArray(1500, 'x'));
        touch(dir.filePath(QStringLiteral(".hidden")));
        touch(dir.filePath(QStringLiteral("b c.jpg")));
        // A link to a folder counts as a folder; the link to the missing "gone" is still listed.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("linkToSub"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("linkToNothing"))));

        FolderLister lister;
        QSignalSpy batches(&lister, &FolderLister::entriesFound);
        QSignalSpy finished(&lister, &FolderLister::finished);
        lister.start(dir.path());
        QVERIFY(finished.wait(5000));
        QList<FolderEntry> entries;
        for (const auto &args : batches)
            entries += args.at(0).value<QList<FolderEntry>>();
        QStringList names;
        for (const FolderEntry &e : entries)
            names << e.name;
        // ".hidden" and ".hiddenDir" are left out; both links are listed by their own names.
        QCOMPARE(names, (QStringList { "a.mov", "b c.jpg", "linkToNothing", "linkToSub", "sub" }));
        for (const FolderEntry &e : entries) {
            QCOMPARE(e.path, dir.filePath(e.name));
            // answering is expected true for every entry, including the dangling link.
            QVERIFY(e.answering);
            QCOMPARE(e.isFolder, e.name == QStringLiteral("sub") || e.name == QStringLiteral("linkToSub"));
            if (e.name == QStringLiteral("a.mov"))
                QCOMPARE(e.size, qint64(1500));
            // The dangling link is the only entry whose modified time is not checked.
            if (e.name != QStringLiteral("linkToNothing"))
                QVERIFY(e.modified.isValid());
        }
    }

    void listerDeliversInBatchesAndCanBeRestarted()
    {
        QTemporaryDir dir;
        // With a slice time of 0 these 50 files would need up to 50 batches, so the listing is
        // still running after the first batch.
        for (int i = 0; i < 50; ++i)
            touch(dir.filePath(QStringLiteral("f%1").arg(i)));
        QTemporaryDir other;
        touch(other.filePath(QStringLiteral("only")));

        FolderLister lister;
        lister.setSliceTime(0); // one entry per batch
        QSignalSpy batches(&lister, &FolderLister::entriesFound);
        QSignalSpy finished(&lister, &FolderLister::finished);
        lister.start(dir.path());
        QVERIFY(batches.wait(5000));
        QVERIFY(lister.isRunning());
        // Starting again on another folder ends the first listing, and finished is emitted once,
        // for the second.
        lister.start(other.path()); // ends the first listing
        QVERIFY(finished.wait(5000));
        // The short wait lets any late finished from the first listing arrive before the count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        const auto last = batches.last().at(0).value<QList<FolderEntry>>();
        QCOMPARE(last.size(), 1);
        QCOMPARE(last.at(0).name, QStringLiteral("only"));
        // Fewer than 50 batches shows that the first listing was cut short.
        QVERIFY(batches.count() < 50);

        QVERIFY(!FolderLister::canOpen(dir.filePath(QStringLiteral("missing"))));
        // canOpen is false both for a missing path and for a regular file.
        QVERIFY(!FolderLister::canOpen(dir.filePath(QStringLiteral("f1"))));
        QSignalSpy cannotOpen(&lister, &FolderLister::cannotOpen);
        // A missing folder gives cannotOpen and leaves the lister idle.
        lister.start(dir.filePath(QStringLiteral("missing")));
        QVERIFY(cannotOpen.wait(5000));
        QVERIFY(!lister.isRunning());
    }
};

MARLOW2_TEST_MAIN(TestMediaTool)
#include "tst_mediatool.moc"
