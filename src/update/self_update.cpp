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

// Tells a package-managed client's user about a new version, once per version.
void TellPackageManaged(const UpdateSettings& settings) {
  if (!settings.noticeFile.empty() && ReadSmallFile(settings.noticeFile) == settings.remoteVersion) return;
  ui::MessageBox(update_text::kPackageManaged, ui::StyleQuestion);
  if (settings.noticeFile.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(settings.noticeFile).parent_path(), ec);
  std::ofstream(settings.noticeFile, std::ios::binary | std::ios::trunc) << settings.remoteVersion;
}

}  // namespace

UpdateOutcome RunSelfUpdate(const UpdateSettings& settings, const std::function<void()>& takeOver) {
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
  ui::PumpDelay(Timings().updateHandoverMs);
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
    delete guard.data();
  }
  return outcome;
}

std::function<bool(const std::string&)> ExecRestart(std::vector<std::string> args) {
  return [args = std::move(args)](const std::string& path) {
    std::string error;
    update::ExecExecutable(path, args, &error);
    std::fprintf(stderr, "lanxi-client: could not start %s: %s\n", path.c_str(), error.c_str());
    return false;
  };
}

}  // namespace lanxi
