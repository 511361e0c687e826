/*
 * Builds the QR module's errors and their prompt: QrError keeps source, method and message and
 * caches the prompt text for what(), RaiseQrError throws one, and QrErrorPrompt formats the title
 * and text.
 */
#include "qr/qr_error.h"

#include <utility>

namespace lanxi {

QrError::QrError(std::string source, std::string method, std::string message)
    : source_(std::move(source)), method_(std::move(method)), message_(std::move(message)) {
  text_ = QrErrorPrompt(source_, method_, message_).text;
}

void RaiseQrError(std::string_view source, std::string_view method, std::string message) {
  throw QrError(std::string(source), std::string(method), std::move(message));
}

QrErrorPromptText QrErrorPrompt(std::string_view source, std::string_view method, std::string_view message) {
  const bool none = source.empty() && method.empty() && message.empty();
  // "无" replaces all three parts only when every part is empty; otherwise empty parts stay empty,
  // so ("", "编码", "x") yields "异常来源：[]".
  auto detail = [none](std::string_view s) { return none ? std::string("无") : std::string(s); };
  QrErrorPromptText prompt;
  prompt.title = "程序运行异常提示";
  prompt.text = "异常来源：[" + detail(source) + "]\r\n方法名称：" + detail(method) + "()\r\n异常信息：" + detail(message);
  return prompt;
}

}  // namespace lanxi
