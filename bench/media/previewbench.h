#pragma once

// What the preview's benchmarks share: an application that times the holds of its window
// (the longest event delivered on the GUI thread, and the longest gap between the ticks of a
// 5 ms timer, which sees a hold outside any event too), waits that run the event loop, and
// the Preview group on its page, shown.

#include "common/holdclock.h"
#include "media/movieplayer.h"
#include "media/previewgroup.h"
#include "ui/anchors.h"
#include "ui/pagepanel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QGroupBox>
#include <QThread>
#include <QTimer>

#include <functional>

#include <unistd.h>

namespace marlow2 {

// The application, timing each event it delivers on the GUI thread while measuring
// (benchsupport::HoldClock), and the gaps between the ticks of a 5 ms timer.
class TimedApplication : public benchsupport::HoldClock
{
public:
    using HoldClock::HoldClock;

    void startMeasuring()
    {
        measure(true);
        m_longestGapMs = 0;
        m_sinceTick.start();
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(5);
        if (!m_connected) {
            QObject::connect(&m_tick, &QTimer::timeout, [this] {
                m_longestGapMs = qMax(m_longestGapMs, m_sinceTick.nsecsElapsed() / 1e6 - 5);
                m_sinceTick.start();
            });
            m_connected = true;
        }
        m_tick.start();
    }
    void stopMeasuring()
    {
        measure(false);
        m_tick.stop();
    }
    double longestGapMs() const { return m_longestGapMs; }

private:
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    bool m_connected = false;
    double m_longestGapMs = 0;
};

inline TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// Runs the event loop until done() or ms have passed; done() once it returned true.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

inline void runFor(int ms)
{
    waitFor([] { return false; }, ms);
}

// The Preview group on the Edit Playlist page, anchored as the main window makes it, shown
// in a window of 1000 x 600.
struct Preview
{
    QWidget frame;
    PreviewGroup *preview = nullptr;
    int shown = 0; // previewShown() counted
    Preview()
    {
        frame.resize(900, 600);
        Anchors *anchors = Anchors::attach(&frame, QSize(900, 600));
        auto *panel = new PagePanel(1, QRect(6, 8, 889, 568));
        anchors->place(panel, QRect(6, 8, 889, 568), LockAll);
        auto *group = new QGroupBox(QStringLiteral("Preview"));
        const QRect rect(597, 233, 295, 343);
        Anchors::of(panel->page(0))->place(group, rect, LockAll);
        Anchors::attach(group, rect.size(), rect.topLeft());
        preview = new PreviewGroup(group);
        preview->setWindowSize([] { return QSize(1000, 600); });
        QObject::connect(preview, &PreviewGroup::previewShown, [this] { ++shown; });
        frame.resize(1000, 600);
        frame.show();
    }
    ~Preview() { delete preview; } // the player goes with the frame after it
    MoviePlayer *player() const { return preview->MoviePlayer1(); }
};

// Drops the system's file cache (as root), after writing what is waiting: true when done.
inline bool dropCaches()
{
    ::sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

// The player's video output shows a picture.
inline bool pictureShown(const MoviePlayer *player)
{
    const QMediaPlayer *media = player->mediaPlayer();
    return media && media->videoSink() && media->videoSink()->videoFrame().isValid();
}


} // namespace marlow2
