/*
 * Builds the toolbar from the kItems table in table order, so an item's row in the table is its
 * index in m_items and in the header's accessors. Toggle items join one exclusive action group,
 * and Edit Playlist starts checked. Items are found by index or by object name.
 */
#include "app/toolbar1.h"

#include "ui/pictures.h"

#include <QAction>
#include <QActionGroup>
#include <QToolButton>

namespace marlow2 {

namespace {
enum Style { PushButton = 0, Separator = 1, ToggleButton = 2 };

struct ItemSpec
{
    const char *name;
    const char *caption;
    Style style;
    bool enabled;
    const char *icon;
};

// Reordering or inserting rows shifts every index the accessors use; deployItem, for example, is
// row 11. The separator row's caption is never used.
constexpr ItemSpec kItems[] = {
    { "ToolItem1", "", PushButton, false, "" },
    { "openPlaylistItem", "Open Playlist", PushButton, true, "openPLLB.png" },
    { "ToolItem3", "", PushButton, false, "" },
    { "addPlaylistItem", "Add Playlist", PushButton, false, "addPllicon.png" },
    { "ToolItem5", "Untitled", Separator, false, "" },
    { "editPlaylistItem", "Edit Playlist", ToggleButton, true, "editplaylist2.png" },
    { "ToolItem9", "", PushButton, false, "" },
    { "scheduleItem", "Schedule", ToggleButton, true, "schedule.png" },
    { "ToolItem10", "", PushButton, false, "" },
    { "toolsItem", "Tools", ToggleButton, true, "tools1.png" },
    { "ToolItem11", "", PushButton, false, "" },
    { "deployItem", "Deploy", ToggleButton, true, "depoly.png" },
};
} // namespace

Toolbar1::Toolbar1(QWidget *parent)
    : QToolBar(parent)
    , m_pages(new QActionGroup(this))
{
    setObjectName(QStringLiteral("Toolbar1"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Exclusive: once a page item is checked, exactly one stays checked, and clicking the checked
    // item leaves it checked.
    m_pages->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    Constructor();
}

void Toolbar1::Constructor()
{
    for (const ItemSpec &spec : kItems) {
        QAction *a;
        if (spec.style == Separator) {
            a = addSeparator();
        } else {
            a = addAction(QString::fromUtf8(spec.caption));
            a->setEnabled(spec.enabled);
            if (spec.style == ToggleButton) {
                a->setCheckable(true);
                m_pages->addAction(a);
            }
            // An empty icon string means the item gets no icon.
            if (*spec.icon)
                a->setIcon(Pictures::icon(QString::fromUtf8(spec.icon)));
            if (!*spec.caption) {
                // A blank spacer: an empty, disabled item that only takes room.
                if (auto *button = qobject_cast<QToolButton *>(widgetForAction(a)))
                    button->setFixedWidth(12);
            }
        }
        // Separators get their object name too, so item(name) can find every row.
        a->setObjectName(QString::fromUtf8(spec.name));
        m_items.append(a);
    }
    // This comes after the loop because index 5 must already exist and be in the group.
    editPlaylistItem()->setChecked(true);
}

QAction *Toolbar1::item(const QString &name) const
{
    // The first match wins, and an unknown name gives nullptr.
    for (QAction *a : m_items) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

} // namespace marlow2
