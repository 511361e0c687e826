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
    if (raw.error.empty()) raw.error = "no response";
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
  if (r.status >= 400 && !raw.statusText.empty()) r.error = "HTTP " + std::to_string(r.status) + " " + raw.statusText;
  return r;
}

}  // namespace

std::string FailureReason(const Reply& reply) {
  if (!reply.Failed()) return {};
  std::string reason = reply.error;
  if (reason.empty()) reason = reply.status ? "HTTP " + std::to_string(reply.status) : "no response";
  return MaskSecrets(reason);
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
