#pragma once
// The self-update as the client executable starts it: what the login
// window's version decision leads to.
#include <string>
#include <vector>

#include "entry/login_window.h"

namespace lanxi::app {

// Runs the update the start-up decided on (nothing when `decision` asks for
// none). The login window leaves the screen while the update window runs;
// after a failed update it comes back and the start-up goes on, after a
// refused set-aside it closes after its message. `restartArgs` are the
// arguments the new executable is started with.
void StartUpdate(LoginWindow* login, const UpdateDecision& decision, const std::vector<std::string>& restartArgs);

}  // namespace lanxi::app
