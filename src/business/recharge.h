#pragma once
// Page 5 "充值" of the service hall: the amount, the four payment channels,
// "提交订单" (a PaymentWorker per order, business/payment_worker.h) and
// "关闭订单".
#include <memory>

#include "hall/hall_window.h"

namespace lanxi {

class PaymentDesk;

// Connects the page's controls; call once after creating the window. Returns
// the page's state (tests look at it; the window keeps its own reference).
std::shared_ptr<PaymentDesk> AttachRecharge(HallWindow& hall);

}  // namespace lanxi
