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
#include <sstream>

#include "../support/child_process.h"
#include "simulator.h"

using lanxi::testing::ChildProcess;

namespace {

struct Result {
  int rc = -1;
  std::string out, err;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Json(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string s;
  for (const auto& [k, v] : fields) s += (s.empty() ? "" : ",") + ("\"" + k + "\":\"" + v + "\"");
  return "{" + s + "}";
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    lanxi::sim::Options o;
    o.smsDelayMs = 24 * 3600 * 1000;  // an SMS lands only when a test delivers it
    sim_ = std::make_unique<lanxi::sim::Simulator>(o);
    ASSERT_TRUE(sim_->Start());
    char tmpl[] = "/tmp/lanxi-cli-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    WriteConfig(sim_->Ports(), "");
    user_ = sim_->DemoAccounts()[0];
  }
  void TearDown() override {
    sim_.reset();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  void WriteConfig(const lanxi::PortTable& p, const std::string& extra) {
    std::filesystem::create_directories(home_ + "/config/lanxi-client");
    std::ofstream ini(home_ + "/config/lanxi-client/client.ini");
    ini << "[api]\nhost=127.0.0.1\n[ports]\naccount=" << p.account << "\nproject=" << p.project
        << "\ndocking=" << p.docking << "\nphone=" << p.phone << "\nrelease=" << p.release << "\nmessage=" << p.message
        << "\ndetail=" << p.detail << "\nwithdraw=" << p.withdraw << "\npay=" << p.pay << "\n[store]\nsettingsRoot="
        << home_ << "/data\n"
        << extra;
  }

  std::map<std::string, std::string> Env() const {
    return {{"HOME", home_},
            {"XDG_CONFIG_HOME", home_ + "/config"},
            {"XDG_DATA_HOME", home_ + "/data"},
            {"PATH", "/usr/bin:/bin"},
            {"LANXI_ACCOUNT", user_.account},
            {"LANXI_PASSWORD", user_.password}};
  }

  Result Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}, int ms = 30000) {
    if (env.empty()) env = Env();
    ChildProcess child;
    Result r;
    if (!child.Start(LANXI_CLI_PATH, args, env)) return r;
    r.rc = child.Wait(ms);
    r.out = child.Out();
    r.err = child.Err();
    return r;
  }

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

std::string Describe(const Result& r) { return "exit " + std::to_string(r.rc) + "\nstdout:\n" + r.out + "stderr:\n" + r.err; }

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
    const std::string phone = line.substr(at + 9, 11);
    EXPECT_EQ(line, Json({{"event", "taken"}, {"phone", phone}, {"project", "1001"}}));
    fromCli.push_back(phone);
  }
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
  auto sms = [&](size_t i) { return texts[i]; };
  for (size_t i = 0; i < 2; ++i) {
    sim_->SetSmsText(phones[i], sms(i));
    ASSERT_TRUE(sim_->DeliverSmsNow(phones[i]));
  }
  ChildProcess wait;
  ASSERT_TRUE(wait.Start(LANXI_CLI_PATH, {"--json", "wait", phones[0], phones[1], phones[2]}, Env()));
  ASSERT_TRUE(wait.WaitForOutput([](const std::string& out, const std::string&) { return Lines(out).size() >= 2; },
                                 20000))
      << wait.Out() << wait.Err();
  sim_->SetSmsText(phones[2], sms(2));
  ASSERT_TRUE(sim_->DeliverSmsNow(phones[2]));
  ASSERT_EQ(wait.Wait(30000), 0) << wait.Out() << wait.Err();
  const std::vector<std::string> arrived = Lines(wait.Out());
  ASSERT_EQ(arrived.size(), 3u) << wait.Out();
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(arrived[i], Json({{"event", "code"}, {"phone", phones[i]}, {"code", codes[i]}, {"sms", sms(i)}}));
  for (const auto& req : sim_->RequestLog())
    if (req.endpoint == "GetMessage") EXPECT_EQ(req.query.at("id"), "1001") << "polls carry the project taken for";

  const Result release = Run({"--json", "release", phones[0], phones[1], phones[2]});
  ASSERT_EQ(release.rc, 0) << Describe(release);
  const std::vector<std::string> released = Lines(release.out);
  ASSERT_EQ(released.size(), 3u) << release.out;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(released[i], Json({{"event", "released"}, {"phone", phones[i]}, {"reply", "释放成功"}}));
    EXPECT_EQ(Count("LetOut", phones[i]), 1u) << phones[i];
  }
  EXPECT_TRUE(sim_->HeldNumbers(user_.account).empty());
}

TEST_F(Cli, PlainOutputIsOneResultPerLine) {
  const Result take = Run({"take", "京东"});
  ASSERT_EQ(take.rc, 0) << Describe(take);
  const std::string phone = Lines(take.out).at(0);
  EXPECT_EQ(sim_->HeldNumbers(user_.account), std::vector<std::string>{phone}) << "a project given by its name";
  sim_->SetSmsText(phone, "2026年的验证码：556677");
  sim_->DeliverSmsNow(phone);
  const Result wait = Run({"wait", phone});
  EXPECT_EQ(wait.rc, 0) << Describe(wait);
  EXPECT_EQ(wait.out, phone + "\t556677\n") << "the code the SMS names, not the year before it";
  const Result blacklist = Run({"blacklist", phone});
  EXPECT_EQ(blacklist.rc, 0) << Describe(blacklist);
  EXPECT_EQ(blacklist.out, phone + "\tblacklisted\n");
  EXPECT_EQ(Count("Defriend", phone), 1u);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.2f\n", sim_->Balance(user_.account));
  const Result balance = Run({"balance"});
  EXPECT_EQ(balance.rc, 0) << Describe(balance);
  EXPECT_EQ(balance.out, expected);
}

TEST_F(Cli, ExitCodes) {
  const std::string taken = [&] {
    const Result r = Run({"take", "1001"});
    return Lines(r.out).empty() ? std::string("none") : Lines(r.out)[0];
  }();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(std::map<std::string, std::string>&)> env;
    std::function<void()> before;
    int rc;
    std::string stderrHas;
  };
  const std::vector<Case> cases = {
      {"no command", {}, {}, {}, 2, "usage"},
      {"unknown command", {"frobnicate"}, {}, {}, 2, "unknown command: frobnicate"},
      {"unknown option", {"balance", "--fast"}, {}, {}, 2, "unknown option: --fast"},
      {"option of another command", {"balance", "--count", "2"}, {}, {}, 2, "unknown option for this command: --count"},
      {"option of another command", {"wait", "13800000000", "--count", "2"}, {}, {}, 2, "--count"},
      {"count above ten", {"take", "1001", "--count", "11"}, {}, {}, 2, "一次最多只能取10个号码"},
      {"bad operator", {"take", "1001", "--operator", "铁通"}, {}, {}, 2, "--operator"},
      {"not UTF-8", {"take", "\xb2\xe2\xca\xd4"}, {}, {}, 2, "not UTF-8"},
      {"password not UTF-8", {"balance"}, [](auto& e) { e["LANXI_PASSWORD"] = "\xff\xfe"; }, {}, 2, "not UTF-8"},
      {"account not UTF-8", {"balance"}, [](auto& e) { e["LANXI_ACCOUNT"] = "demo\xc0\x80"; }, {}, 2, "not UTF-8"},
      {"number not taken here", {"wait", "13800000000"}, {}, {}, 2, "--project"},
      {"no credentials and no terminal",
       {"balance"},
       [](auto& e) {
         e.erase("LANXI_ACCOUNT");
         e.erase("LANXI_PASSWORD");
       },
       {},
       2,
       "no account"},
      {"project that does not exist", {"take", "99999"}, {}, {}, 1, "项目不存在或已下架"},
      {"project name that does not exist", {"take", "没有这个项目"}, {}, {}, 1, "no such project"},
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
      {"phone service down", {"take", "1001"}, {}, [&] { sim_->SetServiceDown("phone", true); }, 3, "网络连接失败："},
      {"account service down", {"balance"}, {}, [&] { sim_->SetServiceDown("account", true); }, 3, "网络连接失败："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->SetServiceDown("phone", false);
    sim_->SetServiceDown("account", false);
    auto env = Env();
    if (c.env) c.env(env);
    if (c.before) c.before();
    const Result r = Run(c.args, env);
    EXPECT_EQ(r.rc, c.rc) << Describe(r);
    EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << Describe(r);
    EXPECT_EQ(r.err.find(env["LANXI_PASSWORD"].empty() ? "\x01" : env["LANXI_PASSWORD"]), std::string::npos)
        << "the password never shows: " << r.err;
    if (c.rc != 2) {
      size_t errors = 0;
      for (const std::string& line : Lines(r.err)) errors += line.rfind("lanxi-cli: waiting for", 0) != 0;
      EXPECT_EQ(errors, 1u) << "one clear line besides the progress: " << r.err;
    }
  }
}

TEST_F(Cli, TimeOutEndsTheWaitWithoutReleasing) {
  const std::string phone = Lines(Run({"take", "1001"}).out).at(0);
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
  for (int i = 0; i < 2000 && !polled; ++i) {
    polled = Count("GetMessage", phone) > 0;
    if (!polled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(polled) << wait.Err();
  wait.Signal(SIGINT);
  EXPECT_EQ(wait.Wait(10000), 130) << wait.Err();
  EXPECT_NE(wait.Err().find("nothing was released"), std::string::npos) << wait.Err();
  EXPECT_EQ(wait.Out(), "");
  EXPECT_EQ(Count("LetOut", phone), 0u);
  EXPECT_EQ(sim_->HeldNumbers(user_.account), std::vector<std::string>{phone});
}

TEST_F(Cli, TimingBelowTheBuiltInValueIsRefusedWithALine) {
  WriteConfig(sim_->Ports(), "[timing]\nsmsPassMs=100\nsmsTimeoutMs=soon\n");
  const Result r = Run({"balance"});
  EXPECT_EQ(r.rc, 0) << Describe(r);
  EXPECT_NE(r.err.find("smsPassMs=100 skipped: below the built-in 5000 ms"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("smsTimeoutMs=soon skipped"), std::string::npos) << r.err;
}

TEST_F(Cli, DemoRunsAgainstItsOwnPlatform) {
  auto env = Env();
  env.erase("LANXI_ACCOUNT");
  env.erase("LANXI_PASSWORD");
  const Result r = Run({"--demo", "--json", "take", "1001", "--count", "2"}, env);
  EXPECT_EQ(r.rc, 0) << Describe(r);
  EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
  EXPECT_TRUE(sim_->HeldNumbers(user_.account).empty()) << "the demo never reaches the configured platform";
}

}  // namespace
