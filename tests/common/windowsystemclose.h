#pragma once

// A close request as the window system sends it when the operator clicks a window's close
// button (or presses its key): it meets what that click meets. A window blocked by a modal
// one gets no close event at all, where QWindow::close() from code would pass.

#include <QWindow>

// The entry through which Qt's platform plugins deliver a close request, exported by QtGui.
// Its header is not among the public ones, so the one function is declared here as QtGui
// declares it.
class Q_GUI_EXPORT QWindowSystemInterface
{
public:
    struct SynchronousDelivery
    {
    };
    template<typename Delivery>
    static bool handleCloseEvent(QWindow *window);
};

namespace marlow2::test {

// Delivers the request at once; true when the window accepted it and closed.
inline bool windowSystemClose(QWindow *window)
{
    return QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
}

} // namespace marlow2::test
