#include "business/exclusive_docking.h"

#include "business/docking_list.h"
#include "business/docking_rows.h"
#include "core/text.h"
#include "core/timing.h"
#include "protocol/replies.h"
#include "ui/dialogs.h"

namespace lanxi {

namespace {

using protocol::Api;

constexpr int kAnimationStep = 30;  // 30, 60, 90, then full twice

void Inform(const std::string& text) { ui::MessageBox(text, ui::StyleQuestion); }

// The word test of the join, switch and delete replies.
bool Succeeded(const protocol::Reply& reply) { return protocol::WordSucceeded(reply.body); }

// The row an answer belongs to: the selected row while it still holds the
// code that was sent, otherwise the row that holds it now; -1 when the code
// has left the list meanwhile.
int RowOfCode(const ui::ReportList& list, const std::string& code) {
  const int selected = list.SelectedRow();
  if (selected >= 0 && list.CellText(selected, dockcol::kCode) == code) return selected;
  for (int row = 0, n = list.RowCount(); row < n; ++row)
    if (list.CellText(row, dockcol::kCode) == code) return row;
  return -1;
}

// Pause (`pause`) or resume the selected entry; the server switches it either way.
void SwitchDocking(const ExclusiveDockingPage& page, bool pause) {
  const int row = page.dockings.SelectedRow();
  const std::string code = page.dockings.CellText(row, dockcol::kCode);
  const std::string status = page.dockings.CellText(row, dockcol::kStatus);
  if (!DockingCodeLongEnough(code)) {
    Inform(docking_text::kOperationFailed);
    return;
  }
  // Only a running entry is paused; the resume menu is offered only for paused ones.
  if (pause && status != docking_text::kRunning) return;
  if (ui::MessageBox(pause ? docking_text::kAskPause : docking_text::kAskResume, ui::StyleYesNo) != ui::Yes) return;
  const protocol::Reply reply = SendLoggedIn(Api::yh_zs_fhzt, {code});
  if (!Succeeded(reply)) {
    Inform(protocol::ReplyTextOrFailure(reply));
    return;
  }
  page.dockings.SetCellText(RowOfCode(page.dockings, code), dockcol::kStatus,
                            pause ? docking_text::kPaused : docking_text::kRunning);
}

}  // namespace

void LoadExclusiveDockings(const ExclusiveDockingPage& page) {
  page.failure.Clear();
  page.dockings.DeleteAllRows();
  page.hall.SetEnabled(false);
  page.loading.ShowEmpty();
  AnimateLoad(page.loading, kAnimationStep, Timings().loadAnimationStepMs);
  const protocol::Reply reply = SendLoggedIn(Api::yh_zs_lb);
  AppendDockingRows(page.dockings, ExclusiveRows(reply.body));
  page.loading.SetVisible(false);
  page.hall.SetEnabled(true);
  // The list shows no message; a failure on the network is told in the status bar.
  if (reply.Failed()) page.failure.Show(protocol::FailureMessage(reply));
}

void JoinDockingByCode(const ExclusiveDockingPage& page) {
  const std::string code = TrimAscii(page.code.Text());
  if (!DockingCodeLongEnough(code)) {
    Inform(docking_text::kBadCode);
    return;
  }
  const protocol::Reply reply = SendLoggedIn(Api::yh_zs_jr, {code});
  if (Succeeded(reply))
    LoadExclusiveDockings(page);
  else
    Inform(protocol::ReplyTextOrFailure(reply));
}

void PauseDocking(const ExclusiveDockingPage& page) { SwitchDocking(page, true); }
void ResumeDocking(const ExclusiveDockingPage& page) { SwitchDocking(page, false); }

void DeleteDocking(const ExclusiveDockingPage& page) {
  const std::string code = page.dockings.CellText(page.dockings.SelectedRow(), dockcol::kCode);
  if (!DockingCodeLongEnough(code)) {
    Inform(docking_text::kChooseToDelete);
    return;
  }
  if (ui::MessageBox(docking_text::kAskDelete, ui::StyleYesNo) != ui::Yes) return;
  const protocol::Reply reply = SendLoggedIn(Api::yh_zs_sc, {code});
  if (!Succeeded(reply)) {
    Inform(protocol::ReplyTextOrFailure(reply));
    return;
  }
  page.dockings.DeleteRow(RowOfCode(page.dockings, code));
}

void CopyDockingCode(const ExclusiveDockingPage& page) {
  const std::string code = page.dockings.CellText(page.dockings.SelectedRow(), dockcol::kCode);
  if (!code.empty()) ui::SetClipboardText(code);
}

}  // namespace lanxi
