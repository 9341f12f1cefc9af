#include "core/safefile.h"
#include "core/targetfolder.h"
#include "testmain.h"
#include "removedwhileopen.h"
#include "testmount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

using namespace marlow2;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// The temporaries folder holds, by name, sorted.
QStringList temporariesIn(const QString &folder)
{
    QStringList held;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (isTemporaryName(name))
            held << name;
    return held;
}

// The run's unfinished files, by name, each of them in folder.
QStringList namedIn(const WrittenThisRun &run, const QString &folder)
{
    QStringList named;
    for (const QString &path : run.leftBehind()) {
        if (QFileInfo(path).path() != folder)
            return { QStringLiteral("%1 is not in %2").arg(path, folder) };
        named << QFileInfo(path).fileName();
    }
    named.sort();
    return named;
}

using Op = test::TestMount::Op;

} // namespace

// The one door for what is written inside a target (core/targetfolder.h).
class TestTargetFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // "." and ".." below the folder chosen are never walked: "root/../x" would be a folder
    // beside the one chosen, reached without a look at a link.
    void walksNeitherDotNorDotDot_data()
    {
        QTest::addColumn<QString>("below");
        QTest::newRow("up and out") << QStringLiteral("../beside");
        QTest::newRow("up and back") << QStringLiteral("media/../media");
        QTest::newRow("here") << QStringLiteral("./media");
    }
    void walksNeitherDotNorDotDot()
    {
        QFETCH(QString, below);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("card"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/media")) && QDir().mkpath(dir.filePath(QStringLiteral("beside"))));
        const TargetFolder folder(root, root + u'/' + below, true);
        QVERIFY(!folder.isOpen());
        QCOMPARE(folder.opened().error, EINVAL);
    }

    // Which of the system's errors end what is written on a medium, in one list: the medium
    // gone; no later file taken (full, read-only, gone); the medium's (those, and a failing
    // medium); and the folder's, by which no other file written into that folder would fare
    // better (the medium's, the folder refused or gone, a file larger than allowed).
    void whichErrorsAreTheMediumsAndTheFolders_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("kinds"); // g: gone, l: takes no later file, m: medium, f: folder
        QTest::newRow("connection ended") << ENOTCONN << "glmf";
        QTest::newRow("no medium") << ENOMEDIUM << "glmf";
        QTest::newRow("stale handle") << ESTALE << "glmf";
        QTest::newRow("full") << ENOSPC << "lmf";
        QTest::newRow("quota") << EDQUOT << "lmf";
        QTest::newRow("read-only") << EROFS << "lmf";
        QTest::newRow("failing") << EIO << "mf";
        QTest::newRow("no permission") << EACCES << "f";
        QTest::newRow("not permitted") << EPERM << "f";
        QTest::newRow("folder gone") << ENOENT << "f";
        QTest::newRow("not a folder on the way") << ENOTDIR << "f";
        QTest::newRow("file too large") << EFBIG << "f";
        QTest::newRow("name refused") << EINVAL << "";
        QTest::newRow("name too long") << ENAMETOOLONG << "";
        QTest::newRow("a link") << ELOOP << "";
        QTest::newRow("no error number") << 0 << "";
    }
    void whichErrorsAreTheMediumsAndTheFolders()
    {
        QFETCH(int, code);
        QFETCH(QString, kinds);
        QString found;
        if (isMediumGone(code))
            found += u'g';
        if (takesNoLaterFile(code))
            found += u'l';
        if (isMediumError(code))
            found += u'm';
        if (isFolderFault(code))
            found += u'f';
        QCOMPARE(found, kinds);
    }

    // Names the door refuses, and a link in place of a file it would replace: nothing is
    // written through it, and the reason says so.
    void refusesNamesAndLinks()
    {
        QTemporaryDir dir;
        const QString card = dir.filePath(QStringLiteral("card"));
        QVERIFY(QDir().mkpath(card));
        writeFile(dir.filePath(QStringLiteral("outside.ini")), "outside");
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.ini")), card + QStringLiteral("/UPDATE.INI")));
        const TargetFolder folder(card, card);
        QVERIFY(folder.isOpen());
        for (const QString &name : { QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QString() }) {
            QString why;
            QVERIFY(!folder.writeFile(name, "x", false, &why));
            QCOMPARE(why, systemErrorText(EINVAL));
            QCOMPARE(folder.remove(name), EINVAL);
        }
        QString why;
        QString failed;
        QVERIFY(!folder.writeFiles({ { QStringLiteral("A.pll"), "a" }, { QStringLiteral("UPDATE.INI"), "new" } }, false,
            &why, &failed));
        QCOMPARE(why, QStringLiteral("it is a link; it is not written through"));
        QCOMPARE(failed, QStringLiteral("UPDATE.INI"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("outside.ini"))), QByteArray("outside"));
        // None of the set is written when one is refused, and no temporary stays.
        QCOMPARE(QDir(card).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { "UPDATE.INI" });
    }

    // A run never replaces a file it wrote itself: a medium that takes two names as one (a
    // card's "Case.jpg" and "CASE.JPG") shows the first under the second's name, as a second
    // link to one file does here. A later run replaces it as any file.
    void neverReplacesAFileWrittenThisRun()
    {
        QTemporaryDir dir;
        const auto written = std::make_shared<WrittenThisRun>();
        const TargetFolder folder(dir.path(), dir.path(), false, written);
        QVERIFY(folder.writeFile(QStringLiteral("Case.jpg"), "first"));
        QCOMPARE(::link(QFile::encodeName(dir.filePath(QStringLiteral("Case.jpg"))).constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("CASE.JPG"))).constData()),
            0);
        // Another door of the same run knows it too.
        const TargetFolder again(dir.path(), dir.path(), false, written);
        QString why;
        QVERIFY(!again.writeFile(QStringLiteral("CASE.JPG"), "second", false, &why));
        QCOMPARE(why, writtenThisRunRefusal());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("Case.jpg"))), QByteArray("first"));
        const TargetFolder nextRun(dir.path(), dir.path());
        QVERIFY(nextRun.writeFile(QStringLiteral("CASE.JPG"), "next"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("CASE.JPG"))), QByteArray("next"));
    }

    // Where the folder holds both names as two files (most of the program's own disks), a
    // name that differs only in case from one written in the run is a file of its own and is
    // replaced as any file.
    void namesThatDifferInCaseAreTwoFilesWhereTheFolderHoldsBoth()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("CASE.JPG")), "before the run");
        const TargetFolder folder(dir.path(), dir.path());
        QVERIFY(folder.writeFile(QStringLiteral("Case.jpg"), "first"));
        QVERIFY(folder.writeFile(QStringLiteral("CASE.JPG"), "second"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("Case.jpg"))), QByteArray("first"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("CASE.JPG"))), QByteArray("second"));
    }

    // A temporary is held from its creation until it is renamed or removed: another run's
    // removal of leftovers passes it over, and removes one that nobody holds.
    void removesOnlyTemporariesNobodyHolds()
    {
        QTemporaryDir dir;
        const TargetFolder first(dir.path(), dir.path());
        QString live;
        const int fd = first.createTemporary(QStringLiteral("BIG.MPG"), false, &live);
        QVERIFY(fd >= 0);
        QVERIFY(isTemporaryName(live));
        writeFile(dir.filePath(QStringLiteral(".OLD.MPG.part-1")), "left");
        const TargetFolder second(dir.path(), dir.path());
        second.removeLeftoverTemporaries();
        QVERIFY(QFile::exists(dir.filePath(live)));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral(".OLD.MPG.part-1"))));
        QCOMPARE(first.replace(live, QStringLiteral("BIG.MPG")), 0);
        ::close(fd);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("BIG.MPG"))));
    }

    // Files written whole that fail on a card: every temporary the card keeps is named in the
    // run's unfinished files, and none it let go. None of them takes its name.
    void writeFilesNamesEachTemporaryTheMediumKeeps_data()
    {
        QTest::addColumn<int>("fails"); // the request that fails
        QTest::addColumn<int>("error"); // its answer, and every removal's
        QTest::addColumn<bool>("removes"); // the card lets a temporary go
        QTest::newRow("second write fails, removals refused") << int(Op::Write) << int(EIO) << false;
        QTest::newRow("read-only at the first rename") << int(Op::Rename) << int(EROFS) << false;
        QTest::newRow("pulled out at the second sync") << int(Op::Fsync) << int(ENOTCONN) << false;
        QTest::newRow("second write fails, removals done") << int(Op::Write) << int(EIO) << true;
    }
    void writeFilesNamesEachTemporaryTheMediumKeeps()
    {
        QFETCH(int, fails);
        QFETCH(int, error);
        QFETCH(bool, removes);
        QTemporaryDir base;
        test::TestMount card(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        card.setRule([=](const test::TestMount::Request &r) {
            // A removal is refused as the file system's unlink, or as its rename of a file
            // still open to a hidden name; no file is renamed into place before the failure.
            if (!removes && (r.op == Op::Unlink || r.op == Op::Rename))
                return -error;
            // The first file's own requests pass, but for a refused rename.
            const bool second = r.name().startsWith(".B.INI");
            return int(r.op) == fails && (second || r.op == Op::Rename) ? -error : 0;
        });
        const TargetFolder folder(card.path(), card.path());
        QString why;
        QString failedName;
        {
            const std::lock_guard lock(removedWhileOpenMutex);
            removedWhileOpen.clear();
        }
        QVERIFY(!folder.writeFiles({ { QStringLiteral("A.INI"), "[a]\n" }, { QStringLiteral("B.INI"), "[b]\n" } },
            false, &why, &failedName));
        const int code = errno;
        card.setRule({});
        {
            // Each temporary is closed before it is removed.
            const std::lock_guard lock(removedWhileOpenMutex);
            QCOMPARE(removedWhileOpen, QStringList());
        }
        QCOMPARE(code, error);
        QCOMPARE(failedName, QString::fromLatin1(fails == int(Op::Rename) ? "A.INI" : "B.INI"));
        QCOMPARE(namedIn(*folder.written(), card.path()), temporariesIn(card.backing()));
        QCOMPARE(temporariesIn(card.backing()).size(), removes ? 0 : 2);
        QVERIFY(!QFile::exists(card.backing() + QStringLiteral("/A.INI")));
        QVERIFY(!QFile::exists(card.backing() + QStringLiteral("/B.INI")));
    }

    // A temporary made on a card that can then say nothing of it (an error at the look that
    // follows its creation) is removed, and no other is made; one the card keeps is named,
    // both to the caller and in the run's unfinished files.
    void aTemporaryNotTakenIsRemovedOrNamed_data()
    {
        QTest::addColumn<bool>("removes");
        QTest::newRow("removal done") << true;
        QTest::newRow("removal refused") << false;
    }
    void aTemporaryNotTakenIsRemovedOrNamed()
    {
        QFETCH(bool, removes);
        QTemporaryDir base;
        test::TestMount card(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        // The second look at a temporary once it is created fails: the door's own first or
        // second, after the file system's as it creates the file, or the door's first. A
        // refused removal is refused as an unlink and as the rename of a file still open to a
        // hidden name.
        auto looks = std::make_shared<std::map<QByteArray, int>>();
        auto mutex = std::make_shared<std::mutex>();
        card.setRule([=](const test::TestMount::Request &r) {
            if (!isTemporaryName(QString::fromUtf8(r.name())))
                return 0;
            if (r.op == Op::Unlink || r.op == Op::Rename)
                return removes ? 0 : -EIO;
            std::lock_guard lock(*mutex);
            if (r.op == Op::Create)
                (*looks)[r.name()] = 0;
            if (r.op != Op::Getattr || !looks->count(r.name()))
                return 0;
            return ++(*looks)[r.name()] == 2 ? -EIO : 0;
        });
        const TargetFolder folder(card.path(), card.path());
        QString temporary;
        QString leftBehind;
        {
            const std::lock_guard lock(removedWhileOpenMutex);
            removedWhileOpen.clear();
        }
        const int fd = folder.createTemporary(QStringLiteral("CLIP.MPG"), false, &temporary, &leftBehind);
        const int code = errno;
        card.setRule({});
        {
            // The temporary is closed before it is removed.
            const std::lock_guard lock(removedWhileOpenMutex);
            QCOMPARE(removedWhileOpen, QStringList());
        }
        if (fd >= 0)
            ::close(fd);
        const QStringList held = temporariesIn(card.backing());
        QCOMPARE(held.size(), removes ? 0 : 1);
        QCOMPARE(fd, -1);
        QCOMPARE(code, EIO);
        QCOMPARE(namedIn(*folder.written(), card.path()), held);
        QCOMPARE(leftBehind, removes ? QString() : card.path() + u'/' + held.value(0));
    }
};

MARLOW2_TEST_MAIN(TestTargetFolder)
#include "tst_targetfolder.moc"
