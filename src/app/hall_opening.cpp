#include <QWidget>

#include "app/screenshots.h"
#include "hall/hall_window.h"

namespace lanxi::app {

QWidget* OpenHall(LoginWindow* login) {
  auto* hall = new HallWindow();
  hall->setAttribute(Qt::WA_DeleteOnClose);
  hall->SetLoginWindow(login);
  hall->show();
  hall->activateWindow();
  return hall;
}

}  // namespace lanxi::app
