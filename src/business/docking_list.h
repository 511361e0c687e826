#pragma once
// Shared steps of the two docking pages: the requests, the loading animation
// and filling a list with rows in one step.
#include <vector>

#include "business/docking_rows.h"
#include "protocol/request.h"
#include "ui/controls.h"

namespace lanxi {

// Sends `api` with the logged-in user's credentials and `values`. On the GUI
// thread the windows keep painting meanwhile.
protocol::Reply SendLoggedIn(protocol::Api api, const std::vector<protocol::UrlValue>& values = {});

inline constexpr int kAnimationSteps = 5;

// Five steps of `step` on a 0 to 100 bar, waiting `waitMs` after each (a
// step past 100 shows the bar full). False when the calling worker was asked
// to stop during a wait.
bool AnimateLoad(const ui::ProgressBar& bar, int step, int waitMs);
// The bar's position at animation step i (1 to 5).
int AnimationPosition(int step, int i);

// Appends the rows to the list in one step on the GUI thread.
void AppendDockingRows(const ui::ReportList& list, const std::vector<DockingCells>& rows);

}  // namespace lanxi
