#include "business/payment_worker.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QStyleHints>

#include "business/browser_opener.h"
#include "core/gbk.h"
#include "core/timing.h"
#include "net/fetch_page.h"
#include "qr/qr_image.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {

// The QR code of a QR channel: level "L", 300 by 300 pixels.
constexpr const char* kQrLevel = "L";
constexpr int kQrSize = 300;

}  // namespace

// ---- the page (GUI thread) ----

bool PaymentDesk::TakeSubmitPress() {
  const bool wasFree = page_.submitOrder.Enabled();
  page_.submitOrder.SetEnabled(false);
  const bool doubled = lastOrderPress_.isValid() &&
                       lastOrderPress_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
  if (!wasFree || doubled) {
    page_.submitOrder.SetEnabled(wasFree);
    return false;
  }
  lastOrderPress_.start();
  return true;
}

PaymentInput PaymentDesk::TakeInput(std::function<void()> refreshBalance) const {
  PaymentInput in;
  in.amountText = page_.amount.Text();
  in.selection = {page_.wechatQr.Checked(), page_.alipayQr.Checked(), page_.alipayWeb.Checked(),
                  page_.wechatWeb.Checked()};
  in.refreshBalance = std::move(refreshBalance);
  return in;
}

std::shared_ptr<PaymentOrder> PaymentDesk::BeginOrder() {
  page_.submitOrder.SetEnabled(false);
  page_.submitOrder.SetText(payment_text::kSubmitting);
  page_.pageNote.SetText("");
  auto order = std::make_shared<PaymentOrder>();
  order->number = ++orders_;
  newest_ = order;
  return order;
}

void PaymentDesk::FreeSubmit(PaymentOrder& order) {
  if (!order.holdsSubmit) return;
  order.holdsSubmit = false;
  page_.submitOrder.SetEnabled(true);
  page_.submitOrder.SetText(payment_text::kSubmit);
}

void PaymentDesk::StopOrder(const std::shared_ptr<PaymentOrder>& order) {
  if (!order) return;
  order->over = true;
  order->token.RequestStop();
  order->page.Close();
  FreeSubmit(*order);
}

void PaymentDesk::Refuse(const std::shared_ptr<PaymentOrder>& order, const std::string& message) {
  order->over = true;
  FreeSubmit(*order);
  ui::MessageBox(message, ui::StyleOk);
}

void PaymentDesk::Present(const std::shared_ptr<PaymentOrder>& order, const std::string& qrBmp) {
  // The newer order takes the screen; the older one would only ask the pay
  // service the same per-account question again.
  if (onScreen_ && onScreen_ != order) StopOrder(onScreen_);
  onScreen_ = order;
  page_.paymentCode.SetPictureBytes(qrBmp);  // a web-page order shows no code
  if (!qrBmp.empty()) return;
  const std::string url = order->page.Url();
  if (!url.empty() && !OpenInBrowser(url)) ui::MessageBox(payment_text::kNoBrowser + url, ui::StyleOk);
}

void PaymentDesk::ReleaseSubmit(const std::shared_ptr<PaymentOrder>& order) { FreeSubmit(*order); }

void PaymentDesk::End(const std::shared_ptr<PaymentOrder>& order, bool paid,
                      const std::function<void()>& refreshBalance) {
  order->over = true;
  FreeSubmit(*order);
  if (onScreen_ == order) {
    page_.paymentCode.SetPictureBytes({});
    onScreen_ = nullptr;
  }
  // The balance is read on a thread of its own: the order's worker may have
  // been stopped already, and a stopped worker's requests end at once.
  if (paid && refreshBalance) Launch([refreshBalance](const CancelToken&) { refreshBalance(); });
  ui::MessageBox(paid ? payment_text::kPaid : payment_text::kNotPaid, ui::StyleOk);
}

void PaymentDesk::Close() {
  const auto newest = newest_;
  const auto shown = onScreen_;
  const bool running = (newest && !newest->over) || shown;
  StopOrder(newest);
  // The code on screen may belong to an older order when the newest one was
  // refused before it showed anything: closing ends the order the user sees.
  if (shown != newest) StopOrder(shown);
  onScreen_ = nullptr;
  page_.paymentCode.SetPictureBytes({});
  page_.pageNote.SetText(running ? payment_text::kOrderClosed : payment_text::kNoOrder);
}

// ---- the worker (its own thread) ----

void PaymentWorker::Post(std::function<void(PaymentDesk&, const std::shared_ptr<PaymentOrder>&)> step,
                         bool evenIfStopped) const {
  ui::Post(desk_->Context(), [desk = desk_, order = order_, step = std::move(step), evenIfStopped] {
    // Closed or replaced: nothing more on screen.
    if (order->token.StopRequested() && !evenIfStopped) return;
    step(*desk, order);
  });
}

void PaymentWorker::Refuse(const std::string& message) const {
  Post([message](PaymentDesk& desk, const std::shared_ptr<PaymentOrder>& order) { desk.Refuse(order, message); });
}

void PaymentWorker::Run(const CancelToken& token) {
  // The page closes on every way out, a stop among them.
  struct ClosePage {
    PageServer& page;
    ~ClosePage() { page.Close(); }
  } closePage{order_->page};

  if (!AmountAccepted(input_.amountText)) return Refuse(payment_text::kAmountTooLow);
  const std::optional<size_t> chosen = ChooseChannel(input_.selection);
  if (!chosen) return Refuse(payment_text::kNoChannel);
  const PaymentChannel& channel = PaymentChannels()[*chosen];

  // The pay service's reply is GBK text; a failed request gives empty text
  // and tells why.
  RequestFailure failure;
  int status = 0;
  const std::string reply =
      gbk::ToUtf8(FetchPage(OrderUrl(channel.id, input_.amountText), 0, {}, nullptr, nullptr, nullptr, nullptr,
                            &status, false, {}, {}, 0, {}, {}, 1, nullptr, true, true, true, &failure));
  if (token.StopRequested()) return;
  if (reply.empty()) return Refuse(EmptyOrderMessage(failure, status));

  if (channel.kind == PaymentKind::WebPage) {
    std::string error;
    if (!order_->page.Start(PaymentPageHtml(reply), kPaymentPageType, &error))
      return Refuse(std::string(payment_text::kNoPage) + "\n" + error);
    Post([](PaymentDesk& desk, const std::shared_ptr<PaymentOrder>& order) { desk.Present(order, {}); });
  } else {
    // Drawn here, off the GUI thread. A reply the encoder cannot take (longer
    // than a version-40 symbol holds, or only blanks) ends the order with the
    // encoder's reason instead of an empty picture.
    const QrResult qr = CreateQrBmp(reply, kQrLevel, kQrSize, kQrSize);
    if (!qr.ok) return Refuse(std::string(payment_text::kNoQrCode) + "\n\n" + qr.errorText);
    Post([bmp = qr.bmp](PaymentDesk& desk, const std::shared_ptr<PaymentOrder>& order) { desk.Present(order, bmp); });
    if (!ui::PumpDelay(Timings().paymentQrWaitMs)) return;
  }
  Post([](PaymentDesk& desk, const std::shared_ptr<PaymentOrder>& order) { desk.ReleaseSubmit(order); });

  // Up to the table's number of result requests, each followed by the pause
  // unless it brought the payment. A failed request counts as one unpaid
  // reply. A payment read is announced even if a stop came meanwhile.
  bool paid = false;
  for (int poll = 0; poll < Timings().paymentPolls; ++poll) {
    if (IsPaidReply(gbk::ToUtf8(FetchPageInet(PaymentResultUrl())))) {
      paid = true;
      break;
    }
    if (token.StopRequested() || !ui::PumpDelay(Timings().paymentPollMs)) return;
  }

  Post([paid, refresh = input_.refreshBalance](PaymentDesk& desk,
                                               const std::shared_ptr<PaymentOrder>& order) {
         desk.End(order, paid, refresh);
       },
       paid);
}

}  // namespace lanxi
