// The month calendar: day layout of months of 28 to 31 days and across a year end, clicks
// on days, arrows with and without Shift, the Alt click's hidden message, the last pixel
// row and column, and the drawing's grid and marks.

#include "core/clock.h"
#include "schedule/gtcalendar.h"
#include "ui/scripteddialogs.h"

#include "guitestmain.h"

#include <QSignalSpy>
#include <QTest>

using namespace marlow2;

class TestGtCalendar : public QObject
{
    Q_OBJECT

private:
    // Today is 20 June 2024, 10:30:00 for every test.
    FixedClock m_clock { QDateTime(QDate(2024, 6, 20), QTime(10, 30, 0)) };

    static QDateTime at(int year, int month, int day)
    {
        return QDateTime(QDate(year, month, day), QTime(9, 0, 0));
    }

    // Window coordinates of the middle of a grid cell.
    static QPoint cellCentre(const gtCalendar &calendar, int cell)
    {
        const double cellWidth = (calendar.width() - 1) / 7.0;
        const double cellHeight = (calendar.height() - 1) / 7.5;
        const double header = 1.5 * cellHeight;
        return QPoint(int((cell % 7 + 0.5) * cellWidth), int(header + (cell / 7 + 0.5) * cellHeight));
    }

private Q_SLOTS:
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }

    void opensOnTheCurrentMonthWithoutSelection()
    {
        gtCalendar calendar;
        QCOMPARE(calendar.size(), QSize(333, 164));
        QCOMPARE(calendar.displayMonth().date(), QDate(2024, 6, 1));
        QVERIFY(!calendar.selectedDate());
        QVERIFY(calendar.hiddenMessage().contains(QLatin1String("\nBuild date/time: 20")));
    }

    void dayLayout_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QList<int>>("firstCells"); // cells 0..6
        QTest::addColumn<QList<int>>("afterStop"); // the three cells after the month's last day

        // 28 days starting on a Sunday: no day of January, 14 of March.
        QTest::newRow("February 2015")
            << QDate(2015, 2, 1) << 0 << 27 << QList<int> { 1, 2, 3, 4, 5, 6, 7 } << QList<int> { 1, 2, 3 };
        // 29 days; January has 31.
        QTest::newRow("February 2024") << QDate(2024, 2, 1) << 4 << 32
                                       << QList<int> { 28, 29, 30, 31, 1, 2, 3 } << QList<int> { 1, 2, 3 };
        // 30 days; March has 31.
        QTest::newRow("April 2024") << QDate(2024, 4, 1) << 1 << 30 << QList<int> { 31, 1, 2, 3, 4, 5, 6 }
                                    << QList<int> { 1, 2, 3 };
        // 31 days starting on a Saturday: September's last days first.
        QTest::newRow("October 2011") << QDate(2011, 10, 1) << 6 << 36
                                      << QList<int> { 25, 26, 27, 28, 29, 30, 1 } << QList<int> { 1, 2, 3 };
        // Across the year end: December's last days before January.
        QTest::newRow("January 2013")
            << QDate(2013, 1, 1) << 2 << 32 << QList<int> { 30, 31, 1, 2, 3, 4, 5 } << QList<int> { 1, 2, 3 };
        QTest::newRow("December 2012") << QDate(2012, 12, 1) << 6 << 36
                                       << QList<int> { 25, 26, 27, 28, 29, 30, 1 } << QList<int> { 1, 2, 3 };
        // Leap years by the Gregorian rule: 2024 and 2000 are, 1900 is not.
        QTest::newRow("March 2024") << QDate(2024, 3, 1) << 5 << 35 << QList<int> { 25, 26, 27, 28, 29, 1, 2 }
                                    << QList<int> { 1, 2, 3 };
        QTest::newRow("March 2000") << QDate(2000, 3, 1) << 3 << 33 << QList<int> { 27, 28, 29, 1, 2, 3, 4 }
                                    << QList<int> { 1, 2, 3 };
        QTest::newRow("March 1900") << QDate(1900, 3, 1) << 4 << 34 << QList<int> { 25, 26, 27, 28, 1, 2, 3 }
                                    << QList<int> { 1, 2, 3 };
    }

    void dayLayout()
    {
        QFETCH(QDate, month);
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(QList<int>, firstCells);
        QFETCH(QList<int>, afterStop);

        gtCalendar calendar;
        calendar.SelectDate(QDateTime(month, QTime(8, 0)));
        QCOMPARE(calendar.displayMonth().date(), month);
        QCOMPARE(calendar.monthStartIndex(), start);
        QCOMPARE(calendar.monthStopIndex(), stop);
        QList<int> cells;
        for (int i = 0; i < 7; ++i)
            cells << calendar.dayLabel(i);
        QCOMPARE(cells, firstCells);
        QCOMPARE(calendar.dayLabel(start), 1);
        QCOMPARE(calendar.dayLabel(stop), month.daysInMonth());
        QList<int> next;
        for (int i = stop + 1; i <= stop + 3 && i < 42; ++i)
            next << calendar.dayLabel(i);
        QCOMPARE(next, afterStop.mid(0, next.size()));
        QCOMPARE(calendar.dayLabel(41), 41 - stop);
    }

    void leapYears()
    {
        QVERIFY(gtCalendar::IsLeapYear(2000));
        QVERIFY(gtCalendar::IsLeapYear(2024));
        QVERIFY(!gtCalendar::IsLeapYear(1900));
        QVERIFY(!gtCalendar::IsLeapYear(2100));
        QVERIFY(!gtCalendar::IsLeapYear(2023));
    }

    void clickOnADaySelectsIt()
    {
        gtCalendar calendar;
        calendar.SelectDate(at(2013, 1, 15));
        QSignalSpy picked(&calendar, &gtCalendar::DateSelected);

        // A greyed day of December before January: that day in its own month.
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, cellCentre(calendar, 0));
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.at(0).at(0).toDateTime().date(), QDate(2012, 12, 30));
        QCOMPARE(calendar.selectedDate()->date(), QDate(2012, 12, 30));
        QCOMPARE(calendar.displayMonth().date(), QDate(2012, 12, 1));

        // The day already selected raises the event again.
        QTest::mouseClick(
            &calendar, Qt::LeftButton, {}, cellCentre(calendar, calendar.monthStartIndex() + 29));
        QTest::mouseClick(
            &calendar, Qt::LeftButton, {}, cellCentre(calendar, calendar.monthStartIndex() + 29));
        QCOMPARE(picked.size(), 3);
        QCOMPARE(picked.at(2).at(0).toDateTime().date(), QDate(2012, 12, 30));

        // A greyed day after the month: January of the next year.
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, cellCentre(calendar, 41));
        QCOMPARE(calendar.selectedDate()->date(), QDate(2013, 1, 41 - 36));
        // The weekday band does nothing.
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, QPoint(100, 25));
        QCOMPARE(picked.size(), 4);
    }

    void lastPixelRowAndColumnPickTheNearestCell()
    {
        gtCalendar calendar;
        calendar.SelectDate(at(2015, 2, 10)); // cells 0..27 hold February
        const int right = calendar.width() - 1;
        const int bottom = calendar.height() - 1;

        // The right-most column of row 2 is Saturday 21 February, not the next row's Sunday.
        calendar.GetRect(right, cellCentre(calendar, 14).y(), {});
        QCOMPARE(calendar.selectedDate()->date(), QDate(2015, 2, 21));
        // The bottom-most row of column 3 is the last row's Wednesday (11 March).
        calendar.SelectDate(at(2015, 2, 10));
        calendar.GetRect(cellCentre(calendar, 3).x(), bottom, {});
        QCOMPARE(calendar.selectedDate()->date(), QDate(2015, 3, 11));
        // The corner: the last cell.
        calendar.SelectDate(at(2015, 2, 10));
        calendar.GetRect(right, bottom, {});
        QCOMPARE(calendar.selectedDate()->date(), QDate(2015, 3, 14));
    }

    void arrowsChangeOnlyTheShownMonth_data()
    {
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QDate>("shown");

        QTest::newRow("left: December of the year before") << true << false << QDate(2012, 12, 1);
        QTest::newRow("Shift left: a year earlier") << true << true << QDate(2012, 1, 1);
        QTest::newRow("right: February") << false << false << QDate(2013, 2, 1);
        QTest::newRow("Shift right: a year later") << false << true << QDate(2014, 1, 1);
    }

    void arrowsChangeOnlyTheShownMonth()
    {
        QFETCH(bool, left);
        QFETCH(bool, shift);
        QFETCH(QDate, shown);

        ScriptedDialogs dialogs;
        gtCalendar calendar;
        calendar.SelectDate(at(2013, 1, 15));
        QSignalSpy picked(&calendar, &gtCalendar::DateSelected);
        const QPoint arrow(left ? 10 : calendar.width() - 10, 8);
        QTest::mouseClick(&calendar, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, arrow);
        QCOMPARE(calendar.displayMonth().date(), shown);
        QCOMPARE(picked.size(), 0);
        QCOMPARE(calendar.selectedDate()->date(), QDate(2013, 1, 15));
        QVERIFY(dialogs.shown().isEmpty());
        // The title between the arrows changes nothing.
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, QPoint(calendar.width() / 2, 8));
        QCOMPARE(calendar.displayMonth().date(), shown);
    }

    void altClickShowsTheHiddenMessage()
    {
        ScriptedDialogs dialogs;
        gtCalendar calendar;
        QTest::mouseClick(&calendar, Qt::LeftButton, Qt::AltModifier, QPoint(calendar.width() / 2, 8));
        QCOMPARE(dialogs.texts(), QStringList { calendar.hiddenMessage() });
        QCOMPARE(calendar.displayMonth().date(), QDate(2024, 6, 1));
        // Alt with the left arrow: the message, then the month before.
        QTest::mouseClick(&calendar, Qt::LeftButton, Qt::AltModifier, QPoint(10, 8));
        QCOMPARE(dialogs.texts().size(), 2);
        QCOMPARE(calendar.displayMonth().date(), QDate(2024, 5, 1));
        // Alt in the grid is a plain pick.
        QTest::mouseClick(&calendar, Qt::LeftButton, Qt::AltModifier, cellCentre(calendar, 20));
        QCOMPARE(dialogs.texts().size(), 2);
        QVERIFY(calendar.selectedDate());
    }

    void shiftTodayShowsTheMetricsAtTheNextDrawing()
    {
        ScriptedDialogs dialogs;
        gtCalendar calendar;
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        QTest::mouseClick(&calendar, Qt::LeftButton, Qt::ShiftModifier, QPoint(calendar.width() / 2, 25));
        QVERIFY(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
        calendar.SelectToday();
        QVERIFY(dialogs.shown().isEmpty());
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, QPoint(calendar.width() / 2, 25));
        calendar.ShowToday();
        QCOMPARE(dialogs.texts().size(), 1);
        const QStringList lines = dialogs.lastText().split(u'\n');
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.at(0), QStringLiteral("Textsize=(14)"));
        QCOMPARE(lines.at(4), QStringLiteral("win height=(163)"));
        QCOMPARE(lines.at(5), QStringLiteral("win width=(332)"));
        QCOMPARE(lines.at(7), QStringLiteral("cell width=(47.4286)"));
        QVERIFY(lines.at(8).startsWith(QLatin1String("calc txt Height=(")));
        // Once only.
        calendar.ShowToday();
        QCOMPARE(dialogs.texts().size(), 1);
    }

    void showTodayKeepsTheSelection()
    {
        gtCalendar calendar;
        calendar.SelectDate(at(2013, 1, 15));
        QSignalSpy picked(&calendar, &gtCalendar::DateSelected);
        calendar.ShowToday();
        QCOMPARE(calendar.displayMonth().date(), QDate(2024, 6, 1));
        QCOMPARE(calendar.selectedDate()->date(), QDate(2013, 1, 15));
        QCOMPARE(picked.size(), 0);

        calendar.SelectToday();
        QCOMPARE(picked.size(), 1);
        QCOMPARE(calendar.selectedDate()->date(), QDate(2024, 6, 20));
    }

    void drawingGridAndMarks()
    {
        gtCalendar calendar;
        calendar.SelectDate(at(2024, 6, 5)); // today is the 20th of the same month
        const QImage picture = calendar.picture();
        QCOMPARE(picture.size(), QSize(333, 164));
        auto rgb = [&picture](int x, int y) { return QColor(picture.pixel(x, y)).rgb() & 0xFFFFFF; };

        // Dark grid lines with a light line right of or below each; frame edges.
        for (int y : { 32, 54, 76, 97, 119, 141 })
            QCOMPARE(rgb(3, y), 0xB8B8B8u);
        QCOMPARE(rgb(3, 33), 0xE8E8E8u);
        for (int x : { 47, 94, 142, 189, 237, 284 })
            QCOMPARE(rgb(x, 45), 0xB8B8B8u);
        QCOMPARE(rgb(48, 45), 0xE8E8E8u);
        QCOMPARE(rgb(100, 0), 0x989898u); // top
        QCOMPARE(rgb(332, 100), 0x989898u); // right
        QCOMPARE(rgb(100, 163), 0xC8C8C8u); // bottom
        QCOMPARE(rgb(0, 100), 0xC8C8C8u); // left

        // June 2024 starts on a Saturday: the 5th is cell 10, the 20th cell 25. Each mark
        // is outlined; its upper half is a gradient, its lower half one colour.
        auto cellLeft
            = [](int cell) { return int(int((cell % 7) * 332 / 7.0 + 332 / 14.0) - 332 / 14.0 + 1); };
        auto cellTop = [](int cell) { return int(1.5 * 163 / 7.5 + (cell / 7) * 163 / 7.5) + 1; };
        QCOMPARE(rgb(cellLeft(10), cellTop(10) + 5), 0x606060u);
        QCOMPARE(rgb(cellLeft(10) + 2, cellTop(10) + 18), 0x0072E2u);
        QVERIFY(qRed(picture.pixel(cellLeft(10) + 2, cellTop(10) + 1)) > 100);
        QCOMPARE(rgb(cellLeft(25) + 2, cellTop(25) + 18), 0x808080u);
        QVERIFY(qRed(picture.pixel(cellLeft(25) + 2, cellTop(25) + 1)) > 170);
        // An unmarked cell shows the background.
        QVERIFY(qBlue(picture.pixel(cellLeft(11) + 2, cellTop(11) + 18)) > 200);
    }
};

MARLOW2_GUI_TEST_MAIN(TestGtCalendar)
#include "tst_gtcalendar.moc"
