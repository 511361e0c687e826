#pragma once
// Reading the verification code out of an SMS the way a person does: the
// digits a code word names ("验证码：483920", "570316是您的验证码",
// "G-472915 is your Google verification code"), never the date, time,
// amount, card tail, phone number, validity period, count or sender tag
// that the SMS also carries. Used for every SMS the client shows a code for.
#include <string>
#include <string_view>

namespace lanxi::protocol {

// The verification code of `sms`, ASCII digits only:
// 1. the digits a code word labels, before them or after them in the same
//    clause, the nearest to their word first; a code written in two groups
//    ("123-456", "123 456") is one code;
// 2. else the best unlabelled run of 4 to 8 digits (6 digits before 4, 5, 8, 7);
// 3. else the first run of digits, whatever it is; empty when there is none.
// Digits in the sender tag at the start or end, dates, times, amounts,
// masked or tail digits, phone and service numbers, validity periods, counts
// and digits glued to letters are never a code in steps 1 and 2.
// Any bytes are read (invalid UTF-8 included); time and memory are linear.
std::string ReadSmsCode(std::string_view sms);

}  // namespace lanxi::protocol
