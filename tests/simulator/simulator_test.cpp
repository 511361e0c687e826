// The simulator over real sockets: one request per endpoint family, the
// registration cipher, the SMS timeline, the request log, the HTTPS segment
// service and the mail sink.
#include "simulator.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <set>
#include <thread>

#include "core/gbk.h"
#include "core/text.h"
#include "net/captcha_cipher.h"

namespace lanxi::sim {
namespace {

// Each test gets a freshly started simulator on its own ports. Requests go over real HTTP through
// the helpers, and state is inspected or changed through the simulator's control methods.
class SimulatorTest : public ::testing::Test {
 protected:
  // The 300 ms SMS delay is what SmsArrivesAfterTheDelayAndIsCharged relies on: a poll made at
  // once finds nothing, and one made after its 450 ms sleep finds the SMS.
  void SetUp() override {
    Options o;
    o.smsDelayMs = 300;
    sim_ = std::make_unique<Simulator>(o);
    ASSERT_TRUE(sim_->Start());
  }

  // Maps a port group name to the port it listens on. "web" is taken from the text after the last
  // ":" of WebHost. Any other name must be in the map, or `at` throws.
  int Port(const std::string& group) {
    PortTable p = sim_->Ports();
    std::map<std::string, std::string> m = {{"account", p.account}, {"project", p.project},   {"docking", p.docking},
                                            {"phone", p.phone},     {"release", p.release},   {"message", p.message},
                                            {"detail", p.detail},   {"withdraw", p.withdraw}, {"pay", p.pay}};
    if (group == "web") return std::stoi(TextRightOfLast(sim_->WebHost(), ":"));
    return std::stoi(m.at(group));
  }

  // GET on a port group; returns the body converted from GBK, or "<failed>".
  std::string Get(const std::string& group, const std::string& target, int* status = nullptr,
                  std::string* rawBody = nullptr) {
    // A short connect timeout and a longer read timeout keep a down service from stalling a test,
    // while still letting delayed replies arrive.
    httplib::Client c("127.0.0.1", Port(group));
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(5, 0);
    auto res = c.Get(target.c_str());
    // A missing response, such as a refused connection or a timeout, yields "<failed>";
    // ServicesGoDownAndComeBack tests for that text.
    if (!res) return "<failed>";
    if (status) *status = res->status;
    if (rawBody) *rawBody = res->body;
    // Replies are GBK on the wire; tests compare the UTF-8 form, and `rawBody` keeps the original
    // bytes.
    return gbk::ToUtf8(res->body);
  }

  // Builds "/<endpoint>/username=demo001&password=demo123456" followed by `rest`, the path shape
  // every endpoint reads its query from.
  std::string Demo(const std::string& endpoint, const std::string& rest = "") {
    return "/" + endpoint + "/username=demo001&password=demo123456" + rest;
  }

  std::unique_ptr<Simulator> sim_;
};

// Each case checks four things: the status is 200, the decoded reply contains the expected text,
// it splits into at least `minFields` pieces, and re-encoding it gives back the raw bytes exactly,
// which shows the reply was valid GBK.
TEST_F(SimulatorTest, EveryEndpointFamilyAnswersInItsShapeAndInGbk) {
  struct Case {
    const char* group;
    std::string target;
    std::string contains;  // expected part of the decoded reply
    size_t minFields;      // minimum count of pieces after splitting at `separator`
    const char* separator;
  };
  const std::string dev = "/username=dev0001&password=dev123456";
  // The cases share one simulator and run in order, so state changes carry forward, such as the
  // password change placed last.
  const std::vector<Case> cases = {
      {"account", Demo("Login"), "|800012345|用户", 11, "|"},
      {"account", "/Login/username=shop001&password=shop123456", "|商户", 11, "|"},
      {"account", "/Login/username=demo001&password=wrong", "账号或密码错误", 1, "|"},
      {"account", "/zmm/username=demo001&w=%E5%B2%9A%E6%B1%90%E5%B0%8F%E5%AD%A6", "demo123456", 1, "|"},
      {"account", "/zmm/username=demo001&w=x", "密保答案错误", 1, "|"},
      {"account", "/zmm/username=nobody1&w=x", "用户名错误", 1, "|"},
      {"account", Demo("xg_zl", "&w=%E5%B2%9A%E6%B1%90%E5%B0%8F%E5%AD%A6&q=123456&z=%E5%BC%A0&f=a@b.c"), "成功", 1,
       "|"},
      {"account", Demo("xg_aq", "&w=%E5%B2%9A%E6%B1%90%E5%B0%8F%E5%AD%A6&xt=&w1=abc"), "成功", 1, "|"},
      {"account", Demo("xg_mm", "&w=wrong&p=newpass1"), "密保答案错误", 1, "|"},
      {"project", Demo("liebiao_xm", "&lx=1&ss="), "1000#c-淘宝#c-0.50#c-淘宝#c-1", 20, "#c+"},
      {"project", Demo("liebiao_xm", "&lx=1&ss=%E6%B7%98%E5%AE%9D"), "1018#c-淘宝特价版", 2, "#c+"},
      {"project", Demo("xiangmu_ysc"), "1014#c-闲鱼发送号码", 3, "#c+"},
      {"project", Demo("xiangmu_shouchan", "&id=1001%23c-%E4%BA%AC%E4%B8%9C%23c-0.40"), "收藏成功", 1, "|"},
      {"project", Demo("xiangmu_qxsc", "&id=1003"), "成功", 1, "|"},
      {"project", Demo("xiangmu_qxsc", "&id=1004"), "失败", 1, "|"},
      {"project", Demo("yhsqxm", "&xmmc=abc&gjz=%E3%80%90%E6%96%B0%E7%AB%99%E3%80%91"), "添加成功", 1, "|"},
      {"project", Demo("yhsqxm", "&xmmc=abc&gjz=%E3%80%90%E6%B7%98%E5%AE%9D%E3%80%91"), "项目已存在", 1, "|"},
      {"docking", Demo("yh_zs_lb"), "#c-可用:", 3, "#c+"},
      {"docking", Demo("yh_zs_gk_lb"), "可用:0/在线:0", 5, "#c+"},
      {"docking", Demo("yh_zs_jr", "&d=SHORT"), "对接码格式错误", 1, "|"},
      {"docking", Demo("yh_zs_jr", "&d=ZSNOTEXISTING000"), "对接码不存在", 1, "|"},
      {"docking", Demo("Dalance"), "100.00|0.00", 2, "|"},
      {"phone", Demo("GetPhone", "&id=999&operator=&region=&card=&loop="), "0|项目不存在", 2, "|"},
      {"phone", Demo("GetPhone", "&id=1000&operator=1&region=&card=2&loop="), "1|165", 2, "|"},
      {"release", Demo("LetOut", "&id=1000&phone=13000000000"), "释放失败", 1, "|"},
      {"message", Demo("GetMessage", "&id=1000&phone=13000000000"), "0|13000000000|", 3, "|"},
      {"detail", Demo("yh_mx"), "35|", 3, "|"},
      {"detail", Demo("yh_mx_s", "&n=1000&y=1"), "3|1.50|1000#c-淘宝", 3, "|"},
      {"detail", Demo("cz_mx"), "LX20261101000001,50,1010,2026-11-01 10:20:30,充值成功", 3, "|"},
      {"withdraw", Demo("tj", "&j=50"), "只有开发者", 1, "|"},
      {"withdraw", "/tj" + dev + "&j=49.9", "最低50元", 1, "|"},
      {"withdraw", "/tj" + dev + "&j=50", "处理中", 1, "|"},
      {"pay", "/sc/username=demo001&channel_id=1010&j=20", "weixin://wxpay/bizpayurl?pr=LX", 1, "|"},
      {"pay", "/sc/username=demo001&channel_id=58&j=20.5", "<a href=\"http://127.0.0.1:", 1, "|"},
      {"pay", "/cx/username=demo001", "未支付", 1, "|"},
      // Last, as it changes the password the other cases use.
      {"account", Demo("xg_mm", "&w=abc&p=newpass1"), "密码修改成功", 1, "|"},
      {"account", "/Login/username=demo001&password=newpass1", "|用户", 11, "|"},
  };
  // Collects every failure with the target in its message instead of stopping at the first one.
  for (const Case& c : cases) {
    std::string raw;
    int status = 0;
    std::string reply = Get(c.group, c.target, &status, &raw);
    EXPECT_EQ(status, 200) << c.target;
    EXPECT_NE(reply.find(c.contains), std::string::npos) << c.target << " replied " << reply;
    EXPECT_GE(SplitText(reply, c.separator).size(), c.minFields) << c.target << " replied " << reply;
    EXPECT_EQ(gbk::FromUtf8(reply), raw) << c.target << ": the reply is not GBK";
  }
  // List records carry the field counts the client requires.
  sim_->SetPassword("demo001", "demo123456");
  // Each docking record must split into more than 8 fields at "#c-".
  for (const auto& r : SplitText(Get("docking", Demo("yh_zs_lb")), "#c+"))
    EXPECT_GT(SplitText(r, "#c-").size(), 8u) << r;
  // The reply is count|...|records, so the third piece holds the page's records, joined by "#c+".
  auto page2 = SplitText(Get("detail", Demo("yh_mx", "&y=2")), "|");
  ASSERT_EQ(page2.size(), 3u);
  EXPECT_EQ(SplitText(page2[2], "#c+").size(), 5u) << "35 records give 5 on the second page of 30";
}

// The catalogue: a few hundred projects, sending ones among them, and names
// whose GBK bytes hold "|" or "\\" as a second byte come back whole.
TEST_F(SimulatorTest, ProjectCatalogueListsHundredsAndKeepsAwkwardNamesWhole) {
  // Keeps the raw GBK bytes, so the awkward names can be found before any decoding.
  std::string raw;
  const std::string all = Get("project", Demo("liebiao_xm", "&lx=1&ss="), nullptr, &raw);
  const auto records = SplitText(all, "#c+");
  EXPECT_GE(records.size(), 300u);
  std::set<std::string> ids;
  int sending = 0;
  for (const auto& r : records) {
    const auto f = SplitText(r, "#c-");
    // Every catalogue record must have exactly five fields; a name split at a stray "|" or "\\"
    // byte would change this count.
    ASSERT_EQ(f.size(), 5u) << r;
    // `insert` returns false on a duplicate, so each id must appear once.
    EXPECT_TRUE(ids.insert(f[0]).second) << "duplicate id " << f[0];
    sending += Contains(f[1], "发送号码");
  }
  EXPECT_GE(sending, 10) << "too few sending projects";
  // Finding the GBK form of this name in the raw reply shows it was sent whole.
  EXPECT_NE(raw.find(gbk::FromUtf8("東方甄選")), std::string::npos);
  // These two checks confirm the chosen characters really produce the awkward bytes; otherwise the
  // test would prove nothing.
  EXPECT_NE(gbk::FromUtf8("東").find('|'), std::string::npos) << "東 should carry a | byte in GBK";
  EXPECT_NE(gbk::FromUtf8("運").find('\\'), std::string::npos) << "運 should carry a backslash byte in GBK";

  struct Case {
    std::string ss;  // already in percent form
    std::string want;  // a record the search must return
  };
  // Each search term is already percent-escaped and is sent as it is; the reply must hold the
  // named record with its "#c-" field borders.
  for (const Case& c : std::vector<Case>{{"%E6%9D%B1", "#c-東方甄選#c-"},
                                         {"%E9%81%8B", "#c-運滿滿#c-"},
                                         {"%E5%8F%91%E9%80%81%E5%8F%B7%E7%A0%81", "#c-運動世界发送号码#c-"}}) {
    const std::string reply = Get("project", Demo("liebiao_xm", "&lx=1&ss=" + c.ss));
    EXPECT_NE(reply.find(c.want), std::string::npos) << c.ss << " gave " << reply;
  }
}

// The seeded favourites of demo001 are fixed, and a new favourite for dev0001 must not change
// them. An unknown account reads as empty rather than failing.
TEST_F(SimulatorTest, FavouritesArePerAccountAndVisibleThroughTheControl) {
  EXPECT_EQ(sim_->Favourites("demo001"), (std::vector<int>{1000, 1003, 1014}));
  EXPECT_TRUE(sim_->Favourites("dev0001").empty());
  // The id parameter carries a whole record, escaped "#c-" separators included, and the reply is
  // compared exactly.
  EXPECT_EQ(Get("project", "/xiangmu_shouchan/username=dev0001&password=dev123456&id=1200%23c-x%23c-0.5"),
            "收藏成功");
  EXPECT_EQ(sim_->Favourites("dev0001"), (std::vector<int>{1200}));
  EXPECT_EQ(sim_->Favourites("demo001"), (std::vector<int>{1000, 1003, 1014})) << "another account's changed";
  EXPECT_TRUE(sim_->Favourites("nobody").empty());
}

// Unknown endpoints and endpoints asked on the wrong port group get 404. Malformed queries still
// get 200 with an error text, and an over-long target gets 414.
TEST_F(SimulatorTest, UnknownEndpointsAndBadInputAreRefusedWithoutHarm) {
  struct Case {
    const char* group;
    std::string target;
    int status;
    std::string contains;
  };
  // An empty `contains` always matches, so for those rows only the status is checked.
  const std::vector<Case> cases = {
      {"account", "/nothing/username=a", 404, ""},
      {"phone", Demo("Login"), 404, ""},  // an endpoint of another port group
      {"account", "/Login", 200, "参数错误"},
      {"account", "/Login/", 200, "参数错误"},
      {"phone", "/GetPhone/username=demo001&password=demo123456", 200, "0|参数错误"},
      {"phone", "/GetPhone/%%%&&&===", 200, "0|账号或密码错误"},
      {"phone", Demo("GetPhone", "&id=1000&operator=9&region=&card=&loop="), 200, "0|参数错误"},
      {"detail", Demo("yh_mx", "&y=abc"), 200, "35|"},
      {"account", "/Login/username=" + std::string(9000, 'a'), 414, ""},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string reply = Get(c.group, c.target, &status);
    // The target is cut to 80 characters so the 9000-byte case does not flood the failure message.
    EXPECT_EQ(status, c.status) << c.target.substr(0, 80);
    EXPECT_NE(reply.find(c.contains), std::string::npos) << c.target.substr(0, 80) << " replied " << reply;
  }
  // A normal login after all the bad requests shows none of them stopped the server.
  EXPECT_NE(Get("account", Demo("Login")).find("|用户"), std::string::npos) << "the server still serves";
}

// The captcha from /yzm must equal LastCaptcha. Registration succeeds only with the captcha
// enciphered under "lxk", and each captcha can be used once. With newest-only on, an older captcha
// fails even when it is unused.
TEST_F(SimulatorTest, RegistrationChecksTheEncipheredCaptcha) {
  std::string captcha = Get("account", "/yzm?");
  EXPECT_EQ(captcha, sim_->LastCaptcha());
  EXPECT_GE(captcha.size(), 4u);
  // problem is escaped twice (%25 is "%"), while Answer and type are escaped once.
  auto reg = [&](const std::string& user, const std::string& yzm) {
    // The cipher value goes in unescaped, "+", "/" and "=" included.
    const std::string& y = yzm;
    return Get("account", "/ZC/username=" + user + "&password=abc123&password1=abc123&QQ=12345" +
                              "&Referee=&problem=%25E4%25BD%25A0%25E5%25A5%25BD&Answer=%E5%A5%BD&yzm=" + y +
                              "&type=%E7%94%A8%E6%88%B7");
  };
  // The wrong cipher key fails without using up the captcha, because the next call with the right
  // key on the same captcha succeeds.
  EXPECT_EQ(reg("newuser1", captcha::Encipher(captcha, "wrg")), "验证码错误");
  EXPECT_EQ(reg("newuser1", captcha::Encipher(captcha, "lxk")), "注册成功");
  EXPECT_EQ(reg("newuser2", captcha::Encipher(captcha, "lxk")), "验证码错误") << "a captcha serves once";
  AccountInfo a;
  // The new account is then readable through the control and can log in with the password it
  // registered.
  ASSERT_TRUE(sim_->GetAccount("newuser1", &a));
  EXPECT_EQ(a.securityQuestion, "你好") << "a value escaped twice is read as text";
  EXPECT_EQ(a.role, "用户");
  EXPECT_NE(Get("account", "/Login/username=newuser1&password=abc123").find("|用户"), std::string::npos);
  // A fresh captcha is needed here because the previous one was used; the clash is then reported
  // on the user name.
  std::string second = Get("account", "/yzm?");
  EXPECT_EQ(reg("demo001", captcha::Encipher(second, "lxk")), "用户名已存在");
  // A server that keeps one captcha per visitor: only the newest counts.
  sim_->SetCaptchaNewestOnly(true);
  // Two captchas fetched in a row must differ, or the newest-only check below could not tell them
  // apart.
  const std::string older = Get("account", "/yzm?"), newer = Get("account", "/yzm?");
  ASSERT_NE(older, newer);
  EXPECT_EQ(reg("newuser3", captcha::Encipher(older, "lxk")), "验证码错误");
  EXPECT_EQ(reg("newuser3", captcha::Encipher(newer, "lxk")), "注册成功");
}

// The SMS arrives only after the delay set in SetUp, and only then is the 0.50 price charged and a
// detail record added (35 becomes 36). Reuse, a final status, blacklisting, low balance and an
// empty pool each have their own reply.
TEST_F(SimulatorTest, SmsArrivesAfterTheDelayAndIsCharged) {
  std::string take = Get("phone", Demo("GetPhone", "&id=1000&operator=&region=&card=&loop="));
  ASSERT_TRUE(StartsWith(take, "1|")) << take;
  // A successful take is "1|<phone>", so the number starts after the first two characters.
  const std::string phone = take.substr(2);
  const std::string poll = Demo("GetMessage", "&id=1000&phone=" + phone);
  EXPECT_NE(Get("message", poll).find("没有收到短信"), std::string::npos);
  EXPECT_EQ(Get("docking", Demo("Dalance")), "100.00|0.00") << "nothing is charged before the SMS";
  // Sleeps 450 ms, which is longer than the 300 ms delay with some margin for scheduling.
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  std::string arrived = Get("message", poll);
  auto f = SplitText(arrived, "|");
  ASSERT_EQ(f.size(), 3u) << arrived;
  EXPECT_EQ(f[0], "1");
  EXPECT_TRUE(Contains(f[2], "【淘宝】")) << arrived;  // the sender's tag, at the start or the end
  EXPECT_EQ(Get("docking", Demo("Dalance")), "99.50|0.00");
  auto records = SplitText(Get("detail", Demo("yh_mx")), "|");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], "36");
  // The new detail record repeats the project, phone, price and the exact SMS text just received.
  EXPECT_TRUE(StartsWith(records[2], "1000#c-淘宝#c-" + phone + "#c-0.50#c-" + f[2] + "#c-")) << records[2];

  // Reuse gives a new SMS; a final status replaces the reply.
  sim_->SetSmsText(phone, "【淘宝】12月1日验证码：556677");
  // Passing `phone` asks for the same number again, here under project 1003, and the reply returns
  // it.
  EXPECT_EQ(Get("phone", Demo("GetPhone", "&id=1003&phone=" + phone)), "1|" + phone);
  // Delivers at once instead of waiting for the delay.
  EXPECT_TRUE(sim_->DeliverSmsNow(phone));
  EXPECT_EQ(Get("message", poll), "1|" + phone + "|【淘宝】12月1日验证码：556677");
  sim_->SetFinalStatus(phone, "已停止获取原因：号码已下线");
  EXPECT_EQ(Get("message", poll), "0|" + phone + "|已停止获取原因：号码已下线");

  // Blacklisting frees the number and keeps this user from taking it again.
  EXPECT_EQ(Get("release", Demo("Defriend", "&id=1000&phone=" + phone)), "拉黑成功");
  EXPECT_TRUE(sim_->HeldNumbers("demo001").empty());
  // After blacklisting, this user cannot take the number again, even with loop=2.
  EXPECT_EQ(Get("phone", Demo("GetPhone", "&id=1000&phone=" + phone + "&loop=2")), "0|该号码已被您拉黑");
  EXPECT_NE(Get("message", poll).find("0|" + phone + "|"), std::string::npos);

  // 0.2 is below the 0.50 price of project 1000, so the take is refused. The balance is then
  // raised so that only the empty pool can cause the next refusal.
  sim_->SetBalance("demo001", 0.2);
  EXPECT_EQ(Get("phone", Demo("GetPhone", "&id=1000&operator=&region=&card=&loop=")), "0|余额不足，请充值后再试");
  sim_->SetBalance("demo001", 50);
  sim_->ClearNumberPool();
  EXPECT_EQ(Get("phone", Demo("GetPhone", "&id=1000&operator=&region=&card=&loop=")), "0|暂无可用号码，请稍后再试");
}

// The demo gives a new platform the numbers an earlier run kept: held again,
// they get an SMS and can be released; nobody else's number is taken over.
TEST_F(SimulatorTest, KeptNumbersAreHeldAgain) {
  // HoldNumber accepts a number outside the pool. It fails for an unknown account, an unknown
  // project, or a number another account holds. Once released, the number can be held by another
  // account.
  const std::string kept = "13912345678";  // not in the seeded pool
  ASSERT_TRUE(sim_->HoldNumber("demo001", kept, 1001));
  EXPECT_EQ(sim_->HeldNumbers("demo001"), std::vector<std::string>{kept});
  const std::string poll = Demo("GetMessage", "&id=1001&phone=" + kept);
  EXPECT_NE(Get("message", poll).find("没有收到短信"), std::string::npos);
  ASSERT_TRUE(sim_->DeliverSmsNow(kept));
  EXPECT_TRUE(StartsWith(Get("message", poll), "1|" + kept + "|")) << Get("message", poll);
  // Releasing here is what lets dev0001 hold the same number below.
  EXPECT_EQ(Get("release", Demo("LetOut", "&id=1001&phone=" + kept)), "释放成功");

  EXPECT_FALSE(sim_->HoldNumber("nobody", kept, 1001));
  EXPECT_FALSE(sim_->HoldNumber("demo001", kept, 42)) << "no such project";
  ASSERT_TRUE(sim_->HoldNumber("dev0001", kept, 1001));
  EXPECT_FALSE(sim_->HoldNumber("demo001", kept, 1001)) << "another account holds it";
}

// The log records each request in arrival order, with its group, endpoint, decoded query, path as
// sent and raw request text. Queries escaped as UTF-8 and as GBK decode to the same value.
TEST_F(SimulatorTest, RequestLogKeepsEveryRequestDecodedInOrder) {
  Get("phone", Demo("GetPhone", "&id=1000&operator=&region=%E5%B9%BF%E4%B8%9C&card=&loop="));
  Get("phone", Demo("GetPhone", "&id=1000&operator=&region=%B9%E3%B6%AB&card=1&loop="));  // GBK escapes
  Get("account", "/yzm?");
  Get("web", "/ys.txt");
  // Exactly four entries means the log records nothing apart from these requests.
  auto log = sim_->RequestLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].group, "phone");
  EXPECT_EQ(log[0].endpoint, "GetPhone");
  EXPECT_EQ(log[0].query.at("region"), "广东");
  EXPECT_EQ(log[0].query.at("loop"), "");
  // `path` keeps the escapes as sent, while `query` holds the decoded values.
  EXPECT_EQ(log[0].path, Demo("GetPhone", "&id=1000&operator=&region=%E5%B9%BF%E4%B8%9C&card=&loop="));
  EXPECT_EQ(log[1].query.at("region"), "广东");
  EXPECT_EQ(log[2].endpoint, "yzm");
  // "/yzm?" has an empty query string, so there are no parameters.
  EXPECT_TRUE(log[2].query.empty());
  EXPECT_EQ(log[3].group, "web");
  EXPECT_EQ(log[3].endpoint, "ys.txt");
  EXPECT_NE(log[3].raw.find("GET /ys.txt HTTP/1.1"), std::string::npos) << log[3].raw;
  sim_->ClearRequestLog();
  EXPECT_TRUE(sim_->RequestLog().empty());
}

// A downed group refuses connections while the other groups keep answering, and turning it back on
// restores it. A service delay lengthens each reply by at least that long.
TEST_F(SimulatorTest, ServicesGoDownAndComeBack) {
  sim_->SetServiceDown("account", true);
  EXPECT_EQ(Get("account", Demo("Login")), "<failed>");
  EXPECT_NE(Get("docking", Demo("Dalance")), "<failed>") << "other groups keep running";
  sim_->SetServiceDown("account", false);
  EXPECT_NE(Get("account", Demo("Login")).find("|用户"), std::string::npos);
  sim_->SetServiceDelayMs("detail", 300);
  auto start = std::chrono::steady_clock::now();
  Get("detail", Demo("cz_mx"));
  // Expects 290 ms rather than 300 to leave a little slack for clock granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
}

// Version text, the four pictures, the update package and the docs page are served from the web
// port. The pictures are checked by their JPEG start and end markers, and the package by the zip
// local-header signature. An unknown file gets 404.
TEST_F(SimulatorTest, WebHostServesVersionPicturesPackageAndPages) {
  sim_->SetVersionText("6.7");
  EXPECT_EQ(TextRightOfLast(Get("web", "/ys.txt"), "版本号:"), "6.7");
  for (const char* p : {"/syrp.jpg", "/syrp1.jpg", "/syrp2.jpg", "/syrp3.jpg"}) {
    std::string raw;
    Get("web", p, nullptr, &raw);
    ASSERT_GT(raw.size(), 100u) << p;
    EXPECT_EQ(raw.substr(0, 3), "\xFF\xD8\xFF") << p;
    EXPECT_EQ(raw.substr(raw.size() - 2), "\xFF\xD9") << p;
  }
  std::string zip;
  Get("web", "/%E5%B2%9A%E6%B1%90%E5%AE%A2%E6%88%B7%E7%AB%AF.zip", nullptr, &zip);
  EXPECT_EQ(zip.substr(0, 4), "PK\x03\x04");
  // The served package equals UpdatePackage; SetUpdatePackage replaces it byte for byte.
  EXPECT_EQ(zip, sim_->UpdatePackage());  // with the version entry "6.7"
  EXPECT_NE(zip.find("VERSION"), std::string::npos);
  sim_->SetUpdatePackage("PKother");
  Get("web", "/%E5%B2%9A%E6%B1%90%E5%AE%A2%E6%88%B7%E7%AB%AF.zip", nullptr, &zip);
  EXPECT_EQ(zip, "PKother");
  EXPECT_NE(Get("web", "/api.html").find("开发者文档"), std::string::npos);
  int status = 0;
  Get("web", "/missing.txt", &status);
  EXPECT_EQ(status, 404);
}

// The HTTPS segment service is reached with certificate checks on and the simulator's CA file as
// the only trust root, so each successful request shows the chain verified. A number taken with a
// region reports that province. A number with no province is echoed without a province field.
TEST_F(SimulatorTest, SegmentServiceAnswersOverHttpsWithTheSimulatorsCa) {
  const std::string host = sim_->SegmentHost();
  httplib::SSLClient c("127.0.0.1", std::stoi(TextRightOfLast(host, ":")));
  c.set_ca_cert_path(sim_->CaFile().c_str());
  c.enable_server_certificate_verification(true);
  // Takes a number with a region given, so its segment lookup has a known province to match.
  std::string take = Get("phone", Demo("GetPhone", "&id=1000&operator=&region=%E8%A5%BF%E8%97%8F&card=&loop="));
  ASSERT_TRUE(StartsWith(take, "1|")) << take;
  struct Case {
    std::string tel, contains;
  };
  // Covers three kinds of number: one just taken, a fixed number whose province comes from the
  // control, and one too short to have a province.
  for (const Case& k : std::vector<Case>{{take.substr(2), "province:'西藏',"},
                                         {"13800138000", "province:'" + sim_->ProvinceOf("13800138000") + "',"},
                                         {"12345", "telString:'12345'"}}) {
    auto res = c.Get(("/cc/json/mobile_tel_segment.htm?tel=" + k.tel).c_str());
    ASSERT_TRUE(res) << "TLS with the simulator's CA failed for " << k.tel;
    std::string body = gbk::ToUtf8(res->body);
    EXPECT_NE(body.find(k.contains), std::string::npos) << body;
  }
  EXPECT_FALSE(sim_->ProvinceOf("13800138000").empty());
  EXPECT_TRUE(sim_->ProvinceOf("12345").empty());
  auto res = c.Get("/cc/json/mobile_tel_segment.htm?tel=12345");
  ASSERT_TRUE(res);
  EXPECT_EQ(gbk::ToUtf8(res->body).find("province:"), std::string::npos);
}

// libcurl read callback: copies at most size * n bytes from the front of the string, then drops
// them. Once the string is empty it returns 0, which ends the upload.
size_t ReadPayload(char* buffer, size_t size, size_t n, void* user) {
  auto* s = static_cast<std::string*>(user);
  size_t len = std::min(size * n, s->size());
  std::memcpy(buffer, s->data(), len);
  s->erase(0, len);
  return len;
}

// The mail sink takes mail only after STARTTLS and a login with the configured password. Failed
// attempts store nothing. A stored mail has its sender, recipients, decoded subject, GBK body
// turned to UTF-8, TLS flag and login user.
TEST_F(SimulatorTest, MailSinkTakesMailOverStartTlsWithLogin) {
  sim_->SetMailLogin("sender@example.com", "abcdefghijklmnop");
  // `payload` is taken by value, so each send consumes its own copy and `message` stays whole for
  // the next call.
  auto send = [&](const std::string& password, std::string payload, long useSsl = CURLUSESSL_ALL) {
    CURL* curl = curl_easy_init();
    std::string url = "smtp://127.0.0.1:" + std::to_string(sim_->SmtpPort());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, useSsl);
    curl_easy_setopt(curl, CURLOPT_CAINFO, sim_->CaFile().c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, "sender@example.com");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<sender@example.com>");
    // The recipient list must stay alive until curl_easy_perform returns, and is freed only after
    // it.
    curl_slist* rcpt = curl_slist_append(nullptr, "<user@example.com>");
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &payload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    return rc;
  };
  // The line starting with "." is dot-stuffed on the wire by libcurl, and the sink must remove the
  // extra dot.
  const std::string gbkBody = gbk::FromUtf8("用户名：demo001\r\n项目名称：新站\r\n.短信内容：【新站】1234");
  std::string message =
      "From: <sender@example.com>\r\nTo: <user@example.com>\r\n"
      "Subject: =?GBK?B?yerH68/uxL8=?=\r\nContent-Type: text/plain; charset=GBK\r\n"
      "Content-Transfer-Encoding: 8bit\r\n\r\n" +
      gbkBody + "\r\n";
  // A wrong password is refused at login.
  EXPECT_EQ(send("wrong-password", message), CURLE_LOGIN_DENIED);
  // Without TLS the login is not accepted, so the send fails.
  EXPECT_NE(send("abcdefghijklmnop", message, CURLUSESSL_NONE), CURLE_OK) << "no login without STARTTLS";
  EXPECT_TRUE(sim_->Mails().empty());
  ASSERT_EQ(send("abcdefghijklmnop", message), CURLE_OK);
  auto mails = sim_->Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].from, "sender@example.com");
  ASSERT_EQ(mails[0].to.size(), 1u);
  EXPECT_EQ(mails[0].to[0], "user@example.com");
  EXPECT_EQ(mails[0].subject, "申请项目");
  EXPECT_EQ(mails[0].body, "用户名：demo001\r\n项目名称：新站\r\n.短信内容：【新站】1234") << "dot-stuffing undone";
  EXPECT_TRUE(mails[0].tls);
  EXPECT_EQ(mails[0].user, "sender@example.com");
}

// Four threads, each with its own account, take 5 numbers each and then make one detail request.
// That gives 20 takes, all expected to succeed and to differ, and 24 logged requests.
TEST_F(SimulatorTest, ParallelTakesNeverShareANumber) {
  for (int i = 0; i < 4; ++i) {
    AccountInfo a;
    a.account = "worker" + std::to_string(i) + "x";
    a.password = "secret123";
    sim_->AddAccount(a);
  }
  std::mutex m;
  std::vector<std::string> taken;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // `i` is captured by value because the loop variable changes before the threads run;
    // everything else is shared by reference.
    threads.emplace_back([&, i] {
      const std::string cred = "/username=worker" + std::to_string(i) + "x&password=secret123";
      for (int k = 0; k < 5; ++k) {
        std::string r = Get("phone", "/GetPhone" + cred + "&id=1001&operator=&region=&card=&loop=");
        if (!StartsWith(r, "1|")) {
          ++failures;
          continue;
        }
        // `taken` is shared between threads, so each push happens under the mutex.
        std::lock_guard lock(m);
        taken.push_back(r.substr(2));
      }
      Get("detail", "/yh_mx" + cred);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(taken.size(), 20u);
  EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(), taken.size()) << "a number went out twice";
  EXPECT_EQ(sim_->RequestLog().size(), 24u);
}

// Uses the second seeded docking. Joining twice gives a repeat refusal, the status endpoint
// toggles between pause and resume, and deleting twice fails the second time. The status set
// through the control then shows in the list.
TEST_F(SimulatorTest, DockingEntriesAreJoinedPausedAndDeleted) {
  auto dockings = sim_->Dockings();
  ASSERT_GT(dockings.size(), 1u);
  const std::string code = dockings[1].code;
  const std::string d = "&d=" + code;
  struct Step {
    const char* endpoint;
    std::string expected;
  };
  // The steps depend on each other, so their order matters: each reply depends on what the step
  // before it left.
  for (const Step& s : std::vector<Step>{{"yh_zs_jr", "加入对接成功"},
                                         {"yh_zs_jr", "您已加入该对接码，请勿重复加入"},
                                         {"yh_zs_fhzt", "暂停对接成功"},
                                         {"yh_zs_fhzt", "恢复对接成功"},
                                         {"yh_zs_sc", "删除对接成功"},
                                         {"yh_zs_sc", "删除失败，您未加入该对接码"}})
    EXPECT_EQ(Get("docking", Demo(s.endpoint, d)), s.expected) << s.endpoint;
  ASSERT_TRUE(sim_->SetDockingStatus("demo001", code, "维护中"));
  std::string list = Get("docking", Demo("yh_zs_lb"));
  EXPECT_NE(list.find("维护中#c-" + code + "#c-[1001]京东#c-0.40#c-"), std::string::npos) << list;
  // The last seeded docking is listed with the bare project text, with no "[id]" prefix.
  EXPECT_NE(Get("docking", Demo("yh_zs_gk_lb")).find("正常#c-" + dockings.back().code + "#c-知乎#c-"),
            std::string::npos)
      << "an entry without a bracketed id";
}

// Seeded public dockings include odd supply and project texts, such as empty, partial or
// parenthesised ones. A docking added with its own texts is listed with them, and its code full of
// URL-special characters joins when sent percent-escaped.
TEST_F(SimulatorTest, PublicDockingsCarryOddSupplyAndProjectTexts) {
  const std::string list = Get("docking", Demo("yh_zs_gk_lb"));
  for (const char* part : {"#c-可用:0/在线:0#c-", "#c-可用:0#c-", "#c-卡商老王#c-#c-", "#c-(发送短信)微博验证#c-",
                           "#c-[1014]闲鱼发送号码(发送短信)#c-", "#c-网易邮箱#c-", "#c-知乎#c-"})
    EXPECT_NE(list.find(part), std::string::npos) << part << " missing in " << list;

  // A docking added with its own texts is listed with them, and joined by its code.
  DockingInfo d;
  d.code = "A&B #/岚汐 对接码";
  d.projectId = 1000;
  d.published = true;
  d.projectText = "自定义项目";
  d.supplyText = "可用:0/在线:";
  sim_->AddDocking(d);
  EXPECT_NE(Get("docking", Demo("yh_zs_gk_lb")).find("#c-自定义项目#c-0.50#c-卡商#c-可用:0/在线:#c-"),
            std::string::npos);
  EXPECT_EQ(Get("docking", Demo("yh_zs_jr", "&d=A%26B%20%23%2F%E5%B2%9A%E6%B1%90%20%E5%AF%B9%E6%8E%A5%E7%A0%81")),
            "加入对接成功");
}

// A raw reply replaces the endpoint's answer whatever the credentials. It affects no other
// endpoint, std::nullopt clears it, and an empty string is a reply in its own right. Reset clears
// it as well.
TEST_F(SimulatorTest, RawRepliesReplaceAnEndpointsReplyUntilCleared) {
  sim_->SetRawReply("yh_zs_gk_lb", "a#c-b");
  EXPECT_EQ(Get("docking", Demo("yh_zs_gk_lb")), "a#c-b");
  EXPECT_EQ(Get("docking", "/yh_zs_gk_lb/username=nobody"), "a#c-b");
  EXPECT_NE(Get("docking", Demo("yh_zs_lb")), "a#c-b") << "other endpoints keep their replies";
  sim_->SetRawReply("yh_zs_gk_lb", std::nullopt);
  EXPECT_NE(Get("docking", Demo("yh_zs_gk_lb")).find("#c+"), std::string::npos);
  sim_->SetRawReply("yh_zs_gk_lb", "");
  EXPECT_EQ(Get("docking", Demo("yh_zs_gk_lb")), "");
  sim_->Reset();
  EXPECT_NE(Get("docking", Demo("yh_zs_gk_lb")), "");
}

// Tracks the most requests a group served at the same time. Sequential calls give 1. Two threads
// held 400 ms in the server give 2. Other groups stay at 0, and ClearRequestLog resets the count.
TEST_F(SimulatorTest, MostInFlightCountsRequestsServedAtOnce) {
  EXPECT_EQ(sim_->MostInFlight("docking"), 0);
  Get("docking", Demo("yh_zs_lb"));
  Get("docking", Demo("yh_zs_lb"));
  EXPECT_EQ(sim_->MostInFlight("docking"), 1) << "one after the other";
  sim_->SetServiceDelayMs("docking", 400);
  // Each thread makes its own client and connection, so the two requests can reach the server
  // together.
  std::thread a([&] { Get("docking", Demo("yh_zs_lb")); });
  std::thread b([&] { Get("docking", Demo("yh_zs_lb")); });
  a.join();
  b.join();
  // Both waited 400 ms inside the server; they overlap unless the server ran them one by one.
  EXPECT_EQ(sim_->MostInFlight("docking"), 2);
  EXPECT_EQ(sim_->MostInFlight("project"), 0);
  sim_->ClearRequestLog();
  EXPECT_EQ(sim_->MostInFlight("docking"), 0);
}

// An Alipay order is paid through MarkOrderPaid: 30 on top of the seeded 100 gives 130. A
// page-link order is paid by following its link. A channel in maintenance answers with an empty
// body. A simulator with autoPayMs 0 marks orders paid on its own.
TEST_F(SimulatorTest, OrdersArePaidThroughTheControlOrThePageLink) {
  std::string qr = Get("pay", "/sc/username=demo001&channel_id=1&j=30");
  ASSERT_TRUE(StartsWith(qr, "https://qr.alipay.com/")) << qr;
  auto orders = sim_->Orders();
  ASSERT_FALSE(orders.empty());
  const std::string id = orders.back().orderId;
  EXPECT_EQ(Get("pay", "/cx/username=demo001"), "未支付");
  EXPECT_TRUE(sim_->MarkOrderPaid(id));
  EXPECT_EQ(Get("pay", "/cx/username=demo001"), "充值成功");
  EXPECT_DOUBLE_EQ(sim_->Balance("demo001"), 130.0);
  EXPECT_FALSE(sim_->MarkOrderPaid("LXNOPE"));

  std::string page = Get("pay", "/sc/username=demo001&channel_id=167&j=20");
  // Extracts the pay-port path from the page's href, the text after host and port up to the
  // closing quote.
  std::string link = TextBetween(page, "href=\"http://" + sim_->ApiHost() + ":" + sim_->Ports().pay, "\"");
  ASSERT_FALSE(link.empty()) << page;
  EXPECT_NE(Get("pay", link).find("支付成功"), std::string::npos);
  EXPECT_EQ(Get("pay", "/cx/username=demo001"), "充值成功");

  sim_->SetChannelDown("1010", true);
  // Starts as "x", so an empty result shows the body really was empty and not left unset.
  std::string raw = "x";
  Get("pay", "/sc/username=demo001&channel_id=1010&j=20", nullptr, &raw);
  EXPECT_EQ(raw, "") << "a channel under maintenance answers with empty text";

  // Runs a second simulator with its own ports, so the fixture's orders are not affected.
  Options o;
  o.autoPayMs = 0;
  Simulator selfPaying(o);
  ASSERT_TRUE(selfPaying.Start());
  httplib::Client c("127.0.0.1", std::stoi(selfPaying.Ports().pay));
  ASSERT_TRUE(c.Get("/sc/username=demo001&channel_id=1010&j=20"));
  auto r = c.Get("/cx/username=demo001");
  ASSERT_TRUE(r);
  EXPECT_EQ(gbk::ToUtf8(r->body), "充值成功") << "orders pay themselves when told to";
}

// Two simulators start on different ports, and message and withdraw have their own listeners.
// Reset restores the seeded balance and brings downed services back, and after Stop no request
// gets an answer.
TEST(SimulatorLifecycle, StartsOnFreshPortsAndResets) {
  Simulator a, b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  EXPECT_NE(a.Ports().account, b.Ports().account);
  EXPECT_NE(a.Ports().message, a.Ports().withdraw) << "message and withdraw are separate listeners";
  a.SetBalance("demo001", 1);
  a.Reset();
  EXPECT_DOUBLE_EQ(a.Balance("demo001"), 100.0);
  a.SetServiceDown("phone", true);
  a.Reset();
  httplib::Client c("127.0.0.1", std::stoi(a.Ports().phone));
  EXPECT_TRUE(c.Get("/GetPhone/username=demo001")) << "Reset brings a service back";
  a.Stop();
  b.Stop();
  EXPECT_FALSE(a.Running());
  EXPECT_FALSE(c.Get("/GetPhone/username=demo001")) << "stopped";
}

}  // namespace
}  // namespace lanxi::sim
