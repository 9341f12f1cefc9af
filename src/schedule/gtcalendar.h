#pragma once

// gtCalendar: the month calendar of the Schedule page, drawn by ourselves.
//
// One month as a title (month name and year between a previous-month and a next-month
// arrow), a row of weekday names and a grid of 6 x 7 day cells, Sunday first. A click on a
// day selects it (a greyed day of the neighbouring month selects that day in its month) and
// raises DateSelected; a click on an arrow shows the previous or next month, with Shift the
// same month a year earlier or later. An Alt click in the title band shows the control's
// hidden message. SelectToday with Shift down shows the drawing metrics at the next drawing.
//
// The whole calendar is drawn into an off-screen picture after every change; painting
// only copies that picture. Geometry (W1 = width - 1, H1 = height - 1):
//   cell width = W1 / 7, cell height = H1 / 7.5, header height = 1.5 cell heights;
//   title band y < header / 2, weekday band up to the header, then the grid rows.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

namespace marlow2 {

// The build date and time ("YYYY-MM-DD HH:MM:SS") that the hidden message ends with; the
// program's executable sets it at start from the stamp of its build.
void setBuildDateTime(const QString &sqlDateTime);
QString calendarBuildDateTime();


class gtCalendar : public QWidget
{
    Q_OBJECT
public:
    explicit gtCalendar(QWidget *parent = nullptr);

    // Makes date the selected date, shows its month, raises DateSelected (every call, also
    // for the date already selected) and redraws.
    void SelectDate(const QDateTime &date);
    // SelectDate with now; with Shift down the next drawing shows the metrics message.
    void SelectToday();
    // Shows the current month; the selection stays and no event is raised.
    void ShowToday();

    // ---- what the control shows (read by tests and the page) ----
    QDateTime displayMonth() const { return m_dDisplayMonth; } // day 1 of the shown month
    std::optional<QDateTime> selectedDate() const { return m_dSelectedDate; }
    // The day number in cell index (row * 7 + column, 0..41) as the last drawing laid it out.
    int dayLabel(int cellIndex) const;
    int monthStartIndex() const { return m_gMonStartIdx; }
    int monthStopIndex() const { return m_gMonStopIdx; }
    // The hidden message shown by an Alt click in the title band.
    QString hiddenMessage() const { return m_dasfghdat; }

    // The click handling of a press at (x, y) with the given keys, as a mouse press runs it.
    void GetRect(double x, double y, Qt::KeyboardModifiers modifiers);

    // The month's day layout: fills the cell labels for the month of date.
    void PopulateDayLabels(const QDate &date);

    static bool IsLeapYear(int year);
    static bool IsLeapYear(const QDate &date) { return IsLeapYear(date.year()); }

    // The month names (1..12) and weekday abbreviations (1..7, Sunday first) drawn.
    static QString monthTitleName(int month);
    static QString weekdayAbbreviation(int weekday);

    // The drawn calendar (rebuilt for the control's size when it changed).
    QImage picture();

    QSize sizeHint() const override { return { 333, 164 }; }

Q_SIGNALS:
    void DateSelected(const QDateTime &date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Metrics
    {
        double w1, h1, cellWidth, cellHeight, headerHeight;
    };
    Metrics metrics() const;

    void InitializePics();
    void DrawCalendar();
    void redraw();
    static int CalcTextHeight(int size, bool bold);
    static QImage CombineImage(const QImage &source);
    static void FillGradientTopToBottom(
        QImage &image, QColor colour1, QColor colour2, int x, int y, int w, int h);
    static void FillGradientWithHorizontalHorizon(QImage &image, QColor colour1, QColor colour2,
        QColor colour3, QColor colour4, int horizon, int x, int y, int w, int h);
    void showMetrics(const Metrics &m, int digitHeight, int yOffset);

    std::array<int, 43> m_gaDayLabels {};
    int m_gMonStartIdx = 0;
    int m_gMonStopIdx = 0;
    QDateTime m_dDisplayMonth;
    std::optional<QDateTime> m_dSelectedDate;
    bool m_fDebug = false;
    QImage m_pSelectedDay;
    QImage m_pToday;
    QImage m_pBackground;
    QImage m_pLeftArrow;
    QImage m_pRightArrow;
    QImage m_pCalendar;
    QString m_dasfghdat;
};

} // namespace marlow2
