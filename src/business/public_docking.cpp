#include "business/public_docking.h"

#include <QCoreApplication>
#include <QPointer>
#include <utility>
#include <vector>

#include "business/docking_list.h"
#include "business/docking_request.h"
#include "business/docking_rows.h"
#include "core/text.h"
#include "core/timing.h"
#include "hall/hall_window.h"
#include "ui/dialogs.h"

namespace lanxi {

namespace {

using protocol::Api;

constexpr int kAnimationStep = 25;  // 25 ... 100, then full

// Runs `job` on the GUI thread later, without waiting; dropped when the
// window is gone by then.
void PostToWindow(const QPointer<QObject>& window, std::function<void()> job) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app,
      [window, job = std::move(job)] {
        if (window) job();
      },
      Qt::QueuedConnection);
}

// The last step of a run on the window: rows, animation end, hall enabled, page 3.
void Finish(const PublicDockingContext& context, const std::vector<DockingCells>& rows) {
  const PublicDockingPage& page = context.page;
  AppendDockingRows(page.dockings, rows);
  page.loading.SetVisible(false);
  page.hall.SetEnabled(true);
  context.pages.SetCurrentPage(kPagePublicDocking);
}

}  // namespace

void LoadPublicDockings(const PublicDockingContext& context, const CancelToken& token) {
  RunGate::TurnPtr turn = context.gate->Wait(token);
  if (!turn) return;
  const PublicDockingPage& page = context.page;
  const QPointer<QObject>& window = context.window;
  PostToWindow(window, [page] {
    page.dockings.DeleteAllRows();
    page.hall.SetEnabled(false);
    page.loading.SetVisible(true);
  });
  for (int i = 1; i <= kAnimationSteps; ++i) {
    const int position = AnimationPosition(kAnimationStep, i);
    PostToWindow(window, [page, position] { page.loading.SetPosition(position); });
    if (!token.SleepFor(Timings().publicDockingAnimationStepMs)) {
      PostToWindow(window, [page, turn] {
        page.loading.SetVisible(false);
        page.hall.SetEnabled(true);
      });
      return;
    }
  }
  const DockingReply reply = SendDockingRequest(Api::yh_zs_gk_lb);
  std::vector<DockingCells> rows = PublicRows(reply.text);
  // The turn travels with the last step: the next run starts only after the
  // rows are in the list (or the step was dropped with the window).
  PostToWindow(window, [context, rows = std::move(rows), turn = std::move(turn)] { Finish(context, rows); });
}

void SearchPublicDockings(const PublicDockingContext& context, const std::function<void()>& startLoad) {
  const PublicDockingPage& page = context.page;
  RunGate::TurnPtr turn = context.gate->WaitPumping();
  page.dockings.DeleteAllRows();
  const std::string text = page.searchText.Text();
  if (text.empty()) {
    turn.reset();
    ui::MessageBox(docking_text::kEnterSearch, ui::StyleQuestion);
    if (startLoad) startLoad();
    return;
  }
  page.hall.SetEnabled(false);
  page.loading.SetVisible(true);
  AnimateLoad(page.loading, kAnimationStep, Timings().loadAnimationStepMs);
  // The search text goes out as typed, blanks included.
  const std::string wanted = WantedProjectId(SendDockingRequest(Api::liebiao_xm, {text}).text);
  const DockingReply list = SendDockingRequest(Api::yh_zs_gk_lb);
  Finish(context, PublicRowsFor(list.text, wanted));
}

void JoinPublicDocking(const PublicDockingPage& page, const std::function<void()>& reloadExclusive) {
  const std::string code = TrimAscii(page.dockings.CellText(page.dockings.SelectedRow(), dockcol::kCode));
  if (code.empty()) return;
  const DockingReply reply = SendDockingRequest(Api::yh_zs_jr, {code});
  if (reply.Succeeded() && reloadExclusive) reloadExclusive();
  ui::MessageBox(reply.Shown(), ui::StyleQuestion);
}

}  // namespace lanxi
