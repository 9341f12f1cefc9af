// The sleep-button dialog: how it opens for a stored count, the functions chosen by the
// operator (the keyboard's "Jump to" included), OK and Cancel, and the series limits.

#include "../common/guitestmain.h"
#include "../common/typing.h"

#include "controls/sleepbuttonbox.h"
#include "controls/sleepbuttons.h"
#include "ui/listbox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace marlow2;

namespace {

// Builds the dialog's input. The functions list is padded with zeros, or cut, to 65 entries. Track
// names from clip1.mp4 upwards fill the Jump to pop-up: 5 tracks by default, and 0 gives a
// playlist without tracks.
SleepButtonBox::Input input(const QString &count, const QList<int> &functions = {}, int tracks = 5)
{
    SleepButtonBox::Input in;
    in.countText = count;
    in.functions = functions;
    in.functions.resize(65, 0);
    for (int i = 1; i <= tracks; ++i)
        in.trackNames.append(QStringLiteral("clip%1.mp4").arg(i));
    return in;
}

} // namespace

class TestSleepButtonBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opening_data();
    void opening();
    void keyboardJumpToStoresTrack_data();
    void keyboardJumpToStoresTrack();
    void okStoresAndCancelDrops();
    void typedCountKeepsTheFocus_data();
    void typedCountKeepsTheFocus();
    void seriesLimitsCounts();
};

void TestSleepButtonBox::opening_data()
{
    // Each row holds the stored count text, the objectName of the radio checked on opening, the
    // count field's text and the list's rows. Only the exact texts 8 and 16 pick the fixed radios;
    // 05 and 08 do not.
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("rows");
    // A fixed radio leaves the field at 32, disabled, as opening checks.
    QTest::newRow("8") << "8"
                       << "b8RadioButton"
                       << "32" << 8;
    QTest::newRow("16") << "16"
                        << "b16RadioButton"
                        << "32" << 16;
    QTest::newRow("24") << "24"
                        << "userDifRadioButton"
                        << "24" << 24;
    QTest::newRow("05 stays user-defined") << "05"
                                           << "userDifRadioButton"
                                           << "05" << 5;
    QTest::newRow("08 stays user-defined") << "08"
                                           << "userDifRadioButton"
                                           << "08" << 8;
    // 0 and empty open with one button and the field at 1; 200 is held to 64 in both the field and
    // the list.
    QTest::newRow("0") << "0"
                       << "userDifRadioButton"
                       << "1" << 1;
    QTest::newRow("empty") << ""
                           << "userDifRadioButton"
                           << "1" << 1;
    QTest::newRow("from a file, 200") << "200"
                                      << "userDifRadioButton"
                                      << "64" << 64;
}

void TestSleepButtonBox::opening()
{
    QFETCH(QString, count);
    QFETCH(QString, radio);
    QFETCH(QString, field);
    QFETCH(int, rows);
    // Button 1 stores 10001, the value a No function choice writes, and button 2 stores track 3;
    // the rest stay 0.
    SleepButtonBox box(input(count, { 10001, 3 }));
    QVERIFY(box.findChild<QRadioButton *>(radio)->isChecked());
    QCOMPARE(box.userTextField->text(), field);
    QCOMPARE(box.userTextField->isEnabled(), radio == QLatin1String("userDifRadioButton"));
    QCOMPARE(box.pushButtonListbox->rowCount(), rows);
    QCOMPARE(box.pushButtonListbox->cell(0, 0), QStringLiteral("Push button #1"));
    QCOMPARE(box.pushButtonListbox->cell(0, 1), QStringLiteral("10001"));
    if (rows > 2)
        QCOMPARE(box.pushButtonListbox->cell(2, 1), QStringLiteral("1")); // never defined: track 1
    QCOMPARE(box.jumpToPopupMenu->count(), 5);
    // Pop-up entries are (n) and the track name, so index 2 is track 3.
    QCOMPARE(box.jumpToPopupMenu->itemText(2), QStringLiteral("(3) clip3.mp4"));
    // With no row selected, the No function radio is checked but disabled, like the pop-up.
    QVERIFY(box.nofunctionRadioButton->isChecked());
    QVERIFY(!box.nofunctionRadioButton->isEnabled() && !box.jumpToPopupMenu->isEnabled());
}

void TestSleepButtonBox::keyboardJumpToStoresTrack_data()
{
    QTest::addColumn<int>("key");
    // There are two ways to Jump to: Space on its radio, or Down moving the radio group on from No
    // function.
    QTest::newRow("space on Jump to") << int(Qt::Key_Space);
    QTest::newRow("arrow from No function") << int(Qt::Key_Down);
}

void TestSleepButtonBox::keyboardJumpToStoresTrack()
{
    QFETCH(int, key);
    SleepButtonBox box(input(QStringLiteral("8"), { 10001, 3 }));
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));

    // Button 2 jumps to track 3: the pop-up shows it.
    box.pushButtonListbox->setListIndex(1);
    // Track 3 of button 2 shows as pop-up index 2, counting from zero.
    QVERIFY(box.jumpToRadioButton->isChecked());
    QCOMPARE(box.jumpToPopupMenu->currentIndex(), 2);
    // Button 1 has no function; the operator chooses "Jump to" with the keyboard.
    box.pushButtonListbox->setListIndex(0);
    QVERIFY(box.nofunctionRadioButton->isChecked());
    QVERIFY(!box.jumpToPopupMenu->isEnabled());
    QWidget *target
        = key == Qt::Key_Space ? static_cast<QWidget *>(box.jumpToRadioButton) : box.nofunctionRadioButton;
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(box.jumpToRadioButton->isChecked());
    QVERIFY(box.jumpToPopupMenu->isEnabled());
    // Choosing Jump to by keyboard stores the pop-up's track, 3, still shown from button 2, into
    // button 1 at once.
    QCOMPARE(box.pushButtonListbox->cell(0, 1), QStringLiteral("3"));

    box.okPushButton->click();
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QCOMPARE(box.functions().value(0), 3);
    QCOMPARE(box.functions().value(1), 3);
    QCOMPARE(box.countText(), QStringLiteral("8"));
}

void TestSleepButtonBox::okStoresAndCancelDrops()
{
    QList<int> stored(65, 0);
    stored[10] = 4; // button 11 of an earlier count of 16
    {
        // With no tracks the pop-up is empty, yet button 11 still shows Jump to with its stored
        // track 4.
        SleepButtonBox box(input(QStringLiteral("16"), stored, 0)); // a playlist without tracks
        QCOMPARE(box.jumpToPopupMenu->count(), 0);
        box.pushButtonListbox->setListIndex(10);
        QVERIFY(box.jumpToRadioButton->isChecked());
        QCOMPARE(box.pushButtonListbox->cell(10, 1), QStringLiteral("4"));
        box.nofunctionRadioButton->click();
        // No function writes 10001 into the selected row.
        QCOMPARE(box.pushButtonListbox->cell(10, 1), QStringLiteral("10001"));
        // A new count rebuilds the list from the stored functions: the choice is lost.
        box.userDifRadioButton->click();
        // The field held 32, so user-defined rebuilds 32 rows from the stored functions: button 11
        // is back at 4 and the 10001 is lost. Setting the field's text alone rebuilds to 12.
        QCOMPARE(box.pushButtonListbox->rowCount(), 32);
        QCOMPARE(box.pushButtonListbox->cell(10, 1), QStringLiteral("4"));
        box.userTextField->setText(QStringLiteral("12"));
        QCOMPARE(box.pushButtonListbox->rowCount(), 12);
        box.pushButtonListbox->setListIndex(0);
        box.nofunctionRadioButton->click();
        box.cancelPushButton->click();
        QCOMPARE(box.result(), int(QDialog::Rejected));
        // Cancel leaves countText empty.
        QVERIFY(box.countText().isEmpty());
    }
    // The same steps with five tracks, this time ended by OK.
    SleepButtonBox box(input(QStringLiteral("16"), stored, 5));
    box.userDifRadioButton->click();
    box.userTextField->setText(QStringLiteral("12"));
    box.pushButtonListbox->setListIndex(0);
    box.nofunctionRadioButton->click();
    box.pushButtonListbox->setListIndex(1);
    box.jumpToPopupMenu->setFocus();
    QTest::keyClick(box.jumpToPopupMenu, Qt::Key_Down); // track 1 -> track 2, the operator's choice
    box.okPushButton->click();
    QCOMPARE(box.countText(), QStringLiteral("12"));
    const QList<int> functions = box.functions();
    QCOMPARE(functions.mid(0, 4), (QList<int> { kSleepNoFunction, 2, 1, 1 })); // unset buttons store 1
    // Button 11 keeps 4 within the count of 12; index 12, button 13, lies beyond the count and
    // keeps its stored 0 rather than getting 1.
    QCOMPARE(functions.at(10), 4);
    QCOMPARE(functions.at(12), 0); // beyond the count: kept
}

void TestSleepButtonBox::typedCountKeepsTheFocus_data()
{
    // Each row holds the text typed, the radio checked after Return, the rows, and the count that
    // OK stores. 0 is stored as 1, and 08 is stored as typed although it shows eight buttons.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("radio"); // chosen once the typing ends
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("stored"); // the count that OK stores
    QTest::newRow("8") << "8"
                       << "b8RadioButton" << 8 << "8";
    QTest::newRow("16") << "16"
                        << "b16RadioButton" << 16 << "16";
    QTest::newRow("0") << "0"
                       << "userDifRadioButton" << 1 << "1";
    QTest::newRow("08") << "08"
                        << "userDifRadioButton" << 8 << "08";
}

// A count typed into the field keeps the field enabled and focused while it is typed: the
// list shows the count's buttons at once, and the radio that the count chooses waits for
// the end of the typing. The Return that ends it then presses OK, the default button.
void TestSleepButtonBox::typedCountKeepsTheFocus()
{
    QFETCH(QString, typed);
    QFETCH(QString, radio);
    QFETCH(int, rows);
    QFETCH(QString, stored);
    // Opening at 24 starts with the user-defined radio checked and the field enabled.
    SleepButtonBox box(input(QStringLiteral("24")));
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QLineEdit *edit = box.userTextField;
    test::typeOver(edit, typed);
    // A failed check inside the helper returns only from the helper, so the test has to end here
    // itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(box.pushButtonListbox->rowCount(), rows);
    // While typing, the rows follow the count but the radio stays user-defined.
    QVERIFY(box.userDifRadioButton->isChecked());

    QString shownAtOk;
    // Records the field's text at the moment Return presses OK; for the 0 row it already reads 1.
    connect(box.okPushButton, &QPushButton::pressed, &box, [&] { shownAtOk = edit->text(); });
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(box.findChild<QRadioButton *>(radio)->isChecked());
    QCOMPARE(box.pushButtonListbox->rowCount(), rows);
    QCOMPARE(box.countText(), stored);
    // The field stays enabled only when the user-defined radio remains chosen.
    QCOMPARE(edit->isEnabled(), radio == QLatin1String("userDifRadioButton"));
    if (stored == u"1")
        QCOMPARE(shownAtOk, stored); // the field showed what OK stored
}

void TestSleepButtonBox::seriesLimitsCounts()
{
    SleepButtonBox::Input kipra = input(QStringLiteral("16"));
    // With these choices only the 8 radio is enabled. The first entry governs the 16 radio, as the
    // second box, which differs only there, shows.
    kipra.choices = { false, false };
    SleepButtonBox box(kipra);
    box.show();
    // Exposure is enough here, since no check in this test needs the focus.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.b8RadioButton->isEnabled());
    QVERIFY(!box.b16RadioButton->isEnabled());
    QVERIFY(!box.userDifRadioButton->isEnabled());
    QVERIFY(box.b16RadioButton->isChecked()); // a count from the file stays chosen
    box.okPushButton->click();
    QCOMPARE(box.countText(), QStringLiteral("16"));

    SleepButtonBox::Input lurna = input(QStringLiteral("8"));
    lurna.choices = { true, false };
    SleepButtonBox other(lurna);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(other.b16RadioButton->isEnabled());
    // The user-defined radio stays disabled under both choice lists.
    QVERIFY(!other.userDifRadioButton->isEnabled());
    // Escape does not close it.
    QTest::keyClick(&other, Qt::Key_Escape);
    QVERIFY(other.isVisible());
}

MARLOW2_GUI_TEST_MAIN(TestSleepButtonBox)
#include "tst_sleepbuttonbox.moc"
