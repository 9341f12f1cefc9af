/*
 * Stacks the two arrow buttons and turns their clicks, and the Up and Down keys, into up() and
 * down() signals.
 */
#include "ui/updownarrows.h"

#include <QKeyEvent>
#include <QToolButton>

namespace marlow2 {

UpDownArrows::UpDownArrows(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    setFocusPolicy(Qt::NoFocus);
    for (QToolButton *button : { m_up, m_down }) {
        // While a button is held, auto-repeat emits clicked again and again, and each repeat is
        // one up() or down().
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(7, 5));
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, &UpDownArrows::up);
    connect(m_down, &QToolButton::clicked, this, &UpDownArrows::down);
}

void UpDownArrows::resizeEvent(QResizeEvent *)
{
    // With an odd height such as 21, the upper button gets 10 pixels and the lower one 11.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

void UpDownArrows::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up)
        Q_EMIT up();
    else if (event->key() == Qt::Key_Down)
        Q_EMIT down();
    else
        QWidget::keyPressEvent(event);
}

} // namespace marlow2
