#pragma once
// Where a window reports that a user's own action failed on the network when
// it shows no message box for it (a take, a search, a list load that shows
// nothing): a line of its own, so the user knows the click was not ignored
// and the reason never hides data. The hall's is the strip between its pages
// and its status bar; the status bar's cells keep what they show (the
// developer balance of cell 5 among them).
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
  explicit StatusReason(Label line);

  // Shows `message` ("网络连接失败：" + the reason) on the line, with the
  // whole text as its tool tip (for a text wider than the line). An empty
  // message clears.
  void Show(const std::string& message) const;
  // Empties the line, unless something else has written it since. Actions
  // call it when they start, so an old reason never stands beside a new outcome.
  void Clear() const;

  // The text the line shows now.
  std::string Text() const;

 private:
  struct State;
  Label line_;
  std::shared_ptr<State> state_;
};

}  // namespace lanxi::ui
