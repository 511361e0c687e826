#pragma once
// Page 4 "短信记录": the account's charged SMS, thirty to a server page, with
// the total spent, paging and a search by project id or phone number. Every
// operation runs on the GUI thread with the whole hall disabled; the request
// waits through the blocking waiter, so the window keeps painting.
//
// The page label "current/total" is the only record of the current page: the
// paging buttons read it back. Page 1 is always asked for without a page
// key; "&y=" carries the pages the paging buttons reach. A request that fails
// on the network shows the page as empty and its reason in the status bar.
#include <string>

#include "business/record_replies.h"
#include "hall/hall_pages.h"
#include "protocol/request.h"

namespace lanxi {

class SmsRecords {
 public:
  explicit SmsRecords(SmsRecordsPage page) : page_(std::move(page)) {}

  // RefreshSmsRecords: search mode off, search text emptied, first page of
  // all records. Runs when page 4 becomes current and on " 刷新 >".
  void Refresh();
  // "首页": first page, of the search while the search mode is on.
  void FirstPage();
  // "查询": first page of the records matching the search text; the search
  // mode goes on when something was found.
  void Search();
  // "<< 上一页 " and " 下一页 >>": refuse on the first / last page.
  void PreviousPage();
  void NextPage();

  // SmsSearchMode: while on, first, previous and next page carry the search
  // text. Off when the hall starts.
  bool SearchMode() const { return smsSearchMode_; }

  // URL of one request: page 0 is the first page (no "&y="); `search` uses
  // "yh_mx_s" with the text as "&n=".
  static std::string Url(bool search, const std::string& searchText, long long page);

 private:
  // Disables the hall, empties the list, shows 进度条4 and steps it.
  void BeginLoad();
  // Enables the hall and hides the bar.
  void EndLoad();
  // First-page operations: the request, the rows, the total and the label.
  void LoadFirstPage(bool search, bool searchModeOnData);
  // Previous / next: the label first, then the page's rows.
  void LoadPage(long long page, long long total);
  void ShowRows(const SmsRecordsReply& reply);
  // A request that failed on the network: its reason in the status bar.
  void ReportFailure(const protocol::Reply& reply);

  SmsRecordsPage page_;
  bool smsSearchMode_ = false;
  bool busy_ = false;  // a load is running (its waits process events)
};

}  // namespace lanxi
