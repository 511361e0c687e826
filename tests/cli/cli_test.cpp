// lanxi-cli end to end: the real executable, run as a process against the
// platform simulator of the test process (its ports reach the child through
// client.ini under XDG_CONFIG_HOME), with SMS delivered through the
// simulator's control API.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "../support/child_process.h"
#include "simulator.h"

using lanxi::testing::ChildProcess;

namespace {

// rc stays -1 when the child cannot be started, because Run then returns the Result untouched with
// empty streams.
struct Result {
  int rc = -1;
  std::string out, err;
};

// Splits on newlines with getline, so a final newline adds no empty line. "a\nb\n" gives {"a","b"}
// and "" gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Builds a flat JSON object with every value quoted as a string, in the order given.
// {{"event","taken"},{"phone","1"}} becomes {"event":"taken","phone":"1"}. Comparisons against the
// CLI's lines therefore depend on field order.
std::string Json(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string s;
  for (const auto& [k, v] : fields) s += (s.empty() ? "" : ",") + ("\"" + k + "\":\"" + v + "\"");
  return "{" + s + "}";
}

// Each test gets its own simulator and temporary home, so request logs, held numbers and config
// files never carry over between tests.
class Cli : public ::testing::Test {
 protected:
  // The simulator must be started before the config is written, because client.ini takes its ports
  // from the running simulator.
  void SetUp() override {
    lanxi::sim::Options o;
    o.smsDelayMs = 24 * 3600 * 1000;  // an SMS lands only when a test delivers it
    sim_ = std::make_unique<lanxi::sim::Simulator>(o);
    ASSERT_TRUE(sim_->Start());
    // mkdtemp replaces the trailing XXXXXX in place, so tmpl then holds the path of the directory
    // it created.
    char tmpl[] = "/tmp/lanxi-cli-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    WriteConfig(sim_->Ports(), "");
    // The first demo account supplies the credentials every Run passes through LANXI_ACCOUNT and
    // LANXI_PASSWORD.
    user_ = sim_->DemoAccounts()[0];
  }
  // The simulator goes first; the error_code overload keeps a failed removal from throwing during
  // teardown.
  void TearDown() override {
    sim_.reset();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  // Rewrites client.ini with every port of the table and a settings root inside the temporary
  // home. The extra text goes after [store] as written, so a test can add a section such as
  // [timing].
  void WriteConfig(const lanxi::PortTable& p, const std::string& extra) {
    std::filesystem::create_directories(home_ + "/config/lanxi-client");
    std::ofstream ini(home_ + "/config/lanxi-client/client.ini");
    ini << "[api]\nhost=127.0.0.1\n[ports]\naccount=" << p.account << "\nproject=" << p.project
        << "\ndocking=" << p.docking << "\nphone=" << p.phone << "\nrelease=" << p.release << "\nmessage=" << p.message
        << "\ndetail=" << p.detail << "\nwithdraw=" << p.withdraw << "\npay=" << p.pay << "\n[store]\nsettingsRoot="
        << home_ << "/data\n"
        << extra;
  }

  // The child's whole environment, not additions to the test's own. Configuration comes only from
  // home_/config and client data lands under home_/data.
  std::map<std::string, std::string> Env() const {
    return {{"HOME", home_},
            {"XDG_CONFIG_HOME", home_ + "/config"},
            {"XDG_DATA_HOME", home_ + "/data"},
            {"PATH", "/usr/bin:/bin"},
            {"LANXI_ACCOUNT", user_.account},
            {"LANXI_PASSWORD", user_.password}};
  }

  // An empty map falls back to Env(), so a caller cannot run the child with no environment at all.
  // The wait is 30000 ms unless a test passes another limit.
  Result Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}, int ms = 30000) {
    if (env.empty()) env = Env();
    ChildProcess child;
    Result r;
    if (!child.Start(LANXI_CLI_PATH, args, env)) return r;
    // The exit code is read first and both streams after it, so they hold all the child wrote.
    r.rc = child.Wait(ms);
    r.out = child.Out();
    r.err = child.Err();
    return r;
  }

  // Counts logged requests to one endpoint whose phone parameter equals the number. The count
  // check skips requests with no phone parameter before at() is called.
  size_t Count(const std::string& endpoint, const std::string& phone) const {
    size_t n = 0;
    for (const auto& req : sim_->RequestLog())
      if (req.endpoint == endpoint && req.query.count("phone") && req.query.at("phone") == phone) ++n;
    return n;
  }

  std::unique_ptr<lanxi::sim::Simulator> sim_;
  std::string home_;
  lanxi::sim::DemoAccount user_;
};

// Every failure message carries the exit code and both streams, so a wrong result shows what the
// child printed.
std::string Describe(const Result& r) { return "exit " + std::to_string(r.rc) + "\nstdout:\n" + r.out + "stderr:\n" + r.err; }

// English words left in `text` once option names, command words, the
// program's and the environment's names, paths, assigned values and "UTF-8"
// are taken out:
// messages of a run are all Chinese.
std::string EnglishIn(const std::string& text) {
  // Strips option names, the program and LANXI_ variable names, "UTF-8", "Ctrl-C", and paths up to
  // a blank or full-width punctuation. It also strips single-quoted text, "=value" assignments and
  // whole command words. For "lanxi-cli: 配置文件 /tmp/x.ini 不存在" nothing English is left.
  static const std::regex names(
      R"((--[a-z-]+|lanxi-cli|LANXI_[A-Z]+|UTF-8|Ctrl-C|/[^\s（）：，]*|'[^']*'|=[^\s，']*|)"
      R"(\b(login|balance|projects|take|wait|release|blacklist|serve|export|kill)\b))");
  // Single ASCII letters are let through; only runs of two or more count as an English word.
  static const std::regex word(R"([A-Za-z]{2,})");
  const std::string rest = std::regex_replace(text, names, "");
  std::smatch m;
  // Returns the first word left over, or an empty string when the text passes.
  return std::regex_search(rest, m, word) ? m.str() : std::string();
}

// Takes three numbers, waits for the SMS code of each, then releases them. It checks each JSON
// line, the numbers the simulator says the account holds, and the requests the CLI sent.
TEST_F(Cli, TakeThreeWaitForTheirCodesAndReleaseThem) {
  const Result take = Run({"--json", "take", "1001", "--count", "3"});
  ASSERT_EQ(take.rc, 0) << Describe(take);
  const std::vector<std::string> taken = Lines(take.out);
  ASSERT_EQ(taken.size(), 3u) << Describe(take);
  std::vector<std::string> phones = sim_->HeldNumbers(user_.account);
  ASSERT_EQ(phones.size(), 3u);
  std::vector<std::string> fromCli;
  for (const std::string& line : taken) {
    const size_t at = line.find("\"phone\":\"");
    ASSERT_NE(at, std::string::npos) << line;
    // at + 9 skips the 9 characters of "phone":" and the next 11 are taken as the number.
    const std::string phone = line.substr(at + 9, 11);
    EXPECT_EQ(line, Json({{"event", "taken"}, {"phone", phone}, {"project", "1001"}}));
    fromCli.push_back(phone);
  }
  // Both lists are sorted first because printed order and held order need not match; only the same
  // set of numbers is required.
  std::sort(phones.begin(), phones.end());
  std::sort(fromCli.begin(), fromCli.end());
  EXPECT_EQ(fromCli, phones) << "the numbers printed are the numbers the account holds";

  // Two SMS land before the wait starts, the third while it polls.
  // The codes as a person reads them: after a date and a time, after a card
  // tail and an amount, written in two groups.
  const std::string codes[] = {"482913", "770011", "123456"};
  const std::string texts[] = {"【京东】您的验证码是482913，5分钟内有效。",
                               "【京东】12月13日08:15您正在登录，验证码10分钟内有效，验证码：770011。",
                               "【京东】您尾号5203的账户正在支付66.00元，动态码：123-456，请勿泄露。"};
  // Indexes the texts so that SMS i belongs to phones[i] both when delivered and when checked.
  auto sms = [&](size_t i) { return texts[i]; };
  // Only the first two SMS are delivered before the wait starts; with a one-day delay set in
  // SetUp, nothing arrives unless the test delivers it.
  for (size_t i = 0; i < 2; ++i) {
    sim_->SetSmsText(phones[i], sms(i));
    ASSERT_TRUE(sim_->DeliverSmsNow(phones[i]));
  }
  ChildProcess wait;
  ASSERT_TRUE(wait.Start(LANXI_CLI_PATH, {"--json", "wait", phones[0], phones[1], phones[2]}, Env()));
  // Holds until two code lines are out, proving the wait reports codes as they arrive. Only then
  // does the third SMS land, while the child is still polling.
  ASSERT_TRUE(wait.WaitForOutput([](const std::string& out, const std::string&) { return Lines(out).size() >= 2; },
                                 20000))
      << wait.Out() << wait.Err();
  sim_->SetSmsText(phones[2], sms(2));
  ASSERT_TRUE(sim_->DeliverSmsNow(phones[2]));
  // Exit 0 comes only after the third code, so the wait ends once every number given has a code.
  ASSERT_EQ(wait.Wait(30000), 0) << wait.Out() << wait.Err();
  const std::vector<std::string> arrived = Lines(wait.Out());
  ASSERT_EQ(arrived.size(), 3u) << wait.Out();
  // Lines come out in the order the numbers were given; each carries the code read from the SMS
  // and the full text.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(arrived[i], Json({{"event", "code"}, {"phone", phones[i]}, {"code", codes[i]}, {"sms", sms(i)}}));
  // The wait was given phone numbers only, so a project id of 1001 on every poll shows it came
  // from what the take recorded.
  for (const auto& req : sim_->RequestLog())
    if (req.endpoint == "GetMessage") EXPECT_EQ(req.query.at("id"), "1001") << "polls carry the project taken for";

  const Result release = Run({"--json", "release", phones[0], phones[1], phones[2]});
  ASSERT_EQ(release.rc, 0) << Describe(release);
  const std::vector<std::string> released = Lines(release.out);
  ASSERT_EQ(released.size(), 3u) << release.out;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(released[i], Json({{"event", "released"}, {"phone", phones[i]}, {"reply", "释放成功"}}));
    // Exactly one LetOut per number: each release reaches the server once, with no retry.
    EXPECT_EQ(Count("LetOut", phones[i]), 1u) << phones[i];
  }
  EXPECT_TRUE(sim_->HeldNumbers(user_.account).empty());
}

// Covers plain output for take (by project name), wait, blacklist and balance. Each prints its
// results one per line, with fields separated by a tab.
TEST_F(Cli, PlainOutputIsOneResultPerLine) {
  const Result take = Run({"take", "京东"});
  ASSERT_EQ(take.rc, 0) << Describe(take);
  const std::string phone = Lines(take.out).at(0);
  EXPECT_EQ(sim_->HeldNumbers(user_.account), std::vector<std::string>{phone}) << "a project given by its name";
  // The year in this text is also a run of digits; the expected 556677 checks that the code named
  // in the SMS is picked rather than the first number.
  sim_->SetSmsText(phone, "2026年的验证码：556677");
  sim_->DeliverSmsNow(phone);
  const Result wait = Run({"wait", phone});
  EXPECT_EQ(wait.rc, 0) << Describe(wait);
  EXPECT_EQ(wait.out, phone + "\t556677\n") << "the code the SMS names, not the year before it";
  const Result blacklist = Run({"blacklist", phone});
  EXPECT_EQ(blacklist.rc, 0) << Describe(blacklist);
  EXPECT_EQ(blacklist.out, phone + "\t已拉黑\n");
  EXPECT_EQ(Count("Defriend", phone), 1u);
  char expected[32];
  // The expected balance is the simulator's value with two decimals, so 12.5 would be printed as
  // "12.50".
  std::snprintf(expected, sizeof expected, "%.2f\n", sim_->Balance(user_.account));
  const Result balance = Run({"balance"});
  EXPECT_EQ(balance.rc, 0) << Describe(balance);
  EXPECT_EQ(balance.out, expected);
}

// JSON lines carry the server's texts as JSON strings: amounts keep their
// trailing zeros and ids stay text.
TEST_F(Cli, JsonKeepsTheServersTextsAsText) {
  // 12.5 is set so that the JSON line must keep the trailing zero as text: "12.50", not a number.
  ASSERT_TRUE(sim_->SetBalance(user_.account, 12.5));
  const Result balance = Run({"--json", "balance"});
  EXPECT_EQ(balance.rc, 0) << Describe(balance);
  EXPECT_EQ(balance.out, Json({{"event", "balance"}, {"balance", "12.50"}}) + "\n");
  const Result projects = Run({"--json", "projects", "京东"});
  EXPECT_EQ(projects.rc, 0) << Describe(projects);
  // Written out by hand because favourite and sends are JSON booleans, which Json() cannot produce
  // since it quotes every value.
  EXPECT_EQ(Lines(projects.out).at(0),
            R"({"event":"project","id":"1001","name":"京东","price":"0.40","favourite":false,"sends":false})");
}

TEST_F(Cli, ExitCodes) {
  // A number held by the account, used by the case where the server stops it. "none" lets the
  // table still be built if the take failed; that case then fails on its own.
  const std::string taken = [&] {
    const Result r = Run({"take", "1001"});
    return Lines(r.out).empty() ? std::string("none") : Lines(r.out)[0];
  }();
  // A number lanxi-cli took and released once: it still knows its project,
  // so a second release is the server's to refuse.
  const std::string released = [&] {
    const Result r = Run({"take", "1001"});
    const std::string phone = Lines(r.out).empty() ? std::string("none") : Lines(r.out)[0];
    EXPECT_EQ(Run({"release", phone}).rc, 0);
    return phone;
  }();
  // A client.ini whose API host cannot be resolved (".invalid" never is).
  const std::string unresolvable = home_ + "/unresolvable.ini";
  // Has no [ports] section, so only the unresolvable host differs from the built-in settings.
  std::ofstream(unresolvable) << "[api]\nhost=lanxi-api.invalid\n[store]\nsettingsRoot=" << home_ << "/data\n";
  // env edits the fresh environment and before runs just before the child. rc is the expected exit
  // code and stderrHas a text stderr must contain.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(std::map<std::string, std::string>&)> env;
    std::function<void()> before;
    int rc;
    std::string stderrHas;
  };
  // In this table, bad input, configuration or credentials exit 2, refusals from the server exit
  // 1, and failures to reach it exit 3.
  const std::vector<Case> cases = {
      {"password not UTF-8", {"balance"}, [](auto& e) { e["LANXI_PASSWORD"] = "\xff\xfe"; }, {}, 2, "不是 UTF-8"},
      {"account not UTF-8", {"balance"}, [](auto& e) { e["LANXI_ACCOUNT"] = "demo\xc0\x80"; }, {}, 2, "不是 UTF-8"},
      {"number not taken here", {"wait", "13800000000"}, {}, {}, 2, "用 --project 编号"},
      {"number not taken here names the shared demo", {"release", "13800000000"}, {}, {}, 2, "lanxi-cli --demo serve"},
      {"no credentials and no terminal",
       {"balance"},
       [](auto& e) {
         e.erase("LANXI_ACCOUNT");
         e.erase("LANXI_PASSWORD");
       },
       {},
       2,
       "没有账号"},
      {"config file named but missing", {"--config", home_ + "/gone.ini", "balance"}, {}, {}, 2,
       "配置文件 " + home_ + "/gone.ini 不存在"},
      {"LANXI_CONFIG names a missing file", {"balance"}, [&](auto& e) { e["LANXI_CONFIG"] = home_ + "/gone.ini"; }, {},
       2, "LANXI_CONFIG"},
      {"project that does not exist", {"take", "99999"}, {}, {}, 1, "项目不存在或已下架"},
      {"project name that does not exist", {"take", "没有这个项目"}, {}, {}, 1, "没有这个项目"},
      {"refused login", {"balance"}, [](auto& e) { e["LANXI_PASSWORD"] = "wrong-secret-9"; }, {}, 1, "账号或密码错误"},
      {"merchant", {"balance"}, [](auto& e) { e["LANXI_ACCOUNT"] = "shop001", e["LANXI_PASSWORD"] = "shop123456"; }, {},
       1, "商户帐号禁止登录岚汐客户端"},
      {"server stops the number",
       {"wait", taken},
       {},
       [&] { sim_->SetFinalStatus(taken, "已停止获取原因：号码异常"); },
       1,
       "已停止获取原因：号码异常"},
      {"release of a number the account does not hold",
       {"release", "13800000000", "--project", "1001"},
       {},
       {},
       1,
       "释放失败"},
      {"second release of a number lanxi-cli took and released", {"release", released}, {}, {}, 1, "释放失败"},
      {"blacklist of a released number", {"blacklist", released}, {}, {}, 1, "失败"},
      {"phone service down", {"take", "1001"}, {}, [&] { sim_->SetServiceDown("phone", true); }, 3,
       "网络连接失败："},
      {"account service down names the config file",
       {"balance"},
       {},
       [&] { sim_->SetServiceDown("account", true); },
       3,
       "（配置文件：" + home_ + "/config/lanxi-client/client.ini）"},
      {"address that does not resolve, from --config",
       {"--config", unresolvable, "balance"},
       {},
       {},
       3,
       "（配置文件：" + unresolvable + "）"},  // the reason depends on the machine's resolver
      {"address that does not resolve, from LANXI_CONFIG",
       {"take", "1001"},
       [&](auto& e) { e["LANXI_CONFIG"] = unresolvable; },
       {},
       3,
       "（配置文件：" + unresolvable + "）"},
      {"no client.ini at all: the built-in address",
       {"balance"},
       [&](auto& e) { e["XDG_CONFIG_HOME"] = home_ + "/nothing-here"; },
       {},
       3,
       "（配置文件 " + home_ + "/nothing-here/lanxi-client/client.ini 不存在，使用内置设置）"},
  };
  // Each case also checks that stderr is all Chinese and never shows the password. Except for exit
  // 2, there must be exactly one line besides the progress lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Services are switched back on before every case, since a before hook leaves its service
    // down. "phone service down" would otherwise also break the next case.
    sim_->SetServiceDown("phone", false);
    sim_->SetServiceDown("account", false);
    auto env = Env();
    if (c.env) c.env(env);
    if (c.before) c.before();
    const Result r = Run(c.args, env);
    EXPECT_EQ(r.rc, c.rc) << Describe(r);
    EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << Describe(r);
    EXPECT_EQ(EnglishIn(r.err), "") << "one language in a run: " << r.err;
    // find("") always matches at 0, so when a case removed the password the search is made for a
    // control byte instead. The operator[] here only adds an entry to a copy already used.
    EXPECT_EQ(r.err.find(env["LANXI_PASSWORD"].empty() ? "\x01" : env["LANXI_PASSWORD"]), std::string::npos)
        << "the password never shows: " << r.err;
    if (c.rc != 2) {
      size_t errors = 0;
      // rfind(prefix, 0) != 0 is true for any line that does not start with the progress prefix,
      // so only those lines are counted.
      for (const std::string& line : Lines(r.err)) errors += line.rfind("lanxi-cli: 等待 ", 0) != 0;
      EXPECT_EQ(errors, 1u) << "one clear line besides the progress: " << r.err;
    }
  }
}

// A usage error is one line saying what was wrong and one pointing at
// --help; nothing reaches the server.
TEST_F(Cli, UsageErrorIsOneLineAndAPointerToHelp) {
  // Each argument list must end with exit 2, exactly the error line and the --help pointer on
  // stderr, and nothing on stdout.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "没有给出命令"},
      {{"frobnicate"}, "未知命令：frobnicate"},
      {{"balance", "--fast"}, "未知选项：--fast"},
      {{"balance", "--count", "2"}, "命令 balance 没有选项 --count"},
      {{"wait", "13800000000", "--count", "2"}, "命令 wait 没有选项 --count"},
      {{"take", "1001", "--count", "11"}, "一次最多只能取10个号码"},
      {{"take", "1001", "--operator", "铁通"}, "--operator 需要 移动、联通 或 电信（或 1、2、3）"},
      {{"take", "\xb2\xe2\xca\xd4"}, "参数不是 UTF-8 文本，请把终端设为 UTF-8"},
      {{"take"}, "take 需要一个项目（编号或名称）"},
      {{"release"}, "release 需要至少一个手机号码"},
      {{"blacklist", "138-0000"}, "不是手机号码：138-0000"},
      {{"balance", "--config"}, "选项 --config 需要一个值"},
      {{"serve"}, "serve 运行演示平台，请写 lanxi-cli --demo serve"},
  };
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(line);
    const Result r = Run(args);
    EXPECT_EQ(r.rc, 2) << Describe(r);
    EXPECT_EQ(r.err, "lanxi-cli: " + line + "\nlanxi-cli --help 查看用法\n");
    EXPECT_EQ(r.out, "");
  }
  // Checked once after every case has run: no usage error, including the --config with no value,
  // sent a single request.
  EXPECT_TRUE(sim_->RequestLog().empty()) << "a usage error sends nothing";
  const Result help = Run({"--help"});
  EXPECT_EQ(help.rc, 0);
  // rfind(..., 0) == 0 means the help text begins with the usage line.
  EXPECT_EQ(help.out.rfind("用法：lanxi-cli", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--config"), std::string::npos) << help.out;
}

// `--demo serve` and other commands sharing it through --config (or
// LANXI_CONFIG): numbers taken by one command are known to the next, and the
// platform's files go when it stops.
TEST_F(Cli, DemoServeIsSharedThroughConfig) {
  // Credentials are removed and the config home points at an empty folder, so only the demo
  // platform started by serve can be reached.
  auto env = Env();
  env.erase("LANXI_ACCOUNT");
  env.erase("LANXI_PASSWORD");
  env["XDG_CONFIG_HOME"] = home_ + "/empty";  // nothing leads to the test's simulator
  ChildProcess serve;
  ASSERT_TRUE(serve.Start(LANXI_CLI_PATH, {"--demo", "--json", "serve"}, env));
  // The first stdout line is the serve event; nothing below can run before serve has announced its
  // config file.
  ASSERT_TRUE(serve.WaitForOutput([](const std::string& out, const std::string&) { return !Lines(out).empty(); },
                                  20000))
      << serve.Err();
  const std::string line = Lines(serve.Out())[0];
  // Captures the config path, account and password, and requires the host to be 127.0.0.1.
  // m.size() of 4 is the whole match plus three groups.
  static const std::regex serving(
      R"re(\{"event":"serve","config":"([^"]+)","host":"127\.0\.0\.1","account":"([^"]+)","password":"([^"]+)"\})re");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, serving)) << line;
  ASSERT_EQ(m.size(), 4u) << line;
  const std::string config = m[1], account = m[2], password = m[3];
  ASSERT_TRUE(std::filesystem::is_regular_file(config)) << config;
  env["LANXI_ACCOUNT"] = account;
  env["LANXI_PASSWORD"] = password;

  const Result take = Run({"--config", config, "take", "1001"}, env);
  ASSERT_EQ(take.rc, 0) << Describe(take);
  const std::string phone = Lines(take.out).at(0);
  EXPECT_TRUE(sim_->HeldNumbers(user_.account).empty()) << "the serve platform, not the test's";
  auto viaEnv = env;
  viaEnv["LANXI_CONFIG"] = config;
  const Result wait = Run({"wait", phone}, viaEnv);  // the demo's SMS lands 3 s after the take
  EXPECT_EQ(wait.rc, 0) << Describe(wait);
  EXPECT_EQ(Lines(wait.out).size(), 1u) << wait.out;
  // The first release must succeed and the second be refused with exit 1, showing the serve
  // platform remembers the release between commands.
  EXPECT_EQ(Run({"--config", config, "release", phone}, env).rc, 0);
  const Result again = Run({"--config", config, "release", phone}, env);
  EXPECT_EQ(again.rc, 1) << Describe(again);

  // SIGTERM must end serve with exit 0 and its stop message. The folder holding its config must be
  // gone, so a later --config to that path is an exit-2 missing-file error.
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(10000), 0) << serve.Err();
  EXPECT_NE(serve.Err().find("演示平台已停止"), std::string::npos) << serve.Err();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(config).parent_path())) << "its folder goes when it stops";
  const Result after = Run({"--config", config, "balance"}, env);
  EXPECT_EQ(after.rc, 2) << Describe(after);
  EXPECT_NE(after.err.find("配置文件 " + config + " 不存在"), std::string::npos) << after.err;
}

// `--demo serve --config FILE` writes its client.ini there (never over an
// existing file) and removes it when it stops; the plain form prints the
// --config form to use.
TEST_F(Cli, DemoServeWritesTheConfigItIsGiven) {
  // The space in the file name checks that the printed command quotes the path for the shell.
  const std::string config = home_ + "/demo platform.ini";
  ChildProcess serve;
  ASSERT_TRUE(serve.Start(LANXI_CLI_PATH, {"--demo", "serve", "--config", config}, Env()));
  // Waits until serve's stdout holds that text before reading the printed --config command from
  // it.
  ASSERT_TRUE(serve.WaitForOutput(
      [](const std::string& out, const std::string&) { return out.find("平台停止") != std::string::npos; }, 20000))
      << serve.Err();
  EXPECT_NE(serve.Out().find("lanxi-cli --config '" + config + "' take 1001"), std::string::npos)
      << "the path as the shell reads it back: " << serve.Out();
  EXPECT_EQ(EnglishIn(serve.Out()), "") << serve.Out();
  const Result balance = Run({"--config", config, "balance"});
  EXPECT_EQ(balance.rc, 0) << Describe(balance);

  // A second serve on the same path is refused with exit 2 and leaves the first platform's file in
  // place.
  const Result second = Run({"--demo", "serve", "--config", config});
  EXPECT_EQ(second.rc, 2) << Describe(second);
  EXPECT_NE(second.err.find("已存在"), std::string::npos) << second.err;
  EXPECT_TRUE(std::filesystem::exists(config)) << "the refused second platform leaves the first one's file";

  // SIGINT ends serve with exit 0 as well, and the file it wrote is removed.
  serve.Signal(SIGINT);
  EXPECT_EQ(serve.Wait(10000), 0) << serve.Err();
  EXPECT_FALSE(std::filesystem::exists(config));
}

TEST_F(Cli, TimeOutEndsTheWaitWithoutReleasing) {
  const std::string phone = Lines(Run({"take", "1001"}).out).at(0);
  // The wait gives up on a number that got no SMS with exit 1 and a timeout event. No LetOut is
  // sent and the account still holds the number.
  const Result r = Run({"--json", "wait", phone, "--timeout", "1"});
  EXPECT_EQ(r.rc, 1) << Describe(r);
  EXPECT_EQ(r.out, Json({{"event", "timeout"}, {"phone", phone}}) + "\n");
  EXPECT_EQ(Count("LetOut", phone), 0u);
  EXPECT_EQ(sim_->HeldNumbers(user_.account), std::vector<std::string>{phone});
}

TEST_F(Cli, CtrlCDuringWaitExits130AndReleasesNothing) {
  const std::string phone = Lines(Run({"take", "1001"}).out).at(0);
  ChildProcess wait;
  ASSERT_TRUE(wait.Start(LANXI_CLI_PATH, {"wait", phone}, Env()));
  // Interrupt once the first poll has reached the server.
  bool polled = false;
  // Polls the request log up to 2000 times at 5 ms, about 10 s, so the signal arrives only after
  // the wait has reached the server.
  for (int i = 0; i < 2000 && !polled; ++i) {
    polled = Count("GetMessage", phone) > 0;
    if (!polled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(polled) << wait.Err();
  wait.Signal(SIGINT);
  // 130 is the shell convention of 128 plus the number of SIGINT (2). Stdout stays empty and no
  // LetOut is sent.
  EXPECT_EQ(wait.Wait(10000), 130) << wait.Err();
  EXPECT_NE(wait.Err().find("没有释放任何号码"), std::string::npos) << wait.Err();
  EXPECT_EQ(wait.Out(), "");
  EXPECT_EQ(Count("LetOut", phone), 0u);
  EXPECT_EQ(sim_->HeldNumbers(user_.account), std::vector<std::string>{phone});
}

TEST_F(Cli, TimingBelowTheBuiltInValueIsRefusedWithALine) {
  // smsPassMs is below the built-in 5000 and smsTimeoutMs is not a number. Both are skipped with a
  // line on stderr, and balance still succeeds.
  WriteConfig(sim_->Ports(), "[timing]\nsmsPassMs=100\nsmsTimeoutMs=soon\n");
  const Result r = Run({"balance"});
  EXPECT_EQ(r.rc, 0) << Describe(r);
  EXPECT_NE(r.err.find("smsPassMs=100 已跳过：低于内置值 5000 毫秒"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("smsTimeoutMs=soon 已跳过"), std::string::npos) << r.err;
}

TEST_F(Cli, DemoRunsAgainstItsOwnPlatform) {
  auto env = Env();
  env.erase("LANXI_ACCOUNT");
  env.erase("LANXI_PASSWORD");
  // Without any credentials, --demo still takes two numbers, and the test's simulator holds none,
  // so the demo platform alone answered.
  const Result r = Run({"--demo", "--json", "take", "1001", "--count", "2"}, env);
  EXPECT_EQ(r.rc, 0) << Describe(r);
  EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
  EXPECT_TRUE(sim_->HeldNumbers(user_.account).empty()) << "the demo never reaches the configured platform";
}

}  // namespace
