// lanxi-client: the desktop client of 岚汐短信验证码平台.
//
//   lanxi-client                  the configured platform hosts (client.ini)
//   lanxi-client --demo           the platform simulator, started in-process on loopback
//   lanxi-client --screenshot DIR the simulator, then saves login.png and hall.png into DIR and exits
//   lanxi-client --text-scale F   scales the interface font by F (1.25: the desktop's 125 % text
//                                 scaling), to check that every text still fits
//   lanxi-client --log FILE       also appends a diagnostic line per request to FILE (secrets masked);
//                                 overrides "[log] file=" of client.ini
//   lanxi-client --demo --demo-update
//                                 the simulator announces version 6.7 with a package holding this
//                                 very executable: the client updates itself and restarts without the flag
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/screenshots.h"
#include "app/self_update.h"
#include "client_config.h"
#include "core/config.h"
#include "entry/account_links.h"
#include "entry/login_window.h"
#include "entry/secret_store.h"
#include "hall/kept_numbers.h"
#include "net/web_request.h"
#include "protocol/diagnostic_log.h"
#include "simulator.h"
#include "store/settings_db.h"
#include "ui/gui_thread.h"
#include "update/steps/restart.h"
#include "ui/translations.h"

namespace {

struct Arguments {
  bool demo = false;
  bool demoUpdate = false;
  std::vector<std::string> restartArgs;  // the arguments a restarted client gets
  std::string screenshotDir;
  std::string logFile;
  double textScale = 1.0;
  bool help = false;
  std::string error;
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--demo-update") {
      a.demoUpdate = true;
      a.demo = true;
      continue;  // the restarted client runs without it
    }
    a.restartArgs.push_back(arg);
    if (arg == "--demo") {
      a.demo = true;
    } else if (arg == "--screenshot" && i + 1 < argc) {
      a.screenshotDir = argv[++i];
      a.restartArgs.push_back(a.screenshotDir);
      a.demo = true;
    } else if (arg == "--log" && i + 1 < argc) {
      a.logFile = argv[++i];
      a.restartArgs.push_back(a.logFile);
    } else if (arg == "--text-scale" && i + 1 < argc) {
      a.textScale = std::atof(argv[++i]);
      a.restartArgs.push_back(argv[i]);
      if (a.textScale < 0.5 || a.textScale > 3) a.error = "--text-scale wants a factor from 0.5 to 3";
    } else if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg.rfind("-", 0) == 0 && arg.rfind("-platform", 0) != 0) {
      a.error = "unknown option: " + arg;
    }
  }
  return a;
}

// Points the configuration at the running simulator. The demo keeps its own
// settings store so it never touches the user's remembered login.
void UseSimulator(lanxi::Config& config, const lanxi::sim::Simulator& sim) {
  lanxi::sim::PointConfigAt(config, sim);
  // The mail sink takes any log-on; these stand for the platform's mailboxes.
  config.smtpUser = "noreply@lanxi.demo";
  config.smtpPassword = "demodemodemodemo";
  config.mailRecipient = "operator@lanxi.demo";
  config.updateKey = lanxi::sim::Simulator::UpdatePublicKey();  // the demo platform signs its packages
  config.settingsRoot = lanxi::DefaultSettingsRoot() + "/demo";
}

// Each demo run starts a new platform, but the demo's settings store keeps the
// numbers an earlier run held: the new platform holds them again, as the real
// server would, so they come back at the next login, get their SMS and can be
// released.
void HoldKeptNumbers(lanxi::sim::Simulator& sim, const std::string& settingsRoot) {
  for (const auto& a : sim.DemoAccounts()) {
    int held = 0;
    for (const lanxi::KeptNumber& n : lanxi::ReadKeptNumbers(settingsRoot, a.account))
      held += sim.HoldNumber(a.account, n.phone, std::atoi(n.projectId.c_str()));
    if (held > 0) std::printf("岚汐 demo: %d number(s) kept by %s at its last exit are held again\n", held, a.account.c_str());
  }
}

constexpr int kDemoAutoPayMs = 10000;

void PrintDemoAccounts(const lanxi::sim::Simulator& sim) {
  std::printf("岚汐 demo: simulator on %s (web %s)\n", sim.ApiHost().c_str(), sim.WebHost().c_str());
  std::printf("Demo accounts (account / password / role):\n");
  for (const auto& a : sim.DemoAccounts())
    std::printf("  %-16s %-16s %s\n", a.account.c_str(), a.password.c_str(), a.role.c_str());
  std::printf("Recharge orders count as paid %d s after they are made.\n", kDemoAutoPayMs / 1000);
  std::fflush(stdout);
}

// The demo's mailbox: every mail the simulator's sink receives (recovery
// mails, project applications) is printed on the terminal as it arrives.
void ShowDemoMails(const lanxi::sim::Simulator& sim, QObject* owner) {
  auto* timer = new QTimer(owner);
  auto shown = std::make_shared<size_t>(0);
  QObject::connect(timer, &QTimer::timeout, [&sim, shown] {
    const auto mails = sim.Mails();
    for (; *shown < mails.size(); ++*shown) {
      const auto& m = mails[*shown];
      std::string to;
      for (const auto& r : m.to) to += (to.empty() ? "" : ", ") + r;
      std::printf("\n── demo mail sink: a mail from %s to %s ──\nSubject: %s\n%s\n──\n", m.from.c_str(), to.c_str(),
                  m.subject.c_str(), m.body.c_str());
    }
    std::fflush(stdout);
  });
  timer->start(500);
}

// The demo's update: a newer version whose package holds this executable.
void OfferOwnExecutable(lanxi::sim::Simulator& sim) {
  QFile self(QCoreApplication::applicationFilePath());
  if (!self.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = self.readAll();
  sim.SetUpdateExecutable(QFileInfo(self).fileName().toStdString(), bytes.toStdString());
  sim.SetVersionText("6.7");
  std::printf("岚汐 demo: the web host announces version 6.7\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args = ParseArguments(argc, argv);
  if (args.help || !args.error.empty()) {
    if (!args.error.empty()) std::fprintf(stderr, "%s\n", args.error.c_str());
    std::fprintf(stderr,
                 "usage: lanxi-client [--demo [--demo-update]] [--screenshot DIR] [--text-scale F] [--log FILE]\n");
    return args.help ? 0 : 2;
  }
  // Started by an update: the version it was updated to (never updated to
  // again in this start); the old process waits for the report below.
  const std::string updatedTo = lanxi::update::TakeUpdatedToVersion();
  QApplication app(argc, argv);
  // The id of the installed desktop entry: Wayland shells match the window to
  // its menu entry and icon through it.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.lanxi_sms.client"));
  if (args.textScale != 1.0) {
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * args.textScale);
    QApplication::setFont(font);
  }
  if (!lanxi::ui::UseChineseQtTexts(app))
    std::fprintf(stderr, "lanxi-client: Qt's Chinese translations (qt6-translations-l10n) are missing; Qt's own "
                         "buttons stay English\n");

  lanxi::Config config = lanxi::LoadConfig();
  std::unique_ptr<lanxi::sim::Simulator> sim;
  if (args.demo) {
    lanxi::sim::Options demo;
    // Nobody can scan the demo's payment QR codes: its orders pay themselves
    // after a while (a web-page order also by the link on its page).
    demo.autoPayMs = kDemoAutoPayMs;
    sim = std::make_unique<lanxi::sim::Simulator>(demo);
    if (!sim->Start()) {
      std::fprintf(stderr, "lanxi-client: the simulator could not start\n");
      return 1;
    }
    UseSimulator(config, *sim);
    HoldKeptNumbers(*sim, config.settingsRoot);
    PrintDemoAccounts(*sim);
    std::printf("Mails sent by the client (password recovery, project applications) are shown here.\n");
    ShowDemoMails(*sim, &app);
    if (args.demoUpdate) OfferOwnExecutable(*sim);
  }
  if (!args.logFile.empty()) config.logFile = args.logFile;
  lanxi::SetAppConfig(config);
  lanxi::ApplyUserTimings(config.timings);
  if (!lanxi::protocol::OpenDiagnosticLog(config.logFile))
    std::fprintf(stderr, "lanxi-client: the log file %s cannot be opened; no log is written\n", config.logFile.c_str());
  lanxi::WebRequest::SetExtraCaFile(config.extraCaFile);
  lanxi::ui::InstallGuiBlockingWaiter();

  lanxi::KeychainSecretStore secrets;
  lanxi::LoginWindow::Options options;
  options.secrets = &secrets;
  options.openHall = [](lanxi::LoginWindow* login) { lanxi::app::OpenHall(login); };
  options.openRegister = lanxi::OpenRegisterWindow;
  options.openRecover = lanxi::OpenRecoverWindow;
  // The version decision arrives in the background; before a login it hands
  // over to the update, after one it waits for the next start.
  options.startUpdate = [restartArgs = args.restartArgs, updatedTo](lanxi::LoginWindow* login,
                                                                    const lanxi::UpdateDecision& decision) {
    lanxi::app::StartUpdate(login, decision, restartArgs, updatedTo);
  };

  if (!args.screenshotDir.empty()) {
    lanxi::MemorySecretStore memory;  // a screenshot run leaves nothing in the desktop's keychain
    options.secrets = &memory;
    int rc = lanxi::app::TakeScreenshots(options, *sim, args.screenshotDir);
    // Background workers of the hall may still run: end at once, as the hall's own exit does.
    std::fflush(nullptr);
    std::_Exit(rc);
  }

  auto* login = new lanxi::LoginWindow(options);
  login->setAttribute(Qt::WA_DeleteOnClose);
  login->show();
  QPointer<lanxi::LoginWindow> guard(login);
  QTimer::singleShot(0, login, [guard] {
    // The window is up: an update that started this process hears so now,
    // before the creation handler removes the old executable it keeps.
    lanxi::update::ReportWindowUp();
    if (guard) guard->Create();
  });
  return app.exec();
}
