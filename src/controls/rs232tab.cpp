/*
 * Builds the direct-track controls on a tab page, wires their signals and turns each operator
 * action into a call of the core rules. Add and Remove take a snapshot of the controls (panel) and
 * a copy of the track list's codes, and rs232Add or rs232Remove may change both. Afterwards only
 * the code cells that differ are written back, the snapshot is shown again and the outcome is
 * reported last. The two range fields pass their text and the track count through startTrackRule
 * and endTrackRule, with a beep on an alert. The track list comes from the host and may be absent,
 * which means no tracks and no selection.
 */
#include "controls/rs232tab.h"

#include "core/textnumber.h"
#include "controls/controlcolumns.h"
#include "controls/controlwidgets.h"
#include "ui/dialogs.h"
#include "ui/digitmask.h"
#include "ui/listbox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


namespace marlow2 {

namespace {

// Plain text, so captions are never read as rich text.
QLabel *label(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

Rs232Tab::Rs232Tab(QWidget *tabPage, CodeTabsHost host, QObject *parent)
    : QObject(parent)
    , m_page(tabPage)
    , m_host(std::move(host))
{
    // build must run first, because connectHandlers connects to the widgets it creates.
    build(tabPage);
    connectHandlers();
}

void Rs232Tab::build(QWidget *tabPage)
{
    Anchors *tab = Anchors::of(tabPage);
    // The page must already carry an Anchors object; every control below is placed through it.
    Q_ASSERT(tab);

    rs232TextField = new CodeField;
    rs232TextField->setObjectName(QStringLiteral("rs232TextField"));
    tab->place(rs232TextField, QRect(25, 462, 186, 22));

    StaticText36 = label(QStringLiteral("Barcode / Direct track"));
    StaticText36->setObjectName(QStringLiteral("StaticText36"));
    tab->place(StaticText36, QRect(25, 440, 194, 20));

    autoGenCheckBox = new QCheckBox(QStringLiteral("Auto Generate"));
    autoGenCheckBox->setObjectName(QStringLiteral("autoGenCheckBox"));
    // The range boxes and fields and both buttons start disabled; enableRangeByTrackCount,
    // enableAddBySelection and the switch handlers turn them on.
    autoGenCheckBox->setEnabled(false);
    tab->place(autoGenCheckBox, QRect(296, 459, 116, 20));

    startTtextField = digitField(QString(), 4);
    startTtextField->setObjectName(QStringLiteral("startTtextField"));
    startTtextField->setEnabled(false);
    tab->place(startTtextField, QRect(373, 511, 39, 22));

    endTtextField = digitField(QString(), 4);
    endTtextField->setObjectName(QStringLiteral("endTtextField"));
    endTtextField->setEnabled(false);
    tab->place(endTtextField, QRect(373, 539, 39, 22));

    StaticText37 = label(QStringLiteral("Start Track"));
    StaticText37->setObjectName(QStringLiteral("StaticText37"));
    tab->place(StaticText37, QRect(297, 511, 73, 20));
    StaticText38 = label(QStringLiteral("End Track"));
    StaticText38->setObjectName(QStringLiteral("StaticText38"));
    tab->place(StaticText38, QRect(297, 540, 73, 20));

    rs232RemoveButton = new QPushButton(QStringLiteral("Remove"));
    rs232RemoveButton->setObjectName(QStringLiteral("rs232RemoveButton"));
    setTextSize(rs232RemoveButton, 12);
    rs232RemoveButton->setEnabled(false);
    rs232RemoveButton->setAutoDefault(false);
    tab->place(rs232RemoveButton, QRect(221, 491, 67, 20));

    rs232AddButton = new QPushButton(QStringLiteral("Add"));
    rs232AddButton->setObjectName(QStringLiteral("rs232AddButton"));
    setTextSize(rs232AddButton, 12);
    rs232AddButton->setEnabled(false);
    rs232AddButton->setAutoDefault(false);
    tab->place(rs232AddButton, QRect(221, 462, 67, 20));

    rs232Listbox = new ListBox(1);
    rs232Listbox->setObjectName(QStringLiteral("rs232Listbox"));
    setTextSize(rs232Listbox, 11);
    rs232Listbox->setColumnWidths(QStringLiteral("100%"));
    rs232Listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tab->place(rs232Listbox, QRect(25, 489, 186, 72));

    autoRemoveCheckBox = new QCheckBox(QStringLiteral("Auto Remove"));
    autoRemoveCheckBox->setObjectName(QStringLiteral("autoRemoveCheckBox"));
    autoRemoveCheckBox->setEnabled(false);
    tab->place(autoRemoveCheckBox, QRect(296, 488, 116, 20));

    // Keyboard focus in the order of the layout.
    QWidget::setTabOrder(rs232Listbox, rs232TextField);
    QWidget::setTabOrder(rs232TextField, autoGenCheckBox);
    QWidget::setTabOrder(autoGenCheckBox, startTtextField);
    QWidget::setTabOrder(startTtextField, endTtextField);
    QWidget::setTabOrder(endTtextField, rs232RemoveButton);
    QWidget::setTabOrder(rs232RemoveButton, rs232AddButton);
    QWidget::setTabOrder(rs232AddButton, autoRemoveCheckBox);
}

void Rs232Tab::connectHandlers()
{
    connect(rs232TextField, &QLineEdit::returnPressed, this, &Rs232Tab::rs232TextField_KeyDown);
    connect(autoGenCheckBox, &QCheckBox::clicked, this, &Rs232Tab::autoGenCheckBox_Action);
    // Start listens to textChanged, which also fires on setText, so the rule's own setText
    // re-enters its handler. End listens to textEdited, which fires only for the operator's edits.
    connect(startTtextField, &QLineEdit::textChanged, this, &Rs232Tab::startTtextField_TextChange);
    connect(endTtextField, &QLineEdit::textEdited, this, &Rs232Tab::endTtextField_KeyUp);
    // A range typed as "07" over a selected text passes through "0": zeros wait for the end
    // of the typing before the rule (and its alert) replaces them. Any other text has had
    // the rule already, which then changes nothing more.
    whenTypingFinished(startTtextField, this, [this] { applyStartTrackRule(); });
    whenTypingFinished(endTtextField, this, [this] { applyEndTrackRule(); });
    connect(rs232RemoveButton, &QPushButton::clicked, this, &Rs232Tab::rs232RemoveButton_Action);
    connect(rs232AddButton, &QPushButton::clicked, this, &Rs232Tab::rs232AddButton_Action);
    connect(rs232Listbox, &ListBox::itemSelectionChanged, this, &Rs232Tab::rs232Listbox_Change);
    connect(autoRemoveCheckBox, &QCheckBox::clicked, this, &Rs232Tab::autoRemoveCheckBox_Action);
}

// ---- the track list's codes and the panel's state ----

int Rs232Tab::trackCount() const
{
    return m_host.trackListbox ? m_host.trackListbox->rowCount() : 0;
}

int Rs232Tab::selectedTrack() const
{
    ListBox *tracks = m_host.trackListbox;
    if (!tracks)
        return -1;
    const int row = tracks->listIndex();
    // The current row counts only while it is also selected: current row 3 with its selection
    // cleared gives -1.
    return row >= 0 && tracks->selected(row) ? row : -1;
}

void Rs232Tab::storeTrackCodes(const QStringList &before, const QStringList &after)
{
    ListBox *tracks = m_host.trackListbox;
    if (!tracks)
        return;
    // Rows past either list are skipped, and only cells whose code changed are set again. value()
    // gives an empty code where before is shorter.
    for (int row = 0; row < after.size() && row < tracks->rowCount(); ++row) {
        if (after.at(row) != before.value(row))
            tracks->setCell(row, CodeTabsHost::kCodesColumn, after.at(row));
    }
}

DirectTrackPanel Rs232Tab::panel() const
{
    DirectTrackPanel p;
    // A copy of every control the core rules read; showPanel writes the possibly changed copy
    // back.
    p.listRows.reserve(rs232Listbox->rowCount());
    for (int row = 0; row < rs232Listbox->rowCount(); ++row)
        p.listRows.append(rs232Listbox->cell(row, Rs232ListColumn::Code));
    p.listSelected = rs232Listbox->listIndex();
    p.codeField = rs232TextField->text();
    p.autoGenerate = autoGenCheckBox->isChecked();
    p.autoRemove = autoRemoveCheckBox->isChecked();
    p.startText = startTtextField->text();
    p.endText = endTtextField->text();
    return p;
}

void Rs232Tab::showPanel(const DirectTrackPanel &p)
{
    rs232Listbox->deleteAllRows();
    for (const QString &code : p.listRows)
        rs232Listbox->addRow({ code });
    // A negative index passes through as it is; an index at or past the end of the new rows
    // becomes -1, meaning no selection.
    rs232Listbox->setListIndex(p.listSelected < p.listRows.size() ? p.listSelected : -1);
    // Each field is set only when its text differs, so an unchanged start field does not rerun its
    // range rule through textChanged.
    if (rs232TextField->text() != p.codeField)
        rs232TextField->setText(p.codeField);
    if (startTtextField->text() != p.startText)
        startTtextField->setText(p.startText);
    if (endTtextField->text() != p.endText)
        endTtextField->setText(p.endText);
    // Emptying the list raises no selection change: Remove follows the list here, and
    // stays enabled while Auto Remove is on.
    rs232RemoveButton->setEnabled(autoRemoveCheckBox->isChecked() || rs232Listbox->listIndex() >= 0);
}

void Rs232Tab::finish(const DirectTrackOutcome &outcome)
{
    // The message goes to the page's window, or to no parent once the page is gone. The host is
    // told of a change only when the outcome says so.
    if (!outcome.message.isEmpty())
        Dialogs::instance().message(m_page ? m_page->window() : nullptr, outcome.message);
    if (outcome.changed)
        m_host.markChanged();
}

// ---- methods ----

void Rs232Tab::getRS232Code()
{
    DirectTrackPanel p = panel();
    // Only the snapshot is shown again; no track code is written back here.
    marlow2::getRS232Code(m_host.trackCodes(), selectedTrack(), p);
    showPanel(p);
}

void Rs232Tab::enableAddBySelection(bool trackSelected)
{
    // While Auto Generate is on, Add keeps the state that switchBox gave it, which is enabled.
    if (!autoGenCheckBox->isChecked())
        rs232AddButton->setEnabled(trackSelected);
}

void Rs232Tab::enableRangeByTrackCount(int count)
{
    // A range needs at least two tracks. setChecked emits no clicked signal, so switchBox does not
    // run for this unchecking.
    if (count < 2) {
        autoGenCheckBox->setEnabled(false);
        autoGenCheckBox->setChecked(false);
        autoRemoveCheckBox->setEnabled(false);
        autoRemoveCheckBox->setChecked(false);
        startTtextField->clear();
        endTtextField->clear();
    } else {
        autoGenCheckBox->setEnabled(true);
        autoRemoveCheckBox->setEnabled(true);
    }
}

void Rs232Tab::reset()
{
    // Empties every control and disables Add and the range controls, for a new or opened playlist.
    rs232Listbox->deleteAllRows();
    rs232TextField->clear();
    rs232AddButton->setEnabled(false);
    autoGenCheckBox->setEnabled(false);
    autoGenCheckBox->setChecked(false);
    autoRemoveCheckBox->setEnabled(false);
    autoRemoveCheckBox->setChecked(false);
    startTtextField->setEnabled(false);
    startTtextField->clear();
    endTtextField->setEnabled(false);
    endTtextField->clear();
}

void Rs232Tab::trackRemoved(int count)
{
    rs232Listbox->deleteAllRows();
    // An empty End Track stays empty; one that holds text takes the new count, e.g. "12" becomes
    // "11" when the count drops to 11.
    if (!endTtextField->text().isEmpty())
        endTtextField->setText(QString::number(count));
}

// ---- handlers ----

void Rs232Tab::rs232AddButton_Action()
{
    // before is kept apart from codes so that storeTrackCodes writes only the rows the core
    // changed. The message comes last, after the list and fields show the result.
    const QStringList before = m_host.trackCodes();
    QStringList codes = before;
    DirectTrackPanel p = panel();
    const DirectTrackOutcome outcome = rs232Add(codes, selectedTrack(), p);
    storeTrackCodes(before, codes);
    showPanel(p);
    finish(outcome);
}

void Rs232Tab::rs232TextField_KeyDown()
{
    // Return adds just as the button would, and does nothing while the button is disabled.
    if (rs232AddButton->isEnabled())
        rs232AddButton_Action();
}

void Rs232Tab::rs232Listbox_Change()
{
    rs232RemoveButton->setEnabled(rs232Listbox->listIndex() >= 0);
}

void Rs232Tab::switchBox(QCheckBox *box, QPushButton *button, QCheckBox *other)
{
    // Checking a box enables its button and the range fields and unchecks the other box.
    // setChecked emits no clicked signal, so the other box's handler does not run.
    if (box->isChecked()) {
        button->setEnabled(true);
        other->setChecked(false);
        startTtextField->setEnabled(true);
        endTtextField->setEnabled(true);
    } else if (trackCount() > 1) {
        button->setEnabled(false);
        startTtextField->setEnabled(false);
        endTtextField->setEnabled(false);
        startTtextField->clear();
        endTtextField->clear();
    }
}

void Rs232Tab::autoGenCheckBox_Action()
{
    switchBox(autoGenCheckBox, rs232AddButton, autoRemoveCheckBox);
}

void Rs232Tab::autoRemoveCheckBox_Action()
{
    switchBox(autoRemoveCheckBox, rs232RemoveButton, autoGenCheckBox);
}

void Rs232Tab::startTtextField_TextChange()
{
    // A text of only zeros waits for whenTypingFinished while typing is still in progress.
    // Anything else gets the rule at once, including an emptied field, which does not count as
    // zero.
    if (!(typingInProgress(startTtextField)
            && isZeroNumber(startTtextField->text(), 0, EmptyText::IsNotZero)))
        applyStartTrackRule();
}

void Rs232Tab::endTtextField_KeyUp()
{
    if (!(typingInProgress(endTtextField) && isZeroNumber(endTtextField->text(), 0, EmptyText::IsNotZero)))
        applyEndTrackRule();
}

void Rs232Tab::applyStartTrackRule()
{
    // startTrackRule returns the corrected text and whether to beep; the field is set only when
    // the text changed.
    const RangeFieldRule rule = startTrackRule(startTtextField->text(), trackCount());
    if (rule.alert)
        Dialogs::instance().beep();
    if (rule.text != startTtextField->text())
        startTtextField->setText(rule.text);
}

void Rs232Tab::applyEndTrackRule()
{
    const RangeFieldRule rule = endTrackRule(endTtextField->text(), trackCount());
    if (rule.alert)
        Dialogs::instance().beep();
    // End listens to textEdited, so this setText does not call endTtextField_KeyUp again.
    if (rule.text != endTtextField->text())
        endTtextField->setText(rule.text);
}

void Rs232Tab::rs232RemoveButton_Action()
{
    // Same order as Add: a copy of the codes, the core rule, the changed cells, the panel, then
    // the message and the change mark.
    const QStringList before = m_host.trackCodes();
    QStringList codes = before;
    DirectTrackPanel p = panel();
    const DirectTrackOutcome outcome = rs232Remove(codes, selectedTrack(), p);
    storeTrackCodes(before, codes);
    showPanel(p);
    finish(outcome);
}

} // namespace marlow2
