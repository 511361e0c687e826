#include "business/payment_worker.h"

#include <QMetaObject>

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
  order->token.RequestStop();
  order->page.Remove();
  FreeSubmit(*order);
}

void PaymentDesk::Refuse(const std::shared_ptr<PaymentOrder>& order, const std::string& message) {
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
  const std::string path = order->page.Path();
  if (!path.empty() && !OpenInBrowser(path)) ui::MessageBox(payment_text::kNoBrowser + path, ui::StyleOk);
}

void PaymentDesk::ReleaseSubmit(const std::shared_ptr<PaymentOrder>& order) { FreeSubmit(*order); }

void PaymentDesk::End(const std::shared_ptr<PaymentOrder>& order, bool paid) {
  FreeSubmit(*order);
  if (onScreen_ == order) {
    page_.paymentCode.SetPictureBytes({});
    onScreen_ = nullptr;
  }
  ui::MessageBox(paid ? payment_text::kPaid : payment_text::kNotPaid, ui::StyleOk);
}

void PaymentDesk::Close() {
  const auto newest = newest_;
  const auto shown = onScreen_;
  StopOrder(newest);
  // The code on screen may belong to an older order when the newest one was
  // refused before it showed anything: closing ends the order the user sees.
  if (shown != newest) StopOrder(shown);
  onScreen_ = nullptr;
  page_.paymentCode.SetPictureBytes({});
}

// ---- the worker (its own thread) ----

void PaymentWorker::Post(std::function<void(PaymentDesk&, const std::shared_ptr<PaymentOrder>&)> step) const {
  ui::Post(desk_->Context(), [desk = desk_, order = order_, step = std::move(step)] {
    if (order->token.StopRequested()) return;  // closed or replaced: nothing more on screen
    step(*desk, order);
  });
}

void PaymentWorker::Refuse(const std::string& message) const {
  Post([message](PaymentDesk& desk, const std::shared_ptr<PaymentOrder>& order) { desk.Refuse(order, message); });
}

void PaymentWorker::Run(const CancelToken& token) {
  // The page file goes on every way out, a stop among them.
  struct RemovePage {
    PaymentPageFile& page;
    ~RemovePage() { page.Remove(); }
  } removePage{order_->page};

  if (!AmountAccepted(input_.amountText)) return Refuse(payment_text::kAmountTooLow);
  const std::optional<size_t> chosen = ChooseChannel(input_.selection);
  if (!chosen) return Refuse(payment_text::kNoChannel);
  const PaymentChannel& channel = PaymentChannels()[*chosen];

  // The pay service's reply is GBK text; a failed request gives empty text.
  const std::string reply = gbk::ToUtf8(FetchPage(OrderUrl(channel.id, input_.amountText)));
  if (token.StopRequested()) return;
  if (reply.empty()) return Refuse(payment_text::kChannelDown);

  if (channel.kind == PaymentKind::WebPage) {
    std::string error;
    if (!order_->page.Write(PaymentPageHtml(reply), &error))
      return Refuse(std::string(payment_text::kNoPageFile) + "\n" + error);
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
  // unless it brought the payment. A failed request counts as one unpaid reply.
  bool paid = false;
  for (int poll = 0; poll < Timings().paymentPolls; ++poll) {
    const std::string result = gbk::ToUtf8(FetchPageInet(PaymentResultUrl()));
    if (token.StopRequested()) return;
    if (IsPaidReply(result)) {
      paid = true;
      break;
    }
    if (!ui::PumpDelay(Timings().paymentPollMs)) return;
  }

  order_->page.Remove();
  Post([paid](PaymentDesk& desk, const std::shared_ptr<PaymentOrder>& order) { desk.End(order, paid); });
  if (paid && input_.refreshBalance && !token.StopRequested()) input_.refreshBalance();
}

}  // namespace lanxi
