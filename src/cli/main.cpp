// lanxi-cli: the command-line client of 岚汐短信验证码平台 (see `lanxi-cli --help`).
//
// Ctrl-C (SIGINT) or SIGTERM ends the process at once with exit code 130:
// nothing is released, every line already written stays whole. A thread of
// its own waits for the signal, so the commands need no checks for it.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "core/config.h"
#include "net/web_request.h"
#include "protocol/diagnostic_log.h"
#include "simulator.h"

#ifdef LANXI_CLI_KEYRING
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "core/timing.h"
#endif

namespace {

using namespace lanxi;

#ifdef LANXI_CLI_KEYRING
// The desktop keyring through QtKeychain, under the desktop client's service
// name, so a password remembered by either client serves both.
const QString kKeyringService = QStringLiteral("lanxi-client");

QCoreApplication& KeyringEventLoop() {
  static int argc = 1;
  static char name[] = "lanxi-cli";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

bool RunKeyringJob(QKeychain::Job* job) {
  KeyringEventLoop();
  job->setAutoDelete(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(Timings().secretStoreMs, &loop, &QEventLoop::quit);
  job->start();
  if (!finished) loop.exec();
  const bool ok = finished && job->error() == QKeychain::NoError;
  if (finished) delete job;  // an unfinished job is left to the process's end
  return ok;
}

std::optional<std::string> LoadSecret(const std::string& account) {
  auto* job = new QKeychain::ReadPasswordJob(kKeyringService);
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(account));
  std::optional<std::string> result;
  QObject::connect(job, &QKeychain::Job::finished, [&result](QKeychain::Job* j) {
    if (j->error() == QKeychain::NoError)
      result = static_cast<QKeychain::ReadPasswordJob*>(j)->textData().toStdString();
  });
  RunKeyringJob(job);
  return result;
}

bool StoreSecret(const std::string& account, const std::string& password) {
  auto* job = new QKeychain::WritePasswordJob(kKeyringService);
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(account));
  job->setTextData(QString::fromStdString(password));
  return RunKeyringJob(job);
}
#endif

// A temporary folder removed when the process leaves normally or by signal.
std::string gTemporaryFolder;
void RemoveTemporaryFolder() {
  if (gTemporaryFolder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(gTemporaryFolder, ec);
  gTemporaryFolder.clear();
}

std::string MakeTemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/lanxi-cli-demo-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return {};
  gTemporaryFolder = buf.data();
  return gTemporaryFolder;
}

// Blocks SIGINT and SIGTERM in every thread and waits for them on one thread
// of its own. `serving`: the demo platform ends normally (exit 0).
void WatchSignals(cli::Output& out, bool serving) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, &out, serving] {
    int sig = 0;
    sigwait(&set, &sig);
    std::lock_guard lock(out.Lock());
    RemoveTemporaryFolder();
    if (serving) {
      std::fputs("lanxi-cli: demo platform stopped\n", out.Err());
      std::fflush(nullptr);
      std::_Exit(cli::kExitDone);
    }
    std::fputs("lanxi-cli: interrupted; nothing was released\n", out.Err());
    std::fflush(nullptr);
    std::_Exit(cli::kExitInterrupted);
  }).detach();
}

void UseSimulator(Config& config, const sim::Simulator& sim, const std::string& storeRoot) {
  config.apiHost = sim.ApiHost();
  config.ports = sim.Ports();
  config.webHost = sim.WebHost();
  config.segmentHost = sim.SegmentHost();
  config.extraCaFile = sim.CaFile();
  config.settingsRoot = storeRoot;
}

// `--demo serve`: the demo platform for other lanxi-cli commands. It writes a
// client.ini below a temporary XDG_CONFIG_HOME and prints how to use it.
int Serve(const sim::Simulator& sim, const std::string& folder) {
  const std::string configDir = folder + "/config/lanxi-client";
  std::filesystem::create_directories(configDir);
  const PortTable p = sim.Ports();
  std::ofstream ini(configDir + "/client.ini");
  ini << "[api]\nhost=" << sim.ApiHost() << "\nwebHost=" << sim.WebHost() << "\n[ports]\naccount=" << p.account
      << "\nproject=" << p.project << "\ndocking=" << p.docking << "\nphone=" << p.phone << "\nrelease=" << p.release
      << "\nmessage=" << p.message << "\ndetail=" << p.detail << "\nwithdraw=" << p.withdraw << "\npay=" << p.pay
      << "\n[store]\nsettingsRoot=" << folder << "/data\n";
  ini.close();
  const auto accounts = sim.DemoAccounts();
  std::printf("岚汐 demo platform on %s. In another terminal:\n", sim.ApiHost().c_str());
  std::printf("  export XDG_CONFIG_HOME=%s/config LANXI_ACCOUNT=%s LANXI_PASSWORD=%s\n", folder.c_str(),
              accounts[0].account.c_str(), accounts[0].password.c_str());
  std::printf("Numbers receive their SMS 3 s after they are taken. Ctrl-C stops the platform.\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);  // a closed pipe ends the writes, not the process
  const cli::ParseResult parsed = cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.args.help) {
    std::fputs(cli::UsageText().c_str(), stdout);
    return cli::kExitDone;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "lanxi-cli: %s\n%s", parsed.error.c_str(), cli::UsageText().c_str());
    return cli::kExitUsage;
  }
  const cli::Arguments& args = parsed.args;
  cli::Output out(stdout, stderr, args.json);
  WatchSignals(out, args.command == cli::Command::Serve);

  cli::Context context;
  context.config = LoadConfig();
  ApplyUserTimings(context.config.timings);
  context.credentials.env = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  context.credentials.prompt = cli::TerminalPrompt;
#ifdef LANXI_CLI_KEYRING
  context.credentials.loadSecret = LoadSecret;
  context.credentials.storeSecret = StoreSecret;
#endif

  std::unique_ptr<sim::Simulator> sim;
  if (args.demo) {
    sim = std::make_unique<sim::Simulator>();
    const std::string folder = MakeTemporaryFolder();
    if (folder.empty() || !sim->Start()) {
      out.Error("the demo platform could not start", cli::kExitNetwork);
      RemoveTemporaryFolder();
      return cli::kExitNetwork;
    }
    UseSimulator(context.config, *sim, folder + "/data");
    if (args.command == cli::Command::Serve) return Serve(*sim, folder);
    const auto demo = sim->DemoAccounts();
    context.demo = cli::DemoLogin{demo[0].account, demo[0].password};
  }
  WebRequest::SetExtraCaFile(context.config.extraCaFile);
  if (!protocol::OpenDiagnosticLog(context.config.logFile))
    out.Progress("the log file " + context.config.logFile + " cannot be opened; no log is written");
  const int rc = cli::Run(args, context, out);
  std::lock_guard lock(out.Lock());
  RemoveTemporaryFolder();
  std::fflush(nullptr);
  // The demo platform's threads and a keyring job may still run: end at once.
  std::_Exit(rc);
}
