// The main window's relayout on resizing. The anchoring of every control follows the
// window by the lock flags (the pages' Anchors). Then the window keeps the listed controls
// of the Schedule page and of three Tools tabs centred, makes the chart picture anew and,
// during a live resize, puts the player-file page's splitter back on the file list. The
// preview fit is the media page's, on resizing() and resized().
//
// The relayout looks the centred controls up by name on every run (the remote tab's groups
// through the window's pointers); a control whose page does not exist yet is passed over.

#include "app/window1.h"
#include "datalog/datalogpage.h"
#include "network/devicetools.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/remotefilelist.h"
#include "ui/listbox.h"

#include <QGroupBox>
#include <QImage>

namespace marlow2 {

namespace {

enum class Panel { PagePanel1, TabPanel2 };

struct CentredControl
{
    const char *name;
    Panel panel;
    double offset; // Left = panel width / 2 + offset, in window coordinates
};

// In the order the relayout moves them.
constexpr CentredControl kCentredControls[] = {
    { "GroupBox2", Panel::PagePanel1, -338.5 },
    { "GroupBox14", Panel::PagePanel1, 264.5 },
    { "GroupBox18", Panel::PagePanel1, 186.5 },
    { "GroupBox19", Panel::PagePanel1, -166.5 },
    { "GroupBox20", Panel::PagePanel1, -338.5 },
    { "ProgressWheel2", Panel::PagePanel1, 331.5 },
    { "todayPushButton", Panel::PagePanel1, 120.5 },
    { "schListbox", Panel::PagePanel1, -338.5 },
    { "getDatalogCheckBox", Panel::TabPanel2, -153 },
    { "GroupBox9", Panel::TabPanel2, -177 },
    { "GroupBox10", Panel::TabPanel2, -177 },
    { "GroupBox11", Panel::TabPanel2, -177 },
    { "usbCancelButton", Panel::TabPanel2, 38 },
    { "usbApplyButton", Panel::TabPanel2, 129 },
    { "virizuGroupBox", Panel::TabPanel2, -161 },
};

// The remote tab's groups, reached through the device tools' typed pointers.
constexpr QGroupBox *DeviceTools::*kCentredRemoteGroups[] = {
    &DeviceTools::setupGroupBox,
    &DeviceTools::controlGroupBox,
    &DeviceTools::advancedGroupBox,
};

} // namespace

void Window1::Event_Resizing()
{
    allResizing();
    putSplitterOnFileList();
    Q_EMIT resizing();
}

void Window1::putSplitterOnFileList()
{
    // The splitter sits on the remote file list's bottom edge, the upload list one pixel
    // below the splitter (controls of the player-file page).
    if (!m_playerFilesPage)
        return;
    RemoteFileList *FileList = m_playerFilesPage->FileList;
    QWidget *horizSplit = m_playerFilesPage->horizSplit;
    if (FileList && horizSplit && horizSplit->parentWidget() == FileList->parentWidget()) {
        horizSplit->move(horizSplit->x(), FileList->y() + FileList->height());
        if (m_localPortListbox->parentWidget() == horizSplit->parentWidget())
            m_localPortListbox->move(m_localPortListbox->x(), horizSplit->y() + horizSplit->height() + 1);
    }
}

void Window1::Event_Resized()
{
    allResizing();
    Q_EMIT resized();
}

void Window1::allResizing()
{
    // Centring: each control's Left from its panel's width, the half pixel cut.
    const auto centre = [this](QWidget *control, Panel panelKind, double offset) {
        if (!control || !control->parentWidget())
            return;
        const QWidget *panel = panelKind == Panel::PagePanel1 ? static_cast<QWidget *>(PagePanel1)
                                                              : static_cast<QWidget *>(TabPanel2);
        const int left = int(panel->width() / 2.0 + offset);
        const int parentLeft = control->parentWidget()->mapTo(m_frame, QPoint(0, 0)).x();
        control->move(left - parentLeft, control->y());
    };
    for (const CentredControl &c : kCentredControls)
        centre(findChild<QWidget *>(QString::fromLatin1(c.name)), c.panel, c.offset);
    if (m_deviceTools) {
        for (QGroupBox *DeviceTools::*group : kCentredRemoteGroups)
            centre(m_deviceTools->*group, Panel::TabPanel2, -233.5);
    }

    // The chart picture: a new blank picture of the chart canvas's size, drawn into when
    // the canvas next paints.
    if (m_datalogPage && m_datalogPage->chartCanvas) {
        m_datalog.picBuffer = QImage(m_datalogPage->chartCanvas->size(), DatalogState::kPicBufferFormat);
        m_datalog.picBuffer.fill(Qt::transparent);
    }
}

} // namespace marlow2
