#pragma once

// MenuBar1: the menu bar (Playlist, Schedule, Tools, Help). Every menu and item has a name
// (its objectName); a chosen item raises commandTriggered(name), which the application
// object runs through its command bindings.
//
// Enabling: a menu or item is enabled unless the enabling rule switches it off
// (setMenuEnabled / setItemEnabled). An item of a disabled menu is disabled too, so its
// keyboard shortcut does nothing either.

#include <QHash>
#include <QMenuBar>

class QAction;
class QMenu;

namespace marlow2 {

class MenuBar1 : public QMenuBar
{
    Q_OBJECT
public:
    explicit MenuBar1(QWidget *parent = nullptr);

    QMenu *menu(const QString &name) const;
    QAction *item(const QString &name) const;
    // Item names in menu order (separators included), and the four menu names.
    QStringList itemNames() const { return m_itemOrder; }
    QStringList menuNames() const { return m_menuOrder; }

    void setMenuEnabled(const QString &name, bool on);
    void setItemEnabled(const QString &name, bool on);
    bool isMenuEnabled(const QString &name) const;
    // Whether the item can be chosen now (its menu enabled and the item itself).
    bool isItemEnabled(const QString &name) const;

Q_SIGNALS:
    void commandTriggered(const QString &name);
    // A menu is about to open (the enabling rule runs then).
    void menuAboutToShow();

protected:
    // The bar given back after it was held (disabled as a whole): each menu takes again the
    // state the enabling rule gave it, which the menus' own widgets lost to the bar's.
    void changeEvent(QEvent *event) override;

private:
    void fileMenu();
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    QMenu *addNamedMenu(const QString &name, const QString &caption);
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, const QString &shortcut,
        const QString &icon);
    void addSeparatorItem(QMenu *menu, const QString &name);
    void apply(QMenu *menu);

    QHash<QString, QMenu *> m_menus;
    QHash<QString, QAction *> m_items;
    QHash<QString, bool> m_menuOn;
    QHash<QString, bool> m_itemOn;
    QHash<QAction *, QMenu *> m_owner;
    QStringList m_itemOrder;
    QStringList m_menuOrder;
};

} // namespace marlow2
