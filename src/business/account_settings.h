#pragma once
// Page 7 "修改资料" of the service hall: the security question change, the
// password change, ">>点击修改个人信息<<" (ProfileWindow) and the developer
// withdrawal; and the "开发者文档" link of page 0, which opens the
// documentation page of the web host in the desktop's browser.
#include <functional>
#include <string>

#include "hall/hall_window.h"

namespace lanxi {

class SecretStore;

struct AccountSettingsOptions {
  // Where the remembered password lives. After a successful password change
  // the new password replaces the one kept for the account, so the next start
  // does not fill a password the server refuses. nullptr: nothing is kept.
  SecretStore* secrets = nullptr;
  // Opens an address in the desktop's default browser; false when it could
  // not. Empty: QDesktopServices::openUrl.
  std::function<bool(const std::string& url)> openUrl;
};

// Connects page 7 and the documentation link; call once after creating the
// window. An accepted withdrawal ends the program through
// hall.hooks.exitProgram as set when it happens (empty: the process ends at
// once with exit code 0, as the hall's own exit does).
void AttachAccountSettings(HallWindow& hall, AccountSettingsOptions options = {});

// The handlers of page 7 (what its buttons run), on the GUI thread.
void ChangeSecurity(const ProfilePage& page);
void ChangePassword(const ProfilePage& page, SecretStore* secrets);
void ApplyWithdrawal(HallWindow& hall);
// Loads ProfileWindow modally over the hall; returns when it has closed.
void OpenProfile(HallWindow& hall);

}  // namespace lanxi
