/*
 * Checks the default command keys and the rules addCommandKey follows when the operator adds a
 * code. The defaults test covers the eight built-in keys and the action caption and number
 * helpers. The adding test feeds each typed text into a default list, grown to a chosen size, and
 * compares the outcome's message, field clearing, radio enabling and the row appended. The rows
 * also fix the order of the checks: the 100-code limit comes before the duplicate check, and the
 * refused range comes before the missing action.
 */
#include "controls/commandkeys.h"
#include "testmain.h"

using namespace marlow2;

class TestCommandKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults()
    {
        const QList<CommandKey> keys = Options::defaultCommandKeys();
        // Eight keys, with codes "0001" to "0008" and actions "1" to "8".
        QCOMPARE(keys.size(), 8);
        QCOMPARE(keys.first(), (CommandKey{QStringLiteral("0001"), QStringLiteral("1")}));
        QCOMPARE(keys.last(), (CommandKey{QStringLiteral("0008"), QStringLiteral("8")}));
        QCOMPARE(commandKeyActionCaption(6), QStringLiteral("Vol Down(6)"));
        // "256" names no action and gives 0, while "4" gives 4.
        QCOMPARE(commandKeyActionNumber(QStringLiteral("256")), 0);
        QCOMPARE(commandKeyActionNumber(QStringLiteral("4")), 4);
    }

    void adding_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("keyOFF");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("code"); // the row added, empty for none
        // Added codes are the typed text with "000" in front: "100" becomes "000100", and "01"
        // becomes "00001".
        QTest::newRow("100") << QStringLiteral("100") << true << 8 << QString() << true << QStringLiteral("000100");
        QTest::newRow("1000") << QStringLiteral("1000") << true << 8 << QString() << true << QStringLiteral("0001000");
        QTest::newRow("01") << QStringLiteral("01") << true << 8 << QString() << true << QStringLiteral("00001");
        QTest::newRow("ten nines") << QStringLiteral("9999999999") << true << 8 << QString() << true
                                   << QStringLiteral("0009999999999");
        QTest::newRow("empty") << QString() << true << 8 << QStringLiteral("Please enter the RS-232 command.") << false << QString();
        QTest::newRow("comma") << QStringLiteral("1,2") << true << 8 << QStringLiteral("Please enter the RS-232 command.") << false << QString();
        // 101 to 999 are refused, also as "0101". The field is cleared, and the message comes even
        // with keyOFF false.
        QTest::newRow("101") << QStringLiteral("101") << true << 8 << QStringLiteral("Cannot use the range from 000101 to 000999.") << true << QString();
        QTest::newRow("999") << QStringLiteral("999") << false << 8 << QStringLiteral("Cannot use the range from 000101 to 000999.") << true << QString();
        QTest::newRow("0101") << QStringLiteral("0101") << true << 8 << QStringLiteral("Cannot use the range from 000101 to 000999.") << true << QString();
        // Only this case asks for an action, keeps the field and enables the radios.
        QTest::newRow("no action") << QStringLiteral("12") << false << 8 << QStringLiteral("Please select the command Key.") << false
                                   << QString();
        // "1" becomes "0001", the first default key, so it is a duplicate.
        QTest::newRow("duplicate") << QStringLiteral("1") << true << 8 << QStringLiteral("Cannot use duplicate code.") << true
                                   << QString();
        // At 100 codes, the limit message wins over the duplicate.
        QTest::newRow("full before duplicate") << QStringLiteral("1") << true << 100 << QStringLiteral("Command Key can support a maximum of 100 codes.")
                                               << false << QString();
    }
    void adding()
    {
        QFETCH(QString, typed);
        QFETCH(bool, keyOFF);
        QFETCH(int, rows);
        QFETCH(QString, message);
        QFETCH(bool, clear);
        QFETCH(QString, code);
        QList<CommandKey> keys = Options::defaultCommandKeys();
        // The padding codes "00028" upward match no default and no typed row, so only the checks
        // under test fire.
        while (keys.size() < rows)
            keys.append({QStringLiteral("0002%1").arg(keys.size()), QStringLiteral("2")});
        const qsizetype before = keys.size();
        const CommandKeyAddOutcome out = addCommandKey(keys, typed, keyOFF, QStringLiteral("5"));
        QCOMPARE(out.message, message);
        QCOMPARE(out.clearCodeField, clear);
        QCOMPARE(out.added, !code.isEmpty());
        // Radios are enabled only when the outcome asks for a command key.
        QCOMPARE(out.enableRadios, message == QStringLiteral("Please select the command Key."));
        if (code.isEmpty()) {
            QCOMPARE(keys.size(), before);
        } else {
            QCOMPARE(keys.size(), before + 1);
            QCOMPARE(keys.last(), (CommandKey{code, QStringLiteral("5")}));
        }
    }
};

MARLOW2_TEST_MAIN(TestCommandKeys)
#include "tst_commandkeys.moc"
