#include "core/bytes.h"
#include "core/threadstart.h"
#include "datalog/logreaders.h"
#include "hangwatchdog.h"
#include "testmain.h"

#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

using namespace marlow2::datalog;

namespace {

// A row as the page shows it.
struct TextRow
{
    QString number, time, text;
    bool bold = false;
    bool operator==(const TextRow &) const = default;
};
using Rows = QList<TextRow>;
using Pairs = QList<HighlightPair>;

TextRow row(int n, const QString &time, const QString &text, bool bold = false)
{
    return { QString::number(n), time, text, bold };
}

Rows texts(const LogContents &log, const QList<LogRow> &rows)
{
    Rows list;
    for (const LogRow &r : rows)
        list.append({ QString::number(r.number), log.string(r.time), log.string(r.text), r.bold });
    return list;
}

QList<LogRow> allRows(const LogContents &log)
{
    QList<LogRow> rows;
    for (qsizetype i = 0; i < log.rowCount(); ++i)
        rows.append(log.row(i));
    return rows;
}

// The plays counted, each as (hour, name): by name in order of first appearance, then by
// hour (-1 for none), a pair for each play.
QList<QPair<int, QString>> plays(const LogContents &log)
{
    QList<QPair<int, QString>> list;
    for (int n = 0; n < log.playNames.size(); ++n)
        for (int hour = -1; hour < 24; ++hour)
            for (int k = 0; k < log.playCell(n, hour).plays; ++k)
                list.append({ hour, log.string(log.playNames.at(n)) });
    return list;
}

// Where each record begins.
QList<qint32> recordStarts(const LogContents &log)
{
    QList<qint32> starts;
    starts.reserve(log.records.size());
    for (qsizetype i = 0; i < log.records.size(); ++i)
        starts.append(log.records.at(i));
    return starts;
}

// Every field of two logs read from the same text. Held in one form, their rows are the
// same where their records begin at the same places (a row is read again from there).
void compareLogs(const LogContents &actual, const LogContents &expected)
{
    if (actual.source.isBytes() == expected.source.isBytes()
        && actual.source.isUtf8() == expected.source.isUtf8()) {
        QCOMPARE(recordStarts(actual), recordStarts(expected));
        QCOMPARE(actual.rows, expected.rows);
    } else {
        QCOMPARE(allRows(actual), allRows(expected));
    }
    QCOMPARE(actual.summary, expected.summary);
    QCOMPARE(actual.highlights, expected.highlights);
    QCOMPARE(actual.playNames, expected.playNames);
    QCOMPARE(actual.playCells, expected.playCells);
    QCOMPARE(actual.playCount, expected.playCount);
    QCOMPARE(actual.timeZone, expected.timeZone);
    QCOMPARE(actual.date, expected.date);
}

// Two logs read from one text held in two forms (UTF-8 bytes and UTF-16, whose positions
// differ): the same rows, summary, names and plays.
void compareTexts(const LogContents &actual, const LogContents &expected)
{
    QCOMPARE(texts(actual, allRows(actual)), texts(expected, allRows(expected)));
    QCOMPARE(texts(actual, actual.summary), texts(expected, expected.summary));
    QCOMPARE(actual.highlights, expected.highlights);
    QStringList actualNames, expectedNames;
    for (const Span name : actual.playNames)
        actualNames.append(actual.string(name));
    for (const Span name : expected.playNames)
        expectedNames.append(expected.string(name));
    QCOMPARE(actualNames, expectedNames);
    QCOMPARE(actual.playCells, expected.playCells);
    QCOMPARE(actual.playCount, expected.playCount);
    QCOMPARE(actual.timeZone, expected.timeZone);
}

// A play datalog of the given number of records of every kind, with blank lines, lines
// without a comma and the three line ends, the names repeated and new throughout.
QString mixedLog(int records, quint32 seed)
{
    // Built by appending, which a large log needs to be made quickly.
    QRandomGenerator random(seed);
    const QStringList ends { "\n", "\r\n", "\r" };
    QString text;
    for (int i = 0; i < records; ++i) {
        const int hour = int(random.bounded(26));
        const QString time = (hour < 10 ? QStringLiteral("0") : QString()) + QString::number(hour) + u':'
            + QString::number(i % 60) + QStringLiteral(":00");
        switch (random.bounded(12)) {
        case 0:
            text += QStringLiteral("HEADER-") + QString::number(i) + QStringLiteral(",00:00:00 [GMT+")
                + QString::number(random.bounded(12)) + QStringLiteral(":00]");
            break;
        case 1:
            text += QStringLiteral("ERR file missing-T") + QString::number(random.bounded(40))
                + QStringLiteral(".MPG,") + time;
            break;
        case 2:
            text += QStringLiteral("HOLIDAY.MPG,") + time;
            break;
        case 3:
            text += QStringLiteral("VIRIZU DOWNLOAD,") + time;
            break;
        case 4:
            text += random.bounded(2) ? QStringLiteral("no comma here") : QString();
            break;
        default: {
            const QString track = QString::number(random.bounded(i / 50 + 3));
            text += QStringLiteral(" TRACK") + track
                + (random.bounded(2) ? QString() : QStringLiteral("_LONGER_NAME")) + QStringLiteral(".MPG ,")
                + time;
        }
        }
        text += ends.at(int(random.bounded(3)));
    }
    return text;
}

// A log large enough to be read by threads of the pool.
const QString &largeLog()
{
    static const QString log = mixedLog(240000, 99);
    return log;
}

// The kind of a record as the format describes it, with the markers found in an ASCII
// upper-case copy of the line.
PlayLineKind plainKind(const QString &line)
{
    QString upper = line;
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    const bool err = upper.contains(QLatin1String("ERR"));
    const bool day = upper.contains(QLatin1String("DAY"));
    if (upper.contains(u'-') && !err && !day)
        return PlayLineKind::Header;
    if (err)
        return PlayLineKind::Error;
    if (day)
        return PlayLineKind::Day;
    if (upper.contains(QLatin1String("VIRIZU")))
        return PlayLineKind::SyncEvent;
    return PlayLineKind::Play;
}

} // namespace

class TestLogReaders : public QObject
{
    Q_OBJECT
    // A hang ends the run with the stacks of every thread, before CTest's limit.

private Q_SLOTS:
    void lineKinds_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        QTest::newRow("play") << "SONG.MPG,10:15:03" << int(PlayLineKind::Play);
        QTest::newRow("hyphen in a name is a header") << "MY-SONG.MPG,10:15:03" << int(PlayLineKind::Header);
        QTest::newRow("header") << "Player,00:00:00 [GMT-08:00]" << int(PlayLineKind::Header);
        QTest::newRow("error beats hyphen") << "ERR open fail-x,10:00:00" << int(PlayLineKind::Error);
        QTest::newRow("error beats day") << "err today-1,1" << int(PlayLineKind::Error);
        QTest::newRow("day any case") << "HOLIDAY.MPG,10:00:00" << int(PlayLineKind::Day);
        QTest::newRow("day with hyphen") << "DAY-1,10:00:00" << int(PlayLineKind::Day);
        QTest::newRow("sync") << "virizu sync ok,10:00:00" << int(PlayLineKind::SyncEvent);
        QTest::newRow("sync with hyphen is a header") << "VIRIZU-x,10:00:00" << int(PlayLineKind::Header);
    }
    void lineKinds()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QCOMPARE(int(playLineKind(line)), kind);
    }

    // Texts of random lines, line ends and markers in any case, at any place: the reader
    // finds the records, their kinds and their plays as a plain reading of the lines does,
    // from the text as UTF-16, as UTF-8 bytes and (where it is all Latin-1) as its bytes.
    // Among the characters past ASCII: white space (U+00A0, U+2003, U+0085), and "\u00e0",
    // whose second byte in UTF-8 is that of U+00A0 in Latin-1.
    void randomTexts()
    {
        const QStringList pieces { "ERR", "eRr", "DAY", "day", "VIRIZU", "viRizU", "E", "d", "V", ",", ",",
            "-", " ", "A", "B.MPG", "09:", "\r", "\n", "\r\n", QStringLiteral("\u00e9"),
            QStringLiteral("\u0145"), "TRACK_0123456789_A.MPG", "TRACK_01234X6789_A.MPG", "TRACK_0123456789",
            QStringLiteral("\u00e0"), QStringLiteral("\u00a0"), QStringLiteral("\u2003"),
            QStringLiteral("\u0085"), QStringLiteral("1\u00e0") };
        QRandomGenerator random(20261214);
        for (int t = 0; t < 3000; ++t) {
            QString text;
            const int length = int(random.bounded(t % 8 == 0 ? 240 : 60)); // some across several chunks
            for (int i = 0; i < length; ++i)
                text += pieces.at(int(random.bounded(pieces.size())));
            QStringList records;
            qsizetype start = 0;
            for (qsizetype i = 0; i <= text.size(); ++i) {
                if (i < text.size() && text.at(i) != u'\r' && text.at(i) != u'\n')
                    continue;
                const QString line = text.mid(start, i - start);
                if (line.contains(u','))
                    records.append(line);
                if (i + 1 < text.size() && text.at(i) == u'\r' && text.at(i + 1) == u'\n')
                    ++i;
                start = i + 1;
            }

            const LogContents log = readPlayDatalog(text);
            QCOMPARE(log.rowCount(), records.size());
            QStringList names; // each writing of a name, by first appearance
            QList<int> counts, lasts; // by writing: its plays, the number of its last play
            int play = 0;
            for (qsizetype r = 0; r < records.size(); ++r) {
                const QString &line = records.at(r);
                const PlayLineKind kind = plainKind(line);
                QCOMPARE(int(playLineKind(line)), int(kind));
                const LogRow row = log.row(r);
                QCOMPARE(row.number, int(r + 1));
                QCOMPARE(row.bold, kind != PlayLineKind::Play);
                if (kind != PlayLineKind::Play)
                    continue;
                const qsizetype comma = line.indexOf(u',');
                QCOMPARE(log.string(row.time), line.mid(comma + 1));
                QCOMPARE(log.string(row.text), line.left(comma));
                const QString name = line.left(comma).trimmed();
                if (!names.contains(name)) {
                    names.append(name);
                    counts.append(0);
                    lasts.append(-1);
                }
                ++counts[names.indexOf(name)];
                lasts[names.indexOf(name)] = play++;
            }
            QCOMPARE(log.playCount, qsizetype(play));
            QCOMPARE(log.playNames.size(), names.size());
            compareTexts(readPlayDatalog(LogText::fromUtf8(text.toUtf8())), log);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("text %1 as UTF-8").arg(t)));
            // A text of Latin-1 characters only, held as its bytes, reads the same.
            if (QString::fromLatin1(text.toLatin1()) == text) {
                compareLogs(readPlayDatalog(LogText::fromLatin1(text.toLatin1())), log);
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(QStringLiteral("text %1 as Latin-1").arg(t)));
            }
            for (int n = 0; n < names.size(); ++n) {
                QCOMPARE(log.string(log.playNames.at(n)), names.at(n));
                int plays = 0, last = -1;
                for (int hour = -1; hour < 24; ++hour) {
                    plays += log.playCell(n, hour).plays;
                    last = qMax(last, log.playCell(n, hour).last);
                }
                QCOMPARE(plays, counts.at(n));
                QCOMPARE(last, lasts.at(n));
            }
        }
    }

    // A log read in parts, some in one pass from the front and the others each on its own
    // and joined on, gives what one pass over it gives, wherever the parts' ends fall.
    void partsJoinAsOnePass()
    {
        for (quint32 seed = 1; seed <= 20; ++seed) {
            const QString text = mixedLog(int(seed) * 7, seed);
            const LogContents whole = readPlayDatalogInParts(text, 1, 1);
            compareLogs(readPlayDatalog(text), whole);
            for (int parts = 2; parts <= 9; ++parts) {
                for (int fromFront = 0; fromFront <= parts; ++fromFront) {
                    compareLogs(readPlayDatalogInParts(text, parts, fromFront), whole);
                    if (QTest::currentTestFailed())
                        QFAIL(qPrintable(QStringLiteral("seed %1, %2 parts, %3 from the front")
                                             .arg(seed)
                                             .arg(parts)
                                             .arg(fromFront)));
                }
            }
        }
        // A large log, read by threads of the pool as well.
        const QString &large = largeLog();
        QVERIFY(large.size() > 4500000);
        const LogContents whole = readPlayDatalogInParts(large, 1, 1);
        QVERIFY(whole.playNames.size() > 1000);
        for (int run = 0; run < 2; ++run)
            compareLogs(readPlayDatalog(large), whole);
        // The same held as its bytes.
        const LogText bytes = LogText::fromLatin1(large.toLatin1());
        compareLogs(readPlayDatalogInParts(bytes, 5, 2), whole);
        compareLogs(readPlayDatalog(bytes), whole);
        for (const qsizetype row : { 0, 1, 2, 17, 1000, 29999, 199999 })
            QCOMPARE(texts(whole, { whole.row(row) }), texts(readPlayDatalog(bytes), { whole.row(row) }));
    }

    // Names that differ only where a quick comparison might not look (in their length, in
    // their middle, in one character) are numbered apart, in the order they first appear,
    // as bytes and as UTF-16.
    void nameNumbering_data()
    {
        QTest::addColumn<QStringList>("names");
        const QString a8(8, u'A');
        QTest::newRow("same first and last eight, lengths differ") << QStringList { a8 + u'A', a8 + a8, a8,
            a8 + QStringLiteral("AA"), a8 + a8 + u'A', QString(32, u'A'), QString(33, u'A'), a8.left(7) };
        // Hundreds, so that a name is looked for past others of the same length and ends.
        QStringList middles;
        for (int i = 0; i < 300; ++i)
            middles << QStringLiteral("SAMEHEAD%1SAMETAIL").arg(i, 6, 10, QLatin1Char('0'))
                    << QStringLiteral("SAMEHEAD%1SAMETAIL").arg(i, 15, 10, QLatin1Char('0'));
        QTest::newRow("same ends, middle differs") << middles;
        QTest::newRow("short names") << QStringList { "A", "B", "AB", "BA", "ABCDEFG", "ABCDEFH", "",
            "ABCDEFG" };
        QTest::newRow("beyond Latin-1")
            << QStringList { QStringLiteral("\u0145TRACK.MPG"), QStringLiteral("\u0146TRACK.MPG"),
                   QStringLiteral("TRACK_01234567\u0145.MPG"), QStringLiteral("TRACK_01234567\u0146.MPG") };
    }
    void nameNumbering()
    {
        QFETCH(QStringList, names);
        QString text;
        for (int round = 0; round < 2; ++round)
            for (const QString &name : std::as_const(names))
                text += name + QStringLiteral(",10:00:00\n");
        QStringList distinct;
        for (const QString &name : std::as_const(names))
            if (!distinct.contains(name))
                distinct.append(name);
        QList<LogText> forms { text };
        if (QString::fromLatin1(text.toLatin1()) == text)
            forms.append(LogText::fromLatin1(text.toLatin1()));
        for (const LogText &form : std::as_const(forms)) {
            const LogContents log = readPlayDatalog(form);
            QStringList numbered;
            for (const Span name : log.playNames)
                numbered.append(log.string(name));
            QCOMPARE(numbered, distinct);
            for (int n = 0; n < distinct.size(); ++n)
                QCOMPARE(log.playCell(n, 10).plays, 2 * int(names.count(distinct.at(n))));
        }
    }

    // The helpers are started through the thread door: where the system gives no thread for
    // one (from the first, or from the second on), the log is read without it, as one pass
    // reads it.
    void helpersRefused_data()
    {
        QTest::addColumn<int>("refusedFrom");
        QTest::addColumn<bool>("helped");
        QTest::newRow("no helper") << 1 << false;
        QTest::newRow("one helper") << 2 << true;
    }
    void helpersRefused()
    {
        QFETCH(int, refusedFrom);
        QFETCH(bool, helped);
        if (QThread::idealThreadCount() < 3)
            QSKIP("a machine of fewer cores reads with fewer helpers");
        const QString &large = largeLog();
        const LogContents whole = readPlayDatalogInParts(large, 1, 1);
        std::atomic<int> parts { 0 };
        setHelperHook([&] { ++parts; });
        marlow2::refuseThreadsForTest("datalog part", refusedFrom);
        const LogContents log = readPlayDatalog(large);
        marlow2::refuseThreadsForTest("datalog part", 0);
        marlow2::waitForWorkAside();
        setHelperHook({});
        compareLogs(log, whole);
        if (!helped)
            QCOMPARE(parts.load(), 0);
    }

    // A helper that has taken a part and then stands still (a busy machine put it aside)
    // holds nothing up: the reading ends without it, as one pass reads the log.
    void helperPutAside()
    {
        const QString &large = largeLog();
        const LogContents whole = readPlayDatalogInParts(large, 1, 1);
        QSemaphore aside;
        std::atomic<int> held { 0 };
        setHelperHook([&] {
            ++held;
            aside.acquire();
        });
        LogContents log;
        QThread *reader = QThread::create([&] { log = readPlayDatalog(large); });
        reader->start();
        const bool ended = reader->wait(QDeadlineTimer(120000));
        aside.release(100);
        reader->wait();
        delete reader;
        marlow2::waitForWorkAside();
        setHelperHook({});
        QVERIFY2(ended, qPrintable(QStringLiteral("%1 helpers held").arg(held.load())));
        compareLogs(log, whole);
        qInfo("%d helpers held while the log was read", held.load());
    }

    // Room is made for the records a text holds, not for its lines: millions of blank lines
    // or lines without a comma, then a record, take little.
    void roomForRecords()
    {
        for (const QString &text : { QString(QString(4000000, u'\n') + QStringLiteral("A,1\n")),
                 QString(QStringLiteral("no comma\r\n").repeated(400000) + QStringLiteral("A,1\n")) }) {
            const LogContents log = readPlayDatalog(text);
            QVERIFY(log.rowCount() == 1 && log.playCount == 1);
            QVERIFY2(log.records.capacity() < 1000, qPrintable(QString::number(log.records.capacity())));
        }
    }

    // One file of every record kind, with blank lines, a line without a comma and the three
    // line ends mixed.
    void playDatalog()
    {
        const QString text = QStringLiteral("HEADER-1,00:00:00 [GMT+08:00]\r\n"
                                            "\r\n"
                                            "A.MPG,09:15:00\r"
                                            "no comma here\n"
                                            "ERR file missing-B.MPG,09:16:00,x\n"
                                            "HOLIDAY.MPG,09:20:00\n"
                                            "VIRIZU DOWNLOAD,09:30:00\n"
                                            "  B.MPG ,10:01:00,extra\n"
                                            ",11:00:00\n"
                                            "x,ERR short-\n");
        const LogContents log = readPlayDatalog(text);
        QCOMPARE(texts(log, allRows(log)),
            (Rows { row(1, "00:00:00 ", "[GMT+08:00]", true), row(2, "09:15:00", "A.MPG"),
                row(3, "09:16:00,", "ERR file missing", true), row(4, "09:20:00", "DAY.MPG", true),
                row(5, "09:30:00", "VIRIZU DOWNLOAD", true), row(6, "10:01:00,extra", "  B.MPG "),
                row(7, "11:00:00", ""), row(8, "-", "ERR short", true) }));
        QCOMPARE(texts(log, log.summary),
            (Rows { row(3, "09:16:00,", "ERR file missing"), row(5, "09:30:00", "VIRIZU DOWNLOAD"),
                row(8, "-", "ERR short") }));
        QCOMPARE(log.highlights, (Pairs { { 0, 2 }, { 2, 1 }, { 4, 3 }, { 7, 1 } }));
        QCOMPARE(log.timeZone, QStringLiteral("GMT+08:00"));
        QCOMPARE(plays(log), (QList<QPair<int, QString>> { { 9, "A.MPG" }, { 10, "B.MPG" }, { 11, "" } }));
        // The hour is the hour key's first two characters, white space in front dropped.
        QCOMPARE(plays(readPlayDatalog(QStringLiteral(" A, 9:00\nA,9:00\nA,24:00\nA,xx\n"))),
            (QList<QPair<int, QString>> { { -1, "A" }, { -1, "A" }, { -1, "A" }, { -1, "A" } }));
        QCOMPARE(plays(readPlayDatalog(QStringLiteral(" A,   \n,23:00\n"))),
            (QList<QPair<int, QString>> { { -1, "A" }, { 23, "" } }));
    }

    void playDatalogBounds_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("zone");
        QTest::newRow("no brackets") << "P-1,00:00:00 x"
                                     << "00:00:00 "
                                     << ""
                                     << "";
        QTest::newRow("] before [") << "P-1] x [,00:00 [Z]"
                                    << "00:00 [Z]"
                                    << ""
                                    << "Z";
        QTest::newRow("zone after the comma") << "[A]-x,1 [B]"
                                              << "1 [B]"
                                              << "[A]"
                                              << "B";
        QTest::newRow("error, hyphen without comma") << "x,ERR bad-thing"
                                                     << "-thing"
                                                     << "ERR bad"
                                                     << "?";
        QTest::newRow("error without hyphen") << "x,ERR bad"
                                              << ""
                                              << ""
                                              << "?";
        QTest::newRow("sync marker after the comma") << "x,1 VIRIZU"
                                                     << "1 VIRIZU"
                                                     << ""
                                                     << "?";
    }
    void playDatalogBounds()
    {
        QFETCH(QString, line);
        QFETCH(QString, time);
        QFETCH(QString, text);
        QFETCH(QString, zone);
        const LogContents log = readPlayDatalog(line);
        QCOMPARE(log.string(log.row(0).time), time);
        QCOMPARE(log.string(log.row(0).text), text);
        QCOMPARE(log.timeZone.value_or(QStringLiteral("?")), zone);
    }

    void syncLog()
    {
        const QString text = QStringLiteral("[10:00:00]START\n"
                                            "[10:01:00]bad-line\n"
                                            "[10:02:00]download file fail: a.mpg\r\n"
                                            "[10:03:00]REBOOT after DOWNLOAD FILE FAIL\n"
                                            "[10:04:00]REBOOT\n"
                                            "[10:05:00]reboot\n"
                                            "\n"
                                            "no brackets\n"
                                            "X]Y\n"
                                            "[10:06:00]\n"
                                            "[open only\n");
        const LogContents log = readSyncLog(text);
        QCOMPARE(texts(log, allRows(log)),
            (Rows { row(1, "10:00:00", "START"), row(2, "10:02:00", "download file fail: a.mpg", true),
                row(3, "10:03:00", "REBOOT after DOWNLOAD FILE FAIL", true),
                row(4, "10:04:00", "REBOOT", true), row(5, "10:05:00", "reboot"), row(6, "", "no brackets"),
                row(7, "X", "Y"), row(8, "10:06:00", ""), row(9, "", "[open only") }));
        QCOMPARE(log.summary.size(), 3);
        QCOMPARE(texts(log, log.summary).at(2), row(4, "10:04:00", "REBOOT"));
        QCOMPARE(log.highlights, (Pairs { { 1, 3 }, { 2, 3 }, { 3, 2 } }));
        QVERIFY(!log.timeZone);
    }

    void systemFile()
    {
        const QString text = QStringLiteral("#### NETCFG.INI ####\n"
                                            "IP:192.168.0.2\n"
                                            "A=B:C\n"
                                            "Key=Value\n"
                                            "Ends:\n"
                                            ":starts\n"
                                            "# netcfg.ini\n"
                                            "#VIRIZU.INI\n"
                                            "# EOF NETCFG.INI\n"
                                            "# note: x\n"
                                            "plain words\n"
                                            "\n"
                                            "Generate Time:[2026/12/13 10:00:00]   [GMT+08:00]\n"
                                            "generate time:[1999/01/01]\n"
                                            "Generate Time=[2000/01/01]\n");
        const LogContents log = readSystemFile(text);
        QCOMPARE(texts(log, allRows(log)),
            (Rows { row(1, "NETCFG.INI", "", true), row(2, "IP", "192.168.0.2"), row(3, "A=B", "C"),
                row(4, "Key", "Value"), row(5, "Ends", ""), row(6, "", "starts"), row(7, "", "", true),
                row(8, "VIRIZU.INI", "", true), row(9, "EOF", "", true), row(10, "# note", " x"),
                row(11, "Generate Time", "[2026/12/13 10:00:00]   [GMT+08:00]"),
                row(12, "generate time", "[1999/01/01]"), row(13, "Generate Time", "[2000/01/01]") }));
        QCOMPARE(texts(log, log.summary), (Rows { row(1, "NETCFG.INI", ""), row(8, "VIRIZU.INI", "") }));
        QCOMPARE(log.highlights, (Pairs { { 0, 0 }, { 7, 0 } }));
        QCOMPARE(log.date, QStringLiteral("2026/12/13"));
        QCOMPARE(log.timeZone, QStringLiteral("GMT+08:00"));
        // Without "[" the date is the line's first 10 characters.
        QCOMPARE(readSystemFile(QStringLiteral("Generate Time: now")).date, QStringLiteral("Generate T"));
    }

    // The zone is the text in the brackets after those of the date and time, wherever they
    // stand and whichever form the time has.
    void systemFileTimeZone_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("zone");
        QTest::newRow("24-hour") << "Generate Time:[2013-07-02 15:15:42][GMT+02:00]"
                                 << "2013-07-02"
                                 << "GMT+02:00";
        QTest::newRow("AM/PM") << "Generate Time:[2013-07-02 03:15:42 PM][GMT+02:00]"
                               << "2013-07-02"
                               << "GMT+02:00";
        QTest::newRow("date only") << "Generate Time:[2013-07-02][UTC]"
                                   << "2013-07-02"
                                   << "UTC";
        QTest::newRow("apart") << "Generate Time:[2026/12/13 10:00:00] x [UTC]"
                               << "2026/12/13"
                               << "UTC";
        QTest::newRow("no opening bracket") << "Generate Time:[2026/12/13 10:00:00]    UTC]"
                                            << "2026/12/13"
                                            << "";
        QTest::newRow("no closing bracket") << "Generate Time:[2026/12/13 10:00:00] [UTC"
                                            << "2026/12/13"
                                            << "";
        QTest::newRow("no brackets") << "Generate Time: now"
                                     << "Generate T"
                                     << "";
    }
    void systemFileTimeZone()
    {
        QFETCH(QString, line);
        QFETCH(QString, date);
        QFETCH(QString, zone);
        const LogContents log = readSystemFile(line);
        QCOMPARE(log.date, date);
        QCOMPARE(log.timeZone, zone);
    }

    void convertMonthDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shown");
        QTest::newRow("May") << "0512"
                             << "May-12";
        QTest::newRow("Dec") << "1231"
                             << "Dec-31";
        QTest::newRow("Jan") << "0101"
                             << "Jan-01";
        QTest::newRow("month 13") << "1305"
                                  << "1305-05";
        QTest::newRow("month 00") << "0000"
                                  << "0000-00";
        QTest::newRow("three characters") << "051"
                                          << "";
    }
    void convertMonthDate()
    {
        QFETCH(QString, date);
        QFETCH(QString, shown);
        QCOMPARE(ConvertMonthDate(date), shown);
    }

    void loading()
    {
        QTemporaryDir dir;
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write(QStringLiteral("latin.txt"), QByteArray("caf\xe9,1\n"));
        write(QStringLiteral("utf8.txt"), QByteArray("caf\xc3\xa9,1\n"));
        write(QStringLiteral("binary.txt"), QByteArray(4096, '\0'));
        write(QStringLiteral("nul.txt"), QByteArray("A\0B.MPG,10:00\n", 14));
        QCOMPARE(loadLogFile(dir.filePath("latin.txt")).text.toString(), QStringLiteral("caf\u00e9,1\n"));
        QCOMPARE(loadLogFile(dir.filePath("utf8.txt")).text.toString(), QStringLiteral("caf\u00e9,1\n"));
        // A log cut short inside a character (copied while the player wrote it) is UTF-8 still.
        write(QStringLiteral("cut.txt"), QByteArray("caf\xc3\xa9,1\n\xe2\x82\xac,2\n\xf0\x9f"));
        QCOMPARE(loadLogFile(dir.filePath("cut.txt")).text.toString(),
            QStringLiteral("caf\u00e9,1\n\u20ac,2\n\ufffd"));
        write(QStringLiteral("latin-end.txt"), QByteArray("A,1\ncaf\xe9"));
        QCOMPARE(
            loadLogFile(dir.filePath("latin-end.txt")).text.toString(), QStringLiteral("A,1\ncaf\u00e9"));
        // Every log is held as its bytes, one a character of Latin-1 or a byte of UTF-8
        // (without the BOM at its start; a cut character's U+FFFD in UTF-8), never widened
        // to UTF-16.
        write(QStringLiteral("ascii.txt"), QByteArray("A.MPG,10:00\n"));
        write(QStringLiteral("bom.txt"), QByteArray("\xef\xbb\xbf\xef\xbb\xbf\xc3\xa9,1\n"));
        const struct
        {
            const char *file;
            bool utf8;
            qsizetype size;
        } held[] = { { "ascii.txt", false, 12 }, { "latin.txt", false, 7 }, { "utf8.txt", true, 8 },
            { "cut.txt", true, 17 }, { "bom.txt", true, 8 } };
        for (const auto &h : held) {
            const LoadedLog loaded = loadLogFile(dir.filePath(QLatin1String(h.file)));
            QVERIFY2(loaded.text.isBytes() && loaded.text.isUtf8() == h.utf8 && loaded.text.size() == h.size,
                h.file);
        }
        QCOMPARE(loadLogFile(dir.filePath("bom.txt")).text.toString(), QStringLiteral("\ufeff\u00e9,1\n"));
        QCOMPARE(loadLogFile(dir.filePath("binary.txt")).error, LogLoadError::NotText);
        QCOMPARE(loadLogFile(dir.filePath("nul.txt")).error, LogLoadError::None);
        QCOMPARE(loadLogFile(dir.filePath("missing.txt")).error, LogLoadError::CannotOpen);
        QFile big(dir.filePath(QStringLiteral("big.txt")));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(kMaxLogSize + 1));
        big.close();
        const LoadedLog tooLarge = loadLogFile(big.fileName());
        QCOMPARE(tooLarge.error, LogLoadError::TooLarge);
        QCOMPARE(tooLarge.size, kMaxLogSize + 1);
    }

    // A log's bytes read block by block give the text decoded whole, however long the
    // blocks are and wherever they would end inside a character: UTF-8 with characters of
    // two, three and four bytes, its BOM dropped only at the start, a character cut off at
    // the end read as U+FFFD, or all of it Latin-1 when some block is not UTF-8.
    void decodingInParts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text"); // null: the bytes decoded whole
        const QByteArray mixed = "caf\xc3\xa9,09:00\r\n\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\n"
                                 "\xf0\x9f\x98\x80\xf0\x9f\x98\x80,10:00\n\xc3\xa9\xc3\xa9\xc3\xa9\n";
        QTest::newRow("ascii, CR LF")
            << QByteArray("A.MPG,09:00\r\nB.MPG,10:00\r\n").repeated(9) << QString();
        QTest::newRow("utf-8") << mixed.repeated(5) << QString();
        QTest::newRow("utf-8 without line feeds")
            << QByteArray("\xe2\x82\xac\xc3\xa9.MPG,1\r").repeated(20) << QString();
        QTest::newRow("bom") << "\xef\xbb\xbf" + mixed.repeated(4) << QString();
        QTest::newRow("two boms") << "\xef\xbb\xbf\xef\xbb\xbf" + mixed.repeated(4) << QString();
        QTest::newRow("bom alone") << QByteArray("\xef\xbb\xbf") << QString();
        QTest::newRow("U+FEFF at line starts") << QByteArray("\xef\xbb\xbf"
                                                             "A,1\n")
                                                      .repeated(12)
                                               << QString();
        QTest::newRow("latin-1 at the end") << mixed.repeated(6) + "caf\xe9,1\n" << QString();
        QTest::newRow("latin-1 at the start") << "caf\xe9,1\n" + mixed.repeated(6) << QString();
        QTest::newRow("bom, then latin-1") << "\xef\xbb\xbf" + mixed.repeated(3) + "\xe9\n" << QString();
        QTest::newRow("character cut at the end")
            << mixed.repeated(4) + "A,\xe2\x82" << marlow2::decodeName(mixed.repeated(4)) + u"A,\ufffd";
        QTest::newRow("character cut before a line feed")
            << mixed.repeated(3) + "A,\xe2\x82\n" + mixed << QString();
        QTest::newRow("surrogate written in utf-8")
            << mixed.repeated(3) + "\xed\xa0\x80\n" + mixed << QString();
        QTest::newRow("line feeds only") << QByteArray(40, '\n') << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decodingInParts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString whole = text.isNull() ? marlow2::decodeName(bytes) : text;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        for (int block = 1; block <= 12; ++block) {
            const LoadedLog loaded = loadLogFile(path, block);
            QCOMPARE(loaded.error, LogLoadError::None);
            if (loaded.text.toString() != whole)
                QFAIL(qPrintable(QStringLiteral("blocks of %1 bytes").arg(block)));
        }
    }

    // A large log is read in many blocks: its text is the text decoded whole, UTF-8 or, for
    // a byte that is not, Latin-1.
    void loadingLargeLog()
    {
        QByteArray bytes = "\xef\xbb\xbf";
        for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i)
            bytes += "TRACK" + QByteArray::number(i % 250) + (i % 7 ? ".MPG" : "\xc3\xa9\xe2\x82\xac.MPG")
                + ",10:00:00" + (i % 3 ? "\n" : "\r\n");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("00A0C12345671231.txt"));
        for (const QByteArray &tail : { QByteArray("A,1\n"), QByteArray("caf\xe9,1\n") }) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes + tail) > 0);
            f.close();
            const QString whole = marlow2::decodeName(bytes + tail);
            QCOMPARE(whole.startsWith(u'T'), tail.size() == 4); // UTF-8 without its BOM, or Latin-1
            QVERIFY(loadLogFile(path).text.toString() == whole);
            QVERIFY(loadLogFile(path, 4096).text.toString() == whole);
        }
    }
};

MARLOW2_TEST_MAIN(TestLogReaders)
#include "tst_logreaders.moc"
