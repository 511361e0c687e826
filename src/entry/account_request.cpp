/*
 * RequestCanceller keeps the request in flight under a mutex, so Cancel from another thread can
 * abort it. SendCancellable attaches a fresh request, sends it, detaches it, and turns any reply
 * after a cancellation into the "已取消" error.
 */
#include "entry/account_request.h"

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
  // Attach and Cancel share the lock, so either Attach sees the flag or Cancel sees the transport
  // and aborts it.
  if (cancelled_) return false;
  current_ = std::move(transport);
  return true;
}

void RequestCanceller::Detach() {
  std::lock_guard lock(mutex_);
  current_.reset();
}

protocol::Reply SendCancellable(const std::string& url, int timeoutMs, RequestCanceller& canceller) {
  protocol::Reply cancelled;
  cancelled.error = "已取消";
  WebRequest request;
  if (!canceller.Attach(request.ComObject())) return cancelled;
  protocol::Reply reply = protocol::SendOn(request, url, timeoutMs);
  canceller.Detach();
  // A cancellation that lands after the send finished still wins over a real reply.
  return canceller.Cancelled() ? cancelled : reply;
}

}  // namespace lanxi::entry
