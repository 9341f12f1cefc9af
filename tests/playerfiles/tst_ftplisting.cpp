// Replies, LIST lines, passive replies and paths of the FTP client, as tables of bytes.

#include "playerfiles/ftplisting.h"
#include "playerfiles/serverholds.h"
#include "testmain.h"

using namespace marlow2;

// Checks the FTP client's parsers with fixed inputs: the reply reader fed in pieces, its bounds in
// lines and bytes, LIST lines in Unix and DOS forms, whole listings, passive-mode replies, path
// helpers and the report on a SIZE reply. No socket is used.
class TestFtpListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replies()
    {
        ftp::ReplyReader r;
        // split anywhere, multi-line replies come out once with their first line
        QVERIFY(r.feed("220-Welcome\r\n220-second line\r\n 220 not the end\r\n22"));
        // Nothing comes out yet: the closing line so far is only "22".
        QVERIFY(!r.next());
        QVERIFY(r.feed("0 ready\r\n331 Password\r\n"));
        auto a = r.next();
        QVERIFY(a);
        QCOMPARE(a->Code, 220);
        QCOMPARE(a->Text, QStringLiteral("220-Welcome"));
        // with every line of it, as sent
        QCOMPARE(a->Lines,
            QStringList({ "220-Welcome", "220-second line", " 220 not the end", "220 ready" }));
        auto b = r.next();
        QCOMPARE(b->Code, 331);
        QCOMPARE(b->Text, QStringLiteral("331 Password"));
        QCOMPARE(b->Lines, QStringList { "331 Password" });
        // Both replies have been taken and nothing waits.
        QVERIFY(!r.next());
        // a line over the limit is refused, with or without its line end
        ftp::ReplyReader longLine;
        // maxReplyLine + 1 bytes is one over the limit. The second reader shows the limit also
        // holds for a line whose end has not come, so feed refuses it without waiting for one.
        QVERIFY(!longLine.feed(QByteArray(ftp::maxReplyLine + 1, 'x') + "\r\n"));
        ftp::ReplyReader endless;
        QVERIFY(!endless.feed(QByteArray(ftp::maxReplyLine + 1, 'x')));
    }

    // One reply is kept whole up to its bounds in lines and bytes, and no further: a reply
    // at a bound comes out with all its lines; one line or one byte more cannot be read on,
    // and the reader then takes nothing until it is reset. read() takes no more lines than
    // it is given.
    void replyBounds_data()
    {
        // Each row is one reply; replyBounds adds "200 after" behind it to show what can still be
        // read once the reply has come out.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lines"); // of the reply; 0: too long
        // reply(middle, line) builds "211-first", middle copies of line and "211 end", so it has
        // middle + 2 lines: 1998 gives 2000.
        const auto reply = [](int middle, const QByteArray &line) {
            QByteArray bytes("211-first\r\n");
            bytes += QByteArray(line + "\r\n").repeated(middle);
            bytes += "211 end\r\n";
            return bytes;
        };
        // The middle lines start with "211-", and with the hyphen they do not end the reply.
        QTest::newRow("2,000 lines") << reply(1998, "211-x") << 2000;
        // maxReplyLines - 2 middle lines plus the first and the last make exactly maxReplyLines;
        // the next row, with one more, must fail.
        QTest::newRow("as many lines as taken") << reply(ftp::maxReplyLines - 2, " x") << ftp::maxReplyLines;
        QTest::newRow("one line more") << reply(ftp::maxReplyLines - 1, " x") << 0;
        // Lines of 4,000 bytes and one to fill up to the bound (the first and last lines of
        // the reply are 9 and 7 bytes).
        const QByteArray wide(4000, 'w');
        // The byte bound counts line bytes without their line ends. The 16 bytes of the first and
        // last lines, fit lines of 4000, and a remainder appended to the last of them reach
        // maxReplyBytes exactly. Were the bound 10,016, fit would be 2 and the middle lines would
        // be 4000 and 6000 bytes long.
        const int fit = int((ftp::maxReplyBytes - 16) / wide.size());
        QByteArray middle = QByteArray(wide + "\r\n").repeated(fit - 1);
        middle += wide;
        // No line end comes before the remainder, so it lengthens the last wide line rather than
        // adding a line; the reply keeps fit + 2 lines.
        middle += QByteArray(int(ftp::maxReplyBytes - 16 - qsizetype(fit) * wide.size()), 'w');
        // more goes onto that same line, so "w" adds one byte and no line.
        const auto filled = [&](const QByteArray &more) {
            QByteArray bytes("211-first\r\n");
            bytes += middle;
            bytes += more;
            bytes += "\r\n211 end\r\n";
            return bytes;
        };
        QTest::newRow("as many bytes as taken") << filled(QByteArray()) << fit + 2;
        QTest::newRow("one byte more") << filled("w") << 0;
    }
    // Reads in turns of at most 700 lines, checking after each that no turn took more, until the
    // state leaves Reading or no full line waits. A reply at its bound comes out whole with "200
    // after" behind it. One over the bound leaves the reader in ReplyTooLong, which later bytes do
    // not clear.
    void replyBounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lines);
        ftp::ReplyReader r;
        r.add(bytes + "200 after\r\n");
        ftp::ReplyReader::State state = ftp::ReplyReader::State::Reading;
        quint64 before = 0;
        while (state == ftp::ReplyReader::State::Reading && r.lineWaiting()) {
            state = r.read(700);
            QVERIFY(r.linesRead() - before <= 700);
            before = r.linesRead();
        }
        if (lines == 0) {
            QCOMPARE(state, ftp::ReplyReader::State::ReplyTooLong);
            QVERIFY(!r.next());
            // A well-formed reply added afterwards is still not read: the reader takes nothing
            // until it is reset.
            r.add("200 late\r\n");
            QCOMPARE(r.read(700), ftp::ReplyReader::State::ReplyTooLong);
            QVERIFY(!r.next());
            return;
        }
        QCOMPARE(state, ftp::ReplyReader::State::Reading);
        const auto reply = r.next();
        QVERIFY(reply);
        QCOMPARE(reply->Code, 211);
        QCOMPARE(reply->Text, QStringLiteral("211-first"));
        QCOMPARE(reply->Lines.size(), lines);
        QCOMPARE(reply->Lines.last(), QStringLiteral("211 end"));
        QCOMPARE(r.next()->Text, QStringLiteral("200 after"));
    }

    // Each row is one LIST line with the entry it should give, read as of 10 March 2024 12:00 as
    // set in listLines; an empty name means no entry. In Unix lines without a year, "Jan 31" gives
    // 2024 but "Dec 24", later in the year than the reference, gives 2023. A date with a year has
    // the time 00:00.
    void listLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("name"); // empty: no entry
        QTest::addColumn<QString>("kind"); // f file, d folder, l link
        QTest::addColumn<double>("size");
        QTest::addColumn<QDateTime>("date");
        const QDateTime now(QDate(2024, 3, 10), QTime(12, 0));
        QTest::newRow("unix file") << QByteArray("-rw-r--r--   1 owner group   123456 Jan 31 10:15 clip.mp4")
                                   << "clip.mp4"
                                   << "f" << 123456.0 << QDateTime(QDate(2024, 1, 31), QTime(10, 15));
        QTest::newRow("unix last year") << QByteArray("-rw-r--r-- 1 o g 5 Dec 24 09:00 x") << "x"
                                        << "f" << 5.0 << QDateTime(QDate(2023, 12, 24), QTime(9, 0));
        QTest::newRow("unix year") << QByteArray("drwxr-xr-x 2 o g 4096 Feb 29  2020 media") << "media"
                                   << "d" << 4096.0 << QDateTime(QDate(2020, 2, 29), QTime(0, 0));
        QTest::newRow("unix blanks in name")
            << QByteArray("-rw-r--r-- 1 o g 7 Mar  1 08:00 my  file .txt") << "my  file .txt"
            << "f" << 7.0 << QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        QTest::newRow("no group") << QByteArray("-rw-r--r-- 1 ftp 9 Mar  1 08:00 a.ini") << "a.ini"
                                  << "f" << 9.0 << QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        QTest::newRow("link") << QByteArray("lrwxrwxrwx 1 o g 4 Mar  1 08:00 up -> /etc") << "up"
                              << "l" << 4.0 << QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        QTest::newRow("utf-8") << QByteArray("-rw-r--r-- 1 o g 1 Mar  1 08:00 caf\xc3\xa9.jpg")
                               << "caf\u00e9.jpg"
                               << "f" << 1.0 << QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        // DOS lines give month-day-year; the two-digit year "24" is read as 2024, and <DIR> gives
        // a folder of size 0.
        QTest::newRow("dos folder") << QByteArray("01-31-24  10:15AM       <DIR>          media") << "media"
                                    << "d" << 0.0 << QDateTime(QDate(2024, 1, 31), QTime(10, 15));
        QTest::newRow("dos file pm") << QByteArray("12-01-1999  12:05PM   77 A B.PLL") << "A B.PLL"
                                     << "f" << 77.0 << QDateTime(QDate(1999, 12, 1), QTime(12, 5));
        // 12:00AM is midnight, 00:00, while 12:05PM stays 12:05.
        QTest::newRow("dos midnight") << QByteArray("02-03-24  12:00AM   1 Z") << "Z"
                                      << "f" << 1.0 << QDateTime(QDate(2024, 2, 3), QTime(0, 0));
        // A name is the line's own bytes after its fields: a blank that begins it is its own.
        QTest::newRow("unix leading blank") << QByteArray("-rw-r--r-- 1 o g 6 Mar  1 08:00  T5.jpg") << " T5.jpg"
                                            << "f" << 6.0 << QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        QTest::newRow("unix year, leading blanks")
            << QByteArray("-rw-r--r-- 1 o g 6 Feb 29  2020   x") << "  x"
            << "f" << 6.0 << QDateTime(QDate(2020, 2, 29), QTime(0, 0));
        QTest::newRow("no group, leading blank") << QByteArray("-rw-r--r-- 1 ftp 9 Mar  1 08:00  a.ini") << " a.ini"
                                                 << "f" << 9.0 << QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        QTest::newRow("link, leading blank") << QByteArray("lrwxrwxrwx 1 o g 4 Mar  1 08:00  up -> /etc") << " up"
                                             << "l" << 4.0 << QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        QTest::newRow("dos file, leading blank")
            << QByteArray("01-31-24  10:15AM                 1234  T5.jpg") << " T5.jpg"
            << "f" << 1234.0 << QDateTime(QDate(2024, 1, 31), QTime(10, 15));
        QTest::newRow("dos folder, leading blank")
            << QByteArray("01-31-24  10:15AM       <DIR>           media") << " media"
            << "d" << 0.0 << QDateTime(QDate(2024, 1, 31), QTime(10, 15));
        // A single blank between fields still gives the name media, with no leading blank.
        QTest::newRow("dos folder, narrow") << QByteArray("01-31-24  10:15AM <DIR>  media") << "media"
                                            << "d" << 0.0 << QDateTime(QDate(2024, 1, 31), QTime(10, 15));
        // A "total" line and the "." and ".." entries give no entry.
        QTest::newRow("total") << QByteArray("total 12") << ""
                               << "" << 0.0 << QDateTime();
        QTest::newRow("dot") << QByteArray("drwxr-xr-x 2 o g 4096 Jan  1 10:00 .") << ""
                             << "" << 0.0 << QDateTime();
        QTest::newRow("dotdot") << QByteArray("drwxr-xr-x 2 o g 4096 Jan  1 10:00 ..") << ""
                                << "" << 0.0 << QDateTime();
        // A month that is not a month name, or a day that is not in the month, drops the line
        // instead of giving an entry without a date.
        QTest::newRow("bad month") << QByteArray("-rw-r--r-- 1 o g 5 Foo 24 09:00 x") << ""
                                   << "" << 0.0 << QDateTime();
        QTest::newRow("bad date") << QByteArray("-rw-r--r-- 1 o g 5 Feb 31 09:00 x") << ""
                                  << "" << 0.0 << QDateTime();
        QTest::newRow("dos bad size") << QByteArray("01-31-24  10:15AM  12x3 a") << ""
                                      << "" << 0.0 << QDateTime();
        // A line with no name gives no entry, whether or not a blank follows the time.
        QTest::newRow("no name after the blank") << QByteArray("-rw-r--r-- 1 o g 5 Jan 24 09:00 ") << ""
                                                 << "" << 0.0 << QDateTime();
        QTest::newRow("no name") << QByteArray("-rw-r--r-- 1 o g 5 Jan 24 09:00") << ""
                                 << "" << 0.0 << QDateTime();
        // A lone "\r", as left when a line is split at a bare "\n", gives no entry.
        QTest::newRow("empty") << QByteArray("\r") << ""
                               << "" << 0.0 << QDateTime();
    }

    // Parses each line under /media as of 10 March 2024 12:00. The Path is /media/ plus the name,
    // leading blanks included, and exactly one of IsFile, IsDirectory and IsLink holds for each
    // kind.
    void listLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(double, size);
        QFETCH(QDateTime, date);
        const auto item
            = ftp::parseListLine(line, QStringLiteral("/media"), QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
        if (name.isEmpty()) {
            QVERIFY(!item);
            return;
        }
        QVERIFY(item);
        QCOMPARE(item->Name, name);
        QCOMPARE(item->Path, QStringLiteral("/media/") + name);
        QCOMPARE(item->IsFile, kind == QLatin1String("f"));
        QCOMPARE(item->IsDirectory, kind == QLatin1String("d"));
        QCOMPARE(item->IsLink, kind == QLatin1String("l"));
        QCOMPARE(item->Size, size);
        QCOMPARE(item->LastModified, date);
    }

    void listing()
    {
        // Lines end in "\r\n" or a bare "\n"; "total 2" and "garbage" give no entry, which leaves
        // two: .hid and b.
        const FTPListing l = ftp::parseListing("total 2\r\n-rw-r--r-- 1 o g 1 Jan 1 2020 .hid\n"
                                               "-rw-r--r-- 1 o g 2 Jan 1 2020 b\r\ngarbage\r\n",
            QStringLiteral("/"));
        QCOMPARE(l.Path, QStringLiteral("/"));
        QCOMPARE(l.Count(), 2);
        QCOMPARE(l.Item(0).Path, QStringLiteral("/.hid"));
        // The listing keeps .hid, but VisibleFiles leaves it out.
        QCOMPARE(l.VisibleFiles().Count(), 1);
        QCOMPARE(l.VisibleFiles().Item(0).Name, QStringLiteral("b"));
    }

    // A 227 reply gives the port as its last two numbers, high byte then low: 195 × 256 + 80 =
    // 50000, and 0,21 gives 21. A number over 255, or a port of 0, is refused. Parentheses are not
    // required, as the "=" form shows.
    void passiveReplies()
    {
        QCOMPARE(ftp::parsePasvPort(QStringLiteral("227 Entering Passive Mode (10,0,0,9,195,80).")),
            quint16(50000));
        QCOMPARE(ftp::parsePasvPort(QStringLiteral("227 =127,0,0,1,0,21")), quint16(21));
        QVERIFY(!ftp::parsePasvPort(QStringLiteral("227 (1,2,3,4,256,1)")));
        QVERIFY(!ftp::parsePasvPort(QStringLiteral("227 (1,2,3,4,0,0)")));
        QVERIFY(!ftp::parsePasvPort(QStringLiteral("227 nothing")));
        // An EPSV reply gives the port between "|||" and "|"; a port over 65535, or two bars
        // instead of three, is refused.
        QCOMPARE(ftp::parseEpsvPort(QStringLiteral("229 Entering Extended Passive Mode (|||6446|)")),
            quint16(6446));
        QVERIFY(!ftp::parseEpsvPort(QStringLiteral("229 (|||70000|)")));
        QVERIFY(!ftp::parseEpsvPort(QStringLiteral("229 (||6446|)")));
    }

    // ParentDirectory drops the last part and ignores a trailing slash. The root and a one-part
    // relative path give base, and a relative path is put under base: "a/b" under "/top" gives
    // "/top/a". parsePwd takes the quoted path with its doubled quotes made single, and gives an
    // empty string when there are no quotes. joinRemote puts exactly one slash between folder and
    // name.
    void paths()
    {
        const QString base = QStringLiteral("/");
        QCOMPARE(ftp::ParentDirectory(QStringLiteral("/media/sub"), base), QStringLiteral("/media"));
        QCOMPARE(ftp::ParentDirectory(QStringLiteral("/media/sub/"), base), QStringLiteral("/media"));
        QCOMPARE(ftp::ParentDirectory(QStringLiteral("/media"), base), QStringLiteral("/"));
        QCOMPARE(ftp::ParentDirectory(QStringLiteral("/"), base), base);
        QCOMPARE(ftp::ParentDirectory(QStringLiteral("media"), base), base);
        QCOMPARE(
            ftp::ParentDirectory(QStringLiteral("a/b"), QStringLiteral("/top")), QStringLiteral("/top/a"));
        QCOMPARE(
            ftp::parsePwd(QStringLiteral("257 \"/a \"\"b\"\" c\" is current")), QStringLiteral("/a \"b\" c"));
        QCOMPARE(ftp::parsePwd(QStringLiteral("257 no quotes")), QString());
        QCOMPARE(ftp::joinRemote(QStringLiteral("/"), QStringLiteral("x")), QStringLiteral("/x"));
        QCOMPARE(ftp::joinRemote(QStringLiteral("/media"), QStringLiteral("x")), QStringLiteral("/media/x"));
    }

    // What the report says of a stored file by the server's reply to SIZE: a reply without
    // a size says it gave none, a size that is no number of bytes says that it cannot be
    // used; either way the file is not confirmed.
    void sizeReplies_data()
    {
        // held is the ftp::Held value as an int and why is the reason text; replies are judged
        // against an expected size of 12.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("held");
        QTest::addColumn<QString>("why");
        const int notConfirmed = int(ftp::Held::NotConfirmed);
        QTest::newRow("whole") << 213 << "213 12" << int(ftp::Held::Whole) << QString();
        QTest::newRow("no size") << 550 << "550 No such file." << notConfirmed
                                 << "the server gave no size for it: 550 No such file.";
        // Twenty nines are more than a 64-bit integer can hold.
        QTest::newRow("too large a size") << 213 << "213 99999999999999999999" << notConfirmed
                                          << "the server gave a size that cannot be used: 213 99999999999999999999";
        QTest::newRow("a negative size") << 213 << "213 -5" << notConfirmed
                                         << "the server gave a size that cannot be used: 213 -5";
        QTest::newRow("no number") << 213 << "213 many" << notConfirmed
                                   << "the server gave a size that cannot be used: 213 many";
    }
    // Asks as for a stored file of 12 bytes: "213 12" matches and gives Whole with no reason, and
    // each reason text quotes the reply as it was received.
    void sizeReplies()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, held);
        QFETCH(QString, why);
        const ftp::Holding holding = ftp::heldBySize(FTPResponse { code, text }, ftp::Asked::Stored, 12);
        QCOMPARE(int(holding.held), held);
        QCOMPARE(holding.why, why);
    }
};

MARLOW2_TEST_MAIN(TestFtpListing)
#include "tst_ftplisting.moc"
