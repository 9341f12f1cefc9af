#include "datalog/datalogchart.h"

#include "core/visiblename.h"
#include "datalog/chartgeometry.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QWheelEvent>

namespace marlow2 {

using namespace datalog;

namespace {

// A text placed by the left end of its baseline, continued on further lines beyond wrap.
void drawText(QPainter &p, int x, int baseline, int wrap, const QString &text)
{
    const int ascent = p.fontMetrics().ascent();
    p.drawText(
        QRect(x, baseline - ascent, wrap, 4000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void setText(QPainter &p, int size, bool bold)
{
    QFont font = p.font();
    font.setPixelSize(size);
    font.setBold(bold);
    p.setFont(font);
}

} // namespace

void BarColours::pick(int rows)
{
    if (red.size() < rows) {
        red.resize(rows);
        green.resize(rows);
        blue.resize(rows);
    }
    auto *random = QRandomGenerator::global();
    for (int i = 0; i < rows; ++i) {
        red[i] = 127 + int(random->generateDouble() * 127);
        green[i] = 127 + int(random->generateDouble() * 127);
        blue[i] = 127 + int(random->generateDouble() * 127);
    }
}

QColor BarColours::colour(int row) const
{
    return QColor(red.value(row), green.value(row), blue.value(row));
}

QString barLabel(const TrackCount &track)
{
    return shownText(track.name) + QStringLiteral(" (") + QString::number(track.count) + u')';
}

QString barLabel(const TrackCount &track, const QFontMetrics &metrics, int width)
{
    const QString count = QStringLiteral(" (") + QString::number(track.count) + u')';
    return metrics.elidedText(shownText(track.name), Qt::ElideRight, qMax(0, width - metrics.horizontalAdvance(count)))
        + count;
}

int drawChart(QImage &picture, const ChartInput &in, const BarColours &colours)
{
    const int W = in.windowWidth, H = in.windowHeight;
    const int n = int(in.counts.size());
    const int d = in.offset;
    QPainter p(&picture);
    p.fillRect(0, 0, W, H, QColor(QRgb(0xFFFFFF)));

    p.setPen(QColor(QRgb(0xD1D1D1)));
    for (int x = 50; x < picture.width(); x += 50)
        p.drawLine(x, 43, x, H - 198);

    const int shownWidth = in.canvasWidth > 0 ? qMin(in.canvasWidth, picture.width()) : picture.width();
    const BarLayout layout = barLayout(n);
    int total = 0;
    for (int i = 0; i < n; ++i) {
        const int c = in.counts.at(i).count;
        if (c == 0)
            continue;
        total += c;
        setText(p, layout.textSize, false);
        const int L = barLength(c, W);
        const QColor black(Qt::black);
        p.fillRect(6, 51 + i * layout.pitch + d, L + 2, layout.thickness + 1, black);
        p.setPen(black);
        // On one line beside its bar, within what shows of the canvas: a long name ends in "…".
        const int room = qMax(60, shownWidth - (L + 12) - 2);
        p.drawText(L + 12, 59 + i * layout.pitch + d, barLabel(in.counts.at(i), p.fontMetrics(), room));
        p.fillRect(6, kFirstBarTop + i * layout.pitch + d, L, layout.thickness, colours.colour(i));
    }

    // The frame, over the bars.
    p.fillRect(0, 0, W, 25, QColor(QRgb(0x979797)));
    p.fillRect(0, 25, W, 18, QColor(QRgb(0xFFFFFF)));
    p.setPen(QColor(QRgb(0x000000)));
    setText(p, 10, true);
    drawText(p, 5, 40, 150, QStringLiteral("Track Name (") + QString::number(n) + u')');
    // The player line wraps before the canvas's right edge; the date label stays whole.
    const QString player = in.fileNameText.mid(6, in.family == LogFamily::PlayerId ? 4 : 12);
    const QString spaces = QStringLiteral("     ");
    const int playerWrap = qBound(1, shownWidth - 300, 420);
    QString date = in.dateText;
    date.replace(u' ', QChar(QChar::Nbsp));
    if (in.family == LogFamily::PlayerId)
        drawText(p, 300, 40, playerWrap, QStringLiteral("Player ID: ") + player + spaces + date);
    else if (in.family == LogFamily::PlayerMac)
        drawText(p, 300, 40, playerWrap, QStringLiteral("Player MAC: ") + player + spaces + date);
    p.drawLine(5, axisY(H), W - 450, axisY(H));
    p.setPen(QColor(QRgb(0xFFFFFF)));
    setText(p, 14, true);
    drawText(p, 75, 18, 600, QStringLiteral("Tracks - Number of times played from ") + in.clockText);
    p.fillRect(0, H - 196, W, H - 210, QColor(QRgb(0xFFFFFF)));
    p.setPen(QColor(QRgb(0x000000)));
    p.drawLine(5, 43, 5, axisY(H));
    setText(p, 10, true);
    drawText(p, 5, H - 185, 200, QStringLiteral("Number of times (") + QString::number(total) + u')');
    return total;
}

ChartCanvas::ChartCanvas(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Q_EMIT paintChart(painter);
}

void ChartCanvas::wheelEvent(QWheelEvent *event)
{
    // The wheel's delta is added to the scroll value: the pixels a touchpad gives, else one
    // page step for each notch of a wheel and its share of a step for a finer wheel, whose
    // remainders add up. The event still goes on to the page.
    if (m_scrollBar && m_scrollBar->isVisible()) {
        if (!event->pixelDelta().isNull()) {
            m_wheelRest = 0;
            m_scrollBar->setValue(m_scrollBar->value() - event->pixelDelta().y());
        } else {
            const int scaled = m_wheelRest - event->angleDelta().y() * m_scrollBar->pageStep();
            m_wheelRest = scaled % 120;
            m_scrollBar->setValue(m_scrollBar->value() + scaled / 120);
        }
    }
    event->ignore();
}

} // namespace marlow2
