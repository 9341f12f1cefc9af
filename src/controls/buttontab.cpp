/*
 * Builds the Button tab's controls on a tab page and connects the operator's clicks, typing and
 * pop-up choices to handlers that rewrite the push-button column of the selected rows in the
 * host's track list. Each writing handler changes the count or the button codes, writes the
 * resulting setting text into every selected track row, then calls markChanged. Showing goes the
 * other way: getButtonSetting refills the button list from the current track's cell and ends in
 * buttonListbox_Change, which brings the function group in line with the current button.
 * m_keepCountField is set only around one getButtonSetting call in userDfTextField_KeyUp, so a
 * refill during typing leaves the count field as typed.
 */
#include "controls/buttontab.h"

#include "controls/controlcolumns.h"
#include "controls/controlwidgets.h"
#include "core/textnumber.h"
#include "playlist/playlistcolumns.h"
#include "ui/digitmask.h"
#include "ui/listbox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace marlow2 {

namespace {

// Creates an unparented radio with the caption and text size; build places each one through an
// Anchors object.
QRadioButton *radio(const QString &caption, int textSize)
{
    auto *button = new QRadioButton(caption);
    setTextSize(button, textSize);
    return button;
}

} // namespace

// build must run first: connectHandlers connects to the control pointers that build fills in.
ButtonTab::ButtonTab(QWidget *tabPage, CodeTabsHost host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    build(tabPage);
    connectHandlers();
}

// Every control that edits is created disabled; enableBySelection turns on the list and count
// radios, and buttonListbox_Change turns on the function group.
void ButtonTab::build(QWidget *tabPage)
{
    Anchors *tab = Anchors::of(tabPage);
    Q_ASSERT(tab);

    // Two columns, the caption and the button's code; the code column is hidden and read back by
    // addButtonSetting and buttonListbox_Change. Multiple selection lets one code go into several
    // buttons at once.
    buttonListbox = new ListBox(2);
    buttonListbox->setObjectName(QStringLiteral("buttonListbox"));
    setTextSize(buttonListbox, 11);
    buttonListbox->setColumnWidths(QStringLiteral("100%"));
    buttonListbox->setColumnHidden(ButtonListColumn::Code, true);
    buttonListbox->setMultipleSelection(true);
    buttonListbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    buttonListbox->setEnabled(false);
    tab->place(buttonListbox, QRect(25, 446, 140, 115));

    b8RdButton = radio(QStringLiteral("8 buttons"), 11);
    b8RdButton->setObjectName(QStringLiteral("b8RdButton"));
    tab->place(b8RdButton, QRect(177, 444, 76, 20));
    b16RdButton = radio(QStringLiteral("16 buttons"), 11);
    b16RdButton->setObjectName(QStringLiteral("b16RdButton"));
    tab->place(b16RdButton, QRect(177, 465, 84, 20));
    userDifRdButton = radio(QStringLiteral("User defined"), 11);
    userDifRdButton->setObjectName(QStringLiteral("userDifRdButton"));
    tab->place(userDifRdButton, QRect(280, 465, 92, 20));

    // Two digits, starting at "32"; reset puts "32" back.
    userDfTextField = digitField(QStringLiteral("32"), 2);
    userDfTextField->setObjectName(QStringLiteral("userDfTextField"));
    userDfTextField->setEnabled(false);
    tab->place(userDfTextField, QRect(375, 463, 38, 22));

    noneRdButton = radio(QStringLiteral("None"), 11);
    noneRdButton->setObjectName(QStringLiteral("noneRdButton"));
    tab->place(noneRdButton, QRect(280, 444, 76, 20));

    // The group makes the four count radios exclusive of each other; reset reaches them through
    // it.
    m_countGroup = new QButtonGroup(this);
    for (QRadioButton *button : { b8RdButton, b16RdButton, userDifRdButton, noneRdButton }) {
        m_countGroup->addButton(button);
        button->setEnabled(false);
    }

    buttonGroupBox = placedGroupBox(tab, QStringLiteral("Device Function"), QRect(171, 484, 242, 77), true);
    buttonGroupBox->setObjectName(QStringLiteral("buttonGroupBox"));
    Anchors *group = Anchors::of(buttonGroupBox);

    noFunctionRdButton = radio(QStringLiteral("No function"), 12);
    noFunctionRdButton->setObjectName(QStringLiteral("noFunctionRdButton"));
    group->place(noFunctionRdButton, QRect(177, 507, 94, 20));
    playerModeRdButton = radio(QStringLiteral("Player mode"), 12);
    playerModeRdButton->setObjectName(QStringLiteral("playerModeRdButton"));
    group->place(playerModeRdButton, QRect(177, 534, 100, 20));
    playTrackRdButton = radio(QStringLiteral("Play track"), 12);
    playTrackRdButton->setObjectName(QStringLiteral("playTrackRdButton"));
    // In line with the pop-up under it, so that the caption shows whole before the field.
    group->place(playTrackRdButton, QRect(274, 507, 83, 20));

    // The three function radios form their own exclusive group, apart from the count radios.
    m_functionGroup = new QButtonGroup(this);
    for (QRadioButton *button : { noFunctionRdButton, playerModeRdButton, playTrackRdButton }) {
        m_functionGroup->addButton(button);
        button->setEnabled(false);
    }

    // Four digits, starting at track "1"; reset puts "1" back.
    playTrackTextField = digitField(QStringLiteral("1"), 4);
    playTrackTextField->setObjectName(QStringLiteral("playTrackTextField"));
    setBoldText(playTrackTextField, false);
    playTrackTextField->setEnabled(false);
    group->place(playTrackTextField, QRect(361, 507, 44, 22));

    // Item i of the pop-up is player mode i: playerModeCode(i) gives its code and playerModeIndex
    // maps a code back to i.
    playerModeComboBox = new QComboBox;
    playerModeComboBox->setObjectName(QStringLiteral("playerModeComboBox"));
    setBoldText(playerModeComboBox, false);
    for (int i = 0; i < kPlayerModeCount; ++i)
        playerModeComboBox->addItem(playerModeItem(i));
    playerModeComboBox->setCurrentIndex(0);
    playerModeComboBox->setEnabled(false);
    group->place(playerModeComboBox, QRect(274, 534, 131, 20));

    // Keyboard focus in the order of the layout.
    QWidget::setTabOrder(buttonListbox, b8RdButton);
    QWidget::setTabOrder(b8RdButton, b16RdButton);
    QWidget::setTabOrder(b16RdButton, userDifRdButton);
    QWidget::setTabOrder(userDifRdButton, userDfTextField);
    QWidget::setTabOrder(userDfTextField, noneRdButton);
    QWidget::setTabOrder(noneRdButton, noFunctionRdButton);
    QWidget::setTabOrder(noFunctionRdButton, playTrackRdButton);
    QWidget::setTabOrder(playTrackRdButton, playerModeRdButton);
    QWidget::setTabOrder(playerModeRdButton, playerModeComboBox);
    QWidget::setTabOrder(playerModeComboBox, playTrackTextField);
}

void ButtonTab::connectHandlers()
{
    // clicked, textEdited and activated come only from the operator.
    connect(b8RdButton, &QRadioButton::clicked, this,
        [this] { countRadio_MouseDown(ButtonCountRadio::Buttons8); });
    connect(b16RdButton, &QRadioButton::clicked, this,
        [this] { countRadio_MouseDown(ButtonCountRadio::Buttons16); });
    connect(userDifRdButton, &QRadioButton::clicked, this,
        [this] { countRadio_MouseDown(ButtonCountRadio::UserDefined); });
    connect(
        noneRdButton, &QRadioButton::clicked, this, [this] { countRadio_MouseDown(ButtonCountRadio::None); });
    connect(userDfTextField, &QLineEdit::textEdited, this, &ButtonTab::userDfTextField_KeyUp);
    whenTypingFinished(userDfTextField, this, [this] { userDfTextField_TypingFinished(); });
    connect(buttonListbox, &ListBox::itemSelectionChanged, this, &ButtonTab::buttonListbox_Change);
    connect(noFunctionRdButton, &QRadioButton::clicked, this, &ButtonTab::noFunctionRdButton_MouseDown);
    connect(playerModeRdButton, &QRadioButton::clicked, this, &ButtonTab::playerModeRdButton_MouseDown);
    connect(playTrackRdButton, &QRadioButton::clicked, this, &ButtonTab::playTrackRdButton_MouseDown);
    connect(playTrackTextField, &QLineEdit::textEdited, this, &ButtonTab::playTrackTextField_KeyUp);
    // A track number left at zeros, or empty, shows the track it gave the buttons once the
    // typing ends.
    whenTypingFinished(playTrackTextField, this, [this] {
        if (isZeroNumber(playTrackTextField->text(), kPlayTrackFieldDigits))
            playTrackTextField->setText(QStringLiteral("1"));
    });
    // activated, not currentIndexChanged, so the setCurrentIndex in buttonListbox_Change does not
    // write a code back.
    connect(playerModeComboBox, &QComboBox::activated, this, &ButtonTab::playerModeComboBox_Change);
}

// UserDefined, and any value outside the four cases, fall through to the user-defined radio.
QRadioButton *ButtonTab::countRadio(ButtonCountRadio radio) const
{
    switch (radio) {
    case ButtonCountRadio::None:
        return noneRdButton;
    case ButtonCountRadio::Buttons8:
        return b8RdButton;
    case ButtonCountRadio::Buttons16:
        return b16RdButton;
    case ButtonCountRadio::UserDefined:
        break;
    }
    return userDifRdButton;
}

// Zero when the host has no track list, including after that list is destroyed.
int ButtonTab::trackCount() const
{
    return m_host.trackListbox ? m_host.trackListbox->rowCount() : 0;
}

// ---- methods ----

void ButtonTab::loadNoOfButton(int count)
{
    ListBox *tracks = m_host.trackListbox;
    if (!tracks)
        return;
    // The setting text is built once and the same text goes into the push-button column of every
    // selected row.
    const QString setting = defaultButtonSetting(count);
    for (int row = 0; row < tracks->rowCount(); ++row) {
        if (tracks->selected(row))
            tracks->setCell(row, TrackListColumn::PushButtons, setting);
    }
}

void ButtonTab::getButtonSetting()
{
    // The list is emptied first, so it shows nothing when no track is shown.
    buttonListbox->deleteAllRows();
    ListBox *tracks = m_host.trackListbox;
    // Only the track list's current row is shown, and only while that row is selected; otherwise
    // the list stays empty.
    const int row = tracks ? tracks->listIndex() : -1;
    if (row >= 0 && tracks->selected(row)) {
        const QString text = tracks->cell(row, TrackListColumn::PushButtons);
        // An empty push-button cell is shown as "None".
        if (text.isEmpty()) {
            noneRdButton->setChecked(true);
            if (!m_keepCountField)
                disableCountField(userDfTextField, noneRdButton);
        } else {
            // The parsed count picks the radio; with m_keepCountField clear, only a user-defined
            // count puts the number into the field and enables it, and any other count disables
            // the field.
            const ButtonSetting setting = parseButtonSetting(text);
            const ButtonCountRadio shown = buttonCountRadio(setting.count);
            countRadio(shown)->setChecked(true);
            // While the count is typed, the field is the operator's.
            if (!m_keepCountField && shown == ButtonCountRadio::UserDefined) {
                userDfTextField->setEnabled(true);
                userDfTextField->setText(QString::number(setting.count));
                userDfTextField->end(false);
            } else if (!m_keepCountField) {
                disableCountField(userDfTextField, countRadio(shown));
            }
            // One row per button, numbered from 1. A setting with fewer codes than its count shows
            // empty codes for the rest: count 3 with codes ["A,"] gives #1 "A,", #2 and #3 empty.
            for (int k = 1; k <= setting.count; ++k)
                buttonListbox->addRow(
                    { QStringLiteral("Push button #") + QString::number(k), setting.codes.value(k - 1) });
        }
    }
    // No button is selected after the refill: the group shows nothing to edit.
    buttonListbox_Change();
}

void ButtonTab::addButtonSetting(const QString &code)
{
    // The codes list takes every row in order, selected or not, so the track gets the whole button
    // list. With three rows holding P, Q, R and row 1 selected, code X gives [P, X, R].
    const int n = buttonListbox->rowCount();
    QStringList codes;
    codes.reserve(n);
    for (int j = 0; j < n; ++j) {
        if (buttonListbox->selected(j))
            buttonListbox->setCell(j, ButtonListColumn::Code, code);
        codes.append(buttonListbox->cell(j, ButtonListColumn::Code));
    }
    // Every selected track gets that same setting text, so several selected tracks all end up with
    // the buttons shown here.
    if (ListBox *tracks = m_host.trackListbox) {
        const QString setting = buttonSettingText(codes);
        for (int row = 0; row < tracks->rowCount(); ++row) {
            if (tracks->selected(row))
                tracks->setCell(row, TrackListColumn::PushButtons, setting);
        }
    }
    // The change is marked even when there is no track list.
    m_host.markChanged();
}

void ButtonTab::enableBySelection(bool trackSelected)
{
    const ButtonCountChoices choices = m_host.choices();
    buttonListbox->setEnabled(trackSelected);
    noneRdButton->setEnabled(trackSelected);
    b8RdButton->setEnabled(trackSelected);
    // 8 buttons and None need only a selected track; 16 and user-defined also need the series'
    // count choices.
    b16RdButton->setEnabled(trackSelected && choices.buttons16);
    userDifRdButton->setEnabled(trackSelected && choices.userDefined);
}

// Puts the tab back to its built state: count radios disabled and unchecked, fields at "32" and
// "1", the first player mode, the function box disabled and the list empty.
void ButtonTab::reset()
{
    for (QAbstractButton *button : m_countGroup->buttons())
        button->setEnabled(false);
    uncheckAll(m_countGroup);
    userDfTextField->setEnabled(false);
    userDfTextField->setText(QStringLiteral("32"));
    uncheckAll(m_functionGroup);
    playTrackTextField->setText(QStringLiteral("1"));
    playerModeComboBox->setCurrentIndex(0);
    buttonGroupBox->setEnabled(false);
    buttonListbox->deleteAllRows();
}

void ButtonTab::trackRemoved()
{
    buttonListbox->deleteAllRows();
    // Run after emptying the list, so that the function group follows the empty list.
    buttonListbox_Change();
}

// ---- handlers ----

void ButtonTab::countRadio_MouseDown(ButtonCountRadio radio)
{
    // The user-defined radio applies the field's current text as the count; the clamp to 1..64 is
    // done on the 64-bit value before the int cast, so a field showing "80" from a file gives the
    // tracks 64.
    if (radio == ButtonCountRadio::UserDefined) {
        userDfTextField->setEnabled(true);
        // The field keeps 1 to 64 as typed; a count shown from a playlist file may be larger.
        loadNoOfButton(int(std::clamp<qint64>(leadingInteger(userDfTextField->text()), 1, 64)));
    } else {
        // 8 and 16 give those counts, None gives 0; the count field is disabled for all three.
        loadNoOfButton(radio == ButtonCountRadio::Buttons8 ? 8
                : radio == ButtonCountRadio::Buttons16     ? 16
                                                           : 0);
        userDfTextField->setEnabled(false);
    }
    // The list is refilled from what was just written to the tracks, then the change is marked.
    getButtonSetting();
    m_host.markChanged();
}

void ButtonTab::userDfTextField_KeyUp()
{
    const QString typed = userDfTextField->text();
    const UserCountFieldRule rule = userCountFieldRule(typed);
    // The selected tracks get the typed count at once. Of the field's own rule only the cap
    // at 64 acts at once: a count of zeros ("0" on the way to "08") and "8" or "16", which
    // put back "32" and disable the field, wait for the end of the typing, so that the
    // field keeps what is typed and the focus (a field disabled under the operator's typing
    // would pass the focus on, and the Return that ends the typing with it).
    if (!rule.fieldDisabled && !isZeroNumber(typed, kCountFieldDigits) && rule.text != typed)
        userDfTextField->setText(rule.text);
    // The selected tracks get the rule's count on every edit, before the typing ends.
    loadNoOfButton(rule.count);
    // Set only around this refill, so the field keeps its text and focus; cleared right after, so
    // later refills again update the field from the track.
    m_keepCountField = true;
    getButtonSetting();
    m_keepCountField = false;
    m_host.markChanged();
}

void ButtonTab::userDfTextField_TypingFinished()
{
    // The rest of the rule: zeros show "1", "8" and "16" put back "32" and turn their radio
    // on; then the field shows the count as the track has it ("05" as "5", "08" under "8
    // buttons" with the field disabled). The tracks have the count already.
    const UserCountFieldRule rule = userCountFieldRule(userDfTextField->text());
    if (rule.text != userDfTextField->text())
        userDfTextField->setText(rule.text);
    // When the rule disables the field, its radio is checked first, then the field is disabled
    // alongside that radio.
    if (rule.fieldDisabled) {
        countRadio(rule.radio)->setChecked(true);
        disableCountField(userDfTextField, countRadio(rule.radio));
    }
    // Called with m_keepCountField clear, so the field now shows the track's count.
    getButtonSetting();
}

void ButtonTab::buttonListbox_Change()
{
    // The current button row; a negative index, no current button, turns the whole function group
    // off.
    const int s = buttonListbox->listIndex();
    const bool on = s >= 0;
    noFunctionRdButton->setEnabled(on);
    playTrackRdButton->setEnabled(on);
    playerModeRdButton->setEnabled(on);
    buttonGroupBox->setEnabled(on);
    // The track field and the pop-up are enabled only while their own radio is checked.
    playTrackTextField->setEnabled(on && playTrackRdButton->isChecked());
    playerModeComboBox->setEnabled(on && playerModeRdButton->isChecked());
    // With no tracks or no buttons, the group's enabling is set but the radios keep what they
    // showed.
    if (!on || trackCount() == 0 || buttonListbox->rowCount() == 0)
        return;
    const QString code = buttonListbox->cell(s, ButtonListColumn::Code);
    // A code matching a player mode selects that mode; kNoFunctionCode selects "No function"; any
    // other code is taken as a track number and shown in the track field. setChecked and setText
    // emit neither clicked nor textEdited, so nothing is written back.
    const int mode = playerModeIndex(code);
    if (mode >= 0) {
        playerModeRdButton->setChecked(true);
        playerModeComboBox->setCurrentIndex(mode);
        playerModeComboBox->setEnabled(true);
        playTrackTextField->setEnabled(false);
    } else if (code == kNoFunctionCode) {
        noFunctionRdButton->setChecked(true);
        playerModeComboBox->setEnabled(false);
        playTrackTextField->setEnabled(false);
    } else {
        playerModeComboBox->setEnabled(false);
        playTrackRdButton->setChecked(true);
        playTrackTextField->setText(code);
        playTrackTextField->setEnabled(true);
    }
}

void ButtonTab::noFunctionRdButton_MouseDown()
{
    playTrackTextField->setEnabled(false);
    playerModeComboBox->setEnabled(false);
    // Every selected button gets kNoFunctionCode.
    addButtonSetting(QString(kNoFunctionCode));
}

void ButtonTab::playerModeRdButton_MouseDown()
{
    playTrackTextField->setEnabled(false);
    playerModeComboBox->setEnabled(true);
    // The pop-up is enabled in any case, but the current mode's code is written only when the
    // track list has rows.
    if (trackCount() > 0)
        addButtonSetting(playerModeCode(playerModeComboBox->currentIndex()));
}

void ButtonTab::playTrackRdButton_MouseDown()
{
    playTrackTextField->setEnabled(true);
    playerModeComboBox->setEnabled(false);
    // The field's text is written as it stands, without passing through playTrackFieldRule.
    addButtonSetting(playTrackTextField->text());
}

void ButtonTab::playTrackTextField_KeyUp()
{
    const QString typed = playTrackTextField->text();
    // The rule's text depends on the number of tracks; the buttons get that text even while the
    // field still shows typed zeros.
    const QString text = playTrackFieldRule(typed, trackCount());
    // A track number of zeros the operator is still typing ("0" on the way to "07") stays
    // in the field; the buttons get track 1 meanwhile.
    if (text != typed
        && !(typingInProgress(playTrackTextField) && isZeroNumber(typed, kPlayTrackFieldDigits)))
        playTrackTextField->setText(text);
    addButtonSetting(text);
}

void ButtonTab::playerModeComboBox_Change(int index)
{
    // Writes only while the player-mode radio keeps the pop-up enabled and the track list has
    // rows.
    if (trackCount() > 0 && playerModeComboBox->isEnabled())
        addButtonSetting(playerModeCode(index));
}

} // namespace marlow2
