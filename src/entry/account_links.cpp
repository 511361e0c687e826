/*
 * Opens the registration and recovery windows as top-level, modal, self-deleting windows centred
 * over the login window. A finished registration writes its account and password back into the
 * login boxes.
 */
#include "entry/account_links.h"

#include <QPointer>

#include "entry/login_window.h"
#include "entry/recover_window.h"
#include "entry/register_window.h"
#include "ui/controls.h"
#include "ui/widgets.h"

namespace lanxi {

void OpenRegisterWindow(LoginWindow* login) {
  // The guarded pointer turns null if the login window is destroyed first, so a late registration
  // callback then fills nothing.
  QPointer<LoginWindow> target(login);
  RegisterWindow::Options options;
  options.onRegistered = [target](const std::string& account, const std::string& password) {
    if (target) target->FillCredentials(account, password);
  };
  // A window of its own, kept above the login window; gone when closed.
  auto* window = new RegisterWindow(options, login);
  window->setWindowFlag(Qt::Window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->Create();
  ui::CentreOver(window, login);
  ui::Window(window).ShowModal();
}

void OpenRecoverWindow(LoginWindow* login) {
  auto* window = new RecoverWindow(login);
  window->setWindowFlag(Qt::Window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  ui::CentreOver(window, login);
  ui::Window(window).ShowModal();
}

}  // namespace lanxi
