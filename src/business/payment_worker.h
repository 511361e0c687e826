#pragma once
// PaymentWorker: one recharge order from the amount check to the result, on
// its own thread. It computes in the background (the checks, the order
// request, the QR code, the page file, the result polls) and posts what it
// shows to the window, where PaymentDesk puts it on page 5.
//
// Stopping: every order carries its worker thread's cancellation token.
// "关闭订单" stops it on the GUI thread; each posted step tests the token on
// the GUI thread before it touches anything, so a stopped order shows nothing
// and changes no control afterwards, even when its worker is still inside a
// request. The worker holds no lock while it waits, and the order's page
// file is deleted on every way out.
//
// Two live orders: the submit button is free again once an order has been
// presented, so a second order may start while the first still polls. The
// pay service answers "/cx/" per account, not per order, so the newest
// presented order is the one on screen: presenting an order stops the older
// one quietly (its page file goes, its picture is replaced, no message).
// An older order that is still on screen, because the newer one was refused
// before it was presented, runs on and ends as usual.
// "关闭订单" stops the newest order and, when the code on screen belongs to
// an older one (the newest was refused), that one as well.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "business/payment.h"
#include "business/payment_page_file.h"
#include "core/cancel.h"
#include "hall/hall_pages.h"

namespace lanxi {

// One order, shared by its worker and the page.
struct PaymentOrder {
  int number = 0;           // orders of this page, counted from 1
  CancelToken token;        // the worker thread's token (GUI thread copy)
  PaymentPageFile page;     // web-page channels: PaymentPage
  bool holdsSubmit = true;  // GUI thread: 超级按钮2 is disabled for this order
};

// What the user put into the page when pressing "提交订单".
struct PaymentInput {
  std::string amountText;                // 编辑框_金额 as typed
  ChannelSelection selection{};          // the four radio buttons, in testing order
  std::function<void()> refreshBalance;  // RefreshBalance, run once after a payment
};

// The state of page 5 and the steps the workers post to it. GUI thread only,
// except Context().
class PaymentDesk {
 public:
  PaymentDesk(RechargePage page, QObject* context) : page_(std::move(page)), context_(context) {}

  const RechargePage& Page() const { return page_; }
  // The window the workers post to; it outlives them (the hall joins its
  // threads before it goes).
  QObject* Context() const { return context_; }

  // "提交订单": the form as it is now; then the button disabled with
  // "获取二维码中" and a new order that is the newest from now on. Started
  // gives the order its worker's token.
  PaymentInput TakeInput(std::function<void()> refreshBalance) const;
  std::shared_ptr<PaymentOrder> BeginOrder();
  void Started(const std::shared_ptr<PaymentOrder>& order, const CancelToken& token) { order->token = token; }

  // Steps posted by a worker; each does nothing once its order is stopped.
  void Refuse(const std::shared_ptr<PaymentOrder>& order, const std::string& message);
  void Present(const std::shared_ptr<PaymentOrder>& order, const std::string& qrBmp);
  void ReleaseSubmit(const std::shared_ptr<PaymentOrder>& order);
  void End(const std::shared_ptr<PaymentOrder>& order, bool paid);

  // "关闭订单".
  void Close();

  // The order started last and the one whose content is on screen (GUI thread).
  std::shared_ptr<PaymentOrder> Newest() const { return newest_; }
  std::shared_ptr<PaymentOrder> OnScreen() const { return onScreen_; }

 private:
  void StopOrder(const std::shared_ptr<PaymentOrder>& order);
  void FreeSubmit(PaymentOrder& order);

  RechargePage page_;
  QObject* context_;
  int orders_ = 0;
  std::shared_ptr<PaymentOrder> newest_;
  std::shared_ptr<PaymentOrder> onScreen_;
};

class PaymentWorker {
 public:
  PaymentWorker(std::shared_ptr<PaymentDesk> desk, std::shared_ptr<PaymentOrder> order, PaymentInput input)
      : desk_(std::move(desk)), order_(std::move(order)), input_(std::move(input)) {}

  // The whole order on the calling thread; `token` is the thread's own.
  void Run(const CancelToken& token);

 private:
  // Runs `step` on the GUI thread later, unless the order is stopped by then.
  void Post(std::function<void(PaymentDesk&, const std::shared_ptr<PaymentOrder>&)> step) const;
  // Finishes the order with a message and the submit button free again.
  void Refuse(const std::string& message) const;

  std::shared_ptr<PaymentDesk> desk_;
  std::shared_ptr<PaymentOrder> order_;
  PaymentInput input_;
};

}  // namespace lanxi
