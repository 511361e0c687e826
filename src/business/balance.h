#pragma once
// The account balance in cell 3 of the hall's status bar, kept fresh by
// BalancePoller and refreshed once more after a payment (RefreshBalance).
#include <random>
#include <string>

#include "core/cancel.h"
#include "net/web_request.h"
#include "ui/controls.h"

namespace lanxi {

// The balance cell of `状态条1`.
inline constexpr int kBalanceCell = 3;

// RefreshBalance: sends "Dalance" on `request` and, when the reply carries a
// balance, posts it to the balance cell (the later write wins). Any thread;
// it never waits for the GUI thread. Returns the balance shown, empty when
// the reply had none.
std::string RefreshBalance(WebRequest& request, const ui::StatusBar& status);
// The same on a request object of its own (the refresh after a payment).
std::string RefreshBalance(const ui::StatusBar& status);

// BalancePoller: from the hall's first activation for the life of the
// program, RefreshBalance and then a random pause of 7 to 19 seconds (the
// timing table's balanceMinMs..balanceMaxMs), over and over. One request
// object serves every pass.
class BalancePoller {
 public:
  explicit BalancePoller(ui::StatusBar status);
  // Polls until `token` is stopped; the first request goes out at once.
  void Run(const CancelToken& token);

 private:
  ui::StatusBar status_;
  WebRequest request_;  // one request object for the poller's whole life
  std::mt19937 random_;
};

}  // namespace lanxi
