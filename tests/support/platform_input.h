#pragma once
// Input the way the platform delivers it: through the window system queue,
// so it is subject to what the event loop lets through at that moment
// (unlike QTest's clicks, which reach the widget at once). The target needs
// Qt6::GuiPrivate.
#include <QPoint>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace lanxi::testing {

// A left click at `at` (window coordinates), queued.
inline void PlatformClick(QWindow* window, QPoint at) {
  QWindowSystemInterface::handleMouseEvent(window, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                           QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent(window, at, window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                           QEvent::MouseButtonRelease);
}

}  // namespace lanxi::testing
