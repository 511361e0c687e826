// Configuration defaults and the INI file that overrides them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/config.h"
#include "core/ini_edit.h"
#include "core/timing.h"

using namespace lanxi;

TEST(Config, DefaultsWithoutAFile) {
  Config c = LoadConfig("/nonexistent/lanxi/client.ini");
  EXPECT_EQ(c.smtpPort, 587);
  EXPECT_EQ(c.ports.account, "82");
  EXPECT_EQ(c.ports.withdraw, "38123");
  EXPECT_EQ(c.cipherKeyText.size(), 3u);
  EXPECT_FALSE(c.apiHost.empty());
  EXPECT_FALSE(c.segmentHost.empty());
  EXPECT_TRUE(c.smtpPassword.empty()) << "no mail secret is built in";
  EXPECT_TRUE(c.logFile.empty()) << "the diagnostic log is off by default";
}

TEST(Config, IniOverridesAndSkipsBadLines) {
  const std::string ini =
      "; comment\n"
      "[api]\r\n"
      "host = 10.0.0.5\r\n"
      "webHost=\"web.example:8080\"\n"
      "garbage line without equals\n"
      "unknownKey=1\n"
      "[ports]\n"
      "withdraw=4000\n"
      "message=notaport\n"
      "pay=70000\n"
      "[mail]\n"
      "smtpPort=2525\n"
      "smtpPassword=\"  spaced \\\"code\\\" \"\n"
      "[broken\n"
      "host=ignored.example\n"
      "[security]\n"
      "cipherKeyText=abc\n"
      "[log]\n"
      "file=/tmp/lanxi requests.log\n";
  Config c = ApplyIni(Config{}, ini);
  EXPECT_EQ(c.apiHost, "10.0.0.5");
  EXPECT_EQ(c.webHost, "web.example:8080");
  EXPECT_EQ(c.ports.withdraw, "4000");
  EXPECT_EQ(c.ports.message, "38123") << "a port that is not a number is skipped";
  EXPECT_EQ(c.ports.pay, "16899") << "a port above 65535 is skipped";
  EXPECT_EQ(c.smtpPort, 2525);
  EXPECT_EQ(c.smtpPassword, "  spaced \"code\" ");
  EXPECT_EQ(c.cipherKeyText, "abc");
  EXPECT_EQ(c.logFile, "/tmp/lanxi requests.log");
}

TEST(Config, LimitsFromIni) {
  const Config defaults;
  EXPECT_EQ(defaults.limits.replyBytes, 16LL << 20);
  EXPECT_EQ(defaults.limits.fieldBytes, 1LL << 20);
  const std::string ini =
      "[limits]\n"
      "replyBytes=1000\n"
      "packageBytes=999999999999\n"
      "fieldBytes=0\n"           // not positive: skipped
      "cookieCount=99999999999\n"  // beyond an int: skipped
      "cookieBytes=-5\n";          // not a number: skipped
  const Config c = ApplyIni(Config{}, ini);
  EXPECT_EQ(c.limits.replyBytes, 1000);
  EXPECT_EQ(c.limits.packageBytes, 999999999999LL);
  EXPECT_EQ(c.limits.fieldBytes, defaults.limits.fieldBytes);
  EXPECT_EQ(c.limits.cookieCount, defaults.limits.cookieCount);
  EXPECT_EQ(c.limits.cookieBytes, defaults.limits.cookieBytes);
  SetAppConfig(c);
  EXPECT_EQ(AppLimits().replyBytes, 1000);
  SetAppConfig(Config{});
}

TEST(Config, FileFoundThroughXdgConfigHome) {
  std::string dir = std::filesystem::temp_directory_path() / ("lanxi-config-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir + "/lanxi-client");
  std::ofstream(dir + "/lanxi-client/client.ini") << "[store]\nsettingsRoot=/tmp/x\n[security]\nextraCaFile=/ca.pem\n";
  std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(DefaultConfigPath(), dir + "/lanxi-client/client.ini");
  Config c = LoadConfig();
  EXPECT_EQ(c.settingsRoot, "/tmp/x");
  EXPECT_EQ(c.extraCaFile, "/ca.pem");
  ::unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(DefaultConfigPath(), std::string(home) + "/.config/lanxi-client/client.ini");
  }
  if (!saved.empty()) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  std::filesystem::remove_all(dir);
}

// [timing] may lengthen the SMS waits, never shorten them below the built-in
// table; each refused line is reported.
TEST(Config, UserTimingsAreNeverBelowTheBuiltInValues) {
  const Timing builtIn;
  struct Case {
    const char* line;
    int UserTimings::*field;
    int expected;  // 0: not taken
    bool refused;
  };
  const Case cases[] = {
      {"smsTimeoutMs=300000", &UserTimings::smsTimeoutMs, 300000, false},
      {"smsTimeoutMs=120000", &UserTimings::smsTimeoutMs, 120000, false},
      {"smsTimeoutMs=119999", &UserTimings::smsTimeoutMs, 0, true},
      {"smsPassMs=8000", &UserTimings::smsPassMs, 8000, false},
      {"smsPassMs=100", &UserTimings::smsPassMs, 0, true},
      {"smsPassMs=-6000", &UserTimings::smsPassMs, 0, true},
      {"smsPassMs=6s", &UserTimings::smsPassMs, 0, true},
      {"smsPassMs=99999999999999999", &UserTimings::smsPassMs, 0, true},
      {"smsRowMs=99", &UserTimings::smsRowMs, 0, true},
      {"smsPollGapMs=1000", &UserTimings::smsPollGapMs, 1000, false},
      {"smsPollGapMs=", &UserTimings::smsPollGapMs, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string ini = std::string("[timing]\n") + c.line + "\n";
    EXPECT_EQ(ApplyIni(Config{}, ini).timings.*c.field, c.expected);
    EXPECT_EQ(TimingProblems(ini).size(), c.refused ? 1u : 0u);
  }
  EXPECT_EQ(TimingProblems("[timing]\nsmsFastMs=1\n").size(), 1u) << "an unknown key is reported";
  EXPECT_EQ(TimingProblems("[limits]\nsmsPassMs=1\n").size(), 0u) << "only the [timing] section";

  // Applied to the process-wide table: only raises.
  const Timing saved = Timings();
  UserTimings user;
  user.smsPassMs = builtIn.smsPassMs + 2500;
  user.smsTimeoutMs = 600000;
  ApplyUserTimings(user);
  EXPECT_EQ(Timings().smsPassMs, builtIn.smsPassMs + 2500);
  EXPECT_EQ(Timings().smsTimeoutMs, 600000);
  EXPECT_EQ(Timings().smsRowMs, builtIn.smsRowMs) << "unset values stay";
  Timings() = saved;
}

TEST(Config, HallOptionsAreWrittenBackKeepingTheRestOfTheFile) {
  const Config defaults;
  EXPECT_TRUE(defaults.hall.notifyCodes);
  EXPECT_FALSE(defaults.hall.autoCopy) << "opt-in";
  EXPECT_FALSE(defaults.hall.autoRelease) << "opt-in";

  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const IniValues values = {{"autoCopy", "true"}, {"autoRelease", "false"}};
  const Case cases[] = {
      {"empty file", "", "[hall]\nautoCopy=true\nautoRelease=false\n"},
      {"other sections kept", "; mine\n[api]\nhost=h\n", "; mine\n[api]\nhost=h\n\n[hall]\nautoCopy=true\nautoRelease=false\n"},
      {"values replaced in place", "[hall]\nautoCopy = false\nnotifyCodes=false\n[api]\nhost=h\n",
       "[hall]\nautoCopy=true\nnotifyCodes=false\nautoRelease=false\n[api]\nhost=h\n"},
      {"same key in another section untouched", "[x]\nautoCopy=7\n", "[x]\nautoCopy=7\n\n[hall]\nautoCopy=true\nautoRelease=false\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after = SetIniValues(c.before, "hall", values);
    EXPECT_EQ(after, c.after);
    const Config read = ApplyIni(Config{}, after);
    EXPECT_TRUE(read.hall.autoCopy);
    EXPECT_FALSE(read.hall.autoRelease);
  }

  char dir[] = "/tmp/lanxi-ini-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/lanxi-client/client.ini";
  std::string error;
  ASSERT_TRUE(SaveIniValues(path, "hall", {{"notifyCodes", "false"}}, &error)) << error;
  ASSERT_TRUE(SaveIniValues(path, "hall", {{"autoRelease", "true"}}, &error)) << error;
  const Config saved = LoadConfig(path);
  EXPECT_FALSE(saved.hall.notifyCodes);
  EXPECT_TRUE(saved.hall.autoRelease);
  EXPECT_FALSE(SaveIniValues("/proc/lanxi-no/client.ini", "hall", {{"autoCopy", "true"}}, &error));
  EXPECT_FALSE(error.empty()) << "a failed save says why";
  std::filesystem::remove_all(dir);
}
