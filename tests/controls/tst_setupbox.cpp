// The options dialog: the folder fields, "View" and "...", OK and Cancel, and the
// Command Key tab's editing with its checks and messages.

#include "../common/guitestmain.h"

#include "app/pages.h"
#include "controls/controlwidgets.h"
#include "controls/setupbox.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace marlow2;

namespace {

// Holds the caller's side of the options. context() hands the dialog pointers into this object, so
// a Main must outlive any SetupBox built from it, and the tests read its members afterwards to see
// what the dialog wrote back.
struct Main
{
    QString contentFolderStr;
    QString keyNo;
    bool keyOFF = false;
    // Two columns: code text and action number. The dialog edits its own display list, and this
    // store changes only on OK, as cancelKeepsEverything shows.
    ListBox store { 2 };

    Main()
    {
        // Rows 0001,1 to 0008,8: the code is 000 followed by i and the action is i, so row index 3
        // is 0004,4.
        for (int i = 1; i <= 8; ++i)
            store.addRow({ QStringLiteral("000%1").arg(i), QString::number(i) });
    }

    SetupBox::Context context()
    {
        SetupBox::Context c;
        c.prjFolder = QStringLiteral("/home/op/Documents/Marlow2/PRJ");
        c.playlistFolder = QStringLiteral("/home/op/Documents/Marlow2/PLL");
        c.contentFolder = QStringLiteral("/home/op/Documents/Marlow2/Contents");
        c.contentFolderStr = &contentFolderStr;
        c.bcCodeStoreListbox = &store;
        c.keyNo = &keyNo;
        c.keyOFF = &keyOFF;
        return c;
    }

    QStringList rows() const
    {
        QStringList r;
        for (int i = 0; i < store.rowCount(); ++i)
            r.append(store.cell(i, 0) + u',' + store.cell(i, 1));
        return r;
    }
};

QStringList rowsOf(const ListBox *list)
{
    QStringList r;
    for (int i = 0; i < list->rowCount(); ++i)
        r.append(list->cell(i, 0) + u',' + list->cell(i, 1));
    return r;
}

// Types a code as the operator does: the text is set, the field takes the focus, then Return runs
// the add step rather than OK, and any refusal shows through ScriptedDialogs.
void enterCode(SetupBox &box, const QString &digits)
{
    box.bcCodeTextField->setText(digits);
    box.bcCodeTextField->setFocus();
    QTest::keyClick(box.bcCodeTextField, Qt::Key_Return);
}

} // namespace

class TestSetupBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldersAndOk();
    void cancelKeepsEverything();
    void commandKeyChecks();
    void radiosOnSelectedRow();
};

void TestSetupBox::foldersAndOk()
{
    ScriptedDialogs dialogs;
    Main main;
    QStringList viewed;
    // The folder viewer is a static hook; this lambda records each folder and returns true. It
    // captures viewed by reference, so it is reset to empty at the end, before viewed goes out of
    // scope.
    SetupBox::setFolderViewer([&viewed](const QString &folder) {
        viewed.append(folder);
        return true;
    });
    SetupBox box(main.context());
    QCOMPARE(box.TabPanel1->currentIndex(), 0);
    QCOMPARE(box.prjFolderTextField->text(), QStringLiteral("/home/op/Documents/Marlow2/PRJ"));
    QCOMPARE(box.playlistFolderTextField->text(), QStringLiteral("/home/op/Documents/Marlow2/PLL"));
    QCOMPARE(box.contentFolderTextField->text(), QStringLiteral("/home/op/Documents/Marlow2/Contents"));
    // The folder fields are disabled or read-only, so only the buttons change them.
    QVERIFY(!box.prjFolderTextField->isEnabled() && box.contentFolderTextField->isReadOnly());

    box.prjFolderButton->click();
    box.playlistFolderButton->click();
    QCOMPARE(viewed,
        (QStringList { QStringLiteral("/home/op/Documents/Marlow2/PRJ"),
            QStringLiteral("/home/op/Documents/Marlow2/PLL") }));

    // An empty file name plays a cancelled folder dialog: the field keeps its text, and the dialog
    // was opened at the current content folder.
    dialogs.setNextFileName(QString()); // cancelled
    box.contentFolderButton->click();
    QCOMPARE(box.contentFolderTextField->text(), QStringLiteral("/home/op/Documents/Marlow2/Contents"));
    QCOMPARE(dialogs.shown().constLast().file.folder, QStringLiteral("/home/op/Documents/Marlow2/Contents"));
    dialogs.setNextFileName(QStringLiteral("/media/card/clips"));
    box.contentFolderButton->click();
    QCOMPARE(box.contentFolderTextField->text(), QStringLiteral("/media/card/clips"));
    QVERIFY(main.contentFolderStr.isEmpty()); // only OK stores it

    box.TabPanel1->setCurrentIndex(OptionsTab::CommandKey);
    box.bcCodeDisplayListbox->setListIndex(3);
    box.bcRemoveButton->click();
    box.okPushButton->click();
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QCOMPARE(main.contentFolderStr, QStringLiteral("/media/card/clips"));
    // OK wrote the edited list back, so seven rows remain and 0004,4 is gone.
    QCOMPARE(main.rows().size(), 7);
    QVERIFY(!main.rows().contains(QStringLiteral("0004,4")));
    SetupBox::setFolderViewer({});
}

void TestSetupBox::cancelKeepsEverything()
{
    ScriptedDialogs dialogs;
    Main main;
    // A non-empty stored folder is shown instead of the context's contentFolder, which
    // foldersAndOk sees while contentFolderStr is still empty.
    main.contentFolderStr = QStringLiteral("/srv/clips");
    {
        SetupBox box(main.context());
        QCOMPARE(box.contentFolderTextField->text(), QStringLiteral("/srv/clips"));
        dialogs.setNextFileName(QStringLiteral("/elsewhere"));
        box.contentFolderButton->click();
        // Clear empties only the display list; the store follows only if OK writes it back.
        box.bcClearButton->click();
        QCOMPARE(box.bcCodeDisplayListbox->rowCount(), 0);
        box.cancelPushButton->click();
        QCOMPARE(box.result(), int(QDialog::Rejected));
    }
    QCOMPARE(main.contentFolderStr, QStringLiteral("/srv/clips"));
    QCOMPARE(main.rows().size(), 8);

    // "Clear all" followed by OK empties the command-key list.
    SetupBox box(main.context());
    box.bcClearButton->click();
    box.okPushButton->click();
    QCOMPARE(main.store.rowCount(), 0);
}

void TestSetupBox::commandKeyChecks()
{
    ScriptedDialogs dialogs;
    Main main;
    SetupBox box(main.context());
    // Shown and activated so that focus is real: switching to the Command Key tab puts it in the
    // code field.
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.TabPanel1->setCurrentIndex(OptionsTab::CommandKey);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box.bcCodeTextField));

    // Three refusals in order: an empty code; 150, which padded to 000150 falls in the refused
    // range and is cleared; and 100, which as 000100 lies below that range but fails for lack of a
    // chosen key and keeps its text.
    enterCode(box, QString());
    enterCode(box, QStringLiteral("150"));
    QVERIFY(box.bcCodeTextField->text().isEmpty());
    enterCode(box, QStringLiteral("100")); // no command key chosen yet
    QCOMPARE(box.bcCodeTextField->text(), QStringLiteral("100"));
    QCOMPARE(dialogs.texts(),
        (QStringList { QStringLiteral("Please enter the RS-232 command."),
            QStringLiteral("Cannot use the range from 000101 to 000999."),
            QStringLiteral("Please select the command Key.") }));
    QVERIFY(box.isVisible()); // Return adds; it does not press OK

    // Mute writes action 8 to keyNo and sets keyOFF at once, before any OK.
    box.bcMuteRadioButton->click();
    QCOMPARE(main.keyNo, QStringLiteral("8"));
    QVERIFY(main.keyOFF);
    enterCode(box, QStringLiteral("100"));
    QCOMPARE(rowsOf(box.bcCodeDisplayListbox).constLast(), QStringLiteral("000100,8"));
    QCOMPARE(box.bcCodeDisplayListbox->listIndex(), 0); // one past no selection
    // After an add, Mute is disabled and unchecked, but keyOFF stays set, which is why 1000 below
    // also gets action 8.
    QVERIFY(!box.bcMuteRadioButton->isEnabled() && !box.bcMuteRadioButton->isChecked());
    QVERIFY(main.keyOFF); // the action stays armed
    enterCode(box, QStringLiteral("1000"));
    QCOMPARE(rowsOf(box.bcCodeDisplayListbox).constLast(), QStringLiteral("0001000,8"));
    QCOMPARE(box.bcCodeDisplayListbox->listIndex(), 1);

    dialogs.clear();
    // Duplicates are compared as padded text: 1 becomes 0001, which is already stored, while 01
    // becomes 00001 and is accepted.
    enterCode(box, QStringLiteral("1")); // 0001 is there
    QCOMPARE(dialogs.texts(), QStringList { QStringLiteral("Cannot use duplicate code.") });
    enterCode(box, QStringLiteral("01")); // 00001 is another code
    QCOMPARE(rowsOf(box.bcCodeDisplayListbox).constLast(), QStringLiteral("00001,8"));

    // A click into the code field drops the armed action.
    QTest::mouseClick(box.bcCodeTextField, Qt::LeftButton);
    // With keyOFF cleared no action is armed, so 7 is refused for want of a key.
    QVERIFY(!main.keyOFF && box.bcPlayRadioButton->isEnabled());
    dialogs.clear();
    enterCode(box, QStringLiteral("7"));
    QCOMPARE(dialogs.texts(), QStringList { QStringLiteral("Please select the command Key.") });

    // The list holds at most 100 keys; that check comes before the duplicate check.
    box.bcPlayRadioButton->click();
    // Rows go straight into the display list, past the dialog's checks, until it holds 100; the
    // code 1 that follows would also be a duplicate.
    while (box.bcCodeDisplayListbox->rowCount() < 100)
        box.bcCodeDisplayListbox->addRow(
            { QStringLiteral("0009%1").arg(box.bcCodeDisplayListbox->rowCount()), QStringLiteral("1") });
    dialogs.clear();
    enterCode(box, QStringLiteral("1"));
    QCOMPARE(
        dialogs.texts(), QStringList { QStringLiteral("Command Key can support a maximum of 100 codes.") });
    box.cancelPushButton->click();
    QCOMPARE(main.rows().size(), 8);
}

void TestSetupBox::radiosOnSelectedRow()
{
    Main main;
    // Action 256 matches none of the eight action radios.
    main.store.addRow({ QStringLiteral("0042"), QStringLiteral("256") }); // read from a BARCODE.INI
    main.keyNo = QStringLiteral("3");
    main.keyOFF = true;
    SetupBox box(main.context());
    // Selecting 0005,5 checks Next, the radio for action 5, and clears the preset keyOFF.
    box.bcCodeDisplayListbox->setListIndex(4);
    QVERIFY(box.bcNextRadioButton->isChecked());
    QVERIFY(!main.keyOFF);
    // The row's action goes from 5 to 7, while keyNo keeps its preset 3.
    box.bcVolUpRadioButton->click(); // a row selected and no code typed: the row changes
    QCOMPARE(box.bcCodeDisplayListbox->cell(4, 1), QStringLiteral("7"));
    QCOMPARE(main.keyNo, QStringLiteral("3"));

    box.bcCodeDisplayListbox->setListIndex(8);
    for (int action = 1; action <= 8; ++action)
        QVERIFY(!box.actionRadio(action)->isChecked());
    // Removing the 256 row leaves eight rows and no selection, so the radios are disabled.
    box.bcRemoveButton->click();
    QCOMPARE(box.bcCodeDisplayListbox->rowCount(), 8);
    QVERIFY(!box.bcPlayRadioButton->isEnabled()); // no row selected any more
    box.okPushButton->click();
    QCOMPARE(main.rows().value(4), QStringLiteral("0005,7"));
    QCOMPARE(main.rows().size(), 8);
}

MARLOW2_GUI_TEST_MAIN(TestSetupBox)
#include "tst_setupbox.moc"
