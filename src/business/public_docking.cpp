#include "business/public_docking.h"

#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QPointer>

#include "business/docking_list.h"
#include "business/docking_request.h"
#include "business/docking_rows.h"
#include "core/text.h"
#include "core/timing.h"
#include "ui/dialogs.h"

namespace lanxi {

namespace {

using protocol::Api;

constexpr int kAnimationStep = 25;  // 25 ... 100, then full
constexpr int kPublicPage = 3;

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
void Finish(const PublicDockingPage& page, const std::vector<DockingCells>& rows) {
  AppendDockingRows(page.list, rows);
  page.progress.SetVisible(false);
  page.hall.SetEnabled(true);
  page.pages.SetCurrentPage(kPublicPage);
}

}  // namespace

void LoadPublicDockings(const PublicDockingPage& page, const QPointer<QObject>& window, RunGate& gate,
                        const CancelToken& token) {
  RunGate::TurnPtr turn = gate.Wait(token);
  if (!turn) return;
  PostToWindow(window, [page] {
    page.list.DeleteAllRows();
    page.hall.SetEnabled(false);
    page.progress.SetVisible(true);
  });
  for (int i = 1; i <= 5; ++i) {
    const int position = AnimationPosition(kAnimationStep, i);
    PostToWindow(window, [page, position] { page.progress.SetPosition(position); });
    if (!token.SleepFor(Timings().publicDockingAnimationStepMs)) {
      PostToWindow(window, [page, turn] {
        page.progress.SetVisible(false);
        page.hall.SetEnabled(true);
      });
      return;
    }
  }
  const DockingReply reply = SendDockingRequest(Api::yh_zs_gk_lb);
  std::vector<DockingCells> rows = PublicRows(reply.text);
  // The turn travels with the last step: the next run starts only after the
  // rows are in the list (or the step was dropped with the window).
  PostToWindow(window, [page, rows = std::move(rows), turn = std::move(turn)] { Finish(page, rows); });
}

void SearchPublicDockings(const PublicDockingPage& page, RunGate& gate, const std::function<void()>& startLoad) {
  RunGate::TurnPtr turn = gate.WaitPumping();
  page.list.DeleteAllRows();
  const std::string text = page.searchText.Text();
  if (text.empty()) {
    turn.reset();
    ui::MessageBox(docking_text::kEnterSearch, ui::StyleQuestion);
    if (startLoad) startLoad();
    return;
  }
  page.hall.SetEnabled(false);
  page.progress.SetVisible(true);
  AnimateLoad(page.progress, kAnimationStep, Timings().loadAnimationStepMs);
  // The search text goes out as typed, blanks included.
  const std::string wanted = WantedProjectId(SendDockingRequest(Api::liebiao_xm, {text}).text);
  const DockingReply list = SendDockingRequest(Api::yh_zs_gk_lb);
  Finish(page, PublicRowsFor(list.text, wanted));
}

void JoinPublicDocking(const PublicDockingPage& page, const std::function<void()>& reloadExclusive) {
  const std::string code = TrimAscii(page.list.CellText(page.list.SelectedRow(), dockcol::kCode));
  if (code.empty()) return;
  const DockingReply reply = SendDockingRequest(Api::yh_zs_jr, {code});
  if (reply.Succeeded() && reloadExclusive) reloadExclusive();
  ui::MessageBox(reply.Shown(), ui::StyleQuestion);
}

}  // namespace lanxi
