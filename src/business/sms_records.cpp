/*
 * Drives page 4's charged-SMS list. Each button handler returns at once while a load runs.
 * Otherwise a load disables the hall, empties the list, sends one blocking request, fills the rows
 * and enables the hall again. First-page loads also set the total and the "1/N" label, and may
 * turn the search mode on. Previous and next read the label back to choose the page, and rewrite
 * it before their request. A network failure leaves the list empty and reports its reason once the
 * hall is enabled again.
 */
#include "business/sms_records.h"

#include <QFont>
#include <QTableWidget>

#include "business/records_loading.h"
#include "core/timing.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace lanxi {

namespace {
constexpr const char* kFirstPageAlready = "当前已是最前一页";
constexpr const char* kLastPageAlready = "当前已是最后一页";

// Columns of `超级列表框_短信明细`.
enum Column : int { kIndex = 0, kProjectId, kName, kPhone, kPrice, kTime, kSms };
}  // namespace

// Gives four URLs from two choices: search or not, and first page or not. For example, a search
// for "138" on page 3 gives yh_mx_s with values {"138", "3"} and the page form. Page 0 of the
// plain list gives yh_mx with no values.
std::string SmsRecords::Url(bool search, const std::string& searchText, long long page) {
  using protocol::Api;
  namespace form = protocol::form;
  if (search) {
    if (page <= 0) return protocol::LoggedInUrl(Api::yh_mx_s, {searchText}, form::kDetailSearch);
    return protocol::LoggedInUrl(Api::yh_mx_s, {searchText, std::to_string(page)}, form::kDetailSearchPage);
  }
  if (page <= 0) return protocol::LoggedInUrl(Api::yh_mx, {}, form::kDetailFirst);
  return protocol::LoggedInUrl(Api::yh_mx, {std::to_string(page)}, form::kDetailPage);
}

void SmsRecords::BeginLoad() {
  page_.failure.Clear();
  page_.hall.SetEnabled(false);
  // Rows are cleared before the request, so a failed or empty reply leaves an empty list rather
  // than the previous page.
  page_.records.DeleteAllRows();
  ShowLoadingBar(page_.loading);
}

void SmsRecords::EndLoad() {
  page_.hall.SetEnabled(true);
  HideLoadingBar(page_.loading);
}

void SmsRecords::ReportFailure(const protocol::Reply& reply) {
  // The page shows what it shows for no records; the status bar says why.
  if (reply.Failed()) page_.failure.Show(protocol::FailureMessage(reply));
}

void SmsRecords::ShowRows(const SmsRecordsReply& reply) {
  if (!reply.hasData) return;
  // One page is at most a few dozen rows, but the list repaints once for all
  // of them rather than once per cell.
  QTableWidget* table = page_.records.Get();
  if (table) table->setUpdatesEnabled(false);
  for (const SmsRecordRow& r : reply.rows) {
    // The index column counts from 1 on each page, because BeginLoad emptied the list before this
    // loop.
    const int row = page_.records.AppendRow(std::to_string(page_.records.RowCount() + 1));
    page_.records.SetCellText(row, kProjectId, r.projectId);
    page_.records.SetCellText(row, kName, r.projectName);
    page_.records.SetCellText(row, kPhone, r.phone);
    page_.records.SetCellText(row, kPrice, r.price);
    page_.records.SetCellText(row, kSms, r.sms);
    page_.records.SetCellText(row, kTime, r.time);
  }
  if (table) table->setUpdatesEnabled(true);
}

void SmsRecords::LoadFirstPage(bool search, bool searchModeOnData) {
  // Set before any wait, because the request's wait processes events and every button handler
  // returns early while this is true.
  busy_ = true;
  BeginLoad();
  const std::string url = Url(search, page_.searchText.Text(), 0);
  const protocol::Reply sent = protocol::Send(url, Timings().hallRequestMs);
  const SmsRecordsReply reply = ReadSmsRecords(sent.body);
  ShowRows(reply);
  EndLoad();
  // Reported after EndLoad, so the status bar message appears once the hall is usable again.
  ReportFailure(sent);
  if (reply.hasData) {
    page_.total.SetText(reply.total);
    if (QLabel* total = page_.total.Get()) {
      total->setFont(QFont());  // the hall's font, then smaller while the total does not fit
      ui::FitTextToWidth(total);
    }
    // A fresh first-page load always labels itself page 1 of the page count derived from the
    // reply's record count.
    page_.pageNumber.SetText(PageLabelText(1, SmsPageCount(reply.count)));
    // Search turns the mode on only when the reply carried data; a search that finds nothing
    // leaves the previous mode as it was.
    if (searchModeOnData) smsSearchMode_ = true;
  } else {
    // With no data the total and label are zeroed. "0/0" makes both paging buttons refuse, since
    // current 0 is at most 1 and at least total 0.
    page_.total.SetText("0");
    page_.pageNumber.SetText("0/0");
  }
  busy_ = false;
}

void SmsRecords::LoadPage(long long page, long long total) {
  busy_ = true;
  BeginLoad();
  // The label moves before the request: a page that brings nothing still
  // shows where the user is, and paging back works from there.
  page_.pageNumber.SetText(PageLabelText(page, total));
  // Paging follows the stored mode, not the search box, so text typed without pressing "查询" does
  // not change what the pages bring.
  const std::string url = Url(smsSearchMode_, page_.searchText.Text(), page);
  const protocol::Reply sent = protocol::Send(url, Timings().hallRequestMs);
  ShowRows(ReadSmsRecords(sent.body));
  EndLoad();
  ReportFailure(sent);
  busy_ = false;
}

void SmsRecords::Refresh() {
  if (busy_) return;
  // The mode is switched off and the box emptied before loading, so later paging asks for the
  // plain list.
  smsSearchMode_ = false;
  page_.searchText.SetText("");
  LoadFirstPage(false, false);
}

void SmsRecords::FirstPage() {
  if (busy_) return;
  LoadFirstPage(smsSearchMode_, false);
}

void SmsRecords::Search() {
  if (busy_) return;
  LoadFirstPage(true, true);
}

void SmsRecords::PreviousPage() {
  if (busy_) return;
  const PageLabel label = ReadPageLabel(page_.pageNumber.Text());
  // For example, label "3/5" loads page 2 with total 5, while "1/5" or "0/0" refuses.
  if (label.current <= 1) {
    ui::MessageBox(kFirstPageAlready, ui::StyleQuestion);
    return;
  }
  LoadPage(label.current - 1, label.total);
}

void SmsRecords::NextPage() {
  if (busy_) return;
  const PageLabel label = ReadPageLabel(page_.pageNumber.Text());
  // Label "5/5" refuses; "2/5" loads page 3 and keeps the total 5.
  if (label.current >= label.total) {
    ui::MessageBox(kLastPageAlready, ui::StyleQuestion);
    return;
  }
  LoadPage(label.current + 1, label.total);
}

}  // namespace lanxi
