/*
 * Draws a wheel of twelve spokes around the widget's centre and moves the brightest spoke on by
 * one every 80 ms; the timer runs only between a show event and a hide event, so a hidden wheel
 * does not repaint.
 */
#include "media/progresswheel.h"

#include <QPainter>

#include <cmath>

namespace marlow2 {

namespace {
constexpr int kSpokes = 12;
}

ProgressWheel::ProgressWheel(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void ProgressWheel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ProgressWheel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void ProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double outer = std::min(width(), height()) / 2.0 - 1.0;
    const double inner = outer * 0.45;
    const QColor base = palette().color(QPalette::WindowText);
    for (int s = 0; s < kSpokes; ++s) {
        const double angle = 2.0 * M_PI * s / kSpokes;
        QColor c = base;
        // Alpha runs from 0.15 to 1.0; adding kSpokes keeps the remainder non-negative. With
        // m_step 3, spoke 3 gets 0.15 and spoke 2 gets 11/11, that is 1.0.
        c.setAlphaF(0.15 + 0.85 * double((s - m_step + kSpokes) % kSpokes) / (kSpokes - 1));
        p.setPen(QPen(c, std::max(1.5, outer / 4.0), Qt::SolidLine, Qt::RoundCap));
        // Angle 0 points straight up, since screen y grows downward, and spokes follow clockwise.
        const QPointF dir(std::sin(angle), -std::cos(angle));
        p.drawLine(centre + dir * inner, centre + dir * outer);
    }
}

} // namespace marlow2
