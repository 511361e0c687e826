#pragma once
// Wires the number operations into HallWindow: the page-0 buttons, the
// double-click on the numbers list, the commands of the popups
// "获取号码功能", "资金明细复制" and "复制订单", and the workers the first
// activation starts (SmsPoller, AttributionWorker, LoadProjectChooser).
#include "hall/hall_window.h"

namespace lanxi {

// Call once after creating the window and before it is first activated.
// Workers already in hall.hooks.workers (the balance poller) stay between
// SmsPoller and AttributionWorker, so the start order is SmsPoller, the
// existing workers, AttributionWorker, LoadProjectChooser.
void AttachNumbers(HallWindow& hall);

}  // namespace lanxi
