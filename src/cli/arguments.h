#pragma once
// The command line of lanxi-cli. Credentials never come from here: an
// argument is visible to every user through `ps`.
#include <string>
#include <string_view>
#include <vector>

namespace lanxi::cli {

// Exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // the server refused (or a number got no code)
inline constexpr int kExitUsage = 2;    // bad command line or input
inline constexpr int kExitNetwork = 3;  // the server could not be reached
inline constexpr int kExitInterrupted = 130;

enum class Command { None, Login, Balance, Projects, Take, Wait, Release, Blacklist, Serve };

struct Arguments {
  Command command = Command::None;
  bool json = false;
  bool demo = false;
  bool help = false;
  // --config FILE: the client.ini to read (for `--demo serve`: the one to write).
  std::string configPath;
  std::vector<std::string> operands;  // after the command word
  // take
  int count = 1;
  std::string carrier;  // "" (默认), "1" 移动, "2" 联通, "3" 电信
  std::string region;   // "" (默认) or a region name
  std::string card;     // "" (默认), "1" 实卡, "2" 虚拟卡
  // wait
  int timeoutSeconds = 0;  // 0: the SMS time-out of the timing table
  // wait, release, blacklist: the project of numbers lanxi-cli did not take
  std::string project;
};

struct ParseResult {
  Arguments args;
  std::string error;  // non-empty: usage error, exit 2 (one line, Chinese)
};

ParseResult ParseArguments(const std::vector<std::string>& argv);

// The command's word as typed ("take", "release", ...).
std::string CommandName(Command command);

std::string UsageText();

// What a usage error prints on standard error: the line that says what was
// wrong and the line that points at --help.
std::string UsageErrorText(const std::string& error);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

}  // namespace lanxi::cli
