/*
 * Builds and runs the sleep-button dialog. fill() seeds the count radios and the count field from
 * the playlist's count text. The count handlers rebuild the button list through
 * loadNoOfSleepButton, which takes its rows from m_functions. Selecting a row runs
 * pushButtonListbox_Change, which sets the function radios and the track pop-up from that row's
 * hidden Function cell; the operator's choices write back into that cell through storeFunction.
 * Only okPushButton_Action copies the cells into m_functions and sets m_countText, and the series
 * restrictions are applied on every show and activation.
 */
#include "controls/sleepbuttonbox.h"

#include "controls/controlcolumns.h"
#include "controls/controlwidgets.h"
#include "controls/pushbuttons.h"
#include "controls/sleepbuttons.h"
#include "core/textnumber.h"
#include "ui/anchors.h"
#include "ui/digitmask.h"
#include "ui/listbox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace marlow2 {

namespace {

constexpr QSize kSize(357, 350);

} // namespace

SleepButtonBox::SleepButtonBox(const Input &input, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_choices(input.choices)
    , m_functions(input.functions)
{
    setObjectName(QStringLiteral("sleepButtonBox"));
    setWindowTitle(QStringLiteral("Sleep Button definition - Marlow 2"));
    setFixedSize(kSize);
    setModal(true);
    build();
    fill(input);
}

void SleepButtonBox::build()
{
    Anchors *window = Anchors::attach(this, kSize);

    b8RadioButton = new QRadioButton(QStringLiteral("8 buttons"));
    b8RadioButton->setObjectName(QStringLiteral("b8RadioButton"));
    window->place(b8RadioButton, QRect(13, 11, 83, 20));
    b16RadioButton = new QRadioButton(QStringLiteral("16 buttons"));
    b16RadioButton->setObjectName(QStringLiteral("b16RadioButton"));
    window->place(b16RadioButton, QRect(101, 11, 90, 20));
    userDifRadioButton = new QRadioButton(QStringLiteral("User defined"));
    userDifRadioButton->setObjectName(QStringLiteral("userDifRadioButton"));
    window->place(userDifRadioButton, QRect(198, 11, 101, 20));
    m_countGroup = new QButtonGroup(this);
    m_countGroup->addButton(b8RadioButton);
    m_countGroup->addButton(b16RadioButton);
    m_countGroup->addButton(userDifRadioButton);
    // b8 is checked here, before any toggled connection exists, so no handler runs during build
    // and the list stays empty until fill().
    b8RadioButton->setChecked(true);

    // The field starts at "32" and disabled; only the User defined radio enables it.
    userTextField = digitField(QStringLiteral("32"), 2);
    userTextField->setObjectName(QStringLiteral("userTextField"));
    userTextField->setEnabled(false);
    window->place(userTextField, QRect(306, 11, 38, 22));

    GroupBox1 = placedGroupBox(window, QStringLiteral("Device Function"), QRect(7, 36, 343, 300), false);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Anchors *group = Anchors::of(GroupBox1);

    pushButtonListbox = new ListBox(2);
    pushButtonListbox->setObjectName(QStringLiteral("pushButtonListbox"));
    pushButtonListbox->setColumnWidths(QStringLiteral("100%"));
    // Only the label column is visible; the hidden Function column holds each row's function code
    // as text, which the function controls read and write.
    pushButtonListbox->setColumnHidden(SleepButtonColumn::Function, true);
    pushButtonListbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    group->place(pushButtonListbox, QRect(19, 65, 140, 259));

    nofunctionRadioButton = new QRadioButton(QStringLiteral("No function"));
    nofunctionRadioButton->setObjectName(QStringLiteral("nofunctionRadioButton"));
    group->place(nofunctionRadioButton, QRect(198, 65, 100, 20));
    jumpToRadioButton = new QRadioButton(QStringLiteral("Jump to"));
    jumpToRadioButton->setObjectName(QStringLiteral("jumpToRadioButton"));
    group->place(jumpToRadioButton, QRect(198, 97, 100, 20));
    m_functionGroup = new QButtonGroup(this);
    m_functionGroup->addButton(nofunctionRadioButton);
    m_functionGroup->addButton(jumpToRadioButton);
    // No function is the starting choice, and the function controls stay disabled until a row is
    // selected.
    nofunctionRadioButton->setChecked(true);
    nofunctionRadioButton->setEnabled(false);
    jumpToRadioButton->setEnabled(false);

    jumpToPopupMenu = new QComboBox;
    jumpToPopupMenu->setObjectName(QStringLiteral("jumpToPopupMenu"));
    jumpToPopupMenu->setEnabled(false);
    group->place(jumpToPopupMenu, QRect(168, 129, 172, 20));

    cancelPushButton = new QPushButton(QStringLiteral("Cancel"));
    cancelPushButton->setObjectName(QStringLiteral("cancelPushButton"));
    cancelPushButton->setAutoDefault(false);
    group->place(cancelPushButton, QRect(168, 304, 80, 20));
    okPushButton = new QPushButton(QStringLiteral("OK"));
    okPushButton->setObjectName(QStringLiteral("okPushButton"));
    okPushButton->setDefault(true);
    group->place(okPushButton, QRect(260, 304, 80, 20));

    // Program selections run the count radios' and the function radios' handlers too.
    connect(b8RadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            b8RadioButton_Action();
    });
    connect(b16RadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            b16RadioButton_Action();
    });
    connect(userDifRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            userDifRadioButton_Action();
    });
    connect(userTextField, &QLineEdit::textChanged, this, &SleepButtonBox::userTextField_TextChange);
    // What waited for the end of the typing (a count of zeros, "8" or "16") takes its rule.
    whenTypingFinished(userTextField, this, [this] { userTextField_TextChange(); });
    connect(
        pushButtonListbox, &ListBox::itemSelectionChanged, this, &SleepButtonBox::pushButtonListbox_Change);
    connect(nofunctionRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            nofunctionRadioButton_Action();
    });
    connect(jumpToRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            jumpToRadioButton_Action();
    });
    // clicked: the operator's choice, by mouse or by keyboard (space, arrow keys).
    connect(jumpToRadioButton, &QRadioButton::clicked, this, &SleepButtonBox::jumpToRadioButton_Chosen);
    // activated fires only on the operator's pick, not on setCurrentIndex, so showing a row's
    // track in pushButtonListbox_Change stores nothing.
    connect(jumpToPopupMenu, &QComboBox::activated, this, &SleepButtonBox::jumpToPopupMenu_Change);
    connect(okPushButton, &QPushButton::clicked, this, &SleepButtonBox::okPushButton_Action);
    connect(cancelPushButton, &QPushButton::clicked, this, &SleepButtonBox::cancelPushButton_Action);
}

void SleepButtonBox::fill(const Input &input)
{
    m_trackCount = int(input.trackNames.size());
    // A count from a playlist file can be anything: it is brought into 1..64 first, as
    // the count field would (a longer text would not even fit the field).
    QString countText = input.countText;
    const qint64 value = leadingInteger(countText);
    // Example: "100" exceeds kMaxSleepButtons and is replaced by the clamped maximum; "007" has
    // three characters and becomes "7".
    if (value > kMaxSleepButtons || countText.size() > 2)
        countText = QString::number(sleepButtonCountForUse(value));

    // Rows are loaded for the count right away; the radio selected below may load them again.
    loadNoOfSleepButton(int(leadingInteger(countText)));
    if (countText == u"8") {
        // b8 is already checked from build(), so setChecked emits no toggled and its handler has
        // to be called directly.
        b8RadioButton->setChecked(true);
        b8RadioButton_Action();
    } else if (countText == u"16") {
        // b16 was unchecked, so this toggles and b16RadioButton_Action loads 16 rows.
        b16RadioButton->setChecked(true);
    } else {
        // The toggle runs userDifRadioButton_Action, which enables the field and loads rows for
        // its current text.
        userDifRadioButton->setChecked(true);
        // setText with an unchanged text emits no textChanged, so the rule is run directly here;
        // otherwise setText triggers it.
        if (userTextField->text() == countText)
            userTextField_TextChange();
        else
            userTextField->setText(countText);
    }
    // Without tracks the pop-up stays empty, and both paths that store a track number skip
    // themselves through their m_trackCount check.
    if (m_trackCount > 0) {
        jumpToPopupMenu->clear();
        for (int i = 0; i < m_trackCount; ++i)
            jumpToPopupMenu->addItem(
                QStringLiteral("(") + QString::number(i + 1) + QStringLiteral(") ") + input.trackNames.at(i));
    }
}

int SleepButtonBox::selectedRow() const
{
    // A negative index means that no row is selected; callers test row >= 0.
    return pushButtonListbox->listIndex();
}

void SleepButtonBox::storeFunction(const QString &text)
{
    const int row = selectedRow();
    if (row >= 0)
        pushButtonListbox->setCell(row, SleepButtonColumn::Function, text);
}

void SleepButtonBox::loadNoOfSleepButton(int count)
{
    // Rows come from m_functions, which only OK updates, so choices made in the list before a
    // count change are replaced by the stored values or by the unset default.
    pushButtonListbox->deleteAllRows();
    const QStringList texts = sleepButtonFunctions(m_functions, count);
    for (int i = 0; i < texts.size(); ++i)
        pushButtonListbox->addRow({ QStringLiteral("Push button #") + QString::number(i + 1), texts.at(i) });
    // Refreshes the function controls for whatever row is selected after the rebuild.
    pushButtonListbox_Change();
}

// ---- handlers ----

void SleepButtonBox::b8RadioButton_Action()
{
    loadNoOfSleepButton(8);
    disableCountField(userTextField, b8RadioButton);
}

void SleepButtonBox::b16RadioButton_Action()
{
    loadNoOfSleepButton(16);
    disableCountField(userTextField, b16RadioButton);
}

void SleepButtonBox::userDifRadioButton_Action()
{
    userTextField->setEnabled(true);
    // Loads rows for the field's current text, for example 32 buttons for the initial "32".
    loadNoOfSleepButton(int(leadingInteger(userTextField->text())));
}

void SleepButtonBox::userTextField_TextChange()
{
    const QString typed = userTextField->text();
    // Example: "0" gives rule.text "1" and count 1; "8" keeps its text and gives radio 8; a number
    // above the maximum is rewritten to the maximum.
    const SleepCountFieldRule rule = sleepCountFieldRule(typed);
    // A count of zeros the operator is still typing ("0" on the way to "08"), or an emptied
    // field, stays; so do "8" and "16", whose radio would disable the field under the
    // operator's typing and pass the focus on. The list holds the buttons the count gives
    // meanwhile; the rest of the rule waits for the end of the typing.
    if (typingInProgress(userTextField) && (isZeroNumber(typed, kSleepCountFieldDigits) || rule.radio != 0)) {
        // While typing, the field keeps "0", "8" or "16", and the list already shows rule.count
        // buttons (1 for zeros).
        loadNoOfSleepButton(rule.count);
        return;
    }
    if (rule.text != userTextField->text()) {
        userTextField->setText(rule.text); // runs this rule again on the new text
        return;
    }
    // Checking a count radio runs its handler, which reloads the list and disables the field; the
    // load below then repeats the same count.
    if (rule.radio == 8)
        b8RadioButton->setChecked(true);
    else if (rule.radio == 16)
        b16RadioButton->setChecked(true);
    loadNoOfSleepButton(rule.count);
}

void SleepButtonBox::pushButtonListbox_Change()
{
    const int row = selectedRow();
    if (row < 0) {
        // Nothing to show or to change.
        nofunctionRadioButton->setEnabled(false);
        jumpToRadioButton->setEnabled(false);
        jumpToPopupMenu->setEnabled(false);
        return;
    }
    nofunctionRadioButton->setEnabled(true);
    jumpToRadioButton->setEnabled(true);
    jumpToPopupMenu->setEnabled(true);
    // Jump to is checked first (its toggled handler only enables the pop-up and stores nothing),
    // so that checking No function below is a real toggle whose handler runs and disables the
    // pop-up again.
    if (jumpToRadioButton->isChecked())
        jumpToRadioButton_Action();
    else
        jumpToRadioButton->setChecked(true);
    const QString function = pushButtonListbox->cell(row, SleepButtonColumn::Function);
    // The stored value decides what is shown: No function when the cell holds kSleepNoFunction,
    // otherwise track number n selects pop-up item n - 1.
    if (function == QString::number(kSleepNoFunction)) {
        nofunctionRadioButton->setChecked(true);
    } else if (m_trackCount > 0 && pushButtonListbox->rowCount() > 0) {
        // A track beyond the playlist shows no item; its number stays stored.
        jumpToPopupMenu->setCurrentIndex(int(leadingInteger(function)) - 1);
    }
}

void SleepButtonBox::nofunctionRadioButton_Action()
{
    // Rewrites the selected row; when this runs from pushButtonListbox_Change the cell already
    // holds this value.
    storeFunction(QString::number(kSleepNoFunction));
    jumpToPopupMenu->setEnabled(false);
}

void SleepButtonBox::jumpToRadioButton_Action()
{
    jumpToPopupMenu->setEnabled(true);
}

void SleepButtonBox::jumpToRadioButton_Chosen()
{
    const int index = jumpToPopupMenu->currentIndex();
    // Example: pop-up item 2 is stored as "3". Nothing is written without tracks or without a
    // current item.
    if (m_trackCount > 0 && jumpToRadioButton->isChecked() && index >= 0)
        storeFunction(QString::number(index + 1));
}

void SleepButtonBox::jumpToPopupMenu_Change(int index)
{
    if (m_trackCount > 0 && jumpToPopupMenu->isEnabled() && index >= 0)
        storeFunction(QString::number(index + 1));
}

void SleepButtonBox::okPushButton_Action()
{
    // The count text comes from the checked radio, so text typed in the field is used only under
    // User defined.
    if (b8RadioButton->isChecked())
        m_countText = QStringLiteral("8");
    else if (b16RadioButton->isChecked())
        m_countText = QStringLiteral("16");
    else
        m_countText = userTextField->text();
    // storeToSleepButArray
    const int rows = pushButtonListbox->rowCount();
    // A shorter list is padded with 0 (unset) up to the shown rows; entries beyond the rows keep
    // their values.
    if (m_functions.size() < rows)
        m_functions.resize(rows, 0);
    for (int i = 0; i < rows; ++i)
        m_functions[i] = int(leadingInteger(pushButtonListbox->cell(i, SleepButtonColumn::Function)));
    done(Accepted);
}

void SleepButtonBox::cancelPushButton_Action()
{
    done(Rejected);
}

void SleepButtonBox::Event_Activate()
{
    // Radios are only disabled here and never enabled again, so running this on every activation
    // changes nothing after the first run.
    if (!m_choices.buttons16)
        b16RadioButton->setEnabled(false);
    if (!m_choices.userDefined)
        userDifRadioButton->setEnabled(false);
}

void SleepButtonBox::reject() { }

void SleepButtonBox::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Applies the restrictions whenever the dialog gains activation, as well as on show.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void SleepButtonBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Event_Activate();
}

} // namespace marlow2
