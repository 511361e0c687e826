#include <QWidget>

#include "app/screenshots.h"
#include "business/recharge.h"
#include "core/config.h"
#include "hall/code_notices.h"
#include "hall/hall_window.h"
#include "hall/numbers.h"

namespace lanxi::app {

QWidget* OpenHall(LoginWindow* login) {
  auto* hall = new HallWindow();
  hall->setAttribute(Qt::WA_DeleteOnClose);
  hall->SetLoginWindow(login);
  AttachNumbers(*hall);
  AttachRecharge(*hall);
  AttachCodeNotices(*hall, std::make_shared<DesktopNotifier>(), DefaultConfigPath());
  hall->show();
  hall->activateWindow();
  return hall;
}

}  // namespace lanxi::app
