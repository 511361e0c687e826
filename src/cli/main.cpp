// lanxi-cli: the command-line client of 岚汐短信验证码平台 (see `lanxi-cli --help`).
//
// Ctrl-C (SIGINT) or SIGTERM ends the process at once with exit code 130:
// nothing is released, every line already written stays whole. A thread of
// its own waits for the signal, so the commands need no checks for it.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "core/config.h"
#include "core/ini_edit.h"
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

// A temporary folder (and the client.ini `--demo serve --config FILE`
// wrote) removed when the process leaves normally or by signal.
std::string gTemporaryFolder;
std::string gWrittenConfig;
void RemoveTemporaryFolder() {
  std::error_code ec;
  if (!gWrittenConfig.empty()) std::filesystem::remove(gWrittenConfig, ec);
  gWrittenConfig.clear();
  if (gTemporaryFolder.empty()) return;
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
      std::fputs("lanxi-cli: 演示平台已停止\n", out.Err());
      std::fflush(nullptr);
      std::_Exit(cli::kExitDone);
    }
    std::fputs("lanxi-cli: 已中断，没有释放任何号码\n", out.Err());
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

// A path as the shell reads it back: as it is when it holds only plain
// characters, else in single quotes.
std::string ShellWord(const std::string& path) {
  bool plain = !path.empty();
  for (unsigned char c : path)
    plain = plain && (std::isalnum(c) || c >= 0x80 || std::strchr("/._-+,:@%", c));
  if (plain) return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The client.ini that points lanxi-cli at the demo platform.
std::string DemoIni(const sim::Simulator& sim, const std::string& dataFolder) {
  const PortTable p = sim.Ports();
  std::ostringstream ini;
  ini << "[api]\nhost=" << sim.ApiHost() << "\nwebHost=" << sim.WebHost() << "\nsegmentHost=" << sim.SegmentHost()
      << "\n[ports]\naccount=" << p.account << "\nproject=" << p.project << "\ndocking=" << p.docking
      << "\nphone=" << p.phone << "\nrelease=" << p.release << "\nmessage=" << p.message << "\ndetail=" << p.detail
      << "\nwithdraw=" << p.withdraw << "\npay=" << p.pay << "\n[security]\nextraCaFile=" << sim.CaFile()
      << "\n[store]\nsettingsRoot=" << dataFolder << "\n";
  return ini.str();
}

// `--demo serve`: the demo platform for other lanxi-cli commands. Its
// client.ini (in its temporary folder, or at `--config FILE`) stays until
// the platform stops; it prints how other commands use it.
int Serve(const sim::Simulator& sim, const std::string& folder, const std::string& configPath, cli::Output& out) {
  const std::string ini = configPath.empty() ? folder + "/client.ini" : configPath;
  if (!configPath.empty()) {
    std::error_code ec;
    if (std::filesystem::exists(configPath, ec)) {
      out.Error("配置文件 " + configPath + " 已存在，--demo serve 不会覆盖它", cli::kExitUsage);
      return cli::kExitUsage;
    }
  }
  if (!WriteIniFile(ini, DemoIni(sim, folder + "/data"), nullptr)) {
    out.Error("无法写入配置文件 " + ini, cli::kExitUsage);
    return cli::kExitUsage;
  }
  if (!configPath.empty()) gWrittenConfig = configPath;
  const auto account = sim.DemoAccounts()[0];
  const std::string word = ShellWord(ini);
  if (out.Json()) {
    out.Result("", cli::JsonLine()
                       .Text("event", "serve")
                       .Text("config", ini)
                       .Text("host", sim.ApiHost())
                       .Text("account", account.account)
                       .Text("password", account.password));
  } else {
    std::string text = "岚汐演示平台已在 " + sim.ApiHost() + " 上运行，配置文件：" + word + "\n";
    text += "在另一个终端中：\n";
    text += "  export LANXI_ACCOUNT=" + account.account + " LANXI_PASSWORD=" + account.password + "\n";
    text += "  lanxi-cli --config " + word + " take 1001\n";
    text += "或者 export LANXI_CONFIG=" + word + "，之后的命令不必再写 --config。\n";
    text += "号码在取得 " + std::to_string(sim::Options{}.smsDelayMs / 1000) +
            " 秒后收到短信。平台停止（Ctrl-C 或 kill）时删除这个配置文件。";
    out.Result(text, cli::JsonLine());
  }
  for (;;) ::pause();
}

// Where the configuration comes from: --config, else LANXI_CONFIG, else the
// XDG place. A file named explicitly must be there; the XDG one may be
// missing (built-in settings).
struct ConfigSource {
  std::string path;
  bool explicitlyNamed = false;
};

ConfigSource FindConfig(const cli::Arguments& args) {
  if (!args.configPath.empty()) return {args.configPath, true};
  if (const char* env = std::getenv("LANXI_CONFIG"); env && env[0]) return {env, true};
  return {DefaultConfigPath(), false};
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
    std::fputs(cli::UsageErrorText(parsed.error).c_str(), stderr);
    return cli::kExitUsage;
  }
  const cli::Arguments& args = parsed.args;
  cli::Output out(stdout, stderr, args.json);
  const bool serving = args.command == cli::Command::Serve;
  WatchSignals(out, serving);

  cli::Context context;
  if (!serving) {  // the demo platform writes its configuration, it reads none
    const ConfigSource source = FindConfig(args);
    std::error_code ec;
    context.configFile = source.path;
    context.configFound = std::filesystem::is_regular_file(source.path, ec);
    if (source.explicitlyNamed && !context.configFound) {
      out.Error("配置文件 " + source.path + " 不存在" +
                    (args.configPath.empty() ? "（来自环境变量 LANXI_CONFIG）" : std::string()),
                cli::kExitUsage);
      return cli::kExitUsage;
    }
    context.config = LoadConfig(source.path);
    ApplyUserTimings(context.config.timings);
  }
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
      out.Error("演示平台无法启动", cli::kExitNetwork);
      RemoveTemporaryFolder();
      return cli::kExitNetwork;
    }
    UseSimulator(context.config, *sim, folder + "/data");
    context.configFile.clear();  // no address of a file is used
    if (serving) {
      const int rc = Serve(*sim, folder, args.configPath, out);
      std::lock_guard lock(out.Lock());
      RemoveTemporaryFolder();
      std::fflush(nullptr);
      std::_Exit(rc);
    }
    const auto demo = sim->DemoAccounts();
    context.demo = cli::DemoLogin{demo[0].account, demo[0].password};
  }
  WebRequest::SetExtraCaFile(context.config.extraCaFile);
  if (!protocol::OpenDiagnosticLog(context.config.logFile))
    out.Progress("无法打开日志文件 " + context.config.logFile + "，不写日志");
  const int rc = cli::Run(args, context, out);
  std::lock_guard lock(out.Lock());
  RemoveTemporaryFolder();
  std::fflush(nullptr);
  // The demo platform's threads and a keyring job may still run: end at once.
  std::_Exit(rc);
}
