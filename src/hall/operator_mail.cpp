#include "hall/operator_mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/config.h"
#include "core/timing.h"
#include "net/encodings.h"

namespace lanxi {

namespace {

// Base64 in lines of 76 characters, as a mail body must not carry lines
// longer than 998 bytes (an SMS pasted whole may be thousands of bytes).
std::string Base64Lines(const std::string& bytes) {
  const std::string b = Base64Encode(bytes);
  std::string out;
  for (size_t i = 0; i < b.size(); i += 76) out += b.substr(i, 76) + "\r\n";
  return out;
}

std::string Message(const std::string& from, const std::string& to, const std::string& subject,
                    const std::string& body) {
  return "From: <" + from + ">\r\nTo: <" + to + ">\r\nSubject: =?UTF-8?B?" + Base64Encode(subject) +
         "?=\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         Base64Lines(body);
}

struct Source {
  std::string data;
  size_t at = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* s = static_cast<Source*>(user);
  const size_t n = std::min(size * count, s->data.size() - s->at);
  std::memcpy(buffer, s->data.data() + s->at, n);
  s->at += n;
  return n;
}

// An address with a line break or angle brackets would add SMTP commands or
// headers of its own.
bool PlainAddress(const std::string& a) {
  return !a.empty() && a.find_first_of("\r\n<>") == std::string::npos;
}

}  // namespace

std::string SendOperatorMail(const std::string& subject, const std::string& body, const std::string& recipient) {
  const Config c = AppConfig();
  if (c.smtpHost.empty() || !PlainAddress(c.smtpUser)) return "未设置发件邮箱";
  if (!PlainAddress(recipient)) return "未设置收件邮箱";

  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return "邮件组件不可用";
  const std::string url = "smtp://" + c.smtpHost + ":" + std::to_string(c.smtpPort);
  const std::string from = "<" + c.smtpUser + ">";
  const std::string to = "<" + recipient + ">";
  Source source{Message(c.smtpUser, recipient, subject, body)};
  curl_slist* rcpt = curl_slist_append(nullptr, to.c_str());
  char error[CURL_ERROR_SIZE] = {};

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!c.extraCaFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, c.extraCaFile.c_str());
  curl_easy_setopt(h, CURLOPT_USERNAME, c.smtpUser.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, c.smtpPassword.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(h, CURLOPT_READDATA, &source);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Timings().accountRequestMs));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(2 * Timings().accountRequestMs));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(h);
  curl_slist_free_all(rcpt);
  if (rc == CURLE_OK) return {};
  return error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
}

}  // namespace lanxi
