#include "entry/account_request.h"

#include "core/blocking.h"
#include "core/gbk.h"
#include "net/web_request.h"

namespace lanxi::entry {

void RequestCanceller::Cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (current_) current_->Abort();
}

bool RequestCanceller::Cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

bool RequestCanceller::Attach(std::shared_ptr<HttpTransport> transport) {
  std::lock_guard lock(mutex_);
  if (cancelled_) return false;
  current_ = std::move(transport);
  return true;
}

void RequestCanceller::Detach() {
  std::lock_guard lock(mutex_);
  current_.reset();
}

AccountReply RequestWithReason(const std::string& url, int timeoutMs, RequestCanceller* canceller) {
  AccountReply reply;
  RunBlocking([&] {
    WebRequest request;
    request.SetTimeouts(timeoutMs, timeoutMs, timeoutMs, timeoutMs);
    request.Open("GET", url);
    if (canceller && !canceller->Attach(request.ComObject())) {
      reply.error = "已取消";
      return;
    }
    request.Send();
    if (canceller) {
      canceller->Detach();
      if (canceller->Cancelled()) {
        reply.error = "已取消";
        return;
      }
    }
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
