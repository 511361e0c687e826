#include "app/self_update.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>
#include <cstdlib>

#include "core/config.h"
#include "core/login_state.h"
#include "core/version_number.h"
#include "ui/dialogs.h"
#include "store/settings_db.h"
#include "update/self_update.h"

namespace lanxi::app {

std::string AlreadyUpdatedText(const std::string& version) {
  return "本程序刚由更新启动，但仍不是版本 " + version + "，本次不再更新，继续使用当前版本。";
}

void StartUpdate(LoginWindow* login, const UpdateDecision& decision, const std::vector<std::string>& restartArgs,
                 const std::string& updatedTo) {
  if (!decision.update) return;
  if (!updatedTo.empty() && SameVersion(decision.remoteVersion, updatedTo)) {
    // This client was started by the update to that very version, yet it is
    // not that version: updating again would only loop.
    const std::string text = AlreadyUpdatedText(updatedTo);
    std::fprintf(stderr, "lanxi-client: %s\n", text.c_str());
    ui::MessageBox(text, ui::StyleQuestion);
    return;
  }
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
  settings.refusedFile = DefaultSettingsRoot() + "/update-refused";
  settings.restart = HealthCheckedRestart(restartArgs, decision.remoteVersion);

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
    case UpdateOutcome::Refused:
      break;  // the user was told (now or at an earlier start); the start-up goes on
    case UpdateOutcome::SetAsideFailed:
      if (guard) guard->close();
      break;
    case UpdateOutcome::Failed:
      // The old client goes on with its start-up; the version file is not
      // read again in this start, so the update is not tried again.
      if (guard) guard->show();
      break;
    case UpdateOutcome::Restarted:
      // Only a restart that returns (never the exec of a real start) gets here.
      std::fflush(nullptr);
      std::_Exit(0);
  }
  if (guard) guard->cleanupTimer.SetPeriod(cleanupPeriod);
}

}  // namespace lanxi::app
