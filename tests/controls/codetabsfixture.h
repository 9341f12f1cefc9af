#pragma once

// A settings tab panel with the "Button" and "RS-232" tabs over a track list of its own,
// as the playlist editor lays them out, for the tests of the two tabs.

#include "app/pages.h"
#include "controls/buttontab.h"
#include "controls/rs232tab.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"

#include <QWidget>

namespace marlow2::test {

struct CodeTabsFixture
{
    QWidget window;
    TabPanel *tabPanel1 = nullptr;
    ListBox *trackListbox = nullptr;
    ListBox *storePlaylistListbox = nullptr;
    ButtonTab *buttons = nullptr;
    Rs232Tab *rs232 = nullptr;
    ButtonCountChoices choices;
    QStringList marks; // names passed to needSaveMark

    explicit CodeTabsFixture(int tracks = 0)
    {
        window.resize(600, 600);
        Anchors::attach(&window, QSize(600, 600));
        tabPanel1 = new TabPanel(
            { QStringLiteral("Play Mode"), QStringLiteral("Button"), QStringLiteral("RS-232") },
            QRect(17, 414, 403, 153), &window);
        trackListbox = new ListBox(10, &window);
        trackListbox->setGeometry(17, 257, 403, 150);
        trackListbox->setMultipleSelection(true);
        storePlaylistListbox = new ListBox(6, &window);
        storePlaylistListbox->hide();
        storePlaylistListbox->addRow({ QStringLiteral("show.pll"), QString(), QStringLiteral("0"),
            QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("Yes") });
        CodeTabsHost host;
        host.trackListbox = trackListbox;
        host.storePlaylistListbox = storePlaylistListbox;
        host.needSaveMark = [this](const QString &name) { marks.append(name); };
        host.countChoices = [this] { return choices; };
        buttons = new ButtonTab(tabPanel1->page(SettingsTab::Button), host, &window);
        rs232 = new Rs232Tab(tabPanel1->page(SettingsTab::Rs232), host, &window);
        for (int i = 1; i <= tracks; ++i)
            trackListbox->addRow({ QString::number(i), QStringLiteral("clip%1.mp4").arg(i) });
        buttons->reset();
        rs232->reset();
    }

    // Selects exactly these rows and runs what the track list's selection handler does.
    void select(const QList<int> &rows)
    {
        trackListbox->clearSelection();
        for (int row : rows)
            trackListbox->setSelected(row, true);
        const bool selected = trackListbox->listIndex() >= 0;
        buttons->enableBySelection(selected);
        rs232->enableAddBySelection(selected);
        if (selected) {
            rs232->getRS232Code();
            buttons->getButtonSetting();
        }
        rs232->enableRangeByTrackCount(trackListbox->rowCount());
    }

    QString buttonsOf(int row) const { return trackListbox->cell(row, 9); }
    QString codesOf(int row) const { return trackListbox->cell(row, 8); }
};

} // namespace marlow2::test
