/*
 * Builds the main window's menu bar from five menus (File, Playlist, Schedule, Tools, Help) and
 * keeps each menu and item reachable by its object name. Each chosen item emits commandTriggered
 * with its name, and each menu emits menuAboutToShow as it opens. Enabling is recorded as per-name
 * flags in m_menuOn and m_itemOn, apart from the widgets. apply() turns those flags into the
 * enabled state of one menu's title and items. setMenuEnabled, setItemEnabled and changeEvent each
 * call apply to keep the widgets matching the flags.
 */
#include "app/menubar1.h"

#include "ui/pictures.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

namespace marlow2 {

MenuBar1::MenuBar1(QWidget *parent)
    : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MenuBar1"));
    // The bar stays a widget inside the window instead of moving to the platform's global menu
    // bar.
    setNativeMenuBar(false);
    // The order of these calls sets the menus' order on the bar and in m_menuOrder and
    // m_itemOrder.
    fileMenu();
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

QMenu *MenuBar1::addNamedMenu(const QString &name, const QString &caption)
{
    QMenu *m = addMenu(caption);
    // apply() looks up the menu's flag by this object name, so it must equal the key used in
    // m_menuOn.
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    m_menus.insert(name, m);
    // Every menu starts enabled; only setMenuEnabled changes this flag.
    m_menuOn.insert(name, true);
    m_menuOrder.append(name);
    connect(m, &QMenu::aboutToShow, this, &MenuBar1::menuAboutToShow);
    return m;
}

QAction *MenuBar1::addItem(
    QMenu *menu, const QString &name, const QString &caption, const QString &shortcut, const QString &icon)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    if (!icon.isEmpty())
        a->setIcon(Pictures::icon(icon));
    a->setIconVisibleInMenu(true);
    // The name is captured by value, so each action reports its own name however many items share
    // the slot.
    connect(a, &QAction::triggered, this, [this, name] { Q_EMIT commandTriggered(name); });
    m_items.insert(name, a);
    m_itemOn.insert(name, true);
    // Recording the owning menu lets setItemEnabled recompute that whole menu, which also applies
    // the menu's own flag.
    m_owner.insert(a, menu);
    m_itemOrder.append(name);
    return a;
}

void MenuBar1::addSeparatorItem(QMenu *menu, const QString &name)
{
    // Separators get no m_itemOn entry; setItemEnabled and apply both pass them over.
    QAction *a = menu->addSeparator();
    a->setObjectName(name);
    m_items.insert(name, a);
    m_owner.insert(a, menu);
    m_itemOrder.append(name);
}

// The File menu: the export and import of a bundle, and Quit, with the desktop's standard
// key; it closes the main window through its quit guard.
void MenuBar1::fileMenu()
{
    QMenu *m = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(m, QStringLiteral("ExportPlaylist"), QStringLiteral("Export Playlist…"), QString(), QString());
    addItem(m, QStringLiteral("ExportSchedule"), QStringLiteral("Export Project…"), QString(), QString());
    addItem(m, QStringLiteral("ImportPlaylist"), QStringLiteral("Import Playlist…"), QString(), QString());
    addItem(m, QStringLiteral("ImportSchedule"), QStringLiteral("Import Project…"), QString(), QString());
    addSeparatorItem(m, QStringLiteral("FileSeparator"));
    QAction *quit = addItem(m, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QStringLiteral("Ctrl+Q"),
        QString());
    quit->setMenuRole(QAction::QuitRole);
}

// The Playlist menu.
void MenuBar1::Untitled0()
{
    QMenu *m = addNamedMenu(QStringLiteral("PlaylistMenu"), QStringLiteral("&Playlist"));
    addItem(m, QStringLiteral("AddNewPlaylist"), QStringLiteral(" New"), QStringLiteral("Ctrl+N"),
        QStringLiteral("Newpll"));
    addItem(m, QStringLiteral("OpenPlaylist"), QStringLiteral(" Open..."), QStringLiteral("Ctrl+O"),
        QStringLiteral("Openpll"));
    addSeparatorItem(m, QStringLiteral("UntitledSeparator"));
    addItem(m, QStringLiteral("SavePlaylist"), QStringLiteral(" Save"), QStringLiteral("Ctrl+S"),
        QStringLiteral("Savepll"));
    addItem(m, QStringLiteral("SaveAsPlaylist"), QStringLiteral(" Save As..."), QString(),
        QStringLiteral("SaveAspll"));
}

// The Schedule menu.
void MenuBar1::Untitled1()
{
    QMenu *m = addNamedMenu(QStringLiteral("ScheduleMenu"), QStringLiteral("&Schedule"));
    addItem(m, QStringLiteral("NewPRJFile"), QStringLiteral(" New"), QStringLiteral("Ctrl+Shift+N"),
        QStringLiteral("Newprj"));
    addItem(m, QStringLiteral("OpenPRJFile"), QStringLiteral(" Open..."), QStringLiteral("Ctrl+Shift+O"),
        QStringLiteral("Openprj"));
    addItem(m, QStringLiteral("AddOpenPlaylist"), QStringLiteral(" Add Playlist..."),
        QStringLiteral("Ctrl+A"), QStringLiteral("addpll"));
    addSeparatorItem(m, QStringLiteral("UntitledSeparator2"));
    addItem(m, QStringLiteral("SavePRJFile"), QStringLiteral(" Save..."), QStringLiteral("Ctrl+Shift+S"),
        QStringLiteral("Saveprj"));
    addItem(m, QStringLiteral("SaveAsPRJFile"), QStringLiteral(" Save As"), QString(),
        QStringLiteral("SaveAsprj"));
}

// The Tools menu.
void MenuBar1::Untitled2()
{
    QMenu *m = addNamedMenu(QStringLiteral("toolsMenu"), QStringLiteral("&Tools"));
    addItem(m, QStringLiteral("ToolsUSBUpdate"), QStringLiteral(" USB Update"), QString(),
        QStringLiteral("USBupdateS"));
    addItem(m, QStringLiteral("ToolsVIRIZUTool"), QStringLiteral(" VIRIZU Tool"), QString(),
        QStringLiteral("mrlS"));
    addItem(m, QStringLiteral("ToolsDatalogReader"), QStringLiteral(" Datalog Reader"), QString(),
        QStringLiteral("logReaderS"));
    addItem(m, QStringLiteral("ToolsIPLocator"), QStringLiteral(" IP Locator"), QString(),
        QStringLiteral("ipLocatorS"));
    addItem(m, QStringLiteral("ToolsZKRemote"), QStringLiteral(" ZK Remote"), QString(),
        QStringLiteral("zkremoteS"));
    addSeparatorItem(m, QStringLiteral("UntitledSeparator3"));
    addItem(m, QStringLiteral("ToolsOption"), QStringLiteral(" Options..."), QStringLiteral("Ctrl+D"),
        QStringLiteral("options"));
}

// The Help menu.
void MenuBar1::Untitled3()
{
    QMenu *m = addNamedMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    QAction *about
        = addItem(m, QStringLiteral("AboutMarlow2"), QStringLiteral("&About Marlow 2"), QString(), QString());
    about->setMenuRole(QAction::AboutRole);
}

QMenu *MenuBar1::menu(const QString &name) const
{
    return m_menus.value(name);
}

QAction *MenuBar1::item(const QString &name) const
{
    return m_items.value(name);
}

void MenuBar1::setMenuEnabled(const QString &name, bool on)
{
    QMenu *m = m_menus.value(name);
    // An unknown menu name does nothing and records no flag.
    if (!m)
        return;
    m_menuOn.insert(name, on);
    apply(m);
}

void MenuBar1::setItemEnabled(const QString &name, bool on)
{
    QAction *a = m_items.value(name);
    if (!a || a->isSeparator())
        return;
    m_itemOn.insert(name, on);
    // Recomputes the whole owning menu rather than this action alone, so the menu's flag still
    // takes precedence.
    apply(m_owner.value(a));
}

void MenuBar1::apply(QMenu *m)
{
    if (!m)
        return;
    // A menu with no recorded flag counts as enabled.
    const bool menuOn = m_menuOn.value(m->objectName(), true);
    m->menuAction()->setEnabled(menuOn);
    for (QAction *a : m->actions()) {
        if (!a->isSeparator())
            a->setEnabled(menuOn && m_itemOn.value(a->objectName(), true));
    }
}

void MenuBar1::changeEvent(QEvent *event)
{
    QMenuBar::changeEvent(event);
    // A menu is a child widget of the bar: enabling the bar enables each menu, and a menu
    // enabled so enables its title (its menu action) whatever the rule said of it.
    if (event->type() == QEvent::EnabledChange && isEnabled()) {
        // Reapplying after the bar is enabled again restores any menu or item the rule had
        // switched off.
        for (QMenu *m : std::as_const(m_menus))
            apply(m);
    }
}

bool MenuBar1::isMenuEnabled(const QString &name) const
{
    // An unknown name reads as disabled, unlike apply, which treats a missing flag as enabled.
    return m_menuOn.value(name, false);
}

bool MenuBar1::isItemEnabled(const QString &name) const
{
    QAction *a = m_items.value(name);
    // Reads the action's actual state, which apply set from both the menu's flag and the item's
    // flag.
    return a && !a->isSeparator() && a->isEnabled();
}

} // namespace marlow2
