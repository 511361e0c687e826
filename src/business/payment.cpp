/*
 * Holds the recharge rules without any window or thread. A fixed table lists the four channels,
 * and the first checked radio button picks one of them. The amount is parsed and compared with the
 * minimum, and the order and result addresses are built for the logged-in account. The replies are
 * then read: an empty order reply becomes a message, the result reply is compared exactly, and a
 * web-page reply is wrapped into a full HTML document.
 */
#include "business/payment.h"

#include "core/text.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"

namespace lanxi {

const std::array<PaymentChannel, 4>& PaymentChannels() {
  static const std::array<PaymentChannel, 4> channels = {{
      {"1010", "微信支付", PaymentKind::QrCode},
      {"1", "支付宝付", PaymentKind::QrCode},
      {"58", "支付宝网页跳转支付", PaymentKind::WebPage},
      {"167", "微信网页跳转支付", PaymentKind::WebPage},
  }};
  return channels;
}

// Ties go to the lowest index: with the second and fourth buttons both checked, index 1 is
// returned.
std::optional<size_t> ChooseChannel(const ChannelSelection& selection) {
  for (size_t i = 0; i < selection.size(); ++i)
    if (selection[i]) return i;
  return std::nullopt;
}

long long AmountValue(const std::string& amountText) { return ToInteger(amountText); }

// "19.9" parses to 19 and is refused, while "20abc" parses to 20 and passes.
bool AmountAccepted(const std::string& amountText) { return AmountValue(amountText) >= kMinimumRecharge; }

std::string OrderUrl(const std::string& channelId, const std::string& amountText) {
  return protocol::LoggedInUrl(protocol::Api::sc, {channelId, amountText});
}

std::string PaymentResultUrl() { return protocol::LoggedInUrl(protocol::Api::cx); }

std::string EmptyOrderMessage(const RequestFailure& failure, int status) {
  // A server that answered 200 with an empty body did not fail.
  if (status > 0 && status < 400 && failure.kind == FailureKind::kNone) return payment_text::kChannelDown;
  // The request's failure read as any reply's (an error status is one whatever kind it was given).
  protocol::Reply reply;
  reply.status = status;
  reply.failure = failure.kind;
  reply.error = failure.detail;
  return protocol::FailureMessage(reply);
}

bool IsPaidReply(const std::string& reply) { return reply == payment_text::kPaid; }

std::string PaymentPageHtml(const std::string& reply) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\" /><meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\"><title></title></head><body>" +
         reply + "</body></html>";
}

}  // namespace lanxi
