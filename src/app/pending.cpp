// Document commands of subsystems that are not built yet, in their least form: each one
// does what the shell relies on and nothing more. The owning subsystem replaces its
// functions here with the real ones in its own folder.

#include "app/app.h"
#include "app/window1.h"
#include "playerfiles/playerfilespage.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace marlow2 {

// ---- import and export ----

void App::_ExportPlaylist_Action() {}
void App::_ExportSchedule_Action() {}
void App::_ImportPlaylist_Action() {}
void App::_ImportSchedule_Action() {}

// ---- deployment ----

void Window1::AllListboxListCount() {}

// ---- player file control ----

// Until the FTP client is there, Cancel of FTP work only closes the progress window and
// ends the connection.
void Window1::AbortTransfer()
{
    CloseProgress();
    if (m_shellHooks.mySocketDisconnect)
        m_shellHooks.mySocketDisconnect();
}

// Until the FTP client is there, a login does nothing.
void Window1::Start(const QString &, int, const QString &, const QString &, bool) {}

void Window1::zkRemotePlayerSetting()
{
    ftpModeBool = false;
    Canvas4->setPixmap(Pictures::get(QStringLiteral("fileControlBar")));
    ftpHeadingText->setText(QStringLiteral("Player:"));
    playerPortStaticText->setText(QStringLiteral("Player Port: "));
    loginSetButton->setVisible(true);
    autoRebootCheckBox->setVisible(true);
    rebootOrClearAllButton->setText(QStringLiteral("Reboot Now"));
    for (int row = 0; row < localPortListbox->rowCount(); ++row) {
        if (localPortListbox->cell(row, 0) == QLatin1String("REBOOT")) {
            rebootFileBool = true;
            localPortListbox->removeRow(row);
            break;
        }
        rebootFileBool = false;
    }
    AllListboxListCount();
}

void Window1::viRizuFTPSetting()
{
    ftpModeBool = true;
    Canvas4->setPixmap(Pictures::get(QStringLiteral("ftpBar")));
    ftpHeadingText->setText(QStringLiteral("FTP Server:"));
    playerPortStaticText->setText(QStringLiteral("Server Port: "));
    loginSetButton->setVisible(false);
    autoRebootCheckBox->setVisible(false);
    rebootOrClearAllButton->setText(QStringLiteral("Clear All"));
    autoRebootCheckBox->setChecked(false);
    m_playerFilesPage->ensureRebootRow();
    AllListboxListCount();
}

} // namespace marlow2
