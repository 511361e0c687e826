/*
 * Carries out each lanxi-cli command against the platform. Each command builds a Session, which
 * gathers credentials, logs in and sends all its requests through one WebRequest. The command then
 * sends its own requests and writes each outcome through Output as a text line and a JSON line.
 * Numbers taken by take are remembered in a CliStore with their project, and wait, release and
 * blacklist read them back when no --project is given. login also stores the account there and the
 * password in the desktop keyring. Run picks the command, and each returns an exit code.
 */
#include "cli/commands.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <thread>
#include <vector>

#include "core/login_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "net/web_request.h"
#include "protocol/endpoints.h"
#include "protocol/replies.h"
#include "protocol/request.h"
#include "protocol/sms_reply.h"
#include "store/settings_db.h"

namespace lanxi::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMerchantRole = "商户";
constexpr const char* kMerchantRefused = "商户帐号禁止登录岚汐客户端";
constexpr size_t kLoginFields = 11;
constexpr int kLowestProjectId = 1000;

void Sleep(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The numbers lanxi-cli took and the account it logged in with, in the
// settings store: library "lanxi-cli", table "held" (record: the number;
// fields "project" and "takenAt") and table "login" (record "last", field
// "account"). The password is never stored here. A released number keeps its
// record, so a second release reaches the server and gets its refusal.
class CliStore {
 public:
  // An empty root means the default settings root.
  explicit CliStore(std::string root) : root_(root.empty() ? DefaultSettingsRoot() : std::move(root)) {}

  // Both fields go under the number's record, so taking the same number again replaces its
  // project. A store that cannot be opened skips the write without an error.
  void RememberNumber(const std::string& phone, const std::string& project) {
    if (!Open()) return;
    db_.WriteText(kHeld, phone, "project", project);
    db_.WriteText(kHeld, phone, "takenAt", std::to_string(std::time(nullptr)));
  }
  std::string ProjectOf(const std::string& phone) {
    std::string value;
    if (Open()) db_.ReadText(kHeld, phone, "project", value);
    // A stored project that is not all digits reads as unknown, which makes ProjectsOf ask for
    // --project.
    return IsDigits(value) ? value : std::string();
  }
  void RememberAccount(const std::string& account) {
    if (Open()) db_.WriteText(kLogin, "last", "account", account);
  }
  std::string LastAccount() {
    std::string value;
    if (Open()) db_.ReadText(kLogin, "last", "account", value);
    return value;
  }

 private:
  static constexpr const char* kLibrary = "lanxi-cli";
  static constexpr const char* kHeld = "held";
  static constexpr const char* kLogin = "login";
  // The first call tries to open the library; on failure it creates the library with both tables
  // and opens again. Later calls only report whether it is open, so a store that failed stays
  // failed for the rest of the command.
  bool Open() {
    if (opened_) return db_.IsOpen();
    opened_ = true;
    if (!db_.OpenLibrary(root_, kLibrary)) {
      db_.CreateLibrary(root_, kLibrary);
      db_.CreateTable(kHeld);
      db_.CreateTable(kLogin);
      if (!db_.OpenLibrary(root_, kLibrary)) return false;
    }
    return true;
  }
  std::string root_;
  SettingsDb db_;
  bool opened_ = false;
};

// One command's session: the credentials, the server bases and one request
// object for all its requests.
class Session {
 public:
  Session(Context& context, Output& out) : context_(context), out_(out), store_(context.config.settingsRoot) {}

  struct Reply {
    std::string text;
    std::string failure;  // why the request failed on the network; empty when it got an answer
  };

  // Builds the URL with the session's account, password and server bases, so LogIn must have
  // succeeded first; the time-out comes from the API.
  Reply Call(protocol::Api api, const std::vector<protocol::UrlValue>& values = {}, int form = 0) {
    return Fetch(protocol::BuildUrl(state_.bases, api, state_.account, state_.password, values, form),
                 protocol::TimeoutMs(api));
  }

  // Reports a reply that is no answer (a network failure or an empty body);
  // returns the exit code, or nothing when the reply has text.
  std::optional<int> Unanswered(const Reply& r, const std::string& what) {
    // A network failure is checked first and gives exit 3; an answered but empty reply gives exit
    // 1.
    if (!r.failure.empty()) {
      out_.Error(NetworkError(what, r.failure), kExitNetwork);
      return kExitNetwork;
    }
    if (r.text.empty()) {
      out_.Error(what + "：服务器回复为空", kExitRefused);
      return kExitRefused;
    }
    return std::nullopt;
  }

  // The line of a network failure, with the configuration file the address
  // came from.
  std::string NetworkError(const std::string& what, const std::string& reason) const {
    const std::string& file = context_.configFile;
    // Three cases: no file, a file that was found, or a missing file whose absence meant built-in
    // settings were used.
    std::string source;
    if (file.empty())  // the demo platform: no file involved
      source.clear();
    else if (context_.configFound)
      source = "（配置文件：" + file + "）";
    else
      source = "（配置文件 " + file + " 不存在，使用内置设置）";
    return what + "：网络连接失败：" + reason + source;
  }

  // Finds the credentials and sends "Login". Returns the exit code of a
  // failure, or nothing when logged in.
  std::optional<int> LogIn(bool freshCredentials) {
    // The server bases are set before the credentials are looked for, so every later request of
    // this session goes to the configured host and ports.
    state_.apiHost = context_.config.apiHost;
    state_.bases = MakeServerBases(context_.config.apiHost, context_.config.ports);
    if (auto rc = FindCredentials(freshCredentials)) return rc;
    const Reply r = Fetch(protocol::BuildUrl(state_.bases, protocol::Api::Login, state_.account, state_.password),
                          Timings().accountRequestMs);
    if (auto rc = Unanswered(r, "登录")) return rc;
    const protocol::FieldRecord fields(r.text);
    // A reply with fewer than eleven fields is taken as the server's refusal text and shown as it
    // is.
    if (fields.Count() < kLoginFields) {
      out_.Error("登录：" + r.text, kExitRefused);
      return kExitRefused;
    }
    // Field 11 holds the role and field 1 the balance. A merchant account is refused even though
    // the server accepted the login.
    if (fields.Field(11) == kMerchantRole) {
      out_.Error(std::string("登录：") + kMerchantRefused, kExitRefused);
      return kExitRefused;
    }
    state_.balance = fields.Field(1);
    state_.role = fields.Field(11);
    return std::nullopt;
  }

  const LoginState& State() const { return state_; }
  CliStore& Store() { return store_; }

 private:
  Reply Fetch(const std::string& url, int timeoutMs) {
    const protocol::Reply reply = protocol::SendOn(request_, url, timeoutMs);
    Reply r;
    r.text = reply.body;
    // Only a failed request with no body counts as a network failure. A body that arrived is
    // handed on as an answer even if the transport also reported an error.
    if (r.text.empty() && reply.Failed()) {
      r.failure = protocol::FailureReason(reply);
      if (r.failure.empty()) r.failure = "服务器没有回复";
      // A failure text never carries the password, whatever the transport put in it.
      if (!state_.password.empty()) r.failure = ReplaceAll(r.failure, state_.password, "***");
    }
    return r;
  }

  std::optional<int> FindCredentials(bool fresh) {
    CredentialSources& c = context_.credentials;
    // A missing environment reader reads every variable as empty.
    auto env = [&](const char* name) -> std::string {
      if (!c.env) return {};
      return c.env(name).value_or(std::string());
    };
    std::string account = env("LANXI_ACCOUNT");
    std::string password = env("LANXI_PASSWORD");
    // The demo credentials apply only when neither variable is set, so setting either one
    // overrides the demo account.
    if (account.empty() && password.empty() && context_.demo) {
      account = context_.demo->account;
      password = context_.demo->password;
    }
    // A fresh login (the login command) skips the remembered account and the keyring, so it checks
    // credentials given now. The account is prompted with echo and the password without.
    if (account.empty() && !fresh) account = store_.LastAccount();
    if (account.empty() && c.prompt) account = c.prompt("岚汐账号：", true).value_or(std::string());
    // Blanks are removed after every source is tried, so an account of only spaces counts as
    // missing.
    account = RemoveBlanks(account);
    if (account.empty()) {
      out_.Error("没有账号：请设置 LANXI_ACCOUNT、运行 lanxi-cli login 或在终端中运行", kExitUsage);
      return kExitUsage;
    }
    if (!IsUtf8(account)) {
      out_.Error("账号不是 UTF-8 文本，请把终端设为 UTF-8", kExitUsage);
      return kExitUsage;
    }
    // The keyring is looked up by the account found above, so the account must be settled before
    // the password.
    if (password.empty() && !fresh && c.loadSecret) password = c.loadSecret(account).value_or(std::string());
    if (password.empty() && c.prompt)
      password = c.prompt(account + " 的密码：", false).value_or(std::string());
    password = RemoveBlanks(password);
    if (password.empty()) {
      out_.Error("没有 " + account + " 的密码：请设置 LANXI_PASSWORD、运行 lanxi-cli login 或在终端中运行", kExitUsage);
      return kExitUsage;
    }
    if (!IsUtf8(password)) {
      out_.Error("密码不是 UTF-8 文本，请把终端设为 UTF-8", kExitUsage);
      return kExitUsage;
    }
    state_.account = account;
    state_.password = password;
    return std::nullopt;
  }

  Context& context_;
  Output& out_;
  CliStore store_;
  LoginState state_;
  WebRequest request_;
};

struct Project {
  std::string id, name, price;
  bool favourite = false;
};

// Records of a project list reply with at least five fields.
std::vector<Project> ReadProjects(const std::string& reply) {
  std::vector<Project> out;
  for (const auto& f : protocol::ReadList(RemoveBlanks(reply))) {
    // Records with fewer than five fields are skipped. The fourth field is not read, and a fifth
    // field other than "0" marks a favourite.
    if (f.size() < 5) continue;
    out.push_back({f[0], f[1], f[2], f[4] != "0"});
  }
  return out;
}

int Login(Context& context, Output& out) {
  Session s(context, out);
  if (auto rc = s.LogIn(true)) return *rc;
  s.Store().RememberAccount(s.State().account);
  // With no keyring writer the password is not kept; the command still succeeds, with a progress
  // note.
  const bool kept = context.credentials.storeSecret && context.credentials.storeSecret(s.State().account, s.State().password);
  if (!kept) out.Progress("无法使用桌面密钥环，密码没有记住");
  out.Result("已登录 " + s.State().account + "（" + s.State().role + "）",
             JsonLine().Text("event", "login").Text("account", s.State().account).Text("role", s.State().role).Flag(
                 "remembered", kept));
  return kExitDone;
}

int Balance(Context& context, Output& out) {
  Session s(context, out);
  if (auto rc = s.LogIn(false)) return *rc;
  const Session::Reply r = s.Call(protocol::Api::Dalance);
  if (auto rc = s.Unanswered(r, "余额")) return *rc;
  const protocol::FieldRecord f(r.text);
  if (f.Count() < 2) {
    out.Error("余额：" + r.text, kExitRefused);
    return kExitRefused;
  }
  out.Result(f.Field(1), JsonLine().Text("event", "balance").Text("balance", f.Field(1)));
  return kExitDone;
}

int Projects(const Arguments& args, Context& context, Output& out) {
  Session s(context, out);
  if (auto rc = s.LogIn(false)) return *rc;
  const std::string search = args.operands.empty() ? std::string() : args.operands[0];
  const Session::Reply r = s.Call(protocol::Api::liebiao_xm, {search});
  // Only a network failure stops here; an empty reply goes on to the list check below.
  if (!r.failure.empty()) return *s.Unanswered(r, "项目列表");
  const std::vector<Project> projects = ReadProjects(r.text);
  // An empty list is a refusal only when the reply had text without "#c-". An empty reply, or one
  // containing "#c-", is reported as no matching project and exits 0.
  if (projects.empty() && !r.text.empty() && !Contains(r.text, "#c-")) {
    out.Error("项目列表：" + r.text, kExitRefused);
    return kExitRefused;
  }
  if (projects.empty()) out.Progress("未搜索到相关项目");
  for (const Project& p : projects)
    out.Result(p.id + "\t" + p.name + "\t" + p.price + (p.favourite ? "\t√" : ""),
               JsonLine()
                   .Text("event", "project")
                   .Text("id", p.id)
                   .Text("name", p.name)
                   .Text("price", p.price)
                   .Flag("favourite", p.favourite)
                   .Flag("sends", Contains(p.name, "发送")));
  return kExitDone;
}

// The project id of `take`'s operand: an id as it is, a name through the search.
std::optional<int> ResolveProject(Session& s, Output& out, const std::string& operand, std::string& id) {
  // An all-digit operand is used as the id without asking the server, once it passes the same
  // range as --project.
  if (IsDigits(operand)) {
    if (operand.size() > 9 || ToInt(operand) < kLowestProjectId) {
      out.Error("不是项目编号：" + operand + "（编号从 1000 起）", kExitUsage);
      return kExitUsage;
    }
    id = operand;
    return std::nullopt;
  }
  const Session::Reply r = s.Call(protocol::Api::liebiao_xm, {operand});
  if (!r.failure.empty()) return s.Unanswered(r, "搜索项目");  // an empty reply: nothing found
  std::vector<Project> receiving;
  // Projects whose name contains "发送" are left out before matching. For example, if a search for
  // "abc" returns "abc" and "abcd", exact "abc" wins. With only "abcd", it is the single match.
  // With "abcd" and "abce", both are listed and the exit is 2.
  for (const Project& p : ReadProjects(r.text))
    if (!Contains(p.name, "发送")) receiving.push_back(p);
  for (const Project& p : receiving)
    if (p.name == RemoveBlanks(operand)) {
      id = p.id;
      return std::nullopt;
    }
  if (receiving.size() == 1) {
    id = receiving[0].id;
    return std::nullopt;
  }
  if (receiving.empty()) {
    out.Error("没有这个项目：" + operand, kExitRefused);
    return kExitRefused;
  }
  std::string names;
  for (const Project& p : receiving) names += (names.empty() ? "" : "、") + p.id + " " + p.name;
  out.Error("有多个项目与 " + operand + " 相符（" + names + "），请给出项目编号", kExitUsage);
  return kExitUsage;
}

int Take(const Arguments& args, Context& context, Output& out) {
  Session s(context, out);
  if (auto rc = s.LogIn(false)) return *rc;
  std::string project;
  // args.operands[0] exists because ParseArguments requires exactly one operand for take.
  if (auto rc = ResolveProject(s, out, args.operands[0], project)) return *rc;
  int taken = 0;
  for (int i = 0; i < args.count; ++i) {
    // The gap is slept before every request but the first.
    if (i > 0) Sleep(Timings().takeGapMs);
    const Session::Reply r =
        s.Call(protocol::Api::GetPhone, {project, args.carrier, args.region, args.card, ""}, protocol::form::kTakeBatch);
    if (!r.failure.empty() || r.text.empty()) {
      // The first request's failure ends the command with its exit code. A later failure is
      // reported as progress and skipped, so a batch that took at least one number exits 0.
      if (taken == 0) return *s.Unanswered(r, "取号");
      out.Progress("取号：第 " + std::to_string(i + 1) + " 个号码失败：" +
                   (r.failure.empty() ? std::string("服务器回复为空") : "网络连接失败：" + r.failure));
      continue;
    }
    const protocol::StatusRecord status = protocol::ReadStatusFirst(r.text);
    // A reply whose status is not ok, or that lacks the number field, is a refusal carrying the
    // status message.
    if (!status.ok || !status.record.Has(2)) {
      if (taken == 0) {
        out.Error("取号：" + status.message, kExitRefused);
        return kExitRefused;
      }
      out.Progress("取号：第 " + std::to_string(i + 1) + " 个号码被拒绝：" + status.message);
      continue;
    }
    const std::string phone = status.record.Field(2);
    // Remembered before printing, so a later wait or release finds the number's project without
    // --project.
    s.Store().RememberNumber(phone, project);
    ++taken;
    out.Result(phone, JsonLine().Text("event", "taken").Text("phone", phone).Text("project", project));
  }
  return kExitDone;
}

// The project a number belongs to: --project, else what `take` remembered.
bool ProjectsOf(Session& s, const Arguments& args, Output& out, std::map<std::string, std::string>& projects) {
  for (const std::string& phone : args.operands) {
    // --project, when given, applies to every number. Otherwise each number must have been taken
    // by lanxi-cli in this settings store.
    std::string id = args.project.empty() ? s.Store().ProjectOf(phone) : args.project;
    if (id.empty()) {
      out.Error("lanxi-cli 不知道号码 " + phone + " 属于哪个项目，请用 --project 编号 给出" +
                    "（每条 --demo 命令各用一个新的演示平台，几条命令要共用一个平台请用 lanxi-cli --demo serve）",
                kExitUsage);
      return false;
    }
    projects[phone] = id;
  }
  return true;
}

int Wait(const Arguments& args, Context& context, Output& out) {
  Session s(context, out);
  if (auto rc = s.LogIn(false)) return *rc;
  std::map<std::string, std::string> projects;
  if (!ProjectsOf(s, args, out, projects)) return kExitUsage;

  const Timing& t = Timings();
  // For example, --timeout 90 gives a 90000 ms limit; without it the timing table's SMS time-out
  // applies.
  const auto limit = std::chrono::milliseconds(args.timeoutSeconds > 0 ? args.timeoutSeconds * 1000LL : t.smsTimeoutMs);
  const auto deadline = Clock::now() + limit;
  std::vector<std::string> pending;
  // Duplicates are dropped, keeping the first position, so each number is polled once per pass.
  for (const std::string& phone : args.operands)
    if (std::find(pending.begin(), pending.end(), phone) == pending.end()) pending.push_back(phone);
  std::map<std::string, std::string> lastFailure;  // network reason of a number's last poll
  int rc = kExitDone;
  out.Progress("等待 " + std::to_string(pending.size()) + " 个号码的短信，最多 " +
               std::to_string(limit.count() / 1000) + " 秒");

  // Never negative, so the sleeps below can be clipped to it and none outlasts the deadline.
  auto remainingMs = [&] {
    return static_cast<int>(
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  };
  // The same pacing as the window's SMS poller: per number a pause before its
  // request and one after it, and a pause at the end of every pass.
  while (!pending.empty() && remainingMs() > 0) {
    std::vector<std::string> still;
    for (const std::string& phone : pending) {
      // Numbers not reached before the deadline stay pending and are reported as timed out or
      // failed after the loop.
      if (remainingMs() == 0) {
        still.push_back(phone);
        continue;
      }
      Sleep(std::min(t.smsPollGapMs, remainingMs()));
      const Session::Reply r = s.Call(protocol::Api::GetMessage, {projects[phone], phone});
      Sleep(t.smsRowMs);
      if (!r.failure.empty()) {
        // Only the failure of a number's latest poll is kept; an answered poll erases it below. So
        // a number whose last poll was answered times out rather than failing.
        lastFailure[phone] = r.failure;
        still.push_back(phone);
        continue;
      }
      lastFailure.erase(phone);
      const protocol::SmsReply reply = protocol::ReadSmsReply(r.text);
      if (reply.arrived) {
        out.Result(phone + "\t" + reply.code,
                   JsonLine().Text("event", "code").Text("phone", phone).Text("code", reply.code).Text("sms", reply.sms));
      } else if (protocol::StillWaiting(reply.status)) {
        still.push_back(phone);
      } else {
        // A final status of the server, or a reply it did not expect: this
        // number gets no code.
        out.Error(phone + ": " + reply.status, kExitRefused);
        // Codes are combined with max, so a network failure (3) outranks a refusal (1).
        rc = std::max(rc, kExitRefused);
      }
    }
    pending = std::move(still);
    if (!pending.empty()) Sleep(std::min(t.smsPassMs, remainingMs()));
  }
  // For numbers still pending after the deadline, one whose last poll failed on the network gives
  // exit 3. Any other prints an empty code line and raises the exit to at least 1.
  for (const std::string& phone : pending) {
    auto failed = lastFailure.find(phone);
    if (failed != lastFailure.end()) {
      out.Error(s.NetworkError(phone, failed->second), kExitNetwork);
      rc = kExitNetwork;
    } else {
      out.Result(phone + "\t", JsonLine().Text("event", "timeout").Text("phone", phone));
      out.Progress(phone + "：" + std::to_string(limit.count() / 1000) + " 秒内未收到短信");
      rc = std::max(rc, kExitRefused);
    }
  }
  return rc;
}

int Release(const Arguments& args, Context& context, Output& out, bool blacklist) {
  Session s(context, out);
  if (auto rc = s.LogIn(false)) return *rc;
  std::map<std::string, std::string> projects;
  if (!ProjectsOf(s, args, out, projects)) return kExitUsage;
  const char* event = blacklist ? "blacklisted" : "released";
  int rc = kExitDone;
  bool first = true;
  for (const std::string& phone : args.operands) {
    // The gap separates requests, so it is skipped only before the first number.
    if (!first) Sleep(Timings().releaseGapMs);
    first = false;
    const Session::Reply r =
        s.Call(blacklist ? protocol::Api::Defriend : protocol::Api::LetOut, {projects[phone], phone});
    // A number that failed or got an empty reply is reported and the loop moves on; the highest
    // code over all numbers is returned.
    if (auto failed = s.Unanswered(r, phone)) {
      rc = std::max(rc, *failed);
      continue;
    }
    // Any answer WordSucceeded does not accept is shown with the server's text as a refusal.
    if (!protocol::WordSucceeded(r.text)) {
      out.Error(phone + "：" + r.text, kExitRefused);
      rc = std::max(rc, kExitRefused);
      continue;
    }
    out.Result(phone + "\t" + (blacklist ? "已拉黑" : "已释放"), JsonLine().Text("event", event).Text("phone", phone).Text("reply", r.text));
  }
  return rc;
}

}  // namespace

std::optional<std::string> TerminalPrompt(const std::string& prompt, bool echo) {
  // The terminal device is opened directly, so prompting works while standard input or output is
  // redirected. O_NOCTTY keeps it from becoming a controlling terminal. With no terminal, nothing
  // is returned.
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  termios saved{};
  const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
  if (!isTerminal) {
    ::close(fd);
    return std::nullopt;
  }
  // With echo off, ECHONL still echoes the newline so later output starts on a fresh line, and
  // TCSAFLUSH drops input typed before the prompt.
  if (!echo) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  (void)!::write(fd, prompt.data(), prompt.size());
  std::string line;
  char c;
  while (line.size() < 4096 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
  if (!echo) ::tcsetattr(fd, TCSAFLUSH, &saved);
  ::close(fd);
  // A trailing carriage return from a terminal sending CR LF is dropped.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int Run(const Arguments& args, Context& context, Output& out) {
  switch (args.command) {
    case Command::Login: return Login(context, out);
    case Command::Balance: return Balance(context, out);
    case Command::Projects: return Projects(args, context, out);
    case Command::Take: return Take(args, context, out);
    case Command::Wait: return Wait(args, context, out);
    case Command::Release: return Release(args, context, out, false);
    case Command::Blacklist: return Release(args, context, out, true);
    // serve is not run here; reaching this with it, or with no command, gives a usage error.
    case Command::Serve:
    case Command::None: break;
  }
  out.Error("没有要做的事", kExitUsage);
  return kExitUsage;
}

}  // namespace lanxi::cli
