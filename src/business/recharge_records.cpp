#include "business/recharge_records.h"

#include "business/record_replies.h"
#include "business/records_loading.h"
#include "core/timing.h"
#include "hall/hall_window.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"

namespace lanxi {

namespace {
// Columns of `超级列表框_充值记录`.
enum Column : int { kIndex = 0, kOrder, kAmount, kTime, kResult };
}  // namespace

void RechargeRecords::Load() {
  if (busy_) return;
  busy_ = true;  // set first: making page 6 current may report a page change
  pages_.SetCurrentPage(kPageRechargeRecords);
  page_.failure.Clear();
  page_.records.DeleteAllRows();
  page_.hall.SetEnabled(false);
  ShowLoadingBar(page_.loading);
  const protocol::Reply reply = protocol::Send(protocol::LoggedInUrl(protocol::Api::cz_mx), Timings().hallRequestMs);
  for (const RechargeRow& r : ReadRechargeRows(reply.body)) {
    const int row = page_.records.AppendRow(std::to_string(page_.records.RowCount() + 1));
    page_.records.SetCellText(row, kOrder, r.order);
    page_.records.SetCellText(row, kAmount, r.amount);
    page_.records.SetCellText(row, kTime, r.time);
    page_.records.SetCellText(row, kResult, r.result);
  }
  page_.hall.SetEnabled(true);
  HideLoadingBar(page_.loading);
  // The list stays empty; the status bar says why.
  if (reply.Failed()) page_.failure.Show(protocol::FailureMessage(reply));
  busy_ = false;
}

}  // namespace lanxi
