/*
 * Opens the service hall after a login. It creates a HallWindow that deletes itself when closed,
 * links it to the login window, and attaches each business page's handlers to it. Then it shows
 * and raises the window.
 */
#include <QWidget>

#include "app/screenshots.h"
#include "business/account_settings.h"
#include "business/docking.h"
#include "business/recharge.h"
#include "business/records.h"
#include "core/config.h"
#include "hall/code_notices.h"
#include "hall/hall_window.h"
#include "hall/numbers.h"
#include "hall/projects.h"

namespace lanxi::app {

QWidget* OpenHall(LoginWindow* login) {
  auto* hall = new HallWindow();
  hall->setAttribute(Qt::WA_DeleteOnClose);
  hall->SetLoginWindow(login);
  AttachNumbers(*hall);
  AttachProjects(*hall);
  AttachDocking(*hall);
  AttachRecharge(*hall);
  AttachRecords(*hall);
  // A null login still works; the account settings then get no secret store.
  AttachAccountSettings(*hall, {.secrets = login ? login->Secrets() : nullptr});
  AttachCodeNotices(*hall, std::make_shared<DesktopNotifier>(), DefaultConfigPath());
  hall->show();
  hall->activateWindow();
  return hall;
}

}  // namespace lanxi::app
