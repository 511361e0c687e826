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
  std::string error;  // non-empty: usage error, exit 2
};

ParseResult ParseArguments(const std::vector<std::string>& argv);

std::string UsageText();

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

}  // namespace lanxi::cli
