#pragma once
// The platform's business state and the replies of its API endpoints. All
// texts are UTF-8; the HTTP front end converts replies to GBK. One mutex
// guards everything, so every member may be called from any thread.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "simulator.h"

namespace lanxi::sim {

using Query = std::map<std::string, std::string>;

// Group of an API endpoint ("account", "project", ...), empty when unknown.
std::string GroupOfEndpoint(const std::string& endpoint);

class Platform {
 public:
  using Clock = std::chrono::steady_clock;

  Platform(unsigned seed, int smsDelayMs, std::string cipherKeyText, int autoPayMs = -1, double newAccountBalance = 0);

  void Reset();
  // The reply to one API request; `endpoint` is known to GroupOfEndpoint.
  // `payBase` is the "host:port" of the pay service (links in payment pages).
  std::string Handle(const std::string& endpoint, const Query& query, const std::string& payBase);
  // Marks an order paid when the payment page link is followed.
  bool PayByLink(const std::string& orderId) { return MarkOrderPaid(orderId); }

  std::vector<DemoAccount> DemoAccounts() const;
  void SetSmsDelayMs(int ms);
  bool DeliverSmsNow(const std::string& phone);
  void SetSmsText(const std::string& phone, const std::string& text);
  std::string LastSms(const std::string& phone) const;
  void SetFinalStatus(const std::string& phone, const std::string& status);
  bool MarkOrderPaid(const std::string& orderId);
  std::vector<OrderInfo> Orders() const;
  void SetChannelDown(const std::string& channelId, bool down);
  void SetCaptchaNewestOnly(bool on);
  void SetOrderReply(const std::string& reply, bool set);
  void AddAccount(const AccountInfo& account);
  bool SetBalance(const std::string& account, double balance);
  bool HoldNumber(const std::string& account, const std::string& phone, int projectId);
  double Balance(const std::string& account) const;
  bool SetPassword(const std::string& account, const std::string& password);
  bool GetAccount(const std::string& account, AccountInfo* out) const;
  void AddProject(const ProjectInfo& project);
  std::vector<ProjectInfo> Projects() const;
  void ClearNumberPool();
  void AddNumber(const std::string& phone, int op, const std::string& region, int card);
  std::vector<std::string> HeldNumbers(const std::string& account) const;
  void AddDocking(const DockingInfo& docking);
  bool SetDockingStatus(const std::string& account, const std::string& code, const std::string& status);
  std::vector<DockingInfo> Dockings() const;
  void SetRawReply(const std::string& endpoint, std::optional<std::string> text);
  void SetSmsRecordCount(const std::string& account, int count);
  std::string LastCaptcha() const;
  std::string CipherKeyText() const;
  void SetCipherKeyText(const std::string& keyText);
  std::vector<int> Favourites(const std::string& account) const;
  std::vector<ApplicationInfo> Applications() const;
  std::vector<WithdrawalInfo> Withdrawals() const;
  // The province the segment service names for a number; empty for a text
  // that is not a mainland mobile number.
  std::string ProvinceOf(const std::string& phone) const;

 private:
  struct Account {
    AccountInfo info;
    std::vector<int> favourites;                              // in the order they were added
    std::vector<std::pair<std::string, std::string>> joined;  // docking code, "正常"/"暂停"
    std::string lastWithdrawalDay;
  };
  struct Number {
    std::string phone;
    int op = 1;
    std::string region;
    int card = 1;
    std::string holder;  // account holding it, empty when free
    int projectId = 0;
    Clock::time_point deliverAt;
    bool arrived = false;
    std::string sms;          // text of the SMS that arrived for the current use
    std::string nextSms;      // text set by the control interface for the next SMS
    std::string finalStatus;  // set by the control interface
    bool offline = false;     // removed from the pool, kept for the records
  };
  using Docking = DockingInfo;
  struct SmsRecord {
    std::string account;
    int projectId;
    std::string projectName, phone, price, text, time;
  };
  struct Recharge {
    std::string orderId, account, amount, channel, time;
    bool paid = false;
    Clock::time_point created{};
  };

  void Seed();
  void PayLocked(Recharge& r);
  void AddHistoryLocked(const std::string& account, int count);
  void SettleLocked();  // lets every SMS whose time has come arrive, pays orders that pay themselves
  void ArriveLocked(Number& n);
  std::string MakeSmsLocked(const ProjectInfo& p);
  Account* Auth(const Query& q, bool needPassword = true);
  const ProjectInfo* FindProject(int id) const;
  Number* FindNumber(const std::string& phone);
  void TakeLocked(Number& n, Account& a, int projectId);
  std::string NowText() const;
  std::string DockingRecord(const Docking& d, const std::string& status) const;

  std::string Login(const Query& q);
  std::string Register(const Query& q);
  std::string Captcha();
  std::string Recover(const Query& q);
  std::string ChangeSecurity(const Query& q);
  std::string ChangeProfile(const Query& q);
  std::string ChangePassword(const Query& q);
  std::string ProjectList(const Query& q);
  std::string AddFavourite(const Query& q);
  std::string RemoveFavourite(const Query& q);
  std::string Favourites(const Query& q);
  std::string ApplyProject(const Query& q);
  std::string DockingList(const Query& q);
  std::string JoinDocking(const Query& q);
  std::string ToggleDocking(const Query& q);
  std::string DeleteDocking(const Query& q);
  std::string PublicDockings(const Query& q);
  std::string BalanceReply(const Query& q);
  std::string GetPhone(const Query& q);
  std::string LetOut(const Query& q, bool blacklist);
  std::string GetMessage(const Query& q);
  std::string SmsRecords(const Query& q, bool search);
  std::string RechargeRecords(const Query& q);
  std::string Withdraw(const Query& q);
  std::string CreateOrder(const Query& q, const std::string& payBase);
  std::string OrderResult(const Query& q);

  mutable std::mutex mutex_;
  const unsigned seed_;
  int smsDelayMs_;
  const int autoPayMs_;
  const double newAccountBalance_;
  std::string cipherKeyText_;
  std::mt19937 rng_;
  std::map<std::string, Account> accounts_;
  std::vector<ProjectInfo> projects_;
  std::vector<Number> numbers_;
  std::set<std::pair<std::string, std::string>> blacklist_;  // account, phone
  std::vector<Docking> dockings_;
  std::vector<SmsRecord> records_;   // oldest first
  std::vector<Recharge> recharges_;  // oldest first
  std::set<std::string> channelsDown_;
  bool orderReplySet_ = false;  // "sc" answers with orderReply_ instead of the channel's content
  std::string orderReply_;
  std::vector<std::string> captchas_;  // issued and not yet used, newest last
  std::string lastCaptcha_;
  bool captchaNewestOnly_ = false;  // a registration takes only lastCaptcha_
  std::vector<ApplicationInfo> applications_;
  std::vector<WithdrawalInfo> withdrawals_;
  int orderSeq_ = 0;
  std::map<std::string, std::string> rawReplies_;  // endpoint -> reply sent as it is
};

// Reading a decimal amount: leading blanks, digits and an optional fraction;
// false when the text is not such a number as a whole.
bool ParseAmount(const std::string& text, double* value);
std::string Money(double value);  // "12.50"
// Operator of a mobile number by its prefix: 1 移动, 2 联通, 3 电信, 0 unknown.
int OperatorOfNumber(const std::string& phone);

}  // namespace lanxi::sim
