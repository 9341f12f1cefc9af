#include "schedule/schedulepage.h"

#include "ui/shell.h"
#include "core/clock.h"
#include "schedule/gtcalendar.h"
#include "schedule/schedulecolumns.h"
#include "ui/digitmask.h"
#include "ui/listbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace marlow2 {

// ---- TimeTextField ----

TimeTextField::TimeTextField(QWidget *parent)
    : QLineEdit(parent)
{ }

void TimeTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT GotFocus();
}

void TimeTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT LostFocus();
}

void TimeTextField::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT KeyDown();
    const QString typed = event->text();
    // A colon moves on to the next field, as the time is written.
    if (typed == u":") {
        if (m_next)
            m_next->setFocus(Qt::TabFocusReason);
        return;
    }
    // A digit typed into a full field replaces its digits, as in a spin field, unless they
    // are the operator's own typing: the field keeps the two digits typed first, and the
    // keys after them ("07:05" typed into the hours) take nothing from them.
    if (typed.size() == 1 && typed.front().isDigit() && !hasSelectedText() && text().size() >= maxLength()
        && !typingInProgress(this))
        selectAll();
    QLineEdit::keyPressEvent(event);
}

// ---- editor ----

void SchedulePage::scheduleItemShown()
{
    // The time fields take now; the picked date (text, real date, calendar) stays.
    m_schedule.getDate = Clock::instance().now();
    TimeToString(sqlDateTime(m_schedule.getDate));
    openPlayListBox->setFocus();
}

void SchedulePage::TimeToString(const QString &sqlDateTime)
{
    const TimeFields fields = marlow2::TimeToString(sqlDateTime);
    hText->setText(fields.hours);
    mText->setText(fields.minutes);
    sText->setText(fields.seconds);
}

TaskRecurrence SchedulePage::currentRecurrence() const
{
    if (onceRadioButton->isChecked())
        return TaskRecurrence::Once;
    if (dailyRadioButton->isChecked())
        return TaskRecurrence::Daily;
    if (weeklyRadioButton->isChecked())
        return TaskRecurrence::Weekly;
    if (monthlyRadioButton->isChecked())
        return TaskRecurrence::Monthly;
    return TaskRecurrence::Daily;
}

TaskActionKind SchedulePage::currentActionKind() const
{
    if (displayONRadioButton->isChecked())
        return TaskActionKind::DisplayOn;
    if (displayOFFRadioButton->isChecked())
        return TaskActionKind::DisplayOff;
    return TaskActionKind::Playlist;
}

QString SchedulePage::selectedPlaylistName() const
{
    const int row = openPlayListBox->listIndex();
    return row < 0 ? QString() : openPlayListBox->cell(row, ProjectPlaylistColumn::Name);
}

TaskEditorValues SchedulePage::editorValues() const
{
    TaskEditorValues values;
    values.recurrence = currentRecurrence();
    values.dateText = DateSelected->text();
    values.realDate = m_schedule.DateSQLstr;
    values.time = { hText->text(), mText->text(), sText->text() };
    values.actionKind = currentActionKind();
    if (values.actionKind == TaskActionKind::Playlist)
        values.playlist = selectedPlaylistName();
    values.chooserHasRows = openPlayListBox->rowCount() > 0;
    return values;
}

bool SchedulePage::hasSelectedTask() const
{
    return schListbox()->listIndex() >= 0;
}

void SchedulePage::editRule()
{
    if (hasSelectedTask())
        editPushButton->setEnabled(true);
}

void SchedulePage::turnOn(QRadioButton *radio)
{
    // The radio's Action runs whenever it is turned on, also when it already was.
    if (!radio->isChecked()) {
        radio->setChecked(true);
        return;
    }
    if (radio == onceRadioButton || radio == weeklyRadioButton || radio == monthlyRadioButton)
        onceRadioButton_Action();
    else if (radio == dailyRadioButton)
        dailyRadioButton_Action();
    else if (radio == playlistFileRadioButton)
        playlistFileRadioButton_Action();
    else
        displayRadioButton_Action();
}

void SchedulePage::onceRadioButton_Action()
{
    // Once, Weekly and Monthly: the date text of the picked date for the recurrence on, so
    // the text always names the real date a task stores beside it (the Schedule item moves
    // getDate to now but keeps the pick).
    const QDate picked = dateFromSql(m_schedule.DateSQLstr);
    DateSelected->setText(
        DateToString(picked.isValid() ? picked : m_schedule.getDate.date(), currentRecurrence()));
    DateSelected->setVisible(true);
}

void SchedulePage::dailyRadioButton_Action()
{
    DateSelected->setVisible(false);
    DateSelected->setText(ScheduleText::Day);
}

void SchedulePage::playlistFileRadioButton_Action()
{
    openPlayListBox->setEnabled(true);
}

void SchedulePage::displayRadioButton_Action()
{
    openPlayListBox->setEnabled(false);
}

void SchedulePage::radioMouseDown(QRadioButton *radio)
{
    editRule();
    if (radio == playlistFileRadioButton)
        openPlayListBox->setFocus();
    else if (radio == displayONRadioButton || radio == displayOFFRadioButton)
        addPushButton->setEnabled(true);
}

void SchedulePage::gtCalendar1_DateSelected(const QDateTime &d)
{
    DateSelected->setText(DateToString(d.date(), currentRecurrence()));
    m_schedule.DateSQLstr = sqlDate(d.date());
    m_schedule.getDate = d;
    todayPushButton->setEnabled(true);
    editRule();
}

void SchedulePage::todayPushButton_Action()
{
    m_schedule.getDate = Clock::instance().now();
    TimeToString(sqlDateTime(m_schedule.getDate));
    gtCalendar1->SelectToday();
    todayPushButton->setEnabled(false);
}

void SchedulePage::timeFieldChanged(QLineEdit *field, TimeField kind)
{
    const QString checked = checkTimeField(field->text(), kind);
    if (checked != field->text())
        field->setText(checked);
}

void SchedulePage::stepFocusedField(int delta)
{
    QLineEdit *field = nullptr;
    TimeField kind = TimeField::Seconds;
    if (m_schedule.hTextBol) {
        field = hText;
        kind = TimeField::Hours;
    } else if (m_schedule.mTextBol) {
        field = mText;
        kind = TimeField::Minutes;
    } else if (m_schedule.sTextBol) {
        field = sText;
    }
    if (!field)
        return;
    field->setText(stepTimeField(field->text(), delta, kind));
    field->update();
    editRule();
}

void SchedulePage::UpDownArrows1_Up()
{
    stepFocusedField(1);
}

void SchedulePage::UpDownArrows1_Down()
{
    stepFocusedField(-1);
}

} // namespace marlow2
