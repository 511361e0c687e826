#include "protocol/request.h"

#include <chrono>

#include "core/blocking.h"
#include "core/gbk.h"
#include "net/web_request.h"
#include "protocol/diagnostic_log.h"

namespace lanxi::protocol {
namespace {

// What came back, bytes unchanged.
struct RawReply {
  std::string bytes;
  int status = 0;
  std::string statusText;
  std::string error;
  FailureKind failure = FailureKind::kNone;
};

// Time-outs, GET, send without body, the body bytes as received; each
// request goes to the diagnostic log when it is on.
RawReply SendRaw(WebRequest& request, const std::string& url, int timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  request.SetTimeouts(timeoutMs, timeoutMs, timeoutMs, timeoutMs);
  request.Open("GET", url);
  request.Send();
  RawReply raw;
  raw.bytes = request.ResponseBodyText();
  raw.status = request.Status();
  raw.statusText = request.StatusText();
  if (raw.status == 0) {
    raw.error = request.LastError();
    raw.failure = request.LastFailure();
    if (raw.error.empty()) raw.error = "no response";
    if (raw.failure == FailureKind::kNone) raw.failure = FailureKind::kOther;
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  LogRequest(url, raw.status, static_cast<long long>(ms), raw.error);
  return raw;
}

RawReply SendRawBlocking(const std::string& url, int timeoutMs) {
  RawReply raw;
  if (url.empty()) {
    raw.error = "no address";
    raw.failure = FailureKind::kBadAddress;
    return raw;
  }
  RunBlocking([&] {
    WebRequest request;
    raw = SendRaw(request, url, timeoutMs);
  });
  return raw;
}

// Like every text of the client, a reply ends at its first zero byte.
Reply Decode(const RawReply& raw) {
  Reply r;
  const size_t zero = raw.bytes.find('\0');
  r.body = gbk::ToUtf8(std::string_view(raw.bytes).substr(0, zero));
  r.status = raw.status;
  r.error = raw.error;
  r.failure = raw.failure;
  if (r.status >= 400) {
    r.failure = FailureKind::kHttpStatus;
    if (!raw.statusText.empty()) r.error = "HTTP " + std::to_string(r.status) + " " + raw.statusText;
  }
  return r;
}

// The user's words for a kind of failure.
std::string KindReason(FailureKind kind, int status) {
  switch (kind) {
    case FailureKind::kBadAddress:
      return "服务器地址无效";
    case FailureKind::kResolve:
      return "无法解析服务器地址";
    case FailureKind::kRefused:
      return "服务器拒绝连接";
    case FailureKind::kUnreachable:
      return "无法连接到服务器";
    case FailureKind::kTimedOut:
      return "连接超时";
    case FailureKind::kCertificate:
      return "服务器证书不受信任";
    case FailureKind::kSecureChannel:
      return "无法建立安全连接";
    case FailureKind::kReplyTooLarge:
      return "服务器回复过大";
    case FailureKind::kTooManyRedirects:
      return "重定向次数过多";
    case FailureKind::kConnectionLost:
      return "连接意外中断";
    case FailureKind::kMalformedReply:
      return "服务器回复无法识别";
    case FailureKind::kHttpStatus:
      return "服务器返回错误 HTTP " + std::to_string(status);
    case FailureKind::kAborted:
      return "请求已取消";
    case FailureKind::kNone:
    case FailureKind::kOther:
      break;
  }
  return {};
}

}  // namespace

std::string FailureReason(const Reply& reply) {
  if (!reply.Failed()) return {};
  // An error status is an error status whatever kind the reply was given.
  const FailureKind kind = reply.status >= 400 ? FailureKind::kHttpStatus : reply.failure;
  std::string reason = KindReason(kind, reply.status);
  if (!reason.empty()) return reason;
  const std::string detail = FailureDetail(reply);
  return detail.empty() ? std::string("请求失败") : "请求失败（" + detail + "）";
}

std::string FailureDetail(const Reply& reply) {
  if (!reply.Failed()) return {};
  std::string detail = reply.error;
  if (detail.empty()) detail = reply.status ? "HTTP " + std::to_string(reply.status) : "no response";
  return MaskSecrets(detail);
}

std::string FailureMessage(const Reply& reply) {
  if (!reply.Failed()) return "服务器没有返回内容";
  return "网络连接失败：" + FailureReason(reply);
}

std::string ReplyTextOrFailure(const Reply& reply) { return TextOrFailure(reply.body, reply); }

std::string TextOrFailure(const std::string& text, const Reply& reply) {
  return text.empty() ? FailureMessage(reply) : text;
}

Reply Send(const std::string& url, int timeoutMs) { return Decode(SendRawBlocking(url, timeoutMs)); }

Reply Send(Api api, const std::string& url) { return Send(url, TimeoutMs(api)); }

Reply SendOn(WebRequest& request, const std::string& url, int timeoutMs) {
  return Decode(SendRaw(request, url, timeoutMs));
}

std::string Request(const std::string& url, int timeoutMs) { return Send(url, timeoutMs).body; }

std::string Request(Api api, const std::string& url) { return Send(api, url).body; }

std::string RequestOn(WebRequest& request, const std::string& url, int timeoutMs) {
  return SendOn(request, url, timeoutMs).body;
}

std::string FetchBytes(const std::string& url, int timeoutMs) { return SendRawBlocking(url, timeoutMs).bytes; }

}  // namespace lanxi::protocol
