// URL building from the endpoint index, value escaping and the reply readers.
#include <gtest/gtest.h>

#include <set>

#include "core/timing.h"
#include "protocol/endpoints.h"
#include "protocol/replies.h"

using namespace lanxi;
using namespace lanxi::protocol;

namespace {

// Every case below expects host h. Only the withdraw port is overridden here. The tj case at port
// 9 therefore shows that this endpoint reads the withdraw base, while the other endpoints keep the
// ports seen in the expected URLs.
ServerBases Bases() {
  PortTable p;
  p.withdraw = "9";  // MessageBase and WithdrawBase must not be confused
  return MakeServerBases("h", p);
}

// One table row: the endpoint, the form that selects among an endpoint's URL shapes (0 where it
// has one shape), the positional values in order, and the exact URL expected.
struct UrlCase {
  Api api;
  int form;
  std::vector<UrlValue> values;
  std::string expected;
};

}  // namespace

// Every URL is built for account u1 with password p1. Some things the rows pin down: zmm, sc and
// cx carry no password, yzm takes neither account nor password, and ZC inserts an empty Referee=
// that no value fills. Values flagged true are passed through as already percent-encoded. GetPhone
// kTakeNamed appends loop=2 itself, while kTakeBatch takes loop as its fifth value.
TEST(EndpointIndex, EveryEndpointAndFormBuildsItsUrl) {
  const std::string a = "u1", p = "p1";
  const std::vector<UrlCase> cases = {
      {Api::Login, 0, {}, "http://h:82/Login/username=u1&password=p1"},
      {Api::ZC, form::kRegisterUser, {"pw", "123", {"%E9%97%AE", true}, {"%E7%AD%94", true}, "b6+/=", "用户"},
       "http://h:82/ZC/username=u1&password=p1&password1=pw&QQ=123&Referee=&problem=%E9%97%AE&Answer=%E7%AD%94&yzm=b6%2B%2F%3D"
       "&type=%E7%94%A8%E6%88%B7"},
      {Api::ZC, form::kRegisterDeveloper, {"pw", "1", {"%E5%90%8D", true}, "ali", "q", "a", "y", "t"},
       "http://h:82/ZC/username=u1&password=p1&password1=pw&QQ=1&Fullname=%E5%90%8D&account=ali&Referee=&problem=q"
       "&Answer=a&yzm=y&type=t"},
      {Api::yzm, 0, {}, "http://h:82/yzm?"},
      {Api::zmm, 0, {"ans"}, "http://h:82/zmm/username=u1&w=ans"},
      {Api::xg_aq, 0, {"1", "2", "3"}, "http://h:82/xg_aq/username=u1&password=p1&w=1&xt=2&w1=3"},
      {Api::xg_zl, 0, {"1", "2", "3", "4"}, "http://h:82/xg_zl/username=u1&password=p1&w=1&q=2&z=3&f=4"},
      {Api::xg_mm, 0, {"1", "2"}, "http://h:82/xg_mm/username=u1&password=p1&w=1&p=2"},
      {Api::liebiao_xm, 0, {"微信"}, "http://h:83/liebiao_xm/username=u1&password=p1&lx=1&ss=%E5%BE%AE%E4%BF%A1"},
      {Api::xiangmu_shouchan, 0, {"1001#c-名#c-0.5"},
       "http://h:83/xiangmu_shouchan/username=u1&password=p1&id=1001%23c-%E5%90%8D%23c-0.5"},
      {Api::xiangmu_qxsc, 0, {"1001"}, "http://h:83/xiangmu_qxsc/username=u1&password=p1&id=1001"},
      {Api::xiangmu_ysc, 0, {}, "http://h:83/xiangmu_ysc/username=u1&password=p1"},
      {Api::yhsqxm, 0, {"n", "【k】"}, "http://h:83/yhsqxm/username=u1&password=p1&xmmc=n&gjz=%E3%80%90k%E3%80%91"},
      {Api::yh_zs_lb, 0, {}, "http://h:85/yh_zs_lb/username=u1&password=p1"},
      {Api::yh_zs_jr, 0, {"c"}, "http://h:85/yh_zs_jr/username=u1&password=p1&d=c"},
      {Api::yh_zs_fhzt, 0, {"c"}, "http://h:85/yh_zs_fhzt/username=u1&password=p1&d=c"},
      {Api::yh_zs_sc, 0, {"c"}, "http://h:85/yh_zs_sc/username=u1&password=p1&d=c"},
      {Api::yh_zs_gk_lb, 0, {}, "http://h:85/yh_zs_gk_lb/username=u1&password=p1"},
      {Api::Dalance, 0, {}, "http://h:85/Dalance/username=u1&password=p1"},
      {Api::GetPhone, form::kTakeBatch, {"1001", "移动", "", "0", "1"},
       "http://h:81/GetPhone/username=u1&password=p1&id=1001&operator=%E7%A7%BB%E5%8A%A8&region=&card=0&loop=1"},
      {Api::GetPhone, form::kTakeNamed, {"1001", "13800000000"},
       "http://h:81/GetPhone/username=u1&password=p1&id=1001&phone=13800000000&loop=2"},
      {Api::GetPhone, form::kTakeReuse, {"1001", "138"}, "http://h:81/GetPhone/username=u1&password=p1&id=1001&phone=138"},
      {Api::LetOut, 0, {"1", "2"}, "http://h:107/LetOut/username=u1&password=p1&id=1&phone=2"},
      {Api::Defriend, 0, {"1", "2"}, "http://h:107/Defriend/username=u1&password=p1&id=1&phone=2"},
      {Api::GetMessage, 0, {"1", "2"}, "http://h:38123/GetMessage/username=u1&password=p1&id=1&phone=2"},
      {Api::yh_mx, form::kDetailFirst, {}, "http://h:130/yh_mx/username=u1&password=p1"},
      {Api::yh_mx, form::kDetailPage, {"2"}, "http://h:130/yh_mx/username=u1&password=p1&y=2"},
      {Api::yh_mx_s, form::kDetailSearch, {"1001"}, "http://h:130/yh_mx_s/username=u1&password=p1&n=1001"},
      {Api::yh_mx_s, form::kDetailSearchPage, {"1001", "3"}, "http://h:130/yh_mx_s/username=u1&password=p1&n=1001&y=3"},
      {Api::cz_mx, 0, {}, "http://h:130/cz_mx/username=u1&password=p1"},
      {Api::tj, 0, {"10"}, "http://h:9/tj/username=u1&password=p1&j=10"},
      {Api::sc, 0, {"1010", "10"}, "http://h:16899/sc/username=u1&channel_id=1010&j=10"},
      {Api::cx, 0, {}, "http://h:16899/cx/username=u1"},
  };
  // Collects each Api that some case exercises. The loop below can then name any endpoint in the
  // index that lacks a case.
  std::set<Api> covered;
  for (const UrlCase& c : cases) {
    EXPECT_EQ(BuildUrl(Bases(), c.api, a, p, c.values, c.form), c.expected)
        << "endpoint " << EndpointOf(c.api).name << " form " << c.form;
    covered.insert(c.api);
  }
  // The index size is pinned at 28, so an added endpoint fails here until it gets a row above.
  EXPECT_EQ(Endpoints().size(), 28u);
  for (const Endpoint& e : Endpoints()) EXPECT_TRUE(covered.count(e.api)) << e.name << " has no case";
}

// The six account endpoints listed take accountRequestMs, and every other endpoint takes
// hallRequestMs. The two are set to distinct values so that a swapped class cannot pass.
TEST(EndpointIndex, TimeoutClassesFollowTheTimingTable) {
  const std::set<Api> longOnes = {Api::Login, Api::ZC, Api::yzm, Api::zmm, Api::xg_zl, Api::yhsqxm};
  // Timings() is written through as a shared setting. It is saved here and restored at the end so
  // that later tests do not see 1234 and 56.
  Timing saved = Timings();
  Timings().accountRequestMs = 1234;
  Timings().hallRequestMs = 56;
  for (const Endpoint& e : Endpoints())
    EXPECT_EQ(TimeoutMs(e.api), longOnes.count(e.api) ? 1234 : 56) << e.name;
  Timings() = saved;
}

// Only A–Z, a–z, 0–9 and -._~ survive unchanged. Every other byte, including "/", space, tab and
// each UTF-8 byte of a Chinese character, becomes %XX in upper-case hex. An empty value stays
// empty.
TEST(UrlValues, EscapedSoTheyCannotChangeTheQuery) {
  struct Case {
    std::string value, encoded;
  };
  const std::vector<Case> cases = {
      {"a&b=c", "a%26b%3Dc"},
      {"x#y%z?w+v", "x%23y%25z%3Fw%2Bv"},
      {"a b\tc\n", "a%20b%09c%0A"},
      {"岚", "%E5%B2%9A"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"/", "%2F"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeValue(c.value), c.encoded) << "value [" << c.value << "]";

  // A password holding "&" stays one value: the server sees the whole password.
  std::string url = BuildUrl(Bases(), Api::Login, "user01", "pa&id=9", {});
  EXPECT_EQ(url, "http://h:82/Login/username=user01&password=pa%26id%3D9");
  // A value already in percent form is not escaped twice.
  EXPECT_EQ(BuildUrl(Bases(), Api::zmm, "u", "", {UrlValue("%E7%AD%94", true)}), "http://h:82/zmm/username=u&w=%E7%AD%94");
  // Without the pre-encoded flag, each '%' is itself escaped to %25, so the server would receive
  // the literal text rather than the character.
  EXPECT_EQ(BuildUrl(Bases(), Api::zmm, "u", "", {UrlValue("%E7%AD%94")}), "http://h:82/zmm/username=u&w=%25E7%25AD%2594");
}

// An empty string is the failure result. The cases are: LetOut given one value where it needs two,
// Login given a value it takes none of, Login asked for an unknown form 1, and kTakeBatch given
// two of its five values.
TEST(UrlValues, WrongValueCountOrFormGivesNoUrl) {
  EXPECT_EQ(BuildUrl(Bases(), Api::LetOut, "u", "p", {"1"}), "");
  EXPECT_EQ(BuildUrl(Bases(), Api::Login, "u", "p", {"x"}), "");
  EXPECT_EQ(BuildUrl(Bases(), Api::Login, "u", "p", {}, 1), "");
  EXPECT_EQ(BuildUrl(Bases(), Api::GetPhone, "u", "p", {"1", "2"}, form::kTakeBatch), "");
}

// Unlike EncodeValue, the path keeps its "/" separators, while non-ASCII file names are still
// percent-escaped. A host with or without a port is used as given.
TEST(UrlValues, WebHostPathsKeepSlashes) {
  EXPECT_EQ(WebHostUrl("w:8", "/ys.txt"), "http://w:8/ys.txt");
  EXPECT_EQ(WebHostUrl("w", "/岚汐客户端.zip"), "http://w/%E5%B2%9A%E6%B1%90%E5%AE%A2%E6%88%B7%E7%AB%AF.zip");
}

// Fields split on "|" and are numbered from 1. Field(0), and any index past Count, gives "". For
// example, "1||3|" yields "1", "" and "3" for a count of 3, because the trailing bar adds nothing.
// "|x" yields an empty first field, and an empty reply has no fields at all.
TEST(Replies, FieldRecordCountsAndMissingFields) {
  struct Case {
    std::string reply;
    size_t count;
    std::string field1, field11;
  };
  const std::vector<Case> cases = {
      {"", 0, "", ""},
      {"10.5|0|a|b|q|qq|n|ali|x|777", 10, "10.5", ""},
      {"10.5|0|a|b|q|qq|n|ali|x|777|用户", 11, "10.5", "用户"},
      {"1||3|", 3, "1", ""},  // no empty piece after a final "|"
      {"|x", 2, "", ""},
  };
  for (const Case& c : cases) {
    FieldRecord r(c.reply);
    EXPECT_EQ(r.Count(), c.count) << c.reply;
    EXPECT_EQ(r.Field(1), c.field1) << c.reply;
    EXPECT_EQ(r.Field(11), c.field11) << c.reply;
    EXPECT_EQ(r.Field(0), "") << c.reply;
    // Has answers false one past the last field in every case, including an empty reply.
    EXPECT_EQ(r.Has(c.count + 1), false) << c.reply;
  }
}

// ok holds only when the first field is exactly "1", so "10|x" fails. On failure, the message is
// the whole reply with every "0|" deleted, even inside later fields. For example, "0|0|暂无号码0|"
// loses all three and leaves "暂无号码", and "10|x" becomes "1x".
TEST(Replies, StatusFirstRemovesEveryZeroBar) {
  struct Case {
    std::string reply;
    bool ok;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"1|13800000000|x", true, ""},
      {"0|余额不足", false, "余额不足"},
      {"0|0|暂无号码0|", false, "暂无号码"},
      {"10|x", false, "1x"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    StatusRecord r = ReadStatusFirst(c.reply);
    EXPECT_EQ(r.ok, c.ok) << c.reply;
    EXPECT_EQ(r.message, c.message) << c.reply;
  }
  // The split record is kept alongside the status, so on success field 2 is the phone number.
  EXPECT_EQ(ReadStatusFirst("1|13800000000").record.Field(2), "13800000000");
}

// ReadList separates records with "#c+" and fields with "#c-". ReadCommaList separates records
// with "|" and fields with ",", ignoring a trailing "|". ReplyIs needs an exact match, so a
// trailing space fails it, while ReplyHas only needs the text to appear somewhere in the reply.
TEST(Replies, ListsAndTests) {
  auto list = ReadList("1001#c-微信#c-0.5#c+1002#c-QQ#c-1");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], (std::vector<std::string>{"1002", "QQ", "1"}));
  EXPECT_TRUE(ReadList("").empty());
  auto comma = ReadCommaList("a,b,c|d,e|");
  ASSERT_EQ(comma.size(), 2u);
  EXPECT_EQ(comma[0], (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(comma[1], (std::vector<std::string>{"d", "e"}));
  EXPECT_TRUE(WordSucceeded("修改成功!"));
  EXPECT_FALSE(WordSucceeded("修改失败"));
  EXPECT_FALSE(WordSucceeded(""));
  EXPECT_TRUE(ReplyIs("用户名错误", "用户名错误"));
  EXPECT_FALSE(ReplyIs("用户名错误 ", "用户名错误"));
  EXPECT_TRUE(ReplyHas("状态:没有收到短信", "没有收到短信"));
}
