/*
 * Simulates the SMS verification platform's server side. Handle receives an endpoint name and a
 * query map, first settles SMS arrivals and automatic payments that have come due, then dispatches
 * to one handler that returns the reply text. All state (accounts, projects, the number pool,
 * dockings, SMS records, recharges, captchas) lives in one object guarded by mutex_. Handlers and
 * methods ending in Locked expect the caller to hold that lock, while the public control methods
 * take it themselves. Seed rebuilds everything after reseeding rng_ from seed_, which is how Reset
 * returns to the demo data. Replies are flat text: fields are joined by '|', list records by "#c+"
 * and record fields by "#c-", which is why Clean keeps those separators out of stored text.
 */
#include "platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <ctime>

#include "catalogue.h"
#include "core/gbk.h"
#include "core/text.h"
#include "net/captcha_cipher.h"
#include "sms_texts.h"

namespace lanxi::sim {

namespace {

// Order matters: ProvinceOf hashes unknown segments only into the first kMainlandRegions entries,
// while Seed builds three pool numbers for every one of the kRegionCount entries.
const char* const kRegions[] = {"北京", "上海", "天津", "山东", "福建",   "安徽", "宁夏", "湖北",
                                "河北", "湖南", "四川", "山西", "陕西",   "江苏", "内蒙", "辽宁",
                                "吉林", "甘肃", "江西", "河南", "云南",   "广西", "重庆", "西藏",
                                "海南", "广东", "浙江", "贵州", "黑龙江", "新疆", "澳门", "香港"};
constexpr int kRegionCount = 32;
constexpr int kMainlandRegions = 30;  // the last two are not mainland provinces

// Seed draws ordinary-card prefixes from these three lists by operator, and OperatorOfPrefix maps
// each list back to operator 1, 2 or 3.
const char* const kMobilePrefixes[] = {"134", "135", "136", "137", "138", "139", "150", "151",
                                       "152", "157", "158", "159", "182", "187", "188"};
const char* const kUnicomPrefixes[] = {"130", "131", "132", "155", "156", "185", "186"};
const char* const kTelecomPrefixes[] = {"133", "153", "180", "181", "189", "199"};
const char* const kVirtualPrefixes[] = {"165", "171", "170"};  // by operator 1, 2, 3

// Limit on the numbers one account may hold at once. GetPhone enforces it only when a new number
// is taken; renewing a number the caller already holds is not limited.
constexpr int kMaxHeld = 20;
// Page size of SmsRecords; page 2 covers the 31st to 60th newest matching records.
constexpr int kRecordsPerPage = 30;
const char* const kServiceQq = "800012345";

const char* const kBadLogin = "账号或密码错误";
const char* const kBadArgs = "参数错误";

// Absent keys read as an empty string, so a handler that must tell a missing parameter from an
// empty one checks Has first.
std::string Get(const Query& q, const char* key) {
  auto it = q.find(key);
  return it == q.end() ? std::string() : it->second;
}
bool Has(const Query& q, const char* key) { return q.count(key) != 0; }

// Texts that would break the reply framing are not accepted into the state.
bool Clean(const std::string& s) { return s.find('|') == std::string::npos && s.find("#c") == std::string::npos; }

// Accepts 6 to 16 bytes of ASCII letters (either case), digits, '@' and '.'. Bytes outside ASCII
// fail the range checks, so a name with any Chinese character is rejected.
bool ValidAccountName(const std::string& name) {
  if (name.size() < 6 || name.size() > 16) return false;
  for (unsigned char c : name) {
    char l = static_cast<char>(std::tolower(c));
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'z') || l == '@' || l == '.')) return false;
  }
  return true;
}

// The send-SMS marker in a project name; DockingRecord appends the send-SMS suffix to such names.
bool IsSendProject(const std::string& name) { return name.find("发送") != std::string::npos; }

// Returns 1, 2 or 3 for the three ordinary prefix lists and 0 for an unknown prefix. The virtual
// prefixes are matched separately, in the same operator order as kVirtualPrefixes.
int OperatorOfPrefix(const std::string& prefix3) {
  for (auto p : kMobilePrefixes)
    if (prefix3 == p) return 1;
  for (auto p : kUnicomPrefixes)
    if (prefix3 == p) return 2;
  for (auto p : kTelecomPrefixes)
    if (prefix3 == p) return 3;
  if (prefix3 == "165") return 1;
  if (prefix3 == "171") return 2;
  if (prefix3 == "170") return 3;
  return 0;
}

// Undoes one more level of percent escaping when the whole value still looks
// escaped (a value the sender escaped before its HTTP layer escaped it again).
std::string DecodeOnceMore(const std::string& v) {
  // Text without any '%' is returned untouched.
  if (v.find('%') == std::string::npos) return v;
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // Every byte must be a %XX triplet for the value to count as still escaped: "%41%42" becomes
    // "AB", while "50%" or "a%20b" come back unchanged because their first non-escape character
    // aborts the decoding.
    if (v[i] == '%' && i + 2 < v.size() + 0 && std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
      out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      return v;  // a literal '%' or other text: not an escaped value
    }
  }
  // When a UTF-8 to UTF-8 conversion alters the decoded bytes, they are not taken as UTF-8 and are
  // converted from GBK instead.
  if (gbk::Convert(out, "UTF-8", "UTF-8", "") != out) return gbk::ToUtf8(out);
  return out;
}

}  // namespace

// Accepts digits with at most one dot after trimming ASCII space: "12.", ".5" and "20" parse,
// while "." (no digit), "1.2.3", "-5" and "1e3" are rejected. On failure *value is left untouched.
bool ParseAmount(const std::string& text, double* value) {
  std::string t = TrimAscii(text);
  if (t.empty()) return false;
  size_t i = 0;
  bool digits = false, dot = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else if (t[i] == '.' && !dot) {
      dot = true;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  *value = std::strtod(t.c_str(), nullptr);
  return true;
}

// Formats with two decimals. The tiny nudge away from zero makes values stored just under a half
// cent round outward, so 1.005 (held as 1.00499...) prints "1.01" rather than "1.00".
std::string Money(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", value + (value >= 0 ? 1e-9 : -1e-9));
  return buf;
}

// Maps an endpoint name to its service group; an unknown endpoint yields an empty string.
std::string GroupOfEndpoint(const std::string& e) {
  static const std::map<std::string, std::string> groups = {{"Login", "account"},
                                                            {"ZC", "account"},
                                                            {"yzm", "account"},
                                                            {"zmm", "account"},
                                                            {"xg_aq", "account"},
                                                            {"xg_zl", "account"},
                                                            {"xg_mm", "account"},
                                                            {"liebiao_xm", "project"},
                                                            {"xiangmu_shouchan", "project"},
                                                            {"xiangmu_qxsc", "project"},
                                                            {"xiangmu_ysc", "project"},
                                                            {"yhsqxm", "project"},
                                                            {"yh_zs_lb", "docking"},
                                                            {"yh_zs_jr", "docking"},
                                                            {"yh_zs_fhzt", "docking"},
                                                            {"yh_zs_sc", "docking"},
                                                            {"yh_zs_gk_lb", "docking"},
                                                            {"Dalance", "docking"},
                                                            {"GetPhone", "phone"},
                                                            {"LetOut", "release"},
                                                            {"Defriend", "release"},
                                                            {"GetMessage", "message"},
                                                            {"yh_mx", "detail"},
                                                            {"yh_mx_s", "detail"},
                                                            {"cz_mx", "detail"},
                                                            {"tj", "withdraw"},
                                                            {"sc", "pay"},
                                                            {"cx", "pay"}};
  auto it = groups.find(e);
  return it == groups.end() ? std::string() : it->second;
}

// Seeds at once, so a new object already holds the demo data without a call to Reset.
Platform::Platform(unsigned seed, int smsDelayMs, std::string cipherKeyText, int autoPayMs, double newAccountBalance)
    : seed_(seed),
      smsDelayMs_(smsDelayMs),
      autoPayMs_(autoPayMs),
      newAccountBalance_(newAccountBalance),
      cipherKeyText_(std::move(cipherKeyText)) {
  Seed();
}

// Seed itself takes no lock, so Reset provides it.
void Platform::Reset() {
  std::lock_guard lock(mutex_);
  Seed();
}

// rng_ is reseeded before any draw, so the number pool, docking codes, history codes and captchas
// repeat after every Reset. Adding, removing or reordering any rng_ draw below changes all
// generated values that follow it.
void Platform::Seed() {
  rng_.seed(seed_);
  accounts_.clear();
  projects_.clear();
  numbers_.clear();
  blacklist_.clear();
  dockings_.clear();
  records_.clear();
  recharges_.clear();
  channelsDown_.clear();
  orderReplySet_ = false;
  orderReply_.clear();
  captchas_.clear();
  lastCaptcha_.clear();
  captchaNewestOnly_ = false;
  applications_.clear();
  withdrawals_.clear();
  rawReplies_.clear();
  orderSeq_ = 0;

  // accounts_ is keyed by account name; operator[] creates the Account entry and only its info
  // part is filled here, so favourites and joined codes start empty.
  auto add = [&](AccountInfo a) { accounts_[a.account].info = std::move(a); };
  AccountInfo u;
  u.account = "demo001";
  u.password = "demo123456";
  u.role = "用户";
  u.balance = 100.0;
  u.contactQq = "12345678";
  u.realName = "张三";
  u.alipayAccount = "demo001@example.com";
  add(u);
  AccountInfo d;
  d.account = "dev0001";
  d.password = "dev123456";
  d.role = "开发者";
  d.balance = 50.0;
  d.developerBalance = 320.5;
  d.securityQuestion = "我的家乡在哪里";
  d.securityAnswer = "杭州";
  d.contactQq = "23456789";
  d.realName = "李四";
  d.alipayAccount = "dev0001@example.com";
  add(d);
  AccountInfo m;
  m.account = "shop001";
  m.password = "shop123456";
  m.role = "商户";
  m.balance = 500.0;
  m.contactQq = "34567890";
  m.realName = "王五";
  m.alipayAccount = "shop001@example.com";
  add(m);

  // The fixed projects take ids 1000 to 1019. AddHistoryLocked picks from the first 14 by position
  // and the docking table refers to ids in this range. The generated catalogue starts at 1020 so
  // that its ids do not collide.
  projects_ = {{1000, "淘宝", "0.50", "淘宝"},
               {1001, "京东", "0.40", "京东"},
               {1002, "微信", "1.50", "微信"},
               {1003, "抖音", "0.60", "抖音"},
               {1004, "美团", "0.45", "美团"},
               {1005, "支付宝", "0.80", "支付宝"},
               {1006, "拼多多", "0.35", "拼多多"},
               {1007, "哔哩哔哩", "0.40", "哔哩哔哩"},
               {1008, "滴滴出行", "0.50", "滴滴出行"},
               {1009, "饿了么", "0.30", "饿了么"},
               {1010, "小红书", "0.70", "小红书"},
               {1011, "快手", "0.50", "快手"},
               {1012, "网易邮箱", "0.30", "网易"},
               {1013, "百度", "0.25", "百度"},
               {1014, "闲鱼发送号码", "1.00", "闲鱼"},
               {1015, "携程旅行", "0.40", "携程"},
               {1016, "微博发送验证", "0.90", "微博"},
               {1017, "腾讯视频", "0.50", "腾讯视频"},
               {1018, "淘宝特价版", "0.45", "淘宝特价版"},
               {1019, "知乎", "0.30", "知乎"}};
  for (ProjectInfo& p : GeneratedCatalogue(1020)) projects_.push_back(std::move(p));

  // The number pool: three numbers per region, operators and card types mixed.
  std::set<std::string> segments;
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng_() % 10);
    return s;
  };
  // 32 regions times 3 gives 96 numbers; k selects operator 1 to 3, and every index with idx % 7
  // == 6 becomes card type 2 with its operator's virtual prefix. Example: idx 6 is region 2, k 0,
  // so it gets operator 1 and the first virtual prefix.
  for (int r = 0; r < kRegionCount; ++r) {
    for (int k = 0; k < 3; ++k) {
      int idx = r * 3 + k;
      Number n;
      n.op = k + 1;
      n.card = (idx % 7 == 6) ? 2 : 1;
      n.region = kRegions[r];
      std::string prefix;
      if (n.card == 2) {
        prefix = kVirtualPrefixes[n.op - 1];
      } else if (n.op == 1) {
        prefix = kMobilePrefixes[rng_() % std::size(kMobilePrefixes)];
      } else if (n.op == 2) {
        prefix = kUnicomPrefixes[rng_() % std::size(kUnicomPrefixes)];
      } else {
        prefix = kTelecomPrefixes[rng_() % std::size(kTelecomPrefixes)];
      }
      std::string seg;
      // The seven-digit segment (prefix plus four digits) is redrawn until it is unique, so each
      // segment belongs to one pool number and ProvinceOf can map a segment back to that number's
      // region.
      do {
        seg = prefix + digits(4);
      } while (!segments.insert(seg).second);
      n.phone = seg + digits(4);
      numbers_.push_back(n);
    }
  }

  // Docking codes of card merchants.
  auto code = [&] {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string s = "ZS";
    for (int i = 0; i < 14; ++i) s += alphabet[rng_() % 32];
    return s;
  };
  struct D {
    int project, available, online;
    bool published;
    const char* merchant;
  };
  // Positions in this table matter: the demo user's joined list below refers to dockings_[0], [4]
  // and [5], which are the entries for 1000, 1003 and 1005.
  const D ds[] = {{1000, 12, 30, true, "卡商阿杰"}, {1001, 0, 0, true, "卡商小林"},  {1002, 0, 5, true, "卡商老王"},
                  {1014, 3, 8, true, "卡商小周"},   {1003, 5, 9, false, "卡商阿杰"}, {1005, 2, 2, false, "卡商小林"},
                  {1010, 8, 20, true, "卡商老王"},  {1018, 4, 11, true, "卡商小周"}};
  for (const D& x : ds)
    dockings_.push_back({code(), x.project, x.merchant, x.available, x.online, x.published, true, {}, {}});
  // Published entries in the shapes merchants' supply and project texts take:
  // supply texts cut short or empty (not listed by the client), a send-SMS
  // project named only by its marker, and an entry without a project id.
  auto odd = [&](const char* c, int project, const char* merchant, std::optional<std::string> name,
                 std::optional<std::string> supply) {
    // These entries carry fixed codes instead of drawn ones, so their codes stay the same across
    // seeds. Where a supply text is given, it replaces the available and online counts in
    // DockingRecord.
    dockings_.push_back({c, project, merchant, 1, 1, true, true, std::move(name), std::move(supply)});
  };
  odd("ZSGK7Q2M4N8P3R5T", 1004, "卡商阿杰", std::nullopt, "可用:0");
  odd("ZSGK9W3X6Y2Z8A4B", 1006, "卡商老王", std::nullopt, "");
  odd("ZSGK5C7D2E9F4G6H", 1016, "卡商小周", "(发送短信)微博验证", "可用:3/在线:7");
  odd("ZSGK3J8K5L2M7N9P", 1012, "卡商小林", "网易邮箱", "可用:9/在线:12");
  dockings_.push_back({code(), 1019, "卡商小林", 6, 6, true, false, {}, {}});
  Account& demo = accounts_["demo001"];
  demo.favourites = {1000, 1003, 1014};
  // Two of the joined codes (positions 4 and 5) belong to unpublished entries, so the demo user
  // lists dockings that PublicDockings never shows, one of them with the paused status.
  demo.joined = {{dockings_[4].code, "正常"}, {dockings_[5].code, "暂停"}, {dockings_[0].code, "正常"}};

  // History: SMS records and recharges of the demo user.
  AddHistoryLocked("demo001", 35);
  // These recharges carry no creation time, so SettleLocked never auto-pays them. Only orders made
  // by CreateOrder can be auto-paid.
  recharges_ = {{"LX20261101000001", "demo001", "50", "1010", "2026-11-01 10:20:30", true},
                {"LX20261115000002", "demo001", "20", "1", "2026-11-15 09:00:12", false},
                {"LX20261120000003", "demo001", "100", "58", "2026-11-20 21:45:03", true}};
}

// Appends count synthetic records for the account. The project cycles through the first 14 by (i *
// 3) % 14, the phone through the pool by (i * 5), and the day spreads over 1 to 28 as 1 + i * 28 /
// count (count 35, i 34 gives day 28). Each record draws six digits from rng_.
void Platform::AddHistoryLocked(const std::string& account, int count) {
  for (int i = 0; i < count; ++i) {
    const ProjectInfo& p = projects_[(i * 3) % 14];
    char t[32];
    std::snprintf(t, sizeof t, "2026-11-%02d %02d:%02d:%02d", 1 + i * 28 / std::max(count, 1), 8 + i % 12,
                  (i * 13) % 60, (i * 29) % 60);
    std::string code;
    for (int k = 0; k < 6; ++k) code += static_cast<char>('0' + rng_() % 10);
    records_.push_back({account, p.id, p.name, numbers_[(i * 5) % numbers_.size()].phone, p.price,
                        "【" + p.keyword + "】您的验证码是" + code + "，5分钟内有效。", t});
  }
}

// A fixed list rather than a read of accounts_, so it still shows the seeded passwords after a
// password change.
std::vector<DemoAccount> Platform::DemoAccounts() const {
  return {{"demo001", "demo123456", "用户"}, {"dev0001", "dev123456", "开发者"}, {"shop001", "shop123456", "商户"}};
}

std::string Platform::NowText() const {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Returns a pointer into accounts_, which stays valid because accounts are added but never erased.
// With needPassword the query must carry a password that matches exactly.
Platform::Account* Platform::Auth(const Query& q, bool needPassword) {
  auto it = accounts_.find(Get(q, "username"));
  if (it == accounts_.end()) return nullptr;
  if (needPassword && (!Has(q, "password") || it->second.info.password != Get(q, "password"))) return nullptr;
  return &it->second;
}

const ProjectInfo* Platform::FindProject(int id) const {
  for (const auto& p : projects_)
    if (p.id == id) return &p;
  return nullptr;
}

Platform::Number* Platform::FindNumber(const std::string& phone) {
  for (auto& n : numbers_)
    if (n.phone == phone) return &n;
  return nullptr;
}

// Due SMS arrive for held numbers whose deliverAt has passed, unless a final status is set.
// Recharges are auto-paid after autoPayMs_: a negative value turns auto-pay off and 0 pays on the
// next settle. Recharges without a creation time are skipped.
void Platform::SettleLocked() {
  auto now = Clock::now();
  for (auto& n : numbers_)
    if (!n.holder.empty() && !n.arrived && n.finalStatus.empty() && n.deliverAt <= now) ArriveLocked(n);
  if (autoPayMs_ >= 0)
    for (auto& r : recharges_)
      if (!r.paid && r.created != Clock::time_point{} && now - r.created >= std::chrono::milliseconds(autoPayMs_))
        PayLocked(r);
}

// Does nothing for an order already paid, so an order is never credited twice. An amount that does
// not parse credits 0 but still marks the order paid.
void Platform::PayLocked(Recharge& r) {
  if (r.paid) return;
  r.paid = true;
  double amount = 0;
  ParseAmount(r.amount, &amount);
  auto it = accounts_.find(r.account);
  if (it != accounts_.end()) it->second.info.balance += amount;
}

// The code has 4 to 6 digits and never starts with 0. The style index and a further value are
// drawn from rng_ and handed to VerificationSms.
std::string Platform::MakeSmsLocked(const ProjectInfo& p) {
  int len = 4 + static_cast<int>(rng_() % 3);
  std::string code;
  for (int i = 0; i < len; ++i) code += static_cast<char>('0' + (i == 0 ? 1 + rng_() % 9 : rng_() % 10));
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto style = static_cast<unsigned>(rng_() % kSmsStyles);
  return VerificationSms(style, p.keyword, code, tm, static_cast<unsigned>(rng_()));
}

void Platform::ArriveLocked(Number& n) {
  const ProjectInfo* p = FindProject(n.projectId);
  ProjectInfo fallback{n.projectId, "未知项目", "0.00", "验证"};
  if (!p) p = &fallback;
  std::string text = n.nextSms.empty() ? MakeSmsLocked(*p) : n.nextSms;
  n.nextSms.clear();
  n.sms = text;  // a text set by the control goes out as it is, separators included
  n.arrived = true;
  auto it = accounts_.find(n.holder);
  if (it != accounts_.end()) it->second.info.balance -= std::strtod(p->price.c_str(), nullptr);
  records_.push_back({n.holder, p->id, p->name, n.phone, p->price, n.sms, NowText()});
}

// Resets the per-take state without charging anything. deliverAt uses the current smsDelayMs_, so
// a later delay change only affects numbers taken after it.
void Platform::TakeLocked(Number& n, Account& a, int projectId) {
  n.holder = a.info.account;
  n.projectId = projectId;
  n.arrived = false;
  n.sms.clear();
  n.finalStatus.clear();
  n.deliverAt = Clock::now() + std::chrono::milliseconds(smsDelayMs_);
}

// Settling first lets every reply see arrivals and payments that are due. A raw reply set for the
// endpoint overrides its handler, even for names with no handler, which otherwise get the argument
// error.
std::string Platform::Handle(const std::string& e, const Query& q, const std::string& payBase) {
  std::lock_guard lock(mutex_);
  SettleLocked();
  if (auto raw = rawReplies_.find(e); raw != rawReplies_.end()) return raw->second;
  if (e == "Login") return Login(q);
  if (e == "ZC") return Register(q);
  if (e == "yzm") return Captcha();
  if (e == "zmm") return Recover(q);
  if (e == "xg_aq") return ChangeSecurity(q);
  if (e == "xg_zl") return ChangeProfile(q);
  if (e == "xg_mm") return ChangePassword(q);
  if (e == "liebiao_xm") return ProjectList(q);
  if (e == "xiangmu_shouchan") return AddFavourite(q);
  if (e == "xiangmu_qxsc") return RemoveFavourite(q);
  if (e == "xiangmu_ysc") return Favourites(q);
  if (e == "yhsqxm") return ApplyProject(q);
  if (e == "yh_zs_lb") return DockingList(q);
  if (e == "yh_zs_jr") return JoinDocking(q);
  if (e == "yh_zs_fhzt") return ToggleDocking(q);
  if (e == "yh_zs_sc") return DeleteDocking(q);
  if (e == "yh_zs_gk_lb") return PublicDockings(q);
  if (e == "Dalance") return BalanceReply(q);
  if (e == "GetPhone") return GetPhone(q);
  if (e == "LetOut") return LetOut(q, false);
  if (e == "Defriend") return LetOut(q, true);
  if (e == "GetMessage") return GetMessage(q);
  if (e == "yh_mx") return SmsRecords(q, false);
  if (e == "yh_mx_s") return SmsRecords(q, true);
  if (e == "cz_mx") return RechargeRecords(q);
  if (e == "tj") return Withdraw(q);
  if (e == "sc") return CreateOrder(q, payBase);
  if (e == "cx") return OrderResult(q);
  return kBadArgs;
}

// ---- accounts ----

std::string Platform::Login(const Query& q) {
  // Presence is checked before Auth, so a missing field gives the argument error rather than the
  // login error. The reply has eleven '|' fields; the date, the IP and the service QQ are fixed.
  if (!Has(q, "username") || !Has(q, "password")) return kBadArgs;
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  const AccountInfo& i = a->info;
  return Money(i.balance) + "|" + Money(i.developerBalance) + "|" + i.account + "|2025-03-01|" + i.securityQuestion +
         "|" + i.contactQq + "|" + i.realName + "|" + i.alipayAccount + "|127.0.0.1|" + kServiceQq + "|" + i.role;
}

// Four characters, or five when rng_() % 4 == 0. The alphabet leaves out I, L, O, i, l, o, 0 and
// 1. Only the 32 newest captchas are kept; older ones are dropped and can no longer register.
std::string Platform::Captcha() {
  static const char alphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";
  int len = (rng_() % 4 == 0) ? 5 : 4;
  std::string c;
  for (int i = 0; i < len; ++i) c += alphabet[rng_() % (sizeof alphabet - 1)];
  captchas_.push_back(c);
  if (captchas_.size() > 32) captchas_.erase(captchas_.begin());
  lastCaptcha_ = c;
  return c;
}

// Checks run in a fixed order: all eight keys are present, the captcha deciphers with
// cipherKeyText_, it is among the retained captchas (and is the newest one when captchaNewestOnly_
// is set), the type is valid, then the field checks. The captcha is consumed only on success, so a
// rejected form can be sent again with the same captcha.
std::string Platform::Register(const Query& q) {
  for (const char* k : {"username", "password", "password1", "QQ", "problem", "Answer", "yzm", "type"})
    if (!Has(q, k)) return kBadArgs;
  const std::optional<std::string> typed = captcha::Decipher(Get(q, "yzm"), cipherKeyText_);
  if (!typed) return "验证码错误";
  auto c = std::find(captchas_.begin(), captchas_.end(), *typed);
  if (c == captchas_.end()) return "验证码错误";
  if (captchaNewestOnly_ && *typed != lastCaptcha_) return "验证码错误";
  const std::string type = Get(q, "type");
  if (type != "用户" && type != "开发者") return "注册类型错误";
  AccountInfo a;
  a.account = Get(q, "username");
  a.password = Get(q, "password");
  a.role = type;
  a.balance = newAccountBalance_;
  a.contactQq = Get(q, "QQ");
  // The question, answer and real name may arrive escaped twice, so one more level of escaping is
  // undone before validation.
  a.securityQuestion = DecodeOnceMore(Get(q, "problem"));
  a.securityAnswer = DecodeOnceMore(Get(q, "Answer"));
  if (type == "开发者") {
    a.realName = DecodeOnceMore(Get(q, "Fullname"));
    a.alipayAccount = Get(q, "account");
  }
  if (!ValidAccountName(a.account)) return "用户名只能是6-16位的字母、数字、@或.";
  if (accounts_.count(a.account)) return "用户名已存在";
  if (a.password.size() < 6 || a.password.size() > 16) return "密码长度必须为6-16位";
  if (a.password != Get(q, "password1")) return "两次输入的密码不一致";
  if (a.contactQq.size() < 5 || !IsDigits(a.contactQq)) return "QQ号码格式错误";
  if (a.securityQuestion.empty() || a.securityAnswer.empty()) return "请填写密保问题和密保答案";
  if (type == "开发者" && (a.realName.empty() || a.alipayAccount.empty())) return "请填写真实姓名和支付宝账号";
  // The account name is not in this list because ValidAccountName already limits its characters.
  for (const std::string* s :
       {&a.password, &a.contactQq, &a.securityQuestion, &a.securityAnswer, &a.realName, &a.alipayAccount})
    if (!Clean(*s)) return "注册信息含有非法字符";
  captchas_.erase(c);
  accounts_[a.account].info = a;
  return "注册成功";
}

std::string Platform::Recover(const Query& q) {
  auto it = accounts_.find(Get(q, "username"));
  if (it == accounts_.end()) return "用户名错误";
  if (Get(q, "w") != it->second.info.securityAnswer) return "密保答案错误";
  return "尊敬的岚汐用户" + it->second.info.account + "：您的登录密码是" + it->second.info.password +
         "，请登录后及时修改密码。";
}

// The old answer must match w. The new question xt may be empty, but the new answer w1 may not.
std::string Platform::ChangeSecurity(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (!Has(q, "w") || !Has(q, "xt") || !Has(q, "w1")) return kBadArgs;
  if (Get(q, "w") != a->info.securityAnswer) return "原密保答案错误，修改失败";
  if (Get(q, "w1").empty()) return "新密保答案不能为空";
  if (!Clean(Get(q, "xt")) || !Clean(Get(q, "w1"))) return "密保信息含有非法字符";
  a->info.securityQuestion = Get(q, "xt");
  a->info.securityAnswer = Get(q, "w1");
  return "安全信息修改成功";
}

std::string Platform::ChangeProfile(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  for (const char* k : {"w", "q", "z", "f"})
    if (!Has(q, k)) return kBadArgs;
  if (Get(q, "w") != a->info.securityAnswer) return "密保答案错误，修改失败";
  if (!Clean(Get(q, "q")) || !Clean(Get(q, "z")) || !Clean(Get(q, "f"))) return "资料含有非法字符";
  a->info.contactQq = Get(q, "q");
  a->info.realName = Get(q, "z");
  a->info.alipayAccount = Get(q, "f");
  return "个人资料修改成功";
}

std::string Platform::ChangePassword(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (!Has(q, "w") || !Has(q, "p")) return kBadArgs;
  if (Get(q, "w") != a->info.securityAnswer) return "密保答案错误，修改失败";
  std::string p = Get(q, "p");
  const size_t length = gbk::ByteLength(p);  // the platform counts GBK bytes, like the client
  // A bad length and illegal characters give the same reply.
  if (length < 6 || length > 16 || !Clean(p)) return "新密码长度必须为6-16位";
  a->info.password = p;
  return "密码修改成功";
}

// ---- projects ----

std::string Platform::ProjectList(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  // ss matches an exact id or a substring of the name or keyword; an empty ss lists every project.
  // The last field marks whether the project is a favourite.
  const std::string ss = Get(q, "ss");
  std::vector<std::string> recs;
  for (const auto& p : projects_) {
    bool match = ss.empty() || std::to_string(p.id) == ss || p.name.find(ss) != std::string::npos ||
                 p.keyword.find(ss) != std::string::npos;
    if (!match) continue;
    bool fav = std::find(a->favourites.begin(), a->favourites.end(), p.id) != a->favourites.end();
    recs.push_back(std::to_string(p.id) + "#c-" + p.name + "#c-" + p.price + "#c-" + p.keyword + "#c-" +
                   (fav ? "1" : "0"));
  }
  std::string out;
  // With no match, the reply is an empty string.
  for (size_t i = 0; i < recs.size(); ++i) out += (i ? "#c+" : "") + recs[i];
  return out;
}

std::string Platform::AddFavourite(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (!Has(q, "id")) return kBadArgs;
  // Only the leading digits count, so "1003abc" names project 1003. More than 9 digits is rejected
  // to keep stoi within int range. A project already in the list is refused.
  std::string id = Get(q, "id");
  std::string digits;
  for (char c : id) {
    if (c < '0' || c > '9') break;
    digits += c;
  }
  const ProjectInfo* p = digits.empty() || digits.size() > 9 ? nullptr : FindProject(std::stoi(digits));
  if (!p) return "收藏失败，项目不存在";
  if (std::find(a->favourites.begin(), a->favourites.end(), p->id) != a->favourites.end())
    return "该项目已在收藏列表中";
  a->favourites.push_back(p->id);
  return "收藏成功";
}

std::string Platform::RemoveFavourite(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  std::string id = Get(q, "id");
  // Here the whole id must be digits, unlike AddFavourite, which reads only the leading digits.
  if (!IsDigits(id) || id.size() > 9) return "取消收藏失败，未收藏该项目";
  auto it = std::find(a->favourites.begin(), a->favourites.end(), std::stoi(id));
  if (it == a->favourites.end()) return "取消收藏失败，未收藏该项目";
  a->favourites.erase(it);
  return "取消收藏成功";
}

// Favourites whose project no longer exists are skipped. The last field is always 1.
std::string Platform::Favourites(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  std::string out;
  for (int id : a->favourites) {
    const ProjectInfo* p = FindProject(id);
    if (!p) continue;
    if (!out.empty()) out += "#c+";
    out += std::to_string(p->id) + "#c-" + p->name + "#c-" + p->price + "#c-" + p->keyword + "#c-1";
  }
  return out;
}

std::string Platform::ApplyProject(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (!Has(q, "xmmc") || !Has(q, "gjz")) return kBadArgs;
  std::string name = Get(q, "xmmc");
  // The 【】 brackets are stripped first, so gjz "【京东】" matches the keyword of project 1001 and the
  // reply names that existing id.
  std::string kw = ReplaceAll(ReplaceAll(Get(q, "gjz"), "【", ""), "】", "");
  if (name.empty()) return "项目名称不能为空";
  if (kw.empty()) return "项目关键字不能为空";
  if (!Clean(name) || !Clean(kw)) return "项目名称含有非法字符";
  for (const auto& p : projects_)
    if (p.keyword == kw) return "项目已存在，项目ID：" + std::to_string(p.id);
  // The balance must be at least 20 but is not charged. The application is only recorded and never
  // enters projects_.
  if (a->info.balance < 20) return "余额小于20不能添加项目";
  applications_.push_back({a->info.account, name, kw});
  return "添加成功";
}

// ---- dockings ----

std::string Platform::DockingRecord(const Docking& d, const std::string& status) const {
  const ProjectInfo* p = FindProject(d.projectId);
  std::string name = p ? p->name : "未知项目";
  std::string price = p ? p->price : "0.00";
  std::string field3 = d.projectText ? *d.projectText
                                     : (d.bracketed ? "[" + std::to_string(d.projectId) + "]" : std::string()) + name +
                                           (IsSendProject(name) ? "(发送短信)" : "");
  std::string supply = d.supplyText ? *d.supplyText
                                    : "可用:" + std::to_string(d.available) + "/在线:" + std::to_string(d.online);
  return status + "#c-" + d.code + "#c-" + field3 + "#c-" + price + "#c-" + d.merchant + "#c-" + supply + "#c-" +
         std::to_string(d.projectId) + "#c-2026-10-01 12:00:00#c-" + (d.published ? "公开对接" : "专属对接");
}

std::string Platform::DockingList(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  std::string out;
  // Records follow the order in which the account joined. A joined code with no docking entry
  // produces no record.
  for (const auto& [code, status] : a->joined) {
    for (const auto& d : dockings_) {
      if (d.code != code) continue;
      if (!out.empty()) out += "#c+";
      out += DockingRecord(d, status);
    }
  }
  return out;
}

std::string Platform::JoinDocking(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (!Has(q, "d")) return kBadArgs;
  std::string code = TrimAscii(Get(q, "d"));
  // Codes of 12 GBK bytes or fewer are rejected before any lookup; for example "ZS" plus ten
  // characters fails.
  if (gbk::ByteLength(code) <= 12) return "对接码格式错误";
  auto d = std::find_if(dockings_.begin(), dockings_.end(), [&](const Docking& x) { return x.code == code; });
  if (d == dockings_.end()) return "对接码不存在";
  for (const auto& j : a->joined)
    if (j.first == code) return "您已加入该对接码，请勿重复加入";
  a->joined.push_back({code, "正常"});
  return "加入对接成功";
}

std::string Platform::ToggleDocking(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (!Has(q, "d")) return kBadArgs;
  for (auto& j : a->joined) {
    if (j.first != Get(q, "d")) continue;
    // Only the normal status "正常" turns into paused; every other status, paused or any text set by
    // SetDockingStatus, goes back to "正常".
    if (j.second == "正常") {
      j.second = "暂停";
      return "暂停对接成功";
    }
    j.second = "正常";
    return "恢复对接成功";
  }
  return "操作失败，您未加入该对接码";
}

std::string Platform::DeleteDocking(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (!Has(q, "d")) return kBadArgs;
  for (auto it = a->joined.begin(); it != a->joined.end(); ++it) {
    if (it->first == Get(q, "d")) {
      a->joined.erase(it);
      return "删除对接成功";
    }
  }
  return "删除失败，您未加入该对接码";
}

std::string Platform::PublicDockings(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  std::string out;
  for (const auto& d : dockings_) {
    if (!d.published) continue;
    if (!out.empty()) out += "#c+";
    out += DockingRecord(d, "正常");
  }
  return out;
}

std::string Platform::BalanceReply(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  return Money(a->info.balance) + "|" + Money(a->info.developerBalance);
}

// ---- numbers and SMS ----

std::string Platform::GetPhone(const Query& q) {
  Account* a = Auth(q);
  if (!a) return std::string("0|") + kBadLogin;
  if (!Has(q, "id")) return std::string("0|") + kBadArgs;
  std::string id = Get(q, "id");
  // The id must be all digits, at most 9 of them. held counts the numbers this account holds now;
  // it feeds the kMaxHeld checks.
  const ProjectInfo* p = IsDigits(id) && id.size() <= 9 ? FindProject(std::stoi(id)) : nullptr;
  if (!p) return "0|项目不存在或已下架";
  const double price = std::strtod(p->price.c_str(), nullptr);
  int held = 0;
  for (const auto& n : numbers_) held += n.holder == a->info.account;

  // Asking for a specific phone: with no loop parameter, a number the caller already holds is
  // taken again after a balance check, which restarts its SMS wait. Otherwise (no loop, or loop=2)
  // the number must be free, not blacklisted by the caller, within the hold limit and affordable.
  // Any other loop value is an argument error, and loop=2 on one's own number is refused.
  if (Has(q, "phone")) {
    const std::string phone = Get(q, "phone");
    Number* n = FindNumber(phone);
    if (!n || n->offline) return "0|该号码不存在或已下线";
    const bool reuse = !Has(q, "loop");
    if (n->holder == a->info.account && reuse) {
      if (a->info.balance < price) return "0|余额不足，请充值后再试";
      TakeLocked(*n, *a, p->id);
      return "1|" + n->phone;
    }
    if (!reuse && Get(q, "loop") != "2") return std::string("0|") + kBadArgs;
    if (n->holder == a->info.account) return "0|该号码已在您的列表中";
    if (!n->holder.empty()) return "0|该号码已被其他用户使用";
    if (blacklist_.count({a->info.account, phone})) return "0|该号码已被您拉黑";
    if (held >= kMaxHeld) return "0|您已获取20个号码，请先释放后再获取";
    if (a->info.balance < price) return "0|余额不足，请充值后再试";
    TakeLocked(*n, *a, p->id);
    return "1|" + n->phone;
  }

  const std::string op = Get(q, "operator"), region = Get(q, "region"), card = Get(q, "card");
  // operator must be empty or 1 to 3 and card empty or 1 to 2; region is compared as exact text.
  if (!(op.empty() || op == "1" || op == "2" || op == "3") || !(card.empty() || card == "1" || card == "2"))
    return std::string("0|") + kBadArgs;
  if (held >= kMaxHeld) return "0|您已获取20个号码，请先释放后再获取";
  if (a->info.balance < price) return "0|余额不足，请充值后再试";
  std::vector<Number*> candidates;
  for (auto& n : numbers_) {
    if (n.offline || !n.holder.empty() || blacklist_.count({a->info.account, n.phone})) continue;
    if (!op.empty() && n.op != op[0] - '0') continue;
    if (!card.empty() && n.card != card[0] - '0') continue;
    if (!region.empty() && n.region != region) continue;
    candidates.push_back(&n);
  }
  if (candidates.empty()) return "0|暂无可用号码，请稍后再试";
  // The random pick draws from rng_, so it changes every later draw.
  Number* n = candidates[rng_() % candidates.size()];
  TakeLocked(*n, *a, p->id);
  return "1|" + n->phone;
}

// id must be present but is not checked. The SMS text is not cleared, so LastSms still returns it
// after a release. The blacklist is keyed by account and phone, so it only stops this account from
// taking the number again.
std::string Platform::LetOut(const Query& q, bool blacklist) {
  const char* verb = blacklist ? "拉黑" : "释放";
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (!Has(q, "id") || !Has(q, "phone")) return kBadArgs;
  Number* n = FindNumber(Get(q, "phone"));
  if (!n || n->holder != a->info.account) return std::string(verb) + "失败，该号码不在您的列表中";
  n->holder.clear();
  n->arrived = false;
  n->finalStatus.clear();
  if (blacklist) blacklist_.insert({a->info.account, n->phone});
  return std::string(verb) + "成功";
}

std::string Platform::GetMessage(const Query& q) {
  const std::string phone = Get(q, "phone");
  Account* a = Auth(q);
  if (!a) return "0|" + phone + "|" + kBadLogin;
  if (!Has(q, "id") || !Has(q, "phone")) return "0|" + phone + "|" + kBadArgs;
  Number* n = FindNumber(phone);
  if (!n || n->holder != a->info.account) return "0|" + phone + "|该号码已释放或不在您的列表中";
  // A final status set by the control wins over an arrived SMS. Every reply echoes the phone as
  // its second field.
  if (!n->finalStatus.empty()) return "0|" + phone + "|" + n->finalStatus;
  if (n->arrived) return "1|" + phone + "|" + n->sms;
  return "0|" + phone + "|还没有收到短信，请稍后再试";
}

// ---- records ----

std::string Platform::SmsRecords(const Query& q, bool search) {
  // Records are gathered newest first. A search matches the project id or the phone exactly. total
  // sums the prices of every match, not just the shown page. Example: 35 matches on page 2 lists
  // the 31st to 35th newest; a page beyond the end lists nothing but still reports the count and
  // total.
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (search && !Has(q, "n")) return kBadArgs;
  const std::string n = Get(q, "n");
  int page = 1;
  if (Has(q, "y")) {
    std::string y = Get(q, "y");
    // More than six digits or any non-digit falls back to page 1.
    page = IsDigits(y) && y.size() < 7 ? std::stoi(y) : 1;
    if (page < 1) page = 1;
  }
  std::vector<const SmsRecord*> mine;
  double total = 0;
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->account != a->info.account) continue;
    if (search && std::to_string(it->projectId) != n && it->phone != n) continue;
    mine.push_back(&*it);
    total += std::strtod(it->price.c_str(), nullptr);
  }
  std::string list;
  for (size_t i = static_cast<size_t>(page - 1) * kRecordsPerPage;
       i < mine.size() && i < static_cast<size_t>(page) * kRecordsPerPage; ++i) {
    const SmsRecord& r = *mine[i];
    if (!list.empty()) list += "#c+";
    list += std::to_string(r.projectId) + "#c-" + r.projectName + "#c-" + r.phone + "#c-" + r.price + "#c-" + r.text +
            "#c-" + r.time;
  }
  return std::to_string(mine.size()) + "|" + Money(total) + "|" + list;
}

std::string Platform::RechargeRecords(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  std::string out;
  for (const auto& r : recharges_) {
    if (r.account != a->info.account) continue;
    if (!out.empty()) out += "|";
    // Records are joined by '|' and their fields by ','; the last field is the paid or unpaid
    // text.
    out += r.orderId + "," + r.amount + "," + r.channel + "," + r.time + "," + (r.paid ? "充值成功" : "未支付");
  }
  return out;
}

std::string Platform::Withdraw(const Query& q) {
  Account* a = Auth(q);
  if (!a) return kBadLogin;
  if (!Has(q, "j")) return kBadArgs;
  // Checks run in order: role, amount, developer balance, Alipay account, once per local calendar
  // day. The amount is deducted at once and stored as the text the caller sent.
  if (a->info.role != "开发者") return "只有开发者账号可以申请提现";
  double amount = 0;
  if (!ParseAmount(Get(q, "j"), &amount) || amount < 50) return "提现金额最低50元起";
  // The small tolerance lets the full balance (for example 320.5) be withdrawn even after
  // rounding.
  if (amount > a->info.developerBalance + 1e-9) return "开发者余额不足，无法提现";
  if (a->info.alipayAccount.empty()) return "请先设置支付宝账号";
  std::string today = NowText().substr(0, 10);
  if (a->lastWithdrawalDay == today) return "每天只能申请一次提现";
  a->lastWithdrawalDay = today;
  a->info.developerBalance -= amount;
  withdrawals_.push_back({a->info.account, Get(q, "j")});
  return "提现申请已提交，处理中，次日中午到账";
}

// ---- payments ----

std::string Platform::CreateOrder(const Query& q, const std::string& payBase) {
  // No password is needed. An unknown or downed channel yields an empty reply. The id is "LX", the
  // local date as yyyymmdd and a six-digit sequence, so the third order of a run ends in "000003".
  auto it = accounts_.find(Get(q, "username"));
  if (it == accounts_.end()) return "用户不存在";
  const std::string channel = Get(q, "channel_id");
  if (channel != "1010" && channel != "1" && channel != "58" && channel != "167") return "";
  if (channelsDown_.count(channel)) return "";
  double amount = 0;
  const std::string j = Get(q, "j");
  if (!ParseAmount(j, &amount) || amount < 20) return "充值金额不能低于20元";
  char id[40];
  std::string day = NowText();
  std::snprintf(id, sizeof id, "LX%s%s%s%06d", day.substr(0, 4).c_str(), day.substr(5, 2).c_str(),
                day.substr(8, 2).c_str(), ++orderSeq_);
  // The order is stored with its creation time before any reply override applies, so a set reply
  // still leaves an order that can be paid or auto-paid.
  recharges_.push_back({id, it->first, j, channel, NowText(), false, Clock::now()});
  if (orderReplySet_) return orderReply_;
  if (channel == "1010") return std::string("weixin://wxpay/bizpayurl?pr=") + id;
  if (channel == "1") return std::string("https://qr.alipay.com/bax0") + id;
  const char* name = channel == "58" ? "支付宝" : "微信";
  return std::string("<div style=\"text-align:center;font-size:18px\"><h3>岚汐短信验证码平台 - ") + name +
         "充值</h3><p>订单号：" + id + "</p><p>充值金额：" + j + "元</p><p><a href=\"http://" + payBase + "/pay/" + id +
         "\">立即支付</a></p></div>";
}

// Only the account's newest order decides the reply.
std::string Platform::OrderResult(const Query& q) {
  const std::string user = Get(q, "username");
  if (!accounts_.count(user)) return "用户不存在";
  for (auto it = recharges_.rbegin(); it != recharges_.rend(); ++it)
    if (it->account == user) return it->paid ? "充值成功" : "未支付";
  return "没有订单";
}

// Returns true for an order already paid as well, without crediting it again.
bool Platform::MarkOrderPaid(const std::string& orderId) {
  std::lock_guard lock(mutex_);
  for (auto& r : recharges_) {
    if (r.orderId != orderId) continue;
    PayLocked(r);
    return true;
  }
  return false;
}

std::vector<OrderInfo> Platform::Orders() const {
  std::lock_guard lock(mutex_);
  // const_cast lets this read-only query settle due arrivals and payments too, so the list shows
  // auto-paid orders.
  const_cast<Platform*>(this)->SettleLocked();
  std::vector<OrderInfo> out;
  for (const auto& r : recharges_) out.push_back({r.orderId, r.account, r.channel, r.amount, r.paid});
  return out;
}

// ---- control ----

void Platform::SetSmsDelayMs(int ms) {
  std::lock_guard lock(mutex_);
  smsDelayMs_ = ms;
}

// Delivers at once, ignoring the delay and any final status. For an SMS that has already arrived
// it still returns true, with no second charge.
bool Platform::DeliverSmsNow(const std::string& phone) {
  std::lock_guard lock(mutex_);
  Number* n = FindNumber(phone);
  if (!n || n->holder.empty()) return false;
  if (!n->arrived) ArriveLocked(*n);
  return true;
}

// Queued for the next arrival only; unknown phones are ignored.
void Platform::SetSmsText(const std::string& phone, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (Number* n = FindNumber(phone)) n->nextSms = text;
}

std::string Platform::LastSms(const std::string& phone) const {
  std::lock_guard lock(mutex_);
  const_cast<Platform*>(this)->SettleLocked();
  for (const auto& n : numbers_)
    if (n.phone == phone) return n.sms;
  return {};
}

// A non-empty status stops further deliveries in SettleLocked and becomes GetMessage's reply; an
// empty one clears it.
void Platform::SetFinalStatus(const std::string& phone, const std::string& status) {
  std::lock_guard lock(mutex_);
  if (Number* n = FindNumber(phone)) n->finalStatus = status;
}

void Platform::SetCaptchaNewestOnly(bool on) {
  std::lock_guard lock(mutex_);
  captchaNewestOnly_ = on;
}

void Platform::SetChannelDown(const std::string& channelId, bool down) {
  std::lock_guard lock(mutex_);
  if (down)
    channelsDown_.insert(channelId);
  else
    channelsDown_.erase(channelId);
}

// Clearing also empties the stored text, so CreateOrder goes back to its channel-based replies.
void Platform::SetOrderReply(const std::string& reply, bool set) {
  std::lock_guard lock(mutex_);
  orderReplySet_ = set;
  orderReply_ = set ? reply : std::string();
}

// An existing account keeps its favourites and joined codes; only its info is replaced.
void Platform::AddAccount(const AccountInfo& account) {
  std::lock_guard lock(mutex_);
  accounts_[account.account].info = account;
}

bool Platform::SetBalance(const std::string& account, double balance) {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(account);
  if (it == accounts_.end()) return false;
  it->second.info.balance = balance;
  return true;
}

bool Platform::HoldNumber(const std::string& account, const std::string& phone, int projectId) {
  // Called before the lock is taken: calling it while holding mutex_ would lock the same mutex
  // twice.
  const std::string region = ProvinceOf(phone);  // takes the lock itself
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(account);
  if (it == accounts_.end() || phone.empty() || !FindProject(projectId)) return false;
  Number* n = FindNumber(phone);
  if (!n) {
    // The pointer from back() is used right away, before anything else is pushed onto numbers_.
    numbers_.push_back(Number{});
    n = &numbers_.back();
    n->phone = phone;
    // A prefix with no known operator is stored as operator 1.
    n->op = std::max(1, OperatorOfNumber(phone));
    n->region = region.empty() ? "未知" : region;
  }
  // A number held by another account is refused; one held by the same account is taken again,
  // which restarts its delay.
  if (!n->holder.empty() && n->holder != account) return false;
  n->offline = false;
  TakeLocked(*n, it->second, projectId);
  return true;
}

double Platform::Balance(const std::string& account) const {
  std::lock_guard lock(mutex_);
  const_cast<Platform*>(this)->SettleLocked();
  auto it = accounts_.find(account);
  // -1 marks an unknown account.
  return it == accounts_.end() ? -1 : it->second.info.balance;
}

bool Platform::SetPassword(const std::string& account, const std::string& password) {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(account);
  if (it == accounts_.end()) return false;
  it->second.info.password = password;
  return true;
}

bool Platform::GetAccount(const std::string& account, AccountInfo* out) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(account);
  if (it == accounts_.end()) return false;
  *out = it->second.info;
  return true;
}

void Platform::AddProject(const ProjectInfo& project) {
  std::lock_guard lock(mutex_);
  for (auto& p : projects_) {
    if (p.id == project.id) {
      p = project;
      return;
    }
  }
  projects_.push_back(project);
}

std::vector<ProjectInfo> Platform::Projects() const {
  std::lock_guard lock(mutex_);
  return projects_;
}

// Only free numbers go offline. A held number stays online and returns to the pool once it is
// released.
void Platform::ClearNumberPool() {
  std::lock_guard lock(mutex_);
  for (auto& n : numbers_)
    if (n.holder.empty()) n.offline = true;
}

// An existing number is updated and brought back online; its holder and SMS state are kept.
void Platform::AddNumber(const std::string& phone, int op, const std::string& region, int card) {
  std::lock_guard lock(mutex_);
  if (Number* n = FindNumber(phone)) {
    n->offline = false;
    n->op = op;
    n->region = region;
    n->card = card;
    return;
  }
  Number n;
  n.phone = phone;
  n.op = op;
  n.region = region;
  n.card = card;
  numbers_.push_back(n);
}

std::vector<std::string> Platform::HeldNumbers(const std::string& account) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& n : numbers_)
    if (n.holder == account) out.push_back(n.phone);
  return out;
}

void Platform::AddDocking(const DockingInfo& docking) {
  std::lock_guard lock(mutex_);
  for (auto& d : dockings_) {
    if (d.code == docking.code) {
      d = docking;
      return;
    }
  }
  dockings_.push_back(docking);
}

// The code must exist among the dockings. An account that has not joined it gets it added with the
// given status.
bool Platform::SetDockingStatus(const std::string& account, const std::string& code, const std::string& status) {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(account);
  if (it == accounts_.end()) return false;
  if (std::none_of(dockings_.begin(), dockings_.end(), [&](const Docking& d) { return d.code == code; })) return false;
  for (auto& j : it->second.joined) {
    if (j.first == code) {
      j.second = status;
      return true;
    }
  }
  it->second.joined.push_back({code, status});
  return true;
}

std::vector<DockingInfo> Platform::Dockings() const {
  std::lock_guard lock(mutex_);
  return dockings_;
}

// nullopt removes the override, so the endpoint's handler answers again.
void Platform::SetRawReply(const std::string& endpoint, std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  if (text)
    rawReplies_[endpoint] = std::move(*text);
  else
    rawReplies_.erase(endpoint);
}

// Replaces only this account's records with count synthetic ones, drawing new codes from rng_.
void Platform::SetSmsRecordCount(const std::string& account, int count) {
  std::lock_guard lock(mutex_);
  records_.erase(
      std::remove_if(records_.begin(), records_.end(), [&](const SmsRecord& r) { return r.account == account; }),
      records_.end());
  AddHistoryLocked(account, count);
}

std::string Platform::LastCaptcha() const {
  std::lock_guard lock(mutex_);
  return lastCaptcha_;
}

std::string Platform::CipherKeyText() const {
  std::lock_guard lock(mutex_);
  return cipherKeyText_;
}

void Platform::SetCipherKeyText(const std::string& keyText) {
  std::lock_guard lock(mutex_);
  cipherKeyText_ = keyText;
}

std::vector<int> Platform::Favourites(const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(account);
  return it == accounts_.end() ? std::vector<int>() : it->second.favourites;
}

std::vector<ApplicationInfo> Platform::Applications() const {
  std::lock_guard lock(mutex_);
  return applications_;
}

std::vector<WithdrawalInfo> Platform::Withdrawals() const {
  std::lock_guard lock(mutex_);
  return withdrawals_;
}

// Accepts only 11 digits starting with '1'. A segment already in the pool returns that number's
// region. Otherwise an unknown prefix gives an empty result, and a known one is hashed so that the
// same seven-digit segment always maps to the same region among the first kMainlandRegions.
std::string Platform::ProvinceOf(const std::string& phone) const {
  if (phone.size() != 11 || !IsDigits(phone) || phone[0] != '1') return {};
  std::lock_guard lock(mutex_);
  const std::string seg = phone.substr(0, 7);
  for (const auto& n : numbers_)
    if (n.phone.compare(0, 7, seg) == 0) return n.region;
  if (OperatorOfPrefix(phone.substr(0, 3)) == 0) return {};
  unsigned h = 2166136261u;
  for (char c : seg) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return kRegions[h % kMainlandRegions];
}

// Strings shorter than three characters give 0, as unknown prefixes do.
int OperatorOfNumber(const std::string& phone) { return phone.size() >= 3 ? OperatorOfPrefix(phone.substr(0, 3)) : 0; }

}  // namespace lanxi::sim
