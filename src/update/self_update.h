#pragma once
// The update flow that follows a start-up decision to update: sets the
// running executable aside as exeName + ".gx" and runs the UpdateWindow
// modally. A run directory the user cannot write to (a system-wide package
// install) is updated by the package manager: the user is told so once per
// announced version and the start-up goes on.
#include <functional>
#include <string>
#include <vector>

#include "update/update_window.h"

namespace lanxi {

enum class UpdateOutcome {
  PackageManaged,  // not writable: the user was told (once per version); go on to the login
  Refused,         // this announced version's package was refused before: nothing fetched; go on
  SetAsideFailed,  // "自动更新失败，请前往岚汐官网重新下载" was shown; the login window closes
  Failed,          // the update window said why; the old executable is in place; go on to the login
  Restarted,       // the new executable was started (only a test seam returns here)
};

// Runs the update. `takeOver` is called just before the update window opens
// (the login window leaves the screen then); the second before it paints
// but takes no input. GUI thread.
UpdateOutcome RunSelfUpdate(const UpdateSettings& settings, const std::function<void()>& takeOver = {});

// The production restart: starts the new executable with `args` (the
// client's arguments without the program name), telling it the version it
// was updated to, and waits for its report (Timings().updateHealthMs).
std::function<update::StartResult(const std::string&)> HealthCheckedRestart(std::vector<std::string> args,
                                                                            std::string version);

}  // namespace lanxi
