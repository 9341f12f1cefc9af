#include "core/safefile.h"
#include "fullfilesystem.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace marlow2;
using marlow2::test::FullFileSystem;
using marlow2::test::SmallTmpfs;

namespace {

const QByteArray kOld(3000, 'o');

// The names in folder, hidden ones included: a failed save leaves none of its own.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool writePlainly(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // On a full file system the write is taken (into a buffer) and only the flush fails: the
    // save fails with the system's reason, the old file stays byte for byte, and nothing of
    // the failed save is left beside it. A save that fits is written whole.
    void fullFileSystemKeepsTheOldFile_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("no room") << qint64(0) << 3000 << true;
        QTest::newRow("room for a part") << qint64(1000) << 3000 << true;
        QTest::newRow("all but one byte") << qint64(2999) << 3000 << true;
        QTest::newRow("more than one buffer") << qint64(20000) << 40000 << true;
        QTest::newRow("new file") << qint64(1000) << 3000 << false;
        QTest::newRow("room for all") << qint64(3000) << 3000 << true;
    }
    void fullFileSystemKeepsTheOldFile()
    {
        QFETCH(qint64, room);
        QFETCH(int, size);
        QFETCH(bool, oldFile);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("KEEP.pll"));
        if (oldFile)
            QVERIFY(writePlainly(path, kOld));
        const QByteArray data(size, 'n');
        const bool fits = room >= size;
        QString error;
        bool written = false;
        {
            FullFileSystem full(dir.path(), room);
            written = writeFileAtomically(path, data, &error, /*ownerOnly=*/true);
            QCOMPARE(full.refusedWrites() > 0, !fits);
        }
        QCOMPARE(written, fits);
        if (fits) {
            QCOMPARE(readWholeFile(path).value(), data);
            return;
        }
        QCOMPARE(error, QStringLiteral("No space left on device"));
        QCOMPARE(namesIn(dir.path()), oldFile ? QStringList { "KEEP.pll" } : QStringList());
        if (oldFile)
            QCOMPARE(readWholeFile(path).value(), kOld);
    }

    // The same on a real file system that is full or nearly full (a small tmpfs).
    void fullTmpfsKeepsTheOldFile_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<int>("size");
        QTest::newRow("full") << qint64(0) << 3000;
        QTest::newRow("room for a part") << qint64(8192) << 40000;
    }
    void fullTmpfsKeepsTheOldFile()
    {
        QFETCH(qint64, room);
        QFETCH(int, size);
        QTemporaryDir dir;
        SmallTmpfs card(dir.filePath(QStringLiteral("card")));
        if (!card.mounted())
            QSKIP(card.reason().constData());
        const QString path = card.path() + QStringLiteral("/KEEP.pll");
        QVERIFY(writePlainly(path, kOld));
        QVERIFY(card.fillLeaving(room));
        QString error;
        QVERIFY(!writeFileAtomically(path, QByteArray(size, 'n'), &error));
        QCOMPARE(error, QStringLiteral("No space left on device"));
        QCOMPARE(readWholeFile(path).value(), kOld);
        QCOMPARE(namesIn(card.path()), (QStringList { ".filler", "KEEP.pll" }));
    }
};

MARLOW2_TEST_MAIN(TestSafeFile)
#include "tst_safefile.moc"
