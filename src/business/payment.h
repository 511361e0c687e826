#pragma once
// Recharge orders: the amount rule, the four payment channels, the request
// addresses on the pay service and the reading of its replies. No window and
// no thread here; PaymentWorker (business/payment_worker.h) runs the order.
#include <array>
#include <optional>
#include <string>

#include "net/failure_kind.h"

namespace lanxi {

// Texts the recharge page shows.
namespace payment_text {
inline constexpr const char* kAmountTooLow = "充值金额不能低于20元";
inline constexpr const char* kNoChannel = "请选择支付方式";
inline constexpr const char* kChannelDown = "该支付通道维护,请选择其他通道";
inline constexpr const char* kPaid = "充值成功";  // also the pay service's reply once the money arrived
inline constexpr const char* kNotPaid = "没有充值成功";
inline constexpr const char* kSubmit = "提交订单";          // caption of 超级按钮2 while idle
inline constexpr const char* kSubmitting = "获取二维码中";  // caption while an order is being made
// Our own: the payment content could not be shown (too long for a QR code,
// or the page could not be offered to the browser), the browser did not
// start (the page's address follows), and what "关闭订单" did.
inline constexpr const char* kNoQrCode = "无法生成支付二维码，请选择其他通道";
inline constexpr const char* kNoPage = "无法打开支付页面，请选择其他通道";
inline constexpr const char* kNoBrowser = "无法打开浏览器，请手动在浏览器中打开支付页面：";
inline constexpr const char* kOrderClosed = "订单已关闭";
inline constexpr const char* kNoOrder = "没有进行中的订单";
}  // namespace payment_text

// The smallest amount in yuan an order may have.
inline constexpr long long kMinimumRecharge = 20;

// How the pay service's order reply reaches the user.
enum class PaymentKind {
  QrCode,   // the reply is the text of a QR code drawn into the picture box
  WebPage,  // the reply is an HTML fragment for the body of a page opened in the browser
};

struct PaymentChannel {
  const char* id;     // value of "&channel_id="
  const char* label;  // the clickable label beside its radio button
  PaymentKind kind;
};

// The channels in the order the radio buttons are tested: 单选框1 "微信支付",
// 单选框3 "支付宝付", 单选框2 "支付宝网页跳转支付", 单选框4 "微信网页跳转支付".
const std::array<PaymentChannel, 4>& PaymentChannels();

// The selected state of the four radio buttons, in the order of PaymentChannels().
using ChannelSelection = std::array<bool, 4>;

// Index into PaymentChannels() of the first selected channel; none when no
// radio button is selected.
std::optional<size_t> ChooseChannel(const ChannelSelection& selection);

// The amount as a whole number of yuan: leading blanks and a sign, then the
// leading digits ("20.5" is 20); a text without digits is 0. Values beyond the
// range of a 64-bit integer stay at its limit instead of wrapping around.
long long AmountValue(const std::string& amountText);
bool AmountAccepted(const std::string& amountText);

// "/sc/": makes an order for the logged-in account (no password) with the
// channel id and the amount text as typed (escaped like every value).
std::string OrderUrl(const std::string& channelId, const std::string& amountText);
// "/cx/": whether the account's order has been paid.
std::string PaymentResultUrl();

// The message for an order request that brought no payment content: the
// request failed on the network (no answer, an HTTP error status) gives
// "网络连接失败：" + why; a server that answered with nothing means the
// channel is down: "该支付通道维护,请选择其他通道".
std::string EmptyOrderMessage(const RequestFailure& failure, int status);

// True only for the exact reply "充值成功"; a reply that merely contains it is
// not a payment.
bool IsPaidReply(const std::string& reply);

// The whole payment page for a web-page order: the reply as the body of a
// small UTF-8 HTML document.
inline constexpr const char* kPaymentPageType = "text/html; charset=utf-8";
std::string PaymentPageHtml(const std::string& reply);

}  // namespace lanxi
