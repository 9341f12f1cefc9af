/*
 * Implements two page containers for the absolute layout: PagePanel stacks bare pages that fill
 * the panel, and TabPanel puts its pages in a framed area under a centred tab bar. Each
 * constructor makes every page, attaches its Anchors with the page's design size and its origin in
 * window coordinates, hides it, and then shows page 0 through setCurrentIndex. Resizes go through
 * syncPages, which sizes every page, hidden ones too, and relays its anchors. setCurrentIndex
 * swaps the shown page and emits currentChanged.
 */
#include "ui/pagepanel.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace marlow2 {

// ---- PagePanel ----

PagePanel::PagePanel(int pageCount, const QRect &designGeometry, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(designGeometry);
    for (int i = 0; i < pageCount; ++i) {
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("page%1").arg(i));
        page->setGeometry(QRect(QPoint(0, 0), designGeometry.size()));
        Anchors::attach(page, designGeometry.size(), designGeometry.topLeft());
        page->hide();
        m_pages.append(page);
    }
    // m_current starts at -1, so index 0 passes the guard and the first page is shown; with no
    // pages the guard returns and no page is shown.
    setCurrentIndex(0);
}

void PagePanel::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    // On the first switch m_current is -1, and QList::value gives null for it, so there is no old
    // page to hide.
    QWidget *old = page(m_current);
    m_current = index;
    m_pages[index]->setGeometry(rect());
    m_pages[index]->show();
    m_pages[index]->raise();
    if (old)
        old->hide();
    Q_EMIT currentChanged(index);
}

void PagePanel::syncPages()
{
    for (QWidget *p : std::as_const(m_pages)) {
        p->setGeometry(rect());
        if (Anchors *a = Anchors::of(p))
            a->relayout();
    }
}

void PagePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncPages();
}

// ---- TabPanel ----

namespace {
constexpr int kFrame = 2; // the page area's margin inside the panel frame
}

TabPanel::TabPanel(const QStringList &captions, const QRect &designGeometry, QWidget *parent)
    : QWidget(parent)
    , m_tabBar(new QTabBar(this))
{
    setGeometry(designGeometry);
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setFocusPolicy(Qt::TabFocus);
    for (const QString &caption : captions)
        m_tabBar->addTab(caption);
    const QRect area = pageArea();
    for (int i = 0; i < captions.size(); ++i) {
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("tab%1").arg(i));
        page->setGeometry(area);
        // The anchor origin is the page area's top-left in window coordinates: the panel's
        // designed place plus the frame and tab bar offset.
        Anchors::attach(page, area.size(), designGeometry.topLeft() + area.topLeft());
        page->hide();
        m_pages.append(page);
    }
    // When the bar's change calls back into setCurrentIndex, the guard on m_current ends the round
    // trip.
    connect(m_tabBar, &QTabBar::currentChanged, this, &TabPanel::setCurrentIndex);
    setCurrentIndex(0);
    syncPages();
}

int TabPanel::tabBarHeight() const
{
    return m_tabBar->sizeHint().height();
}

QRect TabPanel::pageArea() const
{
    const int top = tabBarHeight();
    // A 400x300 panel with a 24-pixel tab bar gives the area (2, 26, 396, 272).
    return QRect(kFrame, top + kFrame, width() - 2 * kFrame, height() - top - 2 * kFrame);
}

void TabPanel::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    QWidget *old = page(m_current);
    m_current = index;
    if (m_tabBar->currentIndex() != index)
        m_tabBar->setCurrentIndex(index);
    m_pages[index]->setGeometry(pageArea());
    m_pages[index]->show();
    if (old)
        old->hide();
    Q_EMIT currentChanged(index);
}

void TabPanel::syncPages()
{
    const QSize hint = m_tabBar->sizeHint();
    const int barWidth = qMin(hint.width(), width());
    // A width of 400 and a bar hint 180 wide give x = 110; a bar wider than the panel is cut to
    // the panel's width at x = 0.
    m_tabBar->setGeometry((width() - barWidth) / 2, 0, barWidth, hint.height());
    const QRect area = pageArea();
    for (QWidget *p : std::as_const(m_pages)) {
        p->setGeometry(area);
        if (Anchors *a = Anchors::of(p))
            a->relayout();
    }
}

void TabPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncPages();
}

void TabPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.tabBarSize = m_tabBar->size();
    option.tabBarRect = m_tabBar->geometry();
    // The frame starts one pixel above the tab bar's bottom, so its top edge meets the tabs.
    option.rect = QRect(0, tabBarHeight() - 1, width(), height() - tabBarHeight() + 1);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

} // namespace marlow2
