#include "protocol/diagnostic_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/config.h"
#include "core/login_state.h"
#include "protocol/endpoints.h"

namespace lanxi::protocol {
namespace {

constexpr const char* kMask = "***";

std::mutex logMutex;
std::FILE* logFile = nullptr;  // guarded by logMutex

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool KeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool SecretKey(std::string_view key) {
  std::string k;
  for (char c : key) k += Lower(c);
  if (k == "password" || k == "password1" || k == "p" || k == "w" || k == "w1" || k == "answer") return true;
  for (const char* part : {"pass", "pwd", "secret"})
    if (k.find(part) != std::string::npos) return true;
  return false;
}

// Where a query value ends: at the next pair, a blank, a quote or the end.
bool ValueEnd(char c) { return c == '&' || c == ' ' || c == '"' || c == '\'' || c == '\r' || c == '\n' || c == '\t'; }

// Masks the values of secret keys ("...&password=xyz&..." -> "...&password=***&...").
std::string MaskKeys(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    out += c;
    ++i;
    if (c != '=') continue;
    // The key is the run of key characters before "=", preceded by a separator or the start.
    size_t keyEnd = out.size() - 1, keyStart = keyEnd;
    while (keyStart > 0 && KeyChar(out[keyStart - 1])) --keyStart;
    if (keyStart == keyEnd || !SecretKey(std::string_view(out).substr(keyStart, keyEnd - keyStart))) continue;
    size_t end = i;
    while (end < text.size() && !ValueEnd(text[end])) ++end;
    if (end > i) out += kMask;
    i = end;
  }
  return out;
}

// Masks the password of "scheme://user:password@host".
std::string MaskUserInfo(std::string text) {
  size_t from = 0;
  while ((from = text.find("://", from)) != std::string::npos) {
    from += 3;
    const size_t at = text.find('@', from);
    const size_t stop = text.find_first_of("/ ", from);
    if (at == std::string::npos || (stop != std::string::npos && stop < at)) continue;
    const size_t colon = text.find(':', from);
    if (colon == std::string::npos || colon > at) continue;
    text.replace(colon + 1, at - colon - 1, kMask);
  }
  return text;
}

void MaskLiteral(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  size_t at = 0;
  while ((at = text.find(secret, at)) != std::string::npos) {
    text.replace(at, secret.size(), kMask);
    at += 3;
  }
}

std::string Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&t, &local);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03d", buf, static_cast<int>(ms));
  return out;
}

// Appends one whole line to the log file, when one is open.
void AppendLine(const std::string& line) {
  std::lock_guard lock(logMutex);
  if (!logFile) return;
  std::fputs(line.c_str(), logFile);
  std::fflush(logFile);
}

}  // namespace

bool OpenDiagnosticLog(const std::string& path) {
  std::lock_guard lock(logMutex);
  if (logFile) std::fclose(logFile);
  logFile = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
  return path.empty() || logFile;
}

void CloseDiagnosticLog() { OpenDiagnosticLog({}); }

bool DiagnosticLogOn() {
  std::lock_guard lock(logMutex);
  return logFile != nullptr;
}

std::string MaskSecrets(std::string_view text) {
  std::string out = MaskUserInfo(MaskKeys(text));
  const std::string password = CurrentLogin().Get().password;
  const std::string smtpPassword = AppConfig().smtpPassword;
  for (const std::string& secret : {password, smtpPassword}) {
    MaskLiteral(out, secret);
    MaskLiteral(out, EncodeValue(secret));
  }
  return out;
}

std::string EndpointOfUrl(std::string_view url) {
  size_t start = url.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  start = url.find('/', start);
  if (start == std::string_view::npos) return {};
  ++start;
  size_t end = url.find_first_of("/?", start);
  return std::string(url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void LogRequest(const std::string& url, int status, long long ms, const std::string& error) {
  if (!DiagnosticLogOn()) return;
  const std::string line = Now() + " endpoint=" + MaskSecrets(EndpointOfUrl(url)) + " status=" +
                           std::to_string(status) + " ms=" + std::to_string(ms) + " error=\"" + MaskSecrets(error) +
                           "\" url=" + MaskSecrets(url) + "\n";
  AppendLine(line);
}

void LogNote(const std::string& text) {
  if (!DiagnosticLogOn()) return;
  AppendLine(Now() + " note=\"" + MaskSecrets(text) + "\"\n");
}

}  // namespace lanxi::protocol
