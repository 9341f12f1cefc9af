#pragma once

// What the playlist editor calls in the subsystems around it, as small as their services
// are described: the push-button and direct-track tabs of the settings panel, the deploy
// page and the Schedule page. The page that provides a
// service sets its entry when it is built (window1()->playlistPage()->links()); an entry
// left unset does nothing, since its controls do not exist in that build.

#include <QPointer>

#include <functional>

class QAbstractButton;
class QComboBox;
class QWidget;

namespace marlow2 {

class ListBox;

struct EditorLinks
{
    // ---- push buttons and direct-track codes (tabs "Button" and "RS-232") ----
    // resetCodeTabs: both tabs in their reset state (editor reset).
    std::function<void()> resetCodeTabs;
    // codeTabsSelectionChanged(rowCurrent, rowCount): the enabling of the two tabs by the
    // current row and the series, then, with a current row, getRS232Code and
    // getButtonSetting; the automatic-code boxes by the row count.
    std::function<void(bool, int)> codeTabsSelectionChanged;
    // codeTabsTrackRemoved(rowCount): buttonListbox and rs232Listbox emptied, the end-track
    // field set to the new row count when it is not empty.
    std::function<void(int)> codeTabsTrackRemoved;
    // The "Button definition" button of the start-up panel (the sleep-button dialog).
    std::function<void()> sleepDefPushButton_Action;

    // ---- deployment ----
    // AllListboxListCount: the file counts of the deploy and upload lists.
    std::function<void()> AllListboxListCount;
    // showFLButton pushed (hides the deploy file list) while showBool is true.
    std::function<void()> pushShowFLButton;
    // deployPathTextField emptied.
    std::function<void()> clearDeployPath;

    // ---- Schedule page ----
    QPointer<ListBox> openPlayListBox;
    QPointer<QComboBox> startUPplaylistComboBox;
    QPointer<QWidget> addPlaylistText;
    QPointer<QAbstractButton> addPushButton;
    QPointer<QAbstractButton> clearAllPushButton;
};

} // namespace marlow2
