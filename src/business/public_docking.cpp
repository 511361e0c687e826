#include "business/public_docking.h"

#include <utility>
#include <vector>

#include "business/docking_list.h"
#include "business/docking_rows.h"
#include "core/text.h"
#include "core/timing.h"
#include "hall/hall_window.h"
#include "protocol/replies.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {

using protocol::Api;

constexpr int kAnimationStep = 25;  // 25 ... 100, then full

// The last step of a run on the window: rows, animation end, hall enabled,
// page 3. The list shows no message: a failure on the network (`failure`,
// empty when none) is told in the status bar.
void Finish(const PublicDockingContext& context, const std::vector<DockingCells>& rows, const std::string& failure) {
  const PublicDockingPage& page = context.page;
  AppendDockingRows(page.dockings, rows);
  page.loading.SetVisible(false);
  page.hall.SetEnabled(true);
  if (!failure.empty()) page.failure.Show(failure);
  context.pages.SetCurrentPage(kPagePublicDocking);
}

std::string FailureOf(const protocol::Reply& reply) {
  return reply.Failed() ? protocol::FailureMessage(reply) : std::string();
}

}  // namespace

void LoadPublicDockings(const PublicDockingContext& context, const CancelToken& token) {
  RunGate::TurnPtr turn = context.gate->Wait(token);
  if (!turn) return;
  const PublicDockingPage& page = context.page;
  // The hall outlives its load threads (it stops and joins them before it
  // goes), so it is a valid context for every step posted from here.
  QObject* window = context.window.data();
  ui::Post(window, [page] {
    page.failure.Clear();
    page.dockings.DeleteAllRows();
    page.hall.SetEnabled(false);
    page.loading.ShowEmpty();
  });
  for (int i = 1; i <= kAnimationSteps; ++i) {
    const int position = AnimationPosition(kAnimationStep, i);
    ui::Post(window, [page, position] { page.loading.SetPosition(position); });
    if (!token.SleepFor(Timings().publicDockingAnimationStepMs)) {
      ui::Post(window, [page, turn] {
        page.loading.SetVisible(false);
        page.hall.SetEnabled(true);
      });
      return;
    }
  }
  const protocol::Reply reply = SendLoggedIn(Api::yh_zs_gk_lb);
  std::vector<DockingCells> rows = PublicRows(reply.body);
  std::string failure = FailureOf(reply);
  // The turn travels with the last step: the next run starts only after the
  // rows are in the list (or the step was dropped with the window).
  ui::Post(window, [context, rows = std::move(rows), failure = std::move(failure), turn = std::move(turn)] {
    Finish(context, rows, failure);
  });
}

void SearchPublicDockings(const PublicDockingContext& context, const std::function<void()>& startLoad) {
  const PublicDockingPage& page = context.page;
  RunGate::TurnPtr turn = context.gate->WaitPumping();
  page.failure.Clear();
  page.dockings.DeleteAllRows();
  const std::string text = page.searchText.Text();
  if (text.empty()) {
    turn.reset();
    ui::MessageBox(docking_text::kEnterSearch, ui::StyleQuestion);
    if (startLoad) startLoad();
    return;
  }
  page.hall.SetEnabled(false);
  page.loading.ShowEmpty();
  AnimateLoad(page.loading, kAnimationStep, Timings().loadAnimationStepMs);
  // The search text goes out as typed, blanks included.
  const protocol::Reply projects = SendLoggedIn(Api::liebiao_xm, {text});
  const protocol::Reply list = SendLoggedIn(Api::yh_zs_gk_lb);
  const std::string failure = !FailureOf(projects).empty() ? FailureOf(projects) : FailureOf(list);
  Finish(context, PublicRowsFor(list.body, WantedProjectId(projects.body)), failure);
}

void JoinPublicDocking(const PublicDockingPage& page, const std::function<void()>& reloadExclusive) {
  const std::string code = TrimAscii(page.dockings.CellText(page.dockings.SelectedRow(), dockcol::kCode));
  if (code.empty()) return;
  const protocol::Reply reply = SendLoggedIn(Api::yh_zs_jr, {code});
  if (protocol::WordSucceeded(reply.body) && reloadExclusive) reloadExclusive();
  ui::MessageBox(protocol::ReplyTextOrFailure(reply), ui::StyleQuestion);
}

}  // namespace lanxi
