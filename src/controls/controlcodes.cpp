/*
 * Joins the main window's track list, store-playlist list and command-key list to the code tabs,
 * the sleep-button and options dialogs, and the .bcf and BARCODE.INI readers and writers. Codes
 * move between the track list's codes column and the .bcf files. BARCODE.INI fills both the
 * direct-track store in ControlsState and the command-key list. The tabs and dialogs are held
 * through QPointer, so each opener can check whether its dialog still exists. buildTabs must run
 * before the editor calls reach the tabs; until then, those calls do nothing.
 */
#include "controls/controlcodes.h"

#include "app/app.h"
#include "app/choosebox.h"
#include "app/pages.h"
#include "ui/shell.h"
#include "controls/barcodeini.h"
#include "controls/bcffile.h"
#include "controls/buttontab.h"
#include "controls/controlwidgets.h"
#include "controls/rs232tab.h"
#include "controls/setupbox.h"
#include "controls/sleepbuttonbox.h"
#include "deploy/generatedfiles.h"
#include "playlist/playlistcolumns.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"

#include <QDir>

namespace marlow2 {

namespace {

// An empty folder gives an empty path, which the job in barcodeFileWrite turns into a failure with
// no message.
QString barcodeIniPath(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("BARCODE.INI"));
}

} // namespace

ControlCodes::ControlCodes(
    Shell *window, App *app, ControlsState &controls, PlaylistState &playlist, ProjectState &project)
    : QObject(window->windowWidget())
    , m_w(window)
    , m_app(app)
    , m_controls(controls)
    , m_playlist(playlist)
    , m_project(project)
{ }

CodeTabsHost ControlCodes::host() const
{
    // A new host is built on each call. Its lambdas capture the App pointer and test it when they
    // run, not when they are built.
    CodeTabsHost host;
    host.trackListbox = m_w->trackListbox();
    host.storePlaylistListbox = m_w->storePlaylistListbox();
    App *app = m_app;
    host.needSaveMark = [app](const QString &name) {
        if (app)
            app->needSaveMark(name);
    };
    host.countChoices = [app] {
        // Without a choose box, the choices are the default-constructed ButtonCountChoices.
        if (!app || !app->hasChooseBox())
            return ButtonCountChoices {};
        const ChooseBox *box = app->chooseBox();
        return buttonCountChoices(box->kiprabol, box->lurnabol);
    };
    return host;
}

ButtonTab *ControlCodes::buttonTab() const
{
    return m_buttonTab;
}

Rs232Tab *ControlCodes::rs232Tab() const
{
    return m_rs232Tab;
}

SleepButtonBox *ControlCodes::sleepButtonBox() const
{
    return m_sleepButtonBox;
}

SetupBox *ControlCodes::setupBox() const
{
    return m_setupBox;
}

void ControlCodes::buildTabs(TabPanel *tabPanel1)
{
    // Builds once: a second call, or a null panel, changes nothing.
    if (m_buttonTab || !tabPanel1)
        return;
    m_buttonTab = new ButtonTab(tabPanel1->page(SettingsTab::Button), host(), this);
    m_rs232Tab = new Rs232Tab(tabPanel1->page(SettingsTab::Rs232), host(), this);
}

// ---- the playlist editor's calls ----

void ControlCodes::resetCodeTabs()
{
    if (m_buttonTab)
        m_buttonTab->reset();
    if (m_rs232Tab)
        m_rs232Tab->reset();
}

void ControlCodes::codeTabsSelectionChanged(bool trackSelected, int trackCount)
{
    // Both tabs are needed, so before buildTabs this call does nothing.
    if (!m_buttonTab || !m_rs232Tab)
        return;
    m_buttonTab->enableBySelection(trackSelected);
    m_rs232Tab->enableAddBySelection(trackSelected);
    // The selected track's codes and button setting are loaded only when a track is selected, but
    // the range fields are enabled by the track count in either case.
    if (trackSelected) {
        m_rs232Tab->getRS232Code();
        m_buttonTab->getButtonSetting();
    }
    m_rs232Tab->enableRangeByTrackCount(trackCount);
}

void ControlCodes::codeTabsTrackRemoved(int trackCount)
{
    if (m_buttonTab)
        m_buttonTab->trackRemoved();
    if (m_rs232Tab)
        m_rs232Tab->trackRemoved(trackCount);
}

void ControlCodes::getRS232Code()
{
    if (m_rs232Tab)
        m_rs232Tab->getRS232Code();
}

void ControlCodes::getButtonSetting()
{
    if (m_buttonTab)
        m_buttonTab->getButtonSetting();
}

void ControlCodes::sleepDefPushButton_Action()
{
    // WA_DeleteOnClose deletes the dialog when it closes, and the QPointer then becomes null, so a
    // later call can open a new one.
    if (m_sleepButtonBox)
        return; // the dialog exists at most once
    SleepButtonBox::Input input;
    // The sleep count is read from row 0 of the store-playlist list.
    input.countText = m_w->storePlaylistListbox()->cell(0, PlaylistRowColumn::SleepCount);
    input.functions = m_playlist.sleepButArray;
    // One name per track-list row, in row order.
    for (int row = 0; row < m_w->trackListbox()->rowCount(); ++row)
        input.trackNames.append(m_w->trackListbox()->cell(row, TrackListColumn::Name));
    input.choices = host().choices();

    m_sleepButtonBox = new SleepButtonBox(input, m_w->windowWidget());
    m_sleepButtonBox->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda uses this local copy, so it acts on the dialog that raised accepted.
    SleepButtonBox *box = m_sleepButtonBox;
    connect(box, &QDialog::accepted, this, [this, box] {
        m_w->storePlaylistListbox()->setCell(0, PlaylistRowColumn::SleepCount, box->countText());
        QList<int> &slot = m_playlist.sleepButArray;
        const QList<int> functions = box->functions();
        // Copies only as many functions as both lists hold, so sleepButArray never changes size.
        for (int i = 0; i < functions.size() && i < slot.size(); ++i)
            slot[i] = functions.at(i);
        // The count and functions are stored first, and only then is the playlist marked changed.
        host().markChanged();
    });
    // open() returns at once and does not wait for the dialog to finish.
    box->open();
}

// ---- the .bcf beside a playlist ----

bool ControlCodes::saveBcfFile(const QString &bcfPath, QString *error)
{
    return marlow2::saveBcfFile(bcfPath, trackCodes(m_w->trackListbox()), error);
}

bool ControlCodes::takeBcfFile(const QString &bcfPath, const BcfRead &read)
{
    // takeBcfCodes works on this copy, so the track list changes only through the loop below.
    QStringList codes = trackCodes(m_w->trackListbox());
    const BcfReadStatus status = takeBcfCodes(read, codes);
    // An unreadable file beeps, shows the load error with its refusal, and leaves the track list
    // unchanged.
    if (status == BcfReadStatus::Unreadable) {
        Dialogs::instance().beep();
        Dialogs::instance().message(m_w->windowWidget(), QString(kMsgBcfLoadError), read.refusal);
        return false;
    }
    // Any other status writes nothing back into the track list.
    if (status == BcfReadStatus::Read || status == BcfReadStatus::Damaged) {
        ListBox *tracks = m_w->trackListbox();
        // Stops at the shorter of the code list and the track list.
        for (int row = 0; row < codes.size() && row < tracks->rowCount(); ++row)
            tracks->setCell(row, CodeTabsHost::kCodesColumn, codes.at(row));
    }
    // Said before anything can be saved over it.
    if (status == BcfReadStatus::Damaged)
        Dialogs::instance().message(m_w->windowWidget(), damagedBcfMessage(bcfPath, codes), {}, Dialogs::Icon::Caution);
    return true;
}

DirectTrackCodeStore ControlCodes::openProjectBcfFiles(const QStringList &pllPaths)
{
    DirectTrackCodeStore store;
    QStringList refusals;
    // The statuses come in the order of pllPaths, and refusals holds one entry per unreadable
    // file.
    const QList<BcfReadStatus> statuses = marlow2::openProjectBcfFiles(pllPaths, store, &refusals);
    sayUnreadableBcfFiles(statuses, refusals);
    return store;
}

void ControlCodes::sayUnreadableBcfFiles(const QList<BcfReadStatus> &statuses, const QStringList &refusals)
{
    // Counts only unreadable statuses, so the nth unreadable file gets the nth refusal. value()
    // gives an empty string when there are fewer refusals than unreadable files.
    qsizetype unreadable = 0;
    for (BcfReadStatus status : statuses) {
        if (status == BcfReadStatus::Unreadable) {
            Dialogs::instance().beep();
            Dialogs::instance().message(m_w->windowWidget(), QString(kMsgBcfLoadError), refusals.value(unreadable++));
        }
    }
}

// ---- BARCODE.INI ----

DocumentWrite ControlCodes::barcodeFileWrite(const QString &folder, const deploy::GeneratedSources &sources)
{
    QWidget *window = m_w->windowWidget();
    // The job captures only the path and the sources, by value, and touches no widget. The window
    // is used only by the second lambda, which handles the result.
    return { [path = barcodeIniPath(folder), sources] {
                if (path.isEmpty())
                    return ConfigWriteResult::failure(QString()); // nothing to say
                QString reason;
                if (!deploy::writeGeneratedFile(deploy::GeneratedKind::Barcode, path, sources, &reason))
                    return ConfigWriteResult::failure(QString(kMsgBarcodeNotCreated), reason);
                return ConfigWriteResult::success();
            },
        [window](const ConfigWriteResult &result) {
            // Only a failure with a message is shown, so the empty-folder failure passes silently.
            if (!result && !result.message.isEmpty())
                Dialogs::instance().message(window, result.message, result.reason);
        } };
}

bool ControlCodes::openBarcodeFile(const QString &folder, QStringList *faults)
{
    // Reading and taking in are split, so that readBarcodeFile, which is static, can run apart
    // from the window.
    return takeBarcodeFile(readBarcodeFile(folder), faults);
}

ControlCodes::BarcodeFileRead ControlCodes::readBarcodeFile(const QString &folder)
{
    BarcodeFileRead read;
    // The status, the store, the keys, the refused codes and the faults all come from this one
    // call.
    read.status = marlow2::openBarcodeFile(
        barcodeIniPath(folder), read.store, read.keys, &read.refused, &read.faults);
    return read;
}

bool ControlCodes::takeBarcodeFile(const BarcodeFileRead &read, QStringList *faults)
{
    // Faults are copied for every status and then cleared for a missing file, so having no
    // BARCODE.INI is not reported as a fault.
    if (faults) {
        // Unreadable: why, naming the file.
        *faults = read.faults;
        if (read.status == BarcodeReadStatus::Missing)
            faults->clear();
    }
    // Any status but Read leaves the store and the command-key list as they were.
    if (read.status != BarcodeReadStatus::Read)
        return false;
    // The store is replaced whole and the command keys are set next. A message is then shown for
    // each refused code, one at a time.
    m_controls.directTrackCodes = read.store;
    setCommandKeys(read.keys);
    for (const QString &code : std::as_const(read.refused))
        Dialogs::instance().message(m_w->windowWidget(), refusedCommandKeyMessage(code));
    return true;
}

// ---- command keys ----

QList<CommandKey> ControlCodes::commandKeys() const
{
    // Reads the rows fresh from bcCodeStoreListbox on each call.
    return commandKeyRows(m_w->bcCodeStoreListbox());
}

void ControlCodes::setCommandKeys(const QList<CommandKey> &keys)
{
    showCommandKeys(m_w->bcCodeStoreListbox(), keys);
}

// ---- options dialog ----

void ControlCodes::runSetupBox()
{
    // Only one options dialog at a time; the QPointer becomes null when the dialog deletes itself
    // on close.
    if (m_setupBox)
        return;
    SetupBox::Context context;
    context.prjFolder = m_project.prjFolder;
    context.playlistFolder = m_project.playlistFolder;
    context.contentFolder = m_project.contentFolder;
    // Passing pointers lets the dialog write the content folder text, keyNo and keyOFF straight
    // back into this object and the project state.
    context.contentFolderStr = &m_project.contentFolderStr;
    context.bcCodeStoreListbox = m_w->bcCodeStoreListbox();
    context.keyNo = &keyNo;
    context.keyOFF = &keyOFF;
    m_setupBox = new SetupBox(context, m_w->windowWidget());
    m_setupBox->setAttribute(Qt::WA_DeleteOnClose);
    m_setupBox->open();
}

} // namespace marlow2
