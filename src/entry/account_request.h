#pragma once
// The request sequence for the account windows (registration, recovery) with
// the reason of a failure kept, so that a request that brought no reply is
// reported with why, never as an empty message.
#include <string>

namespace lanxi::entry {

struct AccountReply {
  std::string body;   // the reply text (UTF-8); empty when the request failed
  std::string error;  // why no reply came; empty when a reply came
  bool Failed() const { return body.empty(); }
};

// The request sequence of protocol::Request (fresh request object, the same
// time-out for every phase, GET, body decoded from GBK), through the blocking
// hook on the GUI thread.
AccountReply RequestWithReason(const std::string& url, int timeoutMs);

// "网络连接失败：" + reason: the message for a request that brought no reply.
std::string NetworkFailureMessage(const std::string& reason);

}  // namespace lanxi::entry
