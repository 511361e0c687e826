#pragma once
// The request sequence every API call follows: a fresh WebRequest, the same
// time-out for resolve, connect, send and receive, GET, the body read and the
// GBK body decoded to program text.
//
// Each request gives a Reply: the body text, the HTTP status, the kind of
// failure and the transport's error text together. The body is empty when the
// request failed (no connection, time-out, TLS refused), which is what the
// windows test for; the kind says why in the user's words (ReplyTextOrFailure,
// FailureMessage), the error text keeps the transport's detail for the
// diagnostic log.
#include <string>

#include "net/failure_kind.h"
#include "protocol/endpoints.h"

namespace lanxi {
class WebRequest;
}

namespace lanxi::protocol {

struct Reply {
  std::string body;   // the body as program text, cut at its first zero byte; empty on failure
  int status = 0;     // HTTP status, 0 when no response arrived
  std::string error;  // the transport's error text; for an HTTP error status "HTTP " + status + " " + its text;
                      // empty when a good response arrived
  FailureKind failure = FailureKind::kNone;  // kHttpStatus for an HTTP error status; kNone for a good response

  // No response arrived, or the server answered with an HTTP error status (400 and up).
  bool Failed() const { return status == 0 || status >= 400 || !error.empty(); }
};

// Why a request failed, in plain Chinese for the user: "无法解析服务器地址",
// "服务器拒绝连接", "连接超时", "服务器证书不受信任", "服务器回复过大",
// "重定向次数过多", "服务器返回错误 HTTP 502" and so on; empty when it did not
// fail. A failure of no known kind adds the transport's text in parentheses,
// the only place the reason holds outside text, masked (MaskSecrets) so it
// never shows a password or another secret.
std::string FailureReason(const Reply& reply);
// The transport's own text for a failed request (libcurl's English wording,
// or "HTTP " + status + its text), masked like the reason; empty when it did
// not fail. For tool tips and diagnostics.
std::string FailureDetail(const Reply& reply);

// The message a window shows when a reply text is empty because the request
// failed: "网络连接失败：" + the reason. An empty reply that did not fail (the
// server sent nothing) gives "服务器没有返回内容", so a box is never empty.
std::string FailureMessage(const Reply& reply);

// What a window shows where it shows a reply text in a message box: the
// reply text itself, or FailureMessage when it is empty.
std::string ReplyTextOrFailure(const Reply& reply);
// The same for a text read from the reply (a status-first record's message,
// a field): `text`, or FailureMessage(reply) when it is empty.
std::string TextOrFailure(const std::string& text, const Reply& reply);

// Runs the sequence for `url`. On the GUI thread it goes through the blocking
// hook (core/blocking.h), so the windows stay painted while it waits.
Reply Send(const std::string& url, int timeoutMs);
// Send(url, TimeoutMs(api)).
Reply Send(Api api, const std::string& url);
// The same sequence on a request object the caller keeps for many requests
// (the endless workers hold one for their whole life). Runs on the calling
// thread.
Reply SendOn(WebRequest& request, const std::string& url, int timeoutMs);

// The body text alone: Send(...).body. Empty on failure.
std::string Request(const std::string& url, int timeoutMs);
std::string Request(Api api, const std::string& url);
std::string RequestOn(WebRequest& request, const std::string& url, int timeoutMs);

// The same sequence returning the body bytes unchanged (pictures, packages);
// empty on failure.
std::string FetchBytes(const std::string& url, int timeoutMs);

}  // namespace lanxi::protocol
