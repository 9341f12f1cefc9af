/*
 * Exercises OctetField as a four-part address editor: each test builds an Address, drives it with
 * simulated keys or setText, then checks the text, which field holds focus, and which messages the
 * ScriptedDialogs instance recorded through texts(). Typing runs through a table of key strings,
 * expected text and expected messages. Other tests cover when the range message appears, dot and
 * backspace moving focus between linked fields, and two addresses staying unlinked.
 */
#include "guitestmain.h"
#include "ui/octetfield.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QWidget>

using namespace marlow2;

namespace {

// Compared word for word against dialogs.texts(), so it must match the field's message exactly.
const QString kOutOfRange = QStringLiteral("Out of range. Must be between 0 and 255.");

// Four linked octet fields in a shown, active window.
struct Address
{
    // Parent of all four fields, so Qt deletes them with the window when the Address goes out of
    // scope.
    QWidget window;
    // Address order: index 0 is the first octet and index 3 the last, the same order handed to
    // linkAddress.
    QList<OctetField *> fields;

    Address()
    {
        auto *layout = new QHBoxLayout(&window);
        for (int i = 0; i < 4; ++i) {
            fields << new OctetField(&window);
            layout->addWidget(fields.last());
        }
        // Runs only after all four fields exist, since the whole list is linked at once.
        OctetField::linkAddress(fields);
        // Showing and activating the window lets setFocus take effect and
        // QApplication::focusWidget report the moves the tests check.
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

class TestOctetField : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Keys go into the last field, so a dot has no next field to move to and is dropped. That is
    // why "-1.2" leaves "12". In "2567" the 6 makes 256, which shows the message and empties the
    // field, and the 7 then starts a fresh value.
    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        QTest::newRow("255") << "255" << "255" << none;
        QTest::newRow("0") << "0" << "0" << none;
        QTest::newRow("000") << "000" << "000" << none;
        QTest::newRow("099") << "099" << "099" << none;
        QTest::newRow("256 emptied") << "256" << "" << QStringList{kOutOfRange};
        QTest::newRow("999 emptied") << "999" << "" << QStringList{kOutOfRange};
        QTest::newRow("letters refused") << "1a2b" << "12" << none;
        QTest::newRow("fourth digit refused") << "1234" << "123" << none;
        QTest::newRow("no dot, no minus") << "-1.2" << "12" << none;
        QTest::newRow("after 256 typing goes on") << "2567" << "7" << QStringList{kOutOfRange};
    }

    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        ScriptedDialogs dialogs;
        Address a;
        // textEdited fires only for user edits, so a non-empty spy shows the keys reached the
        // field as typing.
        QSignalSpy edited(a.fields[3], &QLineEdit::textEdited);
        a.fields[3]->setFocus();
        QTest::keyClicks(a.fields[3], keys);
        QCOMPARE(a.fields[3]->text(), text);
        QCOMPARE(dialogs.texts(), messages);
        QVERIFY(!edited.isEmpty());
    }

    // The message comes at the release of the key that makes the value too large, not before.
    void messageAtThirdKey()
    {
        ScriptedDialogs dialogs;
        Address a;
        QTest::keyClicks(a.fields[0], QStringLiteral("25"));
        QVERIFY(dialogs.texts().isEmpty());
        // Press and release are sent apart to find which one triggers the check.
        QTest::keyPress(a.fields[0], Qt::Key_6, Qt::NoModifier);
        QCOMPARE(a.fields[0]->text(), QStringLiteral("256"));
        QVERIFY(dialogs.texts().isEmpty());
        QTest::keyRelease(a.fields[0], Qt::Key_6, Qt::NoModifier);
        QCOMPARE(dialogs.texts(), QStringList{kOutOfRange});
        QCOMPARE(a.fields[0]->text(), QString());
    }

    // setText is not user typing, so 999 stays and no message appears.
    void textSetByCodeIsNotChecked()
    {
        ScriptedDialogs dialogs;
        Address a;
        a.fields[1]->setText(QStringLiteral("999"));
        QCOMPARE(a.fields[1]->text(), QStringLiteral("999"));
        QVERIFY(dialogs.texts().isEmpty());
    }

    void dotMovesOn()
    {
        ScriptedDialogs dialogs;
        Address a;
        // Preset so the test can check that arriving by dot selects the next field's whole text.
        a.fields[1]->setText(QStringLiteral("168"));
        a.fields[0]->setFocus();
        QTest::keyClicks(a.fields[0], QStringLiteral("192."));
        QCOMPARE(a.fields[0]->text(), QStringLiteral("192"));
        QCOMPARE(QApplication::focusWidget(), a.fields[1]);
        QCOMPARE(a.fields[1]->selectedText(), QStringLiteral("168"));
        // The next digit replaces the selected octet.
        QTest::keyClicks(a.fields[1], QStringLiteral("1."));
        // "1" replaced the selected 168, and the dot went to the next field instead of into the
        // text.
        QCOMPARE(a.fields[1]->text(), QStringLiteral("1"));
        // A dot in an empty octet still moves on.
        QCOMPARE(QApplication::focusWidget(), a.fields[2]);
        QTest::keyClick(a.fields[2], Qt::Key_Period);
        QCOMPARE(QApplication::focusWidget(), a.fields[3]);
        QCOMPARE(a.fields[2]->text(), QString());
        // No next field after the fourth.
        QTest::keyClicks(a.fields[3], QStringLiteral("7."));
        QCOMPARE(QApplication::focusWidget(), a.fields[3]);
        QCOMPARE(a.fields[3]->text(), QStringLiteral("7"));
    }

    void backspaceMovesBackFromAnEmptyOctet()
    {
        ScriptedDialogs dialogs;
        Address a;
        a.fields[1]->setText(QStringLiteral("10"));
        a.fields[2]->setText(QStringLiteral("5"));
        a.fields[2]->setFocus();
        // Puts the cursor after the "5" without selecting, so the first backspace deletes that
        // digit.
        a.fields[2]->end(false);
        // The backspace that deletes the last digit stays; the next one moves back.
        QTest::keyClick(a.fields[2], Qt::Key_Backspace);
        QCOMPARE(a.fields[2]->text(), QString());
        QCOMPARE(QApplication::focusWidget(), a.fields[2]);
        QTest::keyClick(a.fields[2], Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), a.fields[1]);
        // Moving back keeps the earlier octet's text unchanged.
        QCOMPARE(a.fields[1]->text(), QStringLiteral("10"));
        // No previous field before the first.
        a.fields[0]->setFocus();
        QTest::keyClick(a.fields[0], Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), a.fields[0]);
    }

    // Two addresses never pass the focus to each other.
    void addressesAreIndependent()
    {
        ScriptedDialogs dialogs;
        Address first;
        Address second;
        // Relinking the first address alone must not join its last field to the second address's
        // first.
        OctetField::linkAddress(first.fields);
        QCOMPARE(first.fields[3]->nextField(), nullptr);
        QCOMPARE(second.fields[0]->previousField(), nullptr);
    }
};

MARLOW2_GUI_TEST_MAIN(TestOctetField)
#include "tst_octetfield.moc"
