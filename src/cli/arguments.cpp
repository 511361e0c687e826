/*
 * Turns lanxi-cli's argument vector into an Arguments value or a one-line Chinese usage error.
 * ParseArguments walks the arguments once: it checks each for UTF-8, takes flags, collects value
 * options with their values, and takes the first plain word as the command and the rest as
 * operands. Only after the whole line is read does it check each option against the command, store
 * its value through SetOption and check the operand count. The command table also serves
 * CommandName.
 */
#include "cli/arguments.h"

#include <map>

#include "core/text.h"

namespace lanxi::cli {
namespace {

constexpr const char* kNotUtf8 = "参数不是 UTF-8 文本，请把终端设为 UTF-8";

// Built once on first use. The keys are the command words as typed, and CommandName searches the
// values to map back.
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
  if (option == "--config") return true;
  if (option == "--count" || option == "--operator" || option == "--region" || option == "--card")
    return c == Command::Take;
  if (option == "--timeout") return c == Command::Wait;
  if (option == "--project") return c == Command::Wait || c == Command::Release || c == Command::Blacklist;
  return false;
}

// Only these names are options with values. Any other "--name" is an unknown option, checked
// before the command is known.
bool IsValueOption(const std::string& option) {
  for (const char* known : {"--count", "--operator", "--region", "--card", "--timeout", "--project", "--config"})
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
    // The six-digit limit keeps the text short before ToInt reads it. "0" and "abc" are refused
    // here, while "12" passes this line, is stored, and is refused just below.
    if (!IsDigits(value) || value.size() > 6 || ToInt(value) < 1) return "--count 需要 1 到 10 的整数";
    a.count = ToInt(value);
    if (a.count > 10) return "一次最多只能取10个号码";
  } else if (option == "--operator") {
    if (!ReadChoice(value, {"移动", "联通", "电信"}, a.carrier)) return "--operator 需要 移动、联通 或 电信（或 1、2、3）";
  } else if (option == "--card") {
    if (!ReadChoice(value, {"实卡", "虚拟卡"}, a.card)) return "--card 需要 实卡 或 虚拟卡（或 1、2）";
  } else if (option == "--region") {
    // The region is not checked; only "默认" is turned into empty text.
    a.region = value == "默认" ? std::string() : value;
  } else if (option == "--timeout") {
    if (!IsDigits(value) || value.size() > 6 || ToInt(value) < 1) return "--timeout 需要整数秒数";
    a.timeoutSeconds = ToInt(value);
  } else if (option == "--project") {
    // A project id must be all digits, at most nine characters and at least 1000, the same rule
    // take applies to a numeric operand.
    if (!IsDigits(value) || value.size() > 9 || ToInt(value) < 1000) return "--project 需要项目编号（1000 及以上）";
    a.project = value;
  } else if (option == "--config") {
    if (value.empty()) return "--config 需要配置文件的路径";
    a.configPath = value;
  }
  return {};
}

}  // namespace

// Walks the text one encoded character at a time: the lead byte gives the number of continuation
// bytes and the smallest code point that length may encode. For example, C3 A9 decodes to 0xE9,
// which is at least 0x80, so it passes. C0 80 decodes to 0, below 0x80, and is refused as
// overlong.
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
    // The last continuation byte must lie inside the text, so a lead byte cut off at the end is
    // refused.
    if (i + static_cast<size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((n & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (n & 0x3F);
    }
    // Code points beyond 0x10FFFF and the surrogate range D800–DFFF are refused even when their
    // bytes are well formed.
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
      r.error = kNotUtf8;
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
        r.error = "未知选项：" + name;
        return r;
      }
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argv.size()) {
        // A value taken from the next argument is checked for UTF-8 here, since the loop skips
        // over it.
        value = argv[++i];
        if (!IsUtf8(value)) {
          r.error = kNotUtf8;
          return r;
        }
      } else {
        r.error = "选项 " + arg + " 需要一个值";
        return r;
      }
      options.emplace_back(name, value);
    } else if (arg.size() > 1 && arg[0] == '-' && !IsDigits(arg.substr(1))) {
      r.error = "未知选项：" + arg;
      return r;
    } else if (a.command == Command::None) {
      auto it = Commands().find(arg);
      if (it == Commands().end()) {
        r.error = "未知命令：" + arg;
        return r;
      }
      a.command = it->second;
    } else {
      a.operands.push_back(arg);
    }
  }
  // With --help nothing else is checked, so a help request succeeds even with no command or with
  // options that do not fit.
  if (a.help) return r;
  if (a.command == Command::None) {
    r.error = "没有给出命令";
    return r;
  }
  // Options are applied in the order given, and the first refusal ends parsing. A repeated option
  // overwrites the earlier value.
  for (const auto& [name, value] : options) {
    if (!OptionFits(name, a.command)) {
      r.error = "命令 " + CommandName(a.command) + " 没有选项 " + name;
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
      if (n != 0) r.error = "命令 " + CommandName(a.command) + " 不接受参数：" + a.operands[0];
      // This check runs after the operand check, so for serve its message replaces the operand
      // error.
      if (a.command == Command::Serve && !a.demo) r.error = "serve 运行演示平台，请写 lanxi-cli --demo serve";
      break;
    case Command::Projects:
      if (n > 1) r.error = "projects 最多接受一个搜索文字";
      break;
    case Command::Take:
      if (n != 1) r.error = "take 需要一个项目（编号或名称）";
      break;
    case Command::Wait:
    case Command::Release:
    case Command::Blacklist:
      if (n == 0) r.error = CommandName(a.command) + " 需要至少一个手机号码";
      // Every operand is checked, so the error names the last number that is not all digits or is
      // longer than 20 characters.
      for (const auto& phone : a.operands)
        if (!IsDigits(phone) || phone.size() > 20) r.error = "不是手机号码：" + phone;
      break;
    case Command::None:
      break;
  }
  return r;
}

std::string CommandName(Command command) {
  for (const auto& [word, c] : Commands())
    if (c == command) return word;
  return {};
}

std::string UsageText() {
  return "用法：lanxi-cli [--json] [--demo] [--config 文件] 命令 ...\n"
         "  login                          检查账号，并把密码存入桌面密钥环\n"
         "  balance                        账户余额\n"
         "  projects [搜索文字]            项目列表，或名称含搜索文字的项目\n"
         "  take 项目 [--count N] [--operator 移动|联通|电信] [--region 地区] [--card 实卡|虚拟卡]\n"
         "                                 为项目（编号或名称）取 N 个号码，最多 10 个\n"
         "  wait 号码... [--timeout 秒] [--project 编号]\n"
         "                                 每个号码的验证码一到就输出\n"
         "  release 号码... [--project 编号]    释放号码\n"
         "  blacklist 号码... [--project 编号]  拉黑号码\n"
         "  --demo serve [--config 文件]   运行演示平台，供其他 lanxi-cli 命令共用\n"
         "选项：--json 每个结果输出一行 JSON；--demo 使用内置的演示平台；\n"
         "      --config 文件 读取这个 client.ini（也可用环境变量 LANXI_CONFIG）。\n"
         "账号和密码：LANXI_ACCOUNT 和 LANXI_PASSWORD，否则 login 记住的账号与密钥环中的密码，否则在终端询问。\n"
         "退出码：0 完成，1 服务器拒绝，2 用法错误，3 网络错误，130 被中断。\n";
}

std::string UsageErrorText(const std::string& error) { return "lanxi-cli: " + error + "\nlanxi-cli --help 查看用法\n"; }

}  // namespace lanxi::cli
