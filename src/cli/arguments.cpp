#include "cli/arguments.h"

#include <map>

#include "core/text.h"

namespace lanxi::cli {
namespace {

const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> commands = {
      {"login", Command::Login},     {"balance", Command::Balance}, {"projects", Command::Projects},
      {"take", Command::Take},       {"wait", Command::Wait},       {"release", Command::Release},
      {"blacklist", Command::Blacklist}, {"serve", Command::Serve},
  };
  return commands;
}

// Which options take a value, and for which commands.
bool OptionFits(const std::string& option, Command c) {
  if (option == "--count" || option == "--operator" || option == "--region" || option == "--card")
    return c == Command::Take;
  if (option == "--timeout") return c == Command::Wait;
  if (option == "--project") return c == Command::Wait || c == Command::Release || c == Command::Blacklist;
  return false;
}

bool IsValueOption(const std::string& option) {
  for (const char* known : {"--count", "--operator", "--region", "--card", "--timeout", "--project"})
    if (option == known) return true;
  return false;
}

// Operator and card: the chooser's words or their item numbers.
bool ReadChoice(const std::string& value, const std::vector<std::string>& words, std::string& out) {
  if (value == "默认") {
    out.clear();
    return true;
  }
  for (size_t i = 0; i < words.size(); ++i) {
    if (value == words[i] || value == std::to_string(i + 1)) {
      out = std::to_string(i + 1);
      return true;
    }
  }
  return false;
}

std::string SetOption(Arguments& a, const std::string& option, const std::string& value) {
  if (option == "--count") {
    if (!IsDigits(value) || value.size() > 6 || ToInt(value) < 1) return "--count takes a whole number from 1 to 10";
    a.count = ToInt(value);
    if (a.count > 10) return "一次最多只能取10个号码";
  } else if (option == "--operator") {
    if (!ReadChoice(value, {"移动", "联通", "电信"}, a.carrier)) return "--operator takes 移动, 联通 or 电信 (or 1, 2, 3)";
  } else if (option == "--card") {
    if (!ReadChoice(value, {"实卡", "虚拟卡"}, a.card)) return "--card takes 实卡 or 虚拟卡 (or 1, 2)";
  } else if (option == "--region") {
    a.region = value == "默认" ? std::string() : value;
  } else if (option == "--timeout") {
    if (!IsDigits(value) || value.size() > 6 || ToInt(value) < 1) return "--timeout takes a whole number of seconds";
    a.timeoutSeconds = ToInt(value);
  } else if (option == "--project") {
    if (!IsDigits(value) || value.size() > 9 || ToInt(value) < 1000) return "--project takes a project id (1000 or more)";
    a.project = value;
  }
  return {};
}

}  // namespace

bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    unsigned min = 0, cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((n & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (n & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

ParseResult ParseArguments(const std::vector<std::string>& argv) {
  ParseResult r;
  Arguments& a = r.args;
  std::vector<std::pair<std::string, std::string>> options;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (!IsUtf8(arg)) {
      r.error = "an argument is not UTF-8 text; set the terminal to UTF-8";
      return r;
    }
    if (arg == "--json") {
      a.json = true;
    } else if (arg == "--demo") {
      a.demo = true;
    } else if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      std::string name = arg, value;
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) name = arg.substr(0, eq);
      if (!IsValueOption(name)) {
        r.error = "unknown option: " + name;
        return r;
      }
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argv.size()) {
        value = argv[++i];
        if (!IsUtf8(value)) {
          r.error = "an argument is not UTF-8 text; set the terminal to UTF-8";
          return r;
        }
      } else {
        r.error = "option " + arg + " needs a value";
        return r;
      }
      options.emplace_back(name, value);
    } else if (arg.size() > 1 && arg[0] == '-' && !IsDigits(arg.substr(1))) {
      r.error = "unknown option: " + arg;
      return r;
    } else if (a.command == Command::None) {
      auto it = Commands().find(arg);
      if (it == Commands().end()) {
        r.error = "unknown command: " + arg;
        return r;
      }
      a.command = it->second;
    } else {
      a.operands.push_back(arg);
    }
  }
  if (a.help) return r;
  if (a.command == Command::None) {
    r.error = "no command given";
    return r;
  }
  for (const auto& [name, value] : options) {
    if (!OptionFits(name, a.command)) {
      r.error = "unknown option for this command: " + name;
      return r;
    }
    if (std::string why = SetOption(a, name, value); !why.empty()) {
      r.error = why;
      return r;
    }
  }
  const size_t n = a.operands.size();
  switch (a.command) {
    case Command::Login:
    case Command::Balance:
    case Command::Serve:
      if (n != 0) r.error = "this command takes no operands";
      if (a.command == Command::Serve && !a.demo) r.error = "serve runs the demo platform: lanxi-cli --demo serve";
      break;
    case Command::Projects:
      if (n > 1) r.error = "projects takes at most one search text";
      break;
    case Command::Take:
      if (n != 1) r.error = "take needs one project (its id or its name)";
      break;
    case Command::Wait:
    case Command::Release:
    case Command::Blacklist:
      if (n == 0) r.error = "give at least one phone number";
      for (const auto& phone : a.operands)
        if (!IsDigits(phone) || phone.size() > 20) r.error = "not a phone number: " + phone;
      break;
    case Command::None:
      break;
  }
  return r;
}

std::string UsageText() {
  return "usage: lanxi-cli [--json] [--demo] COMMAND ...\n"
         "  login                          check the account and keep its password in the keyring\n"
         "  balance                        the account balance\n"
         "  projects [SEARCH]              the project list, or the projects matching SEARCH\n"
         "  take PROJECT [--count N] [--operator 移动|联通|电信] [--region NAME] [--card 实卡|虚拟卡]\n"
         "                                 take N numbers (at most 10) for a project id or name\n"
         "  wait PHONE... [--timeout S] [--project ID]\n"
         "                                 print each number's code as it arrives\n"
         "  release PHONE... [--project ID]   release numbers\n"
         "  blacklist PHONE... [--project ID] blacklist numbers\n"
         "  --demo serve                   run the demo platform for other lanxi-cli commands\n"
         "Credentials: LANXI_ACCOUNT and LANXI_PASSWORD, else the keyring (after `login`), else a prompt.\n"
         "Exit codes: 0 done, 1 refused by the server, 2 usage, 3 network, 130 interrupted.\n";
}

}  // namespace lanxi::cli
