// Every endpoint's URL, sent through the request sequence to the simulator:
// what the server logs must be exactly the keys and values the client meant.
#include <gtest/gtest.h>

#include <map>

#include "core/text.h"
#include "protocol/endpoints.h"
#include "protocol/replies.h"
#include "protocol/request.h"
#include "simulator.h"

using namespace lanxi;
using namespace lanxi::protocol;

namespace {

const char* GroupName(BaseGroup g) {
  switch (g) {
    case BaseGroup::Account: return "account";
    case BaseGroup::Project: return "project";
    case BaseGroup::Docking: return "docking";
    case BaseGroup::Phone: return "phone";
    case BaseGroup::Release: return "release";
    case BaseGroup::Message: return "message";
    case BaseGroup::Detail: return "detail";
    case BaseGroup::Withdraw: return "withdraw";
    case BaseGroup::Pay: return "pay";
  }
  return "";
}

// Values with the characters that used to break a query: "&", "=", "#", "%",
// "+", "?", a blank and Chinese text.
std::string SampleValue(size_t i) {
  static const char* samples[] = {"a&b=c", "1001#c-名#c-0.5", "50%+?", "岚 汐", "x/y"};
  return samples[i % 5];
}

}  // namespace

TEST(RequestLog, ServerSeesEveryKeyAndValueOfEveryEndpoint) {
  sim::Simulator s;
  ASSERT_TRUE(s.Start());
  const ServerBases bases = MakeServerBases(s.ApiHost(), s.Ports());
  const std::string account = "user01", password = "pa&id=9#x";

  for (const Endpoint& e : Endpoints()) {
    for (size_t f = 0; f < e.forms.size(); ++f) {
      std::vector<UrlValue> values;
      for (size_t i = 0; i < ValueCount(e.api, int(f)); ++i) values.emplace_back(SampleValue(i));
      std::string url = BuildUrl(bases, e.api, account, password, values, int(f));
      ASSERT_FALSE(url.empty()) << e.name;
      s.ClearRequestLog();
      Request(url, 3000);
      auto log = s.RequestLog();
      ASSERT_EQ(log.size(), 1u) << e.name << " form " << f;
      const sim::LoggedRequest& r = log[0];
      EXPECT_EQ(r.endpoint, e.name);
      EXPECT_EQ(r.group, GroupName(e.base)) << e.name;

      // Expected keys: username (and password), then each key literal's pairs.
      std::map<std::string, std::string> expected;
      if (e.credentials != Credentials::None) expected["username"] = account;
      if (e.credentials == Credentials::AccountAndPassword) expected["password"] = password;
      size_t next = 0;
      for (std::string_view key : e.forms[f]) {
        auto pairs = SplitText(key.substr(1), "&");
        for (size_t p = 0; p < pairs.size(); ++p) {
          std::string k = TextLeftOfFirst(pairs[p], "=", false, true);
          std::string v = TextRightOfLast(pairs[p], "=");
          bool takes = p + 1 == pairs.size() && key.back() == '=';
          expected[k] = takes ? SampleValue(next++) : v;
        }
      }
      EXPECT_EQ(r.query, expected) << e.name << " form " << f << "\n  url: " << url << "\n  raw path: " << r.path;
    }
  }
}

TEST(RequestLog, FailedRequestGivesEmptyText) {
  sim::Simulator s;
  ASSERT_TRUE(s.Start());
  const ServerBases bases = MakeServerBases(s.ApiHost(), s.Ports());
  s.SetServiceDown("account", true);
  EXPECT_EQ(Request(BuildUrl(bases, Api::Login, "user01", "x"), 2000), "");
  // A GBK reply arrives as program text.
  s.SetServiceDown("account", false);
  auto accounts = s.DemoAccounts();
  ASSERT_FALSE(accounts.empty());
  std::string reply = Request(BuildUrl(bases, Api::Login, accounts[0].account, accounts[0].password), 3000);
  EXPECT_EQ(FieldRecord(reply).Field(11), accounts[0].role) << reply;
}
