#pragma once

// Rs232Tab: the direct-track panel, tab "RS-232" of the settings tab panel under the
// track list (TabPanel1). It lists the selected track's direct-track codes (column 8 of
// the track list), adds a typed code to it or removes the selected one, and with
// "Auto Generate" or "Auto Remove" gives every track of a range a numbered code or takes
// all codes of the range away. The rules are the core's (controls/directtrackcodes.h);
// this class moves the controls' state to and from them and shows their messages.

#include "controls/codetabshost.h"
#include "controls/directtrackcodes.h"

#include <QObject>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace marlow2 {

class CodeField;
class ListBox;

class Rs232Tab : public QObject
{
    Q_OBJECT
public:
    // Builds the tab's controls on tabPage (a page of TabPanel1 whose anchoring takes
    // window coordinates).
    Rs232Tab(QWidget *tabPage, CodeTabsHost host, QObject *parent = nullptr);

    // ---- controls (names of the layout) ----
    CodeField *rs232TextField = nullptr;
    QLabel *StaticText36 = nullptr;
    QCheckBox *autoGenCheckBox = nullptr;
    QLineEdit *startTtextField = nullptr;
    QLineEdit *endTtextField = nullptr;
    QLabel *StaticText37 = nullptr;
    QLabel *StaticText38 = nullptr;
    QPushButton *rs232RemoveButton = nullptr;
    QPushButton *rs232AddButton = nullptr;
    ListBox *rs232Listbox = nullptr;
    QCheckBox *autoRemoveCheckBox = nullptr;

    // ---- methods ----
    // Lists the codes of the selected track (the first selected one).
    void getRS232Code();
    // The track that Add and Remove work on: the track list's ListIndex when that row is
    // selected, else -1.
    int selectedTrack() const;

    // The track list's selection handler's parts: Add enabled by the selection while
    // Auto Generate is off; the range boxes and fields by the number of tracks.
    void enableAddBySelection(bool trackSelected);
    void enableRangeByTrackCount(int trackCount);
    // The editor's reset (new or opened playlist).
    void reset();
    // A track was removed: the code list emptied, End Track brought to the new count.
    void trackRemoved(int trackCount);

    // ---- handlers ----
    void rs232AddButton_Action();
    // Return in the code field: Add, while Add is enabled.
    void rs232TextField_KeyDown();
    void rs232Listbox_Change();
    void autoGenCheckBox_Action();
    void autoRemoveCheckBox_Action();
    void startTtextField_TextChange();
    void endTtextField_KeyUp();
    void rs232RemoveButton_Action();

private:
    void build(QWidget *tabPage);
    void connectHandlers();
    int trackCount() const;
    void applyStartTrackRule();
    void applyEndTrackRule();
    void storeTrackCodes(const QStringList &before, const QStringList &after);
    DirectTrackPanel panel() const;
    void showPanel(const DirectTrackPanel &panel);
    void finish(const DirectTrackOutcome &outcome);
    // A box switched by the operator: its button, the other box and the range fields.
    void switchBox(QCheckBox *box, QPushButton *button, QCheckBox *other);

    QPointer<QWidget> m_page;
    CodeTabsHost m_host;
};

} // namespace marlow2
