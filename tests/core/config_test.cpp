// Configuration defaults and the INI file that overrides them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/config.h"

using namespace lanxi;

TEST(Config, DefaultsWithoutAFile) {
  // Loading from a path that does not exist yields the built-in defaults rather than an error.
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
  // Exercises CRLF endings, quoted values with escaped quotes, lines without "=", unknown keys,
  // out-of-range ports and a header missing "]". The host after "[broken" does not reach apiHost,
  // which stays 10.0.0.5.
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
  // The outer quotes are removed; the inner spaces and the escaped quotes are kept as plain
  // characters.
  EXPECT_EQ(c.smtpPassword, "  spaced \"code\" ");
  EXPECT_EQ(c.cipherKeyText, "abc");
  EXPECT_EQ(c.logFile, "/tmp/lanxi requests.log");
}

TEST(Config, LimitsFromIni) {
  const Config defaults;
  EXPECT_EQ(defaults.limits.replyBytes, 16LL << 20);
  EXPECT_EQ(defaults.limits.fieldBytes, 1LL << 20);
  // packageBytes is accepted above the int range while cookieCount is not. Zero and negative
  // values are skipped, as the notes on each line say.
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
  // SetAppConfig makes the limits global; Config{} is restored right after so later tests see the
  // defaults.
  SetAppConfig(c);
  EXPECT_EQ(AppLimits().replyBytes, 1000);
  SetAppConfig(Config{});
}

TEST(Config, FileFoundThroughXdgConfigHome) {
  // A folder named by the process id keeps parallel test runs from sharing one client.ini.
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
  // The old value is put back only if it was set and non-empty; otherwise the variable stays
  // unset.
  if (!saved.empty()) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  std::filesystem::remove_all(dir);
}
