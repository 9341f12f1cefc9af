#pragma once

// The schedule's tasks without widgets: one ScheduleTask per row of schListbox, the
// fixed English date texts, the time-of-day rules of the editor fields, and the rules of
// Add, Edit and Remove (playlist reference, 40-task limit, duplicate test).

#include <QDate>
#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace marlow2 {

// Texts of the task list, as its cells hold them.
namespace ScheduleText {
inline constexpr QLatin1String Once{"Once"};
inline constexpr QLatin1String Daily{"Daily"};
inline constexpr QLatin1String Weekly{"Weekly"};
inline constexpr QLatin1String Monthly{"Monthly"};
inline constexpr QLatin1String Day{"Day"}; // the date text of a Daily task
inline constexpr QLatin1String DisplayOn{"Display ON"};
inline constexpr QLatin1String DisplayOff{"Display OFF"};
// Headings of schListbox, columns 0 to 5.
inline constexpr QLatin1String Headings[6] = {QLatin1String("Task"),       QLatin1String("Playlist Mode"),
                                              QLatin1String("Start Date"), QLatin1String("Start Time"),
                                              QLatin1String("Action"),     QLatin1String("RealDate")};
} // namespace ScheduleText

// Messages of the task commands, shown as they stand.
namespace ScheduleMessage {
inline constexpr QLatin1String SelectPlaylist{"Please Select the playlist file for action."};
inline constexpr QLatin1String PlaylistBlank{"The playlist file reference cannot be blank!"};
inline constexpr QLatin1String TooManyTasks{"Schedule can support a maximum of 40 tasks."};
inline constexpr QLatin1String Duplicated{"The task is duplicated."};
inline constexpr QLatin1String InputNewTask{"Please input a new Task."}; // Apply on an empty list
inline constexpr QLatin1String UnsafePlaylistName{
    "The playlist file name cannot contain control characters."};
} // namespace ScheduleMessage

inline constexpr int MaxScheduleTasks = 40; // through Add; a file may hold more

enum class TaskRecurrence { Once, Daily, Weekly, Monthly };
enum class TaskActionKind { Playlist, DisplayOn, DisplayOff };

// One row of schListbox; every cell is text.
struct ScheduleTask
{
    QString number;     // 0 "Task": "1", "2", ... (the row's 1-based place)
    QString recurrence; // 1 "Playlist Mode": "Once", "Daily", "Weekly" or "Monthly"
    QString dateText;   // 2 "Start Date": "Friday 05 June 2009", "Day", "Friday" or "05"
    QString time;       // 3 "Start Time": "hh : mm : ss"
    QString action;     // 4 "Action": a playlist's file name, "Display ON" or "Display OFF"
    QString realDate;   // 5 "RealDate" (not shown): YYYY-MM-DD, empty for Daily

    static constexpr int ColumnCount = 6;

    // The six cells in column order, and back (missing cells are empty).
    QStringList columns() const;
    static ScheduleTask fromColumns(const QStringList &cells);

    // The duplicate test's key: columns 2, 3 and 4 joined.
    QString key() const { return dateText + time + action; }

    friend bool operator==(const ScheduleTask &, const ScheduleTask &) = default;
};

// ---- Names and date texts (English whatever the system's language) ----

QString recurrenceName(TaskRecurrence recurrence);
// "Once", "daily", ... ignoring letter case; nothing for any other text.
std::optional<TaskRecurrence> recurrenceFromName(const QString &name);

// Day of the week counted Sunday = 1 to Saturday = 7.
int weekdayNumber(const QDate &date);
// "Sunday" (1) to "Saturday" (7); empty outside 1..7.
QString weekdayName(int weekday);
// 1..7 for a weekday name (letter case ignored); nothing otherwise.
std::optional<int> weekdayFromName(const QString &name);
// "January" (1) to "December" (12); empty outside 1..12.
QString monthName(int month);

// The task date text of date for a recurrence: Once "Friday 05 June 2009", Daily "Day",
// Weekly "Friday", Monthly "05". Empty for an invalid date (Daily excepted).
QString DateToString(const QDate &date, TaskRecurrence recurrence);

// YYYY-MM-DD, and its strict reverse (an invalid QDate for anything else).
QString sqlDate(const QDate &date);
QDate dateFromSql(const QString &text);
// YYYY-MM-DD HH:MM:SS.
QString sqlDateTime(const QDateTime &when);

// ---- Time of day (hText, mText, sText) ----

enum class TimeField { Hours, Minutes, Seconds };

struct TimeFields
{
    QString hours;
    QString minutes;
    QString seconds;
    friend bool operator==(const TimeFields &, const TimeFields &) = default;
};

// Numeric value of a field's text: the whole number it begins with (blanks, an optional
// sign, digits), bounded at +/- 10^6; 0 for a text that does not begin with a number.
int timeFieldValue(const QString &text);

// The range check run on every change of a field's text: below the range gives the top
// value ("23" or "59"), above it "00"; any other text is returned unchanged (an emptied
// field stays empty, "9" stays "9").
QString checkTimeField(const QString &text, TimeField field);

// The two-digit form a field takes when it loses the focus and before a task is added or
// edited: the range check, then two digits with a leading zero; an emptied field gives "00".
QString twoDigitTimeField(const QString &text, TimeField field);

// An arrow step: the plain decimal text of the value plus delta, then the range check
// ("10" down gives "9", "00" down gives "23" or "59", "23" up gives "00").
QString stepTimeField(const QString &text, int delta, TimeField field);

// The fields from a date-time text YYYY-MM-DD HH:MM:SS (characters 12-13, 15-16 and
// 18-19), each passed through the range check.
TimeFields TimeToString(const QString &sqlDateTime);

// "hh : mm : ss" from the fields, each in its two-digit form (never malformed).
QString taskTimeText(const TimeFields &fields);

// The fields of a task's time text "hh : mm : ss" (as a selected row loads them). Parts
// are split at the colons; a text without two colons is read by the fixed places 1-2, 6-7
// and 11-12. The parts are returned as they stand.
TimeFields timeFieldsOfTask(const QString &time);

// ---- The task editor and the commands ----

// What the schedule page's editor holds when Add or Edit is pressed.
struct TaskEditorValues
{
    TaskRecurrence recurrence = TaskRecurrence::Once;
    QString dateText; // DateSelected's text ("Day" while Daily is on)
    QString realDate; // DateSQLstr, YYYY-MM-DD
    TimeFields time;  // hText, mText, sText as they stand
    TaskActionKind actionKind = TaskActionKind::Playlist;
    QString playlist;            // column 0 of the selected chooser row; empty when none
    bool chooserHasRows = false; // openPlayListBox has at least one row
};

// Why Add or Edit refuses the editor's task.
enum class TaskRefusal {
    None,
    SelectPlaylist,     // Playlist File on, chooser has rows, none selected
    PlaylistBlank,      // Playlist File on, chooser empty
    UnsafePlaylistName, // the playlist's name holds a control character
    TooManyTasks,       // Add with 40 or more tasks
    Duplicated,         // a row has the editor's task key
    NoSelectedRow,      // Edit or Remove without a selected row: nothing happens, no message
};

// The message of a refusal; empty for None and NoSelectedRow. After SelectPlaylist and
// PlaylistBlank the page gives the chooser the keyboard focus.
QString refusalMessage(TaskRefusal refusal);

// True for a name that a task may play: not empty, no control character (CR, LF, NUL,
// TAB, ...). Add Playlist and the project reader refuse other names too.
bool isSafePlaylistName(const QString &name);

// True for "Display ON" or "Display OFF" (letter case ignored).
bool isDisplayAction(const QString &action);

// Column 4 as the editor gives it: the playlist, "Display ON" or "Display OFF".
QString editorActionText(const TaskEditorValues &editor);

// The editor's task key: date text + time text (two-digit form) + action.
QString taskKey(const TaskEditorValues &editor);

// True when a row has the editor's task key (letter case ignored); the recurrence and
// the real date take no part, and a selected row takes part like any other.
bool foundSameTask(const QList<ScheduleTask> &tasks, const TaskEditorValues &editor);

// The tests of Add and Edit in their fixed order: playlist reference, the name's safety,
// (Add only) the count, then the duplicate test.
TaskRefusal checkAddTask(const QList<ScheduleTask> &tasks, const TaskEditorValues &editor);
TaskRefusal checkEditTask(const QList<ScheduleTask> &tasks, const TaskEditorValues &editor);

// The row AddTask appends, numbered number. Daily: "Day" and no real date; the time in its
// two-digit form.
ScheduleTask makeTask(const TaskEditorValues &editor, int number);

// EditTask on one row: columns 1 to 4 from the editor, column 5 too unless Daily is on;
// the number stays.
void rewriteTask(ScheduleTask &task, const TaskEditorValues &editor);

// Add: runs checkAddTask and, when it passes, appends the new task numbered after the
// last. Returns the refusal; the list is unchanged unless it returns None.
TaskRefusal addTask(QList<ScheduleTask> &tasks, const TaskEditorValues &editor);

// Edit of row (0-based): checkEditTask, then rewriteTask on that row only. A row outside
// the list gives NoSelectedRow and changes nothing (tested after the checks, as Edit's
// messages come first).
TaskRefusal editTask(QList<ScheduleTask> &tasks, int row, const TaskEditorValues &editor);

// Remove of row (0-based), then renumbering. False, and nothing changed, for a row outside
// the list (Remove with no selected row does nothing).
bool removeTask(QList<ScheduleTask> &tasks, int row);

// Column 0 of row i becomes i + 1.
void renumberTasks(QList<ScheduleTask> &tasks);

// True when SCHEDULE.INI can hold the task as its row shows it: a safe action, a known
// recurrence, a valid real date for Once and Weekly, a weekday name for Weekly, and a day
// of the month (1 or 2 digits, 1 to 31) for Monthly. Every task that makeTask builds from
// a filled editor, and every task the reader returns, is complete.
bool isCompleteTask(const ScheduleTask &task);

// 1..31 for a Monthly day text of one or two digits; nothing otherwise.
std::optional<int> monthDayFromText(const QString &text);

} // namespace marlow2
