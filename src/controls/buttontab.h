#pragma once

// ButtonTab: the push-button panel, tab "Button" of the settings tab panel under the
// track list (TabPanel1). It shows the selected track's button setting (column 9 of the
// track list: the count, "_", then one code per button each followed by ","), lets the
// operator give the selected tracks none, 8, 16 or a user-defined number of push buttons
// with their default codes, and edits the code of the selected buttons in the group
// "Device Function": no function, a player command or a jump to a track.
//
// Only the operator's own actions write: clicks on the radios, text typed into the
// fields and an entry chosen in the pop-up; what the program shows writes nothing back.

#include "controls/codetabshost.h"

#include <QObject>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace marlow2 {

class ListBox;

class ButtonTab : public QObject
{
    Q_OBJECT
public:
    // Builds the tab's controls on tabPage (a page of TabPanel1 whose anchoring takes
    // window coordinates).
    ButtonTab(QWidget *tabPage, CodeTabsHost host, QObject *parent = nullptr);

    // ---- controls (names of the layout) ----
    ListBox *buttonListbox = nullptr;
    QRadioButton *b8RdButton = nullptr;
    QRadioButton *b16RdButton = nullptr;
    QRadioButton *userDifRdButton = nullptr;
    QLineEdit *userDfTextField = nullptr;
    QRadioButton *noneRdButton = nullptr;
    QGroupBox *buttonGroupBox = nullptr;
    QRadioButton *noFunctionRdButton = nullptr;
    QRadioButton *playerModeRdButton = nullptr;
    QRadioButton *playTrackRdButton = nullptr;
    QLineEdit *playTrackTextField = nullptr;
    QComboBox *playerModeComboBox = nullptr;

    // ---- methods ----
    // Gives every selected track count buttons with their default codes.
    void loadNoOfButton(int count);
    // Shows the setting of the first selected track in the count radios and the list.
    void getButtonSetting();
    // Writes code into the selected buttons, then the whole list into every selected track.
    void addButtonSetting(const QString &code);

    // The track list's selection handler's part: the list and the count radios enabled
    // by the selection and the series.
    void enableBySelection(bool trackSelected);
    // The editor's reset (new or opened playlist).
    void reset();
    // A track was removed: the button list is emptied.
    void trackRemoved();

    // ---- handlers ----
    void countRadio_MouseDown(ButtonCountRadio radio);
    void userDfTextField_KeyUp();
    // The operator ended typing into the count field (Return, the focus leaving it).
    void userDfTextField_TypingFinished();
    void buttonListbox_Change();
    void noFunctionRdButton_MouseDown();
    void playerModeRdButton_MouseDown();
    void playTrackRdButton_MouseDown();
    void playTrackTextField_KeyUp();
    void playerModeComboBox_Change(int index);

private:
    void build(QWidget *tabPage);
    void connectHandlers();
    QRadioButton *countRadio(ButtonCountRadio radio) const;
    int trackCount() const;

    CodeTabsHost m_host;
    QButtonGroup *m_countGroup = nullptr;
    QButtonGroup *m_functionGroup = nullptr;
    // While set, showing a track leaves the count field alone, its text and its enabling
    // (a count being typed).
    bool m_keepCountField = false;
};

} // namespace marlow2
