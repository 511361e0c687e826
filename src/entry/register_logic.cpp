/*
 * Checks and encodes one registration tab. The window calls these in order:
 * RemoveRegistrationBlanks strips the boxes, CheckRegistration returns the message of the first
 * failed rule, and RegistrationUrl builds the "ZC" request. In that request the question, answer
 * and full name are in percent form and the captcha is enciphered.
 */
#include "entry/register_logic.h"

#include "core/gbk.h"
#include "core/text.h"
#include "net/captcha_cipher.h"
#include "protocol/endpoints.h"

namespace lanxi {

void RemoveRegistrationBlanks(Registration& r) {
  for (std::string* box : {&r.account, &r.password, &r.confirmation, &r.answer, &r.qq, &r.question, &r.fullName,
                           &r.alipayAccount})
    *box = RemoveBlanks(*box);
}

std::string CheckRegistration(const Registration& r) {
  namespace t = register_text;
  // Byte by byte over the GBK form, as the login does: both bytes of a
  // Chinese character fail.
  for (unsigned char c : gbk::FromUtf8(r.account)) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '@' || c == '.')) return t::kBadCharacters;
  }
  const size_t account = gbk::ByteLength(r.account), password = gbk::ByteLength(r.password),
               confirmation = gbk::ByteLength(r.confirmation);
  // Every too-short check comes before every too-long check. A 20-byte account with a 3-byte
  // password therefore reports the short password, not the long account.
  if (account < 6) return r.developer ? t::kDeveloperAccountTooShort : t::kUserAccountTooShort;
  if (password < 6) return t::kPasswordTooShort;
  if (confirmation < 6) return t::kConfirmationTooShort;
  if (r.password != r.confirmation) return t::kPasswordsDiffer;
  if (gbk::ByteLength(r.answer) < 3) return t::kAnswerTooShort;
  if (account > 16) return r.developer ? t::kDeveloperAccountTooLong : t::kUserAccountTooLong;
  if (password > 16) return t::kPasswordTooLong;
  if (confirmation > 16) return t::kConfirmationTooLong;
  if (gbk::ByteLength(r.qq) < 5) return t::kQqTooShort;
  // A user account ends here, and its full name and Alipay account are never checked. An empty
  // question fails; otherwise the empty result means every check passed.
  if (!r.developer) return r.question.empty() ? t::kUserQuestionMissing : "";
  if (r.fullName.empty()) return t::kFullNameMissing;
  if (r.alipayAccount.empty()) return t::kAlipayMissing;
  if (r.question.empty()) return t::kDeveloperQuestionMissing;
  return {};
}

std::string PercentForm(const std::string& utf8) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size() * 3);
  for (unsigned char c : utf8) {
    out += '%';
    // The high nibble comes first: "A" (0x41) becomes "%41", and a three-byte UTF-8 character
    // becomes nine characters.
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string RegistrationUrl(const ServerBases& bases, const Registration& r, const std::string& cipherKeyText) {
  using protocol::UrlValue;
  // The Base64 value goes in as it is, "+", "/" and "=" included: none of
  // them can end a value or start a key.
  const UrlValue captchaValue(captcha::Encipher(r.captcha, cipherKeyText), true);
  const UrlValue question(PercentForm(r.question), true), answer(PercentForm(r.answer), true);
  // The user form sends six values after the account and password. The developer form inserts the
  // full name and Alipay account before the question, giving eight.
  if (!r.developer)
    return protocol::BuildUrl(bases, protocol::Api::ZC, r.account, r.password,
                              {r.confirmation, r.qq, question, answer, captchaValue, register_text::kUserType},
                              protocol::form::kRegisterUser);
  return protocol::BuildUrl(bases, protocol::Api::ZC, r.account, r.password,
                            {r.confirmation, r.qq, UrlValue(PercentForm(r.fullName), true), r.alipayAccount, question,
                             answer, captchaValue, register_text::kDeveloperType},
                            protocol::form::kRegisterDeveloper);
}

// The captcha request has no account or password, so both are passed empty.
std::string CaptchaUrl(const ServerBases& bases) { return protocol::BuildUrl(bases, protocol::Api::yzm, "", ""); }

}  // namespace lanxi
