// A file that holds a password in clear text is its owner's only whichever door writes it:
// the atomic writer of the program's own files and the door of a target folder, for a new
// file and for one that replaces a file anyone could read.

#include "core/passwordfiles.h"
#include "core/safefile.h"
#include "core/targetfolder.h"
#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace marlow2;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
}

// A file anyone may read, as an older program or a copy from elsewhere left it.
bool openToAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("old") == 3 && file.setPermissions(
               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

} // namespace

class TestPasswordFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_umask = ::umask(022); }
    void cleanupTestCase() { ::umask(m_umask); }

    void whichNamesHoldPasswords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("holds");
        QTest::newRow("the sync settings") << "VIRIZU.INI" << true;
        QTest::newRow("the sync settings, any case") << "Virizu.ini" << true;
        QTest::newRow("the sync settings by path") << "/card/media/VIRIZU.INI" << true;
        QTest::newRow("the options file") << "options.dat" << true;
        QTest::newRow("the options file, any case") << "OPTIONS.DAT" << true;
        QTest::newRow("the login's user file") << "usr.kp4" << true;
        QTest::newRow("the login's password file") << "PWD.KP4" << true;
        QTest::newRow("another settings file") << "UPDATE.INI" << false;
        QTest::newRow("a name that ends like it") << "OLDVIRIZU.INI" << false;
        QTest::newRow("a name that begins like it") << "VIRIZU.INI.bak" << false;
        QTest::newRow("a folder of its name") << "VIRIZU.INI/a.mpg" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void whichNamesHoldPasswords()
    {
        QFETCH(QString, name);
        QFETCH(bool, holds);
        QCOMPARE(holdsPasswordsInClear(name), holds);
    }

    // Each door, for a new file and for one that replaces a file open to all: a file of a
    // name that holds passwords is left 0600, another as the umask makes it (0644).
    void eachDoorLeavesThemTheOwnersOnly_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("replaces");
        QTest::addColumn<int>("mode");
        for (const char *door : { "atomic writer", "atomic writer, several files", "target folder",
                 "target folder, a temporary renamed" }) {
            for (const bool replaces : { false, true }) {
                const auto row = [&](const char *name, int mode) {
                    QTest::addRow("%s, %s%s", door, name, replaces ? ", replacing" : "")
                        << QString::fromLatin1(door) << QString::fromLatin1(name) << replaces << mode;
                };
                row("VIRIZU.INI", 0600);
                row("virizu.ini", 0600);
                row("options.dat", 0600);
                row("usr.kp4", 0600);
                row("pwd.kp4", 0600);
                row("UPDATE.INI", 0644);
            }
        }
    }
    void eachDoorLeavesThemTheOwnersOnly()
    {
        QFETCH(QString, door);
        QFETCH(QString, name);
        QFETCH(bool, replaces);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (replaces) {
            QVERIFY(openToAll(path));
            QCOMPARE(modeOf(path), mode_t(0644));
        }
        const QByteArray data = "VIRIZU_CONTENT_PWD=s3cret\r\n";
        QString why;
        if (door == QLatin1String("atomic writer")) {
            QVERIFY2(writeFileAtomically(path, data, &why), qPrintable(why));
        } else if (door == QLatin1String("atomic writer, several files")) {
            QVERIFY2(writeFilesAtomically({ { dir.filePath(QStringLiteral("BARCODE.INI")), "b" }, { path, data } },
                         &why),
                qPrintable(why));
        } else {
            const TargetFolder folder(dir.path(), dir.path());
            QVERIFY(folder.isOpen());
            if (door == QLatin1String("target folder")) {
                QVERIFY2(folder.writeFile(name, data, false, &why), qPrintable(why));
            } else {
                // The way of a copy and of a download: a temporary, then its name.
                QString temporary;
                const int fd = folder.createTemporary(name, false, &temporary);
                QVERIFY(fd >= 0);
                QCOMPARE(modeOf(folder.pathOf(temporary)), mode_t(mode));
                QCOMPARE(writeWhole(fd, data.constData(), data.size()), 0);
                QCOMPARE(::close(fd), 0);
                QCOMPARE(folder.replace(temporary, name, &why), 0);
            }
        }
        QCOMPARE(QFile(path).size(), qint64(data.size()));
        QCOMPARE(modeOf(path), mode_t(mode));
    }

private:
    mode_t m_umask = 022;
};

MARLOW2_TEST_MAIN(TestPasswordFiles)
#include "tst_passwordfiles.moc"
