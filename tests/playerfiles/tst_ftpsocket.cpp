// The FTP client against a real FTP server on loopback, and against a scripted one for
// DOS listings, silence, a dropped data connection and hostile names.

#include "ftptestkit.h"
#include "hangwatchdog.h"
#include "pipeinplace.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/ftpsteps.h"
#include "testmain.h"
#include "testmount.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace marlow2;
using namespace marlow2::test;

// Stands between the client and a server on the control connection and keeps every line in
// the order it passed there: "> " what the client sent, "< " what the server answered. A
// client that waits for each reply shows each command after the reply before it.
class ControlTap : public QObject
{
public:
    explicit ControlTap(quint16 serverPort)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this, serverPort] {
            m_client = m_listener.nextPendingConnection();
            m_server = new QTcpSocket(this);
            m_server->connectToHost(QHostAddress::LocalHost, serverPort);
            QObject::connect(
                m_client, &QTcpSocket::readyRead, this, [this] { pass(m_client, m_server, "> ", m_up); });
            QObject::connect(
                m_server, &QTcpSocket::readyRead, this, [this] { pass(m_server, m_client, "< ", m_down); });
        });
    }
    quint16 port() const { return m_listener.serverPort(); }
    QStringList lines;

private:
    void pass(QTcpSocket *from, QTcpSocket *to, const char *mark, QByteArray &pending)
    {
        const QByteArray bytes = from->readAll();
        pending += bytes;
        for (qsizetype end = pending.indexOf("\r\n"); end >= 0; end = pending.indexOf("\r\n")) {
            lines << QLatin1String(mark) + QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 2);
        }
        to->write(bytes);
    }

    QTcpServer m_listener;
    QTcpSocket *m_client = nullptr;
    QTcpSocket *m_server = nullptr;
    QByteArray m_up, m_down;
};

class TestFtpSocket : public QObject
{
    Q_OBJECT

    std::unique_ptr<PyFtpServer> server;

    // A connection logged in to the real server (through port, when given), its log cleared.
    bool login(FTPSocket &s, FtpEventLog &log, quint16 port = 0)
    {
        if (!s.Login(QStringLiteral("127.0.0.1"), port ? port : server->port, QStringLiteral("op"),
                QStringLiteral("secret")))
            return false;
        if (!log.waitCompletion())
            return false;
        const bool ok = log.events.contains(QStringLiteral("LoggedIn"));
        log.clear();
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        server = std::make_unique<PyFtpServer>();
        QVERIFY2(server->port > 0, "pyftpdlib did not start");
    }
    void cleanupTestCase() { server.reset(); }

    void loginListAndFolders()
    {
        QDir(server->root()).mkpath(QStringLiteral("media/sub"));
        writeFile(server->root() + QStringLiteral("/media/a.mp4"), QByteArray(3000, 'a'));
        writeFile(server->root() + QStringLiteral("/.hidden"), "h");

        FTPSocket s;
        FtpEventLog log(&s);
        // the login lists the start folder from its LoggedIn, as the window does
        connect(&s, &FTPSocket::LoggedIn, &s, [&] { QVERIFY(s.ListFiles(true)); });
        QVERIFY(s.Login(
            QStringLiteral("127.0.0.1"), server->port, QStringLiteral("op"), QStringLiteral("secret")));
        QVERIFY(log.waitCompletion());
        QCOMPARE(
            log.events, QStringList({ QStringLiteral("LoggedIn"), QStringLiteral("OperationCompleted") }));
        QVERIFY(!log.idleAtCompletion); // the listing runs already
        QCOMPARE(log.progress.first(), QStringLiteral("Logging In...|Opening Connection"));
        for (const QString &p : log.progress)
            QVERIFY2(!p.contains(QStringLiteral("secret")), qPrintable(p));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.events.mid(2),
            QStringList({ QStringLiteral("ListReceived / 1"), QStringLiteral("OperationCompleted") }));
        QVERIFY(log.idleAtCompletion);
        QCOMPARE(s.currentFolder(), QStringLiteral("/"));
        QCOMPARE(s.Address(), QStringLiteral("127.0.0.1"));
        QStringList names;
        for (const auto &item : log.listing.items())
            names << item.Name;
        names.sort();
        QCOMPARE(names, QStringList({ QStringLiteral(".hidden"), QStringLiteral("media") }));
        QCOMPARE(log.listing.VisibleFiles().Count(), 1);

        // down into a folder, and up again
        log.clear();
        QVERIFY(s.ListFiles(QStringLiteral("/media/"), false));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("ListReceived /media 0"), QStringLiteral("OperationCompleted") }));
        QCOMPARE(log.listing.Count(), 2);
        for (const auto &item : log.listing.items()) {
            if (item.Name == QLatin1String("a.mp4")) {
                QCOMPARE(item.Size, 3000.0);
                QCOMPARE(item.Path, QStringLiteral("/media/a.mp4"));
                QVERIFY(item.IsFile && !item.IsDirectory);
            } else {
                QVERIFY(item.IsDirectory);
            }
        }
        QVERIFY(
            s.ListFiles(FTPSocket::ParentDirectory(QStringLiteral("/media"), QStringLiteral("/")), false));
        QVERIFY(log.waitCompletion());
        QCOMPARE(s.currentFolder(), QStringLiteral("/"));

        // a folder that is not there: the server's reply as a protocol error, then the completion
        log.clear();
        QVERIFY(s.ListFiles(QStringLiteral("/nowhere"), false));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.events.size(), 2);
        QVERIFY(log.events[0].startsWith(QStringLiteral("ProtocolError 550")));
        QVERIFY(!log.finished.succeeded());

        // make and remove a folder, delete a file
        log.clear();
        QVERIFY(s.CreateDirectory(QStringLiteral("made")));
        QVERIFY(log.waitCompletion());
        QVERIFY(log.finished.succeeded());
        QVERIFY(QFileInfo(server->root() + QStringLiteral("/made")).isDir());
        QVERIFY(s.Delete(QStringLiteral("/made"), true));
        QVERIFY(log.waitCompletion());
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/made")));
        QVERIFY(s.Delete(QStringLiteral("/media/a.mp4"), false));
        QVERIFY(log.waitCompletion());
        QVERIFY(log.finished.succeeded());
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/media/a.mp4")));
        QCOMPARE(log.events.filter(QStringLiteral("Error")).size(), 0);
        s.Disconnect();
        QVERIFY(!s.IsConnected());
    }

    void refusedLogin()
    {
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(s.Login(
            QStringLiteral("127.0.0.1"), server->port, QStringLiteral("op"), QStringLiteral("wrong")));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.events.size(), 2);
        QVERIFY(log.events[0].startsWith(QStringLiteral("LoginFailed 530")));
        QVERIFY(!s.IsConnected());
        QVERIFY(!log.finished.succeeded());
        // nothing runs on a closed connection, and it says so
        FTPQueue q;
        q.Delete(QStringLiteral("/x"), false);
        QCOMPARE(s.Perform(q), 0u);
        QCOMPARE(s.lastRefusal(), FTPSocket::Refusal::NotConnected);
    }

    void refusedArguments()
    {
        FTPSocket s;
        FtpEventLog log(&s);
        QCOMPARE(s.Login(QStringLiteral("127.0.0.1"), 0, QStringLiteral("op"), QStringLiteral("secret")), 0u);
        QCOMPARE(
            s.Login(QStringLiteral("127.0.0.1"), 65536, QStringLiteral("op"), QStringLiteral("secret")), 0u);
        QCOMPARE(
            s.Login(QStringLiteral("127.0.0.1"), server->port, QStringLiteral("op\r\nDELE x"), QString()),
            0u);
        QCOMPARE(s.lastRefusal(), FTPSocket::Refusal::BadArgument);
        QVERIFY(login(s, log));
        for (const QString &bad : QStringList { QStringLiteral("a\r\nDELE b"), QStringLiteral("a\nb"),
                 QString(QStringLiteral("a") + QChar(0)) }) {
            QCOMPARE(s.CreateDirectory(bad), 0u);
            QCOMPARE(s.lastRefusal(), FTPSocket::Refusal::BadArgument);
            FTPQueue q;
            q.UploadFile(QStringLiteral("/dev/null"), QStringLiteral("/ok"));
            q.UploadFile(QStringLiteral("/dev/null"), QStringLiteral("/") + bad);
            QCOMPARE(s.Perform(q), 0u);
        }
        QCOMPARE(s.Perform(FTPQueue()), 0u);
        QCOMPARE(s.lastRefusal(), FTPSocket::Refusal::Empty);
        // busy: a second operation is refused while one runs
        QVERIFY(s.ListFiles(true));
        QCOMPARE(s.ListFiles(true), 0u);
        QCOMPARE(s.lastRefusal(), FTPSocket::Refusal::Busy);
        QVERIFY(log.waitCompletion());
        QVERIFY(s.ListFiles(false));
        QVERIFY(log.waitCompletion());
        // events come in order: the two listings that ran are all there is, nothing came of
        // the refused calls before them
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("ListReceived / 1"), QStringLiteral("OperationCompleted"),
                QStringLiteral("ListReceived / 0"), QStringLiteral("OperationCompleted") }));
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/ok")));
    }

    void uploadQueueWithRefusedItem()
    {
        QTemporaryDir local;
        writeFile(local.path() + QStringLiteral("/ONE.MP4"), QByteArray(700000, '1'));
        writeFile(local.path() + QStringLiteral("/TWO.INI"), "two\r\n");
        writeFile(local.path() + QStringLiteral("/folder/in/deep.txt"), "deep");
        QDir(server->root()).mkpath(QStringLiteral("up/taken"));

        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log));
        FTPQueue q;
        q.UploadFile(local.path() + QStringLiteral("/ONE.MP4"), QStringLiteral("/up/ONE.MP4"));
        q.UploadFile(
            local.path() + QStringLiteral("/TWO.INI"), QStringLiteral("/up/taken")); // a folder: refused
        q.UploadFile(local.path() + QStringLiteral("/TWO.INI"), QStringLiteral("/up/TWO.INI"));
        q.UploadFolder(local.path() + QStringLiteral("/folder"), QStringLiteral("/up/folder"));
        const quint64 id = s.Perform(q);
        QVERIFY(id);
        QVERIFY(log.waitCompletion());
        // a queue reports only its completion; the refused item is in it, the rest went on
        QCOMPARE(log.events, QStringList({ QStringLiteral("OperationCompleted") }));
        QCOMPARE(log.finished.id(), id);
        QVERIFY(!log.finished.succeeded());
        QCOMPARE(log.finished.Item(0).result, FTPQueue::Result::Done);
        QCOMPARE(log.finished.Item(1).result, FTPQueue::Result::Failed);
        QVERIFY(log.finished.Item(1).error.startsWith(QStringLiteral("550")));
        QCOMPARE(log.finished.failedItems().size(), 1);
        QCOMPARE(readFile(server->root() + QStringLiteral("/up/ONE.MP4")), QByteArray(700000, '1'));
        QCOMPARE(readFile(server->root() + QStringLiteral("/up/TWO.INI")), QByteArray("two\r\n"));
        QCOMPARE(readFile(server->root() + QStringLiteral("/up/folder/in/deep.txt")), QByteArray("deep"));
        QVERIFY(log.progress.contains(QStringLiteral("Uploading File...|Transferring \"ONE.MP4\"")));
        QCOMPARE(log.lastDone, 4.0); // deep.txt, the last one

        // the same file on the connection itself: FileComplete, then the completion
        log.clear();
        QVERIFY(s.UploadFile(local.path() + QStringLiteral("/TWO.INI"), QStringLiteral("/up/THREE.INI")));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.events,
            QStringList(
                { QStringLiteral("FileComplete /up/THREE.INI 1"), QStringLiteral("OperationCompleted") }));
    }

    // A source is judged once it has been read to its end. One replaced meanwhile by another
    // file of the same size and times (a copy with its times kept, renamed over it as editors
    // save) is sent again and the server holds it as it now is; one whose reads give another
    // count of bytes than its size says (a file of /proc, whose size is 0) is not left on the
    // server.
    void sourceJudgedAtItsEnd_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("replaced by rename") << true;
        QTest::newRow("reads past its size") << false;
    }
    void sourceJudgedAtItsEnd()
    {
        QFETCH(bool, replaced);
        QTemporaryDir local;
        const QString source
            = replaced ? local.path() + QStringLiteral("/B2.jpg") : QStringLiteral("/proc/version");
        const QByteArray after(4 << 20, 'c');
        if (replaced)
            writeFile(source, QByteArray(4 << 20, 'a'));
        else if (readFile(source).isEmpty() || readFile(source) == "<missing>")
            QSKIP("/proc/version cannot be read here");
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log));
        // Replaced when the file is open and before any of it goes: the server's answer to
        // the STOR waits until this returns, and the file is read only a little ahead.
        bool swapped = false;
        connect(&s, &FTPSocket::ProgressChange, this, [&](const QString &, const QString &detail) {
            if (!replaced || swapped || !detail.startsWith(QLatin1String("Transferring")))
                return;
            swapped = true;
            const QString copy = local.path() + QStringLiteral("/B2.jpg.new");
            writeFile(copy, after);
            struct stat st
            {
            };
            QCOMPARE(::stat(QFile::encodeName(source).constData(), &st), 0);
            const timespec times[2] = { st.st_atim, st.st_mtim };
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
            QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(source).constData()), 0);
        });
        FTPQueue q;
        q.UploadFile(source, QStringLiteral("/B2.jpg"));
        QVERIFY(s.Perform(q));
        QVERIFY(log.waitCompletion());
        const FTPQueue::Operation &op = log.finished.Item(0);
        QCOMPARE(log.progress.count(QStringLiteral("Uploading File...|Transferring \"B2.jpg\"")), 2);
        if (replaced) {
            QVERIFY(swapped);
            QCOMPARE(op.result, FTPQueue::Result::Done);
            QVERIFY(readFile(server->root() + QStringLiteral("/B2.jpg")) == after);
            QFile::remove(server->root() + QStringLiteral("/B2.jpg"));
        } else {
            QCOMPARE(op.result, FTPQueue::Result::Failed);
            QCOMPARE(op.error,
                QStringLiteral(
                    "the source ( /proc/version ) changed while it was copied. What was sent was removed again."));
            QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/B2.jpg")));
        }
        QVERIFY(s.isLoggedIn());
    }

    // A file queued for upload whose place a pipe or a device took after the upload list
    // judged it is refused as its transfer opens it, by its true reason, never waited for or
    // read; the rest of the queue goes on.
    void uploadRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("device") << "device"; // a link to /dev/null, which reads as empty
    }
    void uploadRefusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir local;
        const QString b = local.path() + QStringLiteral("/B.MPG");
        if (kind == QLatin1String("pipe"))
            QVERIFY(makePipe(b));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), b));
        // A reading that waits on the pipe (the fault) is let go when the test ends.
        const auto release = qScopeGuard([&] {
            if (const int fd = ::open(QFile::encodeName(b).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                fd >= 0)
                ::close(fd);
        });
        writeFile(local.path() + QStringLiteral("/C.MPG"), "c");
        QDir(server->root()).mkpath(QStringLiteral("refused"));

        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log));
        FTPQueue q;
        q.UploadFile(b, QStringLiteral("/refused/B.MPG"));
        q.UploadFile(local.path() + QStringLiteral("/C.MPG"), QStringLiteral("/refused/C.MPG"));
        QVERIFY(s.Perform(q));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.finished.failedItems(),
            QStringList { QStringLiteral("/refused/B.MPG: the source ( ") + b + QStringLiteral(" ) is a ") + kind });
        QVERIFY(!QFileInfo::exists(server->root() + QStringLiteral("/refused/B.MPG")));
        QCOMPARE(readFile(server->root() + QStringLiteral("/refused/C.MPG")), QByteArray("c"));
        QVERIFY(s.isLoggedIn());
    }

    // One file of a folder transfer that fails fails alone: the rest of the folder, its
    // sub-folders too, goes on, and the queue names each file that did not arrive with the
    // server's reply. A folder the server does not make is named with the MKD's reply, and a
    // link in a folder sent, which is not followed, with that reason.
    void folderTransferGoesOnPastAFailedFile_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("upload") << true;
        QTest::newRow("download") << false;
    }
    void folderTransferGoesOnPastAFailedFile()
    {
        QFETCH(bool, upload);
        QTemporaryDir local;
        const QString remote
            = server->root() + (upload ? QStringLiteral("/in/pack") : QStringLiteral("/out/pack"));
        const QString from = upload ? local.path() + QStringLiteral("/pack") : remote;
        const QString to = upload ? remote : local.path() + QStringLiteral("/pack");
        for (const char *name : { "a.jpg", "sub/b.jpg", "sub/c.jpg", "z.jpg", "blocked/d.jpg" })
            writeFile(from + QLatin1Char('/') + QLatin1String(name), name);
        QStringList expected;
        if (upload) {
            // a folder in the way of sub/b.jpg, a file in the way of the folder "blocked"
            QDir().mkpath(remote + QStringLiteral("/sub/b.jpg"));
            writeFile(remote + QStringLiteral("/blocked"), "file");
            // a link inside the folder is not followed, and so not sent
            QVERIFY(QFile::link(from + QStringLiteral("/a.jpg"), from + QStringLiteral("/sub/linked.jpg")));
            expected = QStringList { QStringLiteral("/in/pack/blocked: 550 File exists."),
                QStringLiteral("/in/pack/sub/linked.jpg: it is a link, which is not followed"),
                QStringLiteral("/in/pack/sub/b.jpg: 550 Is a directory.") };
        } else {
            writeFile(remote + QStringLiteral("/sub/unreadable.jpg"), "u");
            writeFile(remote + QStringLiteral("/unreadable.jpg"), "u");
            expected
                = QStringList { QStringLiteral("/out/pack/sub/unreadable.jpg: 550 Cannot read the file."),
                      QStringLiteral("/out/pack/unreadable.jpg: 550 Cannot read the file.") };
        }

        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log));
        FTPQueue q;
        if (upload)
            q.UploadFolder(from, QStringLiteral("/in/pack"));
        else
            q.DownloadDirectory(QStringLiteral("/out/pack"), to);
        QVERIFY(s.Perform(q));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.finished.Item(0).result, FTPQueue::Result::Failed);
        QCOMPARE(log.finished.failedItems(), expected);
        for (const char *name : { "a.jpg", "sub/c.jpg", "z.jpg" })
            QCOMPARE(readFile(to + QLatin1Char('/') + QLatin1String(name)), QByteArray(name));
        if (upload)
            QCOMPARE(readFile(to + QStringLiteral("/blocked")), QByteArray("file"));
        else
            QCOMPARE(readFile(to + QStringLiteral("/blocked/d.jpg")), QByteArray("blocked/d.jpg"));
        QCOMPARE(s.currentFolder(), QStringLiteral("/"));
    }

    void downloadFolder()
    {
        writeFile(server->root() + QStringLiteral("/datalog/2024/d1.txt"), "line 1\nline 2\n");
        writeFile(server->root() + QStringLiteral("/datalog/big.bin"), QByteArray(1 << 20, 'b'));
        QTemporaryDir local;
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log));
        FTPQueue q;
        q.DownloadDirectory(QStringLiteral("/datalog"), local.path() + QStringLiteral("/datalog"));
        q.DownloadFile(QStringLiteral("/datalog/missing.txt"), local.path() + QStringLiteral("/missing.txt"));
        QVERIFY(s.Perform(q));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.finished.Item(0).result, FTPQueue::Result::Done);
        QCOMPARE(log.finished.Item(1).result, FTPQueue::Result::Failed);
        // the server is back in the folder the operator was in, so the next listing shows it
        QCOMPARE(s.currentFolder(), QStringLiteral("/"));
        QCOMPARE(
            readFile(local.path() + QStringLiteral("/datalog/2024/d1.txt")), QByteArray("line 1\nline 2\n"));
        QCOMPARE(readFile(local.path() + QStringLiteral("/datalog/big.bin")), QByteArray(1 << 20, 'b'));
        // a refused download leaves nothing under its name
        QVERIFY(!QFileInfo::exists(local.path() + QStringLiteral("/missing.txt")));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // a link in the target is never written through
        QFile::link(local.path() + QStringLiteral("/elsewhere"), local.path() + QStringLiteral("/d1.txt"));
        log.clear();
        QVERIFY(
            s.DownloadFile(QStringLiteral("/datalog/2024/d1.txt"), local.path() + QStringLiteral("/d1.txt")));
        QVERIFY(log.waitCompletion());
        QVERIFY(log.events[0].startsWith(QStringLiteral("ProtocolError")));
        QVERIFY(!QFileInfo::exists(local.path() + QStringLiteral("/elsewhere")));
    }

    // A downloaded file, alone or in a folder, gets the mode of any new file: 0666 less the
    // umask (as every other file the program writes), not its part file's owner-only mode.
    void downloadedFileHasTheModeOfANewFile_data()
    {
        QTest::addColumn<bool>("inFolder");
        QTest::addColumn<int>("mask");
        QTest::newRow("file, 022") << false << 022;
        QTest::newRow("file, 027") << false << 027;
        QTest::newRow("folder, 022") << true << 022;
    }
    void downloadedFileHasTheModeOfANewFile()
    {
        QFETCH(bool, inFolder);
        QFETCH(int, mask);
        writeFile(server->root() + QStringLiteral("/modes/m.jpg"), "mode");
        QTemporaryDir local;
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log));
        const mode_t before = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([before] { ::umask(before); });
        const QString file
            = local.path() + (inFolder ? QStringLiteral("/modes/m.jpg") : QStringLiteral("/m.jpg"));
        if (inFolder)
            QVERIFY(s.DownloadDirectory(QStringLiteral("/modes"), local.path() + QStringLiteral("/modes")));
        else
            QVERIFY(s.DownloadFile(QStringLiteral("/modes/m.jpg"), file));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.finished.Item(0).result, FTPQueue::Result::Done);
        QCOMPARE(readFile(file), QByteArray("mode"));
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0666 & ~mask);
    }

    void abortTransfer()
    {
        writeFile(server->root() + QStringLiteral("/big.bin"), QByteArray(4 << 20, 'h'));
        QTemporaryDir local;
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log));
        FTPQueue q;
        q.DownloadFile(QStringLiteral("/big.bin"), local.path() + QStringLiteral("/big.bin"));
        q.Delete(QStringLiteral("/big.bin"), false);
        // the server holds the download after its first block: Abort comes while it runs
        server->hold();
        QVERIFY(s.Perform(q));
        QVERIFY(QTest::qWaitFor([&] { return log.lastDone > 0; }, 20000));
        s.Abort(true);
        QVERIFY(log.waitCompletion());
        server->release();
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("AbortSuccess"), QStringLiteral("OperationCompleted") }));
        QCOMPARE(log.finished.Item(0).result, FTPQueue::Result::Aborted);
        QCOMPARE(log.finished.Item(1).result, FTPQueue::Result::Aborted);
        QVERIFY(log.finished.cutShortFiles().isEmpty()); // nothing was being sent
        QVERIFY(QFileInfo::exists(server->root() + QStringLiteral("/big.bin")));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // the connection is still in step
        log.clear();
        QVERIFY(s.ListFiles(QStringLiteral("/"), false));
        QVERIFY(log.waitCompletion());
        QVERIFY(log.events[0].startsWith(QStringLiteral("ListReceived")));
        // nothing runs: AbortSuccess at once
        log.clear();
        s.Abort(true);
        QCOMPARE(log.events, QStringList({ QStringLiteral("AbortSuccess") }));
    }

    // A folder download walks into the folder; cancelled there, the connection goes back to
    // the folder the operator was in, so what is listed, made or sent next goes there.
    void abortInsideFolderComesBack()
    {
        writeFile(server->root() + QStringLiteral("/shown/inner/big.bin"), QByteArray(4 << 20, 'i'));
        QTemporaryDir local;
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log));
        QVERIFY(s.ListFiles(QStringLiteral("/shown"), false));
        QVERIFY(log.waitCompletion());
        log.clear();
        FTPQueue q;
        q.DownloadDirectory(QStringLiteral("/shown/inner"), local.path() + QStringLiteral("/inner"));
        // held in the listing of the folder it walked into
        server->hold();
        QVERIFY(s.Perform(q));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return s.currentFolder() == QLatin1String("/shown/inner")
                    && log.progress.last().endsWith(QLatin1String("|LIST"));
            },
            20000));
        s.Abort(true);
        QVERIFY(log.waitCompletion());
        server->release();
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("AbortSuccess"), QStringLiteral("OperationCompleted") }));
        QCOMPARE(s.currentFolder(), QStringLiteral("/shown"));
        log.clear();
        QVERIFY(s.ListFiles(false));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.listing.Path, QStringLiteral("/shown"));
        QVERIFY(s.CreateDirectory(QStringLiteral("made")));
        QVERIFY(log.waitCompletion());
        QVERIFY(QFileInfo(server->root() + QStringLiteral("/shown/made")).isDir());
    }

    // ---- the steps of a queue, without a connection ----

    // A queue turns into its steps in order, each folder walk coming back to the folder the
    // operator was in; a folder download's listing puts its entries' steps in place of the
    // listing (links, names that cannot be used and folders too deep named, not followed); a
    // failed sub-folder takes its own steps with it and the rest goes on; a Cancel of the
    // running operation leaves the next one to run.
    void stepsWithoutAConnection()
    {
        using Plan = ftp::StepPlan;
        const auto kinds = [](const Plan &plan) {
            QStringList out;
            for (const Plan::Step &s : plan.steps) {
                static const char *names[] = { "Cwd", "List", "Store", "Retrieve", "Mkd", "Dele", "Rmd",
                    "LocalFolder", "LocalList" };
                out << QStringLiteral("%1 %2 %3")
                           .arg(QLatin1String(names[int(s.kind)]))
                           .arg(s.op)
                           .arg(s.remote);
            }
            return out;
        };
        FTPQueue queue;
        queue.UploadFile(QStringLiteral("/l/a.jpg"), QStringLiteral("/media/a.jpg"));
        queue.DownloadDirectory(QStringLiteral("/datalog"), QStringLiteral("/l/datalog"));
        queue.Delete(QStringLiteral("/old"), true);
        Plan plan;
        plan.begin(queue, 7, false);
        plan.plan(QStringLiteral("/home"));
        QCOMPARE(plan.queue.id(), quint64(7));
        QCOMPARE(kinds(plan),
            (QStringList { "Cwd 0 /media", "Store 0 a.jpg", "LocalFolder 1 /datalog", "Cwd 1 /datalog",
                "List 1 /datalog", "Cwd 1 /home", "Cwd 2 /old", "List 2 /old", "Rmd 2 /old",
                "Cwd 2 /home" }));

        // The upload ends; the download's folder is made and entered, and listed.
        plan.finishStep();
        plan.finishStep();
        QCOMPARE(plan.queue.Item(0).result, FTPQueue::Result::Done);
        plan.finishStep();
        plan.finishStep();
        const Plan::Step list = plan.steps.front();
        const auto item = [](const QString &name, bool dir, bool link = false) {
            FTPListItem i;
            i.Name = name;
            i.Path = QStringLiteral("/datalog/") + name;
            i.IsDirectory = dir;
            i.IsFile = !dir && !link;
            i.IsLink = link;
            return i;
        };
        plan.expandListing(list,
            FTPListing(QStringLiteral("/datalog"),
                { item(QStringLiteral("a.txt"), false), item(QStringLiteral("sub"), true),
                    item(QStringLiteral("ln"), false, true), item(QStringLiteral("x\\y"), false) }));
        QCOMPARE(kinds(plan).mid(0, 5),
            (QStringList { "Retrieve 1 /datalog/a.txt", "LocalFolder 1 /datalog/sub", "Cwd 1 /datalog/sub",
                "List 1 /datalog/sub", "Cwd 1 /home" }));
        QCOMPARE(plan.queue.Item(1).failures,
            (QStringList { "/datalog/ln: it is a link, which is not followed",
                "/datalog/x\\y: the name is not a plain file name" }));

        // a.txt arrives; the sub-folder cannot be made here: it fails with its steps, and the
        // way back still runs.
        plan.finishStep();
        plan.failStep(plan.steps.front(), QStringLiteral("no room"));
        QCOMPARE(kinds(plan).first(), QStringLiteral("Cwd 1 /home"));
        plan.finishStep();
        QCOMPARE(plan.queue.Item(1).result, FTPQueue::Result::Failed);
        QCOMPARE(plan.queue.Item(1).arrivedFiles, QStringList { "/datalog/a.txt" });
        QVERIFY(plan.queue.Item(1).failures.contains(QStringLiteral("/datalog/sub: no room")));

        // A Cancel of the running operation, the delete: its steps go, and nothing is left.
        QCOMPARE(kinds(plan).first(), QStringLiteral("Cwd 2 /old"));
        plan.abortSteps(false);
        QCOMPARE(plan.queue.Item(2).result, FTPQueue::Result::Aborted);
        QVERIFY(plan.steps.isEmpty());
    }

    // ---- the scripted server ----

    void dosListing()
    {
        FakeFtpServer fake;
        fake.listing = "01-31-24  10:15AM       <DIR>          media\r\n"
                       "12-01-23  01:05PM              1234 PLAY LIST.PLL\r\n";
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(s.Login(QStringLiteral("127.0.0.1"), fake.port(), QString(), QString()));
        QVERIFY(log.waitCompletion());
        QVERIFY(fake.commands.contains(QStringLiteral("USER anonymous")));
        QVERIFY(s.ListFiles(false));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.listing.Count(), 2);
        QVERIFY(log.listing.Item(0).IsDirectory);
        QCOMPARE(log.listing.Item(1).Name, QStringLiteral("PLAY LIST.PLL"));
        QCOMPARE(log.listing.Item(1).Size, 1234.0);
        QCOMPARE(log.listing.Item(1).LastModified, QDateTime(QDate(2023, 12, 1), QTime(13, 5)));
    }

    void silentServerTimesOut()
    {
        FakeFtpServer fake;
        fake.silentAfterLogin = true;
        FTPSocket s;
        FtpEventLog log(&s);
        // the short time-out only for the command that gets no answer, so a slow machine
        // cannot run out of time on the login's own replies
        connect(&s, &FTPSocket::ProgressChange, &s, [&s](const QString &, const QString &detail) {
            if (detail == QLatin1String("TYPE I"))
                s.setReplyTimeout(300);
        });
        QVERIFY(s.Login(QStringLiteral("127.0.0.1"), fake.port(), QStringLiteral("u"), QStringLiteral("p")));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("TimedOut TYPE I"), QStringLiteral("OperationCompleted") }));
        QVERIFY(!s.IsConnected());
        QVERIFY(!log.finished.succeeded());
        QCOMPARE(s.Timeout(), 1);
        QCOMPARE(FTPSocket().Timeout(), 30);
    }

    // A server stuck in a transfer that answers nothing, the abort included: the abort
    // gives it up after a few seconds, closing both connections, instead of waiting for the
    // reply time-out; a new login then works at once.
    void unansweredAbortClosesTheConnection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("listing") << int(FTPQueue::Kind::ListFiles);
        QTest::newRow("download") << int(FTPQueue::Kind::DownloadFile);
        QTest::newRow("upload") << int(FTPQueue::Kind::UploadFile);
    }
    void unansweredAbortClosesTheConnection()
    {
        QFETCH(int, kind);
        FakeFtpServer fake;
        fake.listing = QByteArray("-rw-r--r-- 1 u g 4 Jan  1  2024 a.txt\r\n").repeated(200);
        fake.retrData = QByteArray(100000, 'r');
        QTemporaryDir local;
        writeFile(local.path() + QStringLiteral("/up.bin"), QByteArray(100000, 'u'));
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(s.Login(QStringLiteral("127.0.0.1"), fake.port(), QStringLiteral("u"), QStringLiteral("p")));
        QVERIFY(log.waitCompletion());
        log.clear();
        fake.stall = true;
        FTPQueue q;
        if (kind == int(FTPQueue::Kind::DownloadFile))
            q.DownloadFile(QStringLiteral("/f.bin"), local.path() + QStringLiteral("/f.bin"));
        else if (kind == int(FTPQueue::Kind::UploadFile))
            q.UploadFile(local.path() + QStringLiteral("/up.bin"), QStringLiteral("/up.bin"));
        QVERIFY(kind == int(FTPQueue::Kind::ListFiles) ? s.ListFiles(false) : s.Perform(q));
        // the server holds the transfer open and has gone silent
        QVERIFY(QTest::qWaitFor([&] { return fake.heldDataConnections() == 1; }, 20000));
        if (kind == int(FTPQueue::Kind::DownloadFile))
            QVERIFY(QTest::qWaitFor([&] { return log.lastDone > 0; }, 20000));
        // The abort waits 3 s for the server; a reply time-out of twice that, armed now, ends
        // the connection instead (TimedOut) when the abort waits longer than it should.
        s.setReplyTimeout(6000);
        s.Abort(true);
        QVERIFY(log.waitCompletion(60000));
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("AbortUnanswered"), QStringLiteral("OperationCompleted") }));
        QCOMPARE(s.abortWait(), 3000);
        QCOMPARE(log.finished.Item(0).result, FTPQueue::Result::Aborted);
        QVERIFY(s.IsIdle());
        QVERIFY(!s.IsConnected());
        QVERIFY(QTest::qWaitFor([&] { return fake.dataConnectionsClosed(); }, 20000));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "up.bin" });
        fake.stall = false;
        log.clear();
        QVERIFY(s.Login(QStringLiteral("127.0.0.1"), fake.port(), QStringLiteral("u"), QStringLiteral("p")));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.events.first(), QStringLiteral("LoggedIn"));
    }

    // What the socket says of an upload stopped in the middle: a STOR left unanswered sent
    // none of the file's bytes, and the file is not named as held in part; one whose bytes
    // went in part is.
    void stoppedUploadFacts_data()
    {
        QTest::addColumn<bool>("bytesWent");
        QTest::newRow("STOR unanswered") << false;
        QTest::newRow("part of the file went") << true;
    }
    void stoppedUploadFacts()
    {
        QFETCH(bool, bytesWent);
        QTemporaryDir local;
        const QString file = local.path() + QStringLiteral("/T1.jpg");
        writeFile(file, QByteArray(4 << 20, 't'));
        FakeFtpServer fake;
        fake.answerAbort = true;
        FTPSocket s;
        FtpEventLog log(&s);
        if (bytesWent) {
            QVERIFY(login(s, log));
        } else {
            QVERIFY(
                s.Login(QStringLiteral("127.0.0.1"), fake.port(), QStringLiteral("u"), QStringLiteral("p")));
            QVERIFY(log.waitCompletion());
            log.clear();
            fake.stall = true;
        }
        FTPQueue q;
        q.UploadFile(file, QStringLiteral("/T1.jpg"));
        q.UploadFile(file, QStringLiteral("/T2.jpg"));
        if (bytesWent)
            server->hold(); // the server takes the first block and holds there
        QVERIFY(s.Perform(q));
        if (bytesWent)
            QVERIFY(QTest::qWaitFor([&] { return log.lastDone > 0; }, 20000));
        else
            QVERIFY(QTest::qWaitFor(
                [&] { return fake.commands.contains(QStringLiteral("STOR T1.jpg")); }, 20000));
        s.Abort(true);
        QVERIFY(log.waitCompletion());
        if (bytesWent)
            server->release();
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("AbortSuccess"), QStringLiteral("OperationCompleted") }));
        const FTPQueue::Operation &first = log.finished.Item(0);
        QCOMPARE(first.result, FTPQueue::Result::Aborted);
        QVERIFY(first.begun && first.interrupted);
        QCOMPARE(first.cutShort, bytesWent ? QStringLiteral("/T1.jpg") : QString());
        QCOMPARE(first.sentWithoutData, bytesWent ? QString() : QStringLiteral("/T1.jpg"));
        QCOMPARE(log.finished.cutShortFiles(), bytesWent ? QStringList { "/T1.jpg" } : QStringList());
        const FTPQueue::Operation &second = log.finished.Item(1);
        QVERIFY(!second.begun && second.cutShort.isEmpty() && second.sentWithoutData.isEmpty());
        if (bytesWent) {
            QTRY_VERIFY(QFileInfo::exists(server->root() + QStringLiteral("/T1.jpg")));
            QVERIFY(QFileInfo(server->root() + QStringLiteral("/T1.jpg")).size() < (4 << 20));
            QFile::remove(server->root() + QStringLiteral("/T1.jpg"));
        }
        QVERIFY(s.isLoggedIn());
    }

    void droppedDataConnection()
    {
        FakeFtpServer fake;
        fake.retrData = QByteArray(5000, 'x');
        fake.dropRetr = true;
        QTemporaryDir local;
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(s.Login(QStringLiteral("127.0.0.1"), fake.port(), QStringLiteral("u"), QStringLiteral("p")));
        QVERIFY(log.waitCompletion());
        log.clear();
        QVERIFY(s.DownloadFile(QStringLiteral("/f.bin"), local.path() + QStringLiteral("/f.bin")));
        QVERIFY(log.waitCompletion());
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("ProtocolError 426 Connection closed; transfer aborted."),
                QStringLiteral("OperationCompleted") }));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void hostileNamesStayInside()
    {
        FakeFtpServer fake;
        fake.listing = "-rw-r--r-- 1 u g 4 Jan  1  2024 good.txt\r\n"
                       "lrwxrwxrwx 1 u g 4 Jan  1  2024 link -> /etc\r\n"
                       "-rw-r--r-- 1 u g 4 Jan  1  2024 ../x\r\n"
                       "-rw-r--r-- 1 u g 4 Jan  1  2024 /etc/passwd\r\n";
        fake.retrData = "evil";
        QTemporaryDir local;
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(s.Login(QStringLiteral("127.0.0.1"), fake.port(), QStringLiteral("u"), QStringLiteral("p")));
        QVERIFY(log.waitCompletion());
        FTPQueue q;
        q.DownloadDirectory(QStringLiteral("/logs"), local.path() + QStringLiteral("/in/logs"));
        QVERIFY(s.Perform(q));
        QVERIFY(log.waitCompletion());
        QVERIFY(!log.finished.succeeded());
        QVERIFY2(log.finished.failedItems().contains(QStringLiteral("/logs/../x: the name is not a plain file name")),
            qPrintable(log.finished.failedItems().join(u'|')));
        // the link is not followed, and named among what did not arrive
        QVERIFY(log.finished.failedItems().contains(
            QStringLiteral("/logs/link: it is a link, which is not followed")));
        QVERIFY(!QFileInfo::exists(local.path() + QStringLiteral("/in/x")));
        QVERIFY(!QFileInfo::exists(local.path() + QStringLiteral("/in/logs/link")));
        QCOMPARE(
            QDir(local.path() + QStringLiteral("/in")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList({ QStringLiteral("logs") }));
        for (const QString &c : fake.commands)
            QVERIFY2(
                !c.contains(QStringLiteral("..")) && !c.contains(QStringLiteral("passwd")), qPrintable(c));
    }
    // The next upload's file is opened and read on this computer while the server is busy with
    // the file before; once that file is stored, the next file's PASV goes at once, and the
    // sizes of both are asked after the last of them.
    void nextUploadPreparedWhileServerBusy()
    {
        QByteArray why;
        if (!canMountFuse(&why))
            QSKIP(why.constData());
        QTemporaryDir dir;
        TestMount share(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("share")));
        if (!share.mounted())
            QSKIP(share.reason().constData());
        writeFile(share.backing() + QStringLiteral("/A.bin"), QByteArray(4 << 20, 'a'));
        writeFile(share.backing() + QStringLiteral("/B.bin"), QByteArray(10240, 'b'));
        std::atomic<bool> nextRead = false;
        share.setRule([&nextRead](const TestMount::Request &r) {
            if (r.op == TestMount::Op::Read && r.name() == "B.bin")
                nextRead = true;
            return 0;
        });
        QDir(server->root()).mkpath(QStringLiteral("ahead"));
        ControlTap tap(quint16(server->port));
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log, tap.port()));
        FTPQueue q;
        q.UploadFile(share.path() + QStringLiteral("/A.bin"), QStringLiteral("/ahead/A.bin"));
        q.UploadFile(share.path() + QStringLiteral("/B.bin"), QStringLiteral("/ahead/B.bin"));
        server->hold(); // the server takes A's first block and holds there
        QVERIFY(s.Perform(q));
        QVERIFY(QTest::qWaitFor([&] { return log.lastDone > 0; }, 20000));
        QTRY_VERIFY_WITH_TIMEOUT(nextRead, 20000);
        server->release();
        QVERIFY(log.waitCompletion());
        QVERIFY(log.finished.succeeded());
        QCOMPARE(readFile(server->root() + QStringLiteral("/ahead/A.bin")), QByteArray(4 << 20, 'a'));
        QCOMPARE(readFile(server->root() + QStringLiteral("/ahead/B.bin")), QByteArray(10240, 'b'));
        QStringList sent;
        for (const QString &line : std::as_const(tap.lines)) {
            if (line.startsWith(QLatin1String("> ")))
                sent << line;
        }
        const qsizetype stored = sent.indexOf(QStringLiteral("> STOR A.bin"));
        QVERIFY2(stored >= 0, qPrintable(tap.lines.join(QLatin1Char('\n'))));
        QCOMPARE(sent.mid(stored, 5),
            QStringList(
                { QStringLiteral("> STOR A.bin"), QStringLiteral("> PASV"), QStringLiteral("> STOR B.bin"),
                    QStringLiteral("> SIZE A.bin"), QStringLiteral("> SIZE B.bin") }));
    }

    // The next download's file is made on this computer while the server is busy with the file
    // before; a Cancel then leaves neither part file behind by the time it is told, also where
    // the removal of the next one's is slow.
    void nextDownloadPreparedWhileServerBusy_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to the end") << false;
        QTest::newRow("cancelled") << true;
    }
    void nextDownloadPreparedWhileServerBusy()
    {
        QFETCH(bool, cancel);
        QByteArray why;
        if (!canMountFuse(&why))
            QSKIP(why.constData());
        QTemporaryDir dir;
        TestMount share(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("share")));
        if (!share.mounted())
            QSKIP(share.reason().constData());
        share.setRule([](const TestMount::Request &r) {
            if (r.op == TestMount::Op::Unlink && r.name().startsWith(".B.bin.part-"))
                std::this_thread::sleep_for(std::chrono::seconds(1)); // a slow share
            return 0;
        });
        writeFile(server->root() + QStringLiteral("/aheaddown/A.bin"), QByteArray(4 << 20, 'a'));
        writeFile(server->root() + QStringLiteral("/aheaddown/B.bin"), QByteArray(10240, 'b'));
        QDir local(share.path());
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log));
        FTPQueue q;
        q.DownloadFile(QStringLiteral("/aheaddown/A.bin"), local.path() + QStringLiteral("/A.bin"));
        q.DownloadFile(QStringLiteral("/aheaddown/B.bin"), local.path() + QStringLiteral("/B.bin"));
        server->hold(); // the server sends A's first block and holds there
        QVERIFY(s.Perform(q));
        QVERIFY(QTest::qWaitFor([&] { return log.lastDone > 0; }, 20000));
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDir(local.path())
                 .entryList({ QStringLiteral(".B.bin.part-*") }, QDir::Files | QDir::Hidden)
                 .isEmpty(),
            20000);
        if (cancel)
            s.Abort(true);
        else
            server->release();
        QVERIFY(log.waitCompletion());
        server->release();
        if (cancel) {
            QCOMPARE(log.finished.Item(1).result, FTPQueue::Result::Aborted);
            // (seen in the folder behind the share, which a removal still on its way leaves as it was)
            QCOMPARE(QDir(share.backing()).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        QVERIFY(log.finished.succeeded());
        QCOMPARE(readFile(local.path() + QStringLiteral("/A.bin")), QByteArray(4 << 20, 'a'));
        QCOMPARE(readFile(local.path() + QStringLiteral("/B.bin")), QByteArray(10240, 'b'));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ QStringLiteral("A.bin"), QStringLiteral("B.bin") }));
    }

    // A download the server has confirmed takes its name on this computer while the next
    // download's data connection is asked for, once that download's file is ready: the rename
    // waits here until that PASV has been answered. A rename that then fails fails its file alone; the reply owed meanwhile is
    // not taken for another command's, and the next file arrives whole.
    void nextPassiveAskedWhileDownloadTakesItsName_data()
    {
        QTest::addColumn<bool>("renameFails");
        QTest::newRow("renamed") << false;
        QTest::newRow("rename refused") << true;
    }
    void nextPassiveAskedWhileDownloadTakesItsName()
    {
        QFETCH(bool, renameFails);
        QByteArray why;
        if (!canMountFuse(&why))
            QSKIP(why.constData());
        QTemporaryDir dir;
        TestMount share(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("share")));
        if (!share.mounted())
            QSKIP(share.reason().constData());
        // Set on the test's thread once the tap has passed the reply to a PASV sent after A's
        // transfer was confirmed.
        std::atomic<bool> passiveAnswered = false;
        std::atomic<bool> answeredBeforeName = false;
        share.setRule([&](const TestMount::Request &r) {
            if (r.op != TestMount::Op::Rename || !r.to.endsWith("/A.bin"))
                return 0;
            for (int i = 0; i < 2000 && !passiveAnswered; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            answeredBeforeName = passiveAnswered.load();
            return renameFails ? -EACCES : 0;
        });
        QDir(server->root()).mkpath(QStringLiteral("namedown"));
        writeFile(server->root() + QStringLiteral("/namedown/A.bin"), QByteArray(4 << 20, 'a'));
        writeFile(server->root() + QStringLiteral("/namedown/B.bin"), QByteArray(20000, 'b'));
        ControlTap tap(quint16(server->port));
        FTPSocket s;
        FtpEventLog log(&s);
        QVERIFY(login(s, log, tap.port()));
        FTPQueue q;
        q.DownloadFile(QStringLiteral("/namedown/A.bin"), share.path() + QStringLiteral("/A.bin"));
        q.DownloadFile(QStringLiteral("/namedown/B.bin"), share.path() + QStringLiteral("/B.bin"));
        const int before = log.completions;
        server->hold(); // the server sends A's first block and holds there
        const auto released = qScopeGuard([this] { server->release(); });
        QVERIFY(s.Perform(q));
        // B's part file is made while A arrives: its download is ready when A's ends.
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDir(share.path())
                 .entryList({ QStringLiteral(".B.bin.part-*") }, QDir::Files | QDir::Hidden)
                 .isEmpty(),
            20000);
        server->release();
        QVERIFY(QTest::qWaitFor(
            [&] {
                const qsizetype retr = tap.lines.indexOf(QStringLiteral("> RETR /namedown/A.bin"));
                const qsizetype pasv = retr < 0 ? -1 : tap.lines.indexOf(QStringLiteral("> PASV"), retr);
                if (pasv >= 0) {
                    for (const QString &line : tap.lines.mid(pasv + 1))
                        passiveAnswered = passiveAnswered || line.startsWith(QLatin1String("< 227"));
                }
                return log.completions > before;
            },
            40000));
        QVERIFY2(answeredBeforeName, qPrintable(tap.lines.join(QLatin1Char('\n'))));
        QCOMPARE(log.finished.Item(0).result, renameFails ? FTPQueue::Result::Failed : FTPQueue::Result::Done);
        QCOMPARE(log.finished.Item(1).result, FTPQueue::Result::Done);
        QCOMPARE(readFile(share.path() + QStringLiteral("/B.bin")), QByteArray(20000, 'b'));
        QCOMPARE(QDir(share.path()).entryList(QDir::Files | QDir::Hidden),
            renameFails ? QStringList { QStringLiteral("B.bin") }
                        : QStringList({ QStringLiteral("A.bin"), QStringLiteral("B.bin") }));
        if (!renameFails)
            QCOMPARE(readFile(share.path() + QStringLiteral("/A.bin")), QByteArray(4 << 20, 'a'));
    }
};

MARLOW2_TEST_MAIN(TestFtpSocket)
#include "tst_ftpsocket.moc"
