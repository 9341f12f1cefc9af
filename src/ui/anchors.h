#pragma once

// Edge anchoring of absolutely placed controls.
//
// Every window of the program is laid out with absolute geometry, in pixels, as designed
// at the window's design size. Each control carries four lock flags: a locked edge keeps
// its distance to the same edge of the container. Locked on both sides of an axis, the
// control stretches along it; locked on the far side only (right or bottom), it moves with
// that edge; locked on the near side only, it keeps its place.
//
// Use:
//     auto *anchors = Anchors::attach(groupBox, QSize(884, 566), QPoint(8, 10));
//     anchors->place(button, QRect(717, 272, 70, 20), LockRight | LockBottom);
//
// place() takes window coordinates (the positions of the layout tables); the container's
// window origin given to attach() converts them. add() takes the container's own
// coordinates. A container whose children are anchored may itself be an anchored child.
//
// The anchoring follows each change of the container's size by the difference to the size
// it last saw (the design size at first), so it is right whether or not the container has
// its real size at registration. Code may move or resize an anchored control at any time:
// the next relayout starts from where the code put it. Controls shrunk below nothing keep
// their remembered geometry, so growing again restores them exactly.
//
// Resizing hooks: resizing() is emitted after each relayout caused by a resize of the
// container; resized() once the container has kept its size for resizedDelay()
// milliseconds (a single-shot timer restarted by every resize).

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

class QWidget;

namespace marlow2 {

enum Lock : unsigned {
    LockLeft = 1,
    LockTop = 2,
    LockRight = 4,
    LockBottom = 8,
};
Q_DECLARE_FLAGS(Locks, Lock)
Q_DECLARE_OPERATORS_FOR_FLAGS(Locks)

inline constexpr Locks LockTopLeft = Locks(LockLeft) | LockTop;
inline constexpr Locks LockAll = Locks(LockLeft) | LockTop | LockRight | LockBottom;

// A control that holds pages (PagePanel, TabPanel): it sizes its pages to its own size
// and relayouts their anchoring, also while it is hidden and gets no resize events.
class PageHost
{
public:
    virtual ~PageHost() = default;
    virtual void syncPages() = 0;
};

class Anchors : public QObject
{
    Q_OBJECT
public:
    // Starts anchoring the children of container (once per container; a second call
    // returns the first object). designSize: the container's size in the layout;
    // windowOrigin: the container's top-left corner in window coordinates.
    static Anchors *attach(QWidget *container, QSize designSize, QPoint windowOrigin = {});
    // The anchoring of container, or null when none was attached.
    static Anchors *of(const QWidget *container);

    QWidget *container() const { return m_container; }
    QSize designSize() const { return m_designSize; }
    QPoint windowOrigin() const { return m_windowOrigin; }

    // Makes child a child of the container, gives it geometry in window coordinates and
    // anchors it by locks.
    void place(QWidget *child, const QRect &windowGeometry, Locks locks = LockTopLeft);
    // The same with geometry in the container's coordinates.
    void add(QWidget *child, const QRect &geometry, Locks locks = LockTopLeft);
    // Changes the lock flags of an anchored child (or anchors it where it is now).
    void setLocks(QWidget *child, Locks locks);
    Locks locks(const QWidget *child) const;
    bool contains(const QWidget *child) const { return m_items.contains(child); }

    // Brings every anchored child in line with the container's current size. Runs on each
    // resize of the container by itself; call it after code changed the size of a hidden
    // container, which gets no resize event until it is shown. Children that are anchored
    // containers themselves are brought in line as well.
    void relayout();

    int resizedDelay() const { return m_resizedTimer.interval(); }
    void setResizedDelay(int ms) { m_resizedTimer.setInterval(ms); }

Q_SIGNALS:
    void resizing();
    void resized();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Anchors(QWidget *container, QSize designSize, QPoint windowOrigin);

    struct Item
    {
        QPointer<QWidget> widget;
        Locks locks;
        QRect rect; // geometry as the anchoring computes it, never clamped
        QRect applied; // geometry last given to the widget
    };

    QWidget *m_container;
    QSize m_designSize;
    QPoint m_windowOrigin;
    QSize m_lastSize;
    QHash<const QWidget *, Item> m_items;
    QList<const QWidget *> m_order;
    QTimer m_resizedTimer;
    bool m_inRelayout = false;
};

// Moves control so that its left edge stands at left in the coordinates of frame (the
// window), keeping its top.
void moveToWindowLeft(QWidget *control, QWidget *frame, int left);

} // namespace marlow2
