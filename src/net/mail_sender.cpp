/*
 * Sends one plain-text mail over SMTP with libcurl. Send first asks Unready whether the account
 * and recipient can be used, then builds the whole message once with ComposeMail (encoded-word
 * subject, Base64 body, CR LF line breaks) and runs a single blocking libcurl transfer inside
 * RunBlocking. ReadMessage feeds the message from an Upload cursor, and TrustExtraCa adds the
 * extra CA to the TLS context. Any libcurl failure becomes a user text through Reason, and
 * WithoutSecret removes the password from it.
 */
#include "net/mail_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/blocking.h"
#include "core/config.h"
#include "core/timing.h"
#include "net/encodings.h"
#include "net/http_transport.h"

namespace lanxi {
namespace {

// call_once makes curl_global_init run once per process, even when several threads send mail at
// the same time.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An encoded word holds at most 75 characters; 45 bytes of text make 60
// Base64 characters plus "=?UTF-8?B?" and "?=".
constexpr size_t kWordBytes = 45;

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
  // Continuation bytes 0x80–0xBF count as 1, so the caller always moves forward, even through
  // broken UTF-8.
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The subject as one or more encoded words on folded lines; never splits a character.
std::string EncodedSubject(const std::string& subject) {
  if (subject.empty()) return {};
  std::string out;
  size_t i = 0;
  while (i < subject.size()) {
    size_t end = i;
    while (end < subject.size()) {
      // The min keeps a sequence cut off at the end of the text from pushing `end` past the
      // subject's size.
      size_t n = std::min(SequenceLength(static_cast<unsigned char>(subject[end])), subject.size() - end);
      // Stops before a character that would take the word past 45 bytes, but `end > i` lets every
      // word take at least one character, so the outer loop always advances. For example, 20
      // three-byte characters (60 bytes) become a word of 15 characters (45 bytes) and a word of
      // 5.
      if (end - i + n > kWordBytes && end > i) break;
      end += n;
    }
    // Each word after the first starts a folded continuation line: CR LF followed by a space.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64Encode(subject.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// Turns CR LF, a lone CR and a lone LF each into one CR LF. For example, "a\r\nb\nc\r" becomes
// "a\r\nb\r\nc\r\n".
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string DateNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The time is taken in UTC with gmtime_r, so the fixed "+0000" zone in the format is correct.
  gmtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

// Never lets the password reach a message, whatever a server echoes.
std::string WithoutSecret(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  // Searching again from at + 3 starts just past the "***" that was put in, so a replacement is
  // never scanned again. For example, secret "pw" in "xpwpw" gives "x***pw" and then "x******".
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
    text.replace(at, secret.size(), "***");
  return text;
}

// For a time-out, the limit is rounded up to whole seconds (1500 ms reads as 2). `more` holds
// libcurl's error-buffer text in full-width brackets, or nothing when that buffer is empty.
std::string Reason(CURLcode code, const char* detail, const MailAccount& a, int timeoutMs) {
  const std::string where = a.host + ":" + std::to_string(a.port);
  const std::string more = detail && *detail ? std::string("（") + detail + "）" : std::string();
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "找不到邮件服务器 " + a.host;
    case CURLE_COULDNT_CONNECT:
      return "无法连接邮件服务器 " + where + more;
    case CURLE_OPERATION_TIMEDOUT:
      return "邮件服务器 " + where + " 在 " + std::to_string((timeoutMs + 999) / 1000) + " 秒内没有应答";
    case CURLE_USE_SSL_FAILED:
      return "邮件服务器 " + where + " 不支持加密连接（STARTTLS），邮件未发送";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "邮件服务器 " + where + " 的证书未通过验证" + more;
    case CURLE_SSL_CONNECT_ERROR:
      return "与邮件服务器建立加密连接失败" + more;
    case CURLE_LOGIN_DENIED:
      return "邮件服务器拒绝登录，请检查发信邮箱和授权码";
    case CURLE_AUTH_ERROR:
      return "邮件服务器不接受这种登录方式" + more;
    default:
      // When libcurl left no detail, its generic text for the code is used instead.
      return "邮件发送失败" + (more.empty() ? "（" + std::string(curl_easy_strerror(code)) + "）" : more);
  }
}

// A read cursor over the message. The message is not owned and must outlive the transfer.
struct Upload {
  const std::string* data;
  size_t offset = 0;
};

// Copies at most size*count bytes from the cursor. Returning 0 once the message is used up tells
// libcurl that the upload is complete.
size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  const size_t n = std::min(size * count, up->data->size() - up->offset);
  std::memcpy(buffer, up->data->data() + up->offset, n);
  up->offset += n;
  return n;
}

// Adapter for CURLOPT_SSL_CTX_FUNCTION. It adds the extra CA certificates to the context and never
// refuses the connection itself.
CURLcode TrustExtraCa(CURL*, void* sslCtx, void*) {
  HttpTransport::TrustExtraCa(sslCtx);
  return CURLE_OK;
}

}  // namespace

// Rejects empty text, text over 254 bytes, any byte at or below space, DEL and the listed
// punctuation. The text must hold exactly one '@', with something on each side: "a@b" passes,
// while "@b" and "a@b@c" fail. Bytes of 0x80 and above pass.
bool IsMailAddress(const std::string& address) {
  if (address.empty() || address.size() > 254) return false;
  for (unsigned char c : address)
    if (c <= ' ' || c == 0x7F || c == '<' || c == '>' || c == ',' || c == '"' || c == ';' || c == '\\') return false;
  const size_t at = address.find('@');
  return at != std::string::npos && at > 0 && at + 1 < address.size() && address.find('@', at + 1) == std::string::npos;
}

std::string ComposeMail(const std::string& from, const std::string& to, const std::string& subject,
                        const std::string& body, const std::string& date) {
  std::string m;
  m += "Date: " + date + "\r\n";
  m += "From: <" + from + ">\r\n";
  m += "To: <" + to + ">\r\n";
  m += "Subject: " + EncodedSubject(subject) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: text/plain; charset=UTF-8\r\n";
  m += "Content-Transfer-Encoding: base64\r\n";
  m += "\r\n";
  const std::string encoded = Base64Encode(WithCrLf(body));
  // Cuts the Base64 text into lines of 76 characters, each ending in CR LF. For example, a
  // 100-byte body gives 136 characters, sent as lines of 76 and 60.
  for (size_t i = 0; i < encoded.size(); i += 76) m += encoded.substr(i, 76) + "\r\n";
  return m;
}

MailAccount MailSender::AccountOf(const Config& config) {
  return MailAccount{config.smtpHost, config.smtpPort, config.smtpUser, config.smtpPassword};
}

MailSender MailSender::FromConfig() { return MailSender(AccountOf(AppConfig())); }

// Checks run in order and the first failure wins, so a broken configuration is reported even when
// the recipient is also invalid.
std::pair<MailSender::Readiness, std::string> MailSender::Unready(const std::string& recipient) const {
  const MailAccount& a = account_;
  if (a.host.empty() || a.port <= 0 || a.port > 65535)
    return {Readiness::NotConfigured, "未配置发信邮件服务器（client.ini 的 [mail]）"};
  if (a.user.empty() || a.password.empty())
    return {Readiness::NotConfigured, "未配置发信邮箱或授权码（client.ini 的 [mail]）"};
  // The sender mailbox is both the login name and the envelope sender, so it has to be a valid
  // address.
  if (!IsMailAddress(a.user)) return {Readiness::NotConfigured, "发信邮箱地址无效：" + a.user};
  if (!IsMailAddress(recipient)) return {Readiness::BadRecipient, "收信邮箱地址无效：" + recipient};
  return {Readiness::Ready, {}};
}

MailResult MailSender::Send(const std::string& subject, const std::string& body, const std::string& recipient) const {
  const MailAccount& a = account_;
  if (auto [readiness, why] = Unready(recipient); readiness != Readiness::Ready) return {false, why};

  const std::string message = ComposeMail(a.user, recipient, subject, body, DateNow());
  const int timeoutMs = Timings().mailMs;
  MailResult result;
  // The lambda captures everything by reference and writes `result`; RunBlocking returns only
  // after the lambda has run.
  RunBlocking([&] {
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
      result = {false, "邮件发送失败（无法创建连接）"};
      return;
    }
    // The buffer starts zeroed, so Reason sees an empty detail when libcurl writes nothing into
    // it.
    char detail[CURL_ERROR_SIZE] = {0};
    Upload upload{&message};
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + recipient + ">").c_str());
    const std::string url = "smtp://" + a.host + ":" + std::to_string(a.port);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // CURLUSESSL_ALL makes the transfer fail with CURLE_USE_SSL_FAILED when the server offers no
    // STARTTLS, so the login and the mail never go out in plain text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, TrustExtraCa);
    curl_easy_setopt(curl, CURLOPT_USERNAME, a.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, a.password.c_str());
    // libcurl copies string options, so the temporary "<user>" text may be destroyed as soon as
    // this call returns.
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + a.user + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    // The same value serves as the connect limit and the limit for the whole transfer, so a send
    // never takes longer than timeoutMs.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    // NOSIGNAL keeps libcurl from using signals for its time-outs, which is required when it runs
    // off the main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(curl);
    // The recipient list has to live until curl_easy_perform returns, and is freed only after
    // that.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (code == CURLE_OK)
      result = {true, {}};
    else
      result = {false, WithoutSecret(Reason(code, detail, a, timeoutMs), a.password)};
  });
  return result;
}

}  // namespace lanxi
