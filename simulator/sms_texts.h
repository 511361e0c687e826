#pragma once
// The verification SMS the simulated senders write: Chinese and English
// styles seen from real senders, with the dates, times, validity periods,
// counts, card tails, amounts, service numbers and brand digits that stand
// around the code in them.
#include <ctime>
#include <string>

namespace lanxi::sim {

// How many styles VerificationSms knows.
inline constexpr unsigned kSmsStyles = 11;

// The SMS of `style` (taken modulo kSmsStyles) that `brand` sends with
// `code` (4 to 8 digits) at `when`; `extra` picks the other numbers in it.
// A person reading it types exactly `code`.
std::string VerificationSms(unsigned style, const std::string& brand, const std::string& code, const std::tm& when,
                            unsigned extra);

}  // namespace lanxi::sim
