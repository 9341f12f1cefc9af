/*
 * Keeps the absolutely placed children of one container in line with its size. Each anchored child
 * is kept as an Item holding its locks, its computed rect and the geometry last given to it, and
 * m_order keeps the children in the order they were anchored. An event filter on the container
 * calls relayout on each real size change, emits resizing, and restarts a single-shot timer whose
 * timeout emits resized. relayout moves or stretches each child by the size difference since
 * m_lastSize, then relayouts anchored child containers and syncs page hosts.
 */
#include "ui/anchors.h"

#include <QEvent>
#include <QWidget>

namespace marlow2 {

Anchors::Anchors(QWidget *container, QSize designSize, QPoint windowOrigin)
    : QObject(container)
    , m_container(container)
    , m_designSize(designSize)
    , m_windowOrigin(windowOrigin)
    , m_lastSize(designSize)
{
    // of() finds the anchoring among the container's direct children by this name, so both strings
    // must match.
    setObjectName(QStringLiteral("marlow2_anchors"));
    m_resizedTimer.setSingleShot(true);
    m_resizedTimer.setInterval(150);
    connect(&m_resizedTimer, &QTimer::timeout, this, &Anchors::resized);
    // Parented to the container, the object is deleted along with it.
    container->installEventFilter(this);
}

Anchors *Anchors::attach(QWidget *container, QSize designSize, QPoint windowOrigin)
{
    Q_ASSERT(container);
    // A second attach returns the existing object, and its designSize and windowOrigin are
    // ignored.
    if (Anchors *existing = of(container))
        return existing;
    return new Anchors(container, designSize, windowOrigin);
}

Anchors *Anchors::of(const QWidget *container)
{
    if (!container)
        return nullptr;
    return container->findChild<Anchors *>(QStringLiteral("marlow2_anchors"), Qt::FindDirectChildrenOnly);
}

void Anchors::place(QWidget *child, const QRect &windowGeometry, Locks locks)
{
    // Example: with window origin (8, 10), the window rect (717, 272, 70, 20) becomes (709, 262,
    // 70, 20) in the container.
    add(child, windowGeometry.translated(-m_windowOrigin), locks);
}

void Anchors::add(QWidget *child, const QRect &geometry, Locks locks)
{
    Q_ASSERT(child);
    if (child->parentWidget() != m_container)
        child->setParent(m_container);
    // The geometry is meant for the design size; bring it to the size last seen.
    Item item { child, locks, geometry, QRect() };
    // Example: design width 884 and last seen width 984 give delta 100. A right-only child moves
    // 100 to the right, and a left-and-right child grows 100 wider.
    const QSize delta = m_lastSize - m_designSize;
    if (locks.testFlag(LockRight)) {
        if (locks.testFlag(LockLeft))
            item.rect.setWidth(item.rect.width() + delta.width());
        else
            item.rect.translate(delta.width(), 0);
    }
    if (locks.testFlag(LockBottom)) {
        if (locks.testFlag(LockTop))
            item.rect.setHeight(item.rect.height() + delta.height());
        else
            item.rect.translate(0, delta.height());
    }
    // The destroyed hook is connected once per child. Adding the child again replaces its Item but
    // keeps its place in m_order.
    if (!m_items.contains(child)) {
        m_order.append(child);
        connect(child, &QObject::destroyed, this, [this, child] {
            m_items.remove(child);
            m_order.removeOne(child);
        });
    }
    // The widget never gets a negative size, while item.rect keeps the unclamped size so that
    // growing restores it.
    child->setGeometry(QRect(item.rect.topLeft(), item.rect.size().expandedTo(QSize(0, 0))));
    item.applied = child->geometry();
    m_items.insert(child, item);
}

void Anchors::setLocks(QWidget *child, Locks locks)
{
    auto it = m_items.find(child);
    if (it == m_items.end()) {
        // Anchor it where it is now, for the size the container has now.
        const QRect now = child->geometry();
        // For an unanchored child, m_lastSize is set to the design size for a moment so that add
        // applies no delta. The child is then anchored at its present geometry, and the new locks
        // take effect from the next relayout.
        const QSize saved = m_lastSize;
        m_lastSize = m_designSize;
        add(child, now, {});
        m_lastSize = saved;
        it = m_items.find(child);
    }
    it->locks = locks;
}

Locks Anchors::locks(const QWidget *child) const
{
    // An unknown child yields a default Item, that is, no locks.
    return m_items.value(child).locks;
}

void Anchors::relayout()
{
    // A nested call, made while children are being placed, returns at once.
    if (m_inRelayout)
        return;
    m_inRelayout = true;
    const QSize size = m_container->size();
    const int dx = size.width() - m_lastSize.width();
    const int dy = size.height() - m_lastSize.height();
    // Each later resize is measured against this size.
    m_lastSize = size;
    for (const QWidget *key : std::as_const(m_order)) {
        auto it = m_items.find(key);
        // Children already destroyed are skipped through the null QPointer.
        if (it == m_items.end() || !it->widget)
            continue;
        Item &item = *it;
        QWidget *w = item.widget;
        // Code moved or resized the control since the last relayout: start from there.
        if (w->geometry() != item.applied)
            item.rect = w->geometry();
        if (item.locks.testFlag(LockRight)) {
            if (item.locks.testFlag(LockLeft))
                item.rect.setWidth(item.rect.width() + dx);
            else
                item.rect.translate(dx, 0);
        }
        if (item.locks.testFlag(LockBottom)) {
            if (item.locks.testFlag(LockTop))
                item.rect.setHeight(item.rect.height() + dy);
            else
                item.rect.translate(0, dy);
        }
        const QRect target(item.rect.topLeft(), item.rect.size().expandedTo(QSize(0, 0)));
        if (w->geometry() != target)
            w->setGeometry(target);
        // The geometry the widget actually took is stored, so the next relayout can detect a move
        // or resize made by code.
        item.applied = w->geometry();
        // A hidden child gets no resize event: bring its own children in line here.
        if (Anchors *inner = of(w))
            inner->relayout();
        if (auto *host = dynamic_cast<PageHost *>(w))
            host->syncPages();
    }
    m_inRelayout = false;
}

bool Anchors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container && event->type() == QEvent::Resize) {
        // A resize event that leaves the size as it was last seen does nothing.
        if (m_container->size() != m_lastSize) {
            relayout();
            Q_EMIT resizing();
            m_resizedTimer.start();
        }
    }
    // The event is never consumed, so the container still gets its resize.
    return QObject::eventFilter(watched, event);
}

void moveToWindowLeft(QWidget *control, QWidget *frame, int left)
{
    // The parent's offset inside frame is subtracted. Example: a parent at x 30 in frame and left
    // 100 put the control at x 70.
    const int parentLeft = control->parentWidget()->mapTo(frame, QPoint(0, 0)).x();
    control->move(left - parentLeft, control->y());
}

} // namespace marlow2
