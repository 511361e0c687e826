#include "app/self_update.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>
#include <cstdlib>

#include "core/config.h"
#include "core/login_state.h"
#include "store/settings_db.h"
#include "update/self_update.h"

namespace lanxi::app {

void StartUpdate(LoginWindow* login, const UpdateDecision& decision, const std::vector<std::string>& restartArgs) {
  if (!decision.update) return;
  if (AppConfig().updateKey.empty()) {
    // Nothing could prove a package genuine: do not fetch one at all.
    std::fprintf(stderr,
                 "lanxi-client: version %s is announced, but no update key is configured ([security] updateKey); "
                 "the update is skipped\n",
                 decision.remoteVersion.c_str());
    return;
  }
  const LoginState state = CurrentLogin().Get();
  UpdateSettings settings;
  settings.runDir = QCoreApplication::applicationDirPath().toStdString();
  settings.exeName = state.exeName.empty()
                         ? QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString()
                         : state.exeName;
  settings.webHost = state.webHost.empty() ? AppConfig().webHost : state.webHost;
  settings.updateKey = AppConfig().updateKey;
  settings.maxPackageBytes = AppLimits().packageBytes;  // [limits] packageBytes
  settings.remoteVersion = decision.remoteVersion;
  settings.noticeFile = DefaultSettingsRoot() + "/update-notice";
  settings.restart = ExecRestart(restartArgs);

  QPointer<LoginWindow> guard(login);
  // The login window's clean-up timer deletes exeName + ".gx": while the
  // update runs, that is the old executable kept for a failure.
  const int cleanupPeriod = login->cleanupTimer.Period();
  login->cleanupTimer.SetPeriod(0);
  const UpdateOutcome outcome = RunSelfUpdate(settings, [guard] {
    if (guard) guard->hide();
  });
  switch (outcome) {
    case UpdateOutcome::PackageManaged:
      break;  // the user was told; the start-up goes on
    case UpdateOutcome::SetAsideFailed:
      if (guard) guard->close();
      break;
    case UpdateOutcome::Failed:
      if (guard) guard->show();  // the old client goes on with its start-up
      break;
    case UpdateOutcome::Restarted:
      // Only a restart that returns (never the exec of a real start) gets here.
      std::fflush(nullptr);
      std::_Exit(0);
  }
  if (guard) guard->cleanupTimer.SetPeriod(cleanupPeriod);
}

}  // namespace lanxi::app
