/*
 * Tests the schedule's task rules: the date and time texts built from a date, a recurrence and
 * three time fields, the order in which an added task is refused, the duplicate test, the columns
 * of a new row, and editing and removing rows with their renumbering. Helpers build editor values
 * and lists of tasks through makeTask, and each test drives the free functions on a plain
 * QList<ScheduleTask> without any window. Data-driven tests pair a _data slot that fills the table
 * with a slot that fetches one row at a time.
 */
#include "schedule/scheduletask.h"
#include "testmain.h"

#include <QLocale>

using namespace marlow2;

// These declarations let QTest table columns and QFETCH hold the enum and struct values used by
// the data-driven tests.
Q_DECLARE_METATYPE(marlow2::TaskRecurrence)
Q_DECLARE_METATYPE(marlow2::TimeField)
Q_DECLARE_METATYPE(marlow2::TaskEditorValues)

namespace {

// The date text is derived from the same date and recurrence as DateToString gives it, and
// chooserHasRows is set so the refusal checks reach past the chooser step; tests that need
// otherwise overwrite the fields afterwards.
TaskEditorValues editorFor(TaskRecurrence recurrence, const QDate &date, const TimeFields &time,
                           const QString &playlist)
{
    TaskEditorValues e;
    e.recurrence = recurrence;
    e.realDate = sqlDate(date);
    e.dateText = DateToString(date, recurrence);
    e.time = time;
    e.actionKind = TaskActionKind::Playlist;
    e.playlist = playlist;
    e.chooserHasRows = true;
    return e;
}

// Fields go in hours, minutes, seconds order, taken verbatim, so one-digit or empty fields reach
// the code under test unpadded.
TimeFields at(const char *h, const char *m, const char *s)
{
    return {QString::fromLatin1(h), QString::fromLatin1(m), QString::fromLatin1(s)};
}

// n tasks that differ by their minute and second.
QList<ScheduleTask> tasksOfCount(int n)
{
    QList<ScheduleTask> tasks;
    for (int i = 0; i < n; ++i) {
        const TaskEditorValues e =
            editorFor(TaskRecurrence::Daily, QDate(2009, 6, 5),
                      {QStringLiteral("10"), QString::number(i / 60), QString::number(i % 60)},
                      QStringLiteral("Loop.pll"));
        // Numbers start at 1, and the minute is i / 60 with the second i % 60, so for example i =
        // 61 gives minute "1", second "1" and number 2.
        tasks.append(makeTask(e, i + 1));
    }
    return tasks;
}

} // namespace

// QtTest runs these private slots in declaration order, with initTestCase first.
class TestScheduleTask : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A German default makes any text taken from the default locale differ from the English that
    // is expected, so such a dependence fails here.
    void initTestCase()
    {
        // The texts are English whatever the system's language.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // Once gives the full weekday and date, Daily the word "Day", Weekly the weekday name and
    // Monthly the two-digit day of the month; extra rows cross the year's ends, a leap day and the
    // weekend.
    void dateTexts_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<TaskRecurrence>("recurrence");
        QTest::addColumn<QString>("text");
        const QDate june5(2009, 6, 5);
        QTest::newRow("once") << june5 << TaskRecurrence::Once << QStringLiteral("Friday 05 June 2009");
        QTest::newRow("daily") << june5 << TaskRecurrence::Daily << QStringLiteral("Day");
        QTest::newRow("weekly") << june5 << TaskRecurrence::Weekly << QStringLiteral("Friday");
        QTest::newRow("monthly") << june5 << TaskRecurrence::Monthly << QStringLiteral("05");
        QTest::newRow("new year") << QDate(2010, 1, 1) << TaskRecurrence::Once
                                  << QStringLiteral("Friday 01 January 2010");
        QTest::newRow("new year monthly") << QDate(2010, 1, 1) << TaskRecurrence::Monthly
                                          << QStringLiteral("01");
        QTest::newRow("year end") << QDate(2009, 12, 31) << TaskRecurrence::Once
                                  << QStringLiteral("Thursday 31 December 2009");
        QTest::newRow("leap day") << QDate(2012, 2, 29) << TaskRecurrence::Once
                                  << QStringLiteral("Wednesday 29 February 2012");
        QTest::newRow("sunday") << QDate(2009, 6, 7) << TaskRecurrence::Weekly << QStringLiteral("Sunday");
        QTest::newRow("saturday") << QDate(2009, 6, 6) << TaskRecurrence::Weekly
                                  << QStringLiteral("Saturday");
    }
    void dateTexts()
    {
        QFETCH(QDate, date);
        QFETCH(TaskRecurrence, recurrence);
        QFETCH(QString, text);
        QCOMPARE(DateToString(date, recurrence), text);
    }

    // Sunday counts as 1 and Saturday as 7, names are matched without regard to case, out-of-range
    // numbers give empty names, and dateFromSql needs a zero-padded year-month-day that exists:
    // 2009-02-29 and "2009-6-5" are both invalid.
    void weekdaysCountFromSunday()
    {
        QCOMPARE(weekdayNumber(QDate(2009, 6, 7)), 1); // Sunday
        QCOMPARE(weekdayNumber(QDate(2009, 6, 8)), 2); // Monday
        QCOMPARE(weekdayNumber(QDate(2009, 6, 13)), 7); // Saturday
        QCOMPARE(weekdayName(1), QStringLiteral("Sunday"));
        QCOMPARE(weekdayFromName(QStringLiteral("saturday")), std::optional<int>(7));
        QCOMPARE(monthName(12), QStringLiteral("December"));
        QVERIFY(weekdayName(0).isEmpty() && monthName(13).isEmpty());
        QCOMPARE(sqlDate(QDate(2009, 6, 5)), QStringLiteral("2009-06-05"));
        QCOMPARE(dateFromSql(QStringLiteral("2012-02-29")), QDate(2012, 2, 29));
        QVERIFY(!dateFromSql(QStringLiteral("2009-02-29")).isValid());
        QVERIFY(!dateFromSql(QStringLiteral("2009-6-5")).isValid());
    }

    // check wraps a value past its range to "00" but leaves one digit and an empty field as typed;
    // two pads to two digits and turns empty or non-numeric text into "00"; up and down step with
    // wrap-around over 0..23 or 0..59, and a step result is not padded, so "10" down shows "9".
    void timeFieldRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<TimeField>("field");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        const auto H = TimeField::Hours, M = TimeField::Minutes, S = TimeField::Seconds;
        const QString check = QStringLiteral("check"), two = QStringLiteral("two"),
                      up = QStringLiteral("up"), down = QStringLiteral("down");
        QTest::newRow("24 hours wraps") << check << H << QStringLiteral("24") << QStringLiteral("00");
        QTest::newRow("23 hours stays") << check << H << QStringLiteral("23") << QStringLiteral("23");
        QTest::newRow("75 minutes wraps") << check << M << QStringLiteral("75") << QStringLiteral("00");
        QTest::newRow("59 seconds stays") << check << S << QStringLiteral("59") << QStringLiteral("59");
        QTest::newRow("one digit stays") << check << M << QStringLiteral("9") << QStringLiteral("9");
        QTest::newRow("emptied stays empty") << check << H << QString() << QString();
        QTest::newRow("emptied gives 00") << two << M << QString() << QStringLiteral("00");
        QTest::newRow("9 gives 09") << two << H << QStringLiteral("9") << QStringLiteral("09");
        QTest::newRow("no number gives 00") << two << S << QStringLiteral("x") << QStringLiteral("00");
        QTest::newRow("hours 00 down") << down << H << QStringLiteral("00") << QStringLiteral("23");
        QTest::newRow("hours 23 up") << up << H << QStringLiteral("23") << QStringLiteral("00");
        QTest::newRow("minutes 00 down") << down << M << QStringLiteral("00") << QStringLiteral("59");
        QTest::newRow("seconds 59 up") << up << S << QStringLiteral("59") << QStringLiteral("00");
        QTest::newRow("10 down shows 9") << down << H << QStringLiteral("10") << QStringLiteral("9");
        QTest::newRow("09 up gives 10") << up << M << QStringLiteral("09") << QStringLiteral("10");
    }
    void timeFieldRules()
    {
        QFETCH(QString, rule);
        QFETCH(TimeField, field);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QString result;
        // The rule text picks the function; anything other than check or two is a step, +1 for
        // "up" and -1 otherwise.
        if (rule == u"check")
            result = checkTimeField(input, field);
        else if (rule == u"two")
            result = twoDigitTimeField(input, field);
        else
            result = stepTimeField(input, rule == u"up" ? 1 : -1, field);
        QCOMPARE(result, output);
    }

    void timeTexts()
    {
        // TimeToString takes the time part of a stored date-time; taskTimeText pads each field, an
        // empty minute becoming "00", and joins them with " : ", which timeFieldsOfTask splits
        // back.
        QCOMPARE(TimeToString(QStringLiteral("2009-06-05 08:30:07")), at("08", "30", "07"));
        QCOMPARE(taskTimeText(at("8", "", "5")), QStringLiteral("08 : 00 : 05"));
        QCOMPARE(timeFieldsOfTask(QStringLiteral("07 : 05 : 09")), at("07", "05", "09"));
    }

    // Each check is made against a list already at 40 tasks, so an earlier refusal is shown to win
    // over the count.
    void addRefusalsInOrder()
    {
        const QList<ScheduleTask> full = tasksOfCount(40);
        TaskEditorValues e = editorFor(TaskRecurrence::Once, QDate(2009, 6, 5), at("08", "30", "00"),
                                       QString());
        // With no rows in the chooser an empty playlist is PlaylistBlank; with rows it becomes
        // SelectPlaylist.
        e.chooserHasRows = false;
        QCOMPARE(checkAddTask(full, e), TaskRefusal::PlaylistBlank);
        QCOMPARE(refusalMessage(TaskRefusal::PlaylistBlank),
                 QStringLiteral("The playlist file reference cannot be blank!"));
        e.chooserHasRows = true;
        QCOMPARE(checkAddTask(full, e), TaskRefusal::SelectPlaylist);
        QCOMPARE(refusalMessage(TaskRefusal::SelectPlaylist),
                 QStringLiteral("Please Select the playlist file for action."));
        e.playlist = QStringLiteral("Lobby\r\nACTION=Other.pll");
        // A playlist name holding a line break is refused even with no tasks at all.
        QCOMPARE(checkAddTask({}, e), TaskRefusal::UnsafePlaylistName);
        e.playlist = QStringLiteral("Lobby.pll");
        // Only once the playlist is acceptable does the full list give TooManyTasks.
        QCOMPARE(checkAddTask(full, e), TaskRefusal::TooManyTasks);
        QCOMPARE(refusalMessage(TaskRefusal::TooManyTasks),
                 QStringLiteral("Schedule can support a maximum of 40 tasks."));
        // A display task needs no playlist.
        e.actionKind = TaskActionKind::DisplayOff;
        e.playlist.clear();
        // Checked against an empty list, so only the action kind and blank playlist are in play.
        QCOMPARE(checkAddTask({}, e), TaskRefusal::None);
    }

    // 39 tasks plus one reaches the limit of 40, and the new row is numbered "40".
    void fortiethTaskAddedFortyFirstRefused()
    {
        QList<ScheduleTask> tasks = tasksOfCount(39);
        TaskEditorValues e = editorFor(TaskRecurrence::Weekly, QDate(2009, 6, 8), at("08", "30", "00"),
                                       QStringLiteral("Lobby.pll"));
        QCOMPARE(addTask(tasks, e), TaskRefusal::None);
        QCOMPARE(tasks.size(), 40);
        QCOMPARE(tasks.last().number, QStringLiteral("40"));
        // Changing the second keeps the 41st from matching the 40th, so its refusal is the count
        // alone and the list stays at 40.
        e.time.seconds = QStringLiteral("01");
        QCOMPARE(addTask(tasks, e), TaskRefusal::TooManyTasks);
        QCOMPARE(tasks.size(), 40);
    }

    // The stored task is Weekly on Monday 2009-06-01 at 08:30:00 with Lobby.pll: 2009-06-15 is
    // also a Monday, so weekly tasks match by weekday, not real date; names match without case and
    // one-digit fields as padded; a Tuesday, a Once task or a display task does not match.
    void duplicateTest_data()
    {
        QTest::addColumn<TaskEditorValues>("editor");
        QTest::addColumn<bool>("duplicate");
        const TimeFields time = at("08", "30", "00");
        const QString lobby = QStringLiteral("Lobby.pll");
        QTest::newRow("same weekday, other real date")
            << editorFor(TaskRecurrence::Weekly, QDate(2009, 6, 15), time, lobby) << true;
        QTest::newRow("another second")
            << editorFor(TaskRecurrence::Weekly, QDate(2009, 6, 8), at("08", "30", "01"), lobby)
            << false;
        QTest::newRow("name in other case")
            << editorFor(TaskRecurrence::Weekly, QDate(2009, 6, 8), time, QStringLiteral("LOBBY.PLL"))
            << true;
        QTest::newRow("one-digit hour field")
            << editorFor(TaskRecurrence::Weekly, QDate(2009, 6, 8), at("8", "30", "0"), lobby) << true;
        QTest::newRow("other weekday")
            << editorFor(TaskRecurrence::Weekly, QDate(2009, 6, 9), time, lobby) << false;
        QTest::newRow("once on that date")
            << editorFor(TaskRecurrence::Once, QDate(2009, 6, 8), time, lobby) << false;
        TaskEditorValues display = editorFor(TaskRecurrence::Weekly, QDate(2009, 6, 8), time, {});
        display.actionKind = TaskActionKind::DisplayOn;
        QTest::newRow("display task") << display << false;
    }
    void duplicateTest()
    {
        QFETCH(TaskEditorValues, editor);
        QFETCH(bool, duplicate);
        QList<ScheduleTask> tasks;
        // Seeds the one task every row is compared against.
        QCOMPARE(addTask(tasks, editorFor(TaskRecurrence::Weekly, QDate(2009, 6, 1), at("08", "30", "00"),
                                          QStringLiteral("Lobby.pll"))),
                 TaskRefusal::None);
        // foundSameTask must agree with addTask, and a refused add leaves the list at one task.
        QCOMPARE(foundSameTask(tasks, editor), duplicate);
        QCOMPARE(addTask(tasks, editor), duplicate ? TaskRefusal::Duplicated : TaskRefusal::None);
        QCOMPARE(tasks.size(), duplicate ? 1 : 2);
        if (duplicate)
            QCOMPARE(refusalMessage(TaskRefusal::Duplicated), QStringLiteral("The task is duplicated."));
    }

    void newRows()
    {
        TaskEditorValues e = editorFor(TaskRecurrence::Daily, QDate(2009, 6, 5), at("07", "", "9"),
                                       QStringLiteral("Morning.pll"));
        e.dateText = QStringLiteral("Day");
        const ScheduleTask daily = makeTask(e, 3);
        // Columns are number, recurrence, date text, time text, action and real date; a new Daily
        // task's last column is empty although the editor carries a real date.
        QCOMPARE(daily.columns(), QStringList({QStringLiteral("3"), QStringLiteral("Daily"),
                                               QStringLiteral("Day"), QStringLiteral("07 : 00 : 09"),
                                               QStringLiteral("Morning.pll"), QString()}));
        // fromColumns must restore an equal task, so the column order is a round trip.
        QCOMPARE(ScheduleTask::fromColumns(daily.columns()), daily);
        e = editorFor(TaskRecurrence::Once, QDate(2009, 6, 5), at("23", "59", "59"), {});
        e.actionKind = TaskActionKind::DisplayOff;
        // A display task shows its action in the playlist column, and a Once task keeps its real
        // date in the last column.
        QCOMPARE(makeTask(e, 1).columns(),
                 QStringList({QStringLiteral("1"), QStringLiteral("Once"),
                              QStringLiteral("Friday 05 June 2009"), QStringLiteral("23 : 59 : 59"),
                              QStringLiteral("Display OFF"), QStringLiteral("2009-06-05")}));
        // A display task counts as complete with no playlist.
        QVERIFY(isCompleteTask(makeTask(e, 1)));
    }

    void editChangesOnlyTheSelectedRow()
    {
        QList<ScheduleTask> tasks;
        const QString lobby = QStringLiteral("Lobby.pll");
        for (const char *h : {"08", "09", "10"})
            QCOMPARE(addTask(tasks, editorFor(TaskRecurrence::Once, QDate(2009, 6, 5), at(h, "00", "00"),
                                              lobby)),
                     TaskRefusal::None);
        const QList<ScheduleTask> before = tasks;

        // The editor loaded with row 1 unchanged is that row's own duplicate.
        TaskEditorValues e = editorFor(TaskRecurrence::Once, QDate(2009, 6, 5), at("09", "00", "00"), lobby);
        // The duplicate test does not leave out the row being edited, so saving it unchanged is
        // refused and the list stays as it was.
        QCOMPARE(editTask(tasks, 1, e), TaskRefusal::Duplicated);
        QCOMPARE(tasks, before);

        e.time.minutes = QStringLiteral("45");
        // A changed minute edits only row 1, which keeps its number "2" and gets the padded time
        // text.
        QCOMPARE(editTask(tasks, 1, e), TaskRefusal::None);
        QCOMPARE(tasks.at(0), before.at(0));
        QCOMPARE(tasks.at(2), before.at(2));
        QCOMPARE(tasks.at(1).number, QStringLiteral("2"));
        QCOMPARE(tasks.at(1).time, QStringLiteral("09 : 45 : 00"));

        // Into Daily: "Day", and the old real date stays.
        e = editorFor(TaskRecurrence::Daily, QDate(2010, 1, 1), at("11", "00", "00"), lobby);
        QCOMPARE(editTask(tasks, 2, e), TaskRefusal::None);
        QCOMPARE(tasks.at(2).dateText, QStringLiteral("Day"));
        // Turning a Once row into Daily keeps its old real date rather than the editor's
        // 2010-01-01.
        QCOMPARE(tasks.at(2).realDate, QStringLiteral("2009-06-05"));

        // No selected row: nothing changes.
        const QList<ScheduleTask> now = tasks;
        e.time.hours = QStringLiteral("12");
        // Row -1 stands for no selection and is refused before any change.
        QCOMPARE(editTask(tasks, -1, e), TaskRefusal::NoSelectedRow);
        QCOMPARE(tasks, now);
    }

    void removeRenumbers()
    {
        QList<ScheduleTask> tasks = tasksOfCount(3);
        const ScheduleTask third = tasks.at(2);
        // Both -1 and an index equal to the size are out of range, return false and remove
        // nothing.
        QVERIFY(!removeTask(tasks, -1));
        QVERIFY(!removeTask(tasks, 3));
        QCOMPARE(tasks.size(), 3);
        // Removing the middle row renumbers what remains from 1, and the old third row, now
        // second, keeps its time.
        QVERIFY(removeTask(tasks, 1));
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks.at(0).number, QStringLiteral("1"));
        QCOMPARE(tasks.at(1).number, QStringLiteral("2"));
        QCOMPARE(tasks.at(1).time, third.time);
    }
};

MARLOW2_TEST_MAIN(TestScheduleTask)
#include "tst_scheduletask.moc"
