#pragma once
// Start-up pieces of the client executable that tie the windows together.
#include <string>

#include "entry/login_window.h"

class QWidget;

namespace lanxi::sim {
class Simulator;
}

namespace lanxi::app {

// Opens the service hall for a logged-in LoginWindow; the hall closes the
// login window at its first activation. Returns the hall window.
QWidget* OpenHall(LoginWindow* login);

// Logs in with the simulator's demo user, saves the login window as
// dir/login.png, the registration window's two tabs as dir/register.png and
// dir/register-developer.png, the recovery window as dir/recover.png, the
// service hall as dir/hall.png, each of its pages as dir/hall-<page>.png, the
// profile window as dir/profile-window.png and the project application as
// dir/apply-project.png. Returns the exit code.
int TakeScreenshots(LoginWindow::Options options, const sim::Simulator& sim, const std::string& dir);

}  // namespace lanxi::app
