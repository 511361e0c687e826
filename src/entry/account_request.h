#pragma once
// The request sequence for the account windows (registration, recovery) with
// the reason of a failure kept, so that a request that brought no reply is
// reported with why, never as an empty message.
#include <memory>
#include <mutex>
#include <string>

namespace lanxi {
class HttpTransport;
}

namespace lanxi::entry {

// Lets another thread cut requests short: Cancel() aborts the request in
// flight and makes every later one fail at once. Thread-safe.
class RequestCanceller {
 public:
  void Cancel();
  bool Cancelled() const;
  // Used by RequestWithReason: false when already cancelled.
  bool Attach(std::shared_ptr<HttpTransport> transport);
  void Detach();

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<HttpTransport> current_;
  bool cancelled_ = false;
};

struct AccountReply {
  std::string body;   // the reply text (UTF-8); empty when the request failed
  std::string error;  // why no reply came; empty when a reply came
  bool Failed() const { return body.empty(); }
};

// The request sequence of protocol::Request (fresh request object, the same
// time-out for every phase, GET, body decoded from GBK), through the blocking
// hook on the GUI thread.
// With a canceller the request can be cut short from another thread (it then
// fails with the reason "已取消").
AccountReply RequestWithReason(const std::string& url, int timeoutMs, RequestCanceller* canceller = nullptr);

// "网络连接失败：" + reason: the message for a request that brought no reply.
std::string NetworkFailureMessage(const std::string& reason);

}  // namespace lanxi::entry
