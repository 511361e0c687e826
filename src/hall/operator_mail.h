#pragma once
// The operator mail of a project application, sent through the shared mail
// sender with the mailbox of the configuration ([mail] smtpHost, smtpPort,
// smtpUser, smtpPassword).
#include <string>

namespace lanxi {

// Sends `body` under `subject` to `recipient` from the configured mailbox.
// Returns empty text when the server took the mail, else the reason it did
// not. Blocks the calling thread for the length of the exchange (on the GUI
// thread through the blocking hook).
std::string SendOperatorMail(const std::string& subject, const std::string& body, const std::string& recipient);

}  // namespace lanxi
