#include "protocol/sms_reply.h"

#include "core/text.h"
#include "protocol/replies.h"
#include "protocol/sms_code.h"

namespace lanxi::protocol {

SmsReply ReadSmsReply(const std::string& reply) {
  const FieldRecord r(reply);
  SmsReply out;
  if (r.Count() < 3) {
    out.status = reply;
  } else if (r.Field(1) == "1") {
    out.arrived = true;
    out.status = sms_phrase::kArrived;
    // The SMS is everything after the second "|": an SMS may hold "|" itself,
    // and a code after it must not be lost.
    out.sms = reply.substr(reply.find('|', reply.find('|') + 1) + 1);
    out.code = ReadSmsCode(out.sms);
  } else {
    out.status = r.Field(3);
  }
  return out;
}

bool StillWaiting(const std::string& status) { return status.empty() || Contains(status, sms_phrase::kWaiting); }

}  // namespace lanxi::protocol
