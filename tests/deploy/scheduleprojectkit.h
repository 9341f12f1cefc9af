#pragma once

// A schedule project made as a new user makes it on the Schedule page: playlists added by
// the Add Playlist command, one daily task for each, the project saved under a name.

#include "app/app.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "schedule/schedulepage.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"

#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace deploytest {

// Adds the playlist files, gives each a daily task (at 8, 9, ... o'clock) and saves the
// project as projectFile.
inline void saveScheduleProject(
    marlow2::App &app, marlow2::ScriptedDialogs &dialogs, const QStringList &playlists, const QString &projectFile)
{
    marlow2::Window1 *w = app.window1();
    marlow2::SchedulePage *schedule = w->schedulePage();
    w->toolbar()->scheduleItem()->trigger();
    for (const QString &path : playlists) {
        dialogs.setNextFileName(path);
        app.runCommand(QStringLiteral("AddOpenPlaylist"));
    }
    for (int row = 0; row < playlists.size(); ++row) {
        QTest::mouseClick(schedule->dailyRadioButton, Qt::LeftButton);
        QTest::mouseClick(schedule->openPlayListBox->viewport(), Qt::LeftButton, {},
            schedule->openPlayListBox->visualItemRect(schedule->openPlayListBox->row(row)).center());
        schedule->hText->setText(QString::number(8 + row));
        QTest::mouseClick(schedule->addPushButton, Qt::LeftButton);
    }
    dialogs.setNextFileName(projectFile);
    app.runCommand(QStringLiteral("SavePRJFile"));
}

} // namespace deploytest
