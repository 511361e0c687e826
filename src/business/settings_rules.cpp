/*
 * Each check returns the first refusal text in order, or an empty string when every rule passes.
 * Lengths are measured with gbk::ByteLength, not as characters. ReadAmount reads the longest
 * leading decimal number of a text, in the manner of strtof.
 */
#include "business/settings_rules.h"

#include <cstdlib>

#include "core/gbk.h"
#include "core/text.h"

namespace lanxi {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string CheckSecurityChange(std::string_view currentAnswer, std::string_view newAnswer) {
  if (currentAnswer.empty()) return settings_text::kOldAnswerMissing;
  if (newAnswer.empty()) return settings_text::kNewAnswerMissing;
  return {};
}

std::string CheckPasswordChange(std::string_view answer, std::string_view newPassword, std::string_view confirmation) {
  if (answer.empty()) return settings_text::kAnswerMissing;
  const std::size_t length = gbk::ByteLength(newPassword);
  if (length < kNewPasswordMin || length > kNewPasswordMax) return settings_text::kNewPasswordLength;
  // The confirmation's length is checked before its content, so a short confirmation is refused as
  // short even when it also differs.
  if (gbk::ByteLength(confirmation) <= kConfirmationTooShort) return settings_text::kConfirmationShort;
  if (confirmation != newPassword) return settings_text::kConfirmationDiffers;
  return {};
}

std::string CheckProfile(std::string_view answer, std::string_view qq, std::string_view fullName,
                         std::string_view alipay) {
  if (answer.empty()) return settings_text::kAnswerMissing;
  // The QQ is refused only when it is both shorter than kQqMinBytes and reads below kQqMinValue;
  // meeting either one passes.
  if (gbk::ByteLength(qq) < kQqMinBytes && ToInteger(qq) < kQqMinValue) return settings_text::kQqInvalid;
  if (fullName.empty()) return settings_text::kFullNameMissing;
  if (alipay.empty()) return settings_text::kAlipayMissing;
  return {};
}

std::string CheckWithdrawal(std::string_view role, std::string_view amountText) {
  // The role is tested first, so a user is refused whatever amount is given.
  if (role == settings_text::kUserRole) return settings_text::kUsersRefused;
  if (ReadAmount(amountText) < kWithdrawalMin) return settings_text::kAmountTooLow;
  return {};
}

float ReadAmount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // With no digit in the mantissa, as for "-" or ".", the result is 0 and strtof is never called.
  if (digits == 0) return 0.0f;
  // An exponent counts only when at least one digit follows its letter (and sign).
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  // For example, " 12.5e3x" starts after the space and ends before "x", giving "12.5e3", which is
  // 12500. In "5e" the exponent letter is dropped and the result is 5.
  const std::string number(text.substr(start, i - start));
  return std::strtof(number.c_str(), nullptr);
}

}  // namespace lanxi
