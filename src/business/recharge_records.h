#pragma once
// Page 6 "充值记录": the account's recharge orders, newest first.
#include "hall/hall_pages.h"

namespace lanxi {

class RechargeRecords {
 public:
  // `pages` is the hall's page switcher: the load makes page 6 current.
  RechargeRecords(RechargeRecordsPage page, ui::PageSwitcher pages)
      : page_(std::move(page)), pages_(std::move(pages)) {}

  // LoadRechargeRecords: page 6 current, the list emptied, the hall disabled
  // and 进度条2 stepped, then one row per order of the "cz_mx" reply, the
  // reply's last order first. Runs when page 6 becomes current and on
  // "刷新(Y)". GUI thread. A request that failed on the network leaves the
  // list empty and puts its reason in the status bar.
  void Load();

 private:
  RechargeRecordsPage page_;
  ui::PageSwitcher pages_;
  bool busy_ = false;  // a load is running (its waits process events)
};

}  // namespace lanxi
