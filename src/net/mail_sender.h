#pragma once
// Outgoing mail through the platform's sender mailbox: SMTP on libcurl to
// smtp://host:port with STARTTLS required, the server certificate checked
// (system CAs plus the configured extra CA), login with the sender mailbox
// and its authorisation code. Subject and body go out as UTF-8 MIME (an
// encoded-word subject, a Base64 text/plain body), so every mail client shows
// them as written.
//
//   MailResult r = MailSender::FromConfig().Send("找回密码", text, "user@qq.com");
//   if (!r.ok) show(r.error);
//
// Send blocks until the mail is accepted or failed, at most Timings().mailMs.
// On the GUI thread it waits through the blocking hook (core/blocking.h), so
// the windows keep painting. Error texts never contain the password.
#include <string>
#include <utility>

namespace lanxi {

struct Config;

// Where mail goes out and as whom ([mail] of client.ini).
struct MailAccount {
  std::string host;
  int port = 587;
  std::string user;      // sender mailbox: login name and sender of every mail
  std::string password;  // the mailbox's authorisation code
};

struct MailResult {
  bool ok = false;
  std::string error;  // why the mail did not go out (Chinese, for the user); empty when ok
};

class MailSender {
 public:
  explicit MailSender(MailAccount account) : account_(std::move(account)) {}
  // The sender of the running client's configuration (AppConfig()).
  static MailSender FromConfig();
  static MailAccount AccountOf(const Config& config);

  MailResult Send(const std::string& subject, const std::string& body, const std::string& recipient) const;

  // What Send checks before it connects, so a caller can refuse early.
  enum class Readiness { Ready, NotConfigured, BadRecipient };
  Readiness Check(const std::string& recipient) const { return Unready(recipient).first; }

  const MailAccount& Account() const { return account_; }

 private:
  // Why a mail to `recipient` cannot go out, with the text Send reports;
  // Ready and empty text when it can.
  std::pair<Readiness, std::string> Unready(const std::string& recipient) const;

  MailAccount account_;
};

// The message as it goes out after DATA: Date, From, To, Subject (UTF-8
// encoded words), MIME headers and the Base64 body in 76-character lines.
// Line breaks of the body become CR LF. `date` is an RFC 5322 date text.
std::string ComposeMail(const std::string& from, const std::string& to, const std::string& subject,
                        const std::string& body, const std::string& date);

// A mailbox address that can go into the envelope and the To header: one
// "local@domain" without blanks, control characters, angle brackets, commas
// or quotes.
bool IsMailAddress(const std::string& address);

}  // namespace lanxi
