#include "update/self_update.h"

#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/timing.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "ui/input_block.h"
#include "update/steps/restart.h"
#include "update/steps/update_files.h"

namespace lanxi {

namespace {

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  char buffer[256];
  in.read(buffer, sizeof buffer);
  text.assign(buffer, static_cast<size_t>(in.gcount()));
  return text;
}

// Writes `text` as the whole of `file` (nothing for an empty name).
void Remember(const std::string& file, const std::string& text) {
  if (file.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Tells a package-managed client's user about a new version, once per version.
void TellPackageManaged(const UpdateSettings& settings) {
  if (!settings.noticeFile.empty() && ReadSmallFile(settings.noticeFile) == settings.remoteVersion) return;
  ui::MessageBox(update_text::kPackageManaged, ui::StyleQuestion);
  Remember(settings.noticeFile, settings.remoteVersion);
}

}  // namespace

UpdateOutcome RunSelfUpdate(const UpdateSettings& settings, const std::function<void()>& takeOver) {
  if (!settings.refusedFile.empty() && ReadSmallFile(settings.refusedFile) == settings.remoteVersion) {
    std::fprintf(stderr, "lanxi-client: the package of version %s was refused before; no update\n",
                 settings.remoteVersion.c_str());
    return UpdateOutcome::Refused;
  }
  if (!update::RunDirWritable(settings.runDir)) {
    TellPackageManaged(settings);
    return UpdateOutcome::PackageManaged;
  }
  if (!update::SetAsideExecutable(settings.runDir, settings.exeName)) {
    ui::MessageBox(update_text::kRenameFailed, ui::StyleQuestion);
    return UpdateOutcome::SetAsideFailed;
  }
  std::error_code ec;
  std::filesystem::remove(update::JoinPath(settings.runDir, update::kPackageName), ec);
  {
    // The hand-over: the windows paint, but no click reaches the login
    // window that is about to leave (a login or a link now would be cut off).
    ui::InputBlock block(nullptr);
    ui::PumpDelay(Timings().updateHandoverMs);
  }
  if (takeOver) takeOver();

  auto* window = new UpdateWindow(settings);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  QPointer<UpdateWindow> guard(window);
  QTimer::singleShot(0, window, [guard] {
    if (guard) guard->Create();
  });
  ui::Window(window).ShowModal();
  UpdateOutcome outcome = UpdateOutcome::Failed;
  if (guard) {
    if (guard->Result() == UpdateWindow::Outcome::Restarted) outcome = UpdateOutcome::Restarted;
    // A package refused for its version entry is refused for good: later
    // starts do not fetch it again for the same announced version.
    if (guard->VersionRefused()) Remember(settings.refusedFile, settings.remoteVersion);
    delete guard.data();
  }
  return outcome;
}

std::function<update::StartResult(const std::string&)> HealthCheckedRestart(std::vector<std::string> args,
                                                                            std::string version) {
  return [args = std::move(args), version = std::move(version)](const std::string& path) {
    std::fflush(nullptr);  // the new client writes to the same terminal
    return update::StartAndAwaitReport(path, args, version, Timings().updateHealthMs);
  };
}

}  // namespace lanxi
