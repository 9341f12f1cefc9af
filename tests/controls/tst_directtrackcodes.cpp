/*
 * Checks the RS-232 code handling of direct tracks, where each track's codes are one
 * comma-terminated string in a QStringList indexed from zero. getRS232Code fills a
 * DirectTrackPanel's list from one track. rs232Add and rs232Remove then read that panel (typed
 * code, selected row, auto generate and auto remove flags, start and end text), write the track
 * strings back and return a DirectTrackOutcome with a message and a change mark. The tests call
 * getRS232Code before each Add or Remove, and they expect a single Remove to rebuild the track
 * from the listed rows. Range rules, range checks and code numbering are also tested as plain
 * functions.
 */
#include "controls/directtrackcodes.h"
#include "testmain.h"

using namespace marlow2;

namespace {

// Builds n empty track strings; for n of zero or less the loop never runs and the list is empty.
QStringList emptyTracks(int n)
{
    QStringList tracks;
    for (int i = 0; i < n; ++i)
        tracks.append(QString());
    return tracks;
}

// Sets up a panel for a range action: generate true sets Auto Generate and clears Auto Remove,
// false does the reverse, so exactly one flag is set.
DirectTrackPanel rangePanel(bool generate, const QString &start, const QString &end, const QString &code = {})
{
    DirectTrackPanel panel;
    panel.autoGenerate = generate;
    panel.autoRemove = !generate;
    panel.startText = start;
    panel.endText = end;
    panel.codeField = code;
    return panel;
}

} // namespace

// Each private slot is a Qt Test case, and a slot named X_data supplies the rows that X reads with
// QFETCH.
class TestDirectTrackCodes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only entries followed by a comma are listed, so "A,B" lists just A and text without a comma
    // lists nothing. At most five places are read: "1,...,7," stops after 5. An empty entry
    // between two commas takes a place without being listed, so "a,,b,c,d,e," lists four codes and
    // drops e. Spaces are not trimmed.
    void listing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("two") << QStringLiteral("A,B,") << QStringList{QStringLiteral("A"), QStringLiteral("B")};
        QTest::newRow("last without comma") << QStringLiteral("A,B") << QStringList{QStringLiteral("A")};
        QTest::newRow("seven") << QStringLiteral("1,2,3,4,5,6,7,")
                               << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                              QStringLiteral("4"), QStringLiteral("5")};
        QTest::newRow("empty entry uses a place") << QStringLiteral("a,,b,c,d,e,")
                                                  << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                                 QStringLiteral("c"), QStringLiteral("d")};
        QTest::newRow("no comma") << QStringLiteral("abc") << QStringList{};
        QTest::newRow("spaces kept") << QStringLiteral(" A,A ,") << QStringList{QStringLiteral(" A"), QStringLiteral("A ")};
    }
    void listing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        QCOMPARE(listedCodes(text), listed);

        // The text sits at index 1 behind a dummy track, so the list is filled from a track other
        // than the first; index -1 then means no selected track and must leave the list empty.
        QStringList tracks{QStringLiteral("x,"), text};
        DirectTrackPanel panel;
        getRS232Code(tracks, 1, panel);
        QCOMPARE(panel.listRows, listed);
        QCOMPARE(panel.listSelected, int(listed.size()) - 1); // the last row selected
        getRS232Code(tracks, -1, panel);
        QVERIFY(panel.listRows.isEmpty());
    }

    // A generated code is the prefix plus a number that starts at 10 for the range's first track,
    // whatever that track is. The number is zero-padded to a width set by the track count: 50
    // tracks give AB10, 250 give AB010 and 1200 give AB0010.
    void autoGenerateNumbering_data()
    {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("codes"); // of tracks start..end
        QTest::newRow("5 tracks 1-5") << 5 << 1 << 5 << QStringLiteral("AB")
                                      << QStringList{QStringLiteral("AB10"), QStringLiteral("AB11"), QStringLiteral("AB12"),
                                                     QStringLiteral("AB13"), QStringLiteral("AB14")};
        QTest::newRow("50 tracks 3-5") << 50 << 3 << 5 << QStringLiteral("AB")
                                       << QStringList{QStringLiteral("AB10"), QStringLiteral("AB11"), QStringLiteral("AB12")};
        QTest::newRow("250 tracks 3-4") << 250 << 3 << 4 << QStringLiteral("AB")
                                        << QStringList{QStringLiteral("AB010"), QStringLiteral("AB011")};
        QTest::newRow("1200 tracks 1-2") << 1200 << 1 << 2 << QStringLiteral("AB")
                                         << QStringList{QStringLiteral("AB0010"), QStringLiteral("AB0011")};
        QTest::newRow("empty prefix") << 50 << 1 << 3 << QString()
                                      << QStringList{QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")};
        QTest::newRow("one track range") << 9 << 4 << 4 << QStringLiteral("Z") << QStringList{QStringLiteral("Z10")};
    }
    void autoGenerateNumbering()
    {
        QFETCH(int, tracks);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, prefix);
        QFETCH(QStringList, codes);
        QStringList trackCodes = emptyTracks(tracks);
        // The start track gets an existing code, so the check sees that generation appends after
        // it instead of replacing it.
        trackCodes[start - 1] = QStringLiteral("old,");
        autoGenerateCodes(trackCodes, start, end, prefix);
        // Every track is compared, so tracks outside the range must stay empty.
        for (int t = 1; t <= tracks; ++t) {
            QString expected = t == start ? QStringLiteral("old,") : QString();
            if (t >= start && t <= end)
                expected += codes.at(t - start) + u',';
            QCOMPARE(trackCodes.at(t - 1), expected);
        }
    }

    // With 95 tracks the width is two digits, yet track 91 gets AB100: the padding only sets a
    // minimum width, and a longer number is written in full.
    void autoGenerateNeverCutsNumbers()
    {
        QStringList trackCodes = emptyTracks(95);
        autoGenerateCodes(trackCodes, 1, 95, QStringLiteral("AB"));
        QCOMPARE(trackCodes.at(89), QStringLiteral("AB99,"));
        QCOMPARE(trackCodes.at(90), QStringLiteral("AB100,"));
        QCOMPARE(trackCodes.at(94), QStringLiteral("AB104,"));
    }

    // Each row gives the typed Start or End Track text, the track count, the text the field must
    // show afterwards and whether an alert is raised. For example, start 0 of 10 becomes 1 with an
    // alert, start 12 of 10 becomes 9 without one, end 0 becomes 2 with an alert and end 12 of 10
    // becomes 10. In-range text keeps leading zeros, as "05" shows, and empty text is left alone.
    void rangeRules_data()
    {
        QTest::addColumn<bool>("start"); // Start Track rule, else End Track rule
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("alert");
        QTest::newRow("start 0") << true << QStringLiteral("0") << 10 << QStringLiteral("1") << true;
        QTest::newRow("start 0 no tracks") << true << QStringLiteral("0") << 0 << QStringLiteral("1") << true;
        // With no tracks "0000" stays as typed with no alert, while a single "0" is still replaced
        // by 1.
        QTest::newRow("start 0000 no tracks") << true << QStringLiteral("0000") << 0 << QStringLiteral("0000") << false;
        QTest::newRow("start 0000") << true << QStringLiteral("0000") << 1 << QStringLiteral("1") << true;
        QTest::newRow("start above count") << true << QStringLiteral("12") << 10 << QStringLiteral("9") << false;
        QTest::newRow("start equal count") << true << QStringLiteral("10") << 10 << QStringLiteral("10") << false;
        QTest::newRow("start 9999 of 1000") << true << QStringLiteral("9999") << 1000 << QStringLiteral("999") << true;
        QTest::newRow("start above one track") << true << QStringLiteral("5") << 1 << QStringLiteral("1") << true;
        QTest::newRow("start 05") << true << QStringLiteral("05") << 10 << QStringLiteral("05") << false;
        QTest::newRow("start empty") << true << QString() << 10 << QString() << false;
        QTest::newRow("end 0") << false << QStringLiteral("0") << 10 << QStringLiteral("2") << true;
        QTest::newRow("end above count") << false << QStringLiteral("12") << 10 << QStringLiteral("10") << false;
        QTest::newRow("end 9999 of 1000") << false << QStringLiteral("9999") << 1000 << QStringLiteral("1000") << false;
        QTest::newRow("end 0000 no tracks") << false << QStringLiteral("0000") << 0 << QStringLiteral("0000") << false;
    }
    void rangeRules()
    {
        QFETCH(bool, start);
        QFETCH(QString, typed);
        QFETCH(int, tracks);
        QFETCH(QString, text);
        QFETCH(bool, alert);
        const RangeFieldRule rule = start ? startTrackRule(typed, tracks) : endTrackRule(typed, tracks);
        QCOMPARE(rule.text, text);
        QCOMPARE(rule.alert, alert);
    }

    // Each row gives the start and end text, the track count and the field blamed, compared as the
    // int of a RangeError. With both fields empty, or with a zero start and no tracks, the start
    // is blamed. End "05" after start "3" passes, so the text is compared as a number. An end that
    // is empty, below the start or past the track count blames the end.
    void rangeChecks_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("error");
        QTest::newRow("good") << QStringLiteral("3") << QStringLiteral("05") << 10 << int(RangeError::None);
        QTest::newRow("end below start") << QStringLiteral("5") << QStringLiteral("3") << 10 << int(RangeError::EndTrack);
        QTest::newRow("both empty") << QString() << QString() << 10 << int(RangeError::StartTrack);
        QTest::newRow("end empty") << QStringLiteral("2") << QString() << 10 << int(RangeError::EndTrack);
        QTest::newRow("start empty") << QString() << QStringLiteral("4") << 10 << int(RangeError::StartTrack);
        QTest::newRow("end beyond tracks") << QStringLiteral("1") << QStringLiteral("2") << 1 << int(RangeError::EndTrack);
        QTest::newRow("start zero no tracks") << QStringLiteral("0000") << QStringLiteral("0000") << 0
                                              << int(RangeError::StartTrack);
        QTest::newRow("start beyond tracks") << QStringLiteral("4") << QStringLiteral("4") << 3
                                             << int(RangeError::StartTrack);
    }
    void rangeChecks()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, tracks);
        QFETCH(int, error);
        QCOMPARE(int(checkTrackRange(start, end, tracks)), error);
    }

    // The Add steps with the RS-232 tab's messages, field clearing and change marks.
    void addTypedCodes()
    {
        QStringList tracks{QStringLiteral("A,B,"), QStringLiteral("X,")};
        DirectTrackPanel panel;
        // Add appends to the listed rows and selects the new one, so the list must first be filled
        // from track 0.
        getRS232Code(tracks, 0, panel);

        panel.codeField = QStringLiteral("C");
        DirectTrackOutcome out = rs232Add(tracks, 0, panel);
        QVERIFY(out.message.isEmpty());
        QVERIFY(out.changed);
        QCOMPARE(tracks.at(0), QStringLiteral("A,B,C,"));
        QCOMPARE(panel.listRows, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        QCOMPARE(panel.listSelected, 2);
        QVERIFY(panel.codeField.isEmpty());

        // With the code field now empty, Add asks for a code but still reports a change, as the
        // duplicate refusal below does; only the five-code limit reports no change.
        out = rs232Add(tracks, 0, panel);
        QCOMPARE(out.message, QStringLiteral("Please enter the RS-232 command for the track."));
        QVERIFY(out.changed);

        panel.codeField = QStringLiteral("B");
        out = rs232Add(tracks, 0, panel);
        // A duplicate on the same track is refused and the field is cleared, and the stored string
        // stays as it was.
        QCOMPARE(out.message, QStringLiteral("Code ( B ) already added."));
        QVERIFY(out.changed);
        QVERIFY(panel.codeField.isEmpty());
        QCOMPARE(tracks.at(0), QStringLiteral("A,B,C,"));

        // The same code on another track is accepted; a code differing by a space too.
        DirectTrackPanel other;
        getRS232Code(tracks, 1, other);
        other.codeField = QStringLiteral("B");
        QVERIFY(rs232Add(tracks, 1, other).message.isEmpty());
        other.codeField = QStringLiteral("B ");
        QVERIFY(rs232Add(tracks, 1, other).message.isEmpty());
        // Codes are compared exactly: "B " differs from "B", and neither clashes with track 0's B.
        QCOMPARE(tracks.at(1), QStringLiteral("X,B,B ,"));

        // A sixth code is refused, in either mode, without a change mark.
        for (const char *code : {"D", "E"}) {
            panel.codeField = QString::fromLatin1(code);
            // D and E bring track 0 up to five codes; their outcomes are not checked.
            rs232Add(tracks, 0, panel);
        }
        panel.codeField = QStringLiteral("F");
        out = rs232Add(tracks, 0, panel);
        QCOMPARE(out.message, QStringLiteral("One track can only input 5 command strings."));
        QVERIFY(!out.changed);
        QVERIFY(panel.codeField.isEmpty());
        // Switching to Auto Generate with a valid range still returns the limit message, and track
        // 0 keeps its five codes.
        panel.autoGenerate = true;
        panel.startText = QStringLiteral("1");
        panel.endText = QStringLiteral("2");
        QCOMPARE(rs232Add(tracks, 0, panel).message, QStringLiteral("One track can only input 5 command strings."));
        QCOMPARE(tracks.at(0), QStringLiteral("A,B,C,D,E,"));
    }

    void addRefusesWhatNoTrackCanTake()
    {
        QStringList tracks{QStringLiteral("A,"), QString()};
        DirectTrackPanel panel;
        getRS232Code(tracks, 0, panel);
        panel.codeField = QStringLiteral("N");
        // No track selected: the list still shows track 1's codes; nothing changes.
        DirectTrackOutcome out = rs232Add(tracks, -1, panel);
        QVERIFY(out.message.isEmpty());
        QVERIFY(!out.changed);
        QCOMPARE(tracks, (QStringList{QStringLiteral("A,"), QString()}));

        // A code holding a CR/LF pair, a tab or U+0085 fails isValidCode, and for each of them Add
        // leaves the track unchanged and reports no change.
        for (const QString &bad : {QStringLiteral("a\r\n[x]"), QStringLiteral("a\tb"), QString(QChar(0x85))}) {
            QVERIFY(!isValidCode(bad));
            panel.codeField = bad;
            out = rs232Add(tracks, 0, panel);
            QVERIFY(!out.changed);
            QCOMPARE(tracks.at(0), QStringLiteral("A,"));
        }
        // Spaces, brackets, an equals sign, a comma and a non-ASCII letter are all accepted.
        QVERIFY(isValidCode(QStringLiteral("action=1 [a]b] ,é")));
    }

    void autoGenerateThroughAdd()
    {
        QStringList tracks = emptyTracks(4);
        tracks[1] = QStringLiteral("keep,");
        // Index 1 already holds keep, so generating over tracks 2 to 3 with prefix P must append
        // P10 there and write P11 into index 2; with four tracks the numbers take two digits.
        DirectTrackPanel panel = rangePanel(true, QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("P"));
        getRS232Code(tracks, 1, panel);
        DirectTrackOutcome out = rs232Add(tracks, 1, panel);
        QCOMPARE(out.message, QStringLiteral("Auto Generate completed."));
        QVERIFY(out.changed);
        QCOMPARE(tracks, (QStringList{QString(), QStringLiteral("keep,P10,"), QStringLiteral("P11,"), QString()}));
        QVERIFY(panel.codeField.isEmpty());
        // The list shows the selected track as generated, so a later single Remove
        // keeps the generated code.
        QCOMPARE(panel.listRows, (QStringList{QStringLiteral("keep"), QStringLiteral("P10")}));
        // Removing row 0 (keep) in single mode rewrites the track from the list, which shows that
        // Add listed the generated P10.
        panel.autoGenerate = false;
        panel.listSelected = 0;
        QVERIFY(rs232Remove(tracks, 1, panel).changed);
        QCOMPARE(tracks.at(1), QStringLiteral("P10,"));
    }

    // The same three bad ranges are tried for Auto Generate and Auto Remove. Each expects the
    // blamed field's message and an empty End Track field afterwards, even where an end was typed.
    void rangeRefusals_data()
    {
        QTest::addColumn<bool>("generate");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("endAfter");
        for (bool generate : {true, false}) {
            const char *mode = generate ? "generate" : "remove";
            QTest::addRow("%s end below start", mode) << generate << QStringLiteral("3") << QStringLiteral("2")
                                                     << QStringLiteral("End Track value error!") << QString();
            QTest::addRow("%s start empty", mode)
                << generate << QString() << QString() << QStringLiteral("Start Track value error!") << QString();
            QTest::addRow("%s end beyond tracks", mode) << generate << QStringLiteral("1") << QStringLiteral("2")
                                                       << QStringLiteral("End Track value error!") << QString();
        }
    }
    void rangeRefusals()
    {
        QFETCH(bool, generate);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, message);
        QFETCH(QString, endAfter);
        // A single track left after deletions, so a range reaching track 2 names a
        // missing track.
        QStringList tracks{QStringLiteral("A,")};
        DirectTrackPanel panel = rangePanel(generate, start, end, QStringLiteral("P"));
        getRS232Code(tracks, 0, panel);
        const DirectTrackOutcome out = generate ? rs232Add(tracks, 0, panel) : rs232Remove(tracks, 0, panel);
        QCOMPARE(out.message, message);
        // A refused range must not report a change, alter the track or clear the typed code P.
        QVERIFY(!out.changed);
        QCOMPARE(panel.endText, endAfter);
        QCOMPARE(tracks, QStringList{QStringLiteral("A,")});
        QCOMPARE(panel.codeField, QStringLiteral("P"));
    }

    void autoRemoveRange()
    {
        // Each of the ten tracks holds six codes. Auto Remove over 3 to 5 must empty exactly those
        // tracks even though track 1 is selected.
        QStringList tracks;
        for (int t = 1; t <= 10; ++t)
            tracks.append(QStringLiteral("a%1,b,c,d,e,f,").arg(t));
        DirectTrackPanel panel = rangePanel(false, QStringLiteral("3"), QStringLiteral("5"));
        getRS232Code(tracks, 0, panel); // the selected track lies outside the range
        const DirectTrackOutcome out = rs232Remove(tracks, 0, panel);
        QCOMPARE(out.message, QStringLiteral("Auto Remove completed."));
        QVERIFY(out.changed);
        for (int t = 1; t <= 10; ++t)
            QCOMPARE(tracks.at(t - 1).isEmpty(), t >= 3 && t <= 5);
        // The list is listed again from the selected track, so a later Add keeps its codes.
        QCOMPARE(panel.listRows.size(), 5);
        // Track 1 stores six codes but lists five, starting at a1, which matches the five-place
        // limit of listedCodes.
        QCOMPARE(panel.listRows.first(), QStringLiteral("a1"));
    }

    void removeSelectedCode()
    {
        QStringList tracks{QStringLiteral("A,B,C,"), QStringLiteral("1,2,3,4,5,6,")};
        DirectTrackPanel panel;
        getRS232Code(tracks, 0, panel);
        // Removing row 1 (B) rebuilds track 0 from the rows left, A and C.
        panel.listSelected = 1;
        QVERIFY(rs232Remove(tracks, 0, panel).changed);
        QCOMPARE(tracks.at(0), QStringLiteral("A,C,"));
        QCOMPARE(panel.listRows, (QStringList{QStringLiteral("A"), QStringLiteral("C")}));

        // Six codes: removing one listed code keeps the other four; the sixth goes.
        getRS232Code(tracks, 1, panel);
        panel.listSelected = 0;
        rs232Remove(tracks, 1, panel);
        QCOMPARE(tracks.at(1), QStringLiteral("2,3,4,5,"));

        // With no track selected nothing changes, although the list still shows codes.
        getRS232Code(tracks, 0, panel);
        panel.listSelected = 0;
        const DirectTrackOutcome out = rs232Remove(tracks, -1, panel);
        QVERIFY(!out.changed);
        QCOMPARE(tracks, (QStringList{QStringLiteral("A,C,"), QStringLiteral("2,3,4,5,")}));
    }
};

MARLOW2_TEST_MAIN(TestDirectTrackCodes)
#include "tst_directtrackcodes.moc"
