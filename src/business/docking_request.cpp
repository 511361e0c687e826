/*
 * Sends one logged-in docking request on a fresh WebRequest inside RunBlocking, turns the GBK
 * reply into UTF-8, and records a failure reason when no status came back.
 */
#include "business/docking_request.h"

#include "core/blocking.h"
#include "core/gbk.h"
#include "net/web_request.h"
#include "protocol/replies.h"

namespace lanxi {

bool DockingReply::Succeeded() const { return protocol::WordSucceeded(text); }

std::string DockingReply::Shown() const {
  if (!text.empty()) return text;
  if (!failure.empty()) return "网络连接失败：" + failure;
  return "服务器没有返回内容";
}

DockingReply SendDockingRequest(protocol::Api api, const std::vector<protocol::UrlValue>& values) {
  const std::string url = protocol::LoggedInUrl(api, values);
  const int timeout = protocol::TimeoutMs(api);
  DockingReply reply;
  RunBlocking([&] {
    WebRequest request;
    request.SetTimeouts(timeout, timeout, timeout, timeout);
    request.Open("GET", url);
    request.Send();
    reply.text = gbk::ToUtf8(request.ResponseBodyText());
    // A status of 0 means no HTTP reply came; the request's error text is kept, or a fallback
    // sentence when that text is empty.
    if (request.Status() == 0) {
      reply.failure = request.LastError();
      if (reply.failure.empty()) reply.failure = "没有收到服务器的回复";
    }
  });
  // An empty URL with no other failure gives an invalid-address reason.
  if (reply.failure.empty() && reply.text.empty() && url.empty()) reply.failure = "请求地址无效";
  return reply;
}

}  // namespace lanxi
