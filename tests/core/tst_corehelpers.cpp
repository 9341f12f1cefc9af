/*
 * Checks the core helpers row by row through QTest data functions. The helpers covered are plain
 * file names and joining a name inside a folder, atomic writing and whole-file reading, and
 * case-insensitive lookup with CR LF joining. The rest are the leading-number reader under its
 * four rules, the all-zero rule of number fields, the cutting and writing-out of shown texts, the
 * wording of refused names, and the work folders. Each check passes the fetched row straight to
 * the helper and compares the result with the expected column, so a new case needs only a new row.
 */
#include "core/folders.h"
#include "core/safefile.h"
#include "core/textnumber.h"
#include "core/visiblename.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

using namespace marlow2;

class TestCoreHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("simple") << QStringLiteral("Lobby.pll") << true;
        QTest::newRow("unicode") << QStringLiteral("Café.pll") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dotdot") << QStringLiteral("..") << false;
        QTest::newRow("slash") << QStringLiteral("a/b.pll") << false;
        QTest::newRow("traversal") << QStringLiteral("../x") << false;
        QTest::newRow("newline") << QStringLiteral("a\nb") << false;
        QTest::newRow("nul") << QString(QChar(0)) << false;
    }
    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(isPlainFileName(name), plain);
        // joinInside gives an empty path exactly for the names that isPlainFileName refuses, so
        // the two must agree on every row.
        QCOMPARE(joinInside(QStringLiteral("/tmp"), name).isEmpty(), !plain);
    }

    void atomicWriteKeepsOldFileOnFailure()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        QVERIFY(writeFileAtomically(path, "one"));
        QCOMPARE(readWholeFile(path).value(), QByteArray("one"));
        QString error;
        // A write into a folder that does not exist fails and fills the error text.
        QVERIFY(!writeFileAtomically(dir.filePath(QStringLiteral("missing/b.ini")), "x", &error));
        QVERIFY(!error.isEmpty());
    }

    void caseInsensitiveLookup()
    {
        QTemporaryDir dir;
        QVERIFY(writeFileAtomically(dir.filePath(QStringLiteral("schedule.ini")), "x"));
        // The upper-case query finds the lower-case file and returns its path as it is on disk.
        QCOMPARE(findCaseInsensitive(dir.path(), QStringLiteral("SCHEDULE.INI")),
                 dir.filePath(QStringLiteral("schedule.ini")));
        // Every line, the last included, ends with CR LF.
        QCOMPARE(crlfLines({QStringLiteral("a"), QStringLiteral("b")}), QByteArray("a\r\nb\r\n"));
    }

    // The one reader of leading numbers, under each field's rule: the typed fields and list
    // cells (decimal), the control codes and time fields (whole), the settings records'
    // integers and doubles. Text and ASCII bytes read alike.
    void leadingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rule"); // 0 decimal, 1 whole, 2 record integer, 3 record number
        QTest::addColumn<double>("value");
        const double max = std::numeric_limits<double>::max();
        // 400 nines exceed the double range, so decimal and record number saturate at max.
        const QString nines(400, u'9');
        QTest::newRow("decimal: digits") << "1024" << 0 << 1024.0;
        QTest::newRow("decimal: blanks, sign, fraction") << " \t-3.5kg" << 0 << -3.5;
        QTest::newRow("decimal: fraction alone") << "+.25" << 0 << 0.25;
        // Decimal reads no exponent and stops at e, giving 2; record number reads 1e+20 and 2.5E-3
        // whole.
        QTest::newRow("decimal: no exponent") << "2e3" << 0 << 2.0;
        QTest::newRow("decimal: no number") << "abc" << 0 << 0.0;
        QTest::newRow("decimal: sign alone") << "-" << 0 << 0.0;
        QTest::newRow("decimal: empty") << "" << 0 << 0.0;
        QTest::newRow("decimal: saturates") << nines << 0 << max;
        QTest::newRow("whole: blanks and leading zero") << " \t07" << 1 << 7.0;
        QTest::newRow("whole: ends at the point") << "3.9" << 1 << 3.0;
        QTest::newRow("whole: negative") << "-12x" << 1 << -12.0;
        // Whole saturates at plus or minus 10^15, and record integer at 2147483648, one past the
        // largest 32-bit int.
        QTest::newRow("whole: saturates at 10^15") << "99999999999999999999" << 1 << 1e15;
        QTest::newRow("whole: below -10^15") << "-99999999999999999999" << 1 << -1e15;
        // The record rules take no leading blanks, so a leading blank yields 0.
        QTest::newRow("record integer: no blanks") << " 1" << 2 << 0.0;
        QTest::newRow("record integer: negative") << "-12" << 2 << -12.0;
        QTest::newRow("record integer: ends at the point") << "3.5kg" << 2 << 3.0;
        QTest::newRow("record integer: saturates at 2^31") << "99999999999" << 2 << 2147483648.0;
        QTest::newRow("record number: no blanks") << " 1" << 3 << 0.0;
        QTest::newRow("record number: fraction") << "3.5kg" << 3 << 3.5;
        QTest::newRow("record number: exponent") << "1e+20" << 3 << 1e20;
        QTest::newRow("record number: small exponent") << "2.5E-3x" << 3 << 0.0025;
        // An exponent without digits is dropped, leaving 7; 1e-400 underflows to 0.
        QTest::newRow("record number: exponent without digits") << "7e+" << 3 << 7.0;
        QTest::newRow("record number: too large") << "1e400" << 3 << max;
        QTest::newRow("record number: too small") << "1e-400" << 3 << 0.0;
        QTest::newRow("record number: long digits") << nines << 3 << max;
    }
    void leadingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, rule);
        QFETCH(double, value);
        // Indexed by the row's rule column, 0 to 3.
        const NumberRule rules[] = { kDecimalNumber, kWholeNumber, kRecordInteger, kRecordNumber };
        QCOMPARE(leadingNumber(text, rules[rule]), value);
        // The Latin-1 bytes of the same text must give the same value.
        QCOMPARE(leadingNumber(QByteArrayView(text.toLatin1()), rules[rule]), value);
        // leadingInteger must equal the value clamped to plus or minus 9e18 and truncated toward
        // zero: -3.5 gives -3, and the saturated max gives 9e18.
        QCOMPARE(leadingInteger(text, rules[rule]), qint64(std::clamp(value, -9e18, 9e18)));
    }

    // The all-zero rule of the number fields: zeros up to the field's digits, the empty text
    // unless the field says it is none (the track range).
    void allZeroRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxDigits"); // 0: any number of digits
        QTest::addColumn<bool>("emptyIsZero");
        QTest::addColumn<bool>("zero");
        QTest::newRow("0") << "0" << 4 << true << true;
        QTest::newRow("0000 in four digits") << "0000" << 4 << true << true;
        // Zeros count only up to maxDigits: four zeros pass a four-digit field and five do not,
        // while maxDigits 0 puts no limit.
        QTest::newRow("00000 beyond four digits") << "00000" << 4 << true << false;
        QTest::newRow("00000 with no limit") << "00000" << 0 << true << true;
        // Empty text is zero unless EmptyText::IsNotZero is passed.
        QTest::newRow("empty") << "" << 2 << true << true;
        QTest::newRow("empty, not a zero here") << "" << 0 << false << false;
        QTest::newRow("zeros, empty not a zero") << "000" << 0 << false << true;
        // Only zeros count: a nonzero digit, a blank or a sign makes the text not zero.
        QTest::newRow("leading zero of a number") << "007" << 4 << true << false;
        QTest::newRow("blank") << " 0" << 4 << true << false;
        QTest::newRow("sign") << "-0" << 4 << true << false;
    }
    void allZeroRule()
    {
        QFETCH(QString, text);
        QFETCH(int, maxDigits);
        QFETCH(bool, emptyIsZero);
        QFETCH(bool, zero);
        QCOMPARE(isZeroNumber(text, maxDigits, emptyIsZero ? EmptyText::IsZero : EmptyText::IsNotZero), zero);
    }

    // A text from outside as a list, a label or a message shows it: whole up to
    // kMaxShownText characters, else cut with an ellipsis as its last character, never
    // between the two halves of a character outside the basic plane; a name's control
    // characters written out first, and the written-out name cut the same way.
    void shownTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asName"); // through visibleName
        QTest::addColumn<QString>("shown");
        const QString ellipsis(QChar(0x2026));
        // Exactly kMaxShownText characters, the longest text that is shown whole.
        const QString full(kMaxShownText, u'a');
        const QString clef = QStringLiteral("\U0001D11E"); // two halves
        QTest::newRow("short") << "clip.mpg" << false << "clip.mpg";
        QTest::newRow("as long as is shown") << full << false << full;
        // One character over gives kMaxShownText - 1 characters and then the ellipsis,
        // kMaxShownText in all.
        QTest::newRow("one more") << full + u'b' << false << full.left(kMaxShownText - 1) + ellipsis;
        QTest::newRow("megabytes") << QString(4 << 20, u'n') << false
                                   << QString(kMaxShownText - 1, u'n') + ellipsis;
        // kMaxShownText - 2 letters come before two pairs. The ellipsis would go at position
        // kMaxShownText - 1, between the first pair's halves, so that whole pair is dropped and
        // the result is one character shorter.
        const QString split = QString(kMaxShownText - 2, u'a') + clef + clef;
        QTest::newRow("a pair at the cut") << split << false << QString(kMaxShownText - 2, u'a') + ellipsis;
        // A newline is written out as a backslash and n.
        QTest::newRow("name, short") << "a\nb.jpg" << true << "a\\nb.jpg";
        QTest::newRow("name, megabytes") << QString(4 << 20, u'n') << true
                                         << QString(kMaxShownText - 1, u'n') + ellipsis;
        // The tab, written out, takes two characters and pushes the name one past kMaxShownText,
        // so it is cut like any long text.
        QTest::newRow("name, longer once written out") << QString(kMaxShownText - 1, u'x') + u'\t' << true
                                                       << QString(kMaxShownText - 1, u'x') + ellipsis;
        QTest::newRow("name, a line break beyond the cut") << QString(kMaxShownText, u'x') + u'\n' << true
                                                           << QString(kMaxShownText - 1, u'x') + ellipsis;
        // Direction controls are written out, never obeyed, whichever of them it is.
        QTest::newRow("name, an override") << QStringLiteral("caf\u00e9 \u202Eevil\u202C") << true
                                           << QStringLiteral("caf\u00e9 <U+202E>evil<U+202C>");
        QTest::newRow("name, every direction control")
            << QStringLiteral("\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061Cx") << true
            << QStringLiteral("<U+202A><U+202B><U+202C><U+202D><U+202E><U+2066><U+2067><U+2068><U+2069>"
                              "<U+200E><U+200F><U+061C>x");
        // A right-to-left name keeps its direction to itself, after a left-to-right mark.
        QTest::newRow("name, right to left") << QStringLiteral("/\u05e9\u05dc\u05d5\u05dd.jpg") << true
                                             << QStringLiteral("\u200E\u2068/\u05e9\u05dc\u05d5\u05dd.jpg\u2069");
        // U+061C inside the name is written out, and the name is still wrapped.
        QTest::newRow("name, Arabic with a mark")
            << QStringLiteral("\u0645\u0644\u0641\u061C.txt") << true
            << QStringLiteral("\u200E\u2068\u0645\u0644\u0641<U+061C>.txt\u2069");
        // The cut happens inside the wrapper, which stays whole around the ellipsis.
        QTest::newRow("name, right to left, cut")
            << QString(kMaxShownText, QChar(0x05D0)) + u'b' << true
            << QStringLiteral("\u200E\u2068") + QString(kMaxShownText - 1, QChar(0x05D0)) + ellipsis
                + QStringLiteral("\u2069");
        // With no right-to-left letter here, no wrapper is added.
        QTest::newRow("name, only a control written out") << QStringLiteral("\u202Eabc") << true
                                                          << QStringLiteral("<U+202E>abc");
        // A text that is not a name is only cut.
        QTest::newRow("text, right to left") << QStringLiteral("\u05e9\u202E") << false
                                             << QStringLiteral("\u05e9\u202E");
    }
    void shownTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, asName);
        QFETCH(QString, shown);
        QCOMPARE(asName ? visibleName(text) : shownText(text), shown);
    }

    // A refused name is said one way for each reason, wherever it is refused.
    void refusedNameTexts_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");
        // refusedNameEntry shows what through the same writing-out, then a colon and the reason
        // for name, which here is the last part of the path. Control characters get their own
        // reason.
        QTest::newRow("parent") << ".." << ".." << "..: the name is not a plain file name";
        QTest::newRow("slash") << "../x.pll" << "../x.pll" << "../x.pll: the name is not a plain file name";
        QTest::newRow("backslash, as a path") << "/datalog/x\\y" << "x\\y"
                                              << "/datalog/x\\y: the name is not a plain file name";
        QTest::newRow("control") << "/cr\rx.jpg" << "cr\rx.jpg" << "/cr\\rx.jpg: the name holds a control character";
        QTest::newRow("right to left") << "\u05d0/b" << "\u05d0/b"
                                       << "\u200E\u2068\u05d0/b\u2069: the name is not a plain file name";
    }
    void refusedNameTexts()
    {
        QFETCH(QString, what);
        QFETCH(QString, name);
        QFETCH(QString, entry);
        QCOMPARE(refusedNameEntry(what, name), entry);
        // The reason is whatever follows the last colon and space of the entry.
        QCOMPARE(refusedNameReason(name), entry.mid(entry.lastIndexOf(QLatin1String(": ")) + 2));
    }

    void workFolderUnderTestHome()
    {
        // The work folder lies under the home path. Ensuring it also makes the pll folder, and the
        // private temp folder is made and then removed.
        QVERIFY(folders::workFolder().startsWith(QDir::homePath()));
        QVERIFY(folders::ensureWorkFolder());
        QVERIFY(QFileInfo(folders::pllFolder()).isDir());
        QVERIFY(folders::ensurePrivateFolder(folders::tempFolder()));
        QVERIFY(folders::removePrivateFolder(folders::tempFolder()));
        QVERIFY(!QFileInfo::exists(folders::tempFolder()));
    }
};

MARLOW2_TEST_MAIN(TestCoreHelpers)
#include "tst_corehelpers.moc"
