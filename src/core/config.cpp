/*
 * Reads client.ini text into a Config. ForEachKey walks the lines and hands each section, key and
 * unquoted value either to ReadTiming for [timing] or to Apply, which looks the pair up in a table
 * of setters. A value that fails to parse, or names no setting, leaves the Config's default in
 * place, and only timing problems are reported. ApplyUserTimings later raises the shared timing
 * table. A process-wide Config guarded by a mutex is read and replaced as a whole copy.
 */
#include "core/config.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>

#include "core/text.h"
#include "core/timing.h"

namespace lanxi {
namespace {

std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// QSettings writes a string value in double quotes when it has leading or
// trailing blanks or special characters, with backslash escapes inside.
std::string Unquote(const std::string& raw) {
  // Only a value that both starts and ends with a double quote is unescaped. A lone quote or a
  // one-character value comes back trimmed but otherwise unchanged.
  std::string v = TrimAscii(raw);
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    char c = v[i];
    // The test i + 2 < size keeps a backslash just before the closing quote as a literal
    // character. An unknown escape yields the escaped character itself, so "a\"b" gives a"b.
    if (c == '\\' && i + 2 < v.size()) {
      char n = v[++i];
      switch (n) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: out += n; break;
      }
    } else {
      out += c;
    }
  }
  return out;
}

bool ReadPort(const std::string& v, std::string& out) {
  // At most five digits are converted. Zero and anything above 65535 are refused, and the stored
  // text is rebuilt from the number, so a leading zero is dropped.
  if (!IsDigits(v) || v.size() > 5) return false;
  long long n = ToInteger(v);
  if (n < 1 || n > 65535) return false;
  out = std::to_string(n);
  return true;
}

// A positive whole number that fits `out`.
template <typename T>
bool ReadPositive(const std::string& v, T& out) {
  // At most fifteen digits keeps the text within long long before the range check against T's
  // maximum. Zero is refused, and out is left untouched on failure.
  if (!IsDigits(v) || v.size() > 15) return false;
  const long long n = ToInteger(v);
  if (n < 1 || n > static_cast<long long>(std::numeric_limits<T>::max())) return false;
  out = static_cast<T>(n);
  return true;
}

// The [timing] keys, each with its field in UserTimings and its built-in
// value (the floor) in the timing table's defaults.
struct TimingKey {
  const char* key;
  int UserTimings::*user;
  int Timing::*table;
};
// Every [timing] key is listed here. A new timing setting needs an entry with both member
// pointers.
constexpr TimingKey kTimingKeys[] = {
    {"smsTimeoutMs", &UserTimings::smsTimeoutMs, &Timing::smsTimeoutMs},
    {"smsPassMs", &UserTimings::smsPassMs, &Timing::smsPassMs},
    {"smsRowMs", &UserTimings::smsRowMs, &Timing::smsRowMs},
    {"smsPollGapMs", &UserTimings::smsPollGapMs, &Timing::smsPollGapMs},
};

// Reads one [timing] value: empty text when it is taken, else why not.
std::string ReadTiming(UserTimings& t, const std::string& key, const std::string& value) {
  for (const TimingKey& k : kTimingKeys) {
    if (key != k.key) continue;
    // The floor is read from a fresh Timing, not from the current table, so any value below the
    // built-in default is refused with a message.
    const int floor = Timing{}.*k.table;
    int ms = 0;
    if (!ReadPositive(value, ms)) return "[timing] " + key + "=" + value + " 已跳过：不是整数毫秒";
    if (ms < floor) return "[timing] " + key + "=" + value + " 已跳过：低于内置值 " + std::to_string(floor) + " 毫秒";
    // Only an accepted value is written to UserTimings; the timing table itself changes later, in
    // ApplyUserTimings.
    t.*k.user = ms;
    return {};
  }
  // A key that is not in kTimingKeys also yields a message, so TimingProblems reports misspelled
  // keys.
  return "[timing] " + key + " 已跳过：没有这个设置";
}

bool ReadFlag(const std::string& v, bool& out) {
  const std::string t = ToLowerAscii(v);
  // The comparison ignores case, so TRUE and On are taken. Any other word returns false and leaves
  // out unchanged.
  if (t == "true" || t == "1" || t == "yes" || t == "on") return out = true, true;
  if (t == "false" || t == "0" || t == "no" || t == "off") return out = false, true;
  return false;
}

bool Apply(Config& c, const std::string& section, const std::string& key, const std::string& value) {
  using Setter = bool (*)(Config&, const std::string&);
  // Lookup keys are section/key and are case-sensitive. Lines are applied in order, so a key
  // repeated later in the file overwrites the earlier value.
  static const std::map<std::string, Setter> setters = {
      {"api/host", [](Config& c, const std::string& v) { c.apiHost = v; return true; }},
      {"api/webHost", [](Config& c, const std::string& v) { c.webHost = v; return true; }},
      {"api/segmentHost", [](Config& c, const std::string& v) { c.segmentHost = v; return true; }},
      {"ports/account", [](Config& c, const std::string& v) { return ReadPort(v, c.ports.account); }},
      {"ports/project", [](Config& c, const std::string& v) { return ReadPort(v, c.ports.project); }},
      {"ports/docking", [](Config& c, const std::string& v) { return ReadPort(v, c.ports.docking); }},
      {"ports/phone", [](Config& c, const std::string& v) { return ReadPort(v, c.ports.phone); }},
      {"ports/release", [](Config& c, const std::string& v) { return ReadPort(v, c.ports.release); }},
      {"ports/message", [](Config& c, const std::string& v) { return ReadPort(v, c.ports.message); }},
      {"ports/detail", [](Config& c, const std::string& v) { return ReadPort(v, c.ports.detail); }},
      {"ports/withdraw", [](Config& c, const std::string& v) { return ReadPort(v, c.ports.withdraw); }},
      {"ports/pay", [](Config& c, const std::string& v) { return ReadPort(v, c.ports.pay); }},
      {"mail/smtpHost", [](Config& c, const std::string& v) { c.smtpHost = v; return true; }},
      {"mail/smtpPort",
       [](Config& c, const std::string& v) {
         std::string p;
         if (!ReadPort(v, p)) return false;
         // The port is validated as text first and then converted with ToInt for smtpPort.
         c.smtpPort = ToInt(p);
         return true;
       }},
      {"mail/smtpUser", [](Config& c, const std::string& v) { c.smtpUser = v; return true; }},
      {"mail/smtpPassword", [](Config& c, const std::string& v) { c.smtpPassword = v; return true; }},
      {"mail/recipient", [](Config& c, const std::string& v) { c.mailRecipient = v; return true; }},
      {"security/cipherKeyText", [](Config& c, const std::string& v) { c.cipherKeyText = v; return true; }},
      {"security/extraCaFile", [](Config& c, const std::string& v) { c.extraCaFile = v; return true; }},
      {"security/updateKey", [](Config& c, const std::string& v) { c.updateKey = v; return true; }},
      {"store/settingsRoot", [](Config& c, const std::string& v) { c.settingsRoot = v; return true; }},
      {"log/file", [](Config& c, const std::string& v) { c.logFile = v; return true; }},
      {"limits/replyBytes", [](Config& c, const std::string& v) { return ReadPositive(v, c.limits.replyBytes); }},
      {"limits/packageBytes", [](Config& c, const std::string& v) { return ReadPositive(v, c.limits.packageBytes); }},
      {"limits/fieldBytes", [](Config& c, const std::string& v) { return ReadPositive(v, c.limits.fieldBytes); }},
      {"limits/cookieCount", [](Config& c, const std::string& v) { return ReadPositive(v, c.limits.cookieCount); }},
      {"limits/cookieBytes", [](Config& c, const std::string& v) { return ReadPositive(v, c.limits.cookieBytes); }},
      {"hall/notifyCodes", [](Config& c, const std::string& v) { return ReadFlag(v, c.hall.notifyCodes); }},
      {"hall/autoCopy", [](Config& c, const std::string& v) { return ReadFlag(v, c.hall.autoCopy); }},
      {"hall/autoRelease", [](Config& c, const std::string& v) { return ReadFlag(v, c.hall.autoRelease); }},
  };
  auto it = setters.find(section + "/" + key);
  // An unknown section/key and a value its setter refuses both return false. ApplyIni ignores this
  // result, so such lines are dropped without a message.
  return it != setters.end() && it->second(c, value);
}

// The shared Config is reached only under configMutex.
std::mutex configMutex;
Config& Current() {
  static Config config;
  return config;
}

// Walks the INI text and calls `f(section, key, value)` for every key line.
template <class F>
void ForEachKey(const std::string& iniText, F&& f) {
  std::istringstream in(iniText);
  std::string line, section;
  while (std::getline(in, line)) {
    // A trailing carriage return is dropped, so files with Windows line endings parse like plain
    // ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = TrimAscii(line);
    // Only lines that start with ; or # after trimming are comments. A ; after a value stays part
    // of the value.
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[') {
      // A header without a closing bracket sets a section that no setter and no timing check
      // matches, so its keys are skipped until the next good header. Keys before any header get an
      // empty section.
      section = t.back() == ']' ? TrimAscii(t.substr(1, t.size() - 2)) : std::string("\x01");  // bad header: skip its keys
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    // The first = splits key from value, so a value may itself hold =, e.g. a=b=c gives key a and
    // value b=c.
    f(section, TrimAscii(t.substr(0, eq)), Unquote(t.substr(eq + 1)));
  }
}

}  // namespace

std::string DefaultConfigPath() {
  // An empty XDG_CONFIG_HOME counts as unset. With HOME unset too, the path becomes
  // /.config/lanxi-client/client.ini.
  std::string base = EnvOr("XDG_CONFIG_HOME");
  if (base.empty()) base = EnvOr("HOME") + "/.config";
  return base + "/lanxi-client/client.ini";
}

std::vector<std::string> TimingProblems(const std::string& iniText) {
  std::vector<std::string> problems;
  // A scratch UserTimings takes the accepted values, so only the messages come out and no setting
  // changes.
  UserTimings scratch;
  ForEachKey(iniText, [&](const std::string& section, const std::string& key, const std::string& value) {
    if (section != "timing") return;
    if (std::string why = ReadTiming(scratch, key, value); !why.empty()) problems.push_back(std::move(why));
  });
  return problems;
}

void ApplyUserTimings(const UserTimings& user) {
  Timing& table = Timings();
  for (const TimingKey& k : kTimingKeys)
    if (user.*k.user > table.*k.table) table.*k.table = user.*k.user;
}

// c is taken by value and returned, so the caller's Config is untouched. Timing problems go to
// standard error prefixed "client.ini:", while other bad lines are not reported.
Config ApplyIni(Config c, const std::string& iniText) {
  ForEachKey(iniText, [&](const std::string& section, const std::string& key, const std::string& value) {
    if (section != "timing") {
      Apply(c, section, key, value);
    } else if (std::string why = ReadTiming(c.timings, key, value); !why.empty()) {
      std::fprintf(stderr, "client.ini: %s\n", why.c_str());
    }
  });
  return c;
}

Config LoadConfig(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened, whether missing or unreadable, yields the built-in Config with
  // no message.
  if (!f) return Config{};
  std::ostringstream text;
  text << f.rdbuf();
  return ApplyIni(Config{}, text.str());
}

Config AppConfig() {
  std::lock_guard lock(configMutex);
  // Returns a copy under the lock, so a caller never sees a Config that SetAppConfig has only half
  // replaced.
  return Current();
}

void SetAppConfig(const Config& config) {
  std::lock_guard lock(configMutex);
  Current() = config;
}

Limits AppLimits() {
  std::lock_guard lock(configMutex);
  return Current().limits;
}

}  // namespace lanxi
