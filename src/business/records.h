#pragma once
// Wires the records pages and the balance into HallWindow: page 4 "短信记录"
// (its buttons and the refresh when it becomes current), page 6 "充值记录"
// (its load and "刷新(Y)"), RefreshBalance for the payment and BalancePoller
// among the workers of the first activation.
#include "hall/hall_window.h"

namespace lanxi {

// Call once after creating the window and before it is first activated,
// before or after AttachNumbers: either way the workers start in the order
// SmsPoller, BalancePoller, AttributionWorker, LoadProjectChooser.
void AttachRecords(HallWindow& hall);

}  // namespace lanxi
