#pragma once
// Reading a "GetMessage" reply: whether the SMS has arrived, its text and the
// verification code in it (read by ReadSmsCode), or the server's status
// text. Shared by every client that polls for SMS.
#include <string>

namespace lanxi::protocol {

namespace sms_phrase {
inline constexpr const char* kArrived = "短信达到";
inline constexpr const char* kTimedOut = "120秒内未取到短信，请释放后重新获取短信";
inline constexpr const char* kWaiting = "没有收到短信";          // part of every waiting status
inline constexpr const char* kServerStopped = "已停止获取原因";  // part of a final server status
inline constexpr const char* kServerArrived = "短信已达到";      // part of a final server status
}  // namespace sms_phrase

struct SmsReply {
  bool arrived = false;
  std::string status;  // "短信达到" when arrived, else the server's text (or the whole reply when it is short)
  std::string sms;     // when arrived: everything after the reply's second "|"
  std::string code;    // when arrived: the verification code of the SMS (ReadSmsCode)
};
// Fewer than 3 "|"-fields: the whole reply is the status. Field 1 "1": the
// SMS arrived, its text is everything after the second "|". Otherwise field 3
// is the status.
SmsReply ReadSmsReply(const std::string& reply);

// True while a status means the number still waits for its SMS: empty (a
// failed poll) or containing "没有收到短信".
bool StillWaiting(const std::string& status);

}  // namespace lanxi::protocol
