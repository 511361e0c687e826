#pragma once
// PaymentWorker: one recharge order from the amount check to the result, on
// its own thread. It computes in the background (the checks, the order
// request, the QR code, the result polls) and posts what it shows to the
// window, where PaymentDesk puts it on page 5.
//
// A web-page order's page is served to the desktop's browser from the
// loopback interface (net/page_server.h) for as long as the order runs; no
// file of it is written. The server closes when the order ends, is closed or
// is replaced.
//
// Stopping: every order carries its worker thread's cancellation token.
// "关闭订单" stops it on the GUI thread; stopping also aborts the worker's
// request in flight, so nothing waits for the pay service. Each posted step
// tests the token on the GUI thread before it touches anything, so a stopped
// order shows nothing and changes no control afterwards, with one
// exception: a payment the worker has read is always announced ("充值成功"
// and the balance refreshed), even when the order was closed or replaced
// meanwhile; the picture and the page of a newer order are not touched.
//
// Two live orders: the submit button is free again once an order has been
// presented, so a second order may start while the first still polls. The
// pay service answers "/cx/" per account, not per order, so the newest
// presented order is the one on screen: presenting an order stops the older
// one quietly (its page closes, its picture is replaced, no message).
// An older order that is still on screen, because the newer one was refused
// before it was presented, runs on and ends as usual.
// "关闭订单" stops the newest order and, when the code on screen belongs to
// an older one (the newest was refused), that one as well.
//
// One order per click: the press of "提交订单" disables the button before
// anything else, and a second press within the desktop's double-click
// interval of the press that made an order is ignored, even when a fast
// server has presented that order and freed the button in between.
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "business/payment.h"
#include "core/cancel.h"
#include "hall/hall_pages.h"
#include "net/page_server.h"

namespace lanxi {

// One order, shared by its worker and the page.
struct PaymentOrder {
  int number = 0;           // orders of this page, counted from 1
  CancelToken token;        // the worker thread's token (GUI thread copy)
  PageServer page;          // web-page channels: the payment page on the loopback interface
  bool holdsSubmit = true;  // GUI thread: 超级按钮2 is disabled for this order
  bool over = false;        // GUI thread: refused, ended or stopped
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
  // Starts `body` on a thread of the window; gives the thread's token.
  using Launcher = std::function<CancelToken(std::function<void(const CancelToken&)> body)>;

  PaymentDesk(RechargePage page, QObject* context, Launcher launch)
      : page_(std::move(page)), context_(context), launch_(std::move(launch)) {}

  const RechargePage& Page() const { return page_; }
  // The window the workers post to; it outlives them (the hall joins its
  // threads before it goes).
  QObject* Context() const { return context_; }
  CancelToken Launch(std::function<void(const CancelToken&)> body) const { return launch_(std::move(body)); }

  // A press of "提交订单": disables the button first of all, then tells
  // whether the press makes an order. It does not when the button was
  // not free (a click queued behind the one that disabled it) or when it
  // comes within the double-click interval of the press that made the last
  // order; the button then goes back to the state it had.
  bool TakeSubmitPress();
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
  // Runs for a paid order even when it was stopped: the payment is
  // announced and `refreshBalance` started on a thread of its own.
  void End(const std::shared_ptr<PaymentOrder>& order, bool paid, const std::function<void()>& refreshBalance);

  // "关闭订单": stops the order and says so in the payment area (透明标签6).
  void Close();

  // The order started last and the one whose content is on screen (GUI thread).
  std::shared_ptr<PaymentOrder> Newest() const { return newest_; }
  std::shared_ptr<PaymentOrder> OnScreen() const { return onScreen_; }

 private:
  void StopOrder(const std::shared_ptr<PaymentOrder>& order);
  void FreeSubmit(PaymentOrder& order);

  RechargePage page_;
  QObject* context_;
  Launcher launch_;
  QElapsedTimer lastOrderPress_;  // the press that made the last order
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
  // Runs `step` on the GUI thread later, unless the order is stopped by then
  // (or even then, with `evenIfStopped`).
  void Post(std::function<void(PaymentDesk&, const std::shared_ptr<PaymentOrder>&)> step,
            bool evenIfStopped = false) const;
  // Finishes the order with a message and the submit button free again.
  void Refuse(const std::string& message) const;

  std::shared_ptr<PaymentDesk> desk_;
  std::shared_ptr<PaymentOrder> order_;
  PaymentInput input_;
};

}  // namespace lanxi
