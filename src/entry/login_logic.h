#pragma once
// The rules of start-up and login that need no window: the version decision,
// the checks of the login boxes, reading the Login reply into LoginState, the
// remembered-login value and the clean-up of update leftovers.
#include <optional>
#include <string>

#include "core/login_state.h"

namespace lanxi {

// The message texts of the login window.
namespace login_text {
inline constexpr const char* kBadCharacters = "用户名不支持中文或字符";
inline constexpr const char* kAccountTooShort = "用户名长度少于6位。";
inline constexpr const char* kPasswordTooShort = "密码长度少于6位。";
inline constexpr const char* kPasswordTooLong = "密码长度大于16位。";
inline constexpr const char* kAccountTooLong = "用户长度大于16位。";
inline constexpr const char* kMerchantRefused = "商户帐号禁止登录岚汐客户端";
inline constexpr const char* kMerchantRole = "商户";
}  // namespace login_text

// The version file decides whether to update: only when it contains "版本号"
// does it count; the announced version is then what follows the last
// "版本号:" (empty when that marker does not occur), without blanks, line
// breaks and NULs around it. The update starts only for a dotted version
// newer than `version` (numbers compared one by one); an older or equal one
// is no reason, and text that is no version gives a notice instead.
struct UpdateDecision {
  bool update = false;
  std::string remoteVersion;  // trimmed; empty when it is no version
  std::string notice;         // for the user when the version file names no version
};
inline constexpr const char* kBadVersionFile = "版本文件中的版本号无效，继续使用当前版本。";
UpdateDecision DecideUpdate(const std::string& versionFile, const std::string& version);

// Checks the (blank-free) login boxes in the order of the rules; the message of
// the first failed rule, or empty text when both pass. Lengths are GBK bytes.
std::string CheckLoginInput(const std::string& account, const std::string& password);

// The Login reply needs at least 11 "|"-separated fields.
inline constexpr size_t kLoginFields = 11;
// Fills the login fields of `state` from the reply (which must have at least
// kLoginFields fields) and the boxes. Returns false, leaving `state` alone,
// for a shorter reply.
bool FillLoginState(LoginState& state, const std::string& account, const std::string& password,
                    const std::string& reply);
// The customer-service QQ from a pre-login reply: field 10 when the reply has
// more than 10 fields.
std::optional<std::string> PreLoginServiceQq(const std::string& reply);

// The remembered-login value kept in the settings store: the account, "|" and
// a marker that says the password is in the secret store. The password itself
// never goes into the settings store.
inline constexpr const char* kSecretMarker = "*keychain*";
// Stands in the password place when the secret store did not take the
// password: the account is remembered, the password is not.
inline constexpr const char* kNoSecretMarker = "*none*";
std::string RememberedValue(const std::string& account, bool secretKept = true);
// Splits a stored value as the read step does: at least two "|"-parts give the
// account (the first piece) and the password piece (the second); otherwise nothing.
struct RememberedParts {
  std::string account;
  std::string second;  // kSecretMarker, kNoSecretMarker, or a password written by an older client
};
std::optional<RememberedParts> SplitRemembered(const std::string& value);

// Names of the update leftovers in the run directory.
inline constexpr const char* kUpdatePackageName = "岚汐客户端.zip";
inline constexpr const char* kOldExecutableName = "岚汐客户端.exe.gx";
// Deletes run directory + "/岚汐客户端.zip", "/岚汐客户端.exe.gx" and "/" + exeName
// + ".gx", and the other update leftovers (signature, half-downloaded package,
// staging folder), `rounds` times in a row, ignoring failures.
void RemoveLeftovers(const std::string& runDir, const std::string& exeName, int rounds = 10);
// Deletes run directory + "/" + exeName + ".gx", ignoring failure.
void RemoveOldExecutable(const std::string& runDir, const std::string& exeName);

}  // namespace lanxi
