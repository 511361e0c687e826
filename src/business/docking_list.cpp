/*
 * Helpers shared by both docking pages: logged-in requests, a stepped progress animation, and
 * adding a batch of rows to a table on the GUI thread.
 */
#include "business/docking_list.h"

#include <QTableWidget>
#include <algorithm>

#include "ui/gui_thread.h"

namespace lanxi {

protocol::Reply SendLoggedIn(protocol::Api api, const std::vector<protocol::UrlValue>& values) {
  return protocol::Send(api, protocol::LoggedInUrl(api, values));
}

// With step 30 on a 100-point bar, the positions are 30, 60, 90, 100 and 100.
int AnimationPosition(int step, int i) { return std::min(step * i, ui::ProgressBar::kLoadingMaximum); }

bool AnimateLoad(const ui::ProgressBar& bar, int step, int waitMs) {
  for (int i = 1; i <= kAnimationSteps; ++i) {
    // Positions past the bar's range show it full.
    bar.SetPosition(AnimationPosition(step, i));
    if (!ui::PumpDelay(waitMs)) return false;
  }
  return true;
}

void AppendDockingRows(const ui::ReportList& list, const std::vector<DockingCells>& rows) {
  if (rows.empty()) return;
  ui::OnGui([&] {
    QTableWidget* t = list.Get();
    if (!t) return;
    // Painting stops while every cell is set, so the list redraws once.
    t->setUpdatesEnabled(false);
    const int first = t->rowCount();
    t->setRowCount(first + static_cast<int>(rows.size()));
    // Cells beyond the table's own column count are dropped.
    const int columns = std::min(t->columnCount(), dockcol::kCount);
    for (size_t r = 0; r < rows.size(); ++r)
      for (int c = 0; c < columns; ++c)
        t->setItem(first + static_cast<int>(r), c, new QTableWidgetItem(QString::fromStdString(rows[r][c])));
    t->setUpdatesEnabled(true);
  });
}

}  // namespace lanxi
