#pragma once
// Errors of the QR module. Every check inside the encoder raises a QrError that
// names the raising class (or "二维码模块" for the entry), the operation and a
// message; the entry turns it into the error prompt its caller shows. Classes
// and operations appear there under their Chinese design names, which the
// comments at each class and method give.
#include <exception>
#include <string>
#include <string_view>

namespace lanxi {

class QrError : public std::exception {
 public:
  QrError(std::string source, std::string method, std::string message);
  const std::string& Source() const { return source_; }
  const std::string& Method() const { return method_; }
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string source_, method_, message_, text_;
};

[[noreturn]] void RaiseQrError(std::string_view source, std::string_view method, std::string message);

// Title and text of the error prompt. Empty source, method and message each
// read "无" (an error raised without details).
struct QrErrorPromptText {
  std::string title;
  std::string text;
};
QrErrorPromptText QrErrorPrompt(std::string_view source = {}, std::string_view method = {},
                                std::string_view message = {});

}  // namespace lanxi
