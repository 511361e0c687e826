#pragma once
// The operator mail of a project application, sent through the mailbox of
// the configuration ([mail] smtpHost, smtpPort, smtpUser, smtpPassword).
//
// A stand-in with the shape of the shared mail sender: when that sender is
// available, this function hands over to it.
#include <string>

namespace lanxi {

// Sends `body` under `subject` to `recipient` from the configured mailbox
// (STARTTLS, log-on with the mailbox and its authorisation code). Returns
// empty text when the server took the mail, else the reason it did not.
// Blocks the calling thread for the length of the exchange.
std::string SendOperatorMail(const std::string& subject, const std::string& body, const std::string& recipient);

}  // namespace lanxi
