#pragma once

// The way back from threads that nothing waits for (a medium that does not answer may hold
// them for good) to an object of the event loop: their answers reach it on its own thread
// while it exists, and are dropped once the link has ended.

#include <QMetaObject>

#include <functional>
#include <mutex>

namespace marlow2 {

template<typename Receiver> class ReceiverLink
{
public:
    void setReceiver(Receiver *receiver)
    {
        const std::lock_guard lock(m_mutex);
        m_receiver = receiver;
    }

    // Runs call(receiver) on the receiver's thread, unless the link has ended.
    void post(std::function<void(Receiver *)> call)
    {
        const std::lock_guard lock(m_mutex);
        if (m_receiver) {
            QMetaObject::invokeMethod(
                m_receiver, [receiver = m_receiver, call = std::move(call)] { call(receiver); },
                Qt::QueuedConnection);
        }
    }

    void end() { setReceiver(nullptr); }

private:
    std::mutex m_mutex;
    Receiver *m_receiver = nullptr;
};

} // namespace marlow2
