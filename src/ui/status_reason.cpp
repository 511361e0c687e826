#include "ui/status_reason.h"

#include <mutex>

#include "ui/gui_thread.h"

namespace lanxi::ui {

struct StatusReason::State {
  std::mutex mutex;
  bool showing = false;
  std::string ownText;  // the cell's text before the first reason
  std::string shown;    // the reason written last
};

StatusReason::StatusReason(StatusBar bar, int cell)
    : bar_(std::move(bar)), cell_(cell), state_(std::make_shared<State>()) {}

void StatusReason::Show(const std::string& message) const {
  if (!state_) return;
  if (message.empty()) {
    Clear();
    return;
  }
  // One step on the GUI thread, so no other writer comes between the read and the write.
  OnGui([&] {
    std::lock_guard lock(state_->mutex);
    const std::string now = bar_.CellText(cell_);
    if (!state_->showing || now != state_->shown) state_->ownText = now;
    state_->showing = true;
    state_->shown = message;
    bar_.SetCellText(cell_, message);
    if (auto* widget = bar_.Get())
      if (QLabel* label = widget->CellLabel(cell_)) label->setToolTip(QString::fromStdString(message));
  });
}

void StatusReason::Clear() const {
  if (!state_) return;
  OnGui([&] {
    std::lock_guard lock(state_->mutex);
    if (!state_->showing) return;
    state_->showing = false;
    if (bar_.CellText(cell_) != state_->shown) return;  // written by someone else meanwhile: keep that
    bar_.SetCellText(cell_, state_->ownText);
    if (auto* widget = bar_.Get())
      if (QLabel* label = widget->CellLabel(cell_)) label->setToolTip(QString());
  });
}

std::string StatusReason::Text() const { return bar_.CellText(cell_); }

}  // namespace lanxi::ui
