// The "Button" and "RS-232" tabs under the track list: button counts and the function
// editor write column 9 of the selected tracks, the code list writes column 8; only the
// operator's own actions write.

#include "../common/guitestmain.h"
#include "codetabsfixture.h"

#include "controls/controlwidgets.h"
#include "controls/sleepbuttonbox.h"
#include "ui/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace marlow2;
using marlow2::test::CodeTabsFixture;

namespace {

// Default column-9 text for 8 buttons: the count, an underscore, then one comma-terminated code
// per button. The 16 and 32 rows below are built from it.
const QString k8 = QStringLiteral("8_A1,A2,A3,AB,A9,A7,A6,A8,");

// Appends count "FF," entries to head. "FF" is what the No function radio writes (see
// functionEditor). For example, "16_" plus the eight default codes plus 8 "FF," entries gives 16
// codes.
QString withNoFunction(const QString &head, int count)
{
    QString text = head;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("FF,");
    return text;
}

} // namespace

// Each slot builds its own CodeTabsFixture, so no slot depends on state left by another.
class TestCodeTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonCounts_data();
    void buttonCounts();
    void userDefinedCountTyped_data();
    void userDefinedCountTyped();
    void navigationKeysKeepEditedCodes();
    void countAbove99FromAFile();
    void seriesLimitsCounts_data();
    void seriesLimitsCounts();
    void functionEditor();
    void playTrackTypedKeepsItsZeros_data();
    void playTrackTypedKeepsItsZeros();
    void codesWithoutSelectedTrack();
    void addAndRemoveCodes();
    void autoGenerateReloadsList();
    void codeFieldRefusesControlCharacters();
    void zerosWaitForTheEndOfTyping_data();
    void zerosWaitForTheEndOfTyping();
};

// Each row gives a radio's object name, the column-9 text that both selected tracks must get, and
// the button list's row count. Worked: k8.mid(2) drops "8_", "16_" is put in front, and 8 FF
// entries follow, making 8 + 8 = 16 codes. The 32 row adds 24, making 8 + 24 = 32. "none" writes
// just "0_" and leaves the list empty.
void TestCodeTabs::buttonCounts_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("rows");
    QTest::newRow("8 buttons") << "b8RdButton" << k8 << 8;
    QTest::newRow("16 buttons") << "b16RdButton"
                                << withNoFunction(k8.mid(2).prepend(QStringLiteral("16_")), 8) << 16;
    QTest::newRow("user defined 32") << "userDifRdButton"
                                     << withNoFunction(k8.mid(2).prepend(QStringLiteral("32_")), 24) << 32;
    QTest::newRow("none") << "noneRdButton"
                          << "0_" << 0;
}

void TestCodeTabs::buttonCounts()
{
    QFETCH(QString, radio);
    QFETCH(QString, setting);
    QFETCH(int, rows);
    CodeTabsFixture f(3);
    // Track 1 gets a setting of its own before the selection, so the test can show that an
    // unselected track keeps its text.
    f.trackListbox->setCell(1, 9, QStringLiteral("2_FF,7,"));
    f.select({ 0, 2 });
    QCOMPARE(f.buttons->noneRdButton->isChecked(), true); // a new track has no buttons

    // The radio is looked up by object name, so each data row can name its radio as a plain
    // string.
    f.window.findChild<QRadioButton *>(radio)->click();
    QCOMPARE(f.buttonsOf(0), setting);
    QCOMPARE(f.buttonsOf(2), setting);
    QCOMPARE(f.buttonsOf(1), QStringLiteral("2_FF,7,")); // not selected
    QCOMPARE(f.buttons->buttonListbox->rowCount(), rows);
    // The last row's caption carries its 1-based number, e.g. "Push button #16" for the 16 row.
    if (rows > 0)
        QCOMPARE(f.buttons->buttonListbox->cell(rows - 1, 0), QStringLiteral("Push button #%1").arg(rows));
    // One click leaves exactly one mark, and it names show.pll.
    QCOMPARE(f.marks, QStringList { QStringLiteral("show.pll") });

    // Choosing the count again reloads the defaults over edited codes.
    if (rows > 0) {
        // Turning A1 into FF stands in for an operator's edit. The second click on the same radio
        // must bring back the defaults. The "none" row skips this because it has no rows or A1 to
        // edit.
        f.trackListbox->setCell(0, 9, QString(setting).replace(QStringLiteral("A1,"), QStringLiteral("FF,")));
        f.window.findChild<QRadioButton *>(radio)->click();
        QCOMPARE(f.buttonsOf(0), setting);
    }
}

// Columns: the typed keys, the field's text after Return, the count stored on the track, and
// whether the 8 buttons radio ends up checked. Worked: "99" is clamped to 64. "8" moves the choice
// to the 8 buttons radio, and the field then shows "32". "08" also picks 8 buttons but leaves "08"
// in the field.
void TestCodeTabs::userDefinedCountTyped_data()
{
    // Typed over the field's selected text, then Return: a count of zeros stays while it is
    // typed and becomes "1" at the end of the typing.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("eightOn");
    QTest::newRow("zero becomes one") << "0"
                                      << "1" << 1 << false;
    QTest::newRow("two zeros become one") << "00"
                                          << "1" << 1 << false;
    QTest::newRow("above 64") << "99"
                              << "64" << 64 << false;
    QTest::newRow("eight chooses 8 buttons") << "8"
                                             << "32" << 8 << true;
    QTest::newRow("08 gives 8 buttons") << "08"
                                        << "08" << 8 << true;
    QTest::newRow("05 gives 5 buttons") << "05"
                                        << "5" << 5 << false; // the track's count shown
    QTest::newRow("twelve") << "12"
                            << "12" << 12 << false;
}

void TestCodeTabs::userDefinedCountTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(int, count);
    QFETCH(bool, eightOn);
    CodeTabsFixture f(2);
    // The choices must let User defined be offered, as the isEnabled check after the click
    // requires.
    f.choices = { true, true };
    f.select({ 1 });
    f.buttons->userDifRdButton->click();
    QLineEdit *edit = f.buttons->userDfTextField;
    QVERIFY(edit->isEnabled());
    // Selecting all makes the typed keys replace the field's current count rather than append to
    // it.
    edit->selectAll();
    for (const QChar c : typed) {
        QTest::keyClick(edit, c.toLatin1());
        if (c == u'0')
            QVERIFY(edit->text().endsWith(u'0')); // a typed zero stays
    }
    // Return ends the typing. Only then are zeros or a count over the limit replaced.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), field);
    QCOMPARE(parseButtonSetting(f.buttonsOf(1)).count, count);
    // The whole text must equal the defaults for the count, so no codes from the earlier count
    // survive.
    QCOMPARE(f.buttonsOf(1), defaultButtonSetting(count));
    QCOMPARE(f.buttons->buttonListbox->rowCount(), count);
    QCOMPARE(f.buttons->b8RdButton->isChecked(), eightOn);
    // The count field is disabled exactly when the 8 buttons radio took over the count.
    QCOMPARE(edit->isEnabled(), !eightOn);
    // Track 0 is not selected, so nothing may be written to it.
    QVERIFY(f.buttonsOf(0).isEmpty());
}

// A count of three digits read from a playlist is shown whole, and "User defined" then
// loads the largest count the field allows, not the count's first two digits.
void TestCodeTabs::countAbove99FromAFile()
{
    // The field limit seen in userDefinedCountTyped is 64, so 120 from a file is above it.
    CodeTabsFixture f(1);
    f.choices = { true, true };
    f.trackListbox->setCell(0, 9, QStringLiteral("120_A1,"));
    f.select({ 0 });
    // A count other than 0, 8 or 16 is shown under User defined.
    QVERIFY(f.buttons->userDifRdButton->isChecked());
    QCOMPARE(f.buttons->userDfTextField->text(), QStringLiteral("120"));
    QCOMPARE(f.buttons->buttonListbox->rowCount(), 120);
    // Clicking the already checked radio reloads the defaults. Worked: 120 gives 64, the same
    // limit the "above 64" row gets, not 12.
    QTest::mouseClick(f.buttons->userDifRdButton, Qt::LeftButton);
    QCOMPARE(parseButtonSetting(f.buttonsOf(0)).count, 64);
}

void TestCodeTabs::navigationKeysKeepEditedCodes()
{
    CodeTabsFixture f(1);
    f.select({ 0 });
    // The User defined defaults give "32" in the field, the count of the user defined 32 row in
    // buttonCounts.
    f.buttons->userDifRdButton->click();
    f.buttons->userDfTextField->setFocus();
    QTest::keyClick(f.buttons->userDfTextField, Qt::Key_Backspace);
    QTest::keyClick(f.buttons->userDfTextField, Qt::Key_5);
    // Worked: "32", then Backspace gives "3", then 5 gives "35". That is 8 default codes plus 27
    // FF entries, 35 in all.
    QCOMPARE(f.buttonsOf(0), QStringLiteral("35_") + withNoFunction(k8.mid(2), 27));
    // The operator gives button 1 no function, then moves the caret in the count field.
    f.buttons->buttonListbox->setListIndex(0);
    f.buttons->noFunctionRdButton->click();
    const QString edited = f.buttonsOf(0);
    QVERIFY(edited.startsWith(QStringLiteral("35_FF,A2,")));
    // Mark count before the navigation keys; it must not grow.
    const qsizetype marks = f.marks.size();
    // Keys that only move the caret, or a lone modifier, must neither reload the defaults over the
    // edited button 1 nor mark the playlist.
    for (Qt::Key key : { Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Shift })
        QTest::keyClick(f.buttons->userDfTextField, key);
    QCOMPARE(f.buttonsOf(0), edited);
    QCOMPARE(f.marks.size(), marks);
}

void TestCodeTabs::seriesLimitsCounts_data()
{
    // The first two columns go to buttonCountChoices. The last two say whether the 16 and User
    // defined radios are enabled. None and 8 are checked as enabled on every row.
    QTest::addColumn<bool>("kipra");
    QTest::addColumn<bool>("lurna");
    QTest::addColumn<bool>("sixteen");
    QTest::addColumn<bool>("userDefined");
    QTest::newRow("Kipra") << true << false << false << false;
    QTest::newRow("Lurna") << false << true << true << false;
    QTest::newRow("Nerka or Rokta") << false << false << true << true;
}

void TestCodeTabs::seriesLimitsCounts()
{
    QFETCH(bool, kipra);
    QFETCH(bool, lurna);
    QFETCH(bool, sixteen);
    QFETCH(bool, userDefined);
    CodeTabsFixture f(2);
    f.choices = buttonCountChoices(kipra, lurna);
    // A setting of 16 buttons read from a playlist file shows on every series.
    f.trackListbox->setCell(0, 9, defaultButtonSetting(16));
    f.select({ 0 });
    QVERIFY(f.buttons->noneRdButton->isEnabled());
    QVERIFY(f.buttons->b8RdButton->isEnabled());
    QCOMPARE(f.buttons->b16RdButton->isEnabled(), sixteen);
    QCOMPARE(f.buttons->userDifRdButton->isEnabled(), userDefined);
    QVERIFY(f.buttons->b16RdButton->isChecked());
    QCOMPARE(f.buttons->buttonListbox->rowCount(), 16);

    // With no track selected, all four count radios are disabled.
    f.select({});
    for (QRadioButton *radio : { f.buttons->noneRdButton, f.buttons->b8RdButton, f.buttons->b16RdButton,
             f.buttons->userDifRdButton })
        QVERIFY(!radio->isEnabled());
    QCOMPARE(f.buttons->buttonListbox->rowCount(), 16); // the last track stays shown
}

void TestCodeTabs::functionEditor()
{
    CodeTabsFixture f(5);
    // Track 0 has three buttons: A1, A9 and track 7. Track 1 is also selected but still empty.
    f.trackListbox->setCell(0, 9, QStringLiteral("3_A1,A9,7,"));
    f.select({ 0, 1 });
    ButtonTab *b = f.buttons;
    // The function editor stays disabled until a button in the list is current.
    QVERIFY(!b->buttonGroupBox->isEnabled()); // no button selected yet

    // Showing a button sets the controls and writes nothing back.
    b->buttonListbox->setListIndex(1);
    QVERIFY(b->playerModeRdButton->isChecked());
    QCOMPARE(b->playerModeComboBox->currentText(), QStringLiteral("Next Track"));
    QVERIFY(b->playerModeComboBox->isEnabled());
    b->buttonListbox->setListIndex(2);
    QVERIFY(b->playTrackRdButton->isChecked());
    QCOMPARE(b->playTrackTextField->text(), QStringLiteral("7"));
    QVERIFY(f.marks.isEmpty());
    QCOMPARE(f.buttonsOf(1), QString());

    // Buttons 1 and 3 get "Volume Up", chosen by the operator in the pop-up; both selected
    // tracks receive the whole list.
    b->buttonListbox->setListIndex(0);
    // Buttons 1 and 3 are both selected, so one change in the pop-up writes to both.
    b->buttonListbox->setSelected(2, true);
    b->playerModeComboBox->setFocus();
    QTest::keyClick(b->playerModeComboBox, Qt::Key_Down); // Play -> Stop
    QTest::keyClick(b->playerModeComboBox, Qt::Key_Down); // Pause
    QTest::keyClick(b->playerModeComboBox, Qt::Key_Down); // Volume Up
    // Button 2 keeps A9. Track 1 was empty, yet it receives the same three codes, because the
    // whole list is written to every selected track.
    QCOMPARE(f.buttonsOf(0), QStringLiteral("3_A6,A9,A6,"));
    QCOMPARE(f.buttonsOf(1), QStringLiteral("3_A6,A9,A6,"));

    // A track number typed above the track count becomes the count.
    b->playTrackRdButton->click();
    QCOMPARE(f.buttonsOf(0), QStringLiteral("3_7,A9,7,")); // the field shows button 3's "7"
    b->playTrackTextField->setFocus();
    b->playTrackTextField->selectAll();
    // With 5 tracks in the fixture, "12" is above the count and is clamped to "5" while typing.
    // Both selected buttons get 5.
    QTest::keyClicks(b->playTrackTextField, QStringLiteral("12"));
    QCOMPARE(b->playTrackTextField->text(), QStringLiteral("5"));
    QCOMPARE(f.buttonsOf(0), QStringLiteral("3_5,A9,5,"));

    // No function writes FF to the selected buttons 1 and 3 and disables both function editors.
    b->noFunctionRdButton->click();
    QCOMPARE(f.buttonsOf(1), QStringLiteral("3_FF,A9,FF,"));
    QVERIFY(!b->playTrackTextField->isEnabled());
    QVERIFY(!b->playerModeComboBox->isEnabled());
}

// A track number typed over the "Play track" field's selected text keeps its zeros while
// it is typed (the buttons get track 1 meanwhile); a field left at zeros or empty shows "1"
// once the typing ends (Return).
void TestCodeTabs::playTrackTypedKeepsItsZeros_data()
{
    // Columns: the typed keys, the field after Return, and track 0's column-9 text then. The
    // fixture has 5 tracks, so "012" ends as "5".
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("setting");
    QTest::newRow("03") << "03"
                        << "03"
                        << "2_03,A2,";
    QTest::newRow("0") << "0"
                       << "1"
                       << "2_1,A2,";
    QTest::newRow("000") << "000"
                         << "1"
                         << "2_1,A2,";
    // An empty typed text means the selected text is erased with Backspace, with nothing typed
    // after it.
    QTest::newRow("emptied") << ""
                             << "1"
                             << "2_1,A2,";
    QTest::newRow("012 above the count") << "012"
                                         << "5"
                                         << "2_5,A2,";
}

void TestCodeTabs::playTrackTypedKeepsItsZeros()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, setting);
    CodeTabsFixture f(5);
    // Two buttons, of which only button 1 is changed by the Play track field.
    f.trackListbox->setCell(0, 9, QStringLiteral("2_A1,A2,"));
    f.select({ 0 });
    ButtonTab *b = f.buttons;
    b->buttonListbox->setListIndex(0);
    b->playTrackRdButton->click();
    QLineEdit *edit = b->playTrackTextField;
    edit->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : typed) {
        QTest::keyClick(edit, c.toLatin1());
        if (c == u'0') {
            QVERIFY(edit->text().endsWith(u'0')); // a typed zero stays
            // Worked: after the "0" of "03" the field reads "0", and the button gets track 1,
            // "2_1,A2,", until the 3 arrives.
            QCOMPARE(f.buttonsOf(0), QStringLiteral("2_1,A2,"));
        }
    }
    // Return ends the typing. A field of zeros or an empty field becomes "1", while "03" keeps its
    // zero in the stored setting.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), field);
    QCOMPARE(f.buttonsOf(0), setting);
}

void TestCodeTabs::codesWithoutSelectedTrack()
{
    ScriptedDialogs dialogs;
    CodeTabsFixture f(3);
    // Column 8 holds the RS-232 codes, each ending in a comma.
    f.trackListbox->setCell(0, 8, QStringLiteral("A,B,"));
    f.trackListbox->setCell(1, 8, QStringLiteral("C,"));
    f.select({ 0 });
    QCOMPARE(f.rs232->rs232Listbox->rowCount(), 2);
    f.select({}); // the list keeps the codes of track 1
    QCOMPARE(f.rs232->rs232Listbox->rowCount(), 2);
    QVERIFY(!f.rs232->rs232AddButton->isEnabled());

    // The action slots are called directly, past the disabled buttons, to show that they also
    // refuse without a selected track. No code changes, nothing is marked and no dialog appears.
    f.rs232->rs232TextField->setText(QStringLiteral("X"));
    f.rs232->rs232AddButton_Action();
    f.rs232->rs232Listbox->setListIndex(0);
    f.rs232->rs232RemoveButton_Action();
    QCOMPARE(f.codesOf(0), QStringLiteral("A,B,"));
    QCOMPARE(f.codesOf(1), QStringLiteral("C,"));
    QCOMPARE(f.codesOf(2), QString());
    QVERIFY(f.marks.isEmpty());
    QVERIFY(dialogs.texts().isEmpty());
}

void TestCodeTabs::addAndRemoveCodes()
{
    ScriptedDialogs dialogs;
    CodeTabsFixture f(3);
    f.select({ 1 });
    Rs232Tab *r = f.rs232;
    QVERIFY(r->rs232AddButton->isEnabled());

    r->rs232TextField->setFocus();
    // Return in the code field adds the code just as the Add button does.
    QTest::keyClicks(r->rs232TextField, QStringLiteral("111"));
    QTest::keyClick(r->rs232TextField, Qt::Key_Return);
    r->rs232TextField->setText(QStringLiteral("112"));
    r->rs232AddButton->click();
    QCOMPARE(f.codesOf(1), QStringLiteral("111,112,"));
    // The list's current row moves to the code just added, and the field is emptied for the next
    // one.
    QCOMPARE(r->rs232Listbox->listIndex(), 1);
    QVERIFY(r->rs232RemoveButton->isEnabled());
    QVERIFY(r->rs232TextField->text().isEmpty());

    r->rs232TextField->setText(QStringLiteral("111"));
    // The first click refuses the duplicate 111 and empties the field. The second click then finds
    // the field empty, so the two dialogs come in that order.
    r->rs232AddButton->click();
    r->rs232AddButton->click();
    QCOMPARE(dialogs.texts(),
        (QStringList { QStringLiteral("Code ( 111 ) already added."),
            QStringLiteral("Please enter the RS-232 command for the track.") }));
    // Worked: 111 and 112 leave one mark each, and each refused click leaves one more, 2 + 2 = 4.
    QCOMPARE(f.marks.size(), 4); // refused by the duplicate and the empty checks, still changed

    r->rs232Listbox->setListIndex(0);
    r->rs232RemoveButton->click();
    QCOMPARE(f.codesOf(1), QStringLiteral("112,"));
    QCOMPARE(r->rs232Listbox->rowCount(), 1);
    QVERIFY(f.codesOf(0).isEmpty() && f.codesOf(2).isEmpty());

    // Five listed codes refuse a sixth.
    f.trackListbox->setCell(2, 8, QStringLiteral("1,2,3,4,5,"));
    f.select({ 2 });
    r->rs232TextField->setText(QStringLiteral("6"));
    r->rs232AddButton->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("One track can only input 5 command strings."));
    QCOMPARE(f.codesOf(2), QStringLiteral("1,2,3,4,5,"));
}

void TestCodeTabs::autoGenerateReloadsList()
{
    ScriptedDialogs dialogs;
    CodeTabsFixture f(5);
    f.trackListbox->setCell(1, 8, QStringLiteral("K,"));
    f.select({ 1 });
    Rs232Tab *r = f.rs232;
    QVERIFY(r->autoGenCheckBox->isEnabled());
    // The Auto Generate check enables the Start and End Track range fields.
    r->autoGenCheckBox->click();
    QVERIFY(r->startTtextField->isEnabled() && r->endTtextField->isEnabled());

    // A bad range first.
    QTest::keyClicks(r->startTtextField, QStringLiteral("3"));
    QTest::keyClicks(r->endTtextField, QStringLiteral("2"));
    r->rs232TextField->setText(QStringLiteral("AB"));
    r->rs232AddButton->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("End Track value error!"));
    QVERIFY(r->endTtextField->text().isEmpty());

    r->startTtextField->setText(QStringLiteral("1"));
    // With 5 tracks, a typed 9 is clamped to 5 while typing.
    QTest::keyClicks(r->endTtextField, QStringLiteral("9")); // above the track count
    QCOMPARE(r->endTtextField->text(), QStringLiteral("5"));
    r->rs232AddButton->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("Auto Generate completed."));
    // Worked: tracks 1, 2 and 5 get AB10, AB11 and AB14. Track 2's code goes after its existing K.
    QCOMPARE(f.codesOf(0), QStringLiteral("AB10,"));
    QCOMPARE(f.codesOf(1), QStringLiteral("K,AB11,"));
    QCOMPARE(f.codesOf(4), QStringLiteral("AB14,"));
    // The list shows the selected track as it is now, so a later Remove keeps AB11.
    QCOMPARE(r->rs232Listbox->rowCount(), 2);
    // Auto Remove and Auto Generate exclude each other, so checking one clears the other.
    r->autoRemoveCheckBox->click();
    QVERIFY(!r->autoGenCheckBox->isChecked());
    r->autoRemoveCheckBox->click(); // off again: the range fields are emptied
    QVERIFY(r->startTtextField->text().isEmpty());
    // With both checks off, Remove deletes only the current row, K, from the selected track.
    r->rs232Listbox->setListIndex(0);
    r->rs232RemoveButton->click();
    QCOMPARE(f.codesOf(1), QStringLiteral("AB11,"));

    // Auto Remove over 2..4.
    r->autoRemoveCheckBox->click();
    r->startTtextField->setText(QStringLiteral("2"));
    QTest::keyClicks(r->endTtextField, QStringLiteral("4"));
    // Auto Remove takes AB1x from tracks 2 to 4 only. Tracks 1 and 5 keep theirs.
    r->rs232RemoveButton->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("Auto Remove completed."));
    QCOMPARE(f.codesOf(0), QStringLiteral("AB10,"));
    QVERIFY(f.codesOf(1).isEmpty() && f.codesOf(3).isEmpty());
    QCOMPARE(f.codesOf(4), QStringLiteral("AB14,"));
}

void TestCodeTabs::codeFieldRefusesControlCharacters()
{
    CodeField field;
    for (const QString &text : { QStringLiteral("a\rb"), QStringLiteral("a\nb"), QStringLiteral("\tx") }) {
        QString input = text;
        int pos = 0;
        // CR, LF and tab each make the whole text invalid, wherever they stand.
        QCOMPARE(field.validator()->validate(input, pos), QValidator::Invalid);
    }
    // Pasted text containing CR LF is refused whole: the field stays empty and no part of it is
    // inserted.
    field.insert(QStringLiteral("[x]\r\nplaylist=9"));
    QVERIFY(field.text().isEmpty());
    // Non-ASCII letters and brackets are accepted as they are.
    field.insert(QStringLiteral("äb]c"));
    QCOMPARE(field.text(), QStringLiteral("äb]c"));
}

// Start Track, End Track and the sleep-button count typed over a selected text: a zero on
// the way to "07" stays while the operator types; a text of zeros, or an emptied count, is
// replaced once the typing ends, the range fields with their alert.
void TestCodeTabs::zerosWaitForTheEndOfTyping_data()
{
    // Columns: the field's object name, the keys typed over its selected text, its text after
    // Return, and how many beeps that Return gives.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // empty: the selected text is erased
    QTest::addColumn<QString>("finished");
    // Only Start and End Track rows ending in zeros beep. The sleep count never beeps.
    QTest::addColumn<int>("beeps");
    QTest::newRow("Start Track 07") << "startTtextField"
                                    << "07"
                                    << "07" << 0;
    QTest::newRow("Start Track 0") << "startTtextField"
                                   << "0"
                                   << "1" << 1;
    QTest::newRow("Start Track 000") << "startTtextField"
                                     << "000"
                                     << "1" << 1;
    QTest::newRow("Start Track 0012 above the count") << "startTtextField"
                                                      << "0012"
                                                      << "9" << 0;
    QTest::newRow("End Track 07") << "endTtextField"
                                  << "07"
                                  << "07" << 0;
    QTest::newRow("End Track 0") << "endTtextField"
                                 << "0"
                                 << "2" << 1;
    QTest::newRow("End Track 00") << "endTtextField"
                                  << "00"
                                  << "2" << 1;
    QTest::newRow("sleep count 07") << "userTextField"
                                    << "07"
                                    << "07" << 0;
    QTest::newRow("sleep count 0") << "userTextField"
                                   << "0"
                                   << "1" << 0;
    QTest::newRow("sleep count 00") << "userTextField"
                                    << "00"
                                    << "1" << 0;
    QTest::newRow("sleep count emptied") << "userTextField"
                                         << ""
                                         << "1" << 0;
}

void TestCodeTabs::zerosWaitForTheEndOfTyping()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, finished);
    QFETCH(int, beeps);
    ScriptedDialogs dialogs;
    // With 10 tracks, every row's finished value stays within the track count.
    CodeTabsFixture f(10);
    f.select({ 0 });
    // Auto Generate enables the range fields, and the range 3 to 5 gives them text to type over.
    f.rs232->autoGenCheckBox->click();
    f.rs232->startTtextField->setText(QStringLiteral("3"));
    f.rs232->endTtextField->setText(QStringLiteral("5"));
    // The sleep dialog starts with count "24".
    SleepButtonBox box(SleepButtonBox::Input { QStringLiteral("24"), QList<int>(65, 0), {}, {} });
    // The sleep field belongs to a separate dialog, which must be shown and active before it takes
    // keys.
    const bool sleep = field == QLatin1String("userTextField");
    if (sleep) {
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
    }
    auto *edit = sleep ? box.userTextField : f.window.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    if (typed.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(edit->text().isEmpty()); // stays empty while the operator types
    }
    for (const QChar c : typed) {
        QTest::keyClick(edit, c.toLatin1());
        if (c == u'0') {
            QVERIFY(edit->text().endsWith(u'0')); // a typed zero stays
            // No beep may come while a zero is still being typed.
            QCOMPARE(dialogs.beeps(), 0);
            if (sleep)
                QCOMPARE(box.pushButtonListbox->rowCount(), 1); // the count it gives meanwhile
        }
    }
    // Return ends the typing: zeros or an empty text are replaced and a range alert may beep.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), finished);
    QCOMPARE(dialogs.beeps(), beeps);
    if (sleep) {
        // Return also pressed OK: the count stored is the finished one.
        QCOMPARE(box.result(), int(QDialog::Accepted));
        QCOMPARE(box.countText(), finished);
        // The list's rows follow the finished count, e.g. "07" gives 7 rows.
        QCOMPARE(box.pushButtonListbox->rowCount(), finished.toInt());
    }
}

MARLOW2_GUI_TEST_MAIN(TestCodeTabs)
#include "tst_codetabs.moc"
