/*
 * Turns the schedule editor's values into task rows and checks them, with no widgets involved.
 * Date texts are built from fixed English tables. Dates are read and written as strict YYYY-MM-DD
 * text. Each time-of-day field passes through one chain: timeFieldValue, then checkTimeField, then
 * twoDigitTimeField, then taskTimeText. Add and Edit first test the playlist reference, then (Add
 * only) the count, then the case-blind key match, and only then do makeTask or rewriteTask change
 * the list. Remove and renumberTasks keep column 0 equal to each row's 1-based place, which
 * addTask relies on when it numbers a new row.
 */
#include "schedule/scheduletask.h"

#include "core/safefile.h"
#include "core/textnumber.h"

#include <algorithm>

namespace marlow2 {

namespace {

// Sunday comes first so that weekdayNumber's 1..7 minus one indexes this table directly.
constexpr QLatin1String kWeekdays[7] = {
    QLatin1String("Sunday"),   QLatin1String("Monday"), QLatin1String("Tuesday"),
    QLatin1String("Wednesday"), QLatin1String("Thursday"), QLatin1String("Friday"),
    QLatin1String("Saturday")};

constexpr QLatin1String kMonths[12] = {
    QLatin1String("January"), QLatin1String("February"), QLatin1String("March"),
    QLatin1String("April"),   QLatin1String("May"),      QLatin1String("June"),
    QLatin1String("July"),    QLatin1String("August"),   QLatin1String("September"),
    QLatin1String("October"), QLatin1String("November"), QLatin1String("December")};

// Only '0' to '9': QChar::isDigit would also accept digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int topValue(TimeField field)
{
    return field == TimeField::Hours ? 23 : 59;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

QStringList ScheduleTask::columns() const
{
    return {number, recurrence, dateText, time, action, realDate};
}

// Cells map to fields by position, in the same order columns() writes them. Cells past the sixth
// are ignored, and fields beyond the cells given stay empty.
ScheduleTask ScheduleTask::fromColumns(const QStringList &cells)
{
    ScheduleTask task;
    QString *fields[ColumnCount] = {&task.number, &task.recurrence, &task.dateText,
                                    &task.time,   &task.action,     &task.realDate};
    for (int i = 0; i < ColumnCount && i < cells.size(); ++i)
        *fields[i] = cells.at(i);
    return task;
}

QString recurrenceName(TaskRecurrence recurrence)
{
    switch (recurrence) {
    case TaskRecurrence::Once:
        return ScheduleText::Once;
    case TaskRecurrence::Daily:
        return ScheduleText::Daily;
    case TaskRecurrence::Weekly:
        return ScheduleText::Weekly;
    case TaskRecurrence::Monthly:
        return ScheduleText::Monthly;
    }
    // Reached only for a value outside the four enumerators, for example an integer cast to
    // TaskRecurrence.
    return {};
}

std::optional<TaskRecurrence> recurrenceFromName(const QString &name)
{
    for (TaskRecurrence r : {TaskRecurrence::Once, TaskRecurrence::Daily, TaskRecurrence::Weekly,
                             TaskRecurrence::Monthly}) {
        if (name.compare(recurrenceName(r), Qt::CaseInsensitive) == 0)
            return r;
    }
    return std::nullopt;
}

// Sunday gives 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2, Saturday 6 % 7 + 1 = 7.
int weekdayNumber(const QDate &date)
{
    // QDate counts Monday = 1 to Sunday = 7.
    return date.dayOfWeek() % 7 + 1;
}

QString weekdayName(int weekday)
{
    if (weekday < 1 || weekday > 7)
        return {};
    return kWeekdays[weekday - 1];
}

std::optional<int> weekdayFromName(const QString &name)
{
    for (int i = 0; i < 7; ++i) {
        if (name.compare(kWeekdays[i], Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return std::nullopt;
}

QString monthName(int month)
{
    if (month < 1 || month > 12)
        return {};
    return kMonths[month - 1];
}

// Daily is tested before validity, so an invalid date still gives "Day". For 2009-06-05, Once
// gives "Friday 05 June 2009", Weekly gives "Friday" and Monthly gives "05".
QString DateToString(const QDate &date, TaskRecurrence recurrence)
{
    if (recurrence == TaskRecurrence::Daily)
        return ScheduleText::Day;
    if (!date.isValid())
        return {};
    const QString weekday = weekdayName(weekdayNumber(date));
    const QString day = twoDigits(date.day());
    switch (recurrence) {
    case TaskRecurrence::Once:
        return weekday + u' ' + day + u' ' + monthName(date.month()) + u' '
               + QString::number(date.year()).rightJustified(4, u'0');
    case TaskRecurrence::Weekly:
        return weekday;
    case TaskRecurrence::Monthly:
        return day;
    case TaskRecurrence::Daily:
        break;
    }
    return ScheduleText::Day;
}

QString sqlDateTime(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Years outside 1..9999 give empty text, so any non-empty result is exactly ten characters and
// dateFromSql reads it back.
QString sqlDate(const QDate &date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    return QString::number(date.year()).rightJustified(4, u'0') + u'-' + twoDigits(date.month())
           + u'-' + twoDigits(date.day());
}

// "2009-6-5" fails the length test. "2009-02-30" passes the format checks, but the QDate built
// from it is invalid.
QDate dateFromSql(const QString &text)
{
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return {};
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isAsciiDigit(text.at(i)))
            return {};
    }
    return QDate(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
}

int timeFieldValue(const QString &text)
{
    // Bounded far outside every range, so an arrow step never overflows.
    constexpr qint64 bound = 1000000;
    // The clamp is done on the 64-bit value before the cast to int, so even a huge digit run
    // cannot wrap.
    return int(std::clamp(leadingInteger(text), -bound, bound));
}

// The result wraps round rather than clamping, so arrow steps cycle. For hours, "-1" becomes "23"
// and "24" becomes "00", while "7" and "" come back unchanged, since "" has the value 0.
QString checkTimeField(const QString &text, TimeField field)
{
    const int value = timeFieldValue(text);
    if (value < 0)
        return QString::number(topValue(field));
    if (value > topValue(field))
        return QStringLiteral("00");
    return text;
}

// The text is read again after the check: "7" gives "07", "" gives "00", and hours "30" gives "00"
// and then "00".
QString twoDigitTimeField(const QString &text, TimeField field)
{
    return twoDigits(timeFieldValue(checkTimeField(text, field)));
}

// Hours "00" stepped by -1 becomes "-1", then "23". Minutes "59" stepped by +1 becomes "60", then
// "00".
QString stepTimeField(const QString &text, int delta, TimeField field)
{
    return checkTimeField(QString::number(timeFieldValue(text) + delta), field);
}

// A text shorter than 19 characters gives short or empty parts. "2009-06-05" alone yields three
// empty fields, and the check leaves them empty.
TimeFields TimeToString(const QString &sqlDateTime)
{
    return {checkTimeField(sqlDateTime.mid(11, 2), TimeField::Hours),
            checkTimeField(sqlDateTime.mid(14, 2), TimeField::Minutes),
            checkTimeField(sqlDateTime.mid(17, 2), TimeField::Seconds)};
}

QString taskTimeText(const TimeFields &fields)
{
    return twoDigitTimeField(fields.hours, TimeField::Hours) + QStringLiteral(" : ")
           + twoDigitTimeField(fields.minutes, TimeField::Minutes) + QStringLiteral(" : ")
           + twoDigitTimeField(fields.seconds, TimeField::Seconds);
}

// "08 : 30 : 00" splits into "08", "30" and "00" after trimming. The fallback places 0, 5 and 10
// match the same "hh : mm : ss" layout when the colons are missing or extra.
TimeFields timeFieldsOfTask(const QString &time)
{
    const QStringList parts = time.split(u':');
    if (parts.size() == 3)
        return {parts.at(0).trimmed(), parts.at(1).trimmed(), parts.at(2).trimmed()};
    return {time.mid(0, 2), time.mid(5, 2), time.mid(10, 2)};
}

QString refusalMessage(TaskRefusal refusal)
{
    switch (refusal) {
    case TaskRefusal::SelectPlaylist:
        return ScheduleMessage::SelectPlaylist;
    case TaskRefusal::PlaylistBlank:
        return ScheduleMessage::PlaylistBlank;
    case TaskRefusal::UnsafePlaylistName:
        return ScheduleMessage::UnsafePlaylistName;
    case TaskRefusal::TooManyTasks:
        return ScheduleMessage::TooManyTasks;
    case TaskRefusal::Duplicated:
        return ScheduleMessage::Duplicated;
    case TaskRefusal::None:
    case TaskRefusal::NoSelectedRow:
        break;
    }
    return {};
}

bool isSafePlaylistName(const QString &name)
{
    return !name.isEmpty() && hasNoControlChars(name);
}

bool isDisplayAction(const QString &action)
{
    return action.compare(ScheduleText::DisplayOn, Qt::CaseInsensitive) == 0
           || action.compare(ScheduleText::DisplayOff, Qt::CaseInsensitive) == 0;
}

QString editorActionText(const TaskEditorValues &editor)
{
    switch (editor.actionKind) {
    case TaskActionKind::Playlist:
        return editor.playlist;
    case TaskActionKind::DisplayOn:
        return ScheduleText::DisplayOn;
    case TaskActionKind::DisplayOff:
        return ScheduleText::DisplayOff;
    }
    return {};
}

namespace {

// Daily always gives "Day", whatever DateSelected shows, so Daily keys match rows made by
// makeTask.
QString editorDateText(const TaskEditorValues &editor)
{
    return editor.recurrence == TaskRecurrence::Daily ? QString(ScheduleText::Day) : editor.dateText;
}

// Display actions never need a playlist. An empty name is refused with SelectPlaylist or
// PlaylistBlank, depending on whether the chooser has rows, which decides the message shown.
TaskRefusal playlistReference(const TaskEditorValues &editor)
{
    if (editor.actionKind != TaskActionKind::Playlist)
        return TaskRefusal::None;
    if (editor.playlist.isEmpty())
        return editor.chooserHasRows ? TaskRefusal::SelectPlaylist : TaskRefusal::PlaylistBlank;
    if (!isSafePlaylistName(editor.playlist))
        return TaskRefusal::UnsafePlaylistName;
    return TaskRefusal::None;
}

} // namespace

// The time goes through taskTimeText, so editor fields "8", "30" and "" give "08 : 30 : 00" and
// match a row holding that text.
QString taskKey(const TaskEditorValues &editor)
{
    return editorDateText(editor) + taskTimeText(editor.time) + editorActionText(editor);
}

// The row being edited is compared like any other row. Editing a task without changing its date
// text, time or action is therefore refused as Duplicated.
bool foundSameTask(const QList<ScheduleTask> &tasks, const TaskEditorValues &editor)
{
    const QString key = taskKey(editor);
    for (const ScheduleTask &task : tasks) {
        if (task.key().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The reference test runs before the count: with 40 rows and no playlist chosen, the refusal is
// SelectPlaylist, not TooManyTasks.
TaskRefusal checkAddTask(const QList<ScheduleTask> &tasks, const TaskEditorValues &editor)
{
    if (const TaskRefusal refusal = playlistReference(editor); refusal != TaskRefusal::None)
        return refusal;
    if (tasks.size() >= MaxScheduleTasks)
        return TaskRefusal::TooManyTasks;
    if (foundSameTask(tasks, editor))
        return TaskRefusal::Duplicated;
    return TaskRefusal::None;
}

TaskRefusal checkEditTask(const QList<ScheduleTask> &tasks, const TaskEditorValues &editor)
{
    if (const TaskRefusal refusal = playlistReference(editor); refusal != TaskRefusal::None)
        return refusal;
    if (foundSameTask(tasks, editor))
        return TaskRefusal::Duplicated;
    return TaskRefusal::None;
}

// While Daily is on, realDate keeps its earlier value. The number is never touched here.
void rewriteTask(ScheduleTask &task, const TaskEditorValues &editor)
{
    task.recurrence = recurrenceName(editor.recurrence);
    task.dateText = editorDateText(editor);
    if (editor.recurrence != TaskRecurrence::Daily)
        task.realDate = editor.realDate;
    task.time = taskTimeText(editor.time);
    task.action = editorActionText(editor);
}

ScheduleTask makeTask(const TaskEditorValues &editor, int number)
{
    ScheduleTask task;
    task.number = QString::number(number);
    rewriteTask(task, editor);
    return task;
}

TaskRefusal addTask(QList<ScheduleTask> &tasks, const TaskEditorValues &editor)
{
    const TaskRefusal refusal = checkAddTask(tasks, editor);
    if (refusal == TaskRefusal::None)
        tasks.append(makeTask(editor, int(tasks.size()) + 1));
    return refusal;
}

TaskRefusal editTask(QList<ScheduleTask> &tasks, int row, const TaskEditorValues &editor)
{
    const TaskRefusal refusal = checkEditTask(tasks, editor);
    if (refusal != TaskRefusal::None)
        return refusal;
    // The row is tested after the checks, so their messages appear even when no row is selected.
    if (row < 0 || row >= tasks.size())
        return TaskRefusal::NoSelectedRow;
    rewriteTask(tasks[row], editor);
    return TaskRefusal::None;
}

bool removeTask(QList<ScheduleTask> &tasks, int row)
{
    if (row < 0 || row >= tasks.size())
        return false;
    tasks.removeAt(row);
    // Renumbering after removal closes the gap: removing row 0 of three makes the others "1" and
    // "2".
    renumberTasks(tasks);
    return true;
}

void renumberTasks(QList<ScheduleTask> &tasks)
{
    for (qsizetype i = 0; i < tasks.size(); ++i)
        tasks[i].number = QString::number(i + 1);
}

// "5" and "05" both give 5. "0", "32", " 5", "+5" and "005" all give nothing.
std::optional<int> monthDayFromText(const QString &text)
{
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
    }
    const int day = text.toInt();
    if (day < 1 || day > 31)
        return std::nullopt;
    return day;
}

// The action is tested first. After that, Once needs only a valid realDate, Weekly needs a valid
// realDate and a weekday name, Monthly needs only its day text, and Daily needs nothing more.
bool isCompleteTask(const ScheduleTask &task)
{
    if (!isDisplayAction(task.action) && !isSafePlaylistName(task.action))
        return false;
    const std::optional<TaskRecurrence> recurrence = recurrenceFromName(task.recurrence);
    if (!recurrence)
        return false;
    switch (*recurrence) {
    case TaskRecurrence::Once:
        return dateFromSql(task.realDate).isValid();
    case TaskRecurrence::Weekly:
        return dateFromSql(task.realDate).isValid() && weekdayFromName(task.dateText).has_value();
    case TaskRecurrence::Monthly:
        return monthDayFromText(task.dateText).has_value();
    case TaskRecurrence::Daily:
        return true;
    }
    return false;
}

} // namespace marlow2
