// How every reader of a file that this program or a player wrote takes its file: only a
// regular file of a size its format can have, opened without waiting; a pipe, a device or a
// folder in its place is refused at once, by its true reason, naming that file.

#include "controls/barcodeini.h"
#include "controls/bcffile.h"
#include "core/sourcefile.h"
#include "datalog/logreaders.h"
#include "pipeinplace.h"
#include "playerconfig/usbupdatefiles.h"
#include "playerconfig/virizufile.h"
#include "playlistfile/playlistfile.h"
#include "project/options.h"
#include "project/projectfile.h"
#include "schedule/schedulefile.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdarg>
#include <functional>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

using namespace marlow2;
using namespace marlow2::test;

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What stands at path: "pipe", "folder" or "device" (a link to /dev/null, judged after it).
bool putInPlace(const QString &kind, const QString &path)
{
    if (kind == QLatin1String("pipe"))
        return makePipe(path);
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path);
    return QFile::link(QStringLiteral("/dev/null"), path);
}

// The swap between the look at a path and its open: while armed, the next open of g_swapPath
// finds g_swapKind put in the file's place first. The test executable's open() stands in
// front of the C library's for this, so the program's code is run as it is.
QByteArray g_swapPath;
QString g_swapKind;
std::atomic<bool> g_swapArmed { false };

int swappedOpen(const char *name, int flags, mode_t mode, const char *real)
{
    using OpenFn = int (*)(const char *, int, ...);
    const auto open = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, real));
    if (name && g_swapPath == name && g_swapArmed.exchange(false)) {
        ::unlink(name);
        if (g_swapKind == QLatin1String("pipe"))
            makePipe(QFile::decodeName(g_swapPath));
        else
            ::symlink("/dev/zero", name); // a device that never ends
    }
    return open(name, flags, mode);
}

} // namespace

extern "C" int open(const char *name, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    return swappedOpen(name, flags, mode, "open");
}

extern "C" int open64(const char *name, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    return swappedOpen(name, flags, mode, "open64");
}

namespace {

// A reader of one kind of file: its file's name, and what it says of the file at the path it
// is given in folder (empty when it took the file).
struct Reader
{
    QString fileName;
    std::function<QString(const QString &folder, const QString &path)> said;
};

QString joined(const QStringList &lines)
{
    return lines.join(u'\n');
}

} // namespace

Q_DECLARE_METATYPE(Reader)

class TestFileReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The judged reading of one file, by what stands at its path.
    void readSourceFileJudges_data()
    {
        QTest::addColumn<QString>("kind"); // "file" holds "abc"
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<QString>("reason"); // empty: read
        QTest::newRow("file") << "file" << qint64(3) << "";
        QTest::newRow("larger than its format") << "file" << qint64(2) << "is too large";
        QTest::newRow("empty") << "empty" << qint64(3) << "";
        QTest::newRow("pipe") << "pipe" << qint64(3) << "is a pipe";
        QTest::newRow("folder") << "folder" << qint64(3) << "is a folder";
        QTest::newRow("device") << "device" << qint64(3) << "is a device";
        QTest::newRow("missing") << "missing" << qint64(3) << "is missing";
    }
    void readSourceFileJudges()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, maxSize);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.ini"));
        if (kind == QLatin1String("file") || kind == QLatin1String("empty"))
            QVERIFY(writeBytes(path, kind == QLatin1String("file") ? "abc" : ""));
        else if (kind != QLatin1String("missing"))
            QVERIFY(putInPlace(kind, path));
        const auto read = readWithoutWaiting(path, [&] {
            SourceJudgement judgement;
            const std::optional<QByteArray> data = readSourceFile(path, maxSize, &judgement);
            return std::make_pair(data, judgement);
        });
        QVERIFY2(read, "the reading waited for a writer");
        const auto &[data, judgement] = *read;
        QCOMPARE(judgement.reason(), reason);
        QCOMPARE(data.has_value(), reason.isEmpty());
        if (data)
            QCOMPARE(*data, QByteArray(kind == QLatin1String("file") ? "abc" : ""));
        else
            QCOMPARE(refusalSentence(path, judgement), QString(path + u' ' + reason + u'.'));
    }

    // What was opened is judged again: a pipe or a device put in the file's place between the
    // look at its path and its open is refused as what it is, not read as an empty file or as
    // one too large.
    void readSourceFileJudgesWhatWasOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("device") << "device";
    }
    void readSourceFileJudgesWhatWasOpened()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.ini"));
        QVERIFY(writeBytes(path, "abc"));
        g_swapPath = QFile::encodeName(path);
        g_swapKind = kind;
        g_swapArmed = true;
        const auto read = readWithoutWaiting(path, [&] {
            SourceJudgement judgement;
            const std::optional<QByteArray> data = readSourceFile(path, 3, &judgement);
            return std::make_pair(data, judgement);
        });
        QVERIFY2(!g_swapArmed.exchange(false), "the file was never opened");
        QVERIFY2(read, "the reading waited for a writer");
        const auto &[data, judgement] = *read;
        QCOMPARE(refusalSentence(path, judgement), QString(path + QStringLiteral(" is a ") + kind + u'.'));
        QVERIFY(!data);
    }

    // Every reader refuses what is no file in its file's place, without waiting, by the true
    // reason, naming that file: the project file, SCHEDULE.INI, BARCODE.INI, a playlist and
    // its .bcf, options.dat, UPDATE.INI, VIRIZU.INI and a log.
    void everyReaderRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("kind");
        const QList<std::pair<const char *, Reader>> readers {
            { "project file",
                { QStringLiteral("case.prj"),
                    [](const QString &, const QString &path) {
                        const ProjectFileReadResult read = readProjectFile(path);
                        return read.error == ProjectFileReadError::CannotOpen ? read.refusal : QString();
                    } } },
            { "schedule",
                { QStringLiteral("SCHEDULE.INI"),
                    [](const QString &, const QString &path) {
                        const ScheduleFileRead read = readScheduleFile(path);
                        return read.status == ScheduleFileRead::Status::Unreadable ? joined(read.faults)
                                                                                    : QString();
                    } } },
            { "barcode file",
                { QStringLiteral("BARCODE.INI"),
                    [](const QString &, const QString &path) {
                        DirectTrackCodeStore store;
                        QList<CommandKey> keys;
                        QStringList faults;
                        return openBarcodeFile(path, store, keys, nullptr, &faults) == BarcodeReadStatus::Unreadable
                            ? joined(faults)
                            : QString();
                    } } },
            { "playlist",
                { QStringLiteral("show.pll"),
                    [](const QString &, const QString &path) {
                        const pll::OpenPlaylistResult read = pll::openPlaylistFile(path);
                        return read.message == pll::notPlaylistMessage() ? read.refusal : QString();
                    } } },
            { "playlist codes",
                { QStringLiteral("show.bcf"),
                    [](const QString &, const QString &path) {
                        const BcfRead read = readBcfFile(path);
                        return read.status == BcfReadStatus::Unreadable ? read.refusal : QString();
                    } } },
            { "options",
                { QStringLiteral("options.dat"),
                    [](const QString &, const QString &path) {
                        const OptionsFileBytes read = readOptionsFile(path);
                        return read.state == OptionsFileState::Unreadable ? read.refusal : QString();
                    } } },
            { "update settings",
                { QStringLiteral("UPDATE.INI"),
                    [](const QString &folder, const QString &) {
                        QStringList refusals;
                        openUSBupdateFile(folder + u'/', UsbUpdateSettings(), &refusals);
                        return joined(refusals);
                    } } },
            { "sync settings",
                { QStringLiteral("VIRIZU.INI"),
                    [](const QString &, const QString &path) {
                        QStringList refusals;
                        openVIRizuFile(path, SyncSettings(), &refusals);
                        return joined(refusals);
                    } } },
            { "log",
                { QStringLiteral("0012AB34CD560315.txt"),
                    [](const QString &, const QString &path) {
                        const datalog::LoadedLog read = datalog::loadLogFile(path);
                        return read.error == datalog::LogLoadError::CannotOpen ? read.refusal : QString();
                    } } },
        };
        for (const auto &[name, reader] : readers) {
            for (const char *kind : { "pipe", "folder", "device" })
                QTest::addRow("%s, %s", name, kind) << reader << QString::fromLatin1(kind);
        }
    }
    void everyReaderRefusesWhatIsNoFile()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(reader.fileName);
        QVERIFY(putInPlace(kind, path));
        const std::optional<QString> said
            = readWithoutWaiting(path, [&] { return reader.said(dir.path(), path); });
        QVERIFY2(said, "the reader waited for a writer");
        QCOMPARE(*said, QString(path + QStringLiteral(" is a ") + kind + u'.'));
    }
};

MARLOW2_TEST_MAIN(TestFileReaders)
#include "tst_filereaders.moc"
