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
#include <sys/stat.h>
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

// The inode number of the file at path, or 0.
quint64 inodeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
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

    // The folder chosen is opened once for the run: what the run makes below it is made from
    // that descriptor. Once its path names another folder (renamed away, a link put in its
    // place), nothing more is made, renamed or replaced in either, and the reason names it.
    void aFolderChosenThatIsNoLongerThereIsNotWrittenInto()
    {
        QTemporaryDir dir;
        const QString chosenPath = dir.filePath(QStringLiteral("chosen"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(chosenPath));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/sub")));
        const auto chosen = std::make_shared<const ChosenFolder>(chosenPath);
        QVERIFY(chosen->isOpen());
        const TargetFolder top(chosen, chosenPath);
        const TargetFolder sub(chosen, chosenPath + QStringLiteral("/sub"), true);
        QVERIFY(top.writeFile(QStringLiteral("F01.jpg"), "one"));
        QVERIFY(sub.writeFile(QStringLiteral("F02.jpg"), "two"));
        QString temporary;
        const int fd = top.createTemporary(QStringLiteral("F03.jpg"), false, &temporary);
        QVERIFY(fd >= 0);
        ::close(fd);

        QVERIFY(QDir().rename(chosenPath, dir.filePath(QStringLiteral("away"))));
        QVERIFY(QFile::link(elsewhere, chosenPath));
        const QString said
            = QStringLiteral("the folder chosen ( ") + chosenPath + QStringLiteral(" ) is no longer there; nothing more is written into it");
        QString why;
        QCOMPARE(top.replace(temporary, QStringLiteral("F03.jpg"), &why), EXDEV);
        QCOMPARE(why, said);
        QVERIFY(!top.writeFile(QStringLiteral("F04.jpg"), "four", false, &why));
        QCOMPARE(why, said);
        QVERIFY(!sub.writeFile(QStringLiteral("F05.jpg"), "five", false, &why));
        QCOMPARE(why, said);
        const TargetFolder later(chosen, chosenPath + QStringLiteral("/sub"));
        QVERIFY(!later.isOpen());
        QCOMPARE(later.reasonFor(later.opened().error), said);
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("sub") });
        QCOMPARE(QDir(elsewhere + QStringLiteral("/sub")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("away/F01.jpg"))), QByteArray("one"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("away/sub/F02.jpg"))), QByteArray("two"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("away/F03.jpg"))));
    }

    // Without the operator's agreement nothing of the final name is replaced, whatever came
    // there after the look: the rename itself refuses it. With it, the file is replaced.
    void aFileComeMeanwhileIsReplacedOnlyWhereAgreed_data()
    {
        QTest::addColumn<bool>("mayReplace");
        QTest::newRow("not agreed") << false;
        QTest::newRow("agreed") << true;
    }
    void aFileComeMeanwhileIsReplacedOnlyWhereAgreed()
    {
        QFETCH(bool, mayReplace);
        QTemporaryDir dir;
        const TargetFolder folder(dir.path(), dir.path());
        QString temporary;
        const int fd = folder.createTemporary(QStringLiteral("F6.jpg"), false, &temporary);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "server's", 8), ssize_t(8));
        ::close(fd);
        writeFile(dir.filePath(QStringLiteral("F6.jpg")), "planted");
        QString why;
        const int code = folder.replace(temporary, QStringLiteral("F6.jpg"), &why, mayReplace);
        if (mayReplace) {
            QCOMPARE(code, 0);
            QCOMPARE(readFile(dir.filePath(QStringLiteral("F6.jpg"))), QByteArray("server's"));
            return;
        }
        QCOMPARE(code, EEXIST);
        QCOMPARE(why, QStringLiteral("a file of this name came into the folder meanwhile; it is not replaced"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("F6.jpg"))), QByteArray("planted"));
        QVERIFY(QFile::exists(dir.filePath(temporary)));
    }

    // A file that comes under the name between the look and the rename stays: the rename
    // itself refuses to replace it. A card whose file system takes no rename flags and makes
    // no second link (a FAT card through FUSE) still takes a file whose name is free, and
    // keeps one that is there at the look just before the rename.
    void aRenameThatMayNotReplaceReplacesNothing_data()
    {
        QTest::addColumn<bool>("takesFlags");
        QTest::addColumn<bool>("planted");
        QTest::newRow("planted at the rename") << true << true;
        QTest::newRow("no flags, the name free") << false << false;
        QTest::newRow("no flags, planted before the rename") << false << true;
    }
    void aRenameThatMayNotReplaceReplacesNothing()
    {
        QFETCH(bool, takesFlags);
        QFETCH(bool, planted);
        QTemporaryDir base;
        test::TestMount card(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        const TargetFolder folder(card.path(), card.path());
        QString temporary;
        const int fd = folder.createTemporary(QStringLiteral("F6.jpg"), false, &temporary);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "server's", 8), ssize_t(8));
        ::close(fd);
        const QString backing = card.backing() + QStringLiteral("/F6.jpg");
        card.setRule([&](const test::TestMount::Request &r) {
            if (r.op != Op::Rename)
                return 0;
            // On the file system's thread: the backing folder's file, not through the mount.
            if (planted && !QFile::exists(backing)) {
                QFile file(backing);
                if (file.open(QIODevice::WriteOnly))
                    file.write("planted");
            }
            return !takesFlags && r.flags != 0 ? -EINVAL : 0;
        });
        QString why;
        const int code = folder.replace(temporary, QStringLiteral("F6.jpg"), &why, false);
        card.setRule({});
        if (!planted) {
            QCOMPARE(code, 0);
            QCOMPARE(readFile(backing), QByteArray("server's"));
            QVERIFY(!QFile::exists(card.backing() + u'/' + temporary));
            return;
        }
        QCOMPARE(code, EEXIST);
        QCOMPARE(why, QStringLiteral("a file of this name came into the folder meanwhile; it is not replaced"));
        QCOMPARE(readFile(backing), QByteArray("planted"));
        QVERIFY(QFile::exists(card.backing() + u'/' + temporary));
    }

    // A run knows its files by what no other file can be while it runs: a file of another
    // program that took the inode number of one the run wrote (freed when that program
    // replaced it) is not the run's own, and is replaced as any file.
    void anInodeNumberHandedOutAgainIsNotTheRunsFile()
    {
        QTemporaryDir dir;
        const TargetFolder run(dir.path(), dir.path());
        QVERIFY(run.writeFile(QStringLiteral("SCHEDULE.INI"), "this run's"));
        const QString written = dir.filePath(QStringLiteral("SCHEDULE.INI"));
        const quint64 inode = inodeOf(written);
        // Another program replaces it, which frees its number, and writes a file of its own
        // that takes the number; the file system may hand it out at once, or not at all.
        writeFile(dir.filePath(QStringLiteral("other")), "other program's");
        QVERIFY(::rename(QFile::encodeName(dir.filePath(QStringLiteral("other"))).constData(),
                    QFile::encodeName(written).constData())
            == 0);
        QString taker;
        for (int i = 0; i < 64 && taker.isEmpty(); ++i) {
            const QString candidate = dir.filePath(QStringLiteral("candidate%1").arg(i));
            writeFile(candidate, "other program's");
            if (inodeOf(candidate) == inode)
                taker = candidate;
        }
        if (taker.isEmpty())
            QSKIP("this file system hands out no freed inode number at once");
        QVERIFY(QFile::rename(taker, dir.filePath(QStringLiteral("BARCODE.INI"))));
        QString why;
        QVERIFY2(run.writeFile(QStringLiteral("BARCODE.INI"), "this run's", false, &why), qPrintable(why));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("BARCODE.INI"))), QByteArray("this run's"));
    }

    // The sweep of leftovers closes each before it removes it: a card that refuses the removal
    // keeps the leftover under a name the run says, never under a hidden name of a share's
    // own (".fuse_hidden…") that nothing names.
    void theSweepClosesALeftoverBeforeItRemovesIt_data()
    {
        QTest::addColumn<bool>("removes");
        QTest::newRow("removal refused") << false;
        QTest::newRow("removal done") << true;
    }
    void theSweepClosesALeftoverBeforeItRemovesIt()
    {
        QFETCH(bool, removes);
        QTemporaryDir base;
        test::TestMount card(base.filePath(QStringLiteral("backing")), base.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        writeFile(card.backing() + QStringLiteral("/.B1.jpg.part-4ws8kd5u"), "left by a pulled card");
        writeFile(card.backing() + QStringLiteral("/B2.jpg"), "whole");
        card.setRule([removes](const test::TestMount::Request &r) {
            return !removes && r.op == Op::Unlink ? -EPERM : 0;
        });
        {
            const std::lock_guard lock(removedWhileOpenMutex);
            removedWhileOpen.clear();
        }
        const TargetFolder folder(card.path(), card.path());
        const QStringList kept = folder.removeLeftoverTemporaries();
        card.setRule({});
        {
            const std::lock_guard lock(removedWhileOpenMutex);
            QCOMPARE(removedWhileOpen, QStringList());
        }
        // What the card holds besides the whole file, each named by its path there.
        QStringList held = QDir(card.backing()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        held.removeOne(QStringLiteral("B2.jpg"));
        QCOMPARE(held.size(), removes ? 0 : 1);
        QStringList named;
        for (const QString &name : std::as_const(held))
            named << card.path() + u'/' + name;
        QCOMPARE(kept, named);
        QCOMPARE(folder.written()->leftBehind(), named);
        QCOMPARE(readFile(card.backing() + QStringLiteral("/B2.jpg")), QByteArray("whole"));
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
