#pragma once
// Where a window reports that a user's own action failed on the network when
// it shows no message box for it (a take, a search, a list load that shows
// nothing): one cell of its status bar, so the user knows the click was not
// ignored. The hall's is cell 5, the cell that stays empty for an ordinary
// user; for a developer it holds the developer balance, which comes back with
// Clear.
//
// A StatusReason is a small handle, copied into the page bundles; copies share
// one state. Any thread may call it.
#include <memory>
#include <string>

#include "ui/controls.h"

namespace lanxi::ui {

class StatusReason {
 public:
  StatusReason() = default;
  StatusReason(StatusBar bar, int cell);

  // Shows `message` ("网络连接失败：" + the reason) in the cell, with the whole
  // text as its tool tip (the cell is narrow). The cell's own text is kept
  // for Clear. An empty message clears.
  void Show(const std::string& message) const;
  // Puts the cell's own text back, unless something else has written the
  // cell since. Actions call it when they start, so an old reason never
  // stands beside a new outcome.
  void Clear() const;

  // The text the cell shows now.
  std::string Text() const;

 private:
  struct State;
  StatusBar bar_;
  int cell_ = -1;
  std::shared_ptr<State> state_;
};

}  // namespace lanxi::ui
