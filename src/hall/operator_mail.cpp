/*
 * Sends a mail through the configured sender and reduces the result to an error text, empty on
 * success.
 */
#include "hall/operator_mail.h"

#include "net/mail_sender.h"

namespace lanxi {

std::string SendOperatorMail(const std::string& subject, const std::string& body, const std::string& recipient) {
  const MailResult r = MailSender::FromConfig().Send(subject, body, recipient);
  return r.ok ? std::string() : r.error;
}

}  // namespace lanxi
