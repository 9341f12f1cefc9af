/*
 * Draws a one-month calendar widget into an off-screen image and handles clicks on it. Every
 * change runs DrawCalendar, which paints m_pCalendar and refreshes the day layout (m_gaDayLabels
 * and the month's start and stop cells) through PopulateDayLabels; paintEvent only copies that
 * image. GetRect maps a press back to a cell using the layout from the last drawing, so each
 * change to m_dDisplayMonth must be followed by a redraw before the next click. InitializePics
 * must run whenever the size changes, because the mark and background images and m_pCalendar
 * itself are sized from the widget; a size mismatch of m_pCalendar is what triggers the rebuild.
 */
#include "schedule/gtcalendar.h"

#include "core/clock.h"
#include "schedule/scheduletask.h"
#include "ui/dialogs.h"
#include "ui/pictures.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace marlow2 {


namespace {

// Both tables are indexed by month 1 to 12; slot 0 is unused.
constexpr int kDaysInMonth[13] = { 0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
constexpr int kDaysInMonthLeap[13] = { 0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

// Slot 0 is empty so that weekday numbers 1 to 7, Sunday first, index the table directly.
constexpr QLatin1String kDayNamesAbr[8]
    = { QLatin1String(""), QLatin1String("Sun"), QLatin1String("Mon"), QLatin1String("Tue"),
          QLatin1String("Wed"), QLatin1String("Thu"), QLatin1String("Fri"), QLatin1String("Sat") };

// Each grid line is drawn as a dark and light pair; the frame is darker on the top and right and
// lighter on the bottom and left.
const QColor kLightGrid(232, 232, 232);
const QColor kDarkGrid(184, 184, 184);
const QColor kFrameTopRight(152, 152, 152);
const QColor kFrameBottomLeft(200, 200, 200);
const QColor kDayOfMonth(64, 64, 64);
const QColor kDayOutside(160, 160, 160);
const QColor kMarkOutline(96, 96, 96);
const QColor kMarkedDay(232, 232, 232);

QFont sizedFont(int pixelSize, bool bold)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The lines of the hidden message; the build date and time follow them.
QString hiddenMessageText()
{
    return QStringLiteral("Marlow 2 month calendar\n"
                          "Every day in its own cell, Sunday first.\n"
                          "Pick a day, and the schedule takes it from here.\n"
                          "Build date/time: ")
        + calendarBuildDateTime();
}

} // namespace

gtCalendar::gtCalendar(QWidget *parent)
    : QWidget(parent)
{
    // The widget never takes focus from a click. It is marked opaque because m_pCalendar covers
    // every pixel of it, so Qt need not clear it before painting.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The open sequence: hidden message, the current month, then the pictures and the
    // first drawing (for the size the control has; again whenever it gets another).
    m_dasfghdat = hiddenMessageText();
    // The shown month is held as day 1 of that month, keeping the time of now.
    m_dDisplayMonth = Clock::instance().now();
    m_dDisplayMonth.setDate(QDate(m_dDisplayMonth.date().year(), m_dDisplayMonth.date().month(), 1));
    // The size is set before InitializePics because the pictures take their dimensions from the
    // current size.
    resize(sizeHint());
    InitializePics();
    DrawCalendar();
}

QString gtCalendar::monthTitleName(int month)
{
    return monthName(month);
}

QString gtCalendar::weekdayAbbreviation(int weekday)
{
    // Numbers outside 1 to 7 give an empty string.
    if (weekday < 1 || weekday > 7)
        return {};
    return kDayNamesAbr[weekday];
}

bool gtCalendar::IsLeapYear(int year)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int gtCalendar::dayLabel(int cellIndex) const
{
    // Indices outside 0 to 41 give 0.
    if (cellIndex < 0 || cellIndex >= int(m_gaDayLabels.size()))
        return 0;
    return m_gaDayLabels[cellIndex];
}

gtCalendar::Metrics gtCalendar::metrics() const
{
    Metrics m;
    m.w1 = width() - 1;
    m.h1 = height() - 1;
    // The height holds 7.5 cell heights: a 1.5-cell header and six grid rows. At the 333 x 164
    // size hint this gives w1 332, h1 163, cell height 21.73, cell width 47.43 and header 32.6.
    m.cellHeight = m.h1 / 7.5;
    m.cellWidth = m.w1 / 7;
    m.headerHeight = 1.5 * m.cellHeight;
    return m;
}

void gtCalendar::SelectDate(const QDateTime &date)
{
    m_dSelectedDate = date;
    m_dDisplayMonth = date;
    m_dDisplayMonth.setDate(QDate(date.date().year(), date.date().month(), 1));
    // Emitted on every call, before the redraw.
    Q_EMIT DateSelected(*m_dSelectedDate);
    redraw();
}

void gtCalendar::SelectToday()
{
    // SelectDate draws first, so the flag set here only takes effect at the following drawing.
    SelectDate(Clock::instance().now());
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)
        m_fDebug = true;
}

void gtCalendar::ShowToday()
{
    const QDateTime now = Clock::instance().now();
    m_dDisplayMonth = now;
    m_dDisplayMonth.setDate(QDate(now.date().year(), now.date().month(), 1));
    redraw();
}

void gtCalendar::GetRect(double x, double y, Qt::KeyboardModifiers modifiers)
{
    const Metrics m = metrics();
    // At the size hint, a press at (100, 60) gives column int(100 / 47.43) = 2 and row int(27.4 /
    // 21.73) = 1, which is cell 9.
    if (y > m.headerHeight) {
        // A press on the last pixel column or row would give column 7 or row 6: it takes
        // the nearest cell, so every press in the grid picks a day that is drawn.
        const int column = std::clamp(int(x / m.cellWidth), 0, 6);
        const int row = std::clamp(int((y - m.headerHeight) / m.cellHeight), 0, 5);
        const int cell = column + 7 * row;
        QDate day(m_dDisplayMonth.date().year(), m_dDisplayMonth.date().month(), 1);
        // Cells before day 1 or after the last day hold greyed days of the neighbouring month, so
        // the month steps by one to match.
        if (cell < m_gMonStartIdx)
            day = day.addMonths(-1);
        else if (cell > m_gMonStopIdx)
            day = day.addMonths(1);
        // The picked date keeps the time part of m_dDisplayMonth and takes only the new date.
        QDateTime picked = m_dDisplayMonth;
        picked.setDate(QDate(day.year(), day.month(), m_gaDayLabels[cell]));
        SelectDate(picked);
    } else if (y < m.headerHeight / 2) {
        // Alt shows the message first; a press on an arrow column still changes the month
        // afterwards.
        if (modifiers & Qt::AltModifier)
            Dialogs::instance().message(this, m_dasfghdat);
        const bool shift = modifiers & Qt::ShiftModifier;
        if (x < m.cellWidth)
            m_dDisplayMonth = shift ? m_dDisplayMonth.addYears(-1) : m_dDisplayMonth.addMonths(-1);
        else if (x > m.w1 - m.cellWidth)
            m_dDisplayMonth = shift ? m_dDisplayMonth.addYears(1) : m_dDisplayMonth.addMonths(1);
        // The calendar is redrawn after any press in the title band, including one that changes
        // nothing.
        redraw();
    }
    // The weekday band does nothing.
}

void gtCalendar::PopulateDayLabels(const QDate &date)
{
    const int month = date.month();
    // January's previous month is December. Using the same year's table is still correct, because
    // only February differs between the two tables.
    const int previousMonth = month - 1 < 1 ? 12 : month - 1;
    const int *table = IsLeapYear(date) ? kDaysInMonthLeap : kDaysInMonth;
    const int days = table[month];
    const int previousDays = table[previousMonth];
    // weekdayNumber minus one gives the cell of day 1 in the first row; the stop cell is the last
    // day of the month.
    m_gMonStartIdx = weekdayNumber(QDate(date.year(), month, 1)) - 1;
    m_gMonStopIdx = m_gMonStartIdx + days - 1;
    int day = 1;
    // Example: a 30-day month whose day 1 falls in cell 3, after a 31-day month. Cells 0 to 2 get
    // 29, 30 and 31, cells 3 to 32 get 1 to 30, and cells 33 to 41 get 1 to 9.
    for (int i = 0; i < 42; ++i) {
        if (i < m_gMonStartIdx)
            m_gaDayLabels[i] = previousDays - m_gMonStartIdx + 1 + i;
        else if (i > m_gMonStopIdx)
            m_gaDayLabels[i] = i - m_gMonStopIdx;
        else
            m_gaDayLabels[i] = day++;
    }
}

// ---- drawing ----

void gtCalendar::FillGradientTopToBottom(
    QImage &image, QColor colour1, QColor colour2, int x, int y, int w, int h)
{
    // A width or height of -1 means reaching to the image's edge.
    if (w == -1)
        w = image.width() - x;
    if (h == -1)
        h = image.height() - y;
    if (w <= 0 || h <= 0)
        return;
    QPainter g(&image);
    for (int i = 0; i < h; ++i) {
        // Row i mixes colour1 by (h - i) / h and colour2 by i / h. With h = 4 the colour1 weights
        // are 1, 0.75, 0.5 and 0.25, so the last row stops one step short of colour2.
        const double t = double(h - i) / h;
        const double u = double(i) / h;
        const QColor c(int(t * colour1.red() + u * colour2.red()),
            int(t * colour1.green() + u * colour2.green()), int(t * colour1.blue() + u * colour2.blue()));
        g.setPen(c);
        g.drawLine(x, y + i, x + w - 1, y + i);
    }
}

void gtCalendar::FillGradientWithHorizontalHorizon(QImage &image, QColor colour1, QColor colour2,
    QColor colour3, QColor colour4, int horizon, int x, int y, int w, int h)
{
    if (w == -1)
        w = image.width() - x;
    if (h == -1)
        h = image.height() - y;
    // A horizon of -1 splits the area in half, after h has been resolved. The top part fades
    // colour1 to colour2 and the bottom part fades colour3 to colour4.
    if (horizon == -1)
        horizon = h / 2;
    FillGradientTopToBottom(image, colour1, colour2, x, y, w, horizon);
    FillGradientTopToBottom(image, colour3, colour4, x, y + horizon, w, h - horizon);
}

QImage gtCalendar::CombineImage(const QImage &source)
{
    if (source.isNull())
        return {};
    const QImage rgb = source.convertToFormat(QImage::Format_ARGB32);
    // The source holds the picture in its left half and its mask in its right half. With an odd
    // width, the last column is dropped.
    const int half = rgb.width() / 2;
    QImage out(half, rgb.height(), QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < half; ++x) {
            // The mask: black shows the image, white hides it, greys in between.
            const QRgb image = rgb.pixel(x, y);
            const int hidden = qGray(rgb.pixel(half + x, y));
            // The mask's grey sets the alpha: grey 0 gives 255 and grey 255 gives 0.
            out.setPixel(x, y, qRgba(qRed(image), qGreen(image), qBlue(image), 255 - hidden));
        }
    }
    return out;
}

int gtCalendar::CalcTextHeight(int size, bool bold)
{
    // The digits are drawn on a white probe with the baseline at row 44, and their ink is then
    // measured row by row.
    QImage probe(50, 50, QImage::Format_RGB32);
    probe.fill(Qt::white);
    const QFont font = sizedFont(size, bold);
    {
        QPainter p(&probe);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(0, 44, QStringLiteral("1234567890"));
    }
    auto rowHasInk = [&probe](int row) {
        const auto *line = reinterpret_cast<const QRgb *>(probe.constScanLine(row));
        for (int x = 0; x < 50; ++x) {
            if ((line[x] & 0xFFFFFF) != 0xFFFFFF)
                return true;
        }
        return false;
    };
    int bottom = 0;
    int top = 0;
    // The first loop scans up from row 45 to the lowest inked row. The second continues upward to
    // the first blank row above the ink, so bottom - top counts the inked rows.
    int row = 45;
    for (; row >= 0; --row) {
        if (rowHasInk(row)) {
            bottom = row;
            break;
        }
    }
    for (--row; row >= 0; --row) {
        if (!rowHasInk(row)) {
            top = row;
            break;
        }
    }
    const int height = bottom - top;
    // When there is no ink, both ends stay at 0. Any height outside size / 2 to size falls back to
    // the font's ascent; for size 13, only 7 to 13 are kept.
    if (height > size || height < size / 2.0)
        return QFontMetrics(font).ascent();
    return height;
}

void gtCalendar::InitializePics()
{
    const Metrics m = metrics();
    // The mark images are one pixel larger than a cell, matching the rectangle each mark is drawn
    // into.
    const QSize cell(int(m.w1 / 7 + 1), int(m.h1 / 7.5 + 1));
    m_pSelectedDay = QImage(cell, QImage::Format_RGB32);
    FillGradientWithHorizontalHorizon(m_pSelectedDay, QColor(120, 180, 239), QColor(0, 114, 226),
        QColor(0, 114, 226), QColor(0, 114, 226), -1, 0, 0, -1, -1);
    m_pToday = QImage(cell, QImage::Format_RGB32);
    FillGradientWithHorizontalHorizon(m_pToday, QColor(179, 179, 179), QColor(128, 128, 128),
        QColor(128, 128, 128), QColor(128, 128, 128), -1, 0, 0, -1, -1);
    m_pBackground = QImage(size(), QImage::Format_RGB32);
    FillGradientTopToBottom(m_pBackground, QColor(227, 230, 235), QColor(204, 208, 214), 0, 0, -1, -1);
    m_pLeftArrow = CombineImage(Pictures::get(QStringLiteral("gct_leftarrow.png")).toImage());
    m_pRightArrow = CombineImage(Pictures::get(QStringLiteral("gct_rightarrow.png")).toImage());
    m_pCalendar = QImage(size(), QImage::Format_RGB32);
}

void gtCalendar::DrawCalendar()
{
    // A size that no longer matches m_pCalendar means the pictures are stale.
    if (m_pCalendar.size() != size())
        InitializePics();
    const Metrics m = metrics();
    const QDateTime now = Clock::instance().now();
    QPainter g(&m_pCalendar);

    g.drawImage(0, 0, m_pBackground);

    // Grid lines: each dark line with a light one a pixel right of or below it.
    g.setPen(kLightGrid);
    // Horizontal line i lies at the header plus (i - 1) cell heights: i = 1 is the top of the grid
    // and i = 6 separates the fifth and sixth rows. The light lines are drawn first so that the
    // dark ones sit on top.
    for (int i = 1; i <= 6; ++i) {
        const int y = int(0.5 * m.cellHeight + i * m.cellHeight + 1);
        g.drawLine(0, y, int(m.w1), y);
        const int x = int(i * m.cellWidth + 1);
        g.drawLine(x, int(m.headerHeight), x, int(m.h1));
    }
    g.setPen(kDarkGrid);
    for (int i = 1; i <= 6; ++i) {
        const int y = int(0.5 * m.cellHeight + i * m.cellHeight);
        g.drawLine(0, y, int(m.w1), y);
        const int x = int(i * m.cellWidth);
        g.drawLine(x, int(m.headerHeight), x, int(m.h1));
    }

    // Outer frame.
    const int w1 = int(m.w1);
    const int h1 = int(m.h1);
    g.setPen(kFrameTopRight);
    g.drawLine(0, 0, w1, 0);
    g.drawLine(w1, 0, w1, h1);
    g.setPen(kFrameBottomLeft);
    g.drawLine(w1, h1, 0, h1);
    g.drawLine(0, h1, 0, 0);

    // Title.
    const QDate shown = m_dDisplayMonth.date();
    g.setPen(Qt::black);
    g.setFont(sizedFont(12, false));
    {
        const QFontMetrics fm(g.font());
        const QString title = monthTitleName(shown.month()) + u' ' + QString::number(shown.year());
        // The title's baseline is one font height from the top, centred across the whole width.
        g.drawText(int(m.w1 / 2 - fm.horizontalAdvance(title) / 2.0), fm.height(), title);
    }

    // Weekday names.
    g.setFont(sizedFont(10, false));
    {
        const QFontMetrics fm(g.font());
        const int baseline = int(m.headerHeight - fm.height() / 3.0);
        for (int i = 1; i <= 7; ++i) {
            const QString name = weekdayAbbreviation(i);
            g.drawText(int((i - 1) * m.cellWidth + m.cellWidth / 2 - fm.horizontalAdvance(name) / 2.0),
                baseline, name);
        }
    }

    // Day numbers with the today and selection marks.
    PopulateDayLabels(shown);
    // The baseline centres the digit block in its cell. With a digit height of 9 and a cell height
    // of 21.73, the offset is int(9 + 6.37 + 1.5) = 16.
    const int digitHeight = CalcTextHeight(13, true);
    const int yOffset = int(digitHeight + (m.cellHeight - digitHeight) / 2 + 1.5);
    g.setFont(sizedFont(13, true));
    const QFontMetrics fm(g.font());
    const bool todayShown = now.date().year() == shown.year() && now.date().month() == shown.month();
    const bool selectionShown = m_dSelectedDate && m_dSelectedDate->date().year() == shown.year()
        && m_dSelectedDate->date().month() == shown.month();
    for (int i = 0; i < 42; ++i) {
        const bool inMonth = i >= m_gMonStartIdx && i <= m_gMonStopIdx;
        QColor colour = inMonth ? kDayOfMonth : kDayOutside;
        const QString label = QString::number(m_gaDayLabels[i]);
        const int column = i % 7;
        const int row = i / 7;
        const int centreX = int(column * m.cellWidth + m.cellWidth / 2);
        const int cellTop = int(m.headerHeight + row * m.cellHeight);
        const int halfWidth = fm.horizontalAdvance(label) / 2;
        auto mark = [&](const QImage &background) {
            const QRect rect(
                int(centreX - m.cellWidth / 2 + 1), cellTop + 1, int(m.cellWidth + 1), int(m.cellHeight + 1));
            g.drawImage(rect, background);
            g.setPen(kMarkOutline);
            g.drawRect(rect.adjusted(0, 0, -1, -1));
            colour = kMarkedDay;
        };
        // Only days inside the month get marks. Today's mark is drawn first, so when today is also
        // selected, the selection mark covers it.
        if (todayShown && inMonth && m_gaDayLabels[i] == now.date().day())
            mark(m_pToday);
        if (selectionShown && inMonth && m_gaDayLabels[i] == m_dSelectedDate->date().day())
            mark(m_pSelectedDay);
        g.setPen(colour);
        g.drawText(centreX - halfWidth, cellTop + yOffset, label);
    }

    // Arrows, centred on the first and last columns at the top of the title band.
    if (!m_pLeftArrow.isNull())
        g.drawImage(int(m.cellWidth / 2 - m_pLeftArrow.width() / 2.0), 7, m_pLeftArrow);
    if (!m_pRightArrow.isNull())
        g.drawImage(int(m.w1 - m.cellWidth / 2 - m_pRightArrow.width() / 2.0), 7, m_pRightArrow);
    g.end();

    // The metrics message appears once, after the painter has ended, and then the flag is cleared.
    if (m_fDebug) {
        showMetrics(m, digitHeight, yOffset);
        m_fDebug = false;
    }
}

void gtCalendar::showMetrics(const Metrics &m, int digitHeight, int yOffset)
{
    const QFont font = sizedFont(14, true);
    const QFontMetrics fm(font);
    // strHeight is the wrapped bounding height of a single dot in a 999-pixel-wide rectangle.
    const int strHeight
        = fm.boundingRect(QRect(0, 0, 999, 1000), Qt::TextWordWrap, QStringLiteral(".")).height();
    auto line = [](const char *label, const QString &value) -> QString {
        return QLatin1String(label) + u'(' + value + u')';
    };
    const QStringList lines = {
        line("Textsize=", QString::number(font.pixelSize())),
        line("Textheight=", QString::number(fm.height())),
        line("TextAscent=", QString::number(fm.ascent())),
        line("StrHeight=", QString::number(strHeight)),
        line("win height=", QString::number(m.h1)),
        line("win width=", QString::number(m.w1)),
        line("cell height=", QString::number(m.cellHeight)),
        line("cell width=", QString::number(m.cellWidth)),
        line("calc txt Height=", QString::number(digitHeight)),
        line("y offset=", QString::number(yOffset)),
    };
    Dialogs::instance().message(this, lines.join(u'\n'));
}

void gtCalendar::redraw()
{
    // The image is rebuilt first; update then schedules a paintEvent that copies it.
    DrawCalendar();
    update();
}

QImage gtCalendar::picture()
{
    // Callers always get an image sized to the current widget.
    if (m_pCalendar.size() != size())
        DrawCalendar();
    return m_pCalendar;
}

void gtCalendar::paintEvent(QPaintEvent *)
{
    if (m_pCalendar.size() != size())
        DrawCalendar();
    QPainter p(this);
    p.drawImage(0, 0, m_pCalendar);
}

void gtCalendar::mousePressEvent(QMouseEvent *event)
{
    // Ignored presses pass on to the parent widget.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    GetRect(event->position().x(), event->position().y(), event->modifiers());
}

void gtCalendar::resizeEvent(QResizeEvent *)
{
    // The pictures are resized before drawing so that the cells and marks follow the new size.
    InitializePics();
    DrawCalendar();
}

} // namespace marlow2
