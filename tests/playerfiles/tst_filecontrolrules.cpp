// The player-file page's plain rules: pictures and texts of the lists, the host text, the
// names an upload writes afresh, drop names and the bytes of the small files.

#include "core/visiblename.h"
#include "deploy/generatedfiles.h"
#include "playerfiles/filecontrolrules.h"
#include "playerfiles/uploadoutcome.h"
#include "testmain.h"

using namespace marlow2;
using namespace marlow2::filecontrol;

namespace {

// An operation of an upload as its queue ends it ("lost": the connection ended under it).
FTPQueue::Operation uploadOp(FTPQueue::Kind kind, const char *path, FTPQueue::Result result, bool begun,
    const QString &error = {}, const QString &cut = {}, const QStringList &failures = {})
{
    // Fields not set here keep the Operation's defaults; rows that need unconfirmed,
    // sentWithoutData, unasked, removalUnasked or arrivedFiles set them on the returned copy.
    FTPQueue::Operation o;
    o.kind = kind;
    o.remotePath = QString::fromUtf8(path);
    o.result = result;
    o.begun = begun;
    o.error = error;
    o.cutShort = cut;
    o.failures = failures;
    // Interrupted only when the operation had begun and then was aborted or lost its connection.
    // For example, begun and Failed with "lost" gives true, begun and Failed with "550 No." gives
    // false, and Aborted but not begun gives false.
    o.interrupted = begun && (result == FTPQueue::Result::Aborted || error == QLatin1String("lost"));
    // Only a folder transfer with a path it was cut at counts as partly arrived. A folder cut at
    // "/media/pack/x.mpg" gives true; a file with cut "/big.mpg" gives false, so the cut path
    // alone marks it.
    o.partArrived = o.isFolderTransfer() && !cut.isEmpty();
    return o;
}

// The report's parts as the box shows them whole: each heading over its items, a blank line
// between two parts.
QString detailsText(const UploadOutcome &outcome)
{
    // Each part becomes its heading followed by its items, one per line. Empty details give an
    // empty string, which the rows use to mean nothing is reported.
    QStringList texts;
    for (const ReportPart &part : outcome.details)
        texts << (QStringList(part.heading) + part.items).join(u'\n');
    return texts.join(QStringLiteral("\n\n"));
}

} // namespace

// Each *_data slot fills rows, and QTest runs the slot of the same name once per row, reading the
// columns by name.
class TestFileControlRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        // The rows expect case to be ignored ("CLIP.MPG") and mp4 to share the AVI picture.
        // "my.clip.mp4" gets the fallback picture, and a bare name such as "mov" or "ts" is
        // matched as a whole.
        QTest::newRow("upper case") << "CLIP.MPG"
                                    << "MPGicon";
        QTest::newRow("mp4") << "Clip.MP4"
                             << "AVIicon";
        QTest::newRow("first dot") << "my.clip.mp4"
                                   << "INIicon";
        QTest::newRow("whole name") << "mov"
                                    << "MOVicon";
        QTest::newRow("ts alone") << "ts"
                                  << "MPGicon";
        QTest::newRow("other") << "README"
                               << "INIicon";
        QTest::newRow("jpg") << "a.jpg"
                             << "PhotoIcon";
    }
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        QCOMPARE(rowPictureName(name), picture);
    }

    void texts()
    {
        // "pwd.kp40" stays as it is, so only the whole names shown as "Temp file" are replaced,
        // not every name that begins with them.
        QCOMPARE(remoteNameText(QStringLiteral("USR.kp4")), QStringLiteral("Temp file"));
        QCOMPARE(remoteNameText(QStringLiteral("pwd.kp4")), QStringLiteral("Temp file"));
        QCOMPARE(remoteNameText(QStringLiteral("pwd.kp40")), QStringLiteral("pwd.kp40"));
        // The first argument picks "Server" over "Player". Counts 0 and 1 both read "File" and 2
        // reads "Files", so the plural starts above one.
        QCOMPARE(portLineText(false, 0, QStringLiteral("127.0.0.1"), QStringLiteral("/")),
            QStringLiteral("Player Port: 0 File - 127.0.0.1/"));
        QCOMPARE(portLineText(true, 2, QStringLiteral("h"), QStringLiteral("/media")),
            QStringLiteral("Server Port: 2 Files - h/media"));
        // a path of the server's, however long, shows cut
        const QString deep = QStringLiteral("/d").repeated(4000);
        // The path is 8000 characters long. The expected text keeps the prefix and host whole and
        // cuts only the path, to kMaxShownText - 1 characters followed by an ellipsis.
        QCOMPARE(portLineText(false, 1, QStringLiteral("h"), deep),
            QStringLiteral("Player Port: 1 File - h") + deep.left(kMaxShownText - 1) + QChar(0x2026));
        QCOMPARE(hostFromText(QStringLiteral("FTP://box.local")), QStringLiteral("box.local"));
        QCOMPARE(hostFromText(QStringLiteral("abcftp://x")), QStringLiteral("abcx"));
        QCOMPARE(hostFromText(QStringLiteral("ftp://")), QString());
        QCOMPARE(hostFromText(QStringLiteral("box")), QStringLiteral("box"));
        // Leading digits are read and the trailing text ignored, so "021x" gives 21. Empty text
        // gives 0.
        QCOMPARE(portNumber(QStringLiteral("021x")), 21);
        QCOMPARE(portNumber(QString()), 0);
        // In player mode the given folder is ignored and the target is always "/media/". In server
        // mode the folder gains a trailing slash, except "/", which stays as it is.
        QCOMPARE(uploadTargetFolder(false, QStringLiteral("/x")), QStringLiteral("/media/"));
        QCOMPARE(uploadTargetFolder(true, QStringLiteral("/")), QStringLiteral("/"));
        QCOMPARE(uploadTargetFolder(true, QStringLiteral("/shows")), QStringLiteral("/shows/"));
    }

    void dropNames()
    {
        // A 20-character name in 16+3 form passes with an empty message, while an 18+3 name is
        // refused.
        QCOMPARE(dropNameMessage(QStringLiteral("1234567890123456.890")), QString()); // 20 characters
        QCOMPARE(dropNameMessage(QStringLiteral("123456789012345678.901")),
            QStringLiteral("The filename ( 123456789012345678.901 ) must be in 16+3 character format."));
        QCOMPARE(dropNameMessage(QStringLiteral("a very long name with blanks.mpg")),
            QStringLiteral(
                "The filename ( a very long name with blanks.mpg ) cannot have spaces in the file name."));
        // A control character comes first, shown as it is written.
        QCOMPARE(dropNameMessage(QStringLiteral("a b\tc.mpg")),
            QStringLiteral("The filename ( a b\\tc.mpg ) holds a control character, so it is left out."));
    }

    // What an upload did, from its operations and the rows left out: whole or not, the
    // restart held back, and what is and is not on the other side.
    void uploadOutcomes_data()
    {
        using Result = FTPQueue::Result;
        // Each row gives the finished operations and the page's facts, then the expected verdict,
        // the restart note and the report as detailsText joins it.
        QTest::addColumn<QList<FTPQueue::Operation>>("operations");
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<bool>("restartHeldBack");
        QTest::addColumn<QStringList>("leftOut");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("details");
        const auto file = FTPQueue::Kind::UploadFile;
        const auto folder = FTPQueue::Kind::UploadFolder;
        // The same finished file listed twice still gives a whole upload with no note and no
        // report, so a repeat is not counted against it.
        const FTPQueue::Operation a = uploadOp(file, "/media/a.mpg", Result::Done, true);
        QTest::newRow("whole") << QList { a, a } << false << true << QStringList() << true << false
                               << QString() << QString();
        // Player mode with the restart held back: one refused file makes the upload not whole, and
        // its 550 reply follows the path under "Not stored".
        QTest::newRow("refused file, player")
            << QList { a, uploadOp(file, "/media/b.mpg", Result::Failed, true, QStringLiteral("550 No.")) }
            << false << true << QStringList() << false << false << "No reboot was requested."
            << "Not stored:\n/media/b.mpg: 550 No.";
        // With no restart held back, the note stays empty even though the upload failed.
        QTest::newRow("no restart held back")
            << QList { uploadOp(file, "/b.mpg", Result::Failed, true, QStringLiteral("550 No.")) } << true
            << false << QStringList() << false << false << QString() << "Not stored:\n/b.mpg: 550 No.";
        // A begun, aborted file with a cut path is held in part, and in server mode the heading
        // says "server". The two operations that never began go under "Not sent", with the newline
        // in "/c\nd.mpg" written as "\n". The upload counts as cancelled.
        QTest::newRow("cancelled, server")
            << QList { a,
                   uploadOp(
                       file, "/big.mpg", Result::Aborted, true, QStringLiteral("Cancelled."), "/big.mpg"),
                   uploadOp(file, "/c\nd.mpg", Result::Aborted, false, QStringLiteral("Cancelled.")),
                   uploadOp(folder, "/pack", Result::Aborted, false, QStringLiteral("Cancelled.")) }
            << true << true << QStringList() << false << true << "No REBOOT file was stored."
            << "The server holds only part of this file:\n/big.mpg\n\nNot sent:\n/c\\nd.mpg\n/pack";
        // The parts come in order: held in part, "Not stored", "Not sent". The failure found
        // inside the folder and the folder's own "only part ... arrived (lost)" line go under "Not
        // stored", and the file after it that never began goes under "Not sent".
        QTest::newRow("folder cut off with a failure in it")
            << QList { uploadOp(folder, "/media/pack", Result::Failed, true, QStringLiteral("lost"),
                           "/media/pack/x.mpg", { QStringLiteral("/media/pack/y.mpg: 550 No.") }),
                   uploadOp(file, "/media/z.mpg", Result::Failed, false, QStringLiteral("lost")) }
            << false << true << QStringList() << false << false << "No reboot was requested."
            << "The player holds only part of this file:\n/media/pack/x.mpg\n\nNot stored:\n"
               "/media/pack/y.mpg: 550 No.\n/media/pack: only part of the folder arrived (lost)\n\n"
               "Not sent:\n/media/z.mpg";
        // Begun and lost, but with no cut path: nothing is held in part, so the file counts as not
        // sent.
        QTest::newRow("stopped before its data went")
            << QList { uploadOp(file, "/media/b.mpg", Result::Failed, true, QStringLiteral("lost")) } << false
            << false << QStringList() << false << false << QString() << "Not sent:\n/media/b.mpg";
        // An aborted folder with no cut path counts as not sent, and the upload as cancelled.
        QTest::newRow("folder stopped before anything of it arrived")
            << QList { uploadOp(folder, "/media/pack", Result::Aborted, true, QStringLiteral("Cancelled.")) }
            << false << false << QStringList() << false << true << QString() << "Not sent:\n/media/pack";
        FTPQueue::Operation unconfirmed
            = uploadOp(file, "/media/b.mpg", Result::Failed, true, QStringLiteral("lost"));
        // Marking the path unconfirmed moves the file from a failure to "Sent, but not confirmed
        // as stored".
        unconfirmed.unconfirmed = unconfirmed.remotePath;
        QTest::newRow("every byte went, not confirmed")
            << QList { unconfirmed } << false << false << QStringList() << false << false << QString()
            << "Sent, but not confirmed as stored:\n/media/b.mpg";
        // Every operation finished, yet a row left out makes the upload not whole and adds a "Left
        // out" part.
        QTest::newRow("rows left out")
            << QList { a } << false << true << QStringList { QStringLiteral("b.mpg: gone") } << false << false
            << "No reboot was requested."
            << "Left out:\nb.mpg: gone";
    }
    void uploadOutcomes()
    {
        // QFETCH reads the current row's input columns; the QTEST lines below compare with the
        // expected columns by name.
        QFETCH(QList<FTPQueue::Operation>, operations);
        QFETCH(bool, serverMode);
        QFETCH(bool, restartHeldBack);
        QFETCH(QStringList, leftOut);
        UploadFacts facts;
        facts.serverMode = serverMode;
        facts.restartHeldBack = restartHeldBack;
        facts.leftOut = leftOut;
        const UploadOutcome outcome = uploadOutcome(operations, facts);
        QTEST(outcome.whole, "whole");
        QTEST(outcome.cancelled, "cancelled");
        QTEST(outcome.restartNote, "note");
        QTEST(detailsText(outcome), "details");
    }

    // Server mode, a restart held back: what the report says of the REBOOT file follows what
    // the folder's listing after the upload showed, or, unlisted, whether the file began to go.
    void restartNotes_data()
    {
        // This test always runs in server mode with the restart held back. Only the folder listing
        // and whether the REBOOT upload began vary.
        QTest::addColumn<bool>("listed");
        QTest::addColumn<qint64>("rebootSize"); // -1: none listed; -2: listed twice
        QTest::addColumn<bool>("rebootBegun");
        QTest::addColumn<QString>("note");
        QTest::newRow("listed, none there") << true << qint64(-1) << true << "No REBOOT file was stored.";
        // A listed REBOOT file counts as stored even at 0 bytes, and its size is named in the
        // note.
        QTest::newRow("listed, empty one there")
            << true << qint64(0) << false
            << "The server holds a REBOOT file (0 bytes), so the players may restart.";
        // Two listed REBOOT entries leave it uncertain, the same as a begun upload that went
        // unlisted.
        QTest::newRow("listed twice")
            << true << qint64(-2) << false << "The REBOOT file may be on the server, so the players may restart.";
        QTest::newRow("not listed, begun")
            << false << qint64(-1) << true
            << "The REBOOT file may be on the server, so the players may restart.";
        QTest::newRow("not listed, not begun")
            << false << qint64(-1) << false << "No REBOOT file was stored.";
    }
    void restartNotes()
    {
        QFETCH(bool, listed);
        QFETCH(qint64, rebootSize);
        QFETCH(bool, rebootBegun);
        // The REBOOT upload is always aborted here; begun and interrupted move together, as
        // uploadOp would set them.
        FTPQueue::Operation reboot;
        reboot.kind = FTPQueue::Kind::UploadFile;
        reboot.remotePath = QStringLiteral("/media/REBOOT");
        reboot.result = FTPQueue::Result::Aborted;
        reboot.begun = rebootBegun;
        reboot.interrupted = rebootBegun;
        UploadFacts facts;
        facts.serverMode = true;
        facts.restartHeldBack = true;
        facts.rebootTarget = reboot.remotePath;
        facts.folderListed = listed;
        facts.listedFolder = QStringLiteral("/media/");
        // Any size of 0 or more adds one entry. The -2 sentinel adds two entries of the same name
        // instead, with 0 and 12 bytes.
        if (listed && rebootSize >= 0)
            facts.listedFiles.add(QStringLiteral("REBOOT"), rebootSize);
        if (listed && rebootSize == -2) {
            facts.listedFiles.add(QStringLiteral("REBOOT"), 0);
            facts.listedFiles.add(QStringLiteral("REBOOT"), 12);
        }
        QTEST(uploadOutcome({ reboot }, facts).restartNote, "note");
    }

    // A file the server may hold something of is named as held in part, never as not stored
    // or not sent: what was sent that the server would not delete (with the reason the file
    // failed), and a file whose STOR went without its bytes, unless the listing of its folder
    // after the upload shows it is not there.
    void whatTheServerHolds_data()
    {
        // The listing facts cover /media/ only, and every listed name is given 2 bytes, since
        // these rows ask only whether a name is present.
        QTest::addColumn<QList<FTPQueue::Operation>>("operations");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QStringList>("listedFiles"); // of /media/
        QTest::addColumn<QString>("details");
        // The cut path equals the file's own path, and the local read error is carried as the
        // reason after the path in the held-in-part line.
        const FTPQueue::Operation refusedDelete
            = uploadOp(FTPQueue::Kind::UploadFile, "/media/b.mpg", FTPQueue::Result::Failed, true,
                QStringLiteral("/x/b.mpg cannot be read: Permission denied"), QStringLiteral("/media/b.mpg"));
        QTest::newRow("what was sent not deleted")
            << QList { refusedDelete } << false << QStringList()
            << "The player holds only part of this file:\n/media/b.mpg: /x/b.mpg cannot be read: Permission "
               "denied";
        // The failure for the cut file joins its held-in-part line rather than "Not stored", so it
        // appears once. Only the other failure stays under "Not stored", and no line for the
        // folder itself is expected.
        const FTPQueue::Operation inFolder = uploadOp(FTPQueue::Kind::UploadFolder, "/media/pack",
            FTPQueue::Result::Failed, true, QStringLiteral("changed"), QStringLiteral("/media/pack/b.mpg"),
            { QStringLiteral("/media/pack/b.mpg: changed"), QStringLiteral("/media/pack/c.mpg: 550 No.") });
        QTest::newRow("in a folder, what was sent not deleted")
            << QList { inFolder } << false << QStringList()
            << "The player holds only part of this file:\n/media/pack/b.mpg: changed\n\nNot stored:\n"
               "/media/pack/c.mpg: 550 No.";
        FTPQueue::Operation empty = uploadOp(FTPQueue::Kind::UploadFile, "/media/b.mpg",
            FTPQueue::Result::Aborted, true, QStringLiteral("Cancelled."));
        // Marks a STOR that went without its bytes. The three rows below differ only in the
        // listing: none, the file present, or the file absent.
        empty.sentWithoutData = empty.remotePath;
        QTest::newRow("STOR went, nothing listed")
            << QList { empty } << false << QStringList()
            << "The player holds only part of this file:\n/media/b.mpg";
        QTest::newRow("STOR went, listed there")
            << QList { empty } << true << QStringList { QStringLiteral("b.mpg") }
            << "The player holds only part of this file:\n/media/b.mpg";
        // Only a listing of its folder that lacks the name turns the file from held in part into
        // not sent.
        QTest::newRow("STOR went, listed absent")
            << QList { empty } << true << QStringList { QStringLiteral("a.mpg") }
            << "Not sent:\n/media/b.mpg";
    }
    void whatTheServerHolds()
    {
        QFETCH(QList<FTPQueue::Operation>, operations);
        QFETCH(bool, listed);
        QFETCH(QStringList, listedFiles);
        UploadFacts facts;
        facts.folderListed = listed;
        facts.listedFolder = QStringLiteral("/media/");
        // std::as_const keeps the range-for from detaching the shared QStringList.
        for (const QString &name : std::as_const(listedFiles))
            facts.listedFiles.add(name, 2);
        QTEST(detailsText(uploadOutcome(operations, facts)), "details");
    }

    // A server that did not take SIZE for a file is asked by the listing after the upload,
    // unless it told sizes for other files (then that was an error for the one file): a file
    // counts as stored only when listed with the bytes sent, and a file whose delete it
    // answered as removed only when not listed. Until a listing, such a file waits for it.
    void listingSettlesWhatSizeLeftOpen_data()
    {
        QTest::addColumn<FTPQueue::Operation>("operation");
        QTest::addColumn<bool>("sizesTold");
        QTest::addColumn<bool>("listed"); // /media/ was listed after the upload
        // The -1 and -2 sentinels are turned into listing entries by the test slot below, in the
        // same way as in restartNotes.
        QTest::addColumn<qint64>("listedSize"); // of /media/b.mpg there, -1: not shown, -2: shown
                                                // twice (100 and 40 bytes)
        QTest::addColumn<bool>("awaits");
        QTest::addColumn<QString>("details"); // "": the upload is whole
        FTPQueue::Operation stored
            = uploadOp(FTPQueue::Kind::UploadFile, "/media/b.mpg", FTPQueue::Result::Done, true);
        // An unasked entry records the path, the 100 bytes sent and the reason SIZE gave nothing.
        // These are the numbers the listing is checked against.
        stored.unasked
            = { { stored.remotePath, 100, QStringLiteral("the server gave no size for it: 502 No.") } };
        const QString notConfirmed = QStringLiteral("Sent, but not confirmed as stored:\n/media/b.mpg: ");
        // With no listing yet, the verdict waits (awaits is true) and the reason says the folder
        // was not listed.
        QTest::newRow("stored, not listed yet")
            << stored << false << false << qint64(-1) << true
            << notConfirmed + QStringLiteral("the server tells no sizes, and its folder was not listed");
        QTest::newRow("stored, listed whole") << stored << false << true << qint64(100) << false << QString();
        // 40 of the 100 bytes sent are listed, so the file is held in part, with both numbers
        // named.
        QTest::newRow("stored, listed short")
            << stored << false << true << qint64(40) << false
            << "The player holds only part of this file:\n/media/b.mpg: 40 of 100 "
               "bytes were stored";
        // Listed larger, at 140 bytes against 100, counts as unconfirmed, not as stored.
        QTest::newRow("stored, listed larger")
            << stored << false << true << qint64(140) << false
            << notConfirmed + QStringLiteral("the server holds 140 bytes, 100 were sent");
        QTest::newRow("stored, not in the listing") << stored << false << true << qint64(-1) << false
                                                    << notConfirmed
                + QStringLiteral("the server tells no sizes, and the listing of its folder does not show it");
        QTest::newRow("stored, listed twice")
            << stored << false << true << qint64(-2) << false
            << notConfirmed
                + QStringLiteral("the server tells no sizes, and the listing of its folder does not show it as one "
                                 "file");
        // Once sizes were told for other files, the listing is ignored even at the exact 100
        // bytes, and the SIZE reason from the entry is reported.
        QTest::newRow("stored, sizes told for other files")
            << stored << true << true << qint64(100) << false
            << notConfirmed + QStringLiteral("the server gave no size for it: 502 No.");
        FTPQueue::Operation folder
            = uploadOp(FTPQueue::Kind::UploadFolder, "/media/pack", FTPQueue::Result::Done, true);
        // The unasked file lies in /media/pack/, but only /media/ was listed, so the listing never
        // settles it: no wait and no stored verdict.
        folder.arrivedFiles = { QStringLiteral("/media/pack/a.mpg"), QStringLiteral("/media/pack/b.mpg") };
        folder.unasked = { { QStringLiteral("/media/pack/b.mpg"), 100, QString() } };
        QTest::newRow("in a folder, whose folder was not listed")
            << folder << false << true << qint64(100) << false
            << "Sent, but not confirmed as stored:\n/media/pack/b.mpg: the server tells no sizes, and its "
               "folder "
               "was not listed";
        FTPQueue::Operation deleted = uploadOp(FTPQueue::Kind::UploadFile, "/media/b.mpg",
            FTPQueue::Result::Failed, true, QStringLiteral("451 Failed."), QStringLiteral("/media/b.mpg"));
        // The server answered the delete of this file as a removal, which a listing must still
        // confirm.
        deleted.removalUnasked = { deleted.remotePath };
        const QString heldInPart
            = QStringLiteral("The player holds only part of this file:\n/media/b.mpg: 451 Failed.");
        QTest::newRow("deleted, not listed yet")
            << deleted << false << false << qint64(-1) << true << heldInPart;
        // Only when the listing lacks the name is the file reported as not stored, with the
        // removal noted after the reason.
        QTest::newRow("deleted, listed absent")
            << deleted << false << true << qint64(-1) << false
            << "Not stored:\n/media/b.mpg: 451 Failed. What was sent was removed again.";
        // Still listed, listed twice or sizes told: in each case the file stays held in part, with
        // its 451 reason.
        QTest::newRow("deleted, still listed")
            << deleted << false << true << qint64(40) << false << heldInPart;
        QTest::newRow("deleted, listed twice") << deleted << false << true << qint64(-2) << false << heldInPart;
        QTest::newRow("deleted, sizes told for other files")
            << deleted << true << true << qint64(-1) << false << heldInPart;
    }
    void listingSettlesWhatSizeLeftOpen()
    {
        QFETCH(FTPQueue::Operation, operation);
        QFETCH(bool, sizesTold);
        QFETCH(bool, listed);
        QFETCH(qint64, listedSize);
        UploadFacts facts;
        facts.sizesTold = sizesTold;
        facts.folderListed = listed;
        facts.listedFolder = QStringLiteral("/media/");
        if (listed && listedSize >= 0)
            facts.listedFiles.add(QStringLiteral("b.mpg"), listedSize);
        if (listed && listedSize == -2) {
            facts.listedFiles.add(QStringLiteral("b.mpg"), 100);
            facts.listedFiles.add(QStringLiteral("b.mpg"), 40);
        }
        const UploadOutcome outcome = uploadOutcome({ operation }, facts);
        QTEST(outcome.awaitsListing, "awaits");
        QTEST(detailsText(outcome), "details");
        QFETCH(QString, details);
        // A row whose expected details are empty must also be whole, and a row with any details
        // must not be.
        QCOMPARE(outcome.whole, details.isEmpty());
    }

    void generatedRows()
    {
        using deploy::GeneratedKind;
        using Kind = std::optional<GeneratedKind>;
        // The expected kinds show the name trimmed and matched regardless of case.
        QCOMPARE(generatedFileOf(QStringLiteral(" SCHEDULE.INI "), QStringLiteral("/x"), false),
            Kind(GeneratedKind::Schedule));
        QCOMPARE(deploy::generatedFile(GeneratedKind::Schedule).name, u"SCHEDULE.INI");
        QCOMPARE(
            generatedFileOf(QStringLiteral("default.prj"), QString(), false), Kind(GeneratedKind::Project));
        // "MY.PLL" is a playlist only with the third argument true and no path given. A path, or a
        // second dot in the name, gives no kind.
        QCOMPARE(generatedFileOf(QStringLiteral("MY.PLL"), QString(), true), Kind(GeneratedKind::Playlist));
        QCOMPARE(generatedFileOf(QStringLiteral("MY.PLL"), QString(), false), Kind());
        QCOMPARE(generatedFileOf(QStringLiteral("MY.PLL"), QStringLiteral("/p/my.pll"), true), Kind());
        QCOMPARE(generatedFileOf(QStringLiteral("MY.LIST.PLL"), QString(), true), Kind());
        QCOMPARE(generatedFileOf(QStringLiteral("a.mpg"), QString(), true), Kind());
        // UPDATE.INI and GETLOG.INI go by card or drive only.
        QCOMPARE(generatedFileOf(QStringLiteral("UPDATE.INI"), QString(), true), Kind());
    }

    void smallFiles()
    {
        // The login file's bytes keep the password as given, trailing space included, and add a
        // newline.
        QCOMPARE(rebootFileBytes(), QByteArray("Reboot File\n"));
        QCOMPARE(loginFileBytes(QStringLiteral("new pass ")), QByteArray("new pass \n"));
        // A space is sendable; a carriage return, a line feed and a NUL character are not.
        QVERIFY(isSendable(QStringLiteral("a b")));
        QVERIFY(!isSendable(QStringLiteral("a\rb")));
        QVERIFY(!isSendable(QStringLiteral("a\nb")));
        QVERIFY(!isSendable(QString(QChar(0))));
    }
};

// The moc output included after this line is needed because a Q_OBJECT class is declared in this
// .cpp file.
MARLOW2_TEST_MAIN(TestFileControlRules)
#include "tst_filecontrolrules.moc"
