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
// arguments the new executable is started with. `updatedTo` is the version
// this process was started to by an update (empty for an ordinary start): it
// never updates to that version again.
void StartUpdate(LoginWindow* login, const UpdateDecision& decision, const std::vector<std::string>& restartArgs,
                 const std::string& updatedTo);
// The message when the version file names `version` again right after the
// update to it.
std::string AlreadyUpdatedText(const std::string& version);

}  // namespace lanxi::app
