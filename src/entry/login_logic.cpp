/*
 * Turns raw start-up and login texts into decisions without touching any widget. It decides an
 * update from the version file and checks the login boxes. It copies Login reply fields into a
 * LoginState and builds and splits the remembered-login value. It also deletes update leftovers
 * and ignores any deletion failure.
 */
#include "entry/login_logic.h"

#include <filesystem>
#include <system_error>

#include "core/gbk.h"
#include "core/text.h"
#include "core/version_number.h"
#include "protocol/replies.h"
#include "update/steps/update_files.h"

namespace lanxi {

UpdateDecision DecideUpdate(const std::string& versionFile, const std::string& version) {
  UpdateDecision d;
  // Without the marker the default decision stands, with no update and no notice, so an empty
  // version file from a failed fetch stays silent.
  if (!Contains(versionFile, "版本号")) return d;
  // "版本号:6.10\r\n" yields "6.10" once the line break is trimmed.
  d.remoteVersion = TrimVersionText(TextRightOfLast(versionFile, "版本号:", false, false));
  if (!ParseVersion(d.remoteVersion)) {
    d.remoteVersion.clear();  // never shown: it may be kilobytes of anything
    d.notice = kBadVersionFile;
    return d;
  }
  // An older or equal version leaves update false and shows no notice.
  d.update = IsNewerVersion(d.remoteVersion, version);
  return d;
}

std::string CheckLoginInput(const std::string& account, const std::string& password) {
  // Byte by byte over the GBK form: a Chinese character's two bytes both fail.
  for (unsigned char c : gbk::FromUtf8(account)) {
    // Upper case is folded only for this check; the account text itself is not changed.
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '@' || c == '.';
    if (!ok) return login_text::kBadCharacters;
  }
  // The checks run in a fixed order: account too short, password too short, password too long,
  // account too long. An account "abcde" with a 20-byte password reports the short account first.
  const size_t a = gbk::ByteLength(account), p = gbk::ByteLength(password);
  if (a < 6) return login_text::kAccountTooShort;
  if (p < 6) return login_text::kPasswordTooShort;
  if (p > 16) return login_text::kPasswordTooLong;
  if (a > 16) return login_text::kAccountTooLong;
  return {};
}

bool FillLoginState(LoginState& s, const std::string& account, const std::string& password,
                    const std::string& reply) {
  protocol::FieldRecord r(reply);
  // The count is checked before any write, so a short reply leaves the state as it was.
  if (r.Count() < kLoginFields) return false;
  s.account = account;
  s.password = password;
  s.balance = r.Field(1);
  s.developerBalance = r.Field(2);
  s.securityQuestion = r.Field(5);
  s.contactQq = r.Field(6);
  s.realName = r.Field(7);
  s.alipayAccount = r.Field(8);
  s.serviceQq = r.Field(10);
  s.role = r.Field(11);
  return true;
}

std::optional<std::string> PreLoginServiceQq(const std::string& reply) {
  protocol::FieldRecord r(reply);
  if (r.Count() > 10) return r.Field(10);
  return std::nullopt;
}

std::string RememberedValue(const std::string& account, bool secretKept) {
  // Account "abc123" with the secret kept gives "abc123|*keychain*"; without it, "abc123|*none*".
  return account + "|" + (secretKept ? kSecretMarker : kNoSecretMarker);
}

std::optional<RememberedParts> SplitRemembered(const std::string& value) {
  auto parts = SplitText(value, "|");
  // Pieces beyond the second are ignored.
  if (parts.size() < 2) return std::nullopt;
  return RememberedParts{parts[0], parts[1]};
}

void RemoveLeftovers(const std::string& runDir, const std::string& exeName, int rounds) {
  // The package, its signature and half-downloaded form, the staging folder
  // and both old executables.
  for (int i = 0; i < rounds; ++i) update::RemoveUpdateLeftovers(runDir, exeName);
}

void RemoveOldExecutable(const std::string& runDir, const std::string& exeName) {
  // An empty name would name run directory + "/.gx", so nothing is deleted.
  if (exeName.empty()) return;
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, and a missing file
  // simply removes nothing.
  std::filesystem::remove(std::filesystem::path(runDir) / (exeName + ".gx"), ec);
}

}  // namespace lanxi
