// The main window's part of the USB Update and VIRIZU Tool tabs: it creates them on
// ToolsTab 0 and 1, gives them the deploy and upload lists, carries their values into and
// out of options.dat, applies the series rule, and offers their files to project Save and
// Open and to the deployment.

#include "app/window1.h"

#include "app/app.h"
#include "playerconfig/usbupdatetab.h"
#include "playerconfig/virizutab.h"

#include <QPushButton>

namespace marlow2 {

void Window1::createSettingsTabs()
{
    m_usbUpdateTab = new UsbUpdateTab(toolsTab(ToolsTab::UsbUpdate), m_iniFileQueue, this);
    m_virizuTab = new VirizuTab(toolsTab(ToolsTab::VirizuTool), m_iniFileQueue, this);

    // Settings applied apart from what the project's files hold are the project's change:
    // its next Save keeps them, and the quit guard asks for that save. Applied back to what
    // the files hold, the tab's own mark goes again.
    connect(m_usbUpdateTab, &UsbUpdateTab::appliedApartFromProject, this,
        [this] { m_app->needProjectSaveMark(m_usbUpdateTab); });
    connect(m_usbUpdateTab, &UsbUpdateTab::appliedAsProject, this,
        [this] { m_app->withdrawProjectSaveMark(m_usbUpdateTab); });
    connect(m_virizuTab, &VirizuTab::appliedApartFromProject, this,
        [this] { m_app->needProjectSaveMark(m_virizuTab); });
    connect(m_virizuTab, &VirizuTab::appliedAsProject, this, [this] { m_app->withdrawProjectSaveMark(m_virizuTab); });

    addOptionsRule(
        [this](const Options &options) {
            m_usbUpdateTab->readOptions(options);
            m_virizuTab->readOptions(options);
        },
        [this](Options &options) {
            m_usbUpdateTab->writeOptions(options);
            m_virizuTab->writeOptions(options);
        });

    // The Kipra series takes neither tab's files, the Lurna series no VIRIZU.INI: their
    // Apply starts disabled, so the tab counts as applied while nothing is queued.
    addSeriesRule([this](PlayerSeries series) {
        if (series == PlayerSeries::Kipra)
            m_usbUpdateTab->showNothingToApply();
        if (series == PlayerSeries::Kipra || series == PlayerSeries::Lurna)
            m_virizuTab->showNothingToApply();
    });
}

void Window1::takeLatePassword(QString Options::*option, const QString &startText, const QString &value)
{
    if (m_virizuTab) // a tab built later reads the option as it now stands
        m_virizuTab->takeLateOption(option, startText, value);
}

IniFileQueue *Window1::iniFileQueue() const
{
    return m_iniFileQueue;
}

void Window1::setIniFileQueue(IniFileQueue *queue)
{
    m_iniFileQueue = queue;
    if (m_usbUpdateTab)
        m_usbUpdateTab->setIniFileQueue(m_iniFileQueue);
    if (m_virizuTab)
        m_virizuTab->setIniFileQueue(m_iniFileQueue);
}

void Window1::openUSBupdateFile(const QString &folderPath)
{
    usbUpdateTab()->openUSBupdateFile(folderPath);
}

void Window1::openVIRizuFile(const QString &path)
{
    virizuTab()->openVIRizuFile(path);
}

} // namespace marlow2
