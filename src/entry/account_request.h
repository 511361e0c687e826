#pragma once
// Requests of the account windows that another thread may cut short: the
// registration window's captcha fetches end at once when the window goes,
// instead of waiting out their time-out.
#include <memory>
#include <mutex>
#include <string>

#include "protocol/request.h"

namespace lanxi {
class HttpTransport;
}

namespace lanxi::entry {

// Cancel() aborts the request in flight and makes every later one fail at
// once. Thread-safe.
class RequestCanceller {
 public:
  void Cancel();
  bool Cancelled() const;
  // Used by SendCancellable: false when already cancelled.
  bool Attach(std::shared_ptr<HttpTransport> transport);
  void Detach();

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<HttpTransport> current_;
  bool cancelled_ = false;
};

// protocol::SendOn on a fresh request object, on the calling thread, that
// `canceller` can cut short; a cancelled request fails with the error "已取消".
protocol::Reply SendCancellable(const std::string& url, int timeoutMs, RequestCanceller& canceller);

}  // namespace lanxi::entry
