/*
 * A QLabel whose colour and underline follow its link state: base colour, hover, visited and
 * LinkBehavior. Each setter stores its value and reapplies it through a switch* helper. Enter and
 * leave update the cursor, the hover colour and, for behaviour 1, the underline. A release opens
 * LinkUrl, or the text when LinkUrl is empty, and marks the label visited. Signals report each
 * mouse step.
 */
#include "app/linklabel.h"

#include "ui/urlopener.h"

#include <QMouseEvent>

namespace marlow2 {

LinkLabel::LinkLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The WindowText role makes the palette colour that setTextColor changes the one that is
    // painted.
    setForegroundRole(QPalette::WindowText);
}

QColor LinkLabel::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void LinkLabel::setTextColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void LinkLabel::setUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void LinkLabel::setLinkColor(const QColor &color)
{
    m_linkColor = color;
    setTextColor(color);
}

void LinkLabel::setLinkBehavior(int behavior)
{
    m_linkBehavior = behavior;
    switchLinkBehavior();
}

void LinkLabel::setVisitedLinkColor(const QColor &color)
{
    m_visitedLinkColor = color;
    switchLinkVisited();
}

void LinkLabel::setLinkVisited(bool on)
{
    m_linkVisited = on;
    switchLinkVisited();
}

void LinkLabel::setHoverLinkColor(const QColor &color)
{
    m_hoverLinkColor = color;
    switchLinkHover(false);
}

void LinkLabel::setLinkHover(bool on)
{
    m_linkHover = on;
    switchLinkHover(false);
}

void LinkLabel::switchLinkBehavior()
{
    // Behaviour 0 gives an underline here, while 1 and 2 give none; for 1, enterEvent adds it
    // while the pointer is over the label.
    setUnderline(m_linkBehavior != 1 && m_linkBehavior != 2);
}

void LinkLabel::switchLinkVisited()
{
    // The visited colour is applied only after a click with LinkVisited on; otherwise the current
    // colour stays.
    if (m_visited && m_linkVisited)
        setTextColor(m_visitedLinkColor);
}

void LinkLabel::switchLinkHover(bool hovering)
{
    // Once visited, hovering no longer recolours the text.
    if (m_visited)
        return;
    setTextColor(hovering && m_linkHover ? m_hoverLinkColor : m_linkColor);
}

QString LinkLabel::webAddress(const QString &address)
{
    const QString lower = address.toLower();
    if (lower.contains(QLatin1String("http://")) || lower.contains(QLatin1String("https://")))
        return address;
    return QStringLiteral("http://") + address;
}

void LinkLabel::showURL(const QString &address)
{
    UrlOpener::instance().open(QUrl(webAddress(address)));
}

void LinkLabel::Event_Open()
{
    setTextColor(m_linkColor);
    Q_EMIT opened();
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    // The cursor is set on every enter, so a change to ShowHandCursor takes effect at the next
    // enter.
    setCursor(m_showHandCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
    switchLinkHover(true);
    if (m_linkBehavior == 1)
        setUnderline(true);
    Q_EMIT mouseEnter();
}

void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    switchLinkHover(false);
    if (m_linkBehavior == 1)
        setUnderline(false);
    Q_EMIT mouseExit();
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT mouseDown(at.x(), at.y());
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // When both LinkUrl and the text are empty, nothing is opened, but the signals below are still
    // emitted.
    if (!m_linkUrl.isEmpty() || !text().isEmpty()) {
        showURL(m_linkUrl.isEmpty() ? text() : m_linkUrl);
        m_visited = true;
        switchLinkVisited();
    }
    Q_EMIT mouseUp(at.x(), at.y());
    Q_EMIT linkClicked();
    event->accept();
}

} // namespace marlow2
