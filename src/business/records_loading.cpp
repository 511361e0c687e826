/*
 * Shows a progress bar empty, steps it through five positions with an event-processing pause after
 * each, and hides it afterwards.
 */
#include "business/records_loading.h"

#include "core/timing.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {
constexpr int kSteps = 5;
constexpr int kStep = 25;
}  // namespace

void ShowLoadingBar(const ui::ProgressBar& bar) {
  bar.ShowEmpty();
  for (int i = 1; i <= kSteps; ++i) {
    bar.SetPosition(i * kStep);
    ui::PumpDelay(Timings().loadAnimationStepMs);
  }
}

void HideLoadingBar(const ui::ProgressBar& bar) { bar.SetVisible(false); }

}  // namespace lanxi
