#pragma once

// SleepButtonBox: the sleep-button dialog "Sleep Button definition - Marlow 2". A
// playlist in sleep mode offers its sleep buttons on the player: 8, 16 or a user-defined
// count (1 to 64; the series limits the choice), each with no function (10001) or a
// jump to a track. The dialog works on a copy: OK hands the count text and the functions
// to its opener (Window1.sleepDefPushButton_Action), Cancel drops them.
//
// The count radios act also when the program selects them; the functions are written
// only by the operator's own choices ("No function", "Jump to" by mouse or keyboard, an
// entry of the track pop-up).

#include "controls/pushbuttons.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace marlow2 {

class ListBox;

class SleepButtonBox : public QDialog
{
    Q_OBJECT
public:
    struct Input
    {
        QString countText; // column 4 of the playlist row
        QList<int> functions; // sleepButArray (10001, a track, 0 for unset)
        QStringList trackNames; // column 1 of every track, in order
        ButtonCountChoices choices; // what the series offers
    };

    explicit SleepButtonBox(const Input &input, QWidget *parent = nullptr);

    // ---- controls (names of the layout) ----
    QRadioButton *b8RadioButton = nullptr;
    QRadioButton *b16RadioButton = nullptr;
    QRadioButton *userDifRadioButton = nullptr;
    QLineEdit *userTextField = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    ListBox *pushButtonListbox = nullptr;
    QRadioButton *nofunctionRadioButton = nullptr;
    QRadioButton *jumpToRadioButton = nullptr;
    QComboBox *jumpToPopupMenu = nullptr;
    QPushButton *cancelPushButton = nullptr;
    QPushButton *okPushButton = nullptr;

    // After OK: the count text to store (column 4 of the playlist row) and the functions
    // with the shown buttons' choices written in (entries beyond them keep their values).
    QString countText() const { return m_countText; }
    QList<int> functions() const { return m_functions; }

    // Rebuilds the button list with count rows from the stored functions.
    void loadNoOfSleepButton(int count);

    // ---- handlers ----
    void b8RadioButton_Action();
    void b16RadioButton_Action();
    void userDifRadioButton_Action();
    void userTextField_TextChange();
    void pushButtonListbox_Change();
    void nofunctionRadioButton_Action();
    void jumpToRadioButton_Action();
    // "Jump to" chosen by the operator (mouse or keyboard): stores the pop-up's track.
    void jumpToRadioButton_Chosen();
    void jumpToPopupMenu_Change(int index);
    void okPushButton_Action();
    void cancelPushButton_Action();
    // The series restrictions, each time the dialog becomes active.
    void Event_Activate();

public Q_SLOTS:
    // Escape does not close the dialog: OK and Cancel are its only ways out.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void fill(const Input &input);
    int selectedRow() const;
    void storeFunction(const QString &text);

    QButtonGroup *m_countGroup = nullptr;
    QButtonGroup *m_functionGroup = nullptr;
    ButtonCountChoices m_choices;
    QList<int> m_functions;
    int m_trackCount = 0;
    QString m_countText;
};

} // namespace marlow2
