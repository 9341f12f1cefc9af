#pragma once

// Toolbar1: the main window's toolbar of twelve items, reached by index:
//   1 openPlaylistItem, 3 addPlaylistItem (push items),
//   5 editPlaylistItem, 7 scheduleItem, 9 toolsItem, 11 deployItem (page items),
//   0, 2, 6, 8, 10 blank spacers, 4 a separator.
// The four page items form one selection group: pushing one (setChecked(true)) releases
// the one pushed before. "Enabled" is QAction::isEnabled, "Pushed" QAction::isChecked.
// A click on an enabled item raises QToolBar::actionTriggered with the item.

#include <QList>
#include <QToolBar>

class QAction;
class QActionGroup;

namespace marlow2 {

class Toolbar1 : public QToolBar
{
    Q_OBJECT
public:
    explicit Toolbar1(QWidget *parent = nullptr);

    QAction *item(int index) const { return m_items.value(index); }
    QAction *item(const QString &name) const;
    int count() const { return int(m_items.size()); }

    QAction *openPlaylistItem() const { return item(1); }
    QAction *addPlaylistItem() const { return item(3); }
    QAction *editPlaylistItem() const { return item(5); }
    QAction *scheduleItem() const { return item(7); }
    QAction *toolsItem() const { return item(9); }
    QAction *deployItem() const { return item(11); }

private:
    void Constructor();

    QList<QAction *> m_items;
    QActionGroup *m_pages;
};

} // namespace marlow2
