/*
 * Builds the USB Update tab's controls on page and ties them to the Apply and Cancel state of
 * ApplyCancelTab. Apply queues the files through applyUSBupdateSettings and reports through
 * showApplied. Cancel, and any operator edit while the tab is applied, withdraw them through the
 * free functions of settingstabs and then call showWithdrawn. settings() and setSettings convert
 * between the controls and UsbUpdateSettings, which the file writers, openUSBupdateFile and the
 * options file use.
 */
#include "playerconfig/usbupdatetab.h"

#include "playerconfig/settingstabs.h"
#include "playerconfig/tabcontrols.h"
#include "project/options.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace marlow2 {

using namespace tabcontrols;

namespace {

constexpr Locks kTopRight = Locks(LockTop) | LockRight;
constexpr Locks kTopLeftRight = Locks(LockLeft) | LockTop | LockRight;

// A group box of one radio pair; its children are placed in window coordinates too.
QGroupBox *pairBox(QWidget *page, const QString &caption, const QRect &geometry)
{
    auto *box = new QGroupBox(caption, page);
    setTextSize(box, 12, true);
    place(page, box, geometry, kTopRight);
    // Attaching the box as an anchored container is what lets radio place buttons with the box as
    // parent, since place needs Anchors on its parent.
    Anchors::attach(box, geometry.size(), geometry.topLeft());
    return box;
}

QRadioButton *radio(QGroupBox *box, const QString &caption, const QRect &geometry, bool on)
{
    auto *button = new QRadioButton(caption, box);
    setTextSize(button, 12);
    button->setChecked(on);
    place(box, button, geometry, LockTopLeft);
    return button;
}

QPushButton *pushButton(QWidget *page, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, page);
    setTextSize(button, 12);
    place(page, button, geometry, kTopRight);
    return button;
}

void showFailure(QWidget *page, const ConfigWriteResult &result)
{
    // Only failures that carry a message show a dialog; the empty-message failure for an unusable
    // path stays silent.
    if (!result && !result.message.isEmpty())
        Dialogs::instance().message(page->window(), result.message, result.reason);
}

} // namespace

UsbUpdateTab::UsbUpdateTab(QWidget *page, IniFileQueue *queue, QObject *parent)
    : ApplyCancelTab(queue, parent)
    , m_page(page)
{
    Canvas2 = canvas(page, QStringLiteral("usblogo2.png"), QRect(614, 50, 250, 48), kTopRight);
    Separator3 = separator(page, QRect(33, 95, 831, 4), kTopLeftRight);
    StaticText3 = staticText(page, QStringLiteral("USB Update Settings:"), QRect(33, 73, 240, 20), LockTopLeft,
                             16, true);

    // The initial checks (Replace, Delete, Copy, datalog on) equal the UsbUpdateSettings defaults,
    // so settings() at start compares equal to UsbUpdateSettings{}.
    GroupBox9 = pairBox(page, QStringLiteral("1. Files present in both Player and USB flash drive"),
                        QRect(256, 152, 388, 76));
    // Both buttons of a pair share the group box as parent, and Qt radio buttons are exclusive
    // among siblings by default.
    RadioButton1 = radio(GroupBox9, QStringLiteral("Keep the files in Player unchanged"), QRect(280, 173, 321, 20),
                         false);
    RadioButton2 = radio(GroupBox9, QStringLiteral("Replace the files in Player by those in USB flash drive"),
                         QRect(280, 199, 351, 20), true);
    GroupBox10 = pairBox(page, QStringLiteral("2. Files present in Player only"), QRect(255, 240, 388, 76));
    RadioButton3 = radio(GroupBox10, QStringLiteral("Keep the files in Player unchanged"), QRect(280, 263, 309, 20),
                         false);
    RadioButton4 = radio(GroupBox10, QStringLiteral("Delete the files"), QRect(280, 289, 309, 20), true);
    GroupBox11 = pairBox(page, QStringLiteral("3. Files present in USB flash drive only"), QRect(255, 328, 388, 76));
    RadioButton5 = radio(GroupBox11, QStringLiteral("Copy the files from USB flash drive to Player"),
                         QRect(280, 349, 309, 20), true);
    RadioButton6 = radio(GroupBox11, QStringLiteral("Do nothing"), QRect(280, 375, 321, 20), false);

    getDatalogCheckBox = new QCheckBox(QStringLiteral("Get Datalog from Player"), page);
    setTextSize(getDatalogCheckBox, 12);
    getDatalogCheckBox->setChecked(true);
    place(page, getDatalogCheckBox, QRect(280, 110, 194, 30), kTopRight);

    usbApplyButton = pushButton(page, QStringLiteral("Apply"), QRect(562, 418, 80, 20));
    usbCancelButton = pushButton(page, QStringLiteral("Cancel"), QRect(471, 418, 80, 20));
    setButtons(usbApplyButton, usbCancelButton);
    // Apply starts enabled and Cancel disabled, so applied() is false until the first Apply.
    usbCancelButton->setEnabled(false);

    // Keyboard order of the tab: the three pairs, the check box, Apply, Cancel.
    QWidget::setTabOrder(RadioButton1, RadioButton2);
    QWidget::setTabOrder(RadioButton2, RadioButton3);
    QWidget::setTabOrder(RadioButton3, RadioButton4);
    QWidget::setTabOrder(RadioButton4, RadioButton5);
    QWidget::setTabOrder(RadioButton5, RadioButton6);
    QWidget::setTabOrder(RadioButton6, getDatalogCheckBox);
    QWidget::setTabOrder(getDatalogCheckBox, usbApplyButton);
    QWidget::setTabOrder(usbApplyButton, usbCancelButton);

    // Apply is the tab's default button: Return on the tab clicks it while it is enabled.
    makeDefaultButton(page, usbApplyButton);

    // Other parts of the window (the relayout, the deployment) find the controls by name.
    const std::pair<QObject *, const char *> names[] = {
        {Canvas2, "Canvas2"},           {Separator3, "Separator3"},     {StaticText3, "StaticText3"},
        {GroupBox9, "GroupBox9"},       {RadioButton1, "RadioButton1"}, {RadioButton2, "RadioButton2"},
        {GroupBox10, "GroupBox10"},     {RadioButton3, "RadioButton3"}, {RadioButton4, "RadioButton4"},
        {GroupBox11, "GroupBox11"},     {RadioButton5, "RadioButton5"}, {RadioButton6, "RadioButton6"},
        {getDatalogCheckBox, "getDatalogCheckBox"}, {usbApplyButton, "usbApplyButton"},
        {usbCancelButton, "usbCancelButton"},
    };
    for (const auto &[control, name] : names)
        control->setObjectName(QLatin1String(name));

    connect(usbApplyButton, &QPushButton::clicked, this, &UsbUpdateTab::usbApplyButton_Action);
    connect(usbCancelButton, &QPushButton::clicked, this, &UsbUpdateTab::usbCancelButton_Action);
    // The edit rule runs only when a click turns a button on. Clicking the button that is already
    // on records true in pressed, and its click does nothing. Clicking its partner records false,
    // and the click withdraws the queued files.
    for (QRadioButton *button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, RadioButton6}) {
        // pressed comes before the click changes the pair, for a mouse click, a key and click().
        connect(button, &QRadioButton::pressed, this, [this, button] { m_wasChecked = button->isChecked(); });
        connect(button, &QRadioButton::clicked, this, [this] {
            if (!m_wasChecked)
                reEditUSBupdateFile();
        });
    }
    // clicked fires on each operator toggle of the box, either way, but not on setChecked, so
    // setSettings never runs the edit rule.
    connect(getDatalogCheckBox, &QCheckBox::clicked, this, &UsbUpdateTab::reEditUSBupdateFile);
}

UsbUpdateSettings UsbUpdateTab::settings() const
{
    // Only the first button of each pair is read; the second is its opposite.
    UsbUpdateSettings s;
    s.RadioButton1 = RadioButton1->isChecked();
    s.RadioButton3 = RadioButton3->isChecked();
    s.RadioButton5 = RadioButton5->isChecked();
    s.getDatalogCheckBox = getDatalogCheckBox->isChecked();
    return s;
}

void UsbUpdateTab::setSettings(const UsbUpdateSettings &s)
{
    // Setting the button that is to be on clears the other of its pair.
    (s.RadioButton1 ? RadioButton1 : RadioButton2)->setChecked(true);
    (s.RadioButton3 ? RadioButton3 : RadioButton4)->setChecked(true);
    (s.RadioButton5 ? RadioButton5 : RadioButton6)->setChecked(true);
    getDatalogCheckBox->setChecked(s.getDatalogCheckBox);
}

void UsbUpdateTab::usbApplyButton_Action()
{
    // The queue receives GETLOG.INI only when the box is checked at this moment.
    applyUSBupdateSettings(*m_queue, getDatalogCheckBox->isChecked());
    // With project settings held, every field, the datalog box included, is compared, so any
    // difference counts as apart from the project. Without them, nullopt tells showApplied that no
    // project file keeps these settings.
    showApplied(m_projectSettings ? std::optional(settings() == *m_projectSettings) : std::nullopt);
}

void UsbUpdateTab::usbCancelButton_Action()
{
    cancelUSBupdateSettings(*m_queue);
    showWithdrawn();
}

void UsbUpdateTab::reEditUSBupdateFile()
{
    // The marlow2:: prefix is needed because this member's name hides the free function of the
    // same name.
    if (!marlow2::reEditUSBupdateFile(applied(), *m_queue))
        return;
    showWithdrawn();
}

DocumentWrite UsbUpdateTab::usbUpdateFileWrite(const QString &path) const
{
    // The report lambda captures the page, not the tab.
    QWidget *page = m_page;
    // The settings are captured now, so edits made before the write runs do not change what is
    // written.
    return { [path, s = settings()] { return marlow2::saveUSBupdateFile(path, s); },
        [page](const ConfigWriteResult &result) { showFailure(page, result); } };
}

DocumentWrite UsbUpdateTab::getlogFileWrite(const QString &path) const
{
    QWidget *page = m_page;
    // The check box state is fixed when the write is built; unchecked, the write deletes
    // GETLOG.INI instead.
    return { [path, asked = getDatalogCheckBox->isChecked()] { return marlow2::saveGetlogFile(path, asked); },
        [page](const ConfigWriteResult &result) { showFailure(page, result); } };
}

void UsbUpdateTab::openUSBupdateFile(const QString &folderPath)
{
    // The current controls go in as the fallback, so choices the folder does not decide keep their
    // on-screen values.
    setSettings(marlow2::openUSBupdateFile(folderPath, settings()));
}

void UsbUpdateTab::readOptions(const Options &options)
{
    // The options file holds all six buttons; a pair is decided by its first button, so a
    // damaged file can never leave both buttons of a pair on or both off.
    UsbUpdateSettings s;
    s.RadioButton1 = options.RadioButton1;
    s.RadioButton3 = options.RadioButton3;
    s.RadioButton5 = options.RadioButton5;
    s.getDatalogCheckBox = options.getDatalogCheckBox;
    setSettings(s);
}

void UsbUpdateTab::writeOptions(Options &options) const
{
    options.getDatalogCheckBox = getDatalogCheckBox->isChecked();
    options.RadioButton1 = RadioButton1->isChecked();
    // The second buttons are stored from the controls themselves, though readOptions never reads
    // them back.
    options.RadioButton2 = RadioButton2->isChecked();
    options.RadioButton3 = RadioButton3->isChecked();
    options.RadioButton4 = RadioButton4->isChecked();
    options.RadioButton5 = RadioButton5->isChecked();
    options.RadioButton6 = RadioButton6->isChecked();
}

} // namespace marlow2
