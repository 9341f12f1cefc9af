/*
 * Builds the VIRIZU Tool tab's controls and binds its fourteen sync fields to SyncSettings and to
 * the options records through one table of member pointers (kFields), so settings(),
 * setSettings(), readOptions(), writeOptions() and takeLateOption() are each a walk over that
 * table. Operator edits arrive by textEdited, which Qt emits for typing only and never for
 * setText, so texts set by the program never reach the edit rule. Interval fields pass through
 * intervalEdited before the edit rule, and fieldValue makes an interval of zeros still being typed
 * count as "1". Apply snapshots the fields, queues them, shows the path texts and reports whether
 * they match the project's files; Cancel withdraws them. virizuFileWrite shares one snapshot
 * between the writer and its completion.
 */
#include "playerconfig/virizutab.h"

#include "core/textnumber.h"
#include "playerconfig/settingstabs.h"
#include "playerconfig/tabcontrols.h"
#include "project/options.h"
#include "ui/dialogs.h"
#include "ui/digitmask.h"
#include "ui/octetfield.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace marlow2 {

using namespace tabcontrols;

namespace {

constexpr Locks kTopRight = Locks(LockTop) | LockRight;
constexpr Locks kTopLeftRight = Locks(LockLeft) | LockTop | LockRight;

// A field of the tab and the sync setting (and options record) it holds. The options
// file names its twelve records after the same fields.
struct SyncField
{
    // A pointer to a member of the tab rather than to a widget, so the one static table serves
    // whichever VirizuTab it is applied to (this->*field).
    QLineEdit *VirizuTab::*field;
    // The SyncSettings member that settings() fills from this field and setSettings() copies into
    // it.
    QString SyncSettings::*setting;
    QString Options::*option; // null: not stored in the options file
};

// The table's order is the order in which every loop below reads and sets the fields; the first
// twelve follow options records 10 to 21, and the last two have no option, so readOptions and
// writeOptions skip them while settings() and setSettings() carry all fourteen.
const std::array<SyncField, 14> kFields{{
    {&VirizuTab::txtSyncIntTime, &SyncSettings::txtSyncIntTime, &Options::txtSyncIntTime},
    {&VirizuTab::txtSyncContentIPName, &SyncSettings::txtSyncContentIPName, &Options::txtSyncContentIPName},
    {&VirizuTab::txtSyncContentPath, &SyncSettings::txtSyncContentPath, &Options::txtSyncContentPath},
    {&VirizuTab::txtSyncContentUserName, &SyncSettings::txtSyncContentUserName, &Options::txtSyncContentUserName},
    {&VirizuTab::txtSyncContentPassword, &SyncSettings::txtSyncContentPassword, &Options::txtSyncContentPassword},
    {&VirizuTab::txtSyncContentPortNo, &SyncSettings::txtSyncContentPortNo, &Options::txtSyncContentPortNo},
    {&VirizuTab::txtSyncDatalogTime, &SyncSettings::txtSyncDatalogTime, &Options::txtSyncDatalogTime},
    {&VirizuTab::txtSyncDatalogIPName, &SyncSettings::txtSyncDatalogIPName, &Options::txtSyncDatalogIPName},
    {&VirizuTab::txtSyncDatalogPath, &SyncSettings::txtSyncDatalogPath, &Options::txtSyncDatalogPath},
    {&VirizuTab::txtSyncDatalogUserName, &SyncSettings::txtSyncDatalogUserName, &Options::txtSyncDatalogUserName},
    {&VirizuTab::txtSyncDatalogUserPassword, &SyncSettings::txtSyncDatalogUserPassword,
     &Options::txtSyncDatalogUserPassword},
    {&VirizuTab::txtSyncDatalogPortNo, &SyncSettings::txtSyncDatalogPortNo, &Options::txtSyncDatalogPortNo},
    {&VirizuTab::txtSyncIncFile, &SyncSettings::txtSyncIncFile, nullptr},
    {&VirizuTab::txtSyncExcFile, &SyncSettings::txtSyncExcFile, nullptr},
}};

QLabel *label(QWidget *parent, const QString &text, const QRect &geometry)
{
    return staticText(parent, text, geometry, LockTopLeft, 12);
}

// Interval and port fields: the digit mask allows at most kSyncNumberDigits (5) digits, so the
// interval rule only ever sees texts up to "99999".
QLineEdit *numberField(QWidget *parent, const QString &text, const QRect &geometry)
{
    QLineEdit *field = textField(parent, text, geometry, LockTopLeft);
    setDigitMask(field, kSyncNumberDigits);
    field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return field;
}

// User names and passwords are limited to kSyncCredentialMaxLength (63) characters; password
// fields echo masked characters, but their text is read in full by settings().
QLineEdit *credentialField(QWidget *parent, const QRect &geometry, bool password)
{
    QLineEdit *field = textField(parent, QString(), geometry, LockTopLeft);
    setTypingLimit(field, kSyncCredentialMaxLength);
    if (password)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

// Path fields turn off the macOS focus ring only; their "/" normalisation happens on Apply and on
// writing, never here.
QLineEdit *pathField(QWidget *parent, const QString &text, const QRect &geometry)
{
    QLineEdit *field = textField(parent, text, geometry, LockTopLeft);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    return field;
}

// The include and exclude fields are read-only and hidden, so only setSettings (from a read
// VIRIZU.INI) changes them, and settings() passes their text on to the writer.
QLineEdit *hiddenField(QWidget *page, const QRect &geometry)
{
    QLineEdit *field = textField(page, QString(), geometry, LockTopLeft);
    field->setReadOnly(true);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->hide();
    return field;
}

// Each octet field is 30 by 22 and starts hidden; the two rows of four are linked into addresses
// once they are all made.
OctetField *octet(QWidget *page, int left, int top)
{
    auto *field = new OctetField(page);
    place(page, field, QRect(left, top, 30, 22), LockTopLeft);
    field->hide();
    return field;
}

QLabel *dot(QWidget *page, int left, int top)
{
    QLabel *text = staticText(page, QStringLiteral("."), QRect(left, top, 6, 20), LockTopLeft, 15, true);
    text->hide();
    return text;
}

QPushButton *pushButton(QWidget *parent, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    setTextSize(button, 12);
    place(parent, button, geometry, LockTopLeft);
    return button;
}

} // namespace

VirizuTab::VirizuTab(QWidget *page, IniFileQueue *queue, QObject *parent)
    : ApplyCancelTab(queue, parent)
    , m_page(page)
{
    Separator4 = separator(page, QRect(33, 95, 831, 4), kTopLeftRight);
    Canvas3 = canvas(page, QStringLiteral("virizu.png"), QRect(614, 50, 250, 48), kTopRight);
    StaticText4 = staticText(page, QStringLiteral("VIRIZU.INI options:"), QRect(33, 73, 240, 20), LockTopLeft, 16,
                             true);

    // The same rectangle is given to place() and to Anchors::attach, so the group's recorded size
    // and origin agree with where it is put.
    const QRect groupGeometry(272, 110, 356, 448);
    virizuGroupBox = new QGroupBox(page);
    place(page, virizuGroupBox, groupGeometry, kTopRight);
    Anchors::attach(virizuGroupBox, groupGeometry.size(), groupGeometry.topLeft());
    QWidget *group = virizuGroupBox;

    // The group's children are given in window coordinates, as the header says Anchors place them:
    // Apply's left edge 532 lies within the group's span of 272 to 628.
    virizuApplyButton = pushButton(group, QStringLiteral("Apply"), QRect(532, 515, 80, 20));
    virizuCancelButton = pushButton(group, QStringLiteral("Cancel"), QRect(442, 515, 80, 20));
    // The base class takes the pair; per the header, a disabled Apply is the only record that the
    // settings are applied.
    setButtons(virizuApplyButton, virizuCancelButton);
    // Nothing is applied yet at start, so there is nothing for Cancel to withdraw.
    virizuCancelButton->setEnabled(false);
    // These start texts ("1818", "60", "/datalog/", "/media/") are what takeLateOption compares
    // against: a late stored value replaces a field only while it still shows its start text.
    txtSyncDatalogPortNo = numberField(group, QStringLiteral("1818"), QRect(465, 481, 147, 22));
    StaticText18 = label(group, QStringLiteral("12. VIRIZU Datalog Port No:"), QRect(288, 482, 169, 20));
    txtSyncDatalogUserPassword = credentialField(group, QRect(476, 455, 136, 22), true);
    StaticText17 = label(group, QStringLiteral("11. VIRIZU Datalog Password:"), QRect(288, 456, 191, 20));
    txtSyncDatalogUserName = credentialField(group, QRect(520, 429, 92, 22), false);
    StaticText16 = label(group, QStringLiteral("10. VIRIZU Datalog Server Username:"), QRect(288, 430, 231, 20));
    StaticText15 = label(group, QStringLiteral("9. VIRIZU Datalog Server Path:"), QRect(288, 404, 200, 20));
    txtSyncDatalogPath = pathField(group, QStringLiteral("/datalog/"), QRect(478, 404, 134, 22));
    StaticText14 = label(group, QStringLiteral("8. VIRIZU Datalog Server IP / Host Name:"), QRect(287, 357, 253, 20));
    txtSyncDatalogTime = numberField(group, QStringLiteral("60"), QRect(552, 332, 60, 22));
    StaticText13 = label(group, QStringLiteral("7. VIRIZU Datalog Interval Time In Minute:"), QRect(288, 332, 262, 20));
    txtSyncContentPortNo = numberField(group, QStringLiteral("1818"), QRect(465, 277, 148, 22));
    StaticText12 = label(group, QStringLiteral("6. VIRIZU Content Port No:"), QRect(288, 279, 169, 20));
    txtSyncContentPassword = credentialField(group, QRect(470, 252, 143, 22), true);
    StaticText11 = label(group, QStringLiteral("5. VIRIZU Content Password:"), QRect(288, 252, 185, 20));
    txtSyncContentUserName = credentialField(group, QRect(518, 227, 95, 22), false);
    StaticText10 = label(group, QStringLiteral("4. VIRIZU Content Server Username:"), QRect(288, 228, 225, 20));
    txtSyncContentPath = pathField(group, QStringLiteral("/media/"), QRect(480, 202, 133, 22));
    StaticText9 = label(group, QStringLiteral("3. VIRIZU Content Server Path:"), QRect(288, 203, 185, 20));
    StaticText8 = label(group, QStringLiteral("2. VIRIZU Content Server IP / Host Name:"), QRect(288, 155, 262, 20));
    txtSyncIntTime = numberField(group, QStringLiteral("60"), QRect(502, 129, 111, 22));
    StaticText5 = label(group, QStringLiteral("1. VIRIZU Interval Time In Minute:"), QRect(288, 130, 217, 20));
    Separator19 = separator(group, QRect(287, 313, 325, 4), LockTopLeft);
    txtSyncContentIPName = textField(group, QString(), QRect(304, 176, 309, 22), LockTopLeft);
    txtSyncDatalogIPName = textField(group, QString(), QRect(303, 378, 309, 22), LockTopLeft);

    // The hidden include and exclude fields and their labels sit on the page, not in the group.
    txtSyncIncFile = hiddenField(page, QRect(31, 152, 229, 22));
    txtSyncExcFile = hiddenField(page, QRect(31, 229, 229, 22));
    StaticText6 = staticText(page, QStringLiteral("2. Include File:"), QRect(55, 120, 100, 20), LockTopLeft, 12);
    StaticText6->hide();
    StaticText7 = staticText(page, QStringLiteral("3. Exclude File:"), QRect(55, 197, 100, 20), LockTopLeft, 12);
    StaticText7->hide();
    txtSyncContentIP3 = octet(page, 802, 149);
    d1txt311 = dot(page, 797, 154);
    txtSyncContentIP2 = octet(page, 764, 149);
    d1txt31 = dot(page, 758, 154);
    txtSyncContentIP1 = octet(page, 725, 149);
    d1txt3 = dot(page, 720, 154);
    txtSyncContentIP = octet(page, 688, 149);
    d1txt314 = dot(page, 797, 225);
    txtSyncDatalogIP2 = octet(page, 764, 220);
    txtSyncDatalogIP3 = octet(page, 802, 220);
    txtSyncDatalogIP1 = octet(page, 725, 220);
    d1txt312 = dot(page, 720, 225);
    txtSyncDatalogIP = octet(page, 688, 220);
    d1txt313 = dot(page, 758, 225);
    // Each row of four octet fields is linked into one address, content and datalog separately.
    OctetField::linkAddress({txtSyncContentIP, txtSyncContentIP1, txtSyncContentIP2, txtSyncContentIP3});
    OctetField::linkAddress({txtSyncDatalogIP, txtSyncDatalogIP1, txtSyncDatalogIP2, txtSyncDatalogIP3});

    // Keyboard order inside the group: from Apply upwards through the datalog rows to the
    // content rows, the two server-name fields last.
    const QList<QWidget *> chain{virizuApplyButton,   virizuCancelButton,     txtSyncDatalogPortNo,
                                 txtSyncDatalogUserPassword, txtSyncDatalogUserName, txtSyncDatalogPath,
                                 txtSyncDatalogTime,  txtSyncContentPortNo,   txtSyncContentPassword,
                                 txtSyncContentUserName, txtSyncContentPath,  txtSyncIntTime,
                                 txtSyncContentIPName, txtSyncDatalogIPName};
    // Starting at 1 pairs each widget with the one before it: fourteen widgets give thirteen
    // setTabOrder calls.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);

    // Apply is the tab's default button: Return on the tab clicks it while it is enabled.
    makeDefaultButton(page, virizuApplyButton);

    // Other parts of the window (the relayout, the deployment) find the controls by name.
    const std::pair<QObject *, const char *> names[] = {
        {Separator4, "Separator4"},
        {Canvas3, "Canvas3"},
        {StaticText4, "StaticText4"},
        {virizuGroupBox, "virizuGroupBox"},
        {virizuApplyButton, "virizuApplyButton"},
        {virizuCancelButton, "virizuCancelButton"},
        {txtSyncDatalogPortNo, "txtSyncDatalogPortNo"},
        {StaticText18, "StaticText18"},
        {txtSyncDatalogUserPassword, "txtSyncDatalogUserPassword"},
        {StaticText17, "StaticText17"},
        {txtSyncDatalogUserName, "txtSyncDatalogUserName"},
        {StaticText16, "StaticText16"},
        {StaticText15, "StaticText15"},
        {txtSyncDatalogPath, "txtSyncDatalogPath"},
        {StaticText14, "StaticText14"},
        {txtSyncDatalogTime, "txtSyncDatalogTime"},
        {StaticText13, "StaticText13"},
        {txtSyncContentPortNo, "txtSyncContentPortNo"},
        {StaticText12, "StaticText12"},
        {txtSyncContentPassword, "txtSyncContentPassword"},
        {StaticText11, "StaticText11"},
        {txtSyncContentUserName, "txtSyncContentUserName"},
        {StaticText10, "StaticText10"},
        {txtSyncContentPath, "txtSyncContentPath"},
        {StaticText9, "StaticText9"},
        {StaticText8, "StaticText8"},
        {txtSyncIntTime, "txtSyncIntTime"},
        {StaticText5, "StaticText5"},
        {Separator19, "Separator19"},
        {txtSyncContentIPName, "txtSyncContentIPName"},
        {txtSyncDatalogIPName, "txtSyncDatalogIPName"},
        {txtSyncIncFile, "txtSyncIncFile"},
        {txtSyncExcFile, "txtSyncExcFile"},
        {StaticText6, "StaticText6"},
        {StaticText7, "StaticText7"},
        {txtSyncContentIP3, "txtSyncContentIP3"},
        {d1txt311, "d1txt311"},
        {txtSyncContentIP2, "txtSyncContentIP2"},
        {d1txt31, "d1txt31"},
        {txtSyncContentIP1, "txtSyncContentIP1"},
        {d1txt3, "d1txt3"},
        {txtSyncContentIP, "txtSyncContentIP"},
        {d1txt314, "d1txt314"},
        {txtSyncDatalogIP2, "txtSyncDatalogIP2"},
        {txtSyncDatalogIP3, "txtSyncDatalogIP3"},
        {txtSyncDatalogIP1, "txtSyncDatalogIP1"},
        {d1txt312, "d1txt312"},
        {txtSyncDatalogIP, "txtSyncDatalogIP"},
        {d1txt313, "d1txt313"},
    };
    // Object names are set after creation in one pass; the header names the relayout as relying on
    // virizuGroupBox's name.
    for (const auto &[control, name] : names)
        control->setObjectName(QLatin1String(name));

    connect(virizuApplyButton, &QPushButton::clicked, this, &VirizuTab::virizuApplyButton_Action);
    connect(virizuCancelButton, &QPushButton::clicked, this, &VirizuTab::virizuCancelButton_Action);
    // Each of the fourteen fields is connected to textEdited; the two hidden ones are read-only
    // and cannot be typed into, so their connection never fires.
    for (const SyncField &f : kFields) {
        QLineEdit *field = this->*f.field;
        // Only the two interval fields get the interval rule, first on each edit (intervalEdited)
        // and then once typing ends.
        if (field == txtSyncIntTime || field == txtSyncDatalogTime) {
            connect(field, &QLineEdit::textEdited, this, [this, field] { intervalEdited(field); });
            // An interval typed as zeros, or emptied, becomes "1" once the typing ends; a 0
            // read from a file stays when the focus only passes through.
            whenTypingFinished(field, this, [field] {
                // For example "000" becomes "1" when typing finishes; setText does not emit
                // textEdited, so this replacement does not run the edit rule a second time.
                if (isZeroNumber(field->text(), kSyncNumberDigits))
                    field->setText(QStringLiteral("1"));
            });
        } else
            connect(field, &QLineEdit::textEdited, this, &VirizuTab::reEditVIrizuFile);
    }
    // The octet fields are not in SyncSettings, but editing them still runs the edit rule and so
    // withdraws an applied VIRIZU.INI.
    for (OctetField *field : {txtSyncContentIP, txtSyncContentIP1, txtSyncContentIP2, txtSyncContentIP3,
                              txtSyncDatalogIP, txtSyncDatalogIP1, txtSyncDatalogIP2, txtSyncDatalogIP3})
        connect(field, &QLineEdit::textEdited, this, &VirizuTab::reEditVIrizuFile);
}

// Every value goes through fieldValue, so settings() read in the middle of typing "00" in an
// interval field gives "1", not "00".
SyncSettings VirizuTab::settings() const
{
    SyncSettings s;
    for (const SyncField &f : kFields)
        s.*f.setting = fieldValue(this->*f.field);
    return s;
}

// The value a field gives the files and the options: its text, except that an interval
// of zeros the operator is still typing counts as the "1" its typing ends with.
QString VirizuTab::fieldValue(const QLineEdit *field) const
{
    // The zeros case applies only while typing is in progress; a "0" set by the program or left
    // after typing ends is returned as shown.
    const QString text = field->text();
    if ((field == txtSyncIntTime || field == txtSyncDatalogTime) && typingInProgress(field)
        && isZeroNumber(text, kSyncNumberDigits))
        return intervalRule(text);
    return text;
}

// A field is set only when its text differs: QLineEdit::setText clears the undo history and moves
// the cursor, so fields that already match keep both.
void VirizuTab::setSettings(const SyncSettings &s)
{
    for (const SyncField &f : kFields) {
        QLineEdit *field = this->*f.field;
        if (field->text() != s.*f.setting)
            field->setText(s.*f.setting);
    }
}

// Puts the path texts of s into the two path fields; the cursor goes to the end even when the text
// is unchanged, so a long path shows its trailing "/".
void VirizuTab::showPaths(const SyncSettings &s)
{
    for (QLineEdit *field : {txtSyncContentPath, txtSyncDatalogPath}) {
        const QString &text = field == txtSyncContentPath ? s.txtSyncContentPath : s.txtSyncDatalogPath;
        if (field->text() != text)
            field->setText(text);
        field->setCursorPosition(int(field->text().size()));
    }
}

void VirizuTab::virizuApplyButton_Action()
{
    // One snapshot s is queued and its path texts shown, so what the fields show after Apply is
    // what was handed to applyVIrizuSettings.
    SyncSettings s = settings();
    applyVIrizuSettings(*m_queue, s);
    showPaths(s);
    // settings() is read again after showPaths, so the comparison uses the path texts the fields
    // now show. Without project settings the result is nullopt; otherwise true means back to the
    // files' settings and false means apart from them.
    showApplied(m_projectSettings ? std::optional(settings() == *m_projectSettings) : std::nullopt);
}

void VirizuTab::virizuCancelButton_Action()
{
    cancelVIrizuSettings(*m_queue);
    showWithdrawn();
}

// The free function decides from applied() and the queue whether anything was withdrawn; only then
// does the tab show the withdrawn state, so edits while nothing is applied leave the buttons as
// they are.
void VirizuTab::reEditVIrizuFile()
{
    if (!marlow2::reEditVIrizuFile(applied(), *m_queue))
        return;
    showWithdrawn();
}

// Caps an interval above the largest one at once, keeping the caret where it was as far as the
// shorter text allows. Example: with "99999" typed and the caret at 5, the rule gives "44640" and
// the caret stays at min(5, 5).
void VirizuTab::intervalEdited(QLineEdit *field)
{
    // A text of zeros being typed ("0" on the way to "00060") waits for the end of the
    // typing; a number above the largest interval is capped at once.
    const QString ruled = intervalRule(field->text());
    // A text of zeros ("0" on the way to "00060") is left alone here and handled when typing
    // finishes.
    if (ruled != field->text() && !isZeroNumber(field->text(), kSyncNumberDigits)) {
        const int caret = field->cursorPosition();
        field->setText(ruled);
        field->setCursorPosition(std::min(caret, int(ruled.size())));
    }
    // The edit rule runs after the rule has set the field, whether or not the text changed.
    reEditVIrizuFile();
}

// The snapshot is held in a shared_ptr so the writer, running off the GUI thread, and the
// completion on the GUI side see the same object; saveVIrizuFile normalises its paths on success,
// and the completion then shows those normalised paths.
DocumentWrite VirizuTab::virizuFileWrite(const QString &path)
{
    // The writer normalises the settings it writes; the fields show them once written.
    auto s = std::make_shared<SyncSettings>(settings());
    return { [path, s] { return marlow2::saveVIrizuFile(path, *s); },
        [this, s](const ConfigWriteResult &result) {
            if (result) {
                showPaths(*s);
            } else if (!result.message.isEmpty()) {
                // A failure with an empty message shows no dialog.
                Dialogs::instance().message(m_page->window(), result.message, result.reason);
            }
        } };
}

void VirizuTab::openVIRizuFile(const QString &path)
{
    // The current settings are the fallback, so a missing or unreadable file yields equal settings
    // and setSettings changes no field.
    setSettings(marlow2::openVIRizuFile(path, settings()));
}

void VirizuTab::readOptions(const Options &options)
{
    // Only the twelve fields with an option record are set; the hidden include and exclude fields
    // keep their text.
    for (const SyncField &f : kFields) {
        if (f.option && (this->*f.field)->text() != options.*f.option)
            (this->*f.field)->setText(options.*f.option);
    }
}

void VirizuTab::takeLateOption(QString Options::*option, const QString &startText, const QString &value)
{
    // Each option pointer appears once in kFields, so at most one field is considered. Example:
    // txtSyncContentPortNo still showing "1818" takes the stored value, while one the operator
    // changed to "2020" keeps it.
    for (const SyncField &f : kFields) {
        if (f.option == option && (this->*f.field)->text() == startText)
            (this->*f.field)->setText(value);
    }
}

void VirizuTab::writeOptions(Options &options) const
{
    // fieldValue is used here too, so an interval of zeros still being typed is stored as "1".
    for (const SyncField &f : kFields) {
        if (f.option)
            options.*f.option = fieldValue(this->*f.field);
    }
}

} // namespace marlow2
