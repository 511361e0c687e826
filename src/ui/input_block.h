#pragma once
// Drops the user's input (mouse, keys, wheel, touch) to a window, or to every
// window, for as long as the block lives, while the window keeps painting and
// its timers and queued calls keep running. For a hand-over: a window that
// is about to leave must not start anything new, and input that arrives
// meanwhile is thrown away rather than held back (held back, it would reach
// the window after the hand-over, when it must not act any more).
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lanxi::ui {

class InputBlock : public QObject {
 public:
  // `window`: that window and its controls; nullptr: every window. GUI thread.
  explicit InputBlock(QWidget* window);
  ~InputBlock() override;
  InputBlock(const InputBlock&) = delete;
  InputBlock& operator=(const InputBlock&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  bool everyWindow_;
};

}  // namespace lanxi::ui
