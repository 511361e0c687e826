#include "entry/account_request.h"

#include "core/blocking.h"
#include "core/gbk.h"
#include "net/web_request.h"

namespace lanxi::entry {

AccountReply RequestWithReason(const std::string& url, int timeoutMs) {
  AccountReply reply;
  RunBlocking([&] {
    WebRequest request;
    request.SetTimeouts(timeoutMs, timeoutMs, timeoutMs, timeoutMs);
    request.Open("GET", url);
    request.Send();
    reply.body = gbk::ToUtf8(request.ResponseBodyText());
    if (reply.body.empty()) {
      const int status = request.Status();
      reply.error = status == 0 ? request.LastError()
                                : "服务器没有返回内容（HTTP " + std::to_string(status) + "）";
      if (reply.error.empty()) reply.error = "没有收到服务器的回复";
    }
  });
  return reply;
}

std::string NetworkFailureMessage(const std::string& reason) { return "网络连接失败：" + reason; }

}  // namespace lanxi::entry
