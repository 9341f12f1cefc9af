#pragma once

// LinkLabel: a static text that shows a web address as a link: in the link colour,
// underlined (by LinkBehavior), with a pointing-hand cursor over it; a click opens the
// address in the desktop's browser (through UrlOpener, which opens only http and https).
//
// LinkBehavior: 1 underlined only while the pointer is over it, 2 never underlined, any
// other value (0 by default) always underlined. An address without "http://" or
// "https://" (in any letter case) gets "http://" in front. Once clicked, the label is
// visited for the rest of its life: hovering no longer changes its colour, and with
// LinkVisited on it takes VisitedLinkColor.
//
// The text is always plain text.

#include <QColor>
#include <QLabel>

namespace marlow2 {

class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);

    QString LinkUrl() const { return m_linkUrl; }
    void setLinkUrl(const QString &url) { m_linkUrl = url; }
    QColor LinkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &color);
    int LinkBehavior() const { return m_linkBehavior; }
    void setLinkBehavior(int behavior);
    QColor VisitedLinkColor() const { return m_visitedLinkColor; }
    void setVisitedLinkColor(const QColor &color);
    bool ShowHandCursor() const { return m_showHandCursor; }
    void setShowHandCursor(bool on) { m_showHandCursor = on; }
    bool LinkVisited() const { return m_linkVisited; }
    void setLinkVisited(bool on);
    QColor HoverLinkColor() const { return m_hoverLinkColor; }
    void setHoverLinkColor(const QColor &color);
    bool LinkHover() const { return m_linkHover; }
    void setLinkHover(bool on);

    // Whether a link was opened from this label.
    bool visited() const { return m_visited; }
    // The colour the text has now.
    QColor textColor() const;

    // The control's open step: the text takes the link colour.
    void Event_Open();
    // The address that a click opens for address (with "http://" put in front when needed).
    static QString webAddress(const QString &address);

Q_SIGNALS:
    void linkClicked();
    void mouseDown(int x, int y);
    void mouseEnter();
    void mouseExit();
    void mouseUp(int x, int y);
    void opened();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setTextColor(const QColor &color);
    void setUnderline(bool on);
    void switchLinkBehavior();
    void switchLinkVisited();
    void switchLinkHover(bool hovering);
    void showURL(const QString &address);

    QString m_linkUrl;
    QColor m_linkColor { 0, 0, 255 };
    bool m_visited = false;
    int m_linkBehavior = 0;
    bool m_linkVisited = false;
    QColor m_visitedLinkColor { 128, 0, 128 };
    bool m_showHandCursor = true;
    QColor m_hoverLinkColor { 0, 0, 255 };
    bool m_linkHover = false;
};

} // namespace marlow2
