#pragma once

// Page containers of the absolute layout.
//
// PagePanel: pages stacked on top of each other without decoration, one shown at a time
// (the main window's five pages). TabPanel: the same with a row of tabs above a framed
// page area. Every page is sized with the panel, the hidden ones too, and carries its own
// Anchors (see anchors.h), so controls are placed on a page in window coordinates:
//
//     Anchors::of(panel->page(2))->place(control, QRect(17, 16, 866, 550), LockAll);
//
// currentChanged(index) is emitted whenever the shown page changes, whether the operator
// or code changed it; setting the page already shown emits nothing.

#include "ui/anchors.h"

#include <QList>
#include <QWidget>

class QTabBar;

namespace marlow2 {

class PagePanel : public QWidget, public PageHost
{
    Q_OBJECT
public:
    // designGeometry: the panel's place in window coordinates, as designed.
    PagePanel(int pageCount, const QRect &designGeometry, QWidget *parent = nullptr);

    int count() const { return int(m_pages.size()); }
    QWidget *page(int index) const { return m_pages.value(index); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    void syncPages() override;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> m_pages;
    int m_current = -1;
};

class TabPanel : public QWidget, public PageHost
{
    Q_OBJECT
public:
    // captions: one tab each; designGeometry: the panel's place in window coordinates.
    TabPanel(const QStringList &captions, const QRect &designGeometry, QWidget *parent = nullptr);

    int count() const { return int(m_pages.size()); }
    QWidget *page(int index) const { return m_pages.value(index); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QTabBar *tabBar() const { return m_tabBar; }
    // Where the pages lie inside the panel.
    QRect pageArea() const;

    void syncPages() override;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int tabBarHeight() const;

    QTabBar *m_tabBar;
    QList<QWidget *> m_pages;
    int m_current = -1;
};

} // namespace marlow2
