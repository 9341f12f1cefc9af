/*
 * Runs the schedule page's task list buttons. Add, Edit and Remove first let addTask, editTask or
 * removeTask work on a copy of tasks(). On a refusal, refuse() reports it; otherwise the list box
 * rows are updated and reEditScheduleFile is called. reEditScheduleFile returns an applied
 * schedule to the unapplied state (Apply on, Cancel off), withdrawing the generated file from the
 * deploy lists on the way, and marks the project as needing a save. Apply and Cancel flip that
 * pair of buttons, and scheduleApplied reads the state back from them. Selecting a row loads its
 * task back into the editor controls.
 */
#include "schedule/schedulepage.h"

#include "app/app.h"
#include "ui/shell.h"
#include "playerconfig/settingstabs.h"
#include "schedule/schedulecolumns.h"
#include "schedule/schedulefile.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace marlow2 {

// ---- the task list ----

void SchedulePage::refuse(TaskRefusal refusal)
{
    // An empty message shows no dialog, but the focus change below still happens.
    const QString message = refusalMessage(refusal);
    if (!message.isEmpty())
        Dialogs::instance().message(w->windowWidget(), message);
    // Both playlist refusals send the focus to the playlist list so a playlist can be picked
    // there.
    if (refusal == TaskRefusal::SelectPlaylist || refusal == TaskRefusal::PlaylistBlank)
        openPlayListBox->setFocus();
}

void SchedulePage::addPushButton_Action()
{
    const TaskEditorValues values = editorValues();
    QList<ScheduleTask> list = tasks();
    // On success the row shown below is taken from the copy's last entry, so the list box rows and
    // the task order must match.
    const TaskRefusal refusal = addTask(list, values);
    if (refusal != TaskRefusal::None) {
        refuse(refusal);
        return;
    }
    // AddTask: the time fields give up the focus (and take their two-digit form) first.
    timeSelected->setFocus();
    const int row = schListbox()->addRow();
    setTaskRow(row, list.constLast());
    editPushButton->setEnabled(false);
    removePushButton->setEnabled(false);
    reEditScheduleFile();
}

void SchedulePage::editPushButton_Action()
{
    const TaskEditorValues values = editorValues();
    const int row = schListbox()->listIndex();
    QList<ScheduleTask> list = tasks();
    const TaskRefusal refusal = editTask(list, row, values);
    // A missing selection is ignored quietly, with no message, unlike every other refusal.
    if (refusal == TaskRefusal::NoSelectedRow)
        return;
    if (refusal != TaskRefusal::None) {
        refuse(refusal);
        return;
    }
    timeSelected->setFocus();
    // row indexes the task copy and the list box alike.
    setTaskRow(row, list.at(row));
    editPushButton->setEnabled(false);
    reEditScheduleFile();
}

void SchedulePage::removePushButton_Action()
{
    ListBox *list = schListbox();
    const int row = list->listIndex();
    QList<ScheduleTask> remaining = tasks();
    if (!removeTask(remaining, row))
        return; // no selected row: nothing to remove
    list->removeRow(row);
    // The rows left are renumbered from the remaining tasks, which must have exactly as many
    // entries as the list box has rows.
    for (int i = 0; i < list->rowCount(); ++i)
        list->setCell(i, TaskListColumn::Task, remaining.at(i).number);
    // No task stays selected, so a second click never removes the next one.
    list->clearSelection();
    // Removing the last row empties the deploy lists, as Clear All does.
    if (list->rowCount() == 0)
        clearDeployLists();
    reEditScheduleFile();
}

void SchedulePage::clearAllPushButton_Action()
{
    schListbox()->deleteAllRows();
    clearDeployLists();
    clearAllPushButton->setEnabled(false);
    reEditScheduleFile();
}

void SchedulePage::reEditScheduleFile()
{
    // Only the first change after an Apply withdraws the schedule file and flips the buttons;
    // later changes just mark the project changed.
    if (!schApplyButton->isEnabled()) {
        withdrawScheduleFromDeployLists();
        schCancelButton->setEnabled(false);
        schApplyButton->setEnabled(true);
    }
    markChanged();
}

void SchedulePage::schApplyButton_Action()
{
    // Apply on an empty list shows a message and leaves both buttons as they were.
    if (schListbox()->rowCount() == 0) {
        Dialogs::instance().message(w->windowWidget(), ScheduleMessage::InputNewTask);
        return;
    }
    schApplyButton->setEnabled(false);
    schCancelButton->setEnabled(true);
}

void SchedulePage::schCancelButton_Action()
{
    withdrawScheduleFromDeployLists();
    schCancelButton->setEnabled(false);
    schApplyButton->setEnabled(true);
}

bool SchedulePage::scheduleApplied() const
{
    // Applied means Apply is off and Cancel is on; any other combination counts as not applied.
    return !schApplyButton->isEnabled() && schCancelButton->isEnabled();
}

void SchedulePage::schListbox_Change()
{
    ListBox *list = schListbox();
    const int row = list->listIndex();
    // A selection turns Edit and Add off. Remove needs a selected row, and Clear All needs at
    // least one row.
    editPushButton->setEnabled(false);
    addPushButton->setEnabled(false);
    removePushButton->setEnabled(row >= 0);
    clearAllPushButton->setEnabled(list->rowCount() > 0);
    if (list->rowCount() == 0 || row < 0)
        return;
    const ScheduleTask task = ScheduleTask::fromColumns(list->rowCells(row));

    // The row's real date becomes the editor's date, so an Edit keeps date text and real
    // date together (a Daily row, or a Monthly row read from a file, has none: the editor
    // keeps its date).
    if (const QDate real = dateFromSql(task.realDate); real.isValid()) {
        m_schedule.getDate.setDate(real);
        m_schedule.DateSQLstr = task.realDate;
    }
    // An unrecognised recurrence name leaves the recurrence radio buttons as they are.
    if (const std::optional<TaskRecurrence> recurrence = recurrenceFromName(task.recurrence)) {
        switch (*recurrence) {
        case TaskRecurrence::Once:
            turnOn(onceRadioButton);
            break;
        case TaskRecurrence::Daily:
            turnOn(dailyRadioButton);
            break;
        case TaskRecurrence::Weekly:
            turnOn(weeklyRadioButton);
            break;
        case TaskRecurrence::Monthly:
            turnOn(monthlyRadioButton);
            break;
        }
    }
    DateSelected->setText(QString());
    DateSelected->setText(task.dateText);
    // The playlist source is turned on for every row, even for display on or off actions.
    turnOn(playlistFileRadioButton);

    const TimeFields time = timeFieldsOfTask(task.time);
    hText->setText(time.hours);
    mText->setText(time.minutes);
    sText->setText(time.seconds);

    // Actions are matched case-insensitively. Anything other than the two display actions is taken
    // as a playlist name, and the first matching playlist row is selected; with no match, the
    // playlist selection stays as it was.
    if (task.action.compare(ScheduleText::DisplayOn, Qt::CaseInsensitive) == 0) {
        turnOn(displayONRadioButton);
    } else if (task.action.compare(ScheduleText::DisplayOff, Qt::CaseInsensitive) == 0) {
        turnOn(displayOFFRadioButton);
    } else {
        for (int i = 0; i < openPlayListBox->rowCount(); ++i) {
            if (openPlayListBox->cell(i, ProjectPlaylistColumn::Name)
                    .compare(task.action, Qt::CaseInsensitive)
                == 0) {
                openPlayListBox->setListIndex(i);
                break;
            }
        }
    }
}

// ---- the deploy lists ----

void SchedulePage::clearDeployLists()
{
    w->deployFileListbox()->deleteAllRows();
    w->localPortListbox()->deleteAllRows();
}

void SchedulePage::withdrawScheduleFromDeployLists()
{
    // The deployment's withdrawal of one generated file from the upload and deploy lists.
    if (IniFileQueue *queue = w->iniFileQueue())
        queue->Cancel_ini_item(ScheduleFileName);
}

void SchedulePage::markChanged()
{
    // With no App instance, nothing is marked.
    if (App *app = App::instance())
        app->needSaveMark(app->prjTempHeader);
}

} // namespace marlow2
