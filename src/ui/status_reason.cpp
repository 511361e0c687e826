#include "ui/status_reason.h"

#include <mutex>

#include "ui/gui_thread.h"

namespace lanxi::ui {

struct StatusReason::State {
  std::mutex mutex;
  std::string shown;  // the reason written last; empty when none shows
};

StatusReason::StatusReason(Label line) : line_(std::move(line)), state_(std::make_shared<State>()) {}

void StatusReason::Show(const std::string& message) const {
  if (!state_) return;
  if (message.empty()) {
    Clear();
    return;
  }
  // One step on the GUI thread, so no other writer comes between the read and the write.
  OnGui([&] {
    std::lock_guard lock(state_->mutex);
    state_->shown = message;
    line_.SetText(message);
    if (QLabel* label = line_.Get()) label->setToolTip(QString::fromStdString(message));
  });
}

void StatusReason::Clear() const {
  if (!state_) return;
  OnGui([&] {
    std::lock_guard lock(state_->mutex);
    if (state_->shown.empty()) return;
    const bool ours = line_.Text() == state_->shown;
    state_->shown.clear();
    if (!ours) return;  // written by someone else meanwhile: keep that
    line_.SetText("");
    if (QLabel* label = line_.Get()) label->setToolTip(QString());
  });
}

std::string StatusReason::Text() const { return line_.Text(); }

}  // namespace lanxi::ui
