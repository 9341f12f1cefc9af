/*
 * Checks the push button settings text and the field rules of the push button and sleep button
 * pages. A setting is the button count, an underscore, then one comma-terminated code per button.
 * parseButtonSetting reads that form, buttonSettingText writes codes back, and the default text of
 * each count must survive that round trip. The field rules are checked as functions from typed
 * text to the text, count and radio they settle on.
 */
#include "controls/pushbuttons.h"
#include "controls/sleepbuttons.h"
#include "testmain.h"

using namespace marlow2;

class TestPushButtons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultSettings_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // The first eight buttons default to these codes and any further buttons get FF; a count
        // below eight takes only the leading codes, as "1_A1," shows.
        const QString eight = QStringLiteral("A1,A2,A3,AB,A9,A7,A6,A8,");
        QTest::newRow("none") << 0 << QStringLiteral("0_");
        QTest::newRow("8") << 8 << QStringLiteral("8_") + eight;
        QTest::newRow("16") << 16 << QStringLiteral("16_") + eight + QStringLiteral("FF,").repeated(8);
        QTest::newRow("user 32") << 32 << QStringLiteral("32_") + eight + QStringLiteral("FF,").repeated(24);
        QTest::newRow("user 1") << 1 << QStringLiteral("1_A1,");
        QTest::newRow("user 64") << 64 << QStringLiteral("64_") + eight + QStringLiteral("FF,").repeated(56);
    }
    void defaultSettings()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(defaultButtonSetting(count), text);
        // buttonSettingText gets only the codes, so the count in the text it writes must come from
        // the list size.
        const ButtonSetting setting = parseButtonSetting(text);
        QCOMPARE(setting.count, count);
        QCOMPARE(setting.codes.size(), count);
        QCOMPARE(buttonSettingText(setting.codes), text);
    }

    void readingSettings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("empty") << QString() << 0 << QStringList{};
        // Missing codes are padded with empty strings up to the count.
        QTest::newRow("fewer codes than count") << QStringLiteral("3_A1,") << 3
                                                << QStringList{QStringLiteral("A1"), QString(), QString()};
        QTest::newRow("tracks and leading zero") << QStringLiteral("4_12,300,FF,07,") << 4
                                                 << QStringList{QStringLiteral("12"), QStringLiteral("300"),
                                                                QStringLiteral("FF"), QStringLiteral("07")};
        // Text without an underscore gives count 0 and no codes, even when it looks like a number.
        QTest::newRow("no underscore") << QStringLiteral("8") << 0 << QStringList{};
        // A count too large for an int is bounded to kMaxButtonSettingCount, and the code list is
        // still padded to that size.
        QTest::newRow("huge count bounded") << QStringLiteral("99999999999_A1,") << kMaxButtonSettingCount
                                            << (QStringList{QStringLiteral("A1")} + QList<QString>(kMaxButtonSettingCount - 1));
    }
    void readingSettings()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QStringList, codes);
        const ButtonSetting setting = parseButtonSetting(text);
        QCOMPARE(setting.count, count);
        QCOMPARE(setting.codes, codes);
    }

    void playerModes()
    {
        // The codes are in list order, so index 3 is A6 (Volume Up) and 7 is AA (Previous Track).
        // The index lookup is case sensitive, unknown codes give -1, and an index past the last
        // mode gives empty text.
        const QStringList codes{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"),
                                QStringLiteral("A6"), QStringLiteral("A7"), QStringLiteral("A8"),
                                QStringLiteral("A9"), QStringLiteral("AA"), QStringLiteral("AB")};
        for (int i = 0; i < kPlayerModeCount; ++i) {
            QCOMPARE(playerModeCode(i), codes.at(i));
            QCOMPARE(playerModeIndex(codes.at(i)), i);
        }
        QCOMPARE(playerModeItem(3), QStringLiteral("Volume Up"));
        QCOMPARE(playerModeItem(7), QStringLiteral("Previous Track"));
        QCOMPARE(playerModeIndex(u"FF"), -1);
        QCOMPARE(playerModeIndex(u"a1"), -1);
        QCOMPARE(playerModeIndex(u"A4"), -1);
        QVERIFY(playerModeCode(9).isEmpty());
    }

    // The first flag removes both the 16-button and the user-defined choices, the second only the
    // user-defined one; a count of 12 selects the user-defined radio.
    void seriesChoices()
    {
        const ButtonCountChoices kipra = buttonCountChoices(true, false);
        QVERIFY(!kipra.buttons16 && !kipra.userDefined);
        const ButtonCountChoices lurna = buttonCountChoices(false, true);
        QVERIFY(lurna.buttons16 && !lurna.userDefined);
        const ButtonCountChoices other = buttonCountChoices(false, false);
        QVERIFY(other.buttons16 && other.userDefined);
        QCOMPARE(buttonCountRadio(16), ButtonCountRadio::Buttons16);
        QCOMPARE(buttonCountRadio(12), ButtonCountRadio::UserDefined);
    }

    // Zero, "00" or empty become 1 and above 64 becomes 64. Typed 8 or 16 show 32 while the count
    // keeps the typed value and the field is disabled. "08" stays as typed and enabled, so the
    // typed text is what is matched.
    void userCountField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("1") << 1 << false;
        QTest::newRow("00") << QStringLiteral("00") << QStringLiteral("1") << 1 << false;
        QTest::newRow("empty") << QString() << QStringLiteral("1") << 1 << false;
        QTest::newRow("99") << QStringLiteral("99") << QStringLiteral("64") << 64 << false;
        QTest::newRow("8") << QStringLiteral("8") << QStringLiteral("32") << 8 << true;
        QTest::newRow("16") << QStringLiteral("16") << QStringLiteral("32") << 16 << true;
        QTest::newRow("08") << QStringLiteral("08") << QStringLiteral("08") << 8 << false;
        QTest::newRow("24") << QStringLiteral("24") << QStringLiteral("24") << 24 << false;
    }
    void userCountField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(bool, disabled);
        const UserCountFieldRule rule = userCountFieldRule(typed);
        QCOMPARE(rule.text, text);
        QCOMPARE(rule.count, count);
        QCOMPARE(rule.fieldDisabled, disabled);
    }

    // Play track text is bounded to the track count, so 12 of 5 becomes 5; "07" of 9 is kept and
    // with no tracks the text is unchanged.
    void playTrackField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 of 5") << QStringLiteral("1") << 5 << QStringLiteral("1");
        QTest::newRow("12 of 5") << QStringLiteral("12") << 5 << QStringLiteral("5");
        QTest::newRow("0000") << QStringLiteral("0000") << 5 << QStringLiteral("1");
        QTest::newRow("empty") << QString() << 5 << QStringLiteral("1");
        QTest::newRow("07 kept") << QStringLiteral("07") << 9 << QStringLiteral("07");
        QTest::newRow("no tracks") << QStringLiteral("4000") << 0 << QStringLiteral("4000");
    }
    void playTrackField()
    {
        QFETCH(QString, typed);
        QFETCH(int, tracks);
        QFETCH(QString, text);
        QCOMPARE(playTrackFieldRule(typed, tracks), text);
    }

    // Counts are bounded to 1..64. sleepButtonFunctions gives one entry per button, turns 0 into
    // 1, pads missing ones with 1 and returns nothing for a negative count.
    void sleepButtons()
    {
        QCOMPARE(sleepButtonCountForUse(0), 1);
        QCOMPARE(sleepButtonCountForUse(-3), 1);
        QCOMPARE(sleepButtonCountForUse(24), 24);
        QCOMPARE(sleepButtonCountForUse(255), 64);
        QCOMPARE(sleepButtonFunctions({0, 10001, 12}, 4),
                 (QStringList{QStringLiteral("1"), QStringLiteral("10001"), QStringLiteral("12"), QStringLiteral("1")}));
        QVERIFY(sleepButtonFunctions({5}, -1).isEmpty());

        const struct
        {
            const char *typed;
            const char *text;
            int count;
            int radio;
        } cases[] = {{"0", "1", 1, 0}, {"", "1", 1, 0}, {"65", "64", 64, 0}, {"8", "8", 8, 8},
                     {"16", "16", 16, 16}, {"05", "05", 5, 0}, {"08", "08", 8, 0}};
        // Typed 8 and 16 set a radio equal to the count, while "08" keeps its leading zero and
        // leaves the radio at 0.
        for (const auto &c : cases) {
            const SleepCountFieldRule rule = sleepCountFieldRule(QString::fromLatin1(c.typed));
            QCOMPARE(rule.text, QString::fromLatin1(c.text));
            QCOMPARE(rule.count, c.count);
            QCOMPARE(rule.radio, c.radio);
        }
    }
};

MARLOW2_TEST_MAIN(TestPushButtons)
#include "tst_pushbuttons.moc"
