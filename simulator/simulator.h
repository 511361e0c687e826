#pragma once
// The platform simulator: a real HTTP server on loopback that speaks the
// platform's API on its nine port groups, the web host (version file, banner
// pictures, update package, documentation page), the HTTPS phone-segment
// service and an SMTP mail sink. Business state is held in memory and built
// deterministically from a seed. Every public member is thread-safe.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/login_state.h"

namespace lanxi::sim {

struct Options {
  unsigned seed = 1;
  int smsDelayMs = 3000;              // time from taking a number until its verification SMS arrives
  bool fixedPorts = false;            // true: the platform's real ports (API 81..38123, web 80, segment 443, mail 587)
  std::string cipherKeyText = "lxk";  // key text of the registration captcha cipher
  bool mailRequireTls = true;         // the mail sink offers AUTH only after STARTTLS
  int autoPayMs = -1;                 // >= 0: a payment order counts as paid this long after it was made
  double newAccountBalance = 0.0;     // balance of accounts made by registration
};

// One request as the simulator received it.
struct LoggedRequest {
  std::string
      group;  // "account","project","docking","phone","release","message","detail","withdraw","pay","web","segment"
  std::string path;                          // raw request target as received (e.g. "/GetPhone/username=...")
  std::string endpoint;                      // e.g. "GetPhone", "yzm", "ys.txt"; empty when the path names none
  std::map<std::string, std::string> query;  // decoded (UTF-8) key -> value; the first of repeated keys
  std::string raw;                           // the request line and headers as received
};

struct Mail {
  std::string from;
  std::vector<std::string> to;
  std::string data;     // raw message as received after DATA (dot-unstuffed)
  std::string subject;  // decoded, UTF-8
  std::string body;     // decoded text body, UTF-8
  std::string user;     // the login name the sender authenticated with
  bool tls = false;     // the message travelled over STARTTLS
};

// How the web host serves the update package "/岚汐客户端.zip".
enum class PackageFault {
  None,
  Stall,    // half the package, then silence until the fault is lifted or the simulator stops
  Cut,      // half the package, then the connection closes (the full length was announced)
  Corrupt,  // one byte flipped; the signature is still the one of the true package
};
// What the web host serves as "/岚汐客户端.zip.sig" (64 raw Ed25519 bytes).
enum class SignatureMode {
  Good,      // signed with the demo key
  Missing,   // 404
  OtherKey,  // signed with another key
};

struct DemoAccount {
  std::string account, password, role;
};

// A full account record, for tests that need their own accounts.
struct AccountInfo {
  std::string account;
  std::string password;
  std::string role = "用户";  // "用户", "开发者" or "商户"
  double balance = 100.0;
  double developerBalance = 0.0;
  std::string securityQuestion = "我的小学叫什么";
  std::string securityAnswer = "岚汐小学";
  std::string contactQq = "10000001";
  std::string realName;
  std::string alipayAccount;
};

struct ProjectInfo {
  int id = 0;
  std::string name;
  std::string price;    // price text as the server sends it, e.g. "0.50"
  std::string keyword;  // SMS signature without the brackets
};

struct DockingInfo {
  std::string code;  // longer than 12 bytes
  int projectId = 0;
  std::string merchant = "卡商";
  int available = 0;
  int online = 0;
  bool published = false;  // listed by "yh_zs_gk_lb"
  bool bracketed = true;   // the project name carries "[id]" in front
  // Sent as they are instead of the built texts when set: the project field
  // (field 3) and the supply field (field 6, normally "可用:a/在线:o").
  std::optional<std::string> projectText;
  std::optional<std::string> supplyText;
};

struct OrderInfo {
  std::string orderId;
  std::string account;
  std::string channel;
  std::string amount;  // as sent
  bool paid = false;
};

struct ApplicationInfo {
  std::string account, projectName, keyword;
};

struct WithdrawalInfo {
  std::string account, amount;
};

class Simulator {
 public:
  explicit Simulator(Options = {});
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  bool Start();  // binds 127.0.0.1, ephemeral ports unless fixedPorts
  void Stop();
  bool Running() const;

  std::string ApiHost() const;      // "127.0.0.1"
  lanxi::PortTable Ports() const;   // the nine ports actually bound
  std::string WebHost() const;      // "127.0.0.1:<port>"
  std::string SegmentHost() const;  // "127.0.0.1:<port>" (HTTPS)
  std::string CaFile() const;       // PEM file of the CA that signed the segment service and mail sink certificate
  int SmtpPort() const;
  std::vector<DemoAccount> DemoAccounts() const;  // a user, a developer, a merchant
  void Reset();  // back to the seeded initial state; also clears the log, the mails and every control setting

  // control
  void SetSmsDelayMs(int ms);
  bool DeliverSmsNow(const std::string& phone);
  void SetSmsText(const std::string& phone,
                  const std::string& text);             // the next SMS this number receives, sent as it is
  std::string LastSms(const std::string& phone) const;  // empty until one arrived
  void SetFinalStatus(const std::string& phone, const std::string& status);  // e.g. containing "已停止获取原因"
  void SetVersionText(const std::string& version);
  // The whole "/ys.txt" as sent (bytes, no re-encoding); empty text goes back
  // to the built-in file with the version text of SetVersionText.
  void SetVersionFile(const std::string& bytes);
  // The package served as it is (no version entry is added).
  void SetUpdatePackage(const std::string& bytes);
  // A package holding one file, `name` with `bytes` (e.g. the client itself),
  // and the version entry "VERSION" naming the announced version
  // (SetVersionText) with a line break. Without either call the package
  // holds a placeholder client and that version entry.
  void SetUpdateExecutable(const std::string& name, const std::string& bytes);
  std::string UpdatePackage() const;
  void SetPackageFault(PackageFault fault);
  void SetSignatureMode(SignatureMode mode);
  // Hex public key of the demo signing key (the client's built-in default)
  // and of the other key.
  static std::string UpdatePublicKey();
  static std::string OtherUpdatePublicKey();
  // Signs bytes with the demo key (key 0) or the other key (key 1).
  static std::string SignUpdate(const std::string& bytes, int key = 0);
  bool MarkOrderPaid(const std::string& orderId);
  std::vector<OrderInfo> Orders() const;
  void SetChannelDown(const std::string& channelId, bool down);  // "sc" then answers with an empty text
  // "sc" makes its orders as usual but answers with `reply` (any text, sent
  // as it is) instead of the channel's payment content; Reset ends it.
  void SetOrderReply(const std::string& reply);
  void ClearOrderReply();
  void SetServiceDown(const std::string& group, bool down);      // group names as in LoggedRequest, or "mail"
  // Requests of the group wait `ms` before they are served; lowering it lets
  // requests already waiting go on once they have waited the new delay.
  // "mail": the delay of the mail sink's greeting.
  void SetServiceDelayMs(const std::string& group, int ms);
  std::vector<LoggedRequest> RequestLog() const;
  void ClearRequestLog();  // also restarts MostInFlight
  // The most requests of a group ("docking", ...) that were being served at the
  // same time since the start, the last Reset or ClearRequestLog.
  int MostInFlight(const std::string& group) const;
  // While set, the API endpoint ("yh_zs_gk_lb", ...) answers exactly `text`
  // whatever its query; std::nullopt restores its normal reply. Reset clears all.
  void SetRawReply(const std::string& endpoint, std::optional<std::string> text);
  std::vector<Mail> Mails() const;
  void ClearMails();
  void SetMailLogin(const std::string& user, const std::string& password);  // empty user: any login is accepted
  void SetMailStartTls(bool offered);  // false: the mail sink behaves like a server without STARTTLS

  // account and catalogue helpers
  void AddAccount(const AccountInfo& account);
  bool SetBalance(const std::string& account, double balance);
  double Balance(const std::string& account) const;  // -1 for an unknown account
  bool SetPassword(const std::string& account, const std::string& password);
  bool GetAccount(const std::string& account, AccountInfo* out) const;
  void AddProject(const ProjectInfo& project);
  std::vector<ProjectInfo> Projects() const;
  void ClearNumberPool();  // no free numbers left
  void AddNumber(const std::string& phone, int op, const std::string& region,
                 int card);  // op 1 移动 2 联通 3 电信, card 1 实卡 2 虚拟卡
  std::vector<std::string> HeldNumbers(const std::string& account) const;
  // `phone` held by `account` for project `projectId`, as if just taken (its
  // SMS comes after the SMS delay), added to the pool when it is not there:
  // the demo gives its new platform the numbers an earlier run kept. False
  // for an unknown account or project, or a number another account holds.
  bool HoldNumber(const std::string& account, const std::string& phone, int projectId);
  void AddDocking(const DockingInfo& docking);
  // Joins the account to the docking code (if not yet) and sets the entry's status text.
  bool SetDockingStatus(const std::string& account, const std::string& code, const std::string& status);
  std::vector<DockingInfo> Dockings() const;
  // Replaces the account's SMS detail records by `count` generated ones.
  void SetSmsRecordCount(const std::string& account, int count);
  std::string LastCaptcha() const;  // the captcha "/yzm?" issued last
  // On: a registration is taken only with the captcha issued last, as a
  // server that keeps one captcha per visitor does. Off (the default): any
  // issued and unused captcha.
  void SetCaptchaNewestOnly(bool on);
  std::string CipherKeyText() const;
  void SetCipherKeyText(const std::string& keyText);
  std::vector<int> Favourites(const std::string& account) const;  // project ids in the order added
  std::vector<ApplicationInfo> Applications() const;
  std::vector<WithdrawalInfo> Withdrawals() const;
  std::string ProvinceOf(const std::string& phone) const;  // what the segment service answers, empty if none

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace lanxi::sim
