/*
 * Swallows user input application-wide while an InputBlock lives: the constructor installs the
 * block as an event filter on the application object, and eventFilter eats mouse, key, shortcut,
 * wheel, touch and context-menu events aimed at the chosen window's widgets, or at every widget
 * when no window was given. All other events pass on.
 */
#include "ui/input_block.h"

#include <QCoreApplication>
#include <QEvent>

namespace lanxi::ui {

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputBlock::InputBlock(QWidget* window) : window_(window), everyWindow_(window == nullptr) {
  QCoreApplication::instance()->installEventFilter(this);
}

InputBlock::~InputBlock() {
  // The block may outlive the application object, so the filter is only removed while that object
  // still exists.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event) {
  if (!IsUserInput(event->type()) || !watched->isWidgetType()) return false;
  if (everyWindow_) return true;
  auto* widget = static_cast<QWidget*>(watched);
  // window_ is a QPointer, so after the window is destroyed it reads null and nothing more is
  // swallowed.
  return window_ && (widget == window_ || window_->isAncestorOf(widget));
}

}  // namespace lanxi::ui
