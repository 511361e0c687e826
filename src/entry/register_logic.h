#pragma once
// The rules of registration that need no window: the checks of the boxes in
// their order, the percent form and the "ZC" request of a user or developer
// account.
#include <string>

#include "core/login_state.h"

namespace lanxi {

namespace register_text {
inline constexpr const char* kBadCharacters = "注册不支持中文或字符";
inline constexpr const char* kUserAccountTooShort = "用户名长度必须大于6位。";
inline constexpr const char* kDeveloperAccountTooShort = "账号长度必须大于6位。";
inline constexpr const char* kPasswordTooShort = "密码长度必须大于6位。";
inline constexpr const char* kConfirmationTooShort = "确认密码长度必须大于6位。";
inline constexpr const char* kPasswordsDiffer = "密码与确认密码不一致。";
inline constexpr const char* kAnswerTooShort = "安全答案必须大于3位。";
inline constexpr const char* kUserAccountTooLong = "用户名长度必须小于16位。";
inline constexpr const char* kDeveloperAccountTooLong = "账号长度必须小于16位。";
inline constexpr const char* kPasswordTooLong = "密码长度必须小于16位。";
inline constexpr const char* kConfirmationTooLong = "确认密码长度必须小于16位。";
inline constexpr const char* kQqTooShort = "QQ号位数必须大于6位";
inline constexpr const char* kUserQuestionMissing = "请输入密保问题，方便找回密码";
inline constexpr const char* kFullNameMissing = "请输入正确的名字，否则不给提现";
inline constexpr const char* kAlipayMissing = "请输入支付宝账号，用于开发者对接提现";
inline constexpr const char* kDeveloperQuestionMissing = "请输入开发者密保问题，方便更改信息";
inline constexpr const char* kSuccess = "注册成功";
inline constexpr const char* kUserType = "用户";
inline constexpr const char* kDeveloperType = "开发者";
// What the registration button reads while its request waits.
inline constexpr const char* kBusy = "正在注册…";
}  // namespace register_text

// The boxes of one registration tab. fullName and alipayAccount belong to the
// developer tab only.
struct Registration {
  bool developer = false;
  std::string account;
  std::string password;
  std::string confirmation;
  std::string qq;
  std::string question;
  std::string answer;
  std::string fullName;
  std::string alipayAccount;
  std::string captcha;  // as typed: blanks are part of it
};

// Removes every blank from the boxes that lose them (all but the captcha).
void RemoveRegistrationBlanks(Registration& r);

// The message of the first failed check, in the order of the rules, or empty
// text when every check passes. Lengths are GBK bytes.
std::string CheckRegistration(const Registration& r);

// Percent form of a text: its UTF-8 bytes, every one written as "%" and two
// uppercase hexadecimal digits (letters and digits too). Empty for empty text.
std::string PercentForm(const std::string& utf8);

// The "ZC" URL of the registration, keys in the order of its form, with the
// captcha value built from the key text.
std::string RegistrationUrl(const ServerBases& bases, const Registration& r, const std::string& cipherKeyText);

// "http://" + AccountBase + "/yzm?".
std::string CaptchaUrl(const ServerBases& bases);

}  // namespace lanxi
