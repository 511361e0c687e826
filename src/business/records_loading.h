#pragma once
// The loading animation of the records pages: the page's bar shown over the
// pages, stepped to 25, 50, 75, 100 (and 125, past the bar's range of 0 to
// 100, which leaves it full) with a pause of the timing table's
// loadAnimationStepMs after each step. GUI thread; the pauses process events.
#include "ui/controls.h"

namespace lanxi {

void ShowLoadingBar(const ui::ProgressBar& bar);
void HideLoadingBar(const ui::ProgressBar& bar);

}  // namespace lanxi
