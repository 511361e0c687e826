#pragma once
// The two links of the login window: ">>新人注册<<" opens RegisterWindow and
// ">>找回密码<<" opens RecoverWindow, each modally over the login window. A new
// registration fills the login window's boxes. Set them as
// LoginWindow::Options::openRegister and openRecover.
namespace lanxi {

class LoginWindow;

void OpenRegisterWindow(LoginWindow* login);
void OpenRecoverWindow(LoginWindow* login);

}  // namespace lanxi
