/*
 * Tests how the USB update files are written, read back from a folder and parsed, and the messages
 * of failed writes. The round trip builds the expected UPDATE.INI bytes from a CRLF template by
 * replacing its placeholders with marks. It then saves UPDATE.INI and GETLOG.INI into a temporary
 * folder and reads the folder back, starting from the opposite settings, so each of the four
 * fields must really come from the files. The settings type is registered and given toString so it
 * can fill data columns and print readably in a failed QCOMPARE.
 */
#include "core/safefile.h"
#include "playerconfig/usbupdatefiles.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace marlow2;

// Needed so UsbUpdateSettings can be a QTest data column and a QFETCH type, as in
// readerComparesWholeLines_data.
Q_DECLARE_METATYPE(marlow2::UsbUpdateSettings)

namespace marlow2 {
// Readable failures: the four values as 0 and 1.
char *toString(const UsbUpdateSettings &s)
{
    // Prints the fields in constructor order, RadioButton1, RadioButton3, RadioButton5 and
    // getDatalogCheckBox; the "defaults" row {false, false, true, true} prints as "0011".
    const QByteArray text = QByteArray::number(s.RadioButton1) + QByteArray::number(s.RadioButton3)
        + QByteArray::number(s.RadioButton5) + QByteArray::number(s.getDatalogCheckBox);
    // QTest releases the returned string with delete[], so it must be allocated with qstrdup.
    return qstrdup(text.constData());
}
} // namespace marlow2

namespace {

// UPDATE.INI as a player reads it; @1 to @6 stand for the marks of lines 8, 9, 14, 15,
// 20 and 21.
const QByteArray kUpdateIniTemplate = "[update]\r\n"
                                      "\r\n"
                                      "USB host file update options:\r\n"
                                      "\r\n"
                                      "-------------------------------------------------\r\n"
                                      "1. Files present in both Player and USB flash drive\r\n"
                                      "\r\n"
                                      "@1Keep the files in Player unchanged\r\n"
                                      "@2Replace the files in Player by those in USB flash drive\r\n"
                                      "\r\n"
                                      "-------------------------------------------------\r\n"
                                      "2. Files present in Player only\r\n"
                                      "\r\n"
                                      "@3Keep the files in Player unchanged\r\n"
                                      "@4Delete the files\r\n"
                                      "\r\n"
                                      "-------------------------------------------------\r\n"
                                      "3. Files present in USB flash drive only\r\n"
                                      "\r\n"
                                      "@5Copy the files from USB flash drive to Player\r\n"
                                      "@6Do nothing\r\n"
                                      "\r\n"
                                      "-------------------------------------------------";

QByteArray fileBytes(const QString &path)
{
    // An unreadable file compares as the visible text "<missing>", so the failure says what went
    // wrong instead of showing an empty array.
    return readWholeFile(path).value_or("<missing>");
}

// Used as the reader's starting state, so a field the reader leaves untouched ends up wrong.
UsbUpdateSettings opposite(const UsbUpdateSettings &s)
{
    return { !s.RadioButton1, !s.RadioButton3, !s.RadioButton5, !s.getDatalogCheckBox };
}

} // namespace

class TestUsbUpdateFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesEveryCombinationAndReadsItBack_data()
    {
        QTest::addColumn<bool>("keepBoth");
        QTest::addColumn<bool>("keepPlayerOnly");
        QTest::addColumn<bool>("copyDriveOnly");
        QTest::addColumn<bool>("getDatalog");
        // Six marks in template order. keepBoth true marks @1, otherwise @2; keepPlayerOnly true
        // marks @3, otherwise @4; copyDriveOnly true marks @5, otherwise @6.
        QTest::addColumn<QByteArrayList>("marks");
        const QByteArray on = "(*) ", off = "( ) ";
        // The eight rows cover every combination of the three choices, and getDatalog varies
        // alongside them.
        QTest::newRow("defaults") << false << false << true << true
                                  << QByteArrayList { off, on, off, on, on, off };
        QTest::newRow("replace,delete,nothing")
            << false << false << false << false << QByteArrayList { off, on, off, on, off, on };
        QTest::newRow("replace,keep,copy")
            << false << true << true << false << QByteArrayList { off, on, on, off, on, off };
        QTest::newRow("replace,keep,nothing")
            << false << true << false << true << QByteArrayList { off, on, on, off, off, on };
        QTest::newRow("keep,delete,copy")
            << true << false << true << false << QByteArrayList { on, off, off, on, on, off };
        QTest::newRow("keep,delete,nothing")
            << true << false << false << true << QByteArrayList { on, off, off, on, off, on };
        QTest::newRow("keep,keep,copy")
            << true << true << true << true << QByteArrayList { on, off, on, off, on, off };
        QTest::newRow("keep,keep,nothing")
            << true << true << false << false << QByteArrayList { on, off, on, off, off, on };
    }
    void writesEveryCombinationAndReadsItBack()
    {
        QFETCH(bool, keepBoth);
        QFETCH(bool, keepPlayerOnly);
        QFETCH(bool, copyDriveOnly);
        QFETCH(bool, getDatalog);
        QFETCH(QByteArrayList, marks);
        const UsbUpdateSettings settings { keepBoth, keepPlayerOnly, copyDriveOnly, getDatalog };

        QByteArray expected = kUpdateIniTemplate;
        // Placeholder i + 1 takes marks[i]; for the defaults row, @2 becomes "(*) " and @1 becomes
        // "( ) ".
        for (int i = 0; i < marks.size(); ++i)
            expected.replace(QByteArray("@" + QByteArray::number(i + 1)), marks.at(i));
        // Each replacement turns a two-byte placeholder into a four-byte mark, so a placeholder
        // left unreplaced changes the size and fails here before any file is written.
        QCOMPARE(expected.size(), 617);

        QTemporaryDir dir;
        const QString update = dir.filePath(QStringLiteral("UPDATE.INI"));
        const QString getlog = dir.filePath(QStringLiteral("GETLOG.INI"));
        QVERIFY(saveUSBupdateFile(update, settings).ok);
        QVERIFY(saveGetlogFile(getlog, settings.getDatalogCheckBox).ok);
        QCOMPARE(fileBytes(update), expected);
        // With the request off, saving must leave no GETLOG.INI behind, not an empty one.
        QCOMPARE(QFileInfo::exists(getlog), getDatalog);
        if (getDatalog)
            QCOMPARE(fileBytes(getlog), QByteArray("getlog\r\n"));

        // The reader gets the folder, not the file, and must find both files in it.
        QCOMPARE(openUSBupdateFile(dir.path(), opposite(settings)), settings);
    }

    // Both case spellings of the getlog file are removed, while UPDATE.INI in the same folder is
    // kept.
    void getlogOffRemovesTheFileInAnyCase()
    {
        QTemporaryDir dir;
        const QString getlog = dir.filePath(QStringLiteral("GETLOG.INI"));
        QVERIFY(writeFileAtomically(getlog, "getlog\r\n"));
        QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("getlog.ini")), "getlog\n"));
        QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("UPDATE.INI")), "keep me"));

        QVERIFY(saveGetlogFile(getlog, false).ok);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("UPDATE.INI") });
        // With no getlog file left in either spelling, the reader reports the request off.
        QVERIFY(!openUSBupdateFile(dir.path(), UsbUpdateSettings {}).getDatalogCheckBox);
        // Nothing to delete is no failure either.
        QVERIFY(saveGetlogFile(getlog, false).ok);
    }

    void readerFindsFilesIgnoringCaseAndKeepsChoicesWithoutUpdateIni()
    {
        QTemporaryDir dir;
        UsbUpdateSettings current { true, true, false, false };
        // Neither file: the choices stay, the request goes off.
        UsbUpdateSettings expected = current;
        // The start has the request on, yet the result is the unchanged choices with the request
        // off, because no getlog file exists.
        QCOMPARE(openUSBupdateFile(dir.path(), { true, true, false, true }), expected);

        // A card's lower-case getlog.ini alone turns the request on and nothing else.
        QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("getlog.ini")), ""));
        expected.getDatalogCheckBox = true;
        // Only the lower-case name exists here, so the reader matches it ignoring case; the three
        // choices stay as they were.
        QCOMPARE(openUSBupdateFile(dir.path(), current), expected);

        QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("Update.ini")), updateIniBytes({})));
        // The mixed-case Update.ini is found, and a trailing slash on the folder path is accepted;
        // the file written from default settings reads back as those settings.
        QCOMPARE(openUSBupdateFile(dir.path() + u'/', current), UsbUpdateSettings {});
    }

    void readerComparesWholeLines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<UsbUpdateSettings>("expected");
        // Every row parses from this start, so an unchanged field shows as equal to it.
        const UsbUpdateSettings start { true, true, false, false };
        QTest::newRow("keep line decides nothing")
            << QByteArray("(*) Keep the files in Player unchanged\r\n( ) Do nothing") << start;
        // A trailing space, a missing mark or a different letter case all make the line match no
        // option, so the result equals start.
        QTest::newRow("trailing space") << QByteArray("(*) Delete the files \r\n") << start;
        QTest::newRow("no mark") << QByteArray("Delete the files\r\n") << start;
        QTest::newRow("other case") << QByteArray("(*) delete the files\r\n") << start;
        // Each marked line sets its own field: Replace clears RadioButton1, Delete clears
        // RadioButton3, Copy sets RadioButton5; LF alone ends each line.
        QTest::newRow("each pair, LF ends")
            << QByteArray("(*) Replace the files in Player by those in USB flash drive\n"
                          "(*) Delete the files\n(*) Copy the files from USB flash drive to Player\n")
            << UsbUpdateSettings { false, false, true, false };
        // A lone CR ends the line "x", and the final line without an ending is still read, setting
        // RadioButton5.
        QTest::newRow("last line without end, lone CR")
            << QByteArray("x\r(*) Copy the files from USB flash drive to Player")
            << UsbUpdateSettings { true, true, true, false };
        // The later, marked Delete line decides, leaving RadioButton3 false.
        QTest::newRow("last deciding line wins")
            << QByteArray("( ) Delete the files\r\n(*) Delete the files\r\n")
            << UsbUpdateSettings { true, false, false, false };
    }
    void readerComparesWholeLines()
    {
        QFETCH(QByteArray, data);
        QFETCH(UsbUpdateSettings, expected);
        QCOMPARE(parseUpdateIni(data, { true, true, false, false }), expected);
    }

    void failedWritesReportTheMessage()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("gone"));
        // The parent folder "gone" was never made, so creation fails.
        ConfigWriteResult r = saveUSBupdateFile(missing + QStringLiteral("/UPDATE.INI"), {});
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("The update.ini could not be created - unknown reason."));
        r = saveGetlogFile(missing + QStringLiteral("/GETLOG.INI"), true);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("The getlog.ini could not be created - unknown reason."));

        // A folder standing where the file should go.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("UPDATE.INI")));
        // A folder standing at the file's path gives the same message as a missing parent.
        r = saveUSBupdateFile(dir.filePath(QStringLiteral("UPDATE.INI")), {});
        QCOMPARE(r.message, QStringLiteral("The update.ini could not be created - unknown reason."));

        // A path that names no file: refused without a message.
        r = saveUSBupdateFile(QString(), {});
        // An empty path fails without setting any message.
        QVERIFY(!r.ok);
        QVERIFY(r.message.isEmpty());
        // A bare file name with no folder is refused as well.
        QVERIFY(!saveGetlogFile(QStringLiteral("GETLOG.INI"), true).ok);
    }
};

MARLOW2_TEST_MAIN(TestUsbUpdateFiles)
#include "tst_usbupdatefiles.moc"
