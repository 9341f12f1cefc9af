/*
 * Tests the options file. readOptions and writeOptions keep an Options value on disk as a
 * FileStream record text, with the two sync passwords in a secret store instead of the file, and
 * parseOptions turns record text into Options by tolerant rules. The tests check the exact bytes
 * and owner-only permissions a first run leaves, a round trip of every setting, and where
 * passwords come from. They also cover each parsing rule on crafted record lists, damaged and
 * unreadable files, failed writes, and a settings folder reached through a symbolic link. Files go
 * under a temporary folder the test object holds.
 */
#include "core/secretstore.h"
#include "project/filestream.h"
#include "project/options.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace marlow2;

namespace {

template<qsizetype N> QByteArray bytes(const char (&data)[N])
{
    // N - 1 drops only the literal's closing NUL, so NULs inside the text stay in the bytes.
    return QByteArray(data, N - 1);
}

// The content folder passed to every read and write. As the rows below show, the reader takes it
// when record 1 is one character long or the data is not a usable record text.
const QString kContent = QStringLiteral("/c");

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

using Keys = QList<Options::CommandKey>;

} // namespace

// Registered so that QTest data columns and QFETCH can hold a single key and a key list.
Q_DECLARE_METATYPE(Options::CommandKey)
Q_DECLARE_METATYPE(Keys)

class TestOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Without a name this is options.dat; tests that need more than one file pass their own names
    // in the same folder.
    QString path(const QString &name = QStringLiteral("options.dat")) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // What a first run leaves behind: 31 records, the initial values, nothing else.
    void firstRunFile()
    {
        MemorySecretStore store;
        // A missing file is reported as Missing and gives default Options, with only the content
        // folder set from kContent.
        const OptionsReadResult first = readOptions(path(QStringLiteral("none.dat")), kContent, store);
        QCOMPARE(first.state, OptionsFileState::Missing);
        Options expected;
        expected.contentFolderStr = kContent;
        QCOMPARE(first.options, expected);

        // The sub folder does not exist yet, so writeOptions must create it along with the file.
        const QString file = path(QStringLiteral("sub/options.dat"));
        QVERIFY(writeOptions(file, first.options, kContent, store));
        // Records 1 to 21 hold the settings and record 22 the number of command keys (8). One
        // record per key follows, as code and value split by a comma, and then the flag record: 21
        // + 1 + 8 + 1 = 31.
        const QByteArray golden = bytes("2\0"
                                        "1\0"
                                        "1\0"
                                        "1\0"
                                        "1\0"
                                        "1\0"
                                        "1\0"
                                        "1\0"
                                        "1\0"
                                        "2\0"
                                        "0\0"
                                        "7\0"
                                        "0\0"
                                        "0\0"
                                        "4\0"
                                        "2\0"
                                        "0\0"
                                        "9\0"
                                        "0\0"
                                        "0\0"
                                        "4\0"
                                        "1\0"
                                        "6\0"
                                        "6\0"
                                        "6\0"
                                        "6\0"
                                        "6\0"
                                        "6\0"
                                        "6\0"
                                        "6\0"
                                        "1\xC3\xBF"
                                        "/c"
                                        "11"
                                        "010110"
                                        "60"
                                        "/media/"
                                        "1818"
                                        "60"
                                        "/datalog/"
                                        "1818"
                                        "8"
                                        "0001,1"
                                        "0002,2"
                                        "0003,3"
                                        "0004,4"
                                        "0005,5"
                                        "0006,6"
                                        "0007,7"
                                        "0008,8"
                                        "1");
        const QByteArray written = readWholeFileForTest(file);
        QCOMPARE(written, golden);
        QCOMPARE(FileStream::decodeRecordBytes(written).size(), 31);
        // Owner only: the file 0600, its folder 0700.
        const QFileDevice::Permissions groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        const QFileDevice::Permissions filePerms = QFile::permissions(file);
        QVERIFY(!(filePerms & groupOrOther));
        QVERIFY(!(filePerms & QFileDevice::ExeOwner));
        QVERIFY(filePerms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(!(QFile::permissions(path(QStringLiteral("sub"))) & groupOrOther));

        // Reading the written file back reports Read and gives the same Options as the first,
        // missing-file read.
        const OptionsReadResult again = readOptions(file, kContent, store);
        QCOMPARE(again.state, OptionsFileState::Read);
        QCOMPARE(again.options, expected);
    }

    void everyRecordRoundTrips()
    {
        MemorySecretStore store;
        Options o;
        // Non-ASCII text and a character outside the BMP check that code-point lengths and UTF-8
        // bytes survive the round trip.
        o.contentFolderStr = QStringLiteral("/home/ana/Vidéos/日本 \U0001F600");
        o.autoFilePreviewCheckBox = false;
        o.getDatalogCheckBox = false;
        o.RadioButton1 = true;
        o.RadioButton2 = false;
        o.RadioButton3 = true;
        o.RadioButton4 = false;
        o.RadioButton5 = false;
        o.RadioButton6 = true;
        o.txtSyncIntTime = QStringLiteral("15");
        o.txtSyncContentIPName = QStringLiteral("café.example");
        o.txtSyncContentPath = QStringLiteral("/média/");
        o.txtSyncContentUserName = QStringLiteral("ユーザー");
        o.txtSyncContentPassword = QStringLiteral("pässwörd\U0001F511");
        o.txtSyncContentPortNo = QStringLiteral("2121");
        o.txtSyncDatalogTime = QStringLiteral("5");
        o.txtSyncDatalogIPName = QStringLiteral("10.0.0.2");
        // A setting made of the record text's own separators, U+00FF and NUL, plus CR LF, must
        // come back unchanged.
        o.txtSyncDatalogPath = QString(QChar(0xFF)) + QChar(0) + QStringLiteral("\r\n");
        o.txtSyncDatalogUserName = QStringLiteral("logs");
        o.txtSyncDatalogUserPassword = QStringLiteral("日本語の秘密");
        o.txtSyncDatalogPortNo = QStringLiteral("21");
        // The second value holds a comma and the third key is wholly empty; on reading, a key
        // splits at its first comma, so a,b stays whole.
        o.commandKeys = { { QStringLiteral("0042"), QStringLiteral("3") },
            { QStringLiteral("Café"), QStringLiteral("a,b") }, { QString(), QString() } };
        o.showAbortBool = false;

        QVERIFY(writeOptions(path(), o, kContent, store));
        const OptionsReadResult back = readOptions(path(), kContent, store);
        QCOMPARE(back.state, OptionsFileState::Read);
        QCOMPARE(back.options, o);

        // The passwords are in the store and nowhere in the file.
        const QByteArray written = readWholeFileForTest(path());
        // Each secret is searched for in UTF-8 and in Latin-1, so it is absent from the file in
        // either encoding.
        for (const QString &secret : { o.txtSyncContentPassword, o.txtSyncDatalogUserPassword }) {
            QVERIFY(!written.contains(secret.toUtf8()));
            QVERIFY(!written.contains(secret.toLatin1()));
        }
        const QStringList records = FileStream::decodeRecordBytes(written);
        // 26 records: 21 settings, the key count, three keys and the flag.
        QCOMPARE(records.size(), 23 + 3);
        // OptionsRecord numbers are 1-based like FileStream fields, hence the - 1 for the list
        // index; both password records are written empty.
        QCOMPARE(records.at(OptionsRecord::ContentPassword - 1), QString());
        QCOMPARE(records.at(OptionsRecord::DatalogPassword - 1), QString());
        QCOMPARE(store.read(contentPasswordSecretKey()), o.txtSyncContentPassword);
        QCOMPARE(store.read(datalogPasswordSecretKey()), o.txtSyncDatalogUserPassword);

        // Another run without a keyring: the passwords are gone, the rest is read.
        MemorySecretStore empty;
        // Every other setting still matches, so only the passwords depend on the store.
        Options withoutPasswords = o;
        withoutPasswords.txtSyncContentPassword.clear();
        withoutPasswords.txtSyncDatalogUserPassword.clear();
        QCOMPARE(readOptions(path(), kContent, empty).options, withoutPasswords);
    }

    void passwordWrittenInTheClearElsewhereIsTaken()
    {
        // 23 empty records, of which only record 1 and the content password are filled, as in a
        // file written without the store.
        QStringList fields(23);
        fields[0] = kContent;
        fields[OptionsRecord::ContentPassword - 1] = QStringLiteral("old");
        QVERIFY(writeBytes(path(), FileStream::encodeRecordBytes(fields)));
        MemorySecretStore store;
        store.write(datalogPasswordSecretKey(), QStringLiteral("kept"));
        // The content password comes from its non-empty record, while the datalog password, empty
        // in the file, is taken from the store.
        const Options o = readOptions(path(), kContent, store).options;
        QCOMPARE(o.txtSyncContentPassword, QStringLiteral("old"));
        QCOMPARE(o.txtSyncDatalogUserPassword, QStringLiteral("kept"));
    }

    // The reader's tolerance rules, each on a record list (record 1 first).
    void readerRules_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("contentFolder");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<bool>("showAbout");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("interval");

        const QString p = QStringLiteral("/media/x");
        // Builds a record list of 21 setting records, with record 1 set to first, record 2 to 1
        // and record 10 (the interval) to 30. The key count goes at record 22, followed by after.
        auto file = [&](const QString &first, const QString &count, const QStringList &after) {
            QStringList r(21);
            r[0] = first;
            r[1] = QStringLiteral("1");
            r[9] = QStringLiteral("30");
            r.append(count);
            return r + after;
        };
        const Keys two { { QStringLiteral("0001"), QStringLiteral("1") },
            { QStringLiteral("0012"), QStringLiteral("3,4") } };
        const Keys initial = Options::defaultCommandKeys();

        // Two keys, each split at its first comma, so 0012,3,4 keeps 3,4 as its value; the last
        // record, 0, makes showAbortBool false.
        QTest::newRow("two keys") << file(p, QStringLiteral("2"),
            { QStringLiteral("0001,1"), QStringLiteral("0012,3,4"), QStringLiteral("0") })
                                  << p << two << false << true << QStringLiteral("30");
        QTest::newRow("no keys") << file(p, QStringLiteral("0"), { QStringLiteral("0") }) << p << Keys {}
                                 << false << true << QStringLiteral("30");
        // A key record without a comma becomes an empty code with the whole text as value; the
        // next record, 1, is the flag and reads true.
        QTest::newRow("key without comma")
            << file(p, QStringLiteral("1"), { QStringLiteral("7"), QStringLiteral("1") }) << p
            << Keys { { QString(), QStringLiteral("7") } } << true << true << QStringLiteral("30");
        // A count of 3 with two records left reads the 0 as a key with an empty code. No flag
        // record remains, so showAbortBool stays true.
        QTest::newRow("count beyond the records")
            << file(p, QStringLiteral("3"), { QStringLiteral("0001,1"), QStringLiteral("0") }) << p
            << Keys { { QStringLiteral("0001"), QStringLiteral("1") }, { QString(), QStringLiteral("0") } }
            << true << true << QStringLiteral("30");
        // A count of 2147483647 behaves like the row above: keys are read only as far as the
        // records go.
        QTest::newRow("huge count") << file(
            p, QStringLiteral("2147483647"), { QStringLiteral("0001,1"), QStringLiteral("0") })
                                    << p
                                    << Keys { { QStringLiteral("0001"), QStringLiteral("1") },
                                           { QString(), QStringLiteral("0") } }
                                    << true << true << QStringLiteral("30");
        // A negative or non-numeric count reads no keys, so the next record, 0, is the flag and
        // reads false.
        QTest::newRow("negative count") << file(p, QStringLiteral("-4"), { QStringLiteral("0") }) << p
                                        << Keys {} << false << true << QStringLiteral("30");
        QTest::newRow("count not a number") << file(p, QStringLiteral("x"), { QStringLiteral("0") }) << p
                                            << Keys {} << false << true << QStringLiteral("30");
        // An empty flag record leaves showAbortBool true.
        QTest::newRow("empty flag") << file(p, QStringLiteral("0"), { QString() }) << p << Keys {} << true
                                    << true << QStringLiteral("30");
        // A one-character content folder is refused and kContent taken, yet the records after it
        // are still read.
        QTest::newRow("one-character content folder")
            << file(QStringLiteral("x"), QStringLiteral("0"), { QStringLiteral("0") }) << kContent << Keys {}
            << false << true << QStringLiteral("30");
        // With record 1 empty, nothing else is read: default keys, interval 60 and kContent.
        QTest::newRow("empty content folder: nothing else read")
            << file(QString(), QStringLiteral("0"), { QStringLiteral("0") }) << kContent << initial << true
            << true << QStringLiteral("60");
        // Only record 1 is present. The settings after it read as empty or false rather than as
        // Options defaults, there are no keys, and the flag stays true.
        QTest::newRow("content folder only")
            << QStringList { p } << p << Keys {} << true << false << QString();
        // An empty list formats to a text of no records and reads as all defaults with kContent.
        QTest::newRow("not a record text")
            << QStringList {} << kContent << initial << true << true << QStringLiteral("60");
    }
    void readerRules()
    {
        QFETCH(QStringList, records);
        QFETCH(QString, contentFolder);
        const Options o = parseOptions(FileStream::formatRecordText(records), kContent);
        QCOMPARE(o.contentFolderStr, contentFolder);
        QTEST(o.commandKeys, "keys");
        QTEST(o.showAbortBool, "showAbout");
        QTEST(o.autoFilePreviewCheckBox, "preview");
        QTEST(o.txtSyncIntTime, "interval");
    }

    void contentFolderOnlyClearsTheOtherSettings()
    {
        // One record only, so the later settings are cleared rather than left at the values
        // Options starts with.
        const Options o = parseOptions(FileStream::formatRecordText({ QStringLiteral("/m") }), kContent);
        QVERIFY(!o.getDatalogCheckBox);
        QVERIFY(!o.RadioButton2 && !o.RadioButton4 && !o.RadioButton5);
        QCOMPARE(o.txtSyncContentPath, QString());
        QCOMPARE(o.txtSyncDatalogPortNo, QString());
    }

    // Damaged files read without a crash, a hang or a read past the data, and count as
    // read: every prefix of a good file, and files that are not record texts at all.
    void damagedFilesRead()
    {
        Options o;
        o.contentFolderStr = QStringLiteral("/dossier/Vidéos");
        o.txtSyncContentUserName = QStringLiteral("日本\U0001F600");
        MemorySecretStore store;
        // Each cut of the UTF-8 bytes, from empty to one byte short, must read as Read and must
        // not yield more keys than the eight written.
        const QByteArray good = formatOptions(o, kContent).toUtf8();
        for (qsizetype cut = 0; cut < good.size(); ++cut) {
            QVERIFY(writeBytes(path(), good.left(cut)));
            const OptionsReadResult r = readOptions(path(), kContent, store);
            QCOMPARE(r.state, OptionsFileState::Read);
            QVERIFY(r.options.commandKeys.size() <= 8);
        }
        // No closer, only NULs, a huge length, invalid UTF-8, and a 100000-byte NUL block: each
        // must read as Read with kContent as content folder.
        for (const QByteArray &junk : { bytes("no separator here"), bytes("\0\0\0\0"),
                 bytes("99999999999\xC3\xBF"), bytes("\xFF\xFE\xC3"), QByteArray(100000, '\0') }) {
            QVERIFY(writeBytes(path(), junk));
            const OptionsReadResult r = readOptions(path(), kContent, store);
            QCOMPARE(r.state, OptionsFileState::Read);
            QCOMPARE(r.options.contentFolderStr, kContent);
        }
    }

    // A file that exists but cannot be read is reported, so that it is not replaced.
    void unreadableFile()
    {
        MemorySecretStore store;
        // A folder at the file's path exists but cannot be read as a file; the result is
        // Unreadable, with plain defaults and an empty content folder instead of kContent.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.dat")));
        const OptionsReadResult folder = readOptions(path(QStringLiteral("folder.dat")), kContent, store);
        QCOMPARE(folder.state, OptionsFileState::Unreadable);
        QCOMPARE(folder.options.contentFolderStr, QString());
        QCOMPARE(folder.options.commandKeys, Options::defaultCommandKeys());

        // One byte over kMaxOptionsFileSize is refused by size alone.
        QVERIFY(writeBytes(path(QStringLiteral("big.dat")), QByteArray(kMaxOptionsFileSize + 1, '1')));
        QCOMPARE(readOptions(path(QStringLiteral("big.dat")), kContent, store).state,
            OptionsFileState::Unreadable);

        // Root bypasses file modes, so the locked-file case runs only for other users.
        if (::geteuid() != 0) {
            QVERIFY(writeBytes(path(QStringLiteral("locked.dat")), "1\xC3\xBFx"));
            // Clearing every permission bit makes the open fail even for the owner.
            QFile::setPermissions(path(QStringLiteral("locked.dat")), QFileDevice::Permissions());
            QCOMPARE(readOptions(path(QStringLiteral("locked.dat")), kContent, store).state,
                OptionsFileState::Unreadable);
        }
    }

    void failedWriteIsReported()
    {
        MemorySecretStore store;
        // plainfile is a regular file, so no folder can be made at its path; writeOptions must
        // return false and fill error.
        QVERIFY(writeBytes(path(QStringLiteral("plainfile")), "x"));
        QString error;
        QVERIFY(
            !writeOptions(path(QStringLiteral("plainfile/options.dat")), Options(), kContent, store, &error));
        QVERIFY(!error.isEmpty());
    }

    // A settings folder that is a symbolic link (a setup that keeps its settings elsewhere)
    // is written through when it leads to a folder of this user that others cannot write;
    // else the write is refused with the true reason, and nothing is written there.
    void settingsFolderAsALink_data()
    {
        QTest::addColumn<QString>("target"); // made in the test's folder, or an absolute path
        QTest::addColumn<int>("mode"); // of the made target; 0: a plain file, -1: none made
        QTest::addColumn<QString>("refusal"); // after "The folder <link> is a link to "
        QTest::newRow("own folder") << QStringLiteral("own") << 0700 << QString();
        QTest::newRow("own folder others can read") << QStringLiteral("read") << 0755 << QString();
        QTest::newRow("others can write") << QStringLiteral("open") << 0707
                                          << QStringLiteral("a folder that others can write.");
        QTest::newRow("the group can write") << QStringLiteral("group") << 0770
                                             << QStringLiteral("a folder that its group can write.");
        QTest::newRow("the group and others can write")
            << QStringLiteral("everyone") << 0777 << QStringLiteral("a folder that its group and others can write.");
        QTest::newRow("not there") << QStringLiteral("gone") << -1
                                   << QStringLiteral("a folder that is not there.");
        QTest::newRow("a file") << QStringLiteral("file") << 0
                                << QStringLiteral("something that is not a folder.");
        // / belongs to root, so it counts as another user's folder only when the test does not run
        // as root.
        if (::geteuid() != 0)
            QTest::newRow("another user's") << QStringLiteral("/") << -1
                                            << QStringLiteral("a folder of another user.");
    }
    void settingsFolderAsALink()
    {
        QFETCH(QString, target);
        QFETCH(int, mode);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        // An absolute target is used as given; a relative one is made inside this test's own
        // temporary folder.
        const QString made = target.startsWith(u'/') ? target : dir.filePath(target);
        if (mode > 0) {
            QVERIFY(QDir().mkdir(made));
            // chmod sets the exact mode; the mode mkdir applies is reduced by the umask.
            QVERIFY(::chmod(QFile::encodeName(made).constData(), mode_t(mode)) == 0);
        } else if (mode == 0) {
            QVERIFY(writeBytes(made, "x"));
        }
        const QString link = dir.filePath(QStringLiteral("settings"));
        QVERIFY(QFile::link(made, link));

        MemorySecretStore store;
        Options options;
        options.contentFolderStr = kContent;
        QString error;
        // The options file is written by a path through the link, not through the target.
        const bool written = writeOptions(link + QStringLiteral("/options.dat"), options, kContent, store, &error);
        if (refusal.isEmpty()) {
            QVERIFY2(written, qPrintable(error));
            QCOMPARE(readOptions(made + QStringLiteral("/options.dat"), kContent, store).options, options);
            // The folder the operator keeps is left as it was.
            struct stat kept {};
            // The target's mode must still be the one set, so writing through the link changed no
            // permissions of the folder.
            QVERIFY(::stat(QFile::encodeName(made).constData(), &kept) == 0);
            QCOMPARE(int(kept.st_mode & 0777), mode);
        } else {
            QVERIFY(!written);
            // The message joins the link path and the data row's reason, and nothing may be
            // written into the target.
            QCOMPARE(error, QStringLiteral("The folder %1 is a link to %2").arg(link, refusal));
            QVERIFY(!QFileInfo::exists(made + QStringLiteral("/options.dat")));
        }
    }

private:
    // Returns empty bytes when the file cannot be opened, so a comparison with expected bytes then
    // fails.
    static QByteArray readWholeFileForTest(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

MARLOW2_TEST_MAIN(TestOptions)
#include "tst_options.moc"
